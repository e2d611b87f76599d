/*
 * Tests movie playing from the choice of file to the pixels on the back buffer. It starts with
 * helpers that need no device, for paths, letterboxing and texture refill, then pulls samples from
 * the audio callback by hand. Whole movies, written as small Ogg files into a temporary folder,
 * are then played without a window and judged by the line the player prints. The last part draws
 * on a real device and copies the movie texture and back buffers into memory to compare them.
 * Options, volume, the audio list and the pass clock are global, so the tests put them back or
 * empty them for whatever runs next.
 */
#include "d3d/d3dapp.h"
#include "d3d12/diagnostics.h"
#include "filesys.h"
#include "host/movie.h"
#include "host/texture2d.h"
#include "host/save.h"
#include "host/video.h"
#include "support/ogg_movie.h"
#include "support/tempdir.h"

#include <directx/d3dx12.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every "English" in the path is replaced, folders included, as the French case shows. Languages
// outside the known range, here 7 and -1, keep the English file, and a path without the word comes
// back unchanged.
TEST(MoviePathTest, LanguageWordsReplaceEnglish)
{
    struct Case {
        const char* path;
        int32_t language;
        const char* expected;
    };
    const Case cases[] = {
        {movie_Table[9], 0, "1080\\flipped\\photo_warning_English_1080_Flipped.ogg"},
        {movie_Table[9], 6, "1080\\flipped\\photo_warning_SChinese_1080_Flipped.ogg"},
        {movie_Table[1], 1, "1080\\flipped\\German1920Vertical_converted.ogg"},
        {movie_Table[1], 5, "1080\\flipped\\Russian1920Vertical_converted.ogg"},
        {movie_Table[1], 7, "1080\\flipped\\English1920Vertical_converted.ogg"},
        {movie_Table[1], -1, "1080\\flipped\\English1920Vertical_converted.ogg"},
        {"English/EnglishEnglish.ogg", 2, "French/FrenchFrench.ogg"},
        {movie_Table[0], 3, "1080\\flipped\\IntroFlippedVertical_converted.ogg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(movie_LanguagePath(c.path, c.language), c.expected) << c.path << " " << c.language;
}

// The larger 16:9 area that fits is centred, and right and bottom are one past the last pixel. For
// 2560x1080 the width is 1080 * 16 / 9 = 1920, leaving (2560 - 1920) / 2 = 320 on each side. For
// 1280x1024 the height is 720, leaving 152 above and below.
TEST(MoviePathTest, LetterboxToSixteenByNine)
{
    struct Case {
        int32_t w, h;
        ScreenRect r;
    };
    const Case cases[] = {
        {2560, 1080, {320, 0, 2240, 1080}},
        {1920, 1200, {0, 60, 1920, 1140}},
        {1920, 1080, {0, 0, 1920, 1080}},
        {1280, 1024, {0, 152, 1280, 872}},
        {3840, 2160, {0, 0, 3840, 2160}},
    };
    for (const Case& c : cases) {
        const ScreenRect r = movie_LetterboxRect(c.w, c.h);
        EXPECT_EQ(r.left, c.r.left) << c.w << "x" << c.h;
        EXPECT_EQ(r.top, c.r.top) << c.w << "x" << c.h;
        EXPECT_EQ(r.right, c.r.right) << c.w << "x" << c.h;
        EXPECT_EQ(r.bottom, c.r.bottom) << c.w << "x" << c.h;
    }
}

TEST(MoviePathTest, TextureRefillNeverReadsPastASmallFrame)
{
    struct Case {
        uint32_t w, h;
    };
    const uint32_t texW = 8, texH = 4;
    // Against the 8x4 texture these are a frame smaller both ways, an exact fit, one larger both
    // ways, and one of the right width with too few rows.
    for (const Case& c : {Case{5, 3}, Case{8, 4}, Case{10, 6}, Case{8, 1}}) {
        // Exactly the frame's bytes, so the sanitizer build sees any read
        // past them.
        std::vector<uint8_t> frame((size_t)c.w * c.h * 4);
        // The largest frame has 240 bytes and 7 is odd, so no two bytes of a frame are equal and a
        // pixel taken from the wrong place cannot match.
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = (uint8_t)(i * 7 + 1);
        std::vector<uint8_t> staging;
        const uint8_t* px = movie_TexturePixels(frame.data(), c.w, c.h, texW, texH, staging);
        // An exact fit is handed back as the frame's own memory with nothing copied, so the checks
        // on staging do not apply.
        if (c.w == texW && c.h == texH) {
            EXPECT_EQ(px, frame.data());
            continue;
        }
        ASSERT_EQ(staging.size(), (size_t)texW * texH * 4);
        for (uint32_t y = 0; y < texH; ++y)
            for (uint32_t x = 0; x < texW; ++x)
                for (int k = 0; k < 4; ++k) {
                    // Frame and texture have different row lengths. With the 5x3 frame, texture
                    // pixel (0,1) is frame pixel 5 and texture pixel (5,0) is zero. A larger frame
                    // is cropped, not scaled.
                    const uint8_t want = (x < c.w && y < c.h) ? frame[((size_t)y * c.w + x) * 4 + k] : 0;
                    ASSERT_EQ(px[((size_t)y * texW + x) * 4 + k], want) << c.w << "x" << c.h << " at " << x << "," << y;
                }
    }
}

// ---------------------------------------------------------------------------
// The audio callback.

DecodedAudio* Packet(int32_t channels, std::vector<float> samples)
{
    // The packet is handed over to the audio list, so no test frees one after appending it. calloc
    // leaves the fields not set here at zero.
    DecodedAudio* a = static_cast<DecodedAudio*>(std::calloc(1, sizeof(DecodedAudio)));
    a->channels = channels;
    a->rate = 44100;
    // Samples are interleaved, and a frame is one sample for each channel: six stereo samples make
    // three frames.
    a->frames = (int32_t)samples.size() / channels;
    a->samples = static_cast<float*>(std::malloc(samples.size() * sizeof(float)));
    std::memcpy(a->samples, samples.data(), samples.size() * sizeof(float));
    return a;
}

std::vector<int16_t> Pull(int samples)
{
    // The filler is not zero, so samples the callback fails to write cannot pass for silence.
    std::vector<int16_t> out((size_t)samples, 0x5555);
    // The callback takes its length in bytes, two for each 16-bit sample. The count given to Pull
    // is of samples, so a stereo Pull(4) asks for two frames.
    movie_AudioCallback(nullptr, reinterpret_cast<uint8_t*>(out.data()), samples * 2);
    return out;
}

class MovieAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedVolume_ = save_Options.musicVolume;
        savedGain_ = MovieAudioGain;
    }
    void TearDown() override
    {
        // The list is global, and a test that stops early would leave its packets to be heard in
        // the next one.
        movie_FreeAudioList();
        save_Options.musicVolume = savedVolume_;
        MovieAudioGain = savedGain_;
    }

private:
    uint8_t savedVolume_;
    float savedGain_;
};

