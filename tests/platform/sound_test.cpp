#include "host/save.h"
#include "host/sound.h"
#include "actor.h"
#include "body.h"
#include "support/audio.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An actor linked to its object and body: type, stat row and position.
struct SoundOwner {
    ObjectRecord object{};
    ActorRecord actor{};
    BodyRecord body{};
    SoundOwner(const SoundOwner&) = delete;
    SoundOwner(int16_t type = 0, int16_t row = 0, FixedVec3L at = {}) { set(type, row, at); }
    void set(int16_t type, int16_t row, FixedVec3L at)
    {
        object.links[LINK_ACTOR] = &actor;
        object.links[LINK_BODY] = &body;
        actor.object = &object;
        body.object = &object;
        actor.type = type;
        actor.statRow = row;
        body.positionInt = at;
    }
};


constexpr int16_t kAmplitude = 16000;
constexpr int kToneFrames = 8820;  // 0.2 s

std::string BasePath()
{
    char* b = SDL_GetBasePath();
    std::string s = b ? b : "./";
    SDL_free(b);
    return s;
}

// The banks the tests play from, under res/sound/sfx/final/: the resident
// bank (without "area.wav", which stays missing), the thug bank and the
// level bank of the hangar; and two music tracks, a WAV and an Ogg Vorbis.
void WriteFixtures()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const std::string sfx = BasePath() + "res/sound/sfx/final/";
    const std::string tone = MakeToneWav(44100, 1, 441.0, kToneFrames, kAmplitude);
    for (int row : {0, 14, 11}) {
        const SoundBankDef& d = SoundBankTable[row];
        for (int i = 0; i < d.count; ++i)
            if (std::strcmp(d.files[i], "resident/good.wav") != 0)
                WriteFileAtomic(sfx + d.files[i], tone);
    }
    const std::string streams = BasePath() + "res/sound/streams/";
    WriteFileAtomic(streams + MusicTrackNames[1], MakeToneWav(44100, 2, 220.0, 88200, 8000));
    WriteFileAtomic(streams + MusicTrackNames[92], MakeToneOgg(44100, 2, 330.0, 88200));
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFixtures();
        save_Options = save_DefaultOptions;
        save_Options.effectsVolume = 75;
        SoundListener = SoundListenerRecord{};
        SoundListener.negCos = -4096;  // heading 0
    }
    void TearDown() override
    {
        sound_StopAllLoops();
        CloseMixer();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    void Open()
    {
        testing::internal::CaptureStdout();
        sound_Init();
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(sound_MixerOpen, 1) << Mix_GetError();
        EXPECT_NE(out.find("[SOUND] Mix Allocate Channles 64\n"), std::string::npos) << out;
    }
};

TEST_F(SoundTest, PositionalLevels)
{
    struct Case {
        int32_t x, z;      // point; the listener is at the origin, heading 0
        uint8_t stereo;
        int32_t attenuation, left, right;
    };
    const Case cases[] = {
        {0, 1024, 1, 0, 127, 127},
        {-1024, 0, 1, 0, 255, 0},
        {1024, 0, 1, 0, 0, 255},
        {2560, 0, 1, 171, 0, 255},
        {0, -9000, 1, 171, 127, 127},
        {2000, 0, 1, 109, 0, 255},
        {2000, 0, 0, 109, 255, 255},      // mono: both full
        {-32768, -32768, 1, 171, 217, 37},  // squares past 32 bits
        {40000, 0, 1, 171, 255, 0},       // differences are taken as 16-bit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.z));
        save_Options.stereo = c.stereo;
        int32_t point[3] = {c.x, 77, c.z};
        int32_t a = -1, l = -1, r = -1;
        sound_PositionalLevels(&SoundListener, point, &a, &l, &r);
        EXPECT_EQ(a, c.attenuation);
        EXPECT_EQ(l, c.left);
        EXPECT_EQ(r, c.right);
    }
    // A clamped far point against a listener off the origin: the difference
    // passes 32 bits (undefined in 32-bit arithmetic) and wraps to 16 bits.
    save_Options.stereo = 1;
    const SoundListenerRecord saved = SoundListener;
    SoundListener.x = -16;
    SoundListener.z = 16;
    int32_t far[3] = {INT32_MAX, 0, INT32_MIN};
    int32_t a = -1, l = -1, r = -1;
    sound_PositionalLevels(&SoundListener, far, &a, &l, &r);
    SoundListener = saved;
    // The same levels as a point 15 and -16 units from a listener at the origin.
    int32_t near[3] = {15, 0, -16};
    int32_t na = -1, nl = -1, nr = -1;
    sound_PositionalLevels(&SoundListener, near, &na, &nl, &nr);
    EXPECT_EQ(a, na);
    EXPECT_EQ(l, nl);
    EXPECT_EQ(r, nr);
    EXPECT_NE(l, r);
}

