// The movie decoder's worker, its queues and the frame converters.
#include "host/video.h"

#include "win32/IO.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <emmintrin.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Decodes an Ogg movie with Theora video, Vorbis audio or both on a worker thread, and hands the
// results over through two linked queues. The worker reads the headers, publishes what it found,
// then turns pages into converted frames and interleaved audio until the source ends, a step fails
// or halt is set. One mutex guards the queues, their counters and the status fields, while halt is
// atomic and read without it. Whoever takes a node from a queue owns it and must free it.
// video_StopDecode must be the last call on a decoder, as it ends the worker and frees the
// decoder.
constexpr int32_t kFeedBytes = 4096;
// Movies are shown through the 1920 x 1080 screen texture, so a larger
// picture could never be seen whole; refusing it also keeps a damaged header
// from asking for gigabytes of frames. The height allows Theora's rounding
// of 1,080 up to whole 16-pixel blocks.
constexpr uint32_t kMaxFrameWidth = 1920;
constexpr uint32_t kMaxFrameHeight = 1088;

// ---------------------------------------------------------------------------
// The file reader.

int32_t FileRead(MovieReader* reader, void* buffer, int32_t length)
{
    // A negative length would become a huge size_t in the cast below, so it ends here as a read of
    // nothing.
    if (length <= 0)
        return 0;
    size_t n = std::fread(buffer, 1, (size_t)length, reader->file);
    // A short read counts as success. An error that follows some bytes is therefore reported only
    // by a later call that gets none.
    if (n == 0)
        return std::ferror(reader->file) ? -1 : 0;
    return (int32_t)n;
}

// Frees the reader along with its file, so the reader must come from calloc or malloc and must not
// be touched afterwards.
void FileClose(MovieReader* reader)
{
    if (reader->file)
        std::fclose(reader->file);
    std::free(reader);
}

void CloseReader(MovieReader* reader)
{
    if (reader && reader->close)
        reader->close(reader);
}

// ---------------------------------------------------------------------------
// The decoder's mutex.

struct Locked {
    // Holds the mutex for the life of the object, so callers limit the locked region with a block
    // of braces.
    explicit Locked(MovieDecoder* d) : d_(d) { WaitForSingleObject(d_->mutex, INFINITE); }
    ~Locked() { ReleaseMutex(d_->mutex); }
    // A copy would release the mutex a second time when destroyed.
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    MovieDecoder* d_;
};

// Needs no mutex, so the worker can poll it in its loops. The acquire load pairs with the release
// store in video_StopDecode.
bool Halted(MovieDecoder* d)
{
    return d->halt.load(std::memory_order_acquire) != 0;
}

// ---------------------------------------------------------------------------
// The worker.

struct WorkerState {
    ogg_sync_state sync;
    ogg_stream_state theoraStream;
    ogg_stream_state vorbisStream;
    // Each count is the number of header packets accepted, 3 when complete. A nonzero count also
    // means that the matching stream state was set up and has to be cleared at the end.
    int theoraHeaders = 0;  // 0: no Theora stream
    int vorbisHeaders = 0;  // 0: no Vorbis stream
    th_info theoraInfo;
    th_comment theoraComment;
    th_setup_info* setup = nullptr;
    th_dec_ctx* theora = nullptr;
    vorbis_info vorbisInfo;
    vorbis_comment vorbisComment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    // These record how far SetUpAudio got, so that DecodeWorker clears only what was initialised.
    bool dspReady = false;
    bool blockReady = false;
};

// Reads up to 4,096 bytes into the sync state: the count, 0 at the end of
// the source (or a read error), -1 when the sync state refuses.
int Feed(MovieDecoder* d, WorkerState& w)
{
    char* buffer = ogg_sync_buffer(&w.sync, kFeedBytes);
    if (!buffer)
        return -1;
    int32_t n = d->reader->read(d->reader, buffer, kFeedBytes);
    if (n <= 0)
        return 0;
    if (ogg_sync_wrote(&w.sync, n) != 0)
        return -1;
    return n;
}

// libogg refuses a page whose serial number differs from the stream's. Offering the page to both
// streams thus leaves it in the right one, and a page of an unknown stream is dropped.
void QueuePage(WorkerState& w, ogg_page* page)
{
    if (w.theoraHeaders)
        ogg_stream_pagein(&w.theoraStream, page);
    if (w.vorbisHeaders)
        ogg_stream_pagein(&w.vorbisStream, page);
}