TEST_F(MovieAudioTest, SamplesScaleByVolumeAndGainAndClip)
{
    save_Options.musicVolume = 64;  // half
    MovieAudioGain = 1.0f;
    // At volume 64 of 128 the sample 0.5 gives 0.5 * 32767 * 0.5 = 8191.75, cut to 8191, and 1.0
    // gives 16383. The values of 2.5 and -2.5 go to the limits of the 16-bit range.
    ASSERT_TRUE(movie_AppendAudio(Packet(1, {0.5f, -0.5f, 1.0f, 2.5f, -2.5f, 0.0f})));
    EXPECT_EQ(Pull(6), (std::vector<int16_t>{8191, -8191, 16383, 32767, -32768, 0}));
    EXPECT_TRUE(movie_AudioListEmpty());

    // Without gain only the clipped samples sound.
    MovieAudioGain = 0.0f;
    // A gain of zero silences 0.5 but not 2.5, which shows that clipping is decided before the
    // gain is applied.
    ASSERT_TRUE(movie_AppendAudio(Packet(1, {0.5f, 2.5f, -2.5f})));
    EXPECT_EQ(Pull(3), (std::vector<int16_t>{0, 32767, -32768}));
}

TEST_F(MovieAudioTest, PacketsSpanCallsAndTheRestIsSilence)
{
    save_Options.musicVolume = 128;
    MovieAudioGain = 1.0f;
    // Two stereo packets of three and one frames.
    ASSERT_TRUE(movie_AppendAudio(Packet(2, {0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f})));
    ASSERT_TRUE(movie_AppendAudio(Packet(2, {0.4f, -0.4f})));
    // The cast cuts towards zero as the callback does; rounding here would make some values differ
    // by one.
    const auto s = [](float v) { return (int16_t)(v * 32767.0f); };
    // Two of the first packet's three frames are used up, and the place within the packet has to
    // survive until the next call.
    EXPECT_EQ(Pull(4), (std::vector<int16_t>{s(0.1f), s(-0.1f), s(0.2f), s(-0.2f)}));
    // One call finishes the first packet, plays the second whole and fills the last two samples
    // with zeros.
    EXPECT_EQ(Pull(6), (std::vector<int16_t>{s(0.3f), s(-0.3f), s(0.4f), s(-0.4f), 0, 0}));
    EXPECT_TRUE(movie_AudioListEmpty());
    EXPECT_EQ(Pull(2), (std::vector<int16_t>{0, 0}));
    // A packet appended after the list ran dry plays from its start.
    ASSERT_TRUE(movie_AppendAudio(Packet(2, {0.5f, 0.5f})));
    EXPECT_EQ(Pull(2), (std::vector<int16_t>{s(0.5f), s(0.5f)}));
}

