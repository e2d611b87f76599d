/*
 * Finds and makes the cache's named folders, reads and writes whole files in them, and hashes data
 * with nettle's SHA-256. One mutex guards what the functions share: the remembered folders,
 * whether the warning was printed and whether a write has failed. The first failure of either kind
 * prints the single warning, and a failed write also turns off later writes until ResetForTesting.
 * Hasher stands apart from that state: calls are chained on one object and Finish ends the chain.
 */
#include "cache/cache.h"

#include <nettle/sha2.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace qvkcache {

namespace {

constexpr const char* kProgramFolder = "qvk";

// Guards the three variables below. Folder keeps it while it makes directories, so two threads
// asking for the same name at once cannot both do the work.
std::mutex g_lock;
std::map<std::string, std::string> g_folders; // name -> folder ("" when unusable)
bool g_warned = false;
bool g_writesFailed = false;

// With g_lock held.
void SayOnce(const std::string& what, int error)
{
    // The flag is shared by folder and write failures, so whichever comes first is the only one
    // printed.
    if (g_warned)
        return;
    g_warned = true;
    if (error)
        std::fprintf(stderr, "qvk: cannot use the cache folder %s (%s); running without a cache\n", what.c_str(),
                     std::strerror(error));
    else
        std::fprintf(stderr, "qvk: %s; running without a cache\n", what.c_str());
}

// $XDG_CACHE_HOME when it is an absolute path (the standard ignores
// relative ones), else the home folder's .cache.
std::string Base()
{
    // With XDG_CACHE_HOME=/tmp/c the result is /tmp/c/qvk; a relative value such as "c" falls
    // through to the home folder.
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/" + kProgramFolder;
    // The user database is asked when HOME is unset or relative; a home that is not absolute is
    // refused there too.
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/')
        home = h;
    else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        home = pw->pw_dir;
    if (home.empty())
        return {};
    return home + "/.cache/" + kProgramFolder;
}

// Makes every missing folder of the path; 0 or the error.
int MakeFolders(const std::string& path)
{
    // Starts at 1 so that the leading slash makes no empty part, and runs to size() so that the
    // last part is made too: "/a/b" gives "/a", then "/a/b".
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/')
            continue;
        std::string part = path.substr(0, at);
        // An existing name is fine here, but it may be a plain file; the stat below tells,
        // following symbolic links.
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
        struct stat st;
        if (stat(part.c_str(), &st) != 0)
            return errno;
        if (!S_ISDIR(st.st_mode))
            return ENOTDIR;
    }
    return 0;
}

// write may take fewer bytes than asked, so this goes on from where it stopped. An interrupted
// call is repeated; a return of 0 counts as failure, or the loop might never end.
bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

std::string Folder(const char* name)
{
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_folders.find(name);
    // A remembered empty string is an answer too: a folder that could not be made is not tried
    // again.
    if (it != g_folders.end())
        return it->second;
    std::string base = Base();
    std::string folder;
    if (base.empty()) {
        SayOnce("no cache folder (neither XDG_CACHE_HOME nor HOME names one)", 0);
    } else {
        std::string path = base + "/" + name;
        if (int e = MakeFolders(path))
            SayOnce(path, e);
        else
            folder = path + "/";
    }
    g_folders[name] = folder;
    return folder;
}

bool WriteAtomically(const std::string& path, const void* data, size_t size)
{
    {
        std::lock_guard<std::mutex> g(g_lock);
        if (g_writesFailed)
            return false;
    }
    // The temporary file lies in the target's own folder because rename cannot cross file systems.
    // mkstemp writes the unique name into this string, which rename and unlink then use.
    std::string temp = path + ".tmp.XXXXXX";
    int fd = mkstemp(temp.data());
    int error = 0;
    if (fd < 0) {
        error = errno;
    } else {
        bool ok = WriteAll(fd, data, size);
        // EIO stands in when errno is 0, so that a failed write can never look like success below.
        if (!ok)
            error = errno ? errno : EIO;
        // close can still report a write error. It must not replace the error of a write that had
        // already failed.
        if (close(fd) != 0 && ok)
            error = errno;
        if (!error && rename(temp.c_str(), path.c_str()) != 0)
            error = errno;
        if (error)
            unlink(temp.c_str());
    }
    if (!error)
        return true;
    // Taken again only now, so that no lock is held during the file work; SayOnce needs it.
    std::lock_guard<std::mutex> g(g_lock);
    g_writesFailed = true;
    SayOnce(path.substr(0, path.rfind('/') + 1), error);
    return false;
}

bool ReadWhole(const std::string& path, size_t limit, std::vector<uint8_t>* out)
{
    out->clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // The size is checked before the buffer grows, so a huge file costs no memory; anything but a
    // regular file is refused.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= limit;
    if (ok) {
        out->resize(size_t(st.st_size));
        size_t got = 0;
        while (got < out->size()) {
            ssize_t n = read(fd, out->data() + got, out->size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += size_t(n);
        }
        // A file that shrank while it was read is taken as it was read; one
        // that grew is refused.
        out->resize(got);
        char extra;
        ok = read(fd, &extra, 1) == 0;
    }
    close(fd);
    if (!ok)
        out->clear();
    return ok;
}

bool WritesFailed()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_writesFailed;
}

void ResetForTesting()
{
    std::lock_guard<std::mutex> g(g_lock);
    g_folders.clear();
    g_warned = false;
    g_writesFailed = false;
}

// ---------------------------------------------------------------------------

static_assert(sizeof(sha256_ctx) <= 128, "the hasher's state holds a SHA-256 context");

// The nettle context lives inside the byte array state_, so the header needs no nettle type; the
// assertion above checks that it fits.
Hasher::Hasher() { sha256_init(reinterpret_cast<sha256_ctx*>(state_)); }

Hasher& Hasher::Raw(const void* data, size_t size)
{
    if (size)
        sha256_update(reinterpret_cast<sha256_ctx*>(state_), size, static_cast<const uint8_t*>(data));
    return *this;
}

// Writes the low byte first whatever the machine's byte order, so digests agree everywhere: 258
// becomes 02 01 and six zero bytes.
Hasher& Hasher::Number(uint64_t v)
{
    uint8_t b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(v >> (8 * i));
    return Raw(b, sizeof(b));
}

// The size goes in first, so the fields "ab", "c" and "a", "bc" give different digests.
Hasher& Hasher::Field(const void* data, size_t size)
{
    Number(size);
    return Raw(data, size);
}

// nettle resets the context as it writes the digest, so data added afterwards starts a new hash.
Digest Hasher::Finish()
{
    Digest d;
    sha256_digest(reinterpret_cast<sha256_ctx*>(state_), d.size(), d.data());
    return d;
}

Digest Sha256(const void* data, size_t size) { return Hasher().Raw(data, size).Finish(); }

// Two lowercase digits per byte, high half first (0xa5 gives "a5"), so 64 characters for a digest.
std::string Hex(const Digest& d)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : d) {
        s.push_back(digits[b >> 4]);
        s.push_back(digits[b & 15]);
    }
    return s;
}

} // namespace qvkcache
