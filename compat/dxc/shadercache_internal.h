// The compiler's side of its cache.
#pragma once

#include "dxc/shadercache.h"

#include <functional>

namespace qvkdxc {

// Whether an included file still has the content the entry was made from.
using IncludeCheck = std::function<bool(const CachedInclude&)>;

// The entry of the key, when it is whole and its included files are
// unchanged.
bool CacheLookup(const qvkcache::Digest& key, const IncludeCheck& unchanged, ShaderCacheEntry* hit);
// Keeps the entry (atomically), then drops unused entries past the limit.
void CacheStore(const ShaderCacheEntry& entry);
void CountCompile();

} // namespace qvkdxc
