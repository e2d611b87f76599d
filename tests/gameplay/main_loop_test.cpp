// The main loop on pushed SDL events: its states, the in-game pass with its
// completion chain, restart and game over, the loop start, and the options.
#include "actor.h"
#include "d3d/d3dapp.h"
#include "filesys.h"
#include "game.h"
#include "host/pad.h"
#include "host/save.h"
#include "host/sound.h"
#include "loader.h"
#include "memory.h"
#include "support/audio.h"
#include "support/fresh_tables.h"
#include "support/level_tree.h"
#include "support/savefiles.h"
#include "support/tempdir.h"
#include "wHook.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// The frame limiter's clock stands still and its sleep only counts.
int64_t FrozenClock()
{
    return 0;
}
int gSleeps = 0;
void CountSleep(uint32_t)
{
    ++gSleeps;
}

nu_perol& App()
{
    return *static_cast<nu_perol*>(host_Application);
}

void Push(uint32_t type)
{
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
}

// A window without a device: the frames pump, pace and present nothing.
class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("loop", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        App().windowHandle = window_;
        host_SetFrameLimiterSeam(FrozenClock, CountSleep);
        path_SetBaseForTesting(dir_.path().c_str());
        save_SetBaseFolder(dir_.path().c_str());
        ResetLevelTables();
        Reset();
        // No pads from an earlier suite: a player 2 unplugged there leaves
        // the next plugged pad to player 2.
        pad_State = PadState{};
        pad_State.assignIndex = -1;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        Reset();
        CloseSound();
        host_SetFrameLimiterSeam(nullptr, nullptr);
        path_SetBaseForTesting(nullptr);
        save_SetBaseFolder(nullptr);
        App().windowHandle = nullptr;
        while (SDL_NumJoysticks() > 0)
            SDL_JoystickDetachVirtual(0);
        pad_State = PadState{};
        SDL_DestroyWindow(window_);
        SDL_Quit();
    }
    static void Reset()
    {
        game_Record = GameRecord{};
        LevelId = 0;
        LevelComplete = 0;
        CarriedScore[0] = CarriedScore[1] = 0;
        InputClearCountdown = 0;
        FallenPlayer = nullptr;
        LevelResetPulse = BrainResetPulse = EnemySetupArm = 0;
        save_Options = save_DefaultOptions;
        gSleeps = 0;
    }
    // The files of the levels a pass starts, with the players' models, and
    // the pools a level start empties.
    void WriteLevels(std::initializer_list<int> levels)
    {
        memory_UninstallAllForTesting();
        memory_Init();
        ForgetEffectFiles(); // they were in the pools
        for (int level : levels) {
            LevelTreeSpec spec;
            spec.shortName = loader_GetLevelNameOf(level);
            spec.players = true;
            ASSERT_TRUE(WriteLevelTree(dir_.path() + "res", spec));
        }
    }
    // In play on a level.
    static void Playing(int level)
    {
        LevelId = (LevelIdValue)level;
        game_Record.ActiveLevelId = (uint8_t)level;
        game_Record.GameState = 6;
    }

    // The mixer open, with track 4 (level won) a WAV and the track of bonus
    // level 12 an Ogg stream, so the kind playing tells them apart.
    void OpenSound()
    {
        const std::string streams = dir_.path() + "res/sound/streams/";
        WriteFileAtomic(streams + MusicTrackNames[MUSIC_LEVEL_WON], MakeToneWav(44100, 2, 440.0, 44100, 8000));
        WriteFileAtomic(streams + MusicTrackNames[LevelMusicTable[12]], MakeToneOgg(44100, 2, 330.0, 44100));
        mixer_ = std::make_unique<GameMixer>();
        ASSERT_TRUE(mixer_->open());
    }
    void CloseSound() { mixer_.reset(); }
    std::unique_ptr<GameMixer> mixer_;
    // What the music stream plays now: 0 nothing, else its kind.
    static int MusicPlaying()
    {
        return Mix_PlayingMusic() && !Mix_PausedMusic() ? (int)Mix_GetMusicType(nullptr) : 0;
    }

    TempDir dir_;
    SDL_Window* window_ = nullptr;
};

