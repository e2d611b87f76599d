// The level start through mode 3 on a level written by the fixture writers,
// the frame of the program around the level frame, the end of frame and the
// out-of-area rule; the real application on the offscreen device.
#include "win32/win32.h"

#include "d3d/d3dapp.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "actor.h"
#include "ai.h"
#include "anim.h"
#include "body.h"
#include "body_sweep.h"
#include "camera.h"
#include "frontend/effect.h"
#include "frontend/screens.h"
#include "filesys.h"
#include "force.h"
#include "frontend/front.h"
#include "game.h"
#include "heap.h"
#include "host/registry.h"
#include "host/save.h"
#include "host/sound.h"
#include "host/texture.h"
#include "level.h"
#include "levelfile.h"
#include "loader.h"
#include "matrix.h"
#include "memory.h"
#include "roster.h"
#include "support/anim_files.h"
#include "support/audio.h"
#include "support/fresh_tables.h"
#include "support/headless_game.h"
#include "support/images.h"
#include "support/level_tree.h"
#include "support/tempdir.h"
#include "vehicle.h"
#include "wHook.h"

namespace {

// Time in units of 100 ns, so the 200000 added per reading is 20 ms. The clock moves only when it
// is read, which keeps the tests independent of real time.
int64_t gFakeNow = 0;
// Every frame seems to take 20 ms, so the limiter never sleeps.
int64_t FakeClock() { return gFakeNow += 200000; }
// The sleep half of the limiter seam: it returns at once, so a test that runs hundreds of frames
// never waits.
void NoSleep(uint32_t) {}

// One application serves a whole suite, while SetUp puts back the game state for each test.
// GoogleTest runs the suite set-up once for each fixture class, so the fixtures derived from this
// one create the application again, one after another, through the same static members.
class LevelPlayTest : public ::testing::Test {
protected:
    // Owned by the suite: made in SetUpTestSuite and deleted in TearDownTestSuite. It is a plain
    // pointer because the directory has to outlive the single fixture objects.
    static TempDir* dir;
    static std::string base;

    static void SetUpTestSuite()
    {
        // The fixture files have to be on disk before the application, the animation tables and
        // the sound are started further down.
        dir = new TempDir;
        base = dir->path();
        const std::string res = base + "res";
        LevelTreeSpec feyl;
        // The directory name comes from the loader's own table, so the tree lands where the loader
        // will look for level 1.
        feyl.shortName = loader_GetLevelNameOf(1);
        feyl.players = true;
        ASSERT_TRUE(WriteLevelTree(res, feyl));
        // Levels of other tuning rows: the streets' neighbour 6, 15 and the
        // first training level.
        for (int level : {6, 15, 16}) {
            LevelTreeSpec spec;
            spec.shortName = loader_GetLevelNameOf(level);
            ASSERT_TRUE(WriteLevelTree(res, spec));
        }
        ASSERT_TRUE(WriteSampleHuffmanTables(res));
        TestImage white(4, 4);
        // Fills every byte, alpha included, which gives an opaque white image.
        for (uint8_t& b : white.rgba)
            b = 255;
        ASSERT_TRUE(WritePng(res + "/default/white.png", white));
        // Two seconds of every resident sound, and the music of level 1.
        WriteResidentBank(res, 44100);
        // The file name goes through the same two tables as the level's music, so a change of the
        // track table does not break the music test.
        WriteFileAtomic(res + "/sound/streams/" + MusicTrackNames[LevelMusicTable[1]],
                        MakeToneWav(22050, 2, 220.0, 44100, 4000));

        // The base is pointed at the temporary tree only after Create has run. Output is captured
        // so that it can be shown if creation fails.
        path_SetBaseForTesting(nullptr);
        ::testing::internal::CaptureStdout();
        HRESULT hr = host_Application->Create(nullptr, nullptr);
        std::string out = ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(hr, S_OK) << out;
        path_SetBaseForTesting(base.c_str());
        host_SetFrameLimiterSeam(FakeClock, NoSleep);
        // This set-up can run several times in one process, so pools installed by an earlier suite
        // are removed before memory_Init installs them afresh.
        memory_UninstallAllForTesting();
        memory_Init();
        ResetLevelTables();  // what earlier suites left pointed into the pools
        ::testing::internal::CaptureStdout();
        anim_LoadHuffmanTables();
        sound_Init();
        ::testing::internal::GetCapturedStdout();
        // Several tests count playing channels or ask whether music plays; without an open mixer
        // those checks would mean nothing.
        ASSERT_EQ(sound_MixerOpen, 1) << Mix_GetError();
    }
    static void TearDownTestSuite()
    {
        // The application is stopped before the directory object is deleted, so nothing still runs
        // on files that are going away.
        Quiet([] { HeadlessGameStop(); });
        delete dir;
    }
    // Runs f and throws away what it prints. GoogleTest allows one capture per stream at a time,
    // so calls must not be nested and f must not capture output itself.
    template <class F>
    static void Quiet(F f)
    {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        f();
        ::testing::internal::GetCapturedStderr();
        ::testing::internal::GetCapturedStdout();
    }

    void SetUp() override
    {
        // Starts from an empty record, so option bits, scores and flags set by one test do not
        // reach the next. State outside this list, such as front_ModeFlags or the camera, has to
        // be put back by the test that changes it.
        game_Record = GameRecord{};
        game_Record.PlayerCount = 1;
        game_Record.PlayerCharacter[1] = 1;
        game_Record.ViewCellLimit = 32;
        save_Options = save_DefaultOptions;
        FreezeFlag = 0;
        StepCount = 0;
        UnlockFlags = 0;
        // Music left playing by an earlier test would make a check on Mix_PlayingMusic pass for
        // the wrong reason.
        Mix_HaltMusic();
    }
    void TearDown() override { LevelId = 0; }

    // Mode 3 on level n, then play as the main loop runs it; the level counts
    // as freshly respawned.
    // The level started; with `confirm` its level-start screen confirmed, so
    // that play runs.
    void StartLevel(int n, bool confirm = true)
    {
        // Set before mode 3 runs, because the level start takes its level from here; ActiveLevelId
        // then follows it.
        LevelId = (LevelIdValue)n;
        Quiet([] { game_InitMode(3); });
        if (confirm)
            front_ResumeGame();
        // State 6 is play. The counters are zeroed after the start because confirming the screen
        // may come after frames have run; from here the first Frames(1) gives LevelFrameCounter 1
        // and the second makes the level live.
        game_Record.GameState = 6;
        LevelFrameCounter = 0;
        LevelLive = 0;
        LiveFrames = 0;
    }
    // Runs whole program frames, not just the level part, so limiter, music and presenting are
    // included.
    static void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            game_RunFrame();
    }
    // The cast holds because the application created for these tests is a nu_perol. It opens the
    // quad buffer, the sprite queue and the device record to the checks.
    static nu_perol& App() { return *static_cast<nu_perol*>(host_Application); }
};
TempDir* LevelPlayTest::dir = nullptr;
std::string LevelPlayTest::base;

