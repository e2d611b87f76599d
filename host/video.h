// The movie decoder: an Ogg file with a Theora video stream and a Vorbis
// audio stream (either may be missing), decoded on a worker thread of its
// own. Decoded frames and audio packets wait in two queues that the worker
// and the main thread share under the decoder's mutex.
#pragma once

#include "win32/win32.h"

#include <theora/codec.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

// The byte source of a decoder.
struct MovieReader {
    // Bytes read, 0 at the end, -1 on an error.
    int32_t (*read)(MovieReader* reader, void* buffer, int32_t length);
    // Releases the source and the reader itself.
    void (*close)(MovieReader* reader);
    FILE* file;
};

// Pixel formats of the delivered frames.
enum MovieFormat : int32_t {
    MOVIE_FORMAT_YV12 = 0,
    MOVIE_FORMAT_IYUV = 1,
    MOVIE_FORMAT_RGBA = 2,
    MOVIE_FORMAT_RGBA2 = 3,  // the same bytes as MOVIE_FORMAT_RGBA
};

// One video frame. RGBA: width x height pixels R, G, B, A (255), rows
// bottom-up. YV12 / IYUV: the luma plane top-down, then two chroma planes of
// (width / 2) x (height / 2), V before U for YV12, U before V for IYUV, in a
// buffer of width x height x 2 bytes.
struct DecodedFrame {
    uint32_t startMs;
    double fps;
    uint32_t width;
    uint32_t height;
    int32_t format;
    uint8_t* pixels;
    DecodedFrame* next;
};

// One audio packet: 32-bit float samples, channels interleaved frame by frame.
struct DecodedAudio {
    uint32_t startMs;
    int32_t channels;
    int32_t rate;
    int32_t frames;
    float* samples;
    DecodedAudio* next;
};

// Makes the pixels of one frame from the decoded planes; null when out of
// memory.
typedef uint8_t* (*MovieFrameConverter)(const th_info* info, th_ycbcr_buffer planes);

struct MovieDecoder {
    int32_t threadStarted;
    HANDLE mutex;
    std::atomic<int32_t> halt;
    int32_t threadDone;
    HANDLE thread;
    MovieReader* reader;
    uint32_t maxFrames;
    int32_t prepared;
    uint32_t queuedFrames;
    uint32_t audioMs;
    int32_t hasVideo;
    int32_t hasAudio;
    int32_t decodeError;
    int32_t format;
    MovieFrameConverter converter;
    DecodedFrame* videoHead;
    DecodedFrame* videoTail;
    DecodedAudio* audioHead;
    DecodedAudio* audioTail;
};

// Opens the file ("rb") and starts a decoder over it; null when the file
// does not open, the format is not 0 to 3, or memory, mutex or thread fail.
MovieDecoder* video_StartDecodeFile(const char* path, uint32_t maxFrames, int32_t format);
// The same over a caller's reader; every failure closes the reader.
MovieDecoder* video_StartDecode(MovieReader* reader, uint32_t maxFrames, int32_t format);
// Stops the worker and frees the decoder with all it still holds.
void video_StopDecode(MovieDecoder* decoder);

// The oldest queued frame or packet, or null; the caller owns it.
DecodedFrame* video_GetFrame(MovieDecoder* decoder);
DecodedAudio* video_GetAudio(MovieDecoder* decoder);
void video_FreeFrame(DecodedFrame* frame);
void video_FreeAudio(DecodedAudio* audio);

// 1 while a queue holds something or the worker still runs.
int32_t video_IsDecoding(MovieDecoder* decoder);
int32_t video_DecodeError(MovieDecoder* decoder);
int32_t video_IsPrepared(MovieDecoder* decoder);
int32_t video_HasVideo(MovieDecoder* decoder);
int32_t video_HasAudio(MovieDecoder* decoder);
uint32_t video_QueuedFrames(MovieDecoder* decoder);
uint32_t video_QueuedAudioMs(MovieDecoder* decoder);

// Frame converters, one per format (RGBA serves formats 2 and 3).
uint8_t* video_ConvertYV12(const th_info* info, th_ycbcr_buffer planes);
uint8_t* video_ConvertIYUV(const th_info* info, th_ycbcr_buffer planes);
uint8_t* video_ConvertRGBA(const th_info* info, th_ycbcr_buffer planes);
// The planar copy behind YV12 and IYUV: the luma picture, then the chroma
// planes in the order given (1 Cb, 2 Cr).
uint8_t* video_CopyPlanes(const th_info* info, th_ycbcr_buffer planes, int first, int second);