TEST_F(SoundTest, BanksLoadByTableName)
{
    Open();
    ASSERT_NE(sound_Banks[0], nullptr);
    EXPECT_EQ(sound_Banks[0]->count, 43);
    EXPECT_EQ(sound_CountBankSounds(0), 43);
    struct Case {
        const char* name;
        int row;
        int result, count;
    };
    const Case cases[] = {
        {"thug_2", 3, 0, 48},
        {"thug_2/", 3, -1, 48},   // the row's name has no slash
        {"HANGAR/", 3, 0, 34},    // case does not matter; the row is reloaded
        {"zenth1/", 5, -1, 0},    // no such row
        {"nosuch/", 2, -1, 0},
        {"pibbo", 2, 0, 8},       // a prefix of the playable stand-in's name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sound_LoadBank(c.name, c.row), c.result);
        if (c.result == 0) {
            EXPECT_EQ(sound_CountBankSounds(c.row), c.count);
            EXPECT_EQ(sound_Banks[c.row]->count, c.count);
        }
    }
    EXPECT_STREQ(sound_GetSoundName(2, 0), SoundBankTable[22].files[0]);
    EXPECT_EQ(sound_GetSoundName(2, 8), nullptr);
    EXPECT_EQ(sound_GetSoundName(9, 0), nullptr);
    sound_FreeBank(3);
    EXPECT_EQ(sound_Banks[3], nullptr);
    EXPECT_EQ(sound_CountBankSounds(3), 0);
}

TEST_F(SoundTest, EverySoundOfABankLandsInItsOwnSlot)
{
    Open();
    // Each file of the ruins row as long as its place in the row: the
    // chunks grow with the slot, and the one missing file leaves its slot
    // without a chunk. No other test writes this row's files, so tests
    // running beside it cannot change them.
    const SoundBankDef& d = SoundBankTable[5];
    ASSERT_STREQ(d.name, "ruins/");
    ASSERT_GT(d.count, 8);
    const std::string sfx = BasePath() + "res/sound/sfx/final/";
    const int missing = 5;
    for (int i = 0; i < d.count; ++i) {
        const std::string path = sfx + d.files[i];
        if (i == missing)
            std::remove(path.c_str());
        else
            WriteFileAtomic(path, MakeToneWav(44100, 1, 441.0, 200 * (i + 1), kAmplitude));
    }
    ASSERT_EQ(sound_LoadBank(d.name, 3), 0);
    ASSERT_EQ(sound_Banks[3]->count, d.count);
    uint32_t last = 0;
    for (int i = 0; i < d.count; ++i) {
        SCOPED_TRACE(i);
        const BankSound* s = sound_Banks[3]->sounds[i];
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->name, d.files[i]);
        if (i == missing) {
            EXPECT_EQ(s->chunk, nullptr);
            continue;
        }
        ASSERT_NE(s->chunk, nullptr);
        EXPECT_GT(s->chunk->alen, last);
        last = s->chunk->alen;
    }
    sound_FreeBank(3);
}

