// The file layer over the C runtime's files, and the memory-card files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// A file handle: an open FILE*, or after a whole-file load (read mode 2) a
// pointer into the loaded memory image that reads of mode 1 advance.
typedef uintptr_t IoHandle;

// Resolves a game path for Linux: '\' becomes '/', and each component that
// does not exist as written is matched case-insensitively in its folder.
// Answers the path as given when nothing matches.
std::string io_ResolvePath(const char* name);
// fopen through io_ResolvePath; null for a null name.
FILE* io_Fopen(const char* name, const char* mode);

int32_t io_OpenRead(const char* name, IoHandle* handle);
int32_t io_GetSize(IoHandle handle);
// Mode 1: copy from the memory image and advance (1; 0 when the image holds
// fewer bytes than asked, and then only those are copied). Mode 2: load the
// whole file; the handle then points at the new allocation, which is
// answered and which the caller frees with free(). Other modes: fread,
// answering the count read.
intptr_t io_Read(IoHandle* handle, void* buffer, int32_t length, int32_t mode);
int32_t io_Seek(IoHandle handle, int32_t offset);
int32_t io_Close(IoHandle handle);
// Replaces the file whole (io_WriteAtomic), so that a failure keeps the old
// one; a device or a link is written in place. 1 when written, else 0.
int32_t io_WriteFile(const char* name, const void* data, int32_t length);
// Writes the whole file beside the old one as path + ".tmp", flushes it to
// the disk and renames it over the old one, so that a crash or a full disk
// leaves the old file whole. The path is used as given. False when anything
// failed (errno tells why); no temporary file is left then.
bool io_WriteAtomic(const char* path, const void* data, size_t size);
int32_t io_AppendFile(const char* name, const void* data, int32_t length);
void io_InitStub();
void io_PrefetchStub(const char* name);
int32_t io_LoadToBuffer(const char* name, void* buffer);
void* io_LoadToPool(const char* name, int32_t* size, int32_t pool);

// Card read results.
enum : int32_t {
    CARD_OK = 0,
    CARD_CANT_OPEN = -4,
    CARD_EMPTY = 253,
    CARD_NO_MEMORY = 254,
    CARD_SHORT_READ = 255,
};

extern int32_t card_CurrentCard;

// The card path of a file (one static buffer), or null when the name is
// empty or would leave the card's folder.
const char* card_MakePath(int32_t card, const char* name);
int32_t card_ReadFile(int32_t card, const char* name, void** data, int32_t* size);
// Replaces the file whole (io_WriteAtomic) and prints what became of it.
int32_t card_WriteFile(int32_t card, const char* name, const void* data, int32_t size);
int32_t card_Exists(int32_t card, const char* name);
int32_t card_Delete(int32_t card, const char* name);
const char* card_FindFirst(int32_t card);
const char* card_FindNext();
void card_BeginAccess();
void card_EndAccess();
void card_FrameStub();
void card_FormatStub();
void card_UnformatStub();
void card_InfoStub();
void card_SyncStub();

// The folder that holds memcard/ (the executable's folder by default).
void card_SetRoot(const char* folder);