// ---------------------------------------------------------------------------
// Playing.

class MoviePlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        // PendingEvents counts whatever is queued, so events from starting SDL or from an earlier
        // test must go first.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        savedLanguage_ = save_Options.language;
        save_Options.musicVolume = 64;
        d3d_SetWindowlessForTesting(true);  // a movie ends with a frame pump
    }
    void TearDown() override
    {
        d3d_SetWindowlessForTesting(false);
        // Null drops the base folder a test may have set, whose temporary tree goes away with the
        // test.
        path_SetBaseForTesting(nullptr);
        save_Options.language = savedLanguage_;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS);
    }
    // The printed text is the result the tests go by: it tells a movie that ran from a file that
    // failed to decode and from sound that failed to open.
    std::string Play(const std::string& path)
    {
        ::testing::internal::CaptureStdout();
        movie_Play(path.c_str());
        return ::testing::internal::GetCapturedStdout();
    }
    // Three frames at 30 a second last 100 ms, the same as the sound, so a whole play stays short.
    static OggMovieSpec ShortMovie()
    {
        OggMovieSpec spec;
        spec.frames = {{235, 128, 128}, {81, 90, 240}, {41, 240, 110}};
        spec.width = 64;
        spec.height = 36;
        spec.fpsNumerator = 30;
        spec.audioSeconds = 0.1;
        spec.channels = 2;
        return spec;
    }
    // SDL copies an event when it is pushed, so one variable serves for both.
    static void PushSkipEvents()
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof(e));
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&e);
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    }
    static int PendingEvents()
    {
        SDL_PumpEvents();
        // Peeking with no buffer only counts the events and leaves them queued, so a test can ask
        // again.
        return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    TempDir dir_;

private:
    uint8_t savedLanguage_;
};

TEST_F(MoviePlayTest, AMovieThatCannotPlayEndsAtOnce)
{
    OggMovieSpec audioOnly;
    audioOnly.audioSeconds = 0.2;
    OggMovieSpec videoOnly;
    videoOnly.frames = {{235, 128, 128}};
    // Cut to its first 300 bytes below, this playable movie becomes the damaged case.
    const std::string good = OggMovieBytes(ShortMovie());
    struct Case {
        const char* name;
        std::string bytes;
        bool write;
    };
    const Case cases[] = {
        {"missing", "", false},
        {"no sound", OggMovieBytes(videoOnly), true},
        {"no picture", OggMovieBytes(audioOnly), true},
        {"damaged", good.substr(0, 300), true},
    };
    for (const Case& c : cases) {
        std::string path = dir_.path() + "movie.ogg";
        // All cases share one file name, so the file of the case before must not stand in for one
        // that is not written.
        std::filesystem::remove(path);
        if (c.write)
            path = dir_.write("movie.ogg", c.bytes.data(), c.bytes.size());
        EXPECT_EQ(Play(path), "There was an error decoding this file!\n") << c.name;
        // A file given up halfway must not leave packets behind, or the next movie would begin
        // with them.
        EXPECT_TRUE(movie_AudioListEmpty()) << c.name;
    }
}