TEST_F(SoundTest, NamedSoundsAndTheFallbackChain)
{
    Open();
    ASSERT_EQ(sound_LoadBank("hangar/", 3), 0);
    int32_t where[3] = {100, 0, 100};
    // Found only in row 0, asked in row 1: one channel, not a reserved one.
    uint16_t ch = sound_PlayAt(where, 1, "xkshsel", 0);
    EXPECT_GE(ch, SOUND_RESERVED);
    EXPECT_LT(ch, 64);
    EXPECT_EQ(Mix_Playing(-1), 1);
    // Found in the level row first.
    EXPECT_NE(sound_PlayAt(nullptr, 1, "!hanr01", 0), 0);
    EXPECT_NE(sound_PlayAtPoint(nullptr, 0, "-hanr02", 0), 0);
    const float p[3] = {10.7f, 0.0f, -3.2f};
    EXPECT_NE(sound_PlayAtPoint(p, 2, "xsecret", 0), 0);
    const float far[3] = {3e10f, NAN, -3e10f};  // held at the range's ends
    EXPECT_NE(sound_PlayAtPoint(far, 0, "xsecret", 0), 0);
    // Not in any tried row, empty names, rows past the table.
    EXPECT_EQ(sound_PlayNamed(nullptr, where, 0, "hanr01", 0), 0);
    EXPECT_NE(sound_PlayAt(where, 0, "hanr01", 0), 0);  // row 0 asks the level row too
    EXPECT_EQ(sound_PlayAt(where, 0, "nothing", 0), 0);
    EXPECT_EQ(sound_PlayAt(where, 1, "", 0), 0);
    EXPECT_EQ(sound_PlayAt(where, 1, nullptr, 0), 0);
    EXPECT_EQ(sound_PlayNamed(nullptr, where, 7, "xsecret", 0), 0);
    EXPECT_EQ(sound_PlayNamed(nullptr, where, -1, "xsecret", 0), 0);
    EXPECT_EQ(sound_PlayAt(where, 0, std::string(200, 'x').c_str(), 0), 0);
    EXPECT_EQ(sound_PlayAt(where, 0, "XSECRET", 0), 0);  // names match exactly
    // A file that failed to load is found but cannot start.
    EXPECT_EQ(sound_PlayAt(where, 0, "good", 0), SOUND_NOT_STARTED);
    EXPECT_EQ(sound_PlayAtVoid(where, 0, "xsecret", 0), 0);
    EXPECT_EQ(sound_PlayMenu(nullptr, 0, "xkshscrl", 0) >= SOUND_RESERVED, true);
}

