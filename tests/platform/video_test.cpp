/*
 * Checks the conversion of Theora planes to RGBA and planar pictures, and the movie decoder with
 * its worker. The converter tests fill hand-made planes and compare the returned buffer byte by
 * byte, freeing it themselves. The decoder tests build Ogg movies in a file or in memory, start a
 * decoder and let DrainAll poll it until it has nothing more. Its state is asked before
 * video_StopDecode ends it, while frames and audio already taken stay with Drained and can be
 * checked afterwards.
 */
#include "host/video.h"
#include "support/ogg_movie.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Converters.

// Planes of a coded frame (frame size rounded up to 16, plus extra stride)
// holding the given bytes.
struct TestPlanes {
    th_info info;
    std::vector<uint8_t> data[3];
    // Points into the data vectors of this same object, so a copy of a TestPlanes would still
    // refer to the first one's bytes.
    th_ycbcr_buffer buffer;

    TestPlanes(uint32_t w, uint32_t h)
    {
        th_info_init(&info);
        info.pic_width = w;
        info.pic_height = h;
        // Rounds up to whole blocks of 16: a 6 x 4 picture gives a 16 x 16 frame, so with the
        // extra stride the luma plane is 24 x 16 and each chroma plane 12 x 8.
        info.frame_width = (w + 15) & ~15u;
        info.frame_height = (h + 15) & ~15u;
        const int pw[3] = {(int)info.frame_width + 8, (int)info.frame_width / 2 + 4, (int)info.frame_width / 2 + 4};
        const int ph[3] = {(int)info.frame_height, (int)info.frame_height / 2, (int)info.frame_height / 2};
        for (int p = 0; p < 3; ++p) {
            data[p].assign((size_t)pw[p] * ph[p], 0);
            buffer[p].width = pw[p];
            buffer[p].height = ph[p];
            buffer[p].stride = pw[p];
            buffer[p].data = data[p].data();
        }
    }
    ~TestPlanes() { th_info_clear(&info); }
    uint8_t& at(int p, int x, int y) { return data[p][(size_t)y * buffer[p].stride + x]; }
};

// The conversion of one pixel as the decoder's contract gives it.
void ExpectedRgb(uint8_t Y, uint8_t Cb, uint8_t Cr, uint8_t out[3])
{
    // Luma runs from 16 to 235, and chroma is centred on 128 with a span of 224. For (81, 90, 240)
    // y is about 0.297 and pr is 0.5, so red is 255 * (0.297 + 0.701), about 254.4, giving 254.
    const float y = ((float)Y - 16.0f) / 219.0f;
    const float pb = ((float)Cb - 128.0f) / 224.0f;
    const float pr = ((float)Cr - 128.0f) / 224.0f;
    const float v[3] = {255.0f * (y + 1.402f * pr), 255.0f * ((y - 0.344136f * pb) - 0.714136f * pr),
                        255.0f * (y + 1.772f * pb)};
    // Clamping comes before the cast, since converting a float outside a byte's range is
    // undefined; nearbyint rounds where a bare cast would truncate.
    for (int i = 0; i < 3; ++i)
        out[i] = (uint8_t)std::nearbyint(std::fmin(255.0f, std::fmax(0.0f, v[i])));
}

