// The movie player.
#include "host/movie.h"

#include "d3d/d3dapp.h"
#include "filesys.h"
#include "host/pad.h"
#include "host/save.h"
#include "host/texture2d.h"
#include "host/video.h"
#include "win32/win32.h"
#include "wHook.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The position in this table is the number movie_PlayByIndex takes, so the order must stay. Two
// words in the names matter as well: movie_LanguagePath swaps "English" for another language, and
// movie_Play looks for "Tolvek_Logo" to decide whether the movie can be skipped.
const char* const movie_Table[MOVIE_COUNT] = {
    "1080\\flipped\\IntroFlippedVertical_converted.ogg",
    "1080\\flipped\\English1920Vertical_converted.ogg",
    "1080\\flipped\\HorizontalFlippedOrx_converted.ogg",
    "1080\\flipped\\HorizontalFlippedTvq_converted.ogg",
    "1080\\flipped\\HorizontalFlippedHald_converted.ogg",
    "1080\\flipped\\HorizontalFlippedSlq_converted.ogg",
    "1080\\flipped\\HorizontalFlippedKuv_converted.ogg",
    "1080\\flipped\\End1080Flipped_converted.ogg",
    "1080\\flipped\\Tolvek_Logo_1080_Flipped.ogg",
    "1080\\flipped\\photo_warning_English_1080_Flipped.ogg",
};

// Applied by the audio callback on top of the music volume; at 0, samples within range come out
// silent.
float MovieAudioGain = 0.0f;

namespace {

constexpr ResourceType kMovieFolder = 17;
// Given to the decoder at the start and used again in WaitForFirst as the mark of a full queue, so
// both places must share the value.
constexpr uint32_t kQueuedFrames = 240;
constexpr float kPassSeconds = 0.0333333351f;
constexpr float kWideAspect = 1.7777778f;

// One entry of the audio list.
struct AudioEntry {
    // Owned by the entry: whoever unlinks the entry frees the packet with it.
    DecodedAudio* packet;
    // Counts frames, not samples: one stereo frame is two samples.
    int32_t playedFrames;
    AudioEntry* next;
};

// Touched only under SDL's audio lock.
AudioEntry* gAudioHead;
// Null exactly when the head is null; movie_AppendAudio relies on that to choose between linking
// and starting a list.
AudioEntry* gAudioTail;

// The performance-counter value of the last pass, kept across movies.
LARGE_INTEGER gPassStamp;

// The test seam's clock of the passes (null in play) and its stamp.
uint32_t (*gTestTicks)() = nullptr;
void (*gTestSleep)(uint32_t) = nullptr;
void (*gTestIndexPlayer)(int32_t) = nullptr;
uint32_t gTestPassStamp = 0;

// Milliseconds. movie_Play times its frames with this too, so the test clock drives both the
// pacing and the choice of frames.
Uint32 PassTicks()
{
    return gTestTicks ? gTestTicks() : SDL_GetTicks();
}

// Holds SDL's audio lock for a scope, so that early returns release it. Copying is forbidden
// because a copy would unlock a second time.
struct AudioLock {
    AudioLock() { SDL_LockAudio(); }
    ~AudioLock() { SDL_UnlockAudio(); }
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;
};

// Samples still to play in the list; for the end-of-movie drain.
int64_t RemainingSamples()
{
    AudioLock lock;
    int64_t n = 0;
    // A stereo packet of 1024 frames with 1000 played adds 24 * 2 = 48.
    for (AudioEntry* e = gAudioHead; e; e = e->next)
        n += (int64_t)(e->packet->frames - e->playedFrames) * e->packet->channels;
    return n;
}

// Ownership passes with the call, even when the append fails, so the result needs no check.
void AppendReadyAudio(MovieDecoder* d)
{
    while (DecodedAudio* a = video_GetAudio(d))
        movie_AppendAudio(a);
}

// Sleeps what is left of the 30 Hz pass.
void PacePass()
{
    if (gTestTicks) {
        uint32_t now = gTestTicks();
        const float passed = (float)(now - gTestPassStamp) / 1000.0f;
        if (passed < kPassSeconds) {
            gTestSleep((uint32_t)((kPassSeconds - passed) * 1000.0f));
            now = gTestTicks();
        }
        gTestPassStamp = now;
        return;
    }
    LARGE_INTEGER now, frequency;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    // The counters are subtracted as integers first; as floats, the large absolute values would
    // lose the few milliseconds that matter.
    const float passed = (float)((double)(now.QuadPart - gPassStamp.QuadPart) / (double)frequency.QuadPart);
    if (passed < kPassSeconds) {
        // Cut to whole milliseconds: after 10 ms of work, 23 of the remaining 23.3 are slept.
        Sleep((DWORD)((kPassSeconds - passed) * 1000.0f));
        // Read again so that the stamp includes the sleep; otherwise the next pass would count it
        // as time already spent.
        QueryPerformanceCounter(&now);
    }
    // The stamp is the present time, not the old stamp plus a thirtieth of a second, so a late
    // pass is not made up by shorter ones.
    gPassStamp = now;
}

// Skip requests of one pass; every pending event is consumed.
bool SkipRequested()
{
    bool skip = false;
    SDL_Event e;
    // No early exit on a match, so that later events do not stay queued after the movie.
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT || e.type == SDL_JOYBUTTONDOWN ||
            (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE))
            skip = true;
    }
    return skip;
}