// The first pages: one beginning page per stream. Answers false on a
// failure.
bool ReadFirstPages(MovieDecoder* d, WorkerState& w)
{
    ogg_page page;
    for (;;) {
        if (Halted(d))
            return false;
        if (Feed(d, w) <= 0)
            return false;
        while (ogg_sync_pageout(&w.sync, &page) > 0) {
            // Ogg places the beginning pages ahead of the others, so the first page of another
            // kind ends the search. It may already carry header packets and has to be queued, not
            // dropped.
            if (!ogg_page_bos(&page)) {
                QueuePage(w, &page);
                return true;
            }
            // The codec is unknown until a header parser accepts the first packet, so the page
            // goes into a temporary stream first.
            ogg_stream_state test;
            ogg_stream_init(&test, ogg_page_serialno(&page));
            ogg_stream_pagein(&test, &page);
            ogg_packet packet;
            // A beginning page without a whole packet belongs to no stream
            // this decoder knows.
            if (ogg_stream_packetout(&test, &packet) != 1) {
                ogg_stream_clear(&test);
                continue;
            }
            // Only the first stream of each kind is kept. A second Theora stream skips this test,
            // is refused by the Vorbis parser and is then cleared.
            if (!w.theoraHeaders &&
                th_decode_headerin(&w.theoraInfo, &w.theoraComment, &w.setup, &packet) >= 0) {
                // The copy takes over the heap buffers of the temporary stream. That one must not
                // be cleared on this path, or the kept stream would point at freed memory.
                std::memcpy(&w.theoraStream, &test, sizeof(test));
                w.theoraHeaders = 1;
            } else if (!w.vorbisHeaders &&
                       vorbis_synthesis_headerin(&w.vorbisInfo, &w.vorbisComment, &packet) >= 0) {
                std::memcpy(&w.vorbisStream, &test, sizeof(test));
                w.vorbisHeaders = 1;
            } else {
                ogg_stream_clear(&test);
            }
        }
    }
}

// The remaining two header packets of each stream.
bool ReadRemainingHeaders(MovieDecoder* d, WorkerState& w)
{
    ogg_packet packet;
    ogg_page page;
    // Both codecs start with three header packets. A stream with count 0 is absent and asks for
    // nothing.
    while ((w.theoraHeaders && w.theoraHeaders < 3) || (w.vorbisHeaders && w.vorbisHeaders < 3)) {
        if (Halted(d))
            return false;
        while (w.theoraHeaders && w.theoraHeaders < 3) {
            int r = ogg_stream_packetout(&w.theoraStream, &packet);
            // 0 means that the packet needs another page, so the loop is left to fetch one. Below
            // 0 is a gap, which is fatal here because no header may be missing.
            if (r == 0)
                break;
            if (r < 0)
                return false;
            // 0: a data packet came before the headers were complete; below
            // 0: a bad header.
            if (th_decode_headerin(&w.theoraInfo, &w.theoraComment, &w.setup, &packet) <= 0)
                return false;
            ++w.theoraHeaders;
        }
        while (w.vorbisHeaders && w.vorbisHeaders < 3) {
            int r = ogg_stream_packetout(&w.vorbisStream, &packet);
            if (r == 0)
                break;
            if (r < 0)
                return false;
            if (vorbis_synthesis_headerin(&w.vorbisInfo, &w.vorbisComment, &packet) != 0)
                return false;
            ++w.vorbisHeaders;
        }
        // Pages already buffered are used before more is read, so the last pages still arrive
        // after the source has ended.
        if (ogg_sync_pageout(&w.sync, &page) > 0)
            QueuePage(w, &page);
        else if (Feed(d, w) <= 0)
            return false;
    }
    return true;
}

bool SetUpVideo(WorkerState& w, double* fps)
{
    // A zero denominator gives a rate of 0.0 instead of a division by zero. As an example, 30000 /
    // 1001 gives about 29.97.
    const th_info& ti = w.theoraInfo;
    // The converters halve both row and column to find a chroma sample, which fits only the 4:2:0
    // layout, so other pixel formats are refused.
    bool ok = ti.frame_width <= kMaxFrameWidth && ti.frame_height <= kMaxFrameHeight &&
              (int)ti.colorspace <= (int)TH_CS_ITU_REC_470BG && ti.pixel_fmt == TH_PF_420;
    if (ok) {
        *fps = ti.fps_denominator ? (double)ti.fps_numerator / (double)ti.fps_denominator : 0.0;
        w.theora = th_decode_alloc(&w.theoraInfo, w.setup);
        if (w.theora) {
            // Level 0 turns libtheora's post-processing off.
            int level = 0;
            th_decode_ctl(w.theora, TH_DECCTL_SET_PPLEVEL, &level, sizeof(level));
        } else {
            ok = false;
        }
    }
    // Only th_decode_alloc needs the setup data, so it is freed on success and failure alike. The
    // null keeps the later th_setup_free in DecodeWorker from freeing it twice.
    th_setup_free(w.setup);
    w.setup = nullptr;
    return ok;
}

