// The FBX import runs in a reader process of its own (fbx.cpp). What tests
// can ask of that reader and do to it; nothing here is called in play.
#pragma once

namespace qvkfbx {

// The reader the next import starts.
enum class ReaderKind {
    Real,         // imports the file
    Silent,       // takes the file and never answers
    Echo,         // answers the file's own bytes as its raw reply, then ends
    Unstartable,  // its program cannot be started
    Faulty,       // its own code reads past a block before it imports
};

// Ends the running reader, if any; the next import starts one of this kind.
void SetReaderForTest(ReaderKind kind);
// The time an import may take, in milliseconds; 0 gives back the game's own.
void SetImportTimeLimitForTest(int milliseconds);
// The running reader's process id, or -1 when none runs.
int ReaderPid();

} // namespace qvkfbx