// Waits for the first frame and the first audio packet. The movie cannot
// start without both, so it ends at once when the decoder fails, finds a
// stream missing, or can no longer deliver the missing one.
bool WaitForFirst(MovieDecoder* d, DecodedFrame*& frame, DecodedAudio*& audio, AudioEntry*& early)
{
    // Only the end of the list is local. On failure the first frame, the first packet and the
    // early list stay in the caller's variables, and movie_Play frees them.
    AudioEntry* earlyTail = nullptr;
    for (;;) {
        // Fetched only while none is held, or the first packet would be overwritten and its sound
        // lost.
        if (!audio)
            audio = video_GetAudio(d);
        if (!frame)
            frame = video_GetFrame(d);
        if (audio && frame)
            return true;
        if (audio) {
            // Further packets wait here in order, so that the decoder's
            // queues tell whether the worker still runs.
            while (DecodedAudio* a = video_GetAudio(d)) {
                AudioEntry* e = static_cast<AudioEntry*>(std::calloc(1, sizeof(AudioEntry)));
                // Without memory for the entry the packet is given up, and the wait goes on.
                if (!e) {
                    video_FreeAudio(a);
                    continue;
                }
                e->packet = a;
                (earlyTail ? earlyTail->next : early) = e;
                earlyTail = e;
            }
        }
        if (video_DecodeError(d) || !video_IsDecoding(d))
            return false;
        if (video_IsPrepared(d) && !(video_HasVideo(d) && video_HasAudio(d)))
            return false;
        // A full frame queue with no sound before it never moves on.
        if (frame && !audio && video_QueuedFrames(d) >= kQueuedFrames) {
            // A last try, as a packet may have arrived between the fetch above and the count of
            // the queue.
            audio = video_GetAudio(d);
            if (!audio)
                return false;
            continue;
        }
        Sleep(10);
    }
}

void DrawSurface(SDL_Surface* surface)
{
    if (host_Application)
        host_Application->DrawMovieFrame(surface);
}

} // namespace

// ---------------------------------------------------------------------------
// The audio list and the callback.

bool movie_AppendAudio(DecodedAudio* packet)
{
    if (!packet)
        return false;
    // Allocated before the lock is taken, which keeps the audio callback waiting for less time.
    // The zeroed memory also sets playedFrames to 0 and next to null.
    AudioEntry* e = static_cast<AudioEntry*>(std::calloc(1, sizeof(AudioEntry)));
    if (!e) {
        // The packet belongs to this function from the call on, so it is freed here and the caller
        // must not touch it again.
        video_FreeAudio(packet);
        return false;
    }
    e->packet = packet;
    AudioLock lock;
    if (gAudioTail)
        gAudioTail->next = e;
    else
        gAudioHead = e;
    gAudioTail = e;
    return true;
}

void movie_FreeAudioList()
{
    // The lock keeps the callback from reading a packet while it is being freed.
    AudioLock lock;
    while (AudioEntry* e = gAudioHead) {
        gAudioHead = e->next;
        video_FreeAudio(e->packet);
        std::free(e);
    }
    gAudioTail = nullptr;
}

// A snapshot only: the callback may empty the list as soon as the lock is released.
bool movie_AudioListEmpty()
{
    AudioLock lock;
    return gAudioHead == nullptr;
}