TEST_F(MoviePlayTest, PlaysToTheEndWithItsSound)
{
    const std::string path = dir_.path() + "movie.ogg";
    ASSERT_TRUE(WriteOggMovie(path, ShortMovie()));
    EXPECT_EQ(Play(path), "done with this file!\n");
    EXPECT_TRUE(movie_AudioListEmpty());
}

TEST_F(MoviePlayTest, EscapeOrQuitSkipsButNotTheLogo)
{
    OggMovieSpec spec = ShortMovie();
    const std::string movie = dir_.path() + "movie.ogg";
    const std::string logo = dir_.path() + "Tolvek_Logo_1080_Flipped.ogg";
    // Both files come from the same spec, so only the name can make the player treat them
    // differently.
    ASSERT_TRUE(WriteOggMovie(movie, spec));
    ASSERT_TRUE(WriteOggMovie(logo, spec));

    PushSkipEvents();
    // Makes sure the two pushed events are the only ones, as the counts below depend on it.
    ASSERT_EQ(PendingEvents(), 2);
    EXPECT_EQ(Play(logo), "done with this file!\n");
    EXPECT_EQ(PendingEvents(), 2);  // the logo reads no events
    // A skipped movie prints the same line as one played to its end. Only the emptied queue shows
    // that the events were read.
    EXPECT_EQ(Play(movie), "done with this file!\n");
    EXPECT_EQ(PendingEvents(), 0);  // a quit request ends only the movie
}

TEST_F(MoviePlayTest, NoSoundDeviceShowsNothing)
{
    const std::string path = dir_.path() + "movie.ogg";
    ASSERT_TRUE(WriteOggMovie(path, ShortMovie()));
    SDL_AudioSpec want;
    std::memset(&want, 0, sizeof(want));
    want.freq = 22050;
    want.format = AUDIO_S16LSB;
    want.channels = 1;
    want.samples = 512;
    // The device really runs while it is held, so it needs a callback; zero bytes are silence in
    // this format.
    want.callback = [](void*, Uint8* s, int n) { std::memset(s, 0, (size_t)n); };
    ASSERT_EQ(SDL_OpenAudio(&want, nullptr), 0) << SDL_GetError();
    // The one legacy device is taken, so the movie's own cannot open.
    const std::string out = Play(path);
    // Closed before the checks so that the device is free again whatever they find.
    SDL_CloseAudio();
    EXPECT_EQ(out, "Initialization failed!\n");
    EXPECT_TRUE(movie_AudioListEmpty());
}

TEST_F(MoviePlayTest, MovieNumberNinePlaysTheLanguagesFile)
{
    // A tree of its own: the build tree's is shared with other runs.
    path_SetBaseForTesting(dir_.path().c_str());
    // Entry 9 of the movie table is relative, starting at 1080\\flipped, and is looked up under
    // res/movies of the base folder.
    const std::string folder = dir_.path() + "res/movies/1080/flipped/";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(WriteOggMovie(folder + "photo_warning_SChinese_1080_Flipped.ogg", ShortMovie()));
    save_Options.language = 6;
    ::testing::internal::CaptureStdout();
    // Only the Chinese file exists. The same index must play with language 6 and fail with
    // language 0, which could not both happen if the language were ignored.
    movie_PlayByIndex(9, 0);
    const std::string chinese = ::testing::internal::GetCapturedStdout();
    save_Options.language = 0;
    ::testing::internal::CaptureStdout();
    movie_PlayByIndex(9, 0);
    const std::string english = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(chinese, "done with this file!\n");
    EXPECT_EQ(english, "There was an error decoding this file!\n");  // no English file
}

} // namespace