bool SetUpAudio(WorkerState& w)
{
    if (vorbis_synthesis_init(&w.dsp, &w.vorbisInfo) != 0)
        return false;
    // Set before the next step is tried, so that a failure in vorbis_block_init still gets the DSP
    // state cleared.
    w.dspReady = true;
    if (vorbis_block_init(&w.dsp, &w.block) != 0)
        return false;
    w.blockReady = true;
    return true;
}

// Head and tail are either both null or both set, and Append and TakeHead keep it so. Neither
// locks: the caller holds the mutex, or the worker has already ended.
template <class Node>
void Append(Node*& head, Node*& tail, Node* node)
{
    node->next = nullptr;
    if (tail)
        tail->next = node;
    else
        head = node;
    tail = node;
}

template <class Node>
Node* TakeHead(Node*& head, Node*& tail)
{
    Node* node = head;
    if (node) {
        head = node->next;
        // With the last node gone the tail must be reset, or the next Append would link onto a
        // node that was handed out.
        if (!head)
            tail = nullptr;
        node->next = nullptr;
    }
    return node;
}

enum class AudioStep { Drained, NeedPages, Failed };

// Queues every audio packet that the stream's pending packets give.
AudioStep DecodeAudio(MovieDecoder* d, WorkerState& w, int64_t& framesDecoded)
{
    for (;;) {
        if (Halted(d))
            return AudioStep::Drained;
        float** pcm = nullptr;
        // Finished samples are collected before another packet is taken. The first audio packet
        // gives none, since Vorbis output comes from the overlap of two blocks.
        int n = vorbis_synthesis_pcmout(&w.dsp, &pcm);
        if (n > 0) {
            const int channels = w.vorbisInfo.channels;
            const long rate = w.vorbisInfo.rate;
            DecodedAudio* a = static_cast<DecodedAudio*>(std::calloc(1, sizeof(DecodedAudio)));
            float* samples = static_cast<float*>(std::malloc(sizeof(float) * (size_t)n * (size_t)channels));
            // free accepts null, so it does not matter which of the two allocations failed.
            if (!a || !samples) {
                std::free(a);
                std::free(samples);
                return AudioStep::Failed;
            }
            // The start time comes from the frames decoded before this block: 66,150 frames at
            // 44,100 Hz give 1,500 ms. An unusable rate gives 0.
            a->startMs = rate > 0 ? (uint32_t)((double)framesDecoded / (double)rate * 1000.0) : 0;
            a->channels = channels;
            a->rate = (int32_t)rate;
            a->frames = n;
            a->samples = samples;
            // Vorbis keeps one array per channel, while the queue wants them interleaved. In
            // stereo, frame 5 lands at indexes 10 and 11.
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    samples[(size_t)i * channels + c] = pcm[c][i];
            // Marks the samples as consumed. Without it the next vorbis_synthesis_pcmout would
            // return the same ones again.
            vorbis_synthesis_read(&w.dsp, n);
            framesDecoded += n;
            // Locked only after the copying is done, and released by the continue.
            Locked lock(d);
            Append(d->audioHead, d->audioTail, a);
            d->audioMs += a->startMs;
            continue;
        }
        ogg_packet packet;
        int r = ogg_stream_packetout(&w.vorbisStream, &packet);
        if (r < 0)
            continue;  // a gap in the stream: go on with the next packet
        // When there is video, its decoder alone decides when more pages are read, so running dry
        // here is reported as Drained.
        if (r == 0)
            return w.theoraHeaders ? AudioStep::Drained : AudioStep::NeedPages;
        if (vorbis_synthesis(&w.block, &packet) == 0)
            vorbis_synthesis_blockin(&w.dsp, &w.block);
    }
}