// ---- the level start -------------------------------------------------------------------

TEST_F(LevelPlayTest, LevelStartClearsEveryTableAndRefillsTheBehaviours)
{
    // Fills the table with an address that belongs in no slot, so a slot the level start skips
    // shows up, including slot 0, which has to become null. The pointer is compared and never
    // called.
    for (BehaviourFn& f : BehaviourTable)
        f = reinterpret_cast<BehaviourFn>(&FakeClock);
    // With every bit set beforehand, the checks below can tell the bits the start clears (0x982,
    // that is 0x800, 0x100, 0x80 and 0x2) from one it leaves alone.
    game_Record.OptionBits = 0xFFFFFFFFu;
    LevelResetPulse = BrainResetPulse = 0;
    // A pointer registered before the start must no longer resolve afterwards: handles of the
    // previous level would otherwise lead to stale objects. The ASSERT first proves that the
    // registration worked.
    int32_t token = 0;
    const int32_t registered = host_PointerToIndex(&token, 6);
    ASSERT_EQ(host_IndexToPointer(registered, 6), &token);
    // The pattern gives every record an index that is neither -1 nor a valid slot, so a record
    // that is not reset cannot pass for a free one.
    std::memset(actor_Objects, 0x33, sizeof actor_Objects);

    // Left unconfirmed, so the level-start screen is still up and FrontEndActive and the camera
    // flags can be checked in that state.
    StartLevel(1, false);

    const BehaviourFn expected[BEHAVIOUR_TABLE_SIZE] = {
        nullptr,                  force_FireMoveShots,      force_GrabTarget,         force_LedgeHang,
        force_MoveSparks,         force_ThrowEnd,           actor_AirborneBehaviour,  force_HoldDrain,
        force_LimbGlowTrails,     force_GuardDrain,         force_TimedAura,          force_FireHandShots,
        force_HealSelf,           force_PushArea,           force_ThrowAtTarget,      force_TwinShots,
        force_ReflectCallBack,    force_BodyBlast,          force_SabreSpin,          force_SabreThrow,
        force_SabreSweep,         force_TimedField,         force_TimedStomp,         force_FireBlaster,
        force_LightningBeam,      force_FireAimedShot,      roster_FireCharacterShots, force_BodyShotA,
        force_BodyShotB,          force_BeamWithCollision,  vehicle_TankDrive,        vehicle_PlatformRide,
        roster_SabreZoneCallback, ai_NullBrain,             ai_RidingBeastBrain,      ai_MercenaryBrain,
        vehicle_SpinBlades,       ai_BossBrain,             ai_CompanionBrain,        ai_WormBrain,
        ai_RobotFighterBrain,     ai_DesertBeastBrain,      ai_LoaderRobotBrain,      ai_TroopTransportBrain,
        ai_RespawnOnlyBrain,      vehicle_TurretAim,        ai_GunTurretBrain,        ai_PitCreatureBrain,
        actor_AiDoubleJump,       roster_SabreIgniteCallback,
    };
    // Slot numbers matter as much as the functions, since the table is reached by index: move data
    // carries such a number. Reordering the table would bind moves to other behaviours.
    for (int i = 0; i < BEHAVIOUR_TABLE_SIZE; ++i)
        EXPECT_EQ(BehaviourTable[i], expected[i]) << "slot " << i;

    const GameRecord& g = game_Record;
    EXPECT_EQ(g.OptionBits & 0x982u, 0u);
    EXPECT_EQ(g.OptionBits & 0x2000000u, 0x2000000u);  // other bits stay
    EXPECT_EQ(LevelResetPulse, 1);
    EXPECT_EQ(BrainResetPulse, 1);
    EXPECT_EQ(g.FrontEndActive, 1);
    EXPECT_EQ(g.ActiveLevelId, 1);
    // The same index that gave the token above now gives null.
    EXPECT_EQ(host_IndexToPointer(registered, 6), nullptr);
    EXPECT_EQ(level_View.objects, actor_Objects);
    EXPECT_EQ(camera_GetFlags(), 0x901u | CAM_INITIALISED);  // the level-start screen's camera frame

    // The players stand in object records 0 and 1; the rest is free.
    ASSERT_EQ(actor_Objects[0].index, 0);
    EXPECT_EQ(actor_Objects[0].links[LINK_ACTOR], &actor_Slots[0]);
    EXPECT_EQ(level_Record.player1, &actor_Slots[0]);
    for (int i = 2; i < OBJECT_SLOTS; ++i)
        EXPECT_EQ(actor_Objects[i].index, -1) << i;
    // The level is loaded.
    EXPECT_EQ(level_Record.startPos[2], -31872);
}

TEST_F(LevelPlayTest, EachLevelStartEmptiesThePoolsTheLastOneFilled)
{
    StartLevel(1);
    // Indexed by pool number, so entry 0 stays unused; the loops cover pools 1 to 3.
    uint32_t used[4];
    for (int p = 1; p <= 3; ++p)
        used[p] = memory_PoolTable[p].used;
    // Loading the same level twice must end with the same use. Anything left over from the first
    // load would add to the second figure.
    StartLevel(1);
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(memory_PoolTable[p].used, used[p]) << "pool " << p;
}