// ---------------------------------------------------------------------------
// Drawing on the CPU driver, offscreen.

class MovieDrawTest : public ::testing::Test {
protected:
    static constexpr UINT kWidth = 64, kHeight = 36;
    static constexpr uint32_t kTexW = 32, kTexH = 16;

    void SetUp() override
    {
        // The count runs for the whole process, so TearDown compares with this start value instead
        // of zero.
        errorsBefore_ = qvkgpu::ValidationErrorCount();
        savedWidth_ = save_Options.width;
        savedHeight_ = save_Options.height;
    }
    // A device with back buffers of that size and the movie texture.
    void Start(UINT width, UINT height)
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_Window* window = SDL_CreateWindow("movie", 0, 0, (int)width, (int)height, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        app_ = std::make_unique<nu_perol>();
        app_->width = width;
        app_->height = height;
        save_Options.width = (int32_t)width;
        save_Options.height = (int32_t)height;
        // The HWND carries the SDL window pointer; the device record holds the same pointer under
        // its own type.
        app_->windowHandle = (HWND)window;
        app_->deviceRecord = new DeviceRecord();
        app_->deviceRecord->sdlWindow = window;
        ASSERT_EQ(app_->InitDevice((HWND)window), S_OK);
        // At 32x16 the texture is smaller than any back buffer used here, so the picture is always
        // stretched when drawn.
        app_->screenTexture = Texture::TextureBlank(kTexW, kTexH, 0);
        ASSERT_NE(app_->screenTexture, nullptr);
    }
    void TearDown() override
    {
        save_Options.width = savedWidth_;
        save_Options.height = savedHeight_;
        // Start may have stopped before making the application, and then there is nothing to
        // release.
        if (!app_)
            return;
        // The GPU may still be using the texture and buffers of the last frame, so it has to
        // finish before anything is deleted.
        app_->WaitForGpu();
        delete app_->screenTexture;
        delete app_->deviceRecord;
        // Cleared so that the application's destructor does not meet the record just deleted.
        app_->deviceRecord = nullptr;
        app_->batchRenderer.reset();
        app_->spriteBatch.reset();
        app_->commonStates.reset();
        app_.reset();
        // Counted only after the application and all it owned are gone; an object still alive here
        // was leaked and is described in the message.
        EXPECT_EQ(qvkgpu::LiveObjectCount(), 0) << qvkgpu::DescribeLiveObjects();
        EXPECT_EQ(qvkgpu::ValidationErrorCount(), errorsBefore_);
    }

