// The program's entry: hands over to the Windows-style entry of the platform
// layer, whose result is the exit status (non-zero only for a failed start).
#include "wHook.h"

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    return WinMain(nullptr, nullptr, const_cast<char*>(""), 1);
}