TEST_F(SoundTest, LoopsOnReservedChannels)
{
    Open();
    ASSERT_EQ(sound_LoadBank("hangar/", 3), 0);
    SoundOwner first(12, 0, {0, 0, 500}), second(13, 1, {3000, 0, 0});
    ActorRecord* a = &first.actor;
    ActorRecord* b = &second.actor;

    EXPECT_EQ(sound_PlayAt(actor_GetPosition(a), 0, "fan_big", 0), SOUND_NOT_STARTED);  // no owner
    EXPECT_EQ(sound_PlayOnActor(a, 0, "fan_big", 0), 1);
    EXPECT_EQ(sound_PlayOnActor(a, 3, "taxiloop", 0), SOUND_NOT_STARTED);  // one per owner
    EXPECT_EQ(sound_PlayOnActor(b, 3, "taxiloop", 0), 2);
    EXPECT_EQ(sound_Loops[0].kind, 12);
    EXPECT_EQ(sound_Loops[1].ownerId, 1);
    // The loop holds the body's integer position.
    EXPECT_EQ(sound_Loops[1].position, &second.body.positionInt.x);

    // The loop update follows the owner: the far one falls silent.
    sound_Update();
    EXPECT_EQ(Mix_Volume(1, -1), 100);
    EXPECT_EQ(Mix_Volume(2, -1), 0);
    second.body.positionInt.x = 1024 + 768;
    sound_Update();
    EXPECT_EQ(Mix_Volume(2, -1), 50);

    sound_PauseLoops();
    EXPECT_EQ(Mix_Paused(1), 1);
    EXPECT_EQ(Mix_Paused(2), 1);
    sound_ResumeLoops();
    EXPECT_EQ(Mix_Paused(1), 0);

    sound_StopChannel(1);
    EXPECT_EQ(sound_Loops[0].inUse, 0);
    EXPECT_EQ(sound_ReservedUsed[1], 0);
    EXPECT_EQ(sound_PlayOnActor(a, 0, "pistloop", 0), 1);  // the lowest free again
    sound_StopChannel(SOUND_NOT_STARTED);  // a failed play's answer halts nothing
    EXPECT_EQ(Mix_Playing(2), 1);

    // Sixteen loops in a row, each stopped before the next, all find a channel.
    sound_StopAllLoops();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(sound_PlayOnActor(a, 0, "fan_big", 0), 1) << i;
        sound_StopChannel(1);
    }
    // Fifteen owners fill the reserved channels; the sixteenth is refused.
    SoundOwner owners[16];
    for (int i = 0; i < 16; ++i) {
        owners[i].set(1, (int16_t)(10 + i), {0, 0, 0});
        uint16_t r = sound_PlayOnActor(&owners[i].actor, 0, "fan_big", 0);
        EXPECT_EQ(r, i < 15 ? i + 1 : SOUND_NOT_STARTED) << i;
    }
    sound_StopAllLoops();
    for (int k = 1; k < SOUND_RESERVED; ++k)
        EXPECT_EQ(sound_ReservedUsed[k], 0);
    EXPECT_EQ(sound_ReservedUsed[0], 1);
    EXPECT_EQ(Mix_Playing(-1), 0);

    // A loop whose channel has stopped is forgotten by the next update.
    EXPECT_EQ(sound_PlayOnActor(a, 0, "fan_big", 0), 1);
    Mix_HaltChannel(1);
    sound_Update();
    EXPECT_EQ(sound_Loops[0].inUse, 0);
    EXPECT_EQ(sound_ReservedUsed[1], 0);
}

TEST_F(SoundTest, ALoopThatCannotStartGivesItsChannelBack)
{
    Open();
    // A loop sound whose WAV did not load: found, but the mixer refuses it.
    for (int i = 0; i < sound_Banks[0]->count; ++i)
        if (std::strcmp(sound_Banks[0]->sounds[i]->name, "resident/fan_big.wav") == 0) {
            Mix_FreeChunk(sound_Banks[0]->sounds[i]->chunk);
            sound_Banks[0]->sounds[i]->chunk = nullptr;
        }
    SoundOwner owner(5, 0, {0, 0, 0});
    EXPECT_EQ(sound_PlayOnActor(&owner.actor, 0, "fan_big", 0), SOUND_NOT_STARTED);
    EXPECT_EQ(sound_ReservedUsed[1], 0);
    EXPECT_EQ(sound_Loops[0].inUse, 0);
    EXPECT_EQ(sound_PlayOnActor(&owner.actor, 0, "pistloop", 0), 1);
}

