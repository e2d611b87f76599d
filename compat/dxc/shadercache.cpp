/*
 * Stores compiled shaders on disk, one file per key in the cache's "shaders" folder, and finds
 * them again. A lookup reads the file named by the key's hex form, parses and checks it, then asks
 * the caller whether each recorded include is unchanged. A store serialises the entry, writes it
 * atomically, marks its name as used and then prunes the folder. Lookups and stores share one set
 * of used names under a mutex, which shields this run's entries from pruning.
 */
#include "dxc/shadercache_internal.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>

namespace qvkdxc {

namespace {

constexpr uint8_t kMagic[8] = {'Q', 'V', 'K', 'S', 'H', 'D', 'R', 1};
constexpr size_t kDigest = 32;
constexpr uint32_t kMaxIncludes = 1024;
constexpr uint32_t kMaxName = 4096;
constexpr size_t kMaxEntryBytes = 64u << 20;
constexpr uint64_t kDefaultLimit = 4u << 20;
constexpr time_t kStaleTemporarySeconds = 600;

std::atomic<uint64_t> g_compiles{0};
// Zero stands for kDefaultLimit, which is 4 MiB; Prune makes the choice.
std::atomic<uint64_t> g_limit{0};
std::mutex g_usedLock;
std::set<std::string> g_used; // entry names this run compiled or read

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    // Lowest byte first on every host: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void PutBytes(std::vector<uint8_t>& out, const void* p, size_t n)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

// A bounded cursor over the entry's fields.
struct Cursor {
    const uint8_t* p;
    size_t left;
    bool Take(void* out, size_t n)
    {
        // A refused read moves nothing, so p and left keep describing the same remaining bytes.
        if (n > left)
            return false;
        std::memcpy(out, p, n);
        p += n;
        left -= n;
        return true;
    }
    bool U32(uint32_t* v)
    {
        uint8_t b[4];
        if (!Take(b, 4))
            return false;
        *v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    bool Text(std::string* s, uint32_t limit)
    {
        uint32_t n;
        // The length is checked against the bytes left before the string is built, so a damaged
        // length causes neither a huge allocation nor a read past the end.
        if (!U32(&n) || n > limit || n > left)
            return false;
        s->assign(reinterpret_cast<const char*>(p), n);
        p += n;
        left -= n;
        return true;
    }
};

bool IsEntryName(const char* name)
{
    size_t n = 0;
    for (; name[n]; ++n)
        if (!std::strchr("0123456789abcdef", name[n]))
            break;
    // Exactly 64 lower-case hex digits. Other files in the folder are neither counted nor deleted,
    // apart from temporaries.
    return n == 2 * kDigest && name[n] == 0;
}

bool IsTemporaryName(const char* name)
{
    const char* tmp = std::strstr(name, ".tmp.");
    // Only the position is tested: ".tmp." must start at character 64, right after a name of entry
    // length.
    return tmp && size_t(tmp - name) == 2 * kDigest;
}

void MarkUsed(const std::string& name)
{
    std::lock_guard<std::mutex> g(g_usedLock);
    g_used.insert(name);
}

// Past the limit, entries this run did not use go, with temporary files
// that a stopped run left behind.
void Prune(const std::string& folder)
{
    uint64_t limit = g_limit ? g_limit.load() : kDefaultLimit;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    struct File {
        std::string name;
        bool entry;
        time_t modified;
    };
    std::vector<File> files;
    uint64_t total = 0;
    while (dirent* d = readdir(dir)) {
        bool entry = IsEntryName(d->d_name);
        if (!entry && !IsTemporaryName(d->d_name))
            continue;
        struct stat st;
        if (stat((folder + d->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        total += uint64_t(st.st_size);
        files.push_back({d->d_name, entry, st.st_mtime});
    }
    closedir(dir);
    if (total <= limit)
        return;
    time_t now = std::time(nullptr);
    std::lock_guard<std::mutex> g(g_usedLock);
    for (const File& f : files) {
        // Everything unused goes at once, not just enough to get under the limit, and used entries
        // stay even if they alone exceed it. A temporary file is spared for ten minutes because
        // another process may still be writing it.
        bool drop = f.entry ? g_used.count(f.name) == 0 : now - f.modified > kStaleTemporarySeconds;
        if (drop)
            unlink((folder + f.name).c_str());
    }
}

} // namespace

std::vector<uint8_t> WriteShaderCacheEntry(const ShaderCacheEntry& e)
{
    std::vector<uint8_t> out;
    PutBytes(out, kMagic, sizeof(kMagic));
    PutBytes(out, e.key.data(), kDigest);
    Put32(out, uint32_t(e.includes.size()));
    for (const CachedInclude& inc : e.includes) {
        Put32(out, uint32_t(inc.name.size()));
        PutBytes(out, inc.name.data(), inc.name.size());
        PutBytes(out, inc.content.data(), kDigest);
    }
    Put32(out, uint32_t(e.diagnostics.size()));
    PutBytes(out, e.diagnostics.data(), e.diagnostics.size());
    Put32(out, uint32_t(e.code.size()));
    PutBytes(out, e.code.data(), e.code.size());
    // The checksum covers every byte before it, so it has to be computed before it is appended.
    qvkcache::Digest sum = qvkcache::Sha256(out.data(), out.size());
    PutBytes(out, sum.data(), kDigest);
    return out;
}

bool ReadShaderCacheEntry(const uint8_t* data, size_t size, ShaderCacheEntry* e)
{
    if (!data || size < sizeof(kMagic) + kDigest)
        return false;
    // The cursor stops short of the trailing checksum, so c.left reaching 0 later means that the
    // fields fill the body exactly.
    Cursor c{data, size - kDigest};
    uint8_t magic[sizeof(kMagic)];
    if (!c.Take(magic, sizeof(magic)) || std::memcmp(magic, kMagic, sizeof(kMagic)) != 0)
        return false;
    // Parsing goes into a local entry, so *e is untouched whenever the result is false.
    ShaderCacheEntry got;
    uint32_t count;
    if (!c.Take(got.key.data(), kDigest) || !c.U32(&count) || count > kMaxIncludes)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        CachedInclude inc;
        if (!c.Text(&inc.name, kMaxName) || !c.Take(inc.content.data(), kDigest))
            return false;
        got.includes.push_back(std::move(inc));
    }
    if (!c.Text(&got.diagnostics, UINT32_MAX) || !c.Text(&got.code, UINT32_MAX) || c.left != 0)
        return false;
    // SPIR-V: whole words, starting with its magic number.
    const std::string& code = got.code;
    // 20 bytes is the five-word SPIR-V header; the magic 0x07230203 is compared in its
    // little-endian byte order.
    if (code.size() < 20 || code.size() % 4 != 0 || std::memcmp(code.data(), "\x03\x02\x23\x07", 4) != 0)
        return false;
    // The checksum is checked last, so that every field above is read even
    // from a damaged file.
    qvkcache::Digest sum = qvkcache::Sha256(data, size - kDigest);
    if (std::memcmp(sum.data(), data + size - kDigest, kDigest) != 0)
        return false;
    *e = std::move(got);
    return true;
}

uint64_t CompileCount() { return g_compiles; }

void SetCacheLimitForTesting(uint64_t bytes) { g_limit = bytes; }

void CountCompile() { ++g_compiles; }

bool CacheLookup(const qvkcache::Digest& key, const IncludeCheck& unchanged, ShaderCacheEntry* hit)
{
    std::string folder = qvkcache::Folder("shaders");
    if (folder.empty())
        return false;
    std::string name = qvkcache::Hex(key);
    std::vector<uint8_t> bytes;
    ShaderCacheEntry e;
    // The stored key must match as well, so an entry copied under another key's name is a miss.
    if (!qvkcache::ReadWhole(folder + name, kMaxEntryBytes, &bytes) ||
        !ReadShaderCacheEntry(bytes.data(), bytes.size(), &e) || e.key != key)
        return false;
    for (const CachedInclude& inc : e.includes)
        if (!unchanged(inc))
            return false;
    MarkUsed(name);
    *hit = std::move(e);
    return true;
}

void CacheStore(const ShaderCacheEntry& e)
{
    std::string folder = qvkcache::Folder("shaders");
    if (folder.empty())
        return;
    std::string name = qvkcache::Hex(e.key);
    std::vector<uint8_t> bytes = WriteShaderCacheEntry(e);
    if (!qvkcache::WriteAtomically(folder + name, bytes.data(), bytes.size()))
        return;
    // Marked before pruning; otherwise Prune would delete the entry just written whenever the
    // folder is over the limit.
    MarkUsed(name);
    Prune(folder);
}

} // namespace qvkdxc