TEST_F(LevelPlayTest, TheMenuEntryClearsOnlyTheTablesAndPools)
{
    StartLevel(1);
    // These values are the opposite of what a level start leaves behind: it clears the 0x982 bits
    // and sets FrontEndActive to 1. That they survive shows that the menu entry takes the shorter
    // path.
    game_Record.OptionBits = 0x982u;
    game_Record.FrontEndActive = 0;
    LevelResetPulse = BrainResetPulse = 0;
    // Both allocations sit in the heap when it is emptied. The effect tests that the lists are
    // cleared with it, as their heads would otherwise point into reused memory.
    ASSERT_NE(effect_Alloc(1), nullptr);
    ASSERT_NE(heap_Alloc(60000), nullptr);
    // Emptied so that a filled slot afterwards can only come from the call under test.
    for (BehaviourFn& f : BehaviourTable)
        f = nullptr;

    Quiet([] { game_InitLevelFromMenu(); });

    // The effects were in the heap it emptied: none stays listed.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(EffectObjectLists[i].head, nullptr) << i;
        EXPECT_EQ(EffectQuadLists[i].head, nullptr) << i;
    }

    for (int p = 1; p <= 3; ++p) {
        EXPECT_EQ(memory_PoolTable[p].used, 0u) << "pool " << p;
        EXPECT_EQ(memory_PoolTable[p].free, memory_PoolTable[p].size) << "pool " << p;
    }
    // Asks again for the size taken before the call; success shows that the first block was given
    // back.
    EXPECT_NE(heap_Alloc(60000), nullptr);  // the heap is whole again
    // Gives back the block this check has just taken, so that it does not shrink the heap for
    // later tests.
    heap_Init();
    for (int i = 0; i < OBJECT_SLOTS; ++i)
        EXPECT_EQ(actor_Objects[i].index, -1) << i;
    EXPECT_EQ(actor_Slots[0].slot, -1);
    // Slot 49 is the last of the table, so it stands for a refill that ran to the end.
    EXPECT_EQ(BehaviourTable[49], roster_SabreIgniteCallback);
    // Zero and not the -31872 of the loaded level: the level record was cleared and no file was
    // read.
    EXPECT_EQ(level_Record.startPos[2], 0);
    EXPECT_EQ(LevelResetPulse, 1);
    EXPECT_EQ(BrainResetPulse, 1);
    EXPECT_EQ(game_Record.OptionBits, 0x982u);
    EXPECT_EQ(game_Record.FrontEndActive, 0);
}

// ---- the players' spawn ------------------------------------------------------------------

TEST_F(LevelPlayTest, AFreshStartLoadsAndZeroesTheScoresAContinueDoesNot)
{
    GameRecord& g = game_Record;
    // Gives each field the spawn should touch, and those it should leave, a value that differs
    // from the expected result. It is called before each of the three spawns, since every spawn
    // uses up that state.
    auto dirty = [&g] {
        for (int p = 0; p < 2; ++p) {
            g.StatRows[p].Score = 500 + p;
            g.StatRows[p].Force = 40;
        }
        g.LevelCounter = 3;
        g.LivesAllowance = 1000;
        g.VersusMode = 1;
        g.OptionBits |= OPTION_SHOW_COUNTER;
        LevelComplete = 1;
        EnemySetupArm = 0;
        CarriedScore[0] = CarriedScore[1] = 77;
        ConfineBox = ConfineBoxRecord{1, 2, 3, 4, 5, 1};
    };
    dirty();
    StartLevel(1);
    EXPECT_EQ(level_Record.startPos[2], -31872);  // loaded
    EXPECT_EQ(g.ActiveLevelId, 1);
    // The fresh start replaces the 1000 from dirty with 9, while the continue below keeps 1000.
    // The pair shows which path ran.
    EXPECT_EQ(g.LivesAllowance, 9);
    EXPECT_EQ(g.VersusMode, 0);
    EXPECT_EQ(CarriedScore[0], 77);  // only level 6 forgets them
    EXPECT_EQ(g.StatRows[0].Score, 0);
    EXPECT_EQ(g.StatRows[1].Score, 0);

    // A continue: no load (level 5 has no files at all) and no new tuning.
    dirty();
    // Selects the continue. The spawn sets the flag back to 0, so it holds for one spawn and has
    // to be set again for the bonus level below.
    g.ContinueFlag = 1;
    g.DifficultyTuning[0] = 99;
    // Deliberately different from ActiveLevelId, which is 1: a load would have to look for level 5
    // and would change the active level.
    LevelId = 5;
    // A marker in the level record; a load or a clearing of the record would overwrite it.
    level_Record.startPos[2] = 1234;
    Quiet([] { game_SpawnPlayers(); });
    EXPECT_EQ(level_Record.startPos[2], 1234);
    EXPECT_EQ(g.ActiveLevelId, 1);
    EXPECT_EQ(g.LivesAllowance, 1000);
    EXPECT_EQ(g.VersusMode, 1);
    EXPECT_EQ(g.DifficultyTuning[0], 99);
    // Either way the level's own state starts afresh.
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(g.StatRows[p].Score, 0) << p;
    }
    EXPECT_EQ(g.LevelCounter, 0);
    EXPECT_EQ(g.ContinueFlag, 0u);
    EXPECT_EQ(g.OptionBits & OPTION_SHOW_COUNTER, 0u);
    EXPECT_EQ(LevelComplete, 0);
    EXPECT_EQ(EnemySetupArm, 1);
    EXPECT_EQ(ConfineBox.halfX, 0);
    EXPECT_EQ(ConfineBox.halfZ, 0);
    // The box is switched off here by zero half sizes and a cleared off field, yet the centre
    // written by dirty remains. Code that reads the centre must therefore check first that the box
    // is in use.
    EXPECT_EQ(ConfineBox.off, 0);
    EXPECT_EQ(ConfineBox.centreX, 1);  // the point keeps its value
    EXPECT_EQ(ConfineBox.second, 2);

    // Bonus level 14 closes the players into its area.
    dirty();
    g.ContinueFlag = 1;
    // Here the active level decides, not LevelId, because a continue does not take LevelId over.
    g.ActiveLevelId = 14;
    Quiet([] { game_SpawnPlayers(); });
    // Centre plus and minus half size gives x from 13824 to 16384 and z from -21964 to -18996.
    EXPECT_EQ(ConfineBox.centreX, 15104);
    EXPECT_EQ(ConfineBox.second, 0);
    EXPECT_EQ(ConfineBox.centreZ, -20480);
    EXPECT_EQ(ConfineBox.halfX, 1280);
    EXPECT_EQ(ConfineBox.halfZ, 1484);
    EXPECT_TRUE(ConfineBox.active());
    LevelId = 1;
}