    // The movie texture's pixels (it rests as a shader resource).
    std::vector<uint32_t> TexturePixels()
    {
        return ReadPixels(app_->screenTexture->resource, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    }
    // Copies a texture into a buffer the CPU can read, using a command list of its own on the
    // application's queue, so it runs after the work already submitted there. The state passed in
    // must be the one the texture is really in, and it is in that state again on return.
    std::vector<uint32_t> ReadPixels(ID3D12Resource* tex, D3D12_RESOURCE_STATES state)
    {
        DeviceRecord* rec = app_->deviceRecord;
        D3D12_RESOURCE_DESC desc = tex->GetDesc();
        D3D12_PLACED_SUBRESOURCE_FOOTPRINT fp = {};
        UINT64 total = 0;
        // D3D12 wants each row of such a copy to start at a multiple of 256 bytes. A row of the
        // 32-pixel texture has 128 bytes of data but takes 256 in the buffer.
        rec->device->GetCopyableFootprints(&desc, 0, 1, 0, &fp, nullptr, nullptr, &total);
        CD3DX12_HEAP_PROPERTIES readHeap(D3D12_HEAP_TYPE_READBACK);
        CD3DX12_RESOURCE_DESC bufDesc = CD3DX12_RESOURCE_DESC::Buffer(total);
        ID3D12Resource* buffer = nullptr;
        EXPECT_EQ(rec->device->CreateCommittedResource(&readHeap, D3D12_HEAP_FLAG_NONE, &bufDesc,
                                                       D3D12_RESOURCE_STATE_COPY_DEST, nullptr, IID_PPV_ARGS(&buffer)),
                  S_OK);
        ID3D12CommandAllocator* alloc = nullptr;
        ID3D12GraphicsCommandList* cl = nullptr;
        EXPECT_EQ(rec->device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(&alloc)), S_OK);
        EXPECT_EQ(rec->device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, alloc, nullptr, IID_PPV_ARGS(&cl)),
                  S_OK);
        CD3DX12_RESOURCE_BARRIER to =
            CD3DX12_RESOURCE_BARRIER::Transition(tex, state, D3D12_RESOURCE_STATE_COPY_SOURCE);
        cl->ResourceBarrier(1, &to);
        CD3DX12_TEXTURE_COPY_LOCATION dst(buffer, fp), src(tex, 0);
        cl->CopyTextureRegion(&dst, 0, 0, 0, &src, nullptr);
        // The application's next barrier assumes the old state, so a texture left as a copy source
        // would break its next frame.
        CD3DX12_RESOURCE_BARRIER back =
            CD3DX12_RESOURCE_BARRIER::Transition(tex, D3D12_RESOURCE_STATE_COPY_SOURCE, state);
        cl->ResourceBarrier(1, &back);
        EXPECT_EQ(cl->Close(), S_OK);
        ID3D12CommandList* lists[] = {cl};
        rec->commandQueue->ExecuteCommandLists(1, lists);
        // Until the GPU is done the buffer does not hold the pixels, and the allocator and list
        // must not be released.
        rec->WaitForGpu();
        std::vector<uint32_t> pixels((size_t)desc.Width * desc.Height);
        void* mapped = nullptr;
        EXPECT_EQ(buffer->Map(0, nullptr, &mapped), S_OK);
        // Row by row, because the buffer's rows may be padded while the result has none.
        for (UINT y = 0; y < desc.Height; y++)
            std::memcpy(&pixels[(size_t)y * desc.Width], static_cast<uint8_t*>(mapped) + y * fp.Footprint.RowPitch,
                        (size_t)desc.Width * 4);
        buffer->Unmap(0, nullptr);
        buffer->Release();
        cl->Release();
        alloc->Release();
        return pixels;
    }

    // The pixels of a back buffer between frames (0xAABBGGRR).
    std::vector<uint32_t> BackBufferPixels(UINT index)
    {
        return ReadPixels(app_->deviceRecord->backBuffers[index], D3D12_RESOURCE_STATE_PRESENT);
    }

    std::unique_ptr<CD3DApplication> app_;

private:
    uint32_t errorsBefore_ = 0;
    int32_t savedWidth_ = 0;
    int32_t savedHeight_ = 0;
};

TEST_F(MovieDrawTest, FramesOfAnySizeRefillTheMovieTextureAndPresent)
{
    Start(kWidth, kHeight);
    struct Case {
        uint32_t w, h;
        uint32_t colour;  // 0xAABBGGRR
    };
    // Smaller than the 32x16 texture, exactly its size, and larger both ways, each in its own
    // colour so that pixels left from the frame before are noticed.
    const Case cases[] = {{10, 6, 0xFF0000FFu}, {kTexW, kTexH, 0xFF00FF00u}, {40, 20, 0xFFFF0000u}};
    for (const Case& c : cases) {
        // Exactly the frame's bytes: the refill must not read past them.
        std::vector<uint32_t> frame((size_t)c.w * c.h, c.colour);
        SDL_Surface surface;
        // Only size, pitch and pixels are filled in; the surface has no pixel format, so drawing
        // has to take the bytes as they are.
        std::memset(&surface, 0, sizeof(surface));
        surface.w = (int)c.w;
        surface.h = (int)c.h;
        surface.pitch = (int)c.w * 4;
        surface.pixels = frame.data();
        // The index of the back buffer changes with a present, which is how the test sees that one
        // took place.
        const UINT before = app_->deviceRecord->frameIndex;
        ASSERT_EQ(app_->DrawMovieFrame(&surface), S_OK) << c.w << "x" << c.h;
        EXPECT_NE(app_->deviceRecord->frameIndex, before) << "the frame moves on";
        const std::vector<uint32_t> tex = TexturePixels();
        for (uint32_t y = 0; y < kTexH; ++y)
            for (uint32_t x = 0; x < kTexW; ++x) {
                // The 10x6 frame covers only the top left corner and the rest is zero, alpha
                // included. The 40x20 frame is cropped and fills everything.
                const uint32_t want = (x < c.w && y < c.h) ? c.colour : 0u;
                ASSERT_EQ(tex[(size_t)y * kTexW + x], want) << c.w << "x" << c.h << " at " << x << "," << y;
            }
    }
}

