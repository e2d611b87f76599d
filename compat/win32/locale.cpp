#include "win32/win32.h"

#include <cstdlib>
#include <initializer_list>
#include <cstring>

namespace {

const char* LocaleName()
{
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v)
            return v;
    }
    return nullptr;
}

} // namespace

LCID GetUserDefaultLCID()
{
    return 0x400;  // the user's default; the name is looked up per call
}

int GetLocaleInfoA(LCID, LCTYPE type, char* buffer, int size)
{
    if (type != LOCALE_SISO639LANGNAME || !buffer || size <= 0)
        return 0;
    const char* name = LocaleName();
    if (!name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0)
        return 0;
    // "de_DE.UTF-8@euro": the language is the part before '_', '.' or '@'.
    size_t n = std::strcspn(name, "_.@");
    if (n == 0 || (int)n + 1 > size)
        return 0;
    std::memcpy(buffer, name, n);
    buffer[n] = '\0';
    return (int)n + 1;
}
