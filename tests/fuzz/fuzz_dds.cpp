// The tool kit's DDS reader, as the effects' texture factory hands it a file.
#include "dxtk/DDSTextureLoader.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    if (SUCCEEDED(qvkdxtk::DecodeDds(data, size, &rgba, &width, &height)) &&
        rgba.size() != (size_t)width * height * 4)
        __builtin_trap();
    return 0;
}