// Runs level starts over levels and difficulties and compares the first five tuning bytes. Levels
// 6 and 15 share their rows, while levels 1 and 16 have their own.
TEST_F(LevelPlayTest, EachSpawnTakesItsDifficultyRow)
{
    struct Case {
        int level, difficulty;
        uint8_t row[5];
        bool easy;  // secret bit 17
    };
    const Case cases[] = {
        {1, 0, {4, 11, 13, 10, 10}, true}, {1, 1, {6, 9, 11, 10, 10}, false},
        {6, 0, {5, 11, 11, 11, 7}, true},  {6, 1, {7, 9, 9, 11, 7}, false},
        {15, 0, {5, 11, 11, 11, 7}, true}, {15, 1, {7, 9, 9, 11, 7}, false},
        {16, 0, {6, 10, 10, 8, 8}, true},  {16, 1, {8, 8, 8, 8, 8}, false},
        {1, 7, {6, 9, 11, 10, 10}, false},  // a damaged save plays as difficulty 1
    };
    for (const Case& c : cases) {
        game_Record.Difficulty = (uint8_t)c.difficulty;
        // A guard behind the five bytes of a row; it must still be 42 afterwards, so the copy may
        // not run past the row.
        game_Record.DifficultyTuning[5] = 42;
        // The bit is first put to the opposite of the expected result, so the test covers both
        // setting and clearing it.
        if (c.easy)
            game_ClearSecretBit(SECRET_EASY);
        else
            game_SetSecretBit(SECRET_EASY);
        // A carried score of 5 must survive each start but that of level 6, which puts it to 0.
        CarriedScore[0] = CarriedScore[1] = 5;
        StartLevel(c.level);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(game_Record.DifficultyTuning[i], c.row[i]) << c.level << "/" << c.difficulty << " byte " << i;
        EXPECT_EQ(game_Record.DifficultyTuning[5], 42);
        EXPECT_EQ(game_TestSecretBit(SECRET_EASY) != 0, c.easy) << c.level << "/" << c.difficulty;
        EXPECT_EQ(CarriedScore[0], c.level == 6 ? 0 : 5) << c.level;
    }
}

// Each case dirties the record as play would leave it and checks that mode 0 restores the
// defaults: 1000 lives allowance, 100 maximum health and 8 in every tuning byte. Mode flag 0x2
// alone gives two players here; 0x0 and 0x1 give one.
TEST_F(LevelPlayTest, ModeZeroReturnsToTheFrontEnd)
{
    struct Case {
        uint8_t modeFlags;
        uint8_t players;
    };
    for (const Case& c : {Case{0x0, 1}, Case{0x2, 2}, Case{0x1, 1}}) {
        game_Record.GameState = 6;
        game_Record.LivesAllowance = 3;
        game_Record.CharMaxHealth[5] = 160;
        std::memset(game_Record.DifficultyTuning, 0, sizeof game_Record.DifficultyTuning);
        save_Options.debugOverlay = 2;
        front_ModeFlags = c.modeFlags;
        game_InitMode(0);
        EXPECT_EQ(game_Record.GameState, 0);
        EXPECT_EQ(game_Record.PlayerCount, c.players) << int(c.modeFlags);
        EXPECT_EQ(game_Record.LivesAllowance, 1000);
        EXPECT_EQ(save_Options.debugOverlay, 0);
        EXPECT_EQ(game_Record.CharMaxHealth[5], 100);
        for (uint8_t t : game_Record.DifficultyTuning)
            EXPECT_EQ(t, 8);
    }
    // SetUp does not restore the mode flags, so they are cleared here for the tests that follow.
    front_ModeFlags = 0;
    // Modes other than 0 and 3 do nothing.
    game_Record.GameState = 6;
    game_InitMode(1);
    EXPECT_EQ(game_Record.GameState, 6);
}

// ---- the frame ---------------------------------------------------------------------------

TEST_F(LevelPlayTest, FramesOpenTheUnlocksAndAdvanceTheClockUnlessPaused)
{
    StartLevel(1);
    // Clears the pause bit, which the level start can leave set; the clock would stand still
    // otherwise.
    game_Record.OptionBits &= ~0x2000000u;
    const GameClockTicks t0 = GameClock;
    // Held unsigned so that adding 1 below is defined even at the top of the signed range.
    const uint32_t ticks = (uint32_t)LevelTicks;
    Frames(1);
    // SetUp cleared the flags, so this value comes from the single frame just run.
    EXPECT_EQ(UnlockFlags, 0x6ffu);
    // One frame adds 256 to the clock, so two frames add 512.
    EXPECT_EQ(GameClock, t0 + 256);
    EXPECT_EQ(LevelFrameCounter, 1u);
    EXPECT_EQ((uint32_t)LevelTicks, ticks + 1);
    EXPECT_EQ(LevelLive, 0);
    // Read after the first frame. The second frame toggles it once and the three paused ones three
    // times; four toggles bring it back to this value.
    const int32_t parity = FrameParity;
    Frames(1);
    EXPECT_EQ(LevelLive, 1);  // from the second frame
    EXPECT_NE(FrameParity, parity);
    EXPECT_EQ(GameClock, t0 + 512);

    // Paused frames still raise the frame counter, 1 + 1 + 3 = 5, while the clock stays at two
    // frames' worth.
    game_Record.OptionBits |= 0x2000000u;
    Frames(3);
    EXPECT_EQ(GameClock, t0 + 512);
    EXPECT_EQ(LevelFrameCounter, 5u);
    EXPECT_EQ(FrameParity, parity);  // toggled three times more
}

// A level left running for months: the tick count wraps at its top, as the
// core level's wobble that reads it expects.
TEST_F(LevelPlayTest, LevelTicksWrapPastTheirTop)
{
    StartLevel(1);
    game_Record.OptionBits &= ~0x2000000u;
    LevelTicks = INT32_MAX;
    Frames(1);
    EXPECT_EQ(LevelTicks, INT32_MIN);
    Frames(1);
    EXPECT_EQ(LevelTicks, INT32_MIN + 1);
    // LevelTicks is not part of SetUp, so the extreme value is taken away by hand.
    LevelTicks = 0;
}

TEST_F(LevelPlayTest, AnimationsStandStillWhilePausedAfterTheFirstTwoLiveFrames)
{
    StartLevel(1);
    // Without an animation player in use for the first object, the probe below would stay null in
    // every frame and prove nothing.
    ASSERT_NE(anim_Players[0].index, -1);
    game_Record.OptionBits |= 0x2000000u;
    // Frames 1 and 2 before the level is live, 3 and 4 its first live ones.
    for (int frame = 1; frame <= 6; ++frame) {
        // Used as a probe: the pointer is emptied before each frame, and a frame that animates the
        // object fills it again.
        actor_Objects[0].extraData = nullptr;
        Frames(1);
        const bool animated = actor_Objects[0].extraData != nullptr;
        EXPECT_EQ(animated, frame <= 4) << "frame " << frame;
    }
    // Six frames were run, but the count stands at 2, from frames 3 and 4. That count is what ends
    // the grace period under pause.
    EXPECT_EQ(LiveFrames, 2);
    game_Record.OptionBits &= ~0x2000000u;
    actor_Objects[0].extraData = nullptr;
    Frames(1);
    EXPECT_NE(actor_Objects[0].extraData, nullptr);
}