TEST(MovieConverterTest, RgbaKnownColours)
{
    struct Case {
        uint8_t y, cb, cr;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        {235, 128, 128, 255, 255, 255}, {16, 128, 128, 0, 0, 0},     {81, 90, 240, 254, 0, 0},
        {41, 240, 110, 0, 0, 255},      {145, 54, 34, 0, 255, 1},    {126, 128, 128, 128, 128, 128},
        {0, 0, 0, 0, 136, 0},           {255, 255, 255, 255, 125, 255}, {200, 30, 220, 255, 178, 17},
    };
    // 16 of each case fill one whole step, one more falls to the row's tail.
    const uint32_t w = 17 * (uint32_t)std::size(cases);
    // Nine cases of 17 pixels make 153 columns. The two rows share one row of chroma, so only
    // chroma row 0 is filled.
    TestPlanes t(w, 2);
    // Steps by chroma pair, and both pixels get the colour of the left one's case. At the last x,
    // 152, x + 1 lands in the plane's padding.
    for (uint32_t x = 0; x < w; x += 2) {
        const Case& c = cases[x / 17];
        t.at(0, x, 0) = t.at(0, x + 1, 0) = t.at(0, x, 1) = t.at(0, x + 1, 1) = c.y;
        t.at(1, x / 2, 0) = c.cb;
        t.at(2, x / 2, 0) = c.cr;
    }
    // Pixels whose chroma pair straddles two cases are skipped below.
    uint8_t* px = video_ConvertRGBA(&t.info, t.buffer);
    ASSERT_NE(px, nullptr);
    // Only the first output row is read; both picture rows hold the same colours, so the bottom-up
    // order makes no difference.
    for (uint32_t x = 0; x < w; ++x) {
        const Case& c = cases[x / 17];
        // Both pixels of the pair must belong to this pixel's case: 16 and 17 fall in cases 0 and
        // 1 and are skipped, 34 and 35 are both in case 2 and are kept.
        if ((x & ~1u) / 17 != x / 17 || ((x | 1u) / 17) != x / 17)
            continue;
        const uint8_t* p = px + (size_t)x * 4;
        EXPECT_EQ(p[0], c.r) << "x " << x;
        EXPECT_EQ(p[1], c.g) << "x " << x;
        EXPECT_EQ(p[2], c.b) << "x " << x;
        EXPECT_EQ(p[3], 255);
    }
    std::free(px);
}

TEST(MovieConverterTest, RgbaAnyWidthStaysInItsRowsAndIsBottomUp)
{
    std::mt19937 rng(7);
    struct Size {
        uint32_t w, h;
    };
    std::vector<Size> sizes;
    for (uint32_t w = 1; w <= 40; ++w)
        sizes.push_back({w, 3});
    sizes.push_back({1920, 1080});
    for (const Size& s : sizes) {
        TestPlanes t(s.w, s.h);
        // Padding gets random bytes too, so a read from beyond the picture shows up as a wrong
        // colour.
        for (int p = 0; p < 3; ++p)
            for (uint8_t& b : t.data[p])
                b = (uint8_t)rng();
        // Out of memory reports here, so the buffer is exactly w x h x 4 and
        // the sanitizer build sees any write past it.
        uint8_t* px = video_ConvertRGBA(&t.info, t.buffer);
        ASSERT_NE(px, nullptr);
        int bad = 0;
        for (uint32_t i = 0; i < s.h && bad < 5; ++i) {
            // The output is bottom-up: with height 3, picture row 0 is found in output row 2.
            const uint8_t* row = px + (size_t)(s.h - 1 - i) * s.w * 4;
            for (uint32_t x = 0; x < s.w && bad < 5; ++x) {
                uint8_t e[3];
                // Each 2 x 2 block shares one chroma sample, used as it is: pixel (5, 2) takes
                // chroma (2, 1).
                ExpectedRgb(t.at(0, x, i), t.at(1, x / 2, i / 2), t.at(2, x / 2, i / 2), e);
                const uint8_t* p = row + (size_t)x * 4;
                if (p[0] != e[0] || p[1] != e[1] || p[2] != e[2] || p[3] != 255) {
                    ADD_FAILURE() << s.w << "x" << s.h << " pixel (" << x << ", " << i << ")";
                    ++bad;
                }
            }
        }
        std::free(px);
    }
}

TEST(MovieConverterTest, PlanarCopiesFromTheEvenPictureOffset)
{
    TestPlanes t(6, 4);
    // Chroma is halved, so an odd offset has no whole chroma sample to start at; the expected
    // chroma offset is (1, 2), half of (2, 4).
    t.info.pic_x = 3;  // rounded down to 2
    t.info.pic_y = 5;  // rounded down to 4
    // Each byte in the picture tells its place: the first luma byte expected is row 4, column 2,
    // or 42, and the first chroma bytes are 121 in plane 1 and 221 in plane 2.
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < t.buffer[p].height; ++y)
            for (int x = 0; x < t.buffer[p].width; ++x)
                t.at(p, x, y) = (uint8_t)(p * 100 + y * 10 + x);
    auto check = [&](uint8_t* out, int firstPlane, int secondPlane) {
        ASSERT_NE(out, nullptr);
        // k runs on through the planes: 24 luma bytes, then two chroma planes of 6, with no stride
        // in the output.
        size_t k = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x, ++k)
                EXPECT_EQ(out[k], t.at(0, 2 + x, 4 + y)) << "luma " << k;
        for (int plane : {firstPlane, secondPlane})
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x, ++k)
                    EXPECT_EQ(out[k], t.at(plane, 1 + x, 2 + y)) << "plane " << plane << " byte " << k;
        std::free(out);
    };
    // YV12 stores Cr (plane 2) before Cb, IYUV the other way round.
    check(video_ConvertYV12(&t.info, t.buffer), 2, 1);
    check(video_ConvertIYUV(&t.info, t.buffer), 1, 2);
}

