// The user's locale, as the C library would choose it for messages.
#include "win32/win32.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The locale name of the messages category: LC_ALL, then LC_MESSAGES, then
// LANG, the first that is set and not empty.
std::string UserLocaleName()
{
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v)
            return v;
    }
    return "";
}

} // namespace

LCID GetUserDefaultLCID()
{
    return LOCALE_USER_DEFAULT;
}

int GetLocaleInfoA(LCID, DWORD type, char* data, int size)
{
    if (type != LOCALE_SISO639LANGNAME)
        return 0;
    std::string name = UserLocaleName();
    // "de_DE.UTF-8@euro" -> "de"
    size_t end = name.find_first_of("_.@");
    std::string lang = name.substr(0, end);
    if (lang.empty() || lang == "C" || lang == "POSIX")
        return 0;
    int needed = (int)lang.size() + 1;
    if (size == 0)
        return needed;
    if (!data || size < needed)
        return 0;
    std::memcpy(data, lang.c_str(), (size_t)needed);
    return needed;
}