TEST_F(LevelPlayTest, LevelMusicStartsAgainInTheNextFrameOfPlay)
{
    struct Case {
        const char* what;
        uint8_t musicOn;
        // Each of the last three cases changes one condition and keeps the others, so a failure
        // names the condition that was ignored. A non-zero stream word or level 26 keeps the music
        // silent even with the option on.
        uint16_t stream;
        uint8_t level;
        bool plays;
    };
    const Case cases[] = {
        {"music on", 1, 0, 1, true},
        {"music off", 0, 0, 1, false},
        {"stream test word", 1, 7, 1, false},
        {"level 26", 1, 0, 26, false},
    };
    StartLevel(1);
    for (const Case& c : cases) {
        // Silence first, so music heard after the frame was started by that frame.
        Mix_HaltMusic();
        save_Options.musicOn = c.musicOn;
        game_Record.StreamTest[1] = c.stream;
        game_Record.ActiveLevelId = c.level;
        Frames(1);
        EXPECT_EQ(Mix_PlayingMusic() != 0, c.plays) << c.what;
        // A track that ended starts again in the very next frame.
        Mix_HaltMusic();
        Frames(1);
        EXPECT_EQ(Mix_PlayingMusic() != 0, c.plays) << c.what << ", after it ended";
    }
    game_Record.StreamTest[1] = 0;
    game_Record.ActiveLevelId = 1;
    // Outside play the frame leaves the music alone.
    Mix_HaltMusic();
    // Every other condition for music is met again at this point, so only the game state can keep
    // it silent.
    game_Record.GameState = 0;
    Frames(1);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    Mix_HaltMusic();
}

TEST_F(LevelPlayTest, TheStreetsLevelSeesLastFramesCamera)
{
    StartLevel(1);
    // A timed fixed view at a point that moves every frame, without glide.
    int32_t point[3] = {0, 0, 0};
    camera_SetFlags(CAM_FIXED_EYE);
    // The camera keeps a pointer to this local array, so it must be set back to null before the
    // test returns. The end time is the largest value, which keeps the view from running out.
    camera_State.timedPoint = point;
    camera_State.timedEnd = 0xFFFFFFFFu;
    camera_SetMode(4);
    for (int level : {1, 8}) {
        game_Record.ActiveLevelId = (uint8_t)level;
        for (int step = 1; step <= 3; ++step) {
            // The point as the previous frame saw it. Level 1 ends with 301, so in step 1 level 8
            // still shows -301 although the camera already stands at 108; its step 2 shows -108.
            const int32_t before = point[0];
            point[0] = 100 * step + level;
            Frames(1);
            const int32_t seen = level == 8 ? before : point[0];
            EXPECT_EQ(level_View.camera.negEye[0], -seen) << "level " << level << " step " << step;
            EXPECT_EQ(camera_State.position[0], point[0]);
        }
    }
    camera_State.timedPoint = nullptr;
    camera_SetMode(0);
}

// The level hooks run in every frame that goes on, the paused ones too: a
// warp set up before a pause is carried out at once.
TEST_F(LevelPlayTest, APendingWarpIsCarriedOutWhilePaused)
{
    StartLevel(1);
    Frames(1);
    game_Record.OptionBits |= OPTION_PAUSED;
    const BodyRecord& p1 = body_Table[0];
    // Read before the warp, as the shift is checked relative to where the player stood.
    const int32_t x0 = p1.positionInt.x;
    ai_Warp.offset[0] = 512;
    ai_Warp.offset[1] = ai_Warp.offset[2] = 0;
    ai_Warp.placementIndex = 7;
    // Requests the warp; the frame that carries it out sets this back to 0, so the offset is
    // applied once.
    ai_Warp.pending = 1;
    Frames(1);
    EXPECT_EQ(ai_Warp.pending, 0);
    EXPECT_EQ(body_Table[0].positionInt.x, x0 + 512);
    game_Record.OptionBits &= ~OPTION_PAUSED;
}