// None means that a packet was used up without a new picture and the caller simply goes on. Frame
// makes DecodeAll check the queue limit.
enum class VideoStep { None, Frame, NeedPages, Failed };

VideoStep DecodeVideo(MovieDecoder* d, WorkerState& w, double fps)
{
    ogg_packet packet;
    int r = ogg_stream_packetout(&w.theoraStream, &packet);
    if (r < 0)
        return VideoStep::None;
    if (r == 0)
        return VideoStep::NeedPages;
    // libogg gives -1 to packets without a granule position of their own, and those must not reset
    // the decoder's position.
    if (packet.granulepos >= 0)
        th_decode_ctl(w.theora, TH_DECCTL_SET_GRANPOS, &packet.granulepos, sizeof(packet.granulepos));
    ogg_int64_t granule = 0;
    // Only 0 stands for a new picture. Errors and libtheora's duplicate-frame answer both end as
    // None, so nothing is queued for them.
    if (th_decode_packetin(w.theora, &packet, &granule) != 0)
        return VideoStep::None;
    th_ycbcr_buffer planes;
    if (th_decode_ycbcr_out(w.theora, planes) != 0)
        return VideoStep::Failed;
    DecodedFrame* f = static_cast<DecodedFrame*>(std::calloc(1, sizeof(DecodedFrame)));
    if (!f)
        return VideoStep::Failed;
    f->startMs = (uint32_t)(th_granule_time(w.theora, granule) * 1000.0);
    f->fps = fps;
    f->width = w.theoraInfo.pic_width;
    f->height = w.theoraInfo.pic_height;
    f->format = d->format;
    // The planes belong to the Theora decoder and change with later packets, so the converter
    // makes a copy. This slow step runs before the mutex is taken, so the other thread is not held
    // up.
    f->pixels = d->converter(&w.theoraInfo, planes);
    if (!f->pixels) {
        std::free(f);
        return VideoStep::Failed;
    }
    Locked lock(d);
    Append(d->videoHead, d->videoTail, f);
    ++d->queuedFrames;
    return VideoStep::Frame;
}

// Waits while the frame queue is full.
void WaitForRoom(MovieDecoder* d)
{
    for (;;) {
        if (Halted(d))
            return;
        {
            // The inner block releases the mutex before the sleep, otherwise video_GetFrame could
            // never make room. With a limit of 2, two queued frames make the worker wait until one
            // is taken.
            Locked lock(d);
            if (d->queuedFrames < d->maxFrames)
                return;
        }
        Sleep(10);
    }
}

// Decodes to the end of the stream; false on a failure.
bool DecodeAll(MovieDecoder* d, WorkerState& w, double fps)
{
    int64_t framesDecoded = 0;
    ogg_page page;
    while (!Halted(d)) {
        // One pass decodes all the audio at hand but at most one video packet, so the queue limit
        // is checked after each new frame.
        bool needPages = false;
        bool frameMade = false;
        if (w.vorbisHeaders) {
            AudioStep a = DecodeAudio(d, w, framesDecoded);
            if (a == AudioStep::Failed)
                return false;
            needPages = a == AudioStep::NeedPages;
        }
        if (w.theoraHeaders && !Halted(d)) {
            VideoStep v = DecodeVideo(d, w, fps);
            if (v == VideoStep::Failed)
                return false;
            needPages = needPages || v == VideoStep::NeedPages;
            frameMade = v == VideoStep::Frame;
        }
        if (needPages && !Halted(d)) {
            int n = Feed(d, w);
            if (n < 0)
                return false;
            // Pages read earlier may still wait in the sync state: the
            // stream ends only when the source is done and none is left.
            bool queued = false;
            while (ogg_sync_pageout(&w.sync, &page) > 0) {
                QueuePage(w, &page);
                queued = true;
            }
            if (n == 0 && !queued)
                return true;
        }
        if (frameMade)
            WaitForRoom(d);
    }
    return true;
}

