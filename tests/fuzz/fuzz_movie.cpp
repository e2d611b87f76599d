// The movie decoder on raw file bytes: Ogg pages with Theora and Vorbis
// streams, decoded to the end on the decoder's worker while this thread
// takes every frame and audio packet, in one of the three pixel formats.
//
// The decoder takes frames up to 1920 x 1088 pixels and refuses larger
// ones before allocating anything. Inputs whose Theora header states a
// frame it takes but of more than 1,024 macroblocks are skipped, to keep
// each input quick; larger statements go through, to be refused.
#include "host/video.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

struct MemoryReader {
    MovieReader base; // first, so that the decoder's pointer is this reader's
    const uint8_t* data;
    size_t size;
    size_t at;
};

int32_t Read(MovieReader* r, void* buffer, int32_t length)
{
    auto* m = reinterpret_cast<MemoryReader*>(r);
    size_t n = m->size - m->at;
    if (length < 0)
        return -1;
    if ((size_t)length < n)
        n = (size_t)length;
    std::memcpy(buffer, m->data + m->at, n);
    m->at += n;
    return (int32_t)n;
}

void Close(MovieReader* r)
{
    std::free(reinterpret_cast<MemoryReader*>(r));
}

// Every Theora identification header in the bytes states at most `limit`
// macroblocks, or a frame the decoder refuses (more than 120 x 68 blocks).
bool SmallFrames(const uint8_t* data, size_t size, uint32_t limit)
{
    static const uint8_t kMagic[7] = {0x80, 't', 'h', 'e', 'o', 'r', 'a'};
    for (size_t i = 0; i + 14 <= size; ++i) {
        if (std::memcmp(data + i, kMagic, sizeof(kMagic)) != 0)
            continue;
        const uint32_t across = (uint32_t(data[i + 10]) << 8) | data[i + 11];
        const uint32_t down = (uint32_t(data[i + 12]) << 8) | data[i + 13];
        if (across * down > limit && across <= 120 && down <= 68)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!SmallFrames(data, size, 1024))
        return 0;
    auto* reader = static_cast<MemoryReader*>(std::calloc(1, sizeof(MemoryReader)));
    if (!reader)
        return 0;
    reader->base.read = Read;
    reader->base.close = Close;
    reader->data = data;
    reader->size = size;
    static const int32_t kFormats[3] = {MOVIE_FORMAT_RGBA2, MOVIE_FORMAT_YV12, MOVIE_FORMAT_IYUV};
    MovieDecoder* d = video_StartDecode(&reader->base, 4, kFormats[size % 3]);
    if (!d)
        return 0;
    while (video_IsDecoding(d)) {
        DecodedFrame* f = video_GetFrame(d);
        DecodedAudio* a = video_GetAudio(d);
        if (!f && !a)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        video_FreeFrame(f);
        video_FreeAudio(a);
    }
    video_DecodeError(d);
    video_StopDecode(d);
    return 0;
}
