// Turns an end of the process before its run is over (exit, quick_exit or
// _exit, whatever the status) into a failure that says where it happened.
// The executable links with --wrap=_exit, as the qvk_harness library asks,
// so that the program's own _exit calls come here first.
#pragma once

// Guards this process from now on (not its children).
void exitguard_Arm();
// Where the run is now, named in the failure's line.
void exitguard_At(const char* place);
// The run is over: an exit from now on is its own.
void exitguard_Release();