TEST_F(SoundTest, MusicPlaysPausesAndResumes)
{
    Open();
    sound_SetMusicVolume(60);
    EXPECT_EQ(Mix_VolumeMusic(-1), 60);
    sound_PlayMusicTrack(1, 0, 1);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(Mix_GetMusicType(nullptr), MUS_WAV);
    sound_PauseMusicIfPlaying();
    EXPECT_EQ(Mix_PausedMusic(), 1);
    sound_PlayMusicTrack(1, 0, 1);  // the paused track resumes
    EXPECT_EQ(Mix_PausedMusic(), 0);
    sound_PauseMusicForMenu();
    sound_PlayMusicTrack(92, 0, 0);  // another track starts afresh
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(Mix_PausedMusic(), 0);
    EXPECT_EQ(Mix_GetMusicType(nullptr), MUS_OGG);
    sound_PauseMusic();
    sound_ResumeMusic();
    EXPECT_EQ(Mix_PausedMusic(), 0);
    sound_HaltMusic();
    EXPECT_EQ(Mix_PlayingMusic(), 0);

    // Tracks without a name, past the table, or without a file play nothing.
    testing::internal::CaptureStdout();
    for (int track : {0, 30, 103, 104, -5, 3})
        sound_PlayMusicTrack(track, 0, 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_EQ(out.rfind("Failed to load sound effect: ", 0), 0u) << out;
}

TEST_F(SoundTest, ReopenForTheStereoOption)
{
    Open();
    testing::internal::CaptureStdout();
    sound_ReopenAudio(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[SOUND] Mix Allocate Channles 32\n");
    int channels = 0;
    ASSERT_EQ(Mix_QuerySpec(nullptr, nullptr, &channels), 1);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(sound_CountBankSounds(0), 43);
    uint16_t ch = sound_PlayAt(nullptr, 0, "xsecret", 0);
    EXPECT_GE(ch, SOUND_RESERVED);
    EXPECT_LT(ch, 32);
}

// A reopen that finds no device leaves the sound silent, never a mixer
// whose channels are gone under the loops and the plays still to come.
TEST_F(SoundTest, AReopenThatFindsNoDeviceLeavesTheSoundSilent)
{
    Open();
    SoundOwner owner(5, 0, {0, 0, 0});
    ASSERT_NE(sound_PlayOnActor(&owner.actor, 0, "fan_big", 0), 0);
    const uint16_t ch = sound_PlayAt(nullptr, 0, "xsecret", 0);
    ASSERT_GE(ch, SOUND_RESERVED);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    setenv("SDL_AUDIODRIVER", "qvk-no-such-driver", 1);
    testing::internal::CaptureStdout();
    sound_ReopenAudio(1);
    const std::string out = testing::internal::GetCapturedStdout();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_EQ(out.rfind("SDL_mixer could not initialize! SDL_mixer Error: ", 0), 0u) << out;
    EXPECT_EQ(sound_MixerOpen, 0);
    sound_StopChannel(ch);
    sound_FadeOutChannel(ch, 1);
    sound_Update();
    sound_PauseLoops();
    sound_ResumeLoops();
    EXPECT_EQ(sound_PlayAt(nullptr, 0, "xsecret", 0), 0);
    EXPECT_EQ(sound_PlayOnActor(&owner.actor, 0, "fan_big", 0), 0);
    sound_StopAllLoops();
}

TEST_F(SoundTest, WithoutASoundDeviceNothingPlays)
{
    setenv("SDL_AUDIODRIVER", "qvk-no-such-driver", 1);
    testing::internal::CaptureStdout();
    sound_Init();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[SOUND] Mix Init 0\n");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_EQ(sound_MixerOpen, 0);
    EXPECT_EQ(sound_PlayAt(nullptr, 0, "xsecret", 0), 0);
    SoundOwner owner(5, 0, {0, 0, 0});
    EXPECT_EQ(sound_PlayOnActor(&owner.actor, 0, "fan_big", 0), 0);
    sound_Update();
    sound_PlayMusicTrack(1, 0, 1);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    sound_StopAllLoops();
}

TEST_F(SoundTest, PitchShiftedCopy)
{
    Open();
    const int n = 4410;
    std::vector<int16_t> samples(n);
    for (int i = 0; i < n; ++i)
        samples[i] = (int16_t)(12000 * std::sin(2.0 * M_PI * 440.0 * i / 44100.0));
    Mix_Chunk source{};
    source.abuf = (Uint8*)samples.data();
    source.alen = n * 2;
    Mix_Chunk* shifted = sound_PitchShiftSample(&source, 1.5f);
    ASSERT_NE(shifted, nullptr);
    EXPECT_EQ(shifted->alen, (Uint32)(n * 2));
    int peak = 0;
    for (int i = 0; i < n; ++i) {
        int16_t v;
        std::memcpy(&v, shifted->abuf + 2 * i, 2);
        peak = std::max(peak, std::abs((int)v));
    }
    EXPECT_GT(peak, 3000);
    EXPECT_LE(peak, 32767);
    Mix_FreeChunk(shifted);  // frees its samples too
    EXPECT_EQ(sound_PitchShiftSample(nullptr, 1.0f), nullptr);
}

// The mixed output, written by SDL's disk driver.
class MixedOutputTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (dir.path() + "out.raw").c_str(), 1);
    }
    void TearDown() override
    {
        SoundTest::TearDown();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    // Peaks of the left and right channel of what was mixed while the
    // channel played.
    void PlayToEnd(uint16_t channel, float* left, float* right)
    {
        ASSERT_GE(channel, SOUND_RESERVED);
        ASSERT_LT(channel, 64);
        for (int i = 0; i < 1000 && Mix_Playing(channel); ++i)
            SDL_Delay(10);
        ASSERT_EQ(Mix_Playing(channel), 0);
        int freq = 0, channels = 0;
        Uint16 format = 0;
        ASSERT_EQ(Mix_QuerySpec(&freq, &format, &channels), 1);
        ASSERT_EQ(format, AUDIO_F32SYS);
        ASSERT_EQ(channels, 2);
        CloseMixer();  // the disk driver writes its file on the close
        std::string raw = ReadWholeFile(dir.path() + "out.raw");
        ASSERT_GE(raw.size(), (size_t)kToneFrames * 8);
        *left = *right = 0.0f;
        for (size_t i = 0; i + 8 <= raw.size(); i += 8) {
            float l, r;
            std::memcpy(&l, raw.data() + i, 4);
            std::memcpy(&r, raw.data() + i + 4, 4);
            *left = std::max(*left, std::fabs(l));
            *right = std::max(*right, std::fabs(r));
        }
    }
    TempDir dir;
};

