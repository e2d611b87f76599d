/*
 * Serves the game's file calls through the C library, and builds the memory-card calls on the same
 * helpers. Names reach fopen through io_ResolvePath, which repairs slashes and letter case, while
 * whole-file replacement goes through io_WriteAtomic. A handle from io_OpenRead is a stream until
 * a mode-2 io_Read turns it into a memory address, and after that only mode-1 reads suit it. The
 * card functions share one path buffer and one directory search, so a returned path or name lasts
 * only until the next card call that reuses them.
 */
#include "win32/IO.h"

#include "bucket.h"
#include "console.h"
#include "filesys.h"
#include "wHook.h"
#include "win32/win32.h"

#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// Memory images of mode-2 loads, so that mode-1 reads stay inside them.
std::map<uintptr_t, size_t>& Images()
{
    // Keyed by the allocation's address, with the number of bytes loaded there as the value.
    static std::map<uintptr_t, size_t> images;
    return images;
}

bool Exists(const std::string& p)
{
    // stat follows links, so a dangling link counts as missing, as does a path that may not be
    // searched.
    struct stat st {};
    return stat(p.c_str(), &st) == 0;
}

std::string FindInFolder(const std::string& folder, const std::string& name)
{
    // The first component of a relative path arrives with an empty folder, which opendir would
    // refuse.
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return std::string();
    std::string found;
    while (dirent* e = readdir(dir)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            // The entry belongs to the directory stream, so the name is copied before closedir.
            found = e->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

} // namespace

std::string io_ResolvePath(const char* name)
{
    if (!name)
        return std::string();
    std::string p(name);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    // The exact spelling wins, so the folder searches below run only for a path that is missing as
    // written.
    if (p.empty() || Exists(p))
        return p;
    // Walk the components, matching each one that is missing as written.
    std::string out;
    // With data/level.dat on disk, "Data\LEVEL.DAT" goes as follows: "Data" is missing and matches
    // "data", out becomes "data/", then "LEVEL.DAT" matches "level.dat" and the answer is
    // "data/level.dat".
    size_t pos = 0;
    if (p[0] == '/') {
        out = "/";
        pos = 1;
    }
    while (pos <= p.size()) {
        size_t slash = p.find('/', pos);
        std::string comp = p.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        bool last = slash == std::string::npos;
        if (!comp.empty()) {
            std::string candidate = out + comp;
            if (!Exists(candidate)) {
                // A missing "." or ".." means that the folder before it cannot be used, so no
                // search is made for them.
                std::string match = (comp == "." || comp == "..") ? std::string() : FindInFolder(out, comp);
                // One unmatched component drops the matches made so far. The caller gets its own
                // spelling back with only the slashes changed, which is also the name a new file
                // is created under.
                if (match.empty())
                    return p;
                candidate = out + match;
            }
            out = candidate;
        }
        if (last)
            break;
        out += '/';
        pos = slash + 1;
    }
    return out;
}

FILE* io_Fopen(const char* name, const char* mode)
{
    if (!name)
        return nullptr;
    std::string p = io_ResolvePath(name);
    return std::fopen(p.c_str(), mode);
}

int32_t io_OpenRead(const char* name, IoHandle* handle)
{
    if (!name)
        return 0;
    FILE* f = io_Fopen(name, "rb");
    if (!f)
        return 0;
    *handle = (IoHandle)f;
    // The hook gets the name as the caller wrote it, not the resolved path, and only after the
    // open succeeded.
    bucket_OpenHook(name);
    return 1;
}

// Needs a stream handle, and leaves the position at the start of the file wherever it was before.
int32_t io_GetSize(IoHandle handle)
{
    FILE* f = (FILE*)handle;
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    return size < 0 ? 0 : (int32_t)size;
}

intptr_t io_Read(IoHandle* handle, void* buffer, int32_t length, int32_t mode)
{
    if (mode == 1) {
        if (length <= 0)
            return 1;
        uintptr_t at = *handle;
        size_t n = (size_t)length;
        intptr_t result = 1;
        auto& images = Images();
        // upper_bound gives the first image that starts after the address, so the one before it is
        // the only candidate to hold it. For an image at 1000 with 100 bytes, a read of 20 at 1090
        // copies 10, leaves the handle at 1100 and answers 0.
        auto it = images.upper_bound(at);
        if (it != images.begin()) {
            --it;
            uintptr_t end = it->first + it->second;
            // The <= keeps a handle that stands exactly at the end inside its image, so a further
            // read copies nothing and answers 0.
            if (at <= end && n > end - at) {
                n = end - at;
                result = 0;
            }
        }
        std::memcpy(buffer, (const void*)at, n);
        *handle = at + n;
        return result;
    }
    if (mode == 2) {
        FILE* f = (FILE*)*handle;
        int32_t size = io_GetSize(*handle);
        // malloc(0) may answer null, which would look like a failed allocation, so an empty file
        // still gets one byte.
        void* image = std::malloc(size > 0 ? (size_t)size : 1);
        if (!image) {
            // The stream is closed on this path too, so the caller must not pass the handle to
            // io_Close afterwards.
            std::fclose(f);
            *handle = 0;
            return 0;
        }
        size_t got = std::fread(image, 1, (size_t)size, f);
        std::fclose(f);
        // Records the bytes really read, not the size asked for. Assignment also replaces the
        // entry of an earlier image when malloc hands out the same address again.
        Images()[(uintptr_t)image] = got;
        *handle = (IoHandle)image;
        return (intptr_t)image;
    }
    if (length <= 0)
        return 0;
    return (intptr_t)std::fread(buffer, 1, (size_t)length, (FILE*)*handle);
}

int32_t io_Seek(IoHandle handle, int32_t offset)
{
    // Answers fseek's result, so 0 is success here, unlike io_OpenRead. io_Close follows the same
    // convention.
    return std::fseek((FILE*)handle, offset, SEEK_SET);
}

int32_t io_Close(IoHandle handle)
{
    return std::fclose((FILE*)handle);
}

namespace {

int32_t WriteWhole(const char* name, const void* data, int32_t length, const char* mode,
                   const char* openFail, const char* writeFail)
{
    host_Printf("write:%s\n", name ? name : "");
    FILE* f = io_Fopen(name, mode);
    if (!f) {
        host_Printf(openFail, name ? name : "");
        return 0;
    }
    // The data is written as one item, so the result is 1 only when all of it was taken. An empty
    // write skips fwrite, which would answer 0 for it.
    bool ok = length <= 0 || std::fwrite(data, (size_t)length, 1, f) == 1;
    // Buffered bytes may reach the disk only at fclose, so a full disk can first show here.
    if (std::fclose(f) != 0)
        ok = false;
    if (!ok) {
        host_Printf(writeFail, name);
        return 0;
    }
    return 1;
}

} // namespace

int32_t io_WriteFile(const char* name, const void* data, int32_t length)
{
    if (!name || !*name)
        return WriteWhole(name, data, length, "wb", "can't create:%s\n", "write error:%s\n");
    // A device or a link is written in place: renaming a file over it
    // would replace it.
    const std::string path = io_ResolvePath(name);
    struct stat st {};
    // lstat looks at the link itself, where stat would report its target. A file that does not
    // exist yet fails here and goes on to the atomic write.
    if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return WriteWhole(name, data, length, "wb", "can't create:%s\n", "write error:%s\n");
    host_Printf("write:%s\n", name);
    if (!io_WriteAtomic(path.c_str(), data, length > 0 ? (size_t)length : 0)) {
        host_Printf("can't create:%s\n", name);
        return 0;
    }
    return 1;
}

bool io_WriteAtomic(const char* path, const void* data, size_t size)
{
    if (!path || !*path)
        return false;
    std::string target(path);
    // The temporary file lies in the target's own folder because rename cannot cross file systems.
    std::string temp = target + ".tmp";
    // O_TRUNC clears a temporary file left by an interrupted run. The replaced file takes its
    // permissions from this open, not from the old file.
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const uint8_t* p = (const uint8_t*)data;
    size_t left = size;
    int error = 0;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing sets no errno and would repeat for ever, so it is treated
            // as a full disk.
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        // write may take only part: of 100 bytes with 60 taken, the next round offers the
        // remaining 40.
        p += n;
        left -= (size_t)n;
    }
    // The data must be on the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (!error && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && !error)
        error = errno;
    if (!error && rename(temp.c_str(), target.c_str()) != 0)
        error = errno;
    if (error) {
        // unlink may change errno, so the first error is put back after it.
        unlink(temp.c_str());
        errno = error;
        return false;
    }
    // The rename itself reaches the disk with the folder.
    size_t slash = target.find_last_of('/');
    // Keeping the slash makes the folder of "/file" come out as "/" and not as an empty string.
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place, so a failure to flush the folder does not change the
    // answer.
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

int32_t io_AppendFile(const char* name, const void* data, int32_t length)
{
    return WriteWhole(name, data, length, "ab", "can't open APPEND:%s\n", "APPEND error:%s\n");
}

void io_InitStub() {}
void io_PrefetchStub(const char*) {}

int32_t io_LoadToBuffer(const char* name, void* buffer)
{
    return filesys_LoadFile(name, buffer);
}

void* io_LoadToPool(const char* name, int32_t* size, int32_t pool)
{
    return filesys_LoadFilePool(name, size, pool);
}

// ---- Memory-card files ----------------------------------------------------

int32_t card_CurrentCard = 0;

namespace {

// Filled by both CardFolder and card_MakePath, so a path that is needed for longer must be copied.
char g_cardPath[256];
std::string g_cardRoot;
bool g_cardRootSet = false;
HANDLE g_search = INVALID_HANDLE_VALUE;
// The names that card_FindFirst and card_FindNext answer point into this record, and the next step
// of the search overwrites them.
WIN32_FIND_DATAA g_findData;

const std::string& CardRoot()
{
    if (!g_cardRootSet) {
        if (char* base = SDL_GetBasePath()) {
            g_cardRoot = base;
            SDL_free(base);
        } else {
            g_cardRoot = "./";
        }
        g_cardRootSet = true;
    }
    return g_cardRoot;
}

bool SafeCardName(const char* name)
{
    if (!name || !*name)
        return false;
    if (std::strchr(name, '/') || std::strchr(name, '\\') || std::strchr(name, ':'))
        return false;
    // Only the whole names "." and ".." are refused; a name such as "a..b" passes.
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    return true;
}

int32_t CardNumber(int32_t card)
{
    return card == -1 ? card_CurrentCard : card;
}

// The card's folder path, with a trailing separator, in the path buffer.
const char* CardFolder(int32_t card)
{
    int n = std::snprintf(g_cardPath, sizeof(g_cardPath), "%smemcard/%d/", CardRoot().c_str(),
                          (int)CardNumber(card));
    // snprintf answers the length it needed, so a path of 256 characters or more is refused and
    // not used cut short.
    if (n < 0 || n >= (int)sizeof(g_cardPath))
        return nullptr;
    return g_cardPath;
}

void MakeFolders(const char* path)
{
    std::string p(path);
    // Starts at 1 to pass over a leading '/'. "a/b/file" makes "a" and "a/b" but not "file";
    // folders that already exist just make mkdir fail, which is ignored.
    for (size_t i = 1; i < p.size(); i++) {
        if (p[i] == '/') {
            std::string sub = p.substr(0, i);
            mkdir(sub.c_str(), 0755);
        }
    }
}

const char* NextName(bool first)
{
    if (g_search == INVALID_HANDLE_VALUE)
        return nullptr;
    // After FindFirstFileA the record already holds a name, which must be looked at before
    // FindNextFileA replaces it.
    bool have = first;
    for (;;) {
        if (!have && !FindNextFileA(g_search, &g_findData))
            break;
        have = false;
        if (std::strcmp(g_findData.cFileName, ".") != 0 && std::strcmp(g_findData.cFileName, "..") != 0)
            return g_findData.cFileName;
    }
    // Closing at the end makes later card_FindNext calls answer null at once.
    FindClose(g_search);
    g_search = INVALID_HANDLE_VALUE;
    return nullptr;
}

} // namespace

void card_SetRoot(const char* folder)
{
    g_cardRoot = folder ? folder : "";
    if (!g_cardRoot.empty() && g_cardRoot.back() != '/')
        g_cardRoot += '/';
    g_cardRootSet = true;
}

const char* card_MakePath(int32_t card, const char* name)
{
    if (!SafeCardName(name))
        return nullptr;
    int n = std::snprintf(g_cardPath, sizeof(g_cardPath), "%smemcard/%d/%s", CardRoot().c_str(),
                          (int)CardNumber(card), name);
    if (n < 0 || n >= (int)sizeof(g_cardPath))
        return nullptr;
    return g_cardPath;
}

// On CARD_OK the caller owns *data and frees it with free(); on other results *data and *size are
// left untouched.
int32_t card_ReadFile(int32_t card, const char* name, void** data, int32_t* size)
{
    const char* path = card_MakePath(card, name);
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        console_Print("Can't open %s\n", path ? path : (name ? name : ""));
        return CARD_CANT_OPEN;
    }
    std::fseek(f, 0, SEEK_END);
    long len = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    int32_t result = CARD_OK;
    void* block = nullptr;
    if (len <= 0 || len > 0x7fffffffL) {
        console_Print("%s is empty!\n", path);
        result = CARD_EMPTY;
    } else if (!(block = std::malloc((size_t)len))) {
        console_Print("Can't alloc %d bytes to load %s\n", (int)len, path);
        result = CARD_NO_MEMORY;
    } else if (std::fread(block, 1, (size_t)len, f) != (size_t)len) {
        console_Print("Error reading %d bytes from %s\n", (int)len, path);
        result = CARD_SHORT_READ;
    } else {
        *data = block;
        *size = (int32_t)len;
    }
    std::fclose(f);
    // Block is still null when the file was empty or the allocation failed, and free accepts null.
    if (result != CARD_OK)
        std::free(block);
    return result;
}