TEST_F(MainLoopTest, AQuitPassStillOpensTheControllerAndRunsItsState)
{
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = "Loop Pad";
    ASSERT_GE(SDL_JoystickAttachVirtualEx(&d), 0) << SDL_GetError();
    Push(SDL_QUIT);
    WriteLevels({4});
    LevelId = 4;
    game_Record.GameState = 2;

    EXPECT_EQ(game_MainLoopPass(), 1);
    EXPECT_NE(pad_State.player1, nullptr) << "the added controller was opened";
    EXPECT_EQ(game_Record.GameState, 6) << "the level start ran";
    EXPECT_EQ(game_MainLoopPass(), 0) << "quit is reported once";
}

TEST_F(MainLoopTest, EachStateDoesItsOwnWork)
{
    struct Case {
        uint8_t state, active, level;
        uint8_t wantState, wantActive, wantLevel, wantFrontEnd;
        int frames;  // paced frames run in the pass
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 1},
        {1, 3, 3, 1, 3, 3, 0, 1},
        {2, 0, 5, 6, 5, 5, 1, 0},    // the level starts; no frame in this pass
        {3, 0, 5, 6, 5, 5, 1, 0},
        {4, 2, 3, 1, 3, 3, 1, 0},    // level end: the next level's load
        {5, 6, 15, 3, 15, 15, 1, 0}, // after level 6 the next starts at once
        {5, 12, 13, 0, 13, 13, 1, 0},// a bonus level ends at the title
        {7, 2, 2, 7, 2, 2, 0, 0},
        {8, 4, 9, 6, 0, 0, 1, 0},    // the council behind the menus
        {9, 3, 3, 0, 3, 3, 1, 0},    // game over: the title
        {10, 3, 3, 10, 3, 3, 0, 0},  // no such state
        {200, 3, 3, 200, 3, 3, 0, 0},
    };
    WriteLevels({5, 0});
    for (const Case& c : cases) {
        Reset();
        game_Record.GameState = c.state;
        game_Record.ActiveLevelId = c.active;
        LevelId = c.level;
        EXPECT_EQ(game_MainLoopPass(), 0);
        EXPECT_EQ(game_Record.GameState, c.wantState) << (int)c.state;
        EXPECT_EQ(game_Record.ActiveLevelId, c.wantActive) << (int)c.state;
        EXPECT_EQ(LevelId, c.wantLevel) << (int)c.state;
        EXPECT_EQ(game_Record.FrontEndActive, c.wantFrontEnd) << (int)c.state;
        EXPECT_EQ(gSleeps, c.frames) << (int)c.state;
    }
}

TEST_F(MainLoopTest, ACompletedLevelLeadsToTheNextInStoryOrder)
{
    OpenSound();
    struct Case {
        uint8_t level, next;
        int music;  // what plays after the pass
        bool carried;
    };
    const Case cases[] = {
        {6, 15, 0, true},       // straight on to the second city-planet level
        {15, 7, MUS_WAV, false},
        {10, 11, MUS_WAV, false},
        {1, 2, MUS_WAV, false},
        {14, 15, MUS_WAV, false},
    };
    for (const Case& c : cases) {
        Reset();
        Mix_HaltMusic();
        Playing(c.level);
        game_Record.StatRows[0].Score = 1234;
        game_Record.StatRows[1].Score = 567;
        LevelComplete = 1;
        game_MainLoopPass();
        EXPECT_EQ(game_Record.GameState, 5) << (int)c.level;
        EXPECT_EQ(LevelId, c.next) << (int)c.level;
        EXPECT_EQ(LevelComplete, 0);
        EXPECT_EQ(MusicPlaying(), c.music) << (int)c.level;
        EXPECT_EQ(CarriedScore[0], c.carried ? 1234 : 0);
        EXPECT_EQ(CarriedScore[1], c.carried ? 567 : 0);
    }

    // With music off no track plays.
    Reset();
    Mix_HaltMusic();
    save_Options.musicOn = 0;
    Playing(1);
    LevelComplete = 1;
    game_MainLoopPass();
    EXPECT_EQ(LevelId, 2);
    EXPECT_EQ(MusicPlaying(), 0);

    // A menu over the level holds the completion until it closes.
    Reset();
    Playing(3);
    game_Record.FrontEndActive = 1;
    LevelComplete = 1;
    game_MainLoopPass();
    EXPECT_EQ(game_Record.GameState, 6);
    EXPECT_EQ(LevelComplete, 1);
    game_Record.FrontEndActive = 0;
    game_MainLoopPass();
    EXPECT_EQ(game_Record.GameState, 5);
    EXPECT_EQ(LevelId, 4);
}