TEST(MovieDrawNoDeviceTest, WithoutADeviceNothingIsDrawn)
{
    CD3DApplication app;
    // The surface has no pixels either, so the missing device has to be noticed before the picture
    // is read.
    SDL_Surface surface;
    std::memset(&surface, 0, sizeof(surface));
    EXPECT_EQ(app.DrawMovieFrame(&surface), D3DAPP_E_NO_DEVICE);
}

TEST_F(MovieDrawTest, AWideScreenShowsTheMovieBetweenBlackBars)
{
    Start(2560, 1080);
    // With one plain colour, stretching 32x16 to 1920x1080 changes no value, and exact comparison
    // works.
    std::vector<uint32_t> frame((size_t)kTexW * kTexH, 0xFFFFFFFFu);
    SDL_Surface surface;
    std::memset(&surface, 0, sizeof(surface));
    surface.w = (int)kTexW;
    surface.h = (int)kTexH;
    surface.pitch = (int)kTexW * 4;
    surface.pixels = frame.data();
    // Taken before drawing: this is the buffer the frame goes to, and afterwards the index already
    // names the next one.
    const UINT shown = app_->deviceRecord->frameIndex;
    ASSERT_EQ(app_->DrawMovieFrame(&surface), S_OK);
    app_->WaitForGpu();
    const std::vector<uint32_t> px = BackBufferPixels(shown);
    ASSERT_EQ(px.size(), (size_t)2560 * 1080);
    // The picture fills x 320 to 2239 on every row; the bars are black.
    for (uint32_t y : {0u, 540u, 1079u})
        for (uint32_t x : {0u, 160u, 319u, 320u, 1280u, 2239u, 2240u, 2400u, 2559u}) {
            const uint32_t want = (x >= 320 && x < 2240) ? 0xFFFFFFFFu : 0xFF000000u;
            EXPECT_EQ(px[(size_t)y * 2560 + x], want) << x << "," << y;
        }
}

// The passes of a movie on the application's device, on a clock of the
// test's: each pass's pacing moves the clock by what is left of its 33 ms
// (plus, once, a jump the case asks for), and each present is noted with
// the frame the movie texture holds. The frames are greys, told apart by
// their level.
namespace {

// Stands in for real time while a movie plays. ClockTicks reports now, and ClockSleep notes what
// was presented and then moves now forward, so the order of frames does not depend on the speed of
// the machine.
struct PassClock {
    uint32_t now = 5000;
    uint32_t jump = 0; // added at the first pacing
    int sleeps = 0;
    UINT lastFrameIndex = 0;
    std::vector<int> shown; // frame numbers, in the order presented
    // Set by the test to read the movie texture and tell which frame number it holds.
    std::function<int()> current;

