/*
 * Carries the driver's pipeline cache from one run to the next. LoadPipelineCache seeds the Vulkan
 * cache from the device's file if that passes its checks, and enters the device in g_unsaved.
 * SavePipelineCache takes it out again and writes the data back if it changed, called either
 * directly or by the exit handler. pipelineCacheStart records how loading went, for the save and
 * for PipelineCacheStartOf.
 */
#include "d3d12/pipelinecache.h"

#include "cache/cache.h"
#include "d3d12/internal.h"
#include "le.h"

#include <cstdio>
#include <cstdlib>
#include <set>

namespace qvkgpu {

namespace {

constexpr uint8_t kMagic[8] = {'Q', 'V', 'K', 'P', 'I', 'P', 'E', 1};
// Magic, 32-bit length and SHA-256: 8 + 4 + 32 = 44 bytes before the driver's data.
constexpr size_t kPrefix = sizeof(kMagic) + 4 + 32;
// Four 32-bit fields and a 16-byte UUID.
constexpr size_t kVulkanHeader = 32;
// 256 MiB, applied both when reading and when saving.
constexpr size_t kMaxFileBytes = 256u << 20;


PipelineCacheIdentity IdentityOf(const VkPhysicalDeviceProperties& p)
{
    PipelineCacheIdentity id;
    id.vendor = p.vendorID;
    id.device = p.deviceID;
    std::memcpy(id.uuid, p.pipelineCacheUUID, sizeof(id.uuid));
    return id;
}

// Devices whose cache is not kept yet. A program that still holds its
// device at exit (as the game does, through its material table) keeps the
// cache from an exit handler, registered after the driver was loaded so
// that it runs before the driver's own clean-up.
std::mutex g_unsavedLock;
// Holds plain pointers, so a device must go through SavePipelineCache before it is destroyed.
std::set<DeviceCore*> g_unsaved;

void SaveAtExit()
{
    std::vector<DeviceCore*> devices;
    {
        // The set is copied because SavePipelineCache takes this same lock and erases from the
        // set.
        std::lock_guard<std::mutex> g(g_unsavedLock);
        devices.assign(g_unsaved.begin(), g_unsaved.end());
    }
    for (DeviceCore* d : devices)
        d->SavePipelineCache();
}

std::string FileOf(const VkPhysicalDeviceProperties& p)
{
    std::string folder = qvkcache::Folder("pipelines");
    if (folder.empty())
        return {};
    char name[32];
    // Vendor 0x1234 and device 0x56 give "1234-0056.bin". The name is appended directly, so the
    // folder must end in a separator.
    std::snprintf(name, sizeof(name), "%04x-%04x.bin", p.vendorID, p.deviceID);
    return folder + name;
}

} // namespace

std::vector<uint8_t> WritePipelineCacheFile(const void* data, size_t size)
{
    std::vector<uint8_t> out(kMagic, kMagic + sizeof(kMagic));
    // Lowest byte first, as le_U32 reads it back: 300 is stored as 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(uint32_t(size) >> (8 * i)));
    qvkcache::Digest sum = qvkcache::Sha256(data, size);
    out.insert(out.end(), sum.begin(), sum.end());
    const uint8_t* b = static_cast<const uint8_t*>(data);
    out.insert(out.end(), b, b + size);
    return out;
}

// Checks sizes and identity first and hashes last. The outputs are written only on success.
bool ReadPipelineCacheFile(const uint8_t* file, size_t size, const PipelineCacheIdentity& id, size_t* offset,
                           size_t* length)
{
    // At least 44 + 32 = 76 bytes, which keeps the header reads below in bounds and the
    // subtraction from wrapping.
    if (!file || size < kPrefix + kVulkanHeader || std::memcmp(file, kMagic, sizeof(kMagic)) != 0)
        return false;
    size_t n = le_U32(file + sizeof(kMagic));
    // The length must match exactly, so both a cut-off file and one with extra bytes are refused.
    if (n != size - kPrefix)
        return false;
    // Vulkan's header: its length, version one, vendor, device, cache UUID.
    const uint8_t* v = file + kPrefix;
    uint32_t headerSize = le_U32(v);
    if (headerSize < kVulkanHeader || headerSize > n || le_U32(v + 4) != VK_PIPELINE_CACHE_HEADER_VERSION_ONE ||
        le_U32(v + 8) != id.vendor || le_U32(v + 12) != id.device || std::memcmp(v + 16, id.uuid, 16) != 0)
        return false;
    qvkcache::Digest sum = qvkcache::Sha256(v, n);
    if (std::memcmp(sum.data(), file + sizeof(kMagic) + 4, sum.size()) != 0)
        return false;
    *offset = kPrefix;
    *length = n;
    return true;
}

void DeviceCore::LoadPipelineCache()
{
    std::string path = FileOf(properties);
    std::vector<uint8_t> bytes;
    size_t offset = 0, length = 0;
    pipelineCacheStart = int(PipelineCacheStart::kNoFolder);
    if (!path.empty()) {
        pipelineCacheStart = int(PipelineCacheStart::kEmpty);
        // A file that cannot be read leaves the state at kEmpty.
        if (qvkcache::ReadWhole(path, kMaxFileBytes, &bytes)) {
            if (ReadPipelineCacheFile(bytes.data(), bytes.size(), IdentityOf(properties), &offset, &length))
                pipelineCacheStart = int(PipelineCacheStart::kLoaded);
            else
                pipelineCacheStart = int(PipelineCacheStart::kDiscarded);
        }
    }
    VkPipelineCacheCreateInfo ci{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
    if (pipelineCacheStart == int(PipelineCacheStart::kLoaded)) {
        ci.initialDataSize = length;
        ci.pInitialData = bytes.data() + offset;
        // Kept so that SavePipelineCache can tell whether this run added anything.
        loadedPipelineCache = qvkcache::Sha256(bytes.data() + offset, length);
    }
    if (vkCreatePipelineCache(device, &ci, nullptr, &pipelineCache) != VK_SUCCESS) {
        // Pipelines are then made without a cache.
        pipelineCache = VK_NULL_HANDLE;
        pipelineCacheStart = int(PipelineCacheStart::kDiscarded);
        return;
    }
    static bool exitHandler = false;
    std::lock_guard<std::mutex> g(g_unsavedLock);
    // Registered once per process; if atexit fails, the next device tries again. The lock guards
    // this flag too.
    if (!exitHandler)
        exitHandler = std::atexit(SaveAtExit) == 0;
    g_unsaved.insert(this);
}

void DeviceCore::SavePipelineCache()
{
    {
        std::lock_guard<std::mutex> g(g_unsavedLock);
        if (!pipelineCache || pipelineCacheSaved)
            return;
        // Set before the work, under the lock, so only one caller saves; a failure further down is
        // not retried.
        pipelineCacheSaved = true;
        g_unsaved.erase(this);
    }
    size_t size = 0;
    if (vkGetPipelineCacheData(device, pipelineCache, &size, nullptr) != VK_SUCCESS || size == 0)
        return;
    std::vector<uint8_t> data(size);
    // The first call gave the size. If the cache has grown since, this returns VK_INCOMPLETE and
    // nothing is saved.
    if (vkGetPipelineCacheData(device, pipelineCache, &size, data.data()) != VK_SUCCESS)
        return;
    // The second call may report fewer bytes than the first.
    data.resize(size);
    if (size > kMaxFileBytes - kPrefix)
        return;
    // A run that made nothing new leaves the file as it was.
    if (pipelineCacheStart == int(PipelineCacheStart::kLoaded) &&
        qvkcache::Sha256(data.data(), data.size()) == loadedPipelineCache)
        return;
    std::string path = FileOf(properties);
    if (path.empty())
        return;
    std::vector<uint8_t> file = WritePipelineCacheFile(data.data(), data.size());
    qvkcache::WriteAtomically(path, file.data(), file.size());
}

PipelineCacheStart PipelineCacheStartOf(ID3D12Device* device)
{
    Device* d = AsDevice(device);
    return d ? PipelineCacheStart(d->Core()->pipelineCacheStart) : PipelineCacheStart::kNoFolder;
}

PipelineCacheIdentity PipelineCacheIdentityOf(ID3D12Device* device)
{
    Device* d = AsDevice(device);
    return d ? IdentityOf(d->Core()->properties) : PipelineCacheIdentity{};
}

} // namespace qvkgpu