void DecodeWorker(MovieDecoder* d)
{
    WorkerState w;
    ogg_sync_init(&w.sync);
    vorbis_info_init(&w.vorbisInfo);
    vorbis_comment_init(&w.vorbisComment);
    th_comment_init(&w.theoraComment);
    th_info_init(&w.theoraInfo);

    // The order matters, as each step works on what the one before left in the streams. A source
    // with neither codec counts as a failure.
    bool ok = ReadFirstPages(d, w) && (w.theoraHeaders || w.vorbisHeaders) && ReadRemainingHeaders(d, w);
    double fps = 0.0;
    if (ok && w.theoraHeaders)
        ok = SetUpVideo(w, &fps);
    if (ok && w.vorbisHeaders)
        ok = SetUpAudio(w);
    if (ok) {
        {
            // Set together under one lock, so a caller that sees prepared as 1 finds the two
            // stream flags final. Before that, 0 in them says nothing.
            Locked lock(d);
            d->prepared = 1;
            d->hasVideo = w.theoraHeaders ? 1 : 0;
            d->hasAudio = w.vorbisHeaders ? 1 : 0;
        }
        ok = DecodeAll(d, w, fps);
    }

    // A requested stop also makes the steps answer false, and that is not reported as an error.
    const int32_t error = (!ok && !Halted(d)) ? 1 : 0;
    if (w.theora)
        th_decode_free(w.theora);
    th_setup_free(w.setup);
    // The block refers to the DSP state and the DSP state to the Vorbis info, so they are cleared
    // in the reverse order of their set-up.
    if (w.blockReady)
        vorbis_block_clear(&w.block);
    if (w.dspReady)
        vorbis_dsp_clear(&w.dsp);
    if (w.theoraHeaders)
        ogg_stream_clear(&w.theoraStream);
    if (w.vorbisHeaders)
        ogg_stream_clear(&w.vorbisStream);
    th_info_clear(&w.theoraInfo);
    th_comment_clear(&w.theoraComment);
    vorbis_comment_clear(&w.vorbisComment);
    vorbis_info_clear(&w.vorbisInfo);
    ogg_sync_clear(&w.sync);
    CloseReader(d->reader);
    // Taken only after the clean-up, so that the slow part runs unlocked. The error and the done
    // flag become visible together.
    Locked lock(d);
    d->reader = nullptr;
    d->decodeError = error;
    d->threadDone = 1;
}

DWORD WorkerEntry(LPVOID parameter)
{
    DecodeWorker(static_cast<MovieDecoder*>(parameter));
    return 0;
}