// ---------------------------------------------------------------------------
// Decoder.

// Polls until `done` answers true; false after a generous bound, so that a
// stuck worker fails the test instead of hanging it.
template <class F>
bool PollUntil(F done)
{
    // 10000 rounds with 2 ms sleeps allow at least some 20 s. The condition is tested before the
    // first sleep, so a ready one returns at once.
    for (int i = 0; i < 10000; ++i) {
        if (done())
            return true;
        Sleep(2);
    }
    return false;
}

// Owns what was taken from a decoder and frees it at the end of the scope. It must not be copied,
// or the frames and audio would be freed twice.
struct Drained {
    std::vector<DecodedFrame*> frames;
    std::vector<DecodedAudio*> audio;
    uint32_t maxQueued = 0;
    ~Drained()
    {
        for (DecodedFrame* f : frames)
            video_FreeFrame(f);
        for (DecodedAudio* a : audio)
            video_FreeAudio(a);
    }
    int64_t sampleFrames() const
    {
        int64_t n = 0;
        for (DecodedAudio* a : audio)
            n += a->frames;
        return n;
    }
};

// Takes everything until the decoder has nothing more.
void DrainAll(MovieDecoder* d, Drained& out)
{
    // Each round takes at most one frame but all waiting audio. The loop ends on video_IsDecoding,
    // so that has to stay nonzero while frames are queued, or the remaining ones would be missed.
    bool finished = PollUntil([&] {
        out.maxQueued = std::max(out.maxQueued, video_QueuedFrames(d));
        if (DecodedFrame* f = video_GetFrame(d))
            out.frames.push_back(f);
        while (DecodedAudio* a = video_GetAudio(d))
            out.audio.push_back(a);
        return video_IsDecoding(d) == 0;
    });
    // The ASSERT returns from DrainAll alone; the calling test still runs its own checks and stops
    // the decoder.
    ASSERT_TRUE(finished) << "the decoder never finished";
}

const OggColour kWhite{235, 128, 128}, kRed{81, 90, 240}, kBlue{41, 240, 110};

// Theora is lossy, so a colour channel may be off by up to 8, while alpha must be exact.
void ExpectNear(const uint8_t* p, int r, int g, int b)
{
    EXPECT_NEAR(p[0], r, 8);
    EXPECT_NEAR(p[1], g, 8);
    EXPECT_NEAR(p[2], b, 8);
    EXPECT_EQ(p[3], 255);
}

// Zero crossings upward per second of the first channel.
double ToneHz(const Drained& d)
{
    // Half a second of 440 Hz has about 220 upward crossings in 22050 samples, and 220 * 44100 /
    // 22050 gives 440. prev carries over between blocks, so a crossing at their border counts too.
    // Without audio n is 0 and audio[0] isn't touched.
    int crossings = 0;
    float prev = 0.0f;
    int64_t n = 0;
    for (DecodedAudio* a : d.audio)
        for (int i = 0; i < a->frames; ++i, ++n) {
            const float v = a->samples[(size_t)i * a->channels];
            if (n > 0 && prev < 0.0f && v >= 0.0f)
                ++crossings;
            prev = v;
        }
    return n ? crossings * (double)d.audio[0]->rate / (double)n : 0.0;
}

