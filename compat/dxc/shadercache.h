// What the shader compiler keeps between runs: one entry per compilation,
// named by the hash of everything that decides its result, holding the
// included files it read (by hash), its diagnostics and its SPIR-V.
#pragma once

#include "cache/cache.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvkdxc {

struct CachedInclude {
    std::string name;
    qvkcache::Digest content;
};

struct ShaderCacheEntry {
    qvkcache::Digest key{};
    std::vector<CachedInclude> includes;
    std::string diagnostics;
    std::string code; // SPIR-V words
};

// The entry's file image, checksum last.
std::vector<uint8_t> WriteShaderCacheEntry(const ShaderCacheEntry& entry);
// False for anything but a whole, undamaged entry with SPIR-V in it.
bool ReadShaderCacheEntry(const uint8_t* data, size_t size, ShaderCacheEntry* entry);

// Tests: how many compilations ran the compiler in this process (cache hits
// do not), and the folder size past which unused entries are dropped
// (0: the normal limit).
uint64_t CompileCount();
void SetCacheLimitForTesting(uint64_t bytes);

} // namespace qvkdxc
