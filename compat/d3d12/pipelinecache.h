// The driver's pipeline cache kept between runs: a file per device in the
// cache folder, wrapped with its length and hash, and taken only when
// Vulkan's own header names this driver and device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ID3D12Device;

namespace qvkgpu {

struct PipelineCacheIdentity {
    uint32_t vendor = 0;
    uint32_t device = 0;
    uint8_t uuid[16] = {};
};

// The file image of the driver's data.
std::vector<uint8_t> WritePipelineCacheFile(const void* data, size_t size);
// Where the driver's data lies in a kept file (offset, length); false when
// the file is damaged, short, or from another driver or device.
bool ReadPipelineCacheFile(const uint8_t* file, size_t size, const PipelineCacheIdentity& id, size_t* offset,
                           size_t* length);

// What a device found when it was created.
enum class PipelineCacheStart { kNoFolder, kEmpty, kLoaded, kDiscarded };
PipelineCacheStart PipelineCacheStartOf(ID3D12Device* device);
// The identity the device checks kept files against, and the file it uses.
PipelineCacheIdentity PipelineCacheIdentityOf(ID3D12Device* device);

} // namespace qvkgpu
