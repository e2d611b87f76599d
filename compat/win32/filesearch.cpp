#include "win32/win32.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Search {
    DIR* dir;
    std::string folder;
    std::string pattern;
};

bool NextMatch(Search* s, WIN32_FIND_DATAA* data)
{
    while (dirent* e = readdir(s->dir)) {
        if (fnmatch(s->pattern.c_str(), e->d_name, 0) != 0)
            continue;
        std::memset(data, 0, sizeof(*data));
        std::snprintf(data->cFileName, sizeof(data->cFileName), "%s", e->d_name);
        struct stat st {};
        std::string full = s->folder + e->d_name;
        if (stat(full.c_str(), &st) == 0) {
            data->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
            data->nFileSizeLow = (DWORD)((uint64_t)st.st_size & 0xffffffffu);
            data->nFileSizeHigh = (DWORD)((uint64_t)st.st_size >> 32);
        }
        return true;
    }
    return false;
}

} // namespace

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data)
{
    if (!pattern || !data)
        return INVALID_HANDLE_VALUE;
    std::string p(pattern);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    std::string folder, name;
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) {
        folder = "./";
        name = p;
    } else {
        folder = p.substr(0, slash + 1);
        name = p.substr(slash + 1);
    }
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return INVALID_HANDLE_VALUE;
    Search* s = new Search{dir, folder, name.empty() ? "*" : name};
    if (!NextMatch(s, data)) {
        closedir(dir);
        delete s;
        return INVALID_HANDLE_VALUE;
    }
    return (HANDLE)s;
}

BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data)
{
    if (!search || search == INVALID_HANDLE_VALUE || !data)
        return 0;
    return NextMatch((Search*)search, data) ? 1 : 0;
}

BOOL FindClose(HANDLE search)
{
    if (!search || search == INVALID_HANDLE_VALUE)
        return 0;
    Search* s = (Search*)search;
    closedir(s->dir);
    delete s;
    return 1;
}

BOOL DeleteFileA(const char* name)
{
    if (!name)
        return 0;
    std::string p(name);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return unlink(p.c_str()) == 0 ? 1 : 0;
}

void OutputDebugStringA(const char* text)
{
    if (text)
        std::fputs(text, stderr);
}
