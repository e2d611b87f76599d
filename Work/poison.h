// In the sanitizer build the memory pools and the small-block heap mark what
// they have not handed out (free space, block headers, the rounding slack
// behind a block), so that a read or write there is reported. The release
// build compiles all of it away; the layout is the same in both.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define QVK_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QVK_POISONING 1
#endif
#endif

#ifdef QVK_POISONING
#include <sanitizer/asan_interface.h>
// For the allocators' own walks over their bookkeeping.
#define QVK_UNCHECKED __attribute__((no_sanitize_address))
inline void poison_Hide(const void* p, size_t bytes)
{
    ASAN_POISON_MEMORY_REGION(p, bytes);
}
inline void poison_Show(const void* p, size_t bytes)
{
    ASAN_UNPOISON_MEMORY_REGION(p, bytes);
}
#else
#define QVK_UNCHECKED
inline void poison_Hide(const void*, size_t) {}
inline void poison_Show(const void*, size_t) {}
#endif