// Null for an unknown format, which makes video_StartDecode refuse the movie.
MovieFrameConverter ConverterFor(int32_t format)
{
    switch (format) {
    case MOVIE_FORMAT_YV12:
        return video_ConvertYV12;
    case MOVIE_FORMAT_IYUV:
        return video_ConvertIYUV;
    case MOVIE_FORMAT_RGBA:
    case MOVIE_FORMAT_RGBA2:
        return video_ConvertRGBA;
    default:
        return nullptr;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Start and stop.

MovieDecoder* video_StartDecode(MovieReader* reader, uint32_t maxFrames, int32_t format)
{
    if (!reader)
        return nullptr;
    // From here on the reader belongs to the decoder. Each failure path closes it, so the caller
    // must not use it again even when null comes back.
    MovieFrameConverter converter = ConverterFor(format);
    if (!converter) {
        CloseReader(reader);
        return nullptr;
    }
    MovieDecoder* d = static_cast<MovieDecoder*>(std::calloc(1, sizeof(MovieDecoder)));
    if (!d) {
        CloseReader(reader);
        return nullptr;
    }
    // calloc only supplies zeroed memory, so the atomic is constructed in place. video_StopDecode
    // destroys it by hand before the free.
    new (&d->halt) std::atomic<int32_t>(0);
    // Everything the worker reads must be set before CreateThread, because the thread may run at
    // once.
    d->maxFrames = maxFrames;
    d->format = format;
    d->converter = converter;
    d->reader = reader;
    d->mutex = CreateMutexA(nullptr, FALSE, nullptr);
    if (d->mutex)
        d->thread = CreateThread(nullptr, 0, WorkerEntry, d, 0, nullptr);
    d->threadStarted = d->thread ? 1 : 0;
    // If the mutex could not be made, the thread handle is still null from calloc, so both
    // failures end here.
    if (!d->threadStarted) {
        if (d->mutex)
            CloseHandle(d->mutex);
        CloseReader(reader);
        std::free(d);
        return nullptr;
    }
    return d;
}

MovieDecoder* video_StartDecodeFile(const char* path, uint32_t maxFrames, int32_t format)
{
    MovieReader* reader = static_cast<MovieReader*>(std::calloc(1, sizeof(MovieReader)));
    if (!reader)
        return nullptr;
    reader->file = path ? io_Fopen(path, "rb") : nullptr;
    if (!reader->file) {
        std::free(reader);
        return nullptr;
    }
    reader->read = FileRead;
    reader->close = FileClose;
    // On failure this call closes the reader, and with it the file, so nothing is left to release
    // here.
    return video_StartDecode(reader, maxFrames, format);
}

void video_StopDecode(MovieDecoder* decoder)
{
    if (!decoder)
        return;
    if (decoder->threadStarted) {
        // The worker polls halt between its steps, so the wait lasts at most for the read or
        // decode step in progress. The handles are closed only afterwards, since the worker uses
        // the mutex up to its end.
        decoder->halt.store(1, std::memory_order_release);
        WaitForSingleObject(decoder->thread, INFINITE);
        CloseHandle(decoder->thread);
        CloseHandle(decoder->mutex);
    }
    // No lock is needed or possible here: the worker has ended and the mutex is closed. Other
    // threads must have stopped using the decoder by now.
    while (DecodedFrame* f = TakeHead(decoder->videoHead, decoder->videoTail))
        video_FreeFrame(f);
    while (DecodedAudio* a = TakeHead(decoder->audioHead, decoder->audioTail))
        video_FreeAudio(a);
    decoder->halt.~atomic();
    std::free(decoder);
}

// ---------------------------------------------------------------------------
// The main thread's side of the queues.

DecodedFrame* video_GetFrame(MovieDecoder* decoder)
{
    if (!decoder)
        return nullptr;
    Locked lock(decoder);
    DecodedFrame* f = TakeHead(decoder->videoHead, decoder->videoTail);
    // Counted down only when a frame was really taken, so the count stays equal to the queue's
    // length. This is what lets WaitForRoom go on.
    if (f)
        --decoder->queuedFrames;
    return f;
}

DecodedAudio* video_GetAudio(MovieDecoder* decoder)
{
    if (!decoder)
        return nullptr;
    Locked lock(decoder);
    DecodedAudio* a = TakeHead(decoder->audioHead, decoder->audioTail);
    if (a)
        decoder->audioMs -= a->startMs;
    return a;
}

void video_FreeFrame(DecodedFrame* frame)
{
    if (!frame)
        return;
    std::free(frame->pixels);
    std::free(frame);
}

void video_FreeAudio(DecodedAudio* audio)
{
    if (!audio)
        return;
    std::free(audio->samples);
    std::free(audio);
}

int32_t video_IsDecoding(MovieDecoder* decoder)
{
    if (!decoder)
        return 0;
    Locked lock(decoder);
    // Queued output still counts as decoding after the worker has finished, so a caller that loops
    // until 0 gets the last frames too. An empty queue alone does not mean the end.
    if (decoder->videoHead || decoder->audioHead)
        return 1;
    return decoder->threadStarted && !decoder->threadDone ? 1 : 0;
}

// The value is copied before the lock's destructor releases the mutex. A null decoder reads as 0.
#define VIDEO_FIELD(fn, type, field)     \
    type fn(MovieDecoder* decoder)       \
    {                                    \
        if (!decoder)                    \
            return 0;                    \
        Locked lock(decoder);            \
        return decoder->field;           \
    }

VIDEO_FIELD(video_DecodeError, int32_t, decodeError)
VIDEO_FIELD(video_IsPrepared, int32_t, prepared)
VIDEO_FIELD(video_HasVideo, int32_t, hasVideo)
VIDEO_FIELD(video_HasAudio, int32_t, hasAudio)
VIDEO_FIELD(video_QueuedFrames, uint32_t, queuedFrames)
VIDEO_FIELD(video_QueuedAudioMs, uint32_t, audioMs)

#undef VIDEO_FIELD

// ---------------------------------------------------------------------------
// Converters.

namespace {

// The offset is computed in signed 64-bit arithmetic, so it cannot overflow 32 bits and a negative
// stride works as well.
const uint8_t* PlaneRow(const th_img_plane& plane, int64_t row)
{
    return plane.data + row * (int64_t)plane.stride;
}

// One pixel of the RGBA conversion, in the same single-precision steps as
// the four-wide path so that both give the same bytes.
inline uint8_t ToByte(float v)
{
    // Clamped first, because converting an out-of-range float to a byte is undefined. Rounding
    // follows the current mode, by default to the even neighbour on a tie: 2.5 gives 2.
    v = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
    return (uint8_t)std::nearbyint(v);
}

inline void ConvertPixel(uint8_t Y, uint8_t Cb, uint8_t Cr, uint8_t* out)
{
    // Luma 16 to 235 maps to 0 to 1, and chroma 16 to 240 to -0.5 to 0.5. For Y 81, Cb 90, Cr 240
    // this gives y 0.297, pb -0.170 and pr 0.5, so red is 254, while green and blue fall just
    // below 0 and are clamped.
    const float y = ((float)Y - 16.0f) / 219.0f;
    const float pb = ((float)Cb - 128.0f) / 224.0f;
    const float pr = ((float)Cr - 128.0f) / 224.0f;
    out[0] = ToByte(255.0f * (y + 1.402f * pr));
    out[1] = ToByte(255.0f * ((y - 0.344136f * pb) - 0.714136f * pr));
    out[2] = ToByte(255.0f * (y + 1.772f * pb));
    out[3] = 255;
}

struct Rgb4 {
    __m128 r, g, b;
};

// Keep the constants and the order of operations equal to ConvertPixel. A regrouped sum can round
// differently and show as a seam where a row changes from one path to the other.
inline Rgb4 Convert4(__m128i Y, __m128i Cb, __m128i Cr)
{
    const __m128 k16 = _mm_set1_ps(16.0f), k128 = _mm_set1_ps(128.0f);
    const __m128 k219 = _mm_set1_ps(219.0f), k224 = _mm_set1_ps(224.0f), k255 = _mm_set1_ps(255.0f);
    const __m128 y = _mm_div_ps(_mm_sub_ps(_mm_cvtepi32_ps(Y), k16), k219);
    const __m128 pb = _mm_div_ps(_mm_sub_ps(_mm_cvtepi32_ps(Cb), k128), k224);
    const __m128 pr = _mm_div_ps(_mm_sub_ps(_mm_cvtepi32_ps(Cr), k128), k224);
    Rgb4 o;
    o.r = _mm_mul_ps(k255, _mm_add_ps(y, _mm_mul_ps(_mm_set1_ps(1.402f), pr)));
    o.g = _mm_mul_ps(k255, _mm_sub_ps(_mm_sub_ps(y, _mm_mul_ps(_mm_set1_ps(0.344136f), pb)),
                                      _mm_mul_ps(_mm_set1_ps(0.714136f), pr)));
    o.b = _mm_mul_ps(k255, _mm_add_ps(y, _mm_mul_ps(_mm_set1_ps(1.772f), pb)));
    return o;
}

inline __m128i Round4(__m128 v)
{
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    return _mm_cvtps_epi32(v);
}

// 16 pixels: 16 luma bytes and 8 bytes of each chroma plane.
inline void Convert16(const uint8_t* yp, const uint8_t* cbp, const uint8_t* crp, uint8_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i y8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yp));
    // Each chroma sample serves two neighbouring pixels.
    const __m128i cb8 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cbp)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cbp)));
    const __m128i cr8 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(crp)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(crp)));
    // Interleaving with zero widens the unsigned bytes to 16 bits, pixels 0 to 7 in the first
    // element and 8 to 15 in the second.
    const __m128i y16[2] = {_mm_unpacklo_epi8(y8, zero), _mm_unpackhi_epi8(y8, zero)};
    const __m128i cb16[2] = {_mm_unpacklo_epi8(cb8, zero), _mm_unpackhi_epi8(cb8, zero)};
    const __m128i cr16[2] = {_mm_unpacklo_epi8(cr8, zero), _mm_unpackhi_epi8(cr8, zero)};
    __m128i r32[4], g32[4], b32[4];
    // h picks the half and q the four pixels within it, so h = 1, q = 0 fills element 2 with
    // pixels 8 to 11.
    for (int h = 0; h < 2; ++h) {
        for (int q = 0; q < 2; ++q) {
            auto widen = [q, zero](__m128i v) {
                return q == 0 ? _mm_unpacklo_epi16(v, zero) : _mm_unpackhi_epi16(v, zero);
            };
            Rgb4 c = Convert4(widen(y16[h]), widen(cb16[h]), widen(cr16[h]));
            r32[h * 2 + q] = Round4(c.r);
            g32[h * 2 + q] = Round4(c.g);
            b32[h * 2 + q] = Round4(c.b);
        }
    }
    // The packs keep the pixel order, and their saturation never acts, since Round4 has already
    // limited the values to 0 to 255.
    const __m128i r = _mm_packus_epi16(_mm_packs_epi32(r32[0], r32[1]), _mm_packs_epi32(r32[2], r32[3]));
    const __m128i g = _mm_packus_epi16(_mm_packs_epi32(g32[0], g32[1]), _mm_packs_epi32(g32[2], g32[3]));
    const __m128i b = _mm_packus_epi16(_mm_packs_epi32(b32[0], b32[1]), _mm_packs_epi32(b32[2], b32[3]));
    const __m128i a = _mm_set1_epi8((char)0xFF);
    // Bytes are paired as RG and BA, then the pairs are interleaved into RGBA. Each half writes 8
    // pixels, or 32 bytes.
    const __m128i rg[2] = {_mm_unpacklo_epi8(r, g), _mm_unpackhi_epi8(r, g)};
    const __m128i ba[2] = {_mm_unpacklo_epi8(b, a), _mm_unpackhi_epi8(b, a)};
    for (int h = 0; h < 2; ++h) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32 * h), _mm_unpacklo_epi16(rg[h], ba[h]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32 * h + 16), _mm_unpackhi_epi16(rg[h], ba[h]));
    }
}

} // namespace