TEST_F(MixedOutputTest, NamedSoundIsMixedWithItsLevels)
{
    struct Case {
        const char* name;
        bool positional;
        uint8_t stereo;
        int volume;        // the channel volume the play sets
        int left, right;   // pan levels
        int attenuation;
    };
    const Case cases[] = {
        {"!tink", false, 1, 69, 200, 200, 0},
        {"-!tink", false, 1, 69, 39, 39, 0},
        {"vbanktest", false, 1, 0, 0, 0, 0},  // not in the bank
        {"tink", true, 1, 75, 0, 255, 109},
        {"tink", true, 0, 75, 255, 255, 109},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " stereo " + std::to_string(c.stereo));
        save_Options.stereo = c.stereo;
        Open();
        int32_t point[3] = {2000, 0, 0};
        uint16_t ch = sound_PlayAt(c.positional ? point : nullptr, 0, c.name, 0);
        if (c.volume == 0) {
            EXPECT_EQ(ch, 0);
            TearDown();
            SetUp();
            continue;
        }
        EXPECT_EQ(Mix_Volume(ch, -1), c.volume);
        float left = 0, right = 0;
        PlayToEnd(ch, &left, &right);
        float gain = kAmplitude / 32768.0f * c.volume / 128.0f * (255 - c.attenuation) / 255.0f;
        EXPECT_NEAR(left, gain * c.left / 255.0f, 0.01f);
        EXPECT_NEAR(right, gain * c.right / 255.0f, 0.01f);
        TearDown();
        SetUp();
    }
}

} // namespace