TEST_F(MainLoopTest, ARestartResetsTheLevelAndClearsInputForTwoPasses)
{
    OpenSound();
    Playing(12);
    GameRecord& g = game_Record;
    g.RestartFlag = 1;
    g.ContinueFlag = 1;
    g.OptionBits = OPTION_PLAYER1_DEAD | OPTION_PLAYER2_DEAD | OPTION_SKIP_DEATH_CHECK | OPTION_RESPAWN_ALL | 0x8;
    FallenPlayer = &actor_Slots[1];
    game_MainLoopPass();
    EXPECT_EQ(g.RestartFlag, 0u);
    EXPECT_EQ(g.ContinueFlag, 0u);
    EXPECT_EQ(g.OptionBits, 0x8u) << "death, skip and respawn bits cleared";
    EXPECT_EQ(FallenPlayer, nullptr);
    EXPECT_EQ(LevelResetPulse, 1);
    EXPECT_EQ(BrainResetPulse, 1);
    EXPECT_EQ(EnemySetupArm, 1);
    EXPECT_EQ(g.GameState, 6);
    EXPECT_EQ(MusicPlaying(), MUS_OGG) << "the level's own track again";

    // The two passes after it clear the players' input, then no more.
    EXPECT_EQ(InputClearCountdown, 2);
    game_MainLoopPass();
    EXPECT_EQ(InputClearCountdown, 1);
    game_MainLoopPass();
    EXPECT_EQ(InputClearCountdown, 0);
    game_MainLoopPass();
    EXPECT_EQ(InputClearCountdown, 0);

    // Music off: the restart leaves the stream halted.
    save_Options.musicOn = 0;
    g.RestartFlag = 1;
    game_MainLoopPass();
    EXPECT_EQ(MusicPlaying(), 0);
    EXPECT_EQ(InputClearCountdown, 2);
}

TEST_F(MainLoopTest, GameOverClampsTheLivesAllowance)
{
    struct Case {
        int32_t lives, want;
    };
    for (Case c : {Case{3, 5}, Case{5, 5}, Case{7, 7}, Case{9, 9}, Case{1000, 9}, Case{-4, 5}}) {
        Reset();
        Playing(2);
        game_Record.GameOverFlag = 1;
        game_Record.LivesAllowance = c.lives;
        game_Record.DeathCount = 4;
        FallenPlayer = &actor_Slots[0];
        game_MainLoopPass();
        EXPECT_EQ(game_Record.LivesAllowance, c.want) << c.lives;
        EXPECT_EQ(game_Record.GameState, 9);
        EXPECT_EQ(game_Record.GameOverFlag, 0u);
        EXPECT_EQ(game_Record.DeathCount, 0);
        EXPECT_EQ(FallenPlayer, nullptr);
        EXPECT_TRUE(game_Record.OptionBits & OPTION_GAME_OVER);
    }
    // The next pass hands the game over to the front end.
    game_MainLoopPass();
    EXPECT_EQ(game_Record.GameState, 0);
}

TEST_F(MainLoopTest, TheCouncilBackdropNeverRestartsNorEnds)
{
    Playing(0);
    GameRecord& g = game_Record;
    g.RestartFlag = 1;
    g.GameOverFlag = 1;
    g.OptionBits = OPTION_PLAYER1_DEAD | OPTION_PLAYER2_DEAD | OPTION_SKIP_DEATH_CHECK | 0x4000;
    game_MainLoopPass();
    EXPECT_EQ(g.RestartFlag, 0u);
    EXPECT_EQ(g.GameOverFlag, 0u);
    EXPECT_EQ(g.OptionBits, 0x4000u);
    EXPECT_EQ(g.GameState, 6);
    EXPECT_EQ(InputClearCountdown, 0);
    EXPECT_EQ(LevelResetPulse, 0);
}