uint8_t* video_ConvertRGBA(const th_info* info, th_ycbcr_buffer planes)
{
    const uint32_t w = info->pic_width;
    const uint32_t h = info->pic_height;
    // An empty picture still asks for one byte, so a null result can only mean a failed
    // allocation.
    uint8_t* out = static_cast<uint8_t*>(std::malloc((size_t)w * h * 4 + (w && h ? 0 : 1)));
    if (!out)
        return nullptr;
    for (uint32_t i = 0; i < h; ++i) {
        const uint8_t* yr = PlaneRow(planes[0], i);
        const uint8_t* cbr = PlaneRow(planes[1], i / 2);
        const uint8_t* crr = PlaneRow(planes[2], i / 2);
        // Rows are written bottom up: with a height of 1,080, source row 0 goes to output row
        // 1,079.
        uint8_t* o = out + (size_t)(h - 1 - i) * w * 4;
        uint32_t x = 0;
        // Whole steps of 16 only; the rest of the row pixel by pixel, so that
        // nothing is written past the row.
        for (; x + 16 <= w; x += 16)
            Convert16(yr + x, cbr + x / 2, crr + x / 2, o + (size_t)x * 4);
        for (; x < w; ++x)
            ConvertPixel(yr[x], cbr[x / 2], crr[x / 2], o + (size_t)x * 4);
    }
    return out;
}