int32_t card_WriteFile(int32_t card, const char* name, const void* data, int32_t size)
{
    const char* made = card_MakePath(card, name);
    if (!made) {
        console_Print("error writing %d bytes to %s\n", (int)size, name ? name : "");
        return 0;
    }
    // Copied out of the shared path buffer before further work. The folders are made first because
    // the temporary file needs them too.
    std::string path(made);
    MakeFolders(path.c_str());
    if (io_WriteAtomic(path.c_str(), data, size > 0 ? (size_t)size : 0))
        console_Print("wrote %d bytes to %s\n", (int)size, path.c_str());
    else
        console_Print("error writing %d bytes to %s\n", (int)size, path.c_str());
    return 0;
}

int32_t card_Exists(int32_t card, const char* name)
{
    const char* path = card_MakePath(card, name);
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f)
        return 0;
    std::fclose(f);
    return 1;
}

int32_t card_Delete(int32_t card, const char* name)
{
    const char* path = card_MakePath(card, name);
    if (!path)
        return 0;
    return DeleteFileA(path) ? 1 : 0;
}

const char* card_FindFirst(int32_t card)
{
    // Ends a search that was left before its last name, so that its handle is not lost.
    if (g_search != INVALID_HANDLE_VALUE) {
        FindClose(g_search);
        g_search = INVALID_HANDLE_VALUE;
    }
    const char* folder = CardFolder(card);
    if (!folder)
        return nullptr;
    std::string pattern = std::string(folder) + "*";
    g_search = FindFirstFileA(pattern.c_str(), &g_findData);
    // Also covers a failed FindFirstFileA, since g_search is then INVALID_HANDLE_VALUE and
    // NextName answers null.
    return NextName(true);
}

const char* card_FindNext()
{
    return NextName(false);
}

void card_BeginAccess() {}
void card_EndAccess() {}
void card_FrameStub() {}
void card_FormatStub() {}
void card_UnformatStub() {}
void card_InfoStub() {}
void card_SyncStub() {}