TEST_F(MainLoopTest, APausedPassStopsBeforeRestartAndGameOver)
{
    Playing(4);
    GameRecord& g = game_Record;
    g.OptionBits = OPTION_PAUSED;
    g.RestartFlag = 1;
    g.GameOverFlag = 1;
    g.ContinueFlag = 1;
    game_MainLoopPass();
    EXPECT_EQ(g.ContinueFlag, 0u);
    EXPECT_EQ(g.RestartFlag, 1u);
    EXPECT_EQ(g.GameOverFlag, 1u);
    EXPECT_EQ(g.GameState, 6);
    EXPECT_EQ(sound_LoopsPaused, 1);
    g.OptionBits = 0;
    game_MainLoopPass();
    EXPECT_EQ(g.RestartFlag, 0u);
    EXPECT_EQ(g.GameState, 9);
    EXPECT_EQ(sound_LoopsPaused, 0);
}

TEST_F(MainLoopTest, TheLoopStartsFromTheStoredFilesAndEndsOnQuit)
{
    OptionsImage options = DefaultOptionsImage();
    options.u8(10, 40).u8(27, 0).u8(28, 2).i32(52, 1);
    dir_.write("SAVEDATA0/Options", options.file());
    std::string save = PatternedGameSave(3);
    save[0x0E7C] = 2;  // the saved player count is not applied
    save[0x1150] = 0;
    dir_.write("SAVEDATA0/Game", save);
    game_Record.ViewCellLimit = 7;

    Push(SDL_QUIT);
    EXPECT_EQ(game_MainLoop(), 0);
    const GameRecord& g = game_Record;
    EXPECT_EQ(save_Options.musicVolume, 40);
    EXPECT_EQ(save_Options.language, 2);
    EXPECT_EQ(save_Options.agreementAccepted, 1);
    EXPECT_EQ(Mix_VolumeMusic(-1), 40);
    EXPECT_EQ(g.HudHide, 2);
    EXPECT_EQ(g.ViewCellLimit, 32);
    EXPECT_EQ(g.Difficulty, 0) << "the save's difficulty over the start's 1";
    EXPECT_EQ(g.PlayerCount, 1);
    EXPECT_EQ(g.GameState, 0);
    EXPECT_EQ(g.LivesAllowance, (int32_t)((uint8_t)save[0xE80] | (uint8_t)save[0xE81] << 8 |
                                          (uint8_t)save[0xE82] << 16 | (uint32_t)(uint8_t)save[0xE83] << 24))
        << "the save is read after front-end mode";
    EXPECT_EQ(g.DifficultyTuning[6], (uint8_t)save[0x1148 + 6]);

    // Without files: the defaults, and front-end mode's allowance.
    Reset();
    TempDir empty;
    save_SetBaseFolder(empty.path().c_str());
    Push(SDL_QUIT);
    EXPECT_EQ(game_MainLoop(), 0);
    EXPECT_EQ(game_Record.Difficulty, 1);
    EXPECT_EQ(game_Record.LivesAllowance, 1000);
    EXPECT_EQ(game_Record.DifficultyTuning[0], 8);
    EXPECT_EQ(game_Record.CharMaxHealth[22], 100);
    save_SetBaseFolder(dir_.path().c_str());
}

// Options applied with a display whose largest mode is 1920 x 1080.
class OptionsApplyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = DisplayModeTable;
        DisplayModeTable = DisplayModeList{};
        DisplayModeTable.modes[0] = {1920, 1080};
        DisplayModeTable.modes[1] = {1280, 720};
        DisplayModeTable.modes[2] = {800, 600};
        DisplayModeTable.count = 3;
        save_Options = save_DefaultOptions;
        game_Record = GameRecord{};
    }
    void TearDown() override
    {
        DisplayModeTable = saved_;
        save_Options = save_DefaultOptions;
        game_Record = GameRecord{};
        host_DisplayModeRequest = DisplayModeRequest{};  // the applied size's request
    }
    static std::string Bytes(const OptionsRecord& r)
    {
        uint8_t b[56];
        save_OptionsToBytes(&r, b);
        return std::string((const char*)b, 56);
    }
    DisplayModeList saved_;
};

