// Archives: the directory, members named by the image itself, packed reads.
#include "bucket.h"
#include "support.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so that any read past the image is caught.
    std::vector<uint8_t> image(data, data + size);
    const uint8_t* img = image.empty() ? nullptr : image.data();
    char name[BUCKET_NAME_BYTES] = "a.bin";
    if (size >= 8 + BUCKET_ENTRY_BYTES) {
        std::memcpy(name, img + 16, BUCKET_NAME_BYTES - 1);
        name[BUCKET_NAME_BYTES - 1] = 0;
    }
    uint32_t memberSize = 0;
    const uint8_t* cursor = nullptr;
    if (bucket_OpenMember(name, img, (uint32_t)size, &memberSize, &cursor)) {
        static uint8_t out[4096];
        uint32_t whole = bucket_State.packed ? bucket_State.unpackedSize : memberSize;
        bucket_ReadPacked(out, 0, whole < sizeof out ? whole : (uint32_t)sizeof out);
        bucket_ReadPacked(out, 3, 100);
        bucket_ReadPacked(out, whole / 2, 64);
    }
    std::vector<uint8_t> dest(size % 512);
    bucket_Unpack(img, dest.data(), (uint32_t)size, (uint32_t)dest.size());
    bucket_UnpackRange(img, dest.data(), (uint32_t)size, (uint32_t)(size % 37), (uint32_t)dest.size());
    return 0;
}