TEST(MovieDecoderTest, FramesAndToneOfAMovieWithBothStreams)
{
    TempDir dir;
    OggMovieSpec spec;
    spec.frames = {kWhite, kRed, kBlue, kWhite};
    spec.width = 40;  // not a multiple of 16
    spec.height = 24;
    spec.audioSeconds = 0.5;
    spec.channels = 2;
    const std::string path = dir.path() + "both.ogg";
    ASSERT_TRUE(WriteOggMovie(path, spec));

    MovieDecoder* d = video_StartDecodeFile(path.c_str(), 240, MOVIE_FORMAT_RGBA2);
    ASSERT_NE(d, nullptr);
    Drained got;
    DrainAll(d, got);
    // These have to be asked before video_StopDecode, which ends the decoder.
    EXPECT_EQ(video_DecodeError(d), 0);
    EXPECT_EQ(video_IsPrepared(d), 1);
    EXPECT_EQ(video_HasVideo(d), 1);
    EXPECT_EQ(video_HasAudio(d), 1);
    EXPECT_EQ(video_QueuedFrames(d), 0u);
    EXPECT_EQ(video_QueuedAudioMs(d), 0u);
    video_StopDecode(d);

    ASSERT_EQ(got.frames.size(), 4u);
    const int expected[4][3] = {{255, 255, 255}, {254, 0, 0}, {0, 0, 255}, {255, 255, 255}};
    for (size_t i = 0; i < 4; ++i) {
        const DecodedFrame* f = got.frames[i];
        EXPECT_EQ(f->width, 40u);
        EXPECT_EQ(f->height, 24u);
        EXPECT_EQ(f->format, MOVIE_FORMAT_RGBA2);
        EXPECT_DOUBLE_EQ(f->fps, 10.0);
        // A frame's time is the end of its display: (n + 1) / 10 s.
        EXPECT_EQ(f->startMs, (uint32_t)((double)(i + 1) / 10.0 * 1000.0)) << "frame " << i;
        // Row 12, column 20. The frame is one solid colour, so the centre and both ends of the
        // buffer must agree.
        const uint8_t* centre = f->pixels + ((size_t)12 * 40 + 20) * 4;
        ExpectNear(centre, expected[i][0], expected[i][1], expected[i][2]);
        ExpectNear(f->pixels, expected[i][0], expected[i][1], expected[i][2]);
        ExpectNear(f->pixels + ((size_t)24 * 40 - 1) * 4, expected[i][0], expected[i][1], expected[i][2]);
    }

    ASSERT_FALSE(got.audio.empty());
    EXPECT_EQ(got.sampleFrames(), 22050);
    // Samples before the current block. Times come from this running count and not from adding
    // truncated milliseconds, so the error doesn't build up.
    int64_t before = 0;
    float peak = 0.0f;
    for (DecodedAudio* a : got.audio) {
        EXPECT_EQ(a->channels, 2);
        EXPECT_EQ(a->rate, 44100);
        EXPECT_EQ(a->startMs, (uint32_t)((double)before / 44100.0 * 1000.0));
        before += a->frames;
        for (int i = 0; i < a->frames * 2; ++i)
            peak = std::max(peak, std::fabs(a->samples[i]));
        for (int i = 0; i < a->frames; ++i)
            ASSERT_EQ(a->samples[2 * i], a->samples[2 * i + 1]);
    }
    // One crossing more or less over half a second shifts the result by 2 Hz, so 6 Hz allows
    // three.
    EXPECT_NEAR(ToneHz(got), 440.0, 6.0);
    EXPECT_NEAR(peak, 0.5f, 0.06f);
}

TEST(MovieDecoderTest, OneStreamAlone)
{
    TempDir dir;
    OggMovieSpec audioOnly;
    audioOnly.audioSeconds = 0.3;
    audioOnly.toneHz = 1000.0;
    OggMovieSpec videoOnly;
    videoOnly.frames = {kRed, kBlue};
    for (const OggMovieSpec* spec : {&audioOnly, &videoOnly}) {
        const std::string path = dir.path() + "one.ogg";
        ASSERT_TRUE(WriteOggMovie(path, *spec));
        MovieDecoder* d = video_StartDecodeFile(path.c_str(), 240, MOVIE_FORMAT_RGBA);
        ASSERT_NE(d, nullptr);
        Drained got;
        DrainAll(d, got);
        EXPECT_EQ(video_DecodeError(d), 0);
        EXPECT_EQ(video_HasVideo(d), spec->frames.empty() ? 0 : 1);
        EXPECT_EQ(video_HasAudio(d), spec->audioSeconds > 0.0 ? 1 : 0);
        video_StopDecode(d);
        EXPECT_EQ(got.frames.size(), spec->frames.size());
        if (spec->audioSeconds > 0.0) {
            EXPECT_EQ(got.sampleFrames(), 13230);
            EXPECT_NEAR(ToneHz(got), 1000.0, 10.0);
        } else {
            EXPECT_TRUE(got.audio.empty());
        }
    }
}