// Fills the buffer from the head of the list, going on to the next packet when one runs out. If
// 4096 samples are wanted and the head has 1500 stereo frames left, it gives 3000 and is freed;
// the next gives 1096 and moves on by 548 frames.
void movie_AudioCallback(void*, uint8_t* stream, int length)
{
    // Runs with the audio lock held.
    int16_t* out = reinterpret_cast<int16_t*>(stream);
    // The length is in bytes and a sample is 16 bits, so 8192 bytes are 4096 samples over all
    // channels.
    int32_t wanted = length / 2;  // samples
    // An option value of 128 is full volume, 64 is half.
    const float volume = (float)save_Options.musicVolume / 128.0f;
    while (gAudioHead && wanted > 0) {
        AudioEntry* e = gAudioHead;
        const DecodedAudio* p = e->packet;
        // At least 1, since the count of samples taken is divided by it below.
        const int32_t channels = p->channels > 0 ? p->channels : 1;
        const int32_t remaining = (p->frames - e->playedFrames) * channels;
        const int32_t take = remaining < wanted ? remaining : wanted;
        // Samples are interleaved, so a frame position is multiplied by the channel count.
        const float* in = p->samples + (size_t)e->playedFrames * channels;
        for (int32_t i = 0; i < take; ++i) {
            const float v = in[i] * volume;
            if (v < -1.0f)
                out[i] = -32768;
            else if (v > 1.0f)
                out[i] = 32767;
            else
                out[i] = (int16_t)(v * 32767.0f * MovieAudioGain);
        }
        out += take;
        wanted -= take;
        e->playedFrames += take / channels;
        // Also true for an empty packet, which is dropped without using up the buffer.
        if (take >= remaining) {
            gAudioHead = e->next;
            video_FreeAudio(e->packet);
            std::free(e);
        }
    }
    // Without this the tail would point to a freed entry, and the next append would write through
    // it.
    if (!gAudioHead)
        gAudioTail = nullptr;
    // SDL plays whatever the buffer holds, so the part without sound is filled with silence.
    if (wanted > 0)
        std::memset(out, 0, (size_t)wanted * 2);
}

// ---------------------------------------------------------------------------
// Paths and the letterbox.