// Packs the visible picture without row padding, top row first: luma, then the two chroma planes
// in the order asked for. At 640 x 360 luma takes 230,400 bytes, and the chroma planes start at
// 230,400 and 288,000.
uint8_t* video_CopyPlanes(const th_info* info, th_ycbcr_buffer planes, int first, int second)
{
    const uint32_t w = info->pic_width;
    const uint32_t h = info->pic_height;
    uint8_t* out = static_cast<uint8_t*>(std::calloc((size_t)w * h * 2 + (w && h ? 0 : 1), 1));
    if (!out)
        return nullptr;
    // Rounded down to even, so that luma and chroma start at the same spot: an offset of 5 becomes
    // 4 in luma and 2 in chroma.
    const uint32_t px = info->pic_x & ~1u;
    const uint32_t py = info->pic_y & ~1u;
    uint8_t* o = out;
    for (uint32_t r = 0; r < h; ++r, o += w)
        std::memcpy(o, PlaneRow(planes[0], (int64_t)py + r) + px, w);
    const int64_t chromaOffset = (int64_t)(px / 2) + (int64_t)(py / 2) * planes[1].stride;
    // The output pointer runs on from the luma copy, so the order of this list is the order in
    // memory.
    for (int plane : {first, second}) {
        const uint8_t* base = planes[plane].data + chromaOffset;
        for (uint32_t r = 0; r < h / 2; ++r, o += w / 2)
            std::memcpy(o, base + (int64_t)r * planes[plane].stride, w / 2);
    }
    return out;
}

// YV12 stores Cr, plane 2, ahead of Cb.
uint8_t* video_ConvertYV12(const th_info* info, th_ycbcr_buffer planes)
{
    return video_CopyPlanes(info, planes, 2, 1);
}

// IYUV has the same layout with Cb first.
uint8_t* video_ConvertIYUV(const th_info* info, th_ycbcr_buffer planes)
{
    return video_CopyPlanes(info, planes, 1, 2);
}