TEST(MovieDecoderTest, AFullScreenMoviePlays)
{
    TempDir dir;
    OggMovieSpec full;
    full.frames = {kWhite};
    full.width = 1920;
    // 1080 isn't a multiple of 16, so the coded frame is 1088 rows high. The decoder must still
    // take it, while the next test has 1104 rows refused.
    full.height = 1080;
    const std::string path = dir.path() + "full.ogg";
    ASSERT_TRUE(WriteOggMovie(path, full));
    MovieDecoder* d = video_StartDecodeFile(path.c_str(), 240, MOVIE_FORMAT_RGBA);
    ASSERT_NE(d, nullptr);
    Drained got;
    DrainAll(d, got);
    EXPECT_EQ(video_DecodeError(d), 0);
    video_StopDecode(d);
    EXPECT_EQ(got.frames.size(), 1u);
}

TEST(MovieDecoderTest, UnusableFilesSetTheErrorAndEnd)
{
    TempDir dir;
    OggMovieSpec good;
    good.frames = {kWhite, kRed};
    good.audioSeconds = 0.2;
    const std::string goodBytes = OggMovieBytes(good);
    ASSERT_FALSE(goodBytes.empty());

    OggMovieSpec yuv422;
    yuv422.frames = {kWhite};
    yuv422.pixelFormat = TH_PF_422;
    OggMovieSpec wide;
    wide.frames = {kWhite};
    wide.width = 100000;
    wide.height = 16;
    wide.headersOnly = true;
    // Past the screen texture the movies are shown through, by one block.
    OggMovieSpec past = wide;
    past.width = 1936;
    OggMovieSpec tall = wide;
    tall.width = 64;
    tall.height = 1104;

    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string noise(5000, '\0');
    std::mt19937 rng(3);
    for (char& c : noise)
        c = (char)rng();
    const Case cases[] = {
        {"empty", std::string()},
        {"no Ogg stream", noise},
        {"cut in the headers", goodBytes.substr(0, 200)},
        {"4:2:2 pixels", OggMovieBytes(yuv422)},
        {"frame too wide", OggMovieBytes(wide)},
        {"frame wider than the screen texture", OggMovieBytes(past)},
        {"frame taller than the screen texture", OggMovieBytes(tall)},
    };
    for (const Case& c : cases) {
        // An empty result from OggMovieBytes would turn a case into a second empty-file test, so
        // only the first case may have no bytes.
        if (c.name != std::string("empty")) {
            ASSERT_FALSE(c.bytes.empty()) << c.name;
        }
        const std::string path = dir.write("bad.ogg", c.bytes.data(), c.bytes.size());
        MovieDecoder* d = video_StartDecodeFile(path.c_str(), 240, MOVIE_FORMAT_RGBA);
        // Starting succeeds even for these files; the error shows only through video_DecodeError
        // once the decoder has ended.
        ASSERT_NE(d, nullptr) << c.name;
        Drained got;
        DrainAll(d, got);
        EXPECT_EQ(video_DecodeError(d), 1) << c.name;
        EXPECT_EQ(video_IsPrepared(d), 0) << c.name;
        EXPECT_TRUE(got.frames.empty()) << c.name;
        video_StopDecode(d);
    }
}

// A reader over bytes in memory that counts its closes.
struct CountingReader {
    MovieReader base;  // first, so the decoder's pointer is this reader
    std::string bytes;
    size_t pos;
    int* closes;
};

int32_t CountingRead(MovieReader* r, void* buffer, int32_t length)
{
    CountingReader* c = reinterpret_cast<CountingReader*>(r);
    // pos doesn't pass the size, so the subtraction can't wrap. At the end n is 0: the four bytes
    // "OggS" read with room for 100 give 4, then 0.
    const size_t n = std::min(c->bytes.size() - c->pos, (size_t)length);
    std::memcpy(buffer, c->bytes.data() + c->pos, n);
    c->pos += n;
    return (int32_t)n;
}