std::string movie_LanguagePath(const char* path, int32_t language)
{
    // Indexed by the language option. English at 0 is the word the paths already contain.
    static const char* const kWords[7] = {"English", "German", "French", "Italian",
                                          "Spanish", "Russian", "SChinese"};
    std::string s = path ? path : "";
    if (language <= 0 || language > 6)
        return s;
    const std::string from = "English";
    const std::string to = kWords[language];
    // The search goes on behind the inserted word, so it is not scanned again. Language 2 turns
    // English1920Vertical_converted.ogg into French1920Vertical_converted.ogg.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

ScreenRect movie_LetterboxRect(int32_t screenWidth, int32_t screenHeight)
{
    const float w = (float)screenWidth;
    const float h = (float)screenHeight;
    float left = 0.0f, top = 0.0f, width = w, height = h;
    // A screen narrower than 16:9 keeps its full width: 1024 x 768 gives a height of 576 and bars
    // of 96 above and below. A wider one keeps its height: 2560 x 1080 gives a width of 1920
    // between x = 320 and 2240.
    if (w / h < kWideAspect) {
        height = w / kWideAspect;
        top = (h - height) * 0.5f;
    } else {
        width = h * kWideAspect;
        left = (w - width) * 0.5f;
    }
    return ScreenRect{(int32_t)left, (int32_t)top, (int32_t)(left + width), (int32_t)(top + height)};
}

const uint8_t* movie_TexturePixels(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t texWidth,
                                   uint32_t texHeight, std::vector<uint8_t>& staging)
{
    if (width == texWidth && height == texHeight)
        return pixels;
    // Zeroed each time, so texels outside the frame do not keep parts of an earlier one; null
    // pixels give an all-zero image. The returned pointer holds only until staging changes again.
    staging.assign((size_t)texWidth * texHeight * 4, 0);
    const uint32_t rows = height < texHeight ? height : texHeight;
    const uint32_t cols = width < texWidth ? width : texWidth;
    // Row by row because the strides differ: a 1280-wide frame in a 1920-wide texture is read
    // every 5120 bytes and written every 7680. Rows and columns beyond the texture are cut.
    for (uint32_t r = 0; r < rows && pixels; ++r)
        std::memcpy(staging.data() + (size_t)r * texWidth * 4, pixels + (size_t)r * width * 4, (size_t)cols * 4);
    return staging.data();
}

// ---------------------------------------------------------------------------
// Drawing.

HRESULT CD3DApplication::DrawMovieFrame(SDL_Surface* surface)
{
    HRESULT hr = PrepareFrame();
    // Nothing is recorded into a frame that did not open.
    if (FAILED(hr))
        return hr;
    DeviceRecord* r = deviceRecord;

    Texture* t = screenTexture;
    // When a piece is missing only the sprite is left out; the frame that was opened is still
    // presented.
    if (t && surface && surface->pixels && surface->w > 0 && surface->h > 0 && t->srvIndex >= 0 && r->srvHeap &&
        spriteBatch && commonStates) {
        const uint32_t texW = (uint32_t)(t->width ? t->width : t->pixelWidth);
        const uint32_t texH = (uint32_t)(t->height ? t->height : t->pixelHeight);
        const uint32_t w = (uint32_t)surface->w;
        const uint32_t h = (uint32_t)surface->h;
        static std::vector<uint8_t> staging;  // main thread only
        t->Update(movie_TexturePixels(static_cast<const uint8_t*>(surface->pixels), w, h, texW, texH, staging),
                  texW * texH * 4);

        const ScreenRect fit = movie_LetterboxRect(save_Options.width, save_Options.height);
        // Both heaps go in one call, because setting descriptor heaps replaces those bound before.
        // The second holds the sampler that Begin is given.
        ID3D12DescriptorHeap* heaps[2] = {r->srvHeap, commonStates->Heap()};
        r->commandList->SetDescriptorHeaps(2, heaps);
        // The batch places sprites in the back buffer's pixels.
        spriteBatch->SetViewport(r->viewport);
        spriteBatch->Begin(r->commandList, commonStates->LinearClamp());
        D3D12_GPU_DESCRIPTOR_HANDLE srv = r->srvHeap->GetGPUDescriptorHandleForHeapStart();
        // The distance between descriptors depends on the device, so it has to be asked for.
        srv.ptr += (UINT64)t->srvIndex *
                   r->device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
        const RECT dest = {fit.left, fit.top, fit.right, fit.bottom};
        // The frame's part of the texture: all of it when the sizes agree.
        const RECT source = {0, 0, (LONG)(w < texW ? w : texW), (LONG)(h < texH ? h : texH)};
        spriteBatch->Draw(srv, DirectX::XMUINT2{texW, texH}, dest, &source, DirectX::XMFLOAT4{1.0f, 1.0f, 1.0f, 1.0f});
        spriteBatch->End();
    }

    // A failed submission skips the present and the frame advance.
    hr = Present();
    if (FAILED(hr))
        return hr;
    hr = PresentOrRecover();
    if (r->graphicsMemory)
        r->graphicsMemory->Commit(r->commandQueue);
    MoveToNextFrame();
    return hr;
}

// ---------------------------------------------------------------------------
// Playing.

void movie_SetPassClock(uint32_t (*ticks)(), void (*sleep)(uint32_t milliseconds))
{
    // Both functions are needed; if either is null the real clock comes back into use.
    gTestTicks = ticks && sleep ? ticks : nullptr;
    gTestSleep = gTestTicks ? sleep : nullptr;
    // Stamped now, so that the first pass is measured from this call.
    gTestPassStamp = gTestTicks ? gTestTicks() : 0;
}

void movie_SetIndexPlayerForTesting(void (*player)(int32_t number))
{
    gTestIndexPlayer = player;
}

void movie_PlayByIndex(int32_t number, int32_t)
{
    if (number < 0 || number >= MOVIE_COUNT)
        return;
    if (gTestIndexPlayer) {
        gTestIndexPlayer(number);
        return;
    }
    movie_Play(path_Resource(movie_Table[number], kMovieFolder));
}

void movie_Play(const char* path)
{
    pad_StopRumble(0);
    pad_StopRumble(1);
    // Looked up in the path as given; such a movie cannot be skipped.
    const bool logo = path && std::strstr(path, "Tolvek_Logo") != nullptr;
    const std::string localPath = movie_LanguagePath(path, save_Options.language);

    MovieDecoder* d = video_StartDecodeFile(localPath.c_str(), kQueuedFrames, MOVIE_FORMAT_RGBA2);
    DecodedFrame* frame = nullptr;
    DecodedAudio* audio = nullptr;
    AudioEntry* early = nullptr;
    uint8_t* pixels = nullptr;
    size_t pixelBytes = 0;

    if (!d || !WaitForFirst(d, frame, audio, early)) {
        std::printf("There was an error decoding this file!\n");
        while (AudioEntry* e = early) {
            early = e->next;
            video_FreeAudio(e->packet);
            std::free(e);
        }
    } else {
        // Length of one frame, 33 ms at 30 per second. A rate of 0 gives 0, which turns off the
        // dropping of late frames below.
        const int32_t frameMs = frame->fps != 0.0 ? (int32_t)(1000.0 / frame->fps) : 0;
        SDL_AudioSpec want;
        std::memset(&want, 0, sizeof(want));
        want.freq = audio->rate;
        want.format = AUDIO_S16LSB;
        want.channels = (Uint8)audio->channels;
        want.samples = 2048;
        want.callback = movie_AudioCallback;
        // With no place for an obtained format, SDL converts if the device differs, and the
        // callback can count on the format asked for.
        const bool opened = SDL_OpenAudio(&want, nullptr) == 0;
        pixelBytes = (size_t)frame->width * frame->height * 4;
        pixels = static_cast<uint8_t*>(std::malloc(pixelBytes ? pixelBytes : 1));

        // These two seconds pass before the start is stamped, so they do not count as movie time.
        SDL_Delay(2000);
        // The first packet, then the early ones, then what the decoder has ready: this order keeps
        // the sound in sequence.
        movie_AppendAudio(audio);
        // The list owns the packet now; left set, it would be freed again at the end.
        audio = nullptr;
        while (AudioEntry* e = early) {
            early = e->next;
            movie_AppendAudio(e->packet);
            std::free(e);
        }
        AppendReadyAudio(d);

        // Taken right before the sound is released, so that picture and sound count from the same
        // moment.
        const Uint32 start = PassTicks();
        if (opened)
            SDL_PauseAudio(0);
        SDL_Surface surface;
        // A width of 0 marks that no frame has been copied yet, and the loop does not draw until
        // one has.
        std::memset(&surface, 0, sizeof(surface));

        if (!opened || !pixels) {
            std::printf("Initialization failed!\n");
        } else {
            bool end = false;
            while (!end) {
                if (!video_IsDecoding(d)) {
                    // Let the sound play out; a device that stops taking it
                    // ends the wait.
                    int64_t left = RemainingSamples();
                    // Gives up after 20 checks in a row without progress, 100 ms apart: two
                    // seconds of a device that takes no sound.
                    for (int still = 0; left > 0 && still < 20;) {
                        SDL_Delay(100);
                        const int64_t now = RemainingSamples();
                        still = now == left ? still + 1 : 0;
                        left = now;
                    }
                    break;
                }
                const Uint32 elapsed = PassTicks() - start;
                // A frame that is not due yet stays held over the passes until its time comes.
                if (!frame)
                    frame = video_GetFrame(d);
                if (frame && frame->startMs <= elapsed) {
                    DecodedFrame* show = frame;
                    frame = nullptr;
                    // A frame late by its own length or more gives way to the next, if one is
                    // ready. At 33 ms, a frame due at 1000 is replaced when 1040 ms have passed.
                    // At most one is dropped in a pass.
                    if (frameMs != 0 && elapsed - show->startMs >= (Uint32)frameMs) {
                        if (DecodedFrame* next = video_GetFrame(d)) {
                            video_FreeFrame(show);
                            show = next;
                            if (next->fps <= 0.1)
                                end = true;
                        }
                    }
                    // Every frame of a stream has the first one's size; one
                    // that would not fit the buffer is dropped.
                    const size_t bytes = (size_t)show->width * show->height * 4;
                    if (bytes <= pixelBytes) {
                        SDL_LockSurface(&surface);
                        std::memcpy(pixels, show->pixels, bytes);
                        surface.pixels = pixels;
                        surface.w = (int)show->width;
                        surface.h = (int)show->height;
                        surface.pitch = (int)show->width * 4;
                        SDL_UnlockSurface(&surface);
                    }
                    // The pixels were copied, so the decoder's frame can go while the surface is
                    // drawn again in later passes.
                    video_FreeFrame(show);
                }
                AppendReadyAudio(d);
                if (!logo && SkipRequested())
                    end = true;
                PacePass();
                // Drawn in each pass once there is a picture, even if no new frame was due.
                if (surface.w > 0)
                    DrawSurface(&surface);
            }
            std::printf(video_DecodeError(d) ? "There was an error decoding this file!\n"
                                             : "done with this file!\n");
        }
        video_FreeFrame(frame);
        // Cleared because the common clean-up below frees the same variable.
        frame = nullptr;
    }

    video_FreeFrame(frame);
    // Null after a normal start, where the list took the packet; set only if the wait failed with
    // a packet in hand.
    video_FreeAudio(audio);
    video_StopDecode(d);
    // Emptied under the lock while the device may still run; from here the callback finds no
    // entries and writes silence until the close.
    movie_FreeAudioList();
    SDL_CloseAudio();
    host_BeginFrame();
    std::free(pixels);
    std::fflush(stdout);
}