TEST_F(LevelPlayTest, AFrozenFrameOnlyPresentsUntilItIsStepped)
{
    StartLevel(1);
    game_Record.OptionBits &= ~0x2000000u;
    // One normal frame gives the reference values that the frozen frames are compared with.
    Frames(1);
    const GameClockTicks t0 = GameClock;
    const uint32_t frames0 = LevelFrameCounter;
    // The device's own frame index tells presenting apart from game progress: it moves on in a
    // frozen frame while clock and frame counter do not.
    const uint32_t presented0 = App().deviceRecord->frameIndex;
    FreezeFlag = 1;
    Frames(1);
    EXPECT_NE(App().deviceRecord->frameIndex, presented0);  // still presented
    Frames(1);
    EXPECT_EQ(GameClock, t0);
    EXPECT_EQ(LevelFrameCounter, frames0);
    // Two steps for three frames: the first two run and use up the count, the third is frozen
    // again. Hence two more frames and 2 * 256 = 512 on the clock.
    StepCount = 2;
    Frames(3);
    EXPECT_EQ(LevelFrameCounter, frames0 + 2);
    EXPECT_EQ(GameClock, t0 + 512);
    EXPECT_EQ(StepCount, 0);
    // Unfrozen, a pending step count still runs out.
    FreezeFlag = 0;
    StepCount = 3;
    Frames(1);
    EXPECT_EQ(StepCount, 2);
    EXPECT_EQ(LevelFrameCounter, frames0 + 3);

    // The console commands that would drive it.
    char help[] = "?";
    // The command takes writable strings, so the word lives in an array and not in a literal.
    char* words[] = {help};
    int32_t ints[] = {0};
    // A question mark asks for help: text is printed, which Quiet swallows, and neither the freeze
    // flag nor the step count may change.
    Quiet([&] {
        game_PauseCommand(1, words, ints, nullptr);
        game_StepCommand(1, words, ints, nullptr);
    });
    EXPECT_EQ(FreezeFlag, 0);
    EXPECT_EQ(StepCount, 2);
    // Without arguments the command toggles: it freezes here and the same call further down
    // unfreezes.
    game_PauseCommand(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(FreezeFlag, 1);
    // No argument means one step, and it replaces the 2 still pending instead of adding to it. The
    // 5 below replaces it likewise.
    game_StepCommand(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(StepCount, 1);
    char five[] = "5";
    char* fiveWords[] = {five};
    int32_t fiveInts[] = {5};
    game_StepCommand(1, fiveWords, fiveInts, nullptr);
    EXPECT_EQ(StepCount, 5);
    game_PauseCommand(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(FreezeFlag, 0);
}

// ---- the out-of-area rule ---------------------------------------------------------------

class OutOfAreaTest : public LevelPlayTest {
public:
    // Points into the shared body table, at the record of the first player.
    BodyRecord* body = &body_Table[0];

    // Builds one player by hand from emptied tables, without loading a level. Actor, object and
    // body are linked to each other, since the rule is given a body and also depends on the state
    // of the actor and the object. Some tests call this again within their loops to start each
    // case afresh.
    void SetUp() override
    {
        LevelPlayTest::SetUp();
        Quiet([] { game_InitLevelFromMenu(); });
        actor_Slots[0].slot = 0;
        actor_Slots[0].object = &actor_Objects[0];
        actor_Objects[0].index = 0;
        actor_Objects[0].links[LINK_ACTOR] = &actor_Slots[0];
        actor_Objects[0].links[LINK_BODY] = body;
        // Has to come before the line that sets the body's object, which it would wipe out.
        std::memset(body, 0, sizeof *body);
        body->object = &actor_Objects[0];
        game_Record.ActiveLevelId = 1;
        LevelLive = 1;
        // With an identity view the body's position can be projected by hand: (0, -96, 1000) lands
        // at 320 + 0 and 240 + 460 * 0 / 1000, the middle of the screen.
        util_IdentityMatrix(&ViewRegisters);
        // A level start's pulse, taken while the player is in view.
        LevelResetPulse = 1;
        OnScreen();
        Rule();
        Rule();
        // Beeps counts all channels, so sounds still playing from before would spoil the count.
        Mix_HaltChannel(-1);
    }
    void TearDown() override
    {
        Mix_HaltChannel(-1);
        LevelPlayTest::TearDown();
    }
    // The console screen has x = 320 + 460 x / z and y = 240 + 460 (y + 96) / z.
    void OnScreen() { body->positionInt = {0, -96, 1000}; }
    // Projected to (-140, 240): the marker clamps to (24, 284) with alpha 91.
    void OffScreen() { body->positionInt = {-1000, -96, 1000}; }
    // One call stands for one frame of the rule. The default green has no red in it, so Red tells
    // the player's colour (0) from the white of a warning (1).
    void Rule(uint32_t colour = 0x00FF00)
    {
        App().quadCount = 0;  // this call's primitives alone
        level_OutOfAreaRule(body, colour);
    }
    void Rules(int n)
    {
        for (int i = 0; i < n; ++i)
            Rule();
    }
    // The number of channels playing, which equals the number of sounds started only while none
    // has ended. The two-second sounds last longer than these loops need.
    static int Beeps() { return Mix_Playing(-1); }
    // The rule kills by raising this option bit, not by changing the actor directly as far as the
    // test looks.
    static bool Dead() { return (game_Record.OptionBits & 0x20u) != 0; }
    static float Red(int vertex) { return App().quadVertices[vertex].colour[0]; }
};

TEST_F(OutOfAreaTest, APlayerHeldOffScreenIsWarnedAndKilledAtTheSixthWarning)
{
    OffScreen();
    // The first warning comes with call 240 and the next ones 60 calls apart: 300, 360, 420 and
    // 480. The death follows at call 540.
    Rules(239);
    EXPECT_EQ(Beeps(), 0);
    EXPECT_EQ(Red(0), 0.0f);  // the arrow in the player's colour
    Rule();
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(Red(0), 1.0f);  // white in the warning's frame
    for (int warning = 2; warning <= 5; ++warning) {
        Rules(59);
        EXPECT_EQ(Beeps(), warning - 1) << "before warning " << warning;
        Rule();
        EXPECT_EQ(Beeps(), warning) << "warning " << warning;
        EXPECT_FALSE(Dead());
    }
    // Completes 240 + 5 * 60 = 540 calls.
    Rules(60);
    EXPECT_EQ(Beeps(), 6);  // the sixth is no warning but the player's death cry
    EXPECT_TRUE(Dead());
}

TEST_F(OutOfAreaTest, TheCountStartsAgainOnScreenInACutsceneZoneOrAtALevelStart)
{
    struct Case {
        const char* what;
        // Plain function pointer, so the lambdas cannot capture; the fixture is passed in for the
        // case that moves the player.
        void (*between)(OutOfAreaTest*);
    };
    const Case cases[] = {
        {"back on screen", [](OutOfAreaTest* t) { t->OnScreen(); }},
        {"cutscene zone", [](OutOfAreaTest*) { level_Record.zones[0].flags = 0x400; }},
        {"level start", [](OutOfAreaTest*) { LevelResetPulse = 1; }},
    };
    for (const Case& c : cases) {
        SetUp();
        OffScreen();
        // Short of the 240 needed for a warning. If the interruption did not restart the count,
        // the second 200 would carry it past 240 and sound a warning.
        Rules(200);
        c.between(this);
        Rule();
        // Ends the cutscene zone again, so the count can run in that case too; for the other cases
        // it changes nothing.
        level_Record.zones[0].flags = 0;
        OffScreen();
        Rules(200);
        EXPECT_EQ(Beeps(), 0) << c.what;
        // 200 + 40 reaches 240 calls since the interruption, so the first warning is due by now.
        Rules(40);
        EXPECT_EQ(Beeps(), 1) << c.what;
        Mix_HaltChannel(-1);
    }
    // Held in a cutscene zone nothing counts and no arrow is drawn.
    SetUp();
    level_Record.zones[0].flags = 0x400;
    OffScreen();
    Rules(400);
    EXPECT_EQ(Beeps(), 0);
    EXPECT_EQ(App().quadCount, 0);
    level_Record.zones[0].flags = 0;
}

TEST_F(OutOfAreaTest, LevelTwelveDrawsTheArrowWithoutWarnings)
{
    game_Record.ActiveLevelId = 12;
    OffScreen();
    // Past the 540 calls that kill a player in level 1.
    Rules(700);
    EXPECT_EQ(Beeps(), 0);
    EXPECT_FALSE(Dead());
    EXPECT_EQ(App().quadCount, 1);
}

TEST_F(OutOfAreaTest, SkippedOnTheCouncilBeforeTheLevelIsLiveAndForPlayersOutOfPlay)
{
    struct Case {
        const char* what;
        void (*set)();
    };
    const Case cases[] = {
        {"council", [] { game_Record.ActiveLevelId = 0; }},
        {"not live", [] { LevelLive = 0; }},
        {"free slot", [] { actor_Slots[0].slot = -1; }},
        {"gone", [] { actor_Objects[0].flagWord |= OBJECT_GONE; }},
        {"dead", [] { actor_Slots[0].flags |= 0x40000; }},
        {"dying", [] { actor_Slots[0].flags |= 0x200; }},
    };
    for (const Case& c : cases) {
        // Rebuilds the player, so the conditions of the cases do not add up.
        SetUp();
        OffScreen();
        c.set();
        // More than 240 calls, so a rule that still ran would have sounded a warning and drawn its
        // arrow.
        Rules(300);
        EXPECT_EQ(Beeps(), 0) << c.what;
        EXPECT_EQ(App().quadCount, 0) << c.what;
    }
}

TEST_F(OutOfAreaTest, TheArrowPointsAtAPlayerLeftOfTheScreen)
{
    OffScreen();
    Rule(0x123456);
    nu_perol& app = App();
    ASSERT_EQ(app.quadCount, 1);
    struct Expected {
        float x, y;
        // Example for the blended vertex: red 0x12 is 18, and 18 + (255 - 18) * 37 / 256 is 52, or
        // 0x34. Green and blue give 0x51 and 0x6E in the same way.
        uint32_t colour;  // 0xAARRGGBB
    };
    // D = (-30, -8), a = -48, b = -12; the tip blended 37/256 towards white.
    const Expected expected[4] = {
        {-21, 269, 0xFF123456u},
        {-8, 278, 0x00000000u},
        {24, 284, 0x0034516Eu},
        {-27, 283, 0xFF123456u},
    };
    for (int i = 0; i < 4; ++i) {
        const GpuVertex& v = app.quadVertices[i];
        // Turns clip space back into console pixels, undoing x * 0.0035 * 0.6666667 - 1 and 1 - y
        // * 0.0035 * 1.16. For the vertex at (24, 284) the stored position is about (-0.944,
        // -0.153). The y term is reversed because screen y grows downwards.
        const float x = (v.position[0] + 1.0f) / (0.0035f * 0.6666667f);
        const float y = (1.0f - v.position[1]) / (0.0035f * 1.16f);
        EXPECT_NEAR(x, expected[i].x, 1e-3) << "vertex " << i;
        EXPECT_NEAR(y, expected[i].y, 1e-3) << "vertex " << i;
        EXPECT_FLOAT_EQ(v.position[2], 0.0001f);
        const uint32_t c = expected[i].colour;
        EXPECT_FLOAT_EQ(v.colour[0], (float)((c >> 16) & 0xff) / 255.0f) << "vertex " << i;
        EXPECT_FLOAT_EQ(v.colour[1], (float)((c >> 8) & 0xff) / 255.0f) << "vertex " << i;
        EXPECT_FLOAT_EQ(v.colour[2], (float)(c & 0xff) / 255.0f) << "vertex " << i;
        EXPECT_FLOAT_EQ(v.colour[3], (float)(c >> 24) / 255.0f) << "vertex " << i;
    }
    // In view nothing is drawn.
    OnScreen();
    Rule();
    EXPECT_EQ(app.quadCount, 0);
}

// ---- the overhead bars -------------------------------------------------------------------

class OverheadBarsTest : public LevelPlayTest {
public:
    void SetUp() override
    {
        LevelPlayTest::SetUp();
        Quiet([] { game_InitLevelFromMenu(); });
        // The bars are drawn with this image entry, so a material is put there by hand; no
        // front-end images are loaded in this set-up.
        Quiet([] { FrontImageTable[249] = host_CreateMaterialHandle(nullptr, 16, 0); });
        ASSERT_NE(FrontImageTable[249], nullptr);
        game_Record.ActiveLevelId = 1;
        save_Options.hudMode = 2;
        util_IdentityMatrix(&ViewRegisters);
        game_SetDefaults();  // bar lengths 25
        // Slot 0 is the player and slot 2 an enemy, both at half health and full force.
        for (int slot : {0, 2}) {
            ActorRecord& a = actor_Slots[slot];
            a.slot = slot;
            a.statRow = (int16_t)slot;
            a.type = slot == 0 ? 0 : 20;
            game_SetMaxHealth(slot, 100);
            game_SetHealth(slot, 50);
            game_SetMaxForce(slot, 100);
            game_SetForce(slot, 100);
        }
    }
    void TearDown() override
    {
        // The table outlives the fixture, so the test's material is taken out of it.
        FrontImageTable[249] = nullptr;
        LevelPlayTest::TearDown();
    }
    // The quads of one actor's bars at a depth straight ahead.
    int Bars(int slot, int depth)
    {
        // Reset first, so the returned count belongs to this one call.
        App().quadCount = 0;
        const int32_t at[3] = {0, 0, depth};
        actor_DrawHealthBar(&actor_Slots[slot], at);
        return App().quadCount;
    }
    // A quad has four vertices, so quad * 4 is its first one. Quad 0 is a cap and quad 1 the fill.
    float Alpha(int quad) { return App().quadVertices[quad * 4].colour[3]; }
};

TEST_F(OverheadBarsTest, BarsFadeWithDepthAndVanishFar)
{
    // An enemy: cap, fill, cap.
    EXPECT_EQ(Bars(2, 3060), 0);  // the shade reaches 255
    EXPECT_EQ(Bars(2, 3059), 0);  // its weight is 0
    EXPECT_EQ(Bars(2, 0), 0);     // behind the eye
    ASSERT_EQ(Bars(2, 2000), 3);
    const float far = Alpha(1);
    // Just inside 768, the depth from which the shade stops growing stronger; the check at 200 has
    // to give the same alpha.
    ASSERT_EQ(Bars(2, 767), 3);
    const float near = Alpha(1);
    ASSERT_EQ(Bars(2, 200), 3);
    EXPECT_EQ(Alpha(1), near);  // nearer than 768 the shade stays at its strongest
    EXPECT_GT(near, far);
    EXPECT_FLOAT_EQ(near, 189.0f / 255.0f);  // weight 190 as the fill's alpha
    // 189 * 224 / 256 is 165.375, cut to 165.
    EXPECT_FLOAT_EQ(Alpha(0), 165.0f / 255.0f);  // the caps at 224/256 of it
    EXPECT_EQ(FrontImageTable[249]->drawMode, 2);
    // Nothing of an empty health bar but its caps.
    game_SetHealth(2, 0);
    EXPECT_EQ(Bars(2, 1000), 2);
}

TEST_F(OverheadBarsTest, TheLayoutDecidesWhoseBarsAreOverhead)
{
    struct Case {
        uint8_t layout, hudHide;
        uint32_t flags2;
        // Expected quad counts: 3 for one bar with its two caps, 6 for health and force together.
        int player, enemy;
    };
    const Case cases[] = {
        {2, 0, 0, 0, 3},     // the players' bars are on the HUD
        {1, 0, 0, 6, 3},     // health and force over the player
        {1, 0, 0x10, 3, 3},  // an immortal player: force only
        {0, 0, 0, 0, 0},
        {1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        save_Options.hudMode = c.layout;
        game_Record.HudHide = c.hudHide;
        actor_Slots[0].flags2 = c.flags2;
        EXPECT_EQ(Bars(0, 1000), c.player) << (int)c.layout << " " << c.flags2;
        EXPECT_EQ(Bars(2, 1000), c.enemy) << (int)c.layout;
    }
    game_Record.HudHide = 0;
    save_Options.hudMode = 1;
    game_Record.ActiveLevelId = 0;  // the council shows none
    EXPECT_EQ(Bars(2, 1000), 0);
}

// The HUD's rectangles: corners truncated, the colour read as 0xAARRGGBB
// (the sprite queue takes red in the low byte); the half-alpha one keeps
// only the RGB.
TEST_F(OverheadBarsTest, ScreenRectsTruncateTheCornersAndReadTheColourAsARGB)
{
    struct Case {
        bool halfAlpha;
        float x, y, w, h;
        uint32_t colour;
        // In the first case the right edge is 10.7 + 30.6 = 41.3, cut to 41, and the bottom 20.2 +
        // 5.5 = 25.7, cut to 25. The sum is truncated, not its parts, which would give 40.
        ScreenRect rect;
        float rgba[4];
    };
    const Case cases[] = {
        {false, 10.7f, 20.2f, 30.6f, 5.5f, 0x80FF0000u, {10, 20, 41, 25}, {1, 0, 0, 128.0f / 255.0f}},
        {false, 0, 0, 4, 4, 0xFF0000FFu, {0, 0, 4, 4}, {0, 0, 1, 1}},
        {true, 2, 3, 10, 10, 0x1000FF00u, {2, 3, 12, 13}, {0, 1, 0, 127.0f / 255.0f}},
    };
    for (const Case& c : cases) {
        // Leaves the queue empty, so the single entry checked below is the rectangle just drawn.
        App().spriteQueue.clear();
        if (c.halfAlpha) {
            // Takes its alpha from the function and not from the colour: the 0x10 in the third
            // case is dropped and 127 / 255 comes out.
            game_DrawHalfAlphaRect(c.x, c.y, c.w, c.h, c.colour);
        } else {
            const float at[2] = {c.x, c.y};
            actor_DrawScreenRect(at, c.w, c.h, c.colour);
        }
        ASSERT_EQ(App().spriteQueue.size(), 1u) << std::hex << c.colour;
        const SpriteRecord& r = App().spriteQueue[0];
        EXPECT_EQ(r.hasSource, 0);
        EXPECT_EQ(r.destination.left, c.rect.left);
        EXPECT_EQ(r.destination.top, c.rect.top);
        EXPECT_EQ(r.destination.right, c.rect.right);
        EXPECT_EQ(r.destination.bottom, c.rect.bottom);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(r.colour[i], c.rgba[i]) << std::hex << c.colour << " channel " << i;
    }
    App().spriteQueue.clear();
}

// Attaching a move table silences the sword-hit sounds built into the moves
// (same length, first character "0") and sets the behaviour slots.
TEST(MoveTableTest, HitSoundsAreSilencedAndBehaviourSlotsSet)
{
    // The names cover near misses: "sabrhi" lacks the last letter and "hitsabr" has the parts
    // reversed, so both stay. The behaviour starts as 9 in the file and changes through the flags:
    // 0x100000 gives 1, 0x10 gives 2, and both together give 2.
    struct Case {
        uint32_t flags;
        const char *sound0, *sound1;
        const char *after0, *after1;
        int32_t behaviour;
    };
    const Case cases[] = {
        {0, "sabrhit7", "keshhit", "0abrhit7", "0eshhit", 9},
        {0x100000, "sabrhi", "hitsabr", "sabrhi", "hitsabr", 1},
        {0x10, "swing", "keshhit3", "swing", "0eshhit3", 2},
        {0x100010, "", "", "", "", 2},  // the later rule wins
    };
    // The smallest set that can be written: one bone and one animation of a single frame. The
    // moves are what the test is about.
    AnimSetSpec spec;
    spec.boneCount = 1;
    spec.anims.resize(1);
    spec.anims[0].frames.push_back(Pose{{0, 0, 0, 0}, {0, 0, 0, 0}});
    for (const Case& c : cases) {
        MoveSpec m;
        // Numbers the moves in the order of the cases, so that move i can be compared with case i.
        m.moveNumber = (uint16_t)spec.moves.size();
        m.flags = c.flags;
        m.trigger0 = c.sound0;
        m.trigger1 = c.sound1;
        m.behaviour = 9;
        spec.moves.push_back(m);
    }
    AnimSetFiles files = WriteAnimSet(spec);
    ActorRecord actor{};
    // A null table is accepted and leaves the actor without moves.
    actor_LoadEventTable(&actor, nullptr);
    EXPECT_EQ(actor.moveTable, nullptr);
    actor_LoadEventTable(&actor, files.set.data() + 4);
    ASSERT_EQ(actor.moveCount, (int32_t)std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const MoveRecord& m = actor.moveTable[i];
        // A name such as "0abrhit7" fills all 8 characters and leaves no room for a terminating
        // zero, so the length is limited with strnlen.
        const char* names = (const char*)m.bytes + 28;  // two names of 8 characters
        EXPECT_EQ(std::string(names, strnlen(names, 8)), cases[i].after0) << i;
        EXPECT_EQ(std::string(names + 8, strnlen(names + 8, 8)), cases[i].after1) << i;
        // Puts the 32-bit slot together from single bytes, lowest first. The top byte is made
        // unsigned before the shift, because shifting it into the sign bit of an int is best
        // avoided.
        const int32_t slot = (int32_t)(m.bytes[64] | m.bytes[65] << 8 | m.bytes[66] << 16 | (uint32_t)m.bytes[67] << 24);
        EXPECT_EQ(slot, cases[i].behaviour) << i;
    }
}

}  // namespace