void CountingClose(MovieReader* r)
{
    CountingReader* c = reinterpret_cast<CountingReader*>(r);
    // Counted before the delete, since closes is a member of the object being deleted.
    ++*c->closes;
    delete c;
}

MovieReader* NewCountingReader(const std::string& bytes, int* closes)
{
    // The bytes are copied. The reader belongs to the decoder from the start call on, and
    // CountingClose is what frees it.
    CountingReader* c = new CountingReader{{CountingRead, CountingClose, nullptr}, bytes, 0, closes};
    return &c->base;
}

TEST(MovieDecoderTest, StartFailuresLeaveNothingOpen)
{
    TempDir dir;
    EXPECT_EQ(video_StartDecodeFile((dir.path() + "missing.ogg").c_str(), 240, 3), nullptr);
    EXPECT_EQ(video_StartDecodeFile(nullptr, 240, 3), nullptr);
    const std::string path = dir.write("x.ogg", "OggS");
    EXPECT_EQ(video_StartDecodeFile(path.c_str(), 240, 4), nullptr);
    EXPECT_EQ(video_StartDecodeFile(path.c_str(), 240, -1), nullptr);
    int closes = 0;
    EXPECT_EQ(video_StartDecode(NewCountingReader("OggS", &closes), 240, 4), nullptr);
    // The reader was handed over, so a refused start has to close it too.
    EXPECT_EQ(closes, 1);

    // A null decoder answers nothing and stops safely.
    EXPECT_EQ(video_GetFrame(nullptr), nullptr);
    EXPECT_EQ(video_GetAudio(nullptr), nullptr);
    EXPECT_EQ(video_IsDecoding(nullptr), 0);
    EXPECT_EQ(video_DecodeError(nullptr), 0);
    EXPECT_EQ(video_QueuedFrames(nullptr), 0u);
    video_StopDecode(nullptr);
    video_FreeFrame(nullptr);
    video_FreeAudio(nullptr);
}

TEST(MovieDecoderTest, FrameQueueStaysBoundedAndStopEndsAWaitingWorker)
{
    OggMovieSpec spec;
    for (int i = 0; i < 12; ++i)
        spec.frames.push_back(i % 2 ? kRed : kBlue);
    spec.audioSeconds = 1.2;
    const std::string bytes = OggMovieBytes(spec);
    ASSERT_FALSE(bytes.empty());

    // Bounded: every frame comes through a queue of three.
    {
        int closes = 0;
        MovieDecoder* d = video_StartDecode(NewCountingReader(bytes, &closes), 3, MOVIE_FORMAT_YV12);
        ASSERT_NE(d, nullptr);
        // Waiting for a full queue before draining proves that the worker reached the limit, so
        // maxQueued isn't low just because frames were taken quickly.
        ASSERT_TRUE(PollUntil([&] { return video_QueuedFrames(d) == 3; }));
        Drained got;
        DrainAll(d, got);
        EXPECT_LE(got.maxQueued, 3u);
        EXPECT_EQ(got.frames.size(), 12u);
        EXPECT_EQ(video_DecodeError(d), 0);
        video_StopDecode(d);
        // The close has to be done when video_StopDecode returns, as the plain counter is read
        // right after it.
        EXPECT_EQ(closes, 1);
        for (DecodedFrame* f : got.frames)
            EXPECT_EQ(f->format, MOVIE_FORMAT_YV12);
    }
    // Halted while it waits on a full queue: the stop returns, the reader is
    // closed once, and what was queued is freed with the decoder.
    {
        int closes = 0;
        MovieDecoder* d = video_StartDecode(NewCountingReader(bytes, &closes), 1, MOVIE_FORMAT_RGBA);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(PollUntil([&] { return video_QueuedFrames(d) == 1; }));
        // Eleven of the twelve frames haven't been queued yet, so the decoder can't be finished.
        EXPECT_EQ(video_IsDecoding(d), 1);
        video_StopDecode(d);
        EXPECT_EQ(closes, 1);
    }
    // Halted at once, before the headers.
    {
        int closes = 0;
        MovieDecoder* d = video_StartDecode(NewCountingReader(bytes, &closes), 240, MOVIE_FORMAT_RGBA);
        ASSERT_NE(d, nullptr);
        video_StopDecode(d);
        EXPECT_EQ(closes, 1);
    }
}

} // namespace
