// The program's entry. Until the platform layer's start-up exists this only
// says so.
#include <cstdio>

int main()
{
    std::printf("qvk: the game's entry is not built yet; nothing to run.\n");
    return 0;
}
