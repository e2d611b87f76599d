// The readers of what the cache folder keeps: any bytes as a shader
// compiler entry and as a kept pipeline-cache file.
#include "d3d12/pipelinecache.h"
#include "dxc/shadercache.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvkdxc::ShaderCacheEntry entry;
    if (qvkdxc::ReadShaderCacheEntry(data, size, &entry)) {
        // An entry that is taken is exactly what the writer makes of it.
        std::vector<uint8_t> again = qvkdxc::WriteShaderCacheEntry(entry);
        if (again.size() != size || std::memcmp(again.data(), data, size) != 0)
            __builtin_trap();
    }
    // The identity the seed files carry.
    qvkgpu::PipelineCacheIdentity id;
    id.vendor = 0x10005;
    id.device = 0;
    std::memset(id.uuid, 0x5a, sizeof(id.uuid));
    size_t offset = 0, length = 0;
    if (qvkgpu::ReadPipelineCacheFile(data, size, id, &offset, &length) &&
        (offset > size || length > size - offset || length < 32))
        __builtin_trap();
    return 0;
}