    // A changed back buffer index means a present since the last look, so a pass that shows
    // nothing adds nothing. It has to be called between presents: two in a row would be noted as
    // one, or as none if the index came round again.
    void Note(UINT frameIndex)
    {
        if (frameIndex != lastFrameIndex) {
            shown.push_back(current());
            lastFrameIndex = frameIndex;
        }
    }
};
// The clock functions take no context argument, so they find their state through these two. Both
// must be set before a movie plays on the test's clock.
PassClock* gClock;
DeviceRecord* gRecord;

uint32_t ClockTicks()
{
    return gClock->now;
}

void ClockSleep(uint32_t ms)
{
    // Noted before time moves, while the texture still holds the frame that this pass presented.
    gClock->Note(gRecord->frameIndex);
    // The jump is added to the first sleep only. In the 20 s case, that sleep moves the clock by
    // its own ms plus 20000.
    gClock->now += ms + (gClock->sleeps++ == 0 ? gClock->jump : 0);
}

// Luma levels from black, 16, to white, 235. As 255 * (Y - 16) / 219 they become 0, 51, 102, 153,
// 204 and 255, far enough apart to survive lossy coding.
const uint8_t kGreys[6] = {16, 60, 104, 148, 192, 235};

} // namespace

TEST_F(MovieDrawTest, PassesShowTheDueFrameDropLateOnesAndEndAtATenthOfAFrameASecond)
{
    Start(kWidth, kHeight);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    save_Options.musicVolume = 64;
    struct Case {
        const char* what;
        uint32_t fpsNumerator, fpsDenominator;
        size_t frames;
        uint32_t jump;
        std::vector<int> shown;
    };
    const Case cases[] = {
        // Frames end at 40, 80, 120 and 160 ms; passes come every 33 ms.
        {"25 a second: every frame when it is due", 25, 1, 4, 0, {0, 1, 2, 3}},
        // Frames end every 16 ms: each pass drops the late frame for the next.
        {"60 a second: one late frame dropped a pass", 60, 1, 6, 0, {1, 3, 5}},
        // 10 s a frame; a 20 s stall makes frame 0 late: frame 1 shows and,
        // at 0.1 frames a second, ends the movie with two frames unshown.
        {"a tenth of a frame a second ends the movie", 1, 10, 4, 20000, {1}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OggMovieSpec spec;
        // The frame number picks the grey, so a case can have at most the six frames that kGreys
        // has levels for.
        for (size_t i = 0; i < c.frames; ++i)
            spec.frames.push_back({kGreys[i], 128, 128});
        spec.width = kTexW;
        spec.height = kTexH;
        spec.fpsNumerator = c.fpsNumerator;
        spec.fpsDenominator = c.fpsDenominator;
        // The sound lasts 50 ms and the shortest case has 100 ms of pictures, so the movie has to
        // go on after its sound has run out.
        spec.audioSeconds = 0.05;
        const std::string path = dir.path() + "movie.ogg";
        ASSERT_TRUE(WriteOggMovie(path, spec));

        PassClock clock;
        clock.jump = c.jump;
        // The device is shared by all cases and its index carries on from the one before; starting
        // from another value would note a present that never happened.
        clock.lastFrameIndex = app_->deviceRecord->frameIndex;
        clock.current = [&] {
            // In a grey all three colour channels are equal, so the low byte of one pixel is
            // enough.
            const uint32_t grey = TexturePixels()[0] & 0xFF;
            int best = 0;
            // Picks the nearest level, since decoding need not give the exact one: a value of 97
            // is closest to 102 and so means frame 2.
            for (int i = 1; i < 6; ++i)
                if (std::abs(int(grey) - int(255 * (kGreys[i] - 16) / 219)) <
                    std::abs(int(grey) - int(255 * (kGreys[best] - 16) / 219)))
                    best = i;
            return best;
        };
        gClock = &clock;
        gRecord = app_->deviceRecord;
        movie_SetPassClock(ClockTicks, ClockSleep);
        ::testing::internal::CaptureStdout();
        movie_Play(path.c_str());
        const std::string out = ::testing::internal::GetCapturedStdout();
        // Null takes the test's functions out again, as gClock points to a local that ends with
        // this pass of the loop.
        movie_SetPassClock(nullptr, nullptr);
        // Presents are otherwise noted only at a pacing. One made on a last pass that ends without
        // a sleep is picked up here.
        clock.Note(app_->deviceRecord->frameIndex);
        EXPECT_EQ(out, "done with this file!\n");
        EXPECT_EQ(clock.shown, c.shown);
        EXPECT_TRUE(movie_AudioListEmpty());
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS);
}