TEST_F(OptionsApplyTest, OnlyTheAppliedBytesAreTakenAndTheSizeMustFit)
{
    struct Case {
        int32_t index, width, height;
        int32_t wantIndex, wantWidth, wantHeight;
    };
    const Case cases[] = {
        {2, 2560, 1440, 0, 1920, 1080},  // larger than this machine's largest mode
        {1, 1280, 720, 1, 1280, 720},
        {1, 1920, 1080, 1, 1920, 1080},
        {0, 1280, 720, 0, 1920, 1080},   // no mode chosen
        {1, 1921, 720, 0, 1920, 1080},
        {1, -1280, 720, 0, 1920, 1080},  // a damaged size never fits
        {1, 0, 0, 0, 1920, 1080},
    };
    for (const Case& c : cases) {
        OptionsImage img;  // every byte set, so untaken ones show
        std::memset(img.bytes, 0x7, sizeof(img.bytes));
        img.u8(5, 0).u8(6, 0).u8(10, 61).u8(11, 62).u8(15, 0).u8(16, 0).u8(19, 3).u8(20, 4).u8(21, 5)
            .u8(22, 6).u8(23, 0).u8(24, 0).u8(27, 1).u8(28, 4).i32(32, c.index).i32(36, c.width)
            .i32(40, c.height).i32(44, 2).u8(48, 0).i32(52, 1);
        OptionsRecord stored;
        save_OptionsFromBytes(&stored, img.bytes);
        save_Options = save_DefaultOptions;
        game_ApplyOptionsRecord(&stored);

        OptionsImage want = DefaultOptionsImage();
        want.u8(5, 0).u8(6, 0).u8(10, 61).u8(11, 62).u8(15, 0).u8(16, 0).u8(19, 3).u8(20, 4).u8(21, 5)
            .u8(22, 6).u8(23, 0).u8(24, 0).u8(27, 1).u8(28, 4).i32(32, c.wantIndex).i32(36, c.wantWidth)
            .i32(40, c.wantHeight).i32(44, 2).u8(48, 0).i32(52, 1);
        EXPECT_EQ(Bytes(save_Options), want.file()) << c.index << " " << c.width << "x" << c.height;
        EXPECT_EQ(game_Record.HudHide, 0);
    }
    OptionsRecord noHud = save_DefaultOptions;
    noHud.hudMode = 0;
    game_ApplyOptionsRecord(&noHud);
    EXPECT_EQ(game_Record.HudHide, 2);
}

TEST_F(OptionsApplyTest, TheMenuResetsTouchOnlyTheirBytes)
{
    OptionsImage changed;
    std::memset(changed.bytes, 0x9, sizeof(changed.bytes));
    changed.i32(32, 2).i32(36, 800).i32(40, 600).i32(44, 2);
    const OptionsImage d = DefaultOptionsImage();
    auto load = [&] { save_OptionsFromBytes(&save_Options, changed.bytes); };
    auto expect = [&](std::initializer_list<int> fromDefaults) {
        OptionsImage want = changed;
        for (int b : fromDefaults)
            want.u8(b, d.bytes[b]);
        return want.file();
    };

    load();
    game_ResetSoundOptions();
    EXPECT_EQ(Bytes(save_Options), expect({5, 6, 10, 11, 48}));
    load();
    game_ResetPlayerOptions(0);
    EXPECT_EQ(Bytes(save_Options), expect({15, 19, 21, 23}));
    load();
    game_ResetPlayerOptions(1);
    EXPECT_EQ(Bytes(save_Options), expect({16, 20, 22, 24}));
    for (int p : {2, -1}) {
        load();
        game_ResetPlayerOptions(p);
        EXPECT_EQ(Bytes(save_Options), changed.file()) << p;
    }
    load();
    game_ResetDisplaySize();
    OptionsImage size = changed;
    size.i32(36, 1920).i32(40, 1080).i32(44, 0);
    EXPECT_EQ(Bytes(save_Options), size.file()) << "the mode index stays";
    load();
    game_RestoreDefaultOptions();
    EXPECT_EQ(Bytes(save_Options), d.file());
}

} // namespace
