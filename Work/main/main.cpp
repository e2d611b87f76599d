// The program's entry: hands over to the Windows-style entry of the platform
// layer, which returns 0 in every case.
#include "wHook.h"

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    return WinMain(nullptr, nullptr, const_cast<char*>(""), 1);
}
