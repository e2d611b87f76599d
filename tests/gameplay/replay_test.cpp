// The replay: the main loop on a level of written files, headless, for a
// fixed number of passes with scripted pads; then a digest of the game's
// tables (records without their pointers, the game record, the random
// state). Two runs in one process must agree, and each build writes its
// digest to replay/<case>.digest beside the tests, which `make test`
// compares between the normal and the sanitizer build.
#include "win32/win32.h"

#include "d3d/d3dapp.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "actor.h"
#include "actor_hit.h"
#include "ai.h"
#include "host/registry.h"
#include "anim.h"
#include "body.h"
#include "body_sweep.h"
#include "camera.h"
#include "combo.h"
#include "effects.h"
#include "filesys.h"
#include "frontend/bodydraw.h"
#include "frontend/effect.h"
#include "frontend/select.h"
#include "frontend/gfx.h"
#include "frontend/lang.h"
#include "frontend/menu.h"
#include "frontend/screens.h"
#include "frontend/ui.h"
#include "frontend/ui_testing.h"
#include "game.h"
#include "heap.h"
#include "host/pad.h"
#include "host/save.h"
#include "host/sound.h"
#include "host/texture.h"
#include "level.h"
#include "levelfile.h"
#include "loader.h"
#include "maths.h"
#include "matrix.h"
#include "memory.h"
#include "model.h"
#include "poison.h"
#include "powerup.h"
#include "roster.h"
#include "force.h"
#include "shot.h"
#include "support/effect_files.h"
#include "support/images.h"
#include "support/aiscript.h"
#include "support/headless_game.h"
#include "support/level_tree.h"
#include "support/menu_replay.h"
#include "support/replay_digest.h"
#include "support/second_pad.h"
#include "support/sample_game_test.h"
#include "support/tempdir.h"
#include "vehicle.h"
#include "wHook.h"
#include "support/printed_text.h"

namespace {

constexpr int kEnemyModel = kHeadlessEnemyModel;
// Where the waiting placement stands.
constexpr const int32_t (&kAhead)[3] = kHeadlessAhead;
// Beside the start: three enemies that join the group attack on a player
// who comes near them.
constexpr int32_t kPack[3] = {128 - 1100, 512, -31872 + 300};
// On the marsh: just short of its keep-out box (z 8100 .. 9000).
constexpr int32_t kMarshStart[3] = {-31000, 4096, 7800};
// The streets level's flying platform and the spinning blades.
constexpr int kPlatformModel = kStreetsPlatformModel;
constexpr int kBladesModel = kStreetsBladesModel;


// The levels the replay plays, level 1 first.
struct ReplayLevel {
    const char* name;
    int level;
    // The players' start: x of each, z, the floor's height and the heading.
    int32_t startX[2];
    int32_t startZ;
    float ground;
    int16_t heading;
};
const ReplayLevel kLevels[] = {
    {"feyl", 1, {512, 768}, -32000, 4352.0f, 2048},  // the first level's start: height 17, two columns over
    // The core's players start in its maze, at height 10.
    {"shaft", 10, {17152, 17408}, -17920, 2560.0f, 2048},
};
// One level of each kind of level handler beyond those above: the three
// bonus rules, a timed training challenge, the arena, and the streets (no
// handler; its view follows the level update). Their trees are written as
// the replay levels' are; they play the plain scenarios.
const ReplayLevel kHandlerLevels[] = {
    {"mini1", 11, {0, 256}, -32000, 512.0f, 2048},   {"mini2", 12, {0, 256}, -32000, 512.0f, 2048},
    {"mini3", 13, {0, 256}, -32000, 512.0f, 2048},   {"challenge", 17, {0, 256}, -32000, 512.0f, 2048},
    {"arena", 25, {5632, 5632}, -30976, 512.0f, 2048}, {"streets", 8, {0, 256}, kStreetsStartZ, 512.0f, 2048},
};
// Levels with rules of their own, each played by its own scenario.
const ReplayLevel kRuleLevels[] = {
    {"marsh", 2, {kMarshStart[0], kMarshStart[0] + 256}, kMarshStart[2], (float)kMarshStart[1], 2048},
    {"training", 19, {0, 256}, -32000, 512.0f, 2048},
    {"arena", 25, {5632, 5632}, -30976, 512.0f, 2048},  // player 2 two rows nearer
    {"streets", 8, {0, 256}, kStreetsStartZ, 512.0f, 2048},
};
// Beside player 1's start on every replay level: a launch cell to the north
// (a pad, or the lift shaft on the shaft level).
constexpr int kLaunchColumn = 128, kLaunchRow = 3;
// Two cells to the side of player 1's start: a wall on their +x face,
// across the rows of the start.
constexpr int kWallColumn = 130;
constexpr float kWallX = (float)(0x8000 - 256 * kWallColumn + 128 + 128);

// The trees of the levels above are laid out about the common start (x 0,
// z -32000, height 2); a level whose players start elsewhere has its tree
// moved by the distance, and the scenarios' points with it (whole cells).
struct Shift {
    int32_t x = 0, y = 0, z = 0;
};
Shift ShiftOf(const ReplayLevel& l)
{
    for (const ReplayLevel& k : kLevels)
        if (k.level == l.level && std::strcmp(k.name, l.name) == 0)
            return {l.startX[0], (int32_t)l.ground - 512, l.startZ + 32000};
    return {};
}
// The shift of the level in play (none on the trees written otherwise).
Shift gShift;

// A key held from one pass until the next step.
struct KeyStep {
    int pass;
    SDL_Scancode key;  // SDL_SCANCODE_UNKNOWN: all keys up
    SDL_Scancode key2 = SDL_SCANCODE_UNKNOWN;  // a second key held with it
};

const SDL_Scancode kUp = SDL_SCANCODE_UNKNOWN;

// A controller button (SDL's numbering) held from one pass until the next
// step; -1: all up.
struct ButtonStep {
    int pass;
    int button;
};

// Keys of a list whose passes count from 0, as the scenarios count them
// (from 1).
std::vector<KeyStep> FromZero(const KeyStep* keys, int count)
{
    std::vector<KeyStep> all(keys, keys + count);
    for (KeyStep& k : all)
        ++k.pass;
    return all;
}

// A level finished with a score: the tally counts it, confirm presses step
// through its boxes (taking what is offered), and it goes on to the next
// level's load screen.
constexpr int kTallyPasses = 420;
struct TallyKeys {
    KeyStep k[2 + 2 * 90]{};
    constexpr TallyKeys()
    {
        k[0] = {2, SDL_SCANCODE_RETURN};
        k[1] = {3, SDL_SCANCODE_UNKNOWN};
        for (int i = 0; i < 90; ++i) {
            k[2 + 2 * i] = {40 + 4 * i, SDL_SCANCODE_RETURN};
            k[3 + 2 * i] = {42 + 4 * i, SDL_SCANCODE_UNKNOWN};
        }
    }
};
constexpr TallyKeys kTallyKeys;
struct TallySeen {
    std::vector<int> states;
    int loadScreenPass = -1;
} gTallySeen;
void WatchTally(int pass)
{
    TallySeen& s = gTallySeen;
    if (pass == 0)
        s = TallySeen{};
    if (pass == 20) {
        game_SetScore(0, 20000);
        LevelComplete = 1;
    }
    const uint16_t top = front_TopScreen();
    if (top == SCREEN_TALLY && (s.states.empty() || s.states.back() != front_Tally.state))
        s.states.push_back(front_Tally.state);
    if (s.loadScreenPass < 0 && top == SCREEN_LEVEL_LOAD && !s.states.empty())
        s.loadScreenPass = pass;
    // Held on the load screen.
    if (s.loadScreenPass >= 0)
        front_LoadFade = -256;
}
void TallyReached()
{
    const TallySeen& s = gTallySeen;
    std::string trace;
    for (int st : s.states)
        trace += std::to_string(st) + " ";
    ASSERT_FALSE(s.states.empty());
    EXPECT_EQ(s.states.front(), 0) << trace;
    EXPECT_EQ(s.states.back(), 3) << trace;
    // Both boxes of level 1 open: the combo award and the energy award, each
    // closed by taking its first row.
    EXPECT_EQ(trace, "0 9 6 10 7 11 1 3 ");
    const CharacterProgressRecord& p = CharacterProgress[game_Record.PlayerCharacter[0]];
    EXPECT_EQ(p.healthUpgrades + p.forceUpgrades, 1);
    EXPECT_GE(s.loadScreenPass, 0) << trace;
    EXPECT_EQ(front_TopScreen(), SCREEN_LEVEL_LOAD);
    EXPECT_EQ(LevelId, 2);
    EXPECT_EQ(game_Record.GameState, 1);
}

// The texts drawn in a pass, recorded while a rules case runs.
std::vector<std::string> gPassTexts;
void RecordPassText(const UiTextCall& call)
{
    gPassTexts.push_back(PrintedText(call));
}
bool PassShowed(const char* text)
{
    bool shown = false;
    for (const std::string& t : gPassTexts)
        shown = shown || t == text;
    gPassTexts.clear();
    return shown;
}

// The marsh: player 1 starts beside the keep-out box and runs into it; the
// box puts the body back at its edge in every frame.
const KeyStep kRunIntoBox[] = {{2, SDL_SCANCODE_RETURN}, {3, SDL_SCANCODE_UNKNOWN}, {20, SDL_SCANCODE_S}};
constexpr int kMarshPasses = 120;
struct MarshSeen {
    float x[kMarshPasses], y[kMarshPasses], z[kMarshPasses];
} gMarsh;
void MarshSetup()
{
    game_ClearProgressTables();
    Checkpoint.stored = 1;
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < 3; ++i)
            Checkpoint.point[p][i] = (int16_t)(kMarshStart[i] + (i == 0 ? 256 * p : 0));
}
void WatchMarsh(int pass)
{
    // A fresh level start forgets the check point: player 1 is put there.
    if (pass == 0)
        actor_SetPosition(&actor_Slots[0], kMarshStart[0], kMarshStart[1], kMarshStart[2]);
    gMarsh.x[pass] = body_Table[0].position.x;
    gMarsh.y[pass] = body_Table[0].position.y;
    gMarsh.z[pass] = body_Table[0].position.z;
}
void MarshHeld()
{
    const MarshSeen& s = gMarsh;
    EXPECT_EQ(game_Record.ActiveLevelId, 2);
    EXPECT_EQ(s.z[19], (float)kMarshStart[2]);
    // It ran on the box's floor up to the edge and stays there.
    int reached = -1;
    for (int i = 20; i < kMarshPasses && reached < 0; ++i)
        if (s.z[i] >= 8100.0f)
            reached = i;
    ASSERT_GT(reached, 20) << s.z[kMarshPasses - 1];
    EXPECT_GT(s.z[reached - 1], (float)kMarshStart[2]);
    for (int i = reached; i < kMarshPasses; ++i) {
        ASSERT_EQ(s.z[i], 8100.0f) << i;
        EXPECT_GE(s.y[i], 4080.0f) << i;
    }
    EXPECT_NE(s.x[kMarshPasses - 1], 0.0f);
}

// Training level 19: the placement's script sets the objective bit; the
// rule shows "Objective Complete!" for 254 frames, then the level ends.
constexpr int kTrainingPasses = 330;
struct TrainingSeen {
    int bitSet = -1, shownFirst = -1, shown = 0, ended = -1;
    bool immortal = false;
} gTraining;
void TrainingSetup()
{
    game_ClearProgressTables();
    gTraining = TrainingSeen{};
    gPassTexts.clear();
    ui_TextRecorder = RecordPassText;
    lang_SelectLanguage(0);  // the texts as game main loads them
}
void WatchTraining(int pass)
{
    TrainingSeen& s = gTraining;
    if (s.bitSet < 0 && game_TestSecretBit(25))
        s.bitSet = pass;
    if (PassShowed("Objective Complete!")) {
        if (s.shownFirst < 0)
            s.shownFirst = pass;
        ++s.shown;
        s.immortal = s.immortal || (actor_Slots[0].flags2 & ACTOR2_IMMORTAL);
    }
    if (s.ended < 0 && game_Record.GameState != 6 && pass > 10)
        s.ended = pass;
    if (pass == kTrainingPasses - 1)
        ui_TextRecorder = nullptr;
}
void TrainingWon()
{
    const TrainingSeen& s = gTraining;
    ASSERT_GT(s.bitSet, 0);
    EXPECT_EQ(s.shownFirst, s.bitSet + 1);
    EXPECT_EQ(s.shown, 254);
    EXPECT_TRUE(s.immortal);
    EXPECT_FALSE(actor_Slots[0].flags2 & ACTOR2_IMMORTAL);
    // Secret bit 1 in the frame after the message, the level complete in
    // the next pass: on to level 20.
    EXPECT_GT(s.ended, s.shownFirst + 254);
    EXPECT_LE(s.ended, s.shownFirst + 257);
    EXPECT_EQ(LevelId, 20);
}

// The arena, two players: when the deaths reach the allowance the match is
// over; equal scores show "DRAW!!!" while the countdown runs, then the game
// is over.
constexpr int kArenaPasses = 320;
constexpr int kArenaEnd = 40;
struct ArenaSeen {
    int shown = 0, gameOver = -1;
} gArena;
void ArenaSetup()
{
    game_ClearProgressTables();
    gArena = ArenaSeen{};
    gPassTexts.clear();
    ui_TextRecorder = RecordPassText;
    lang_SelectLanguage(0);  // the texts as game main loads them
}
void WatchArena(int pass)
{
    if (pass == kArenaEnd)
        game_Record.DeathCount = 2;
    gArena.shown += PassShowed("DRAW!!!");
    if (gArena.gameOver < 0 && game_Record.GameState == 9)
        gArena.gameOver = pass;
    if (pass == kArenaPasses - 1)
        ui_TextRecorder = nullptr;
}
void ArenaOver()
{
    EXPECT_EQ(gArena.shown, 254);
    EXPECT_GT(gArena.gameOver, kArenaEnd + 254);
    EXPECT_LE(gArena.gameOver, kArenaEnd + 258);
}

// The streets: the platform's script offers it and player 1, standing
// within 256, boards; holding left from pass 60 turns it to 3200 and no
// further. The blades spin 96 a frame until a switch marks them on pass 40,
// then slow to a stop.
constexpr int kStreetsPasses = 240;
constexpr int kStreetsLeft = 60;
const KeyStep kStreetsKeys[] = {{2, SDL_SCANCODE_RETURN}, {3, kUp}, {kStreetsLeft, SDL_SCANCODE_LEFT}};
struct StreetsSeen {
    int platform = -1, blades = -1, boardedAt = -1;
    int32_t heading[kStreetsPasses];
    int32_t bladeHeading[kStreetsPasses];
} gStreets;
int FindType(int type)
{
    for (int s = 2; s < ACTOR_SLOTS; ++s)
        if (actor_Present(&actor_Slots[s]) && actor_Slots[s].type == type)
            return s;
    return -1;
}
void StreetsSetup()
{
    gStreets = StreetsSeen{};
    std::memset(PlatformRider, 0, sizeof PlatformRider);
    std::memset(PlatformState, 0, sizeof PlatformState);
    PlatformSound = 0;
    StreetsCountdown = 0;
}
void WatchStreets(int pass)
{
    StreetsSeen& s = gStreets;
    if (s.platform < 0)
        s.platform = FindType(kPlatformModel);
    if (s.blades < 0)
        s.blades = FindType(kBladesModel);
    if (s.blades >= 0) {
        ActorRecord& b = actor_Slots[s.blades];
        // A switch stops the blades nearest it.
        if (pass == 40)
            actor_MarkNearestKind76(actor_GetPosition(&b));
        s.bladeHeading[pass] = body_Table[s.blades].angles[1];
    }
    if (s.boardedAt < 0 && PlatformRider[0] != 0)
        s.boardedAt = pass;
    s.heading[pass] = s.platform >= 0 ? body_Table[s.platform].angles[1] : -1;
}
void StreetsReached()
{
    const StreetsSeen& s = gStreets;
    ASSERT_GE(s.platform, 2);
    ASSERT_GE(s.boardedAt, 0) << "the platform was never boarded";
    EXPECT_LT(s.boardedAt, kStreetsLeft);
    EXPECT_EQ(PlatformRider[0], s.platform + 1);
    EXPECT_EQ(actor_Slots[s.platform].behaviourC, BehaviourTable[31]);
    EXPECT_TRUE(body_Table[0].flags & BODY_COPY_POSE);
    // Steady at 3072 until left is held, then up to 3200 and no further.
    EXPECT_EQ(s.heading[kStreetsLeft - 1], 3072);
    int32_t most = 0;
    for (int i = kStreetsLeft; i < kStreetsPasses; ++i)
        most = std::max(most, s.heading[i]);
    EXPECT_EQ(most, 3200);
    EXPECT_EQ(s.heading[kStreetsPasses - 1], 3200);
    // The blades: 96 a frame before the switch, still at the end.
    ASSERT_GE(s.blades, 2);
    // The enemy set-up gives them their spin.
    EXPECT_EQ(actor_Slots[s.blades].behaviourC, BehaviourTable[36]);
    EXPECT_EQ((s.bladeHeading[30] - s.bladeHeading[29]) & 4095, 96);
    EXPECT_EQ(s.bladeHeading[kStreetsPasses - 1], s.bladeHeading[kStreetsPasses - 2]);
    EXPECT_EQ(body_Table[s.blades].modeTimer, 192);
}

// What a script does before a pass.
enum class Act {
    KillPlayer1, KillPlayer2, Pause, Resume, OntoLaunchCell, BeforeGuard,
    BeforePack,     // player 1 steps up to the pack
    LowHealth,      // player 1 down to 40 health
    Versus,         // battle mode
    HideEnemies,    // the enemies' figures hidden, as a cutscene hides them
    CompleteLevel,
    FillStats,      // force, a charge and health, as pick-ups would give them
    Character1,     // player 1 becomes character 1, then 3
    Character3,
};
struct Step {
    int pass;  // 1 is the pass that starts the level
    Act act;
};

// A scripted run: players, the lives, the passes, the steps and the keys.
struct Scenario {
    const char* name;
    int players;
    int allowance;  // the allowance the new game sets (the spawn keeps at most 9)
    int passes;
    std::vector<Step> steps;
    std::vector<KeyStep> keys;
    // Run-wide state set before the level starts.
    void (*setup)() = nullptr;
    // Player 2's controller, plugged in when there are steps.
    std::vector<ButtonStep> buttons = {};
    // Called after every pass, the passes counted from 0 (the level's
    // start): what the scenario does and sees on the way.
    void (*watch)(int pass) = nullptr;
};
// The level-start screen confirmed (Return on pass 3), then the keys.
std::vector<KeyStep> Confirmed(std::initializer_list<KeyStep> keys)
{
    std::vector<KeyStep> all = {{3, SDL_SCANCODE_RETURN}, {4, kUp}};
    all.insert(all.end(), keys);
    return all;
}
void WithReward() { CharacterProgress[1].rewardBits |= 0x2000; }
const Scenario kScenarios[] = {
    // Player 1 walks right for a while and presses a button now and then.
    {"level_start", 1, 1000, 120, {{80, Act::Pause}, {90, Act::Resume}},
     Confirmed({{16, SDL_SCANCODE_J}, {17, kUp}, {20, SDL_SCANCODE_D}, {50, kUp}, {64, SDL_SCANCODE_J}, {65, kUp},
                {96, SDL_SCANCODE_J}, {97, kUp}})},
    // Held at the level-start screen until Return confirms it, Escape
    // pauses, Return takes the pause menu's "Continue", then the level is
    // completed.
    {"hand_offs", 1, 1000, 80, {{61, Act::CompleteLevel}},
     {{11, SDL_SCANCODE_RETURN}, {12, kUp}, {31, SDL_SCANCODE_ESCAPE}, {32, kUp}, {41, SDL_SCANCODE_RETURN}, {42, kUp}}},
    {"death_restart", 1, 1000, 90, {{60, Act::KillPlayer1}}, Confirmed({})},
    // The game-over screen confirmed with Return.
    {"game_over", 1, 2, 110, {{40, Act::KillPlayer1}, {70, Act::KillPlayer1}, {100, Act::KillPlayer1}},
     Confirmed({{103, SDL_SCANCODE_RETURN}, {104, kUp}})},
    {"two_players", 2, 1000, 100, {{40, Act::KillPlayer1}, {70, Act::KillPlayer2}}, Confirmed({})},
    {"launch", 1, 1000, 150, {{10, Act::OntoLaunchCell}}, Confirmed({})},
    // One player with the combos a new game gives: down with the run
    // modifier walks, down alone runs, the block button blocks and an attack
    // press starts the first combo's move.
    {"player_control", 1, 1000, 150, {},
     Confirmed({{40, SDL_SCANCODE_S, SDL_SCANCODE_LCTRL}, {70, SDL_SCANCODE_S}, {100, kUp}, {105, SDL_SCANCODE_LSHIFT},
                {125, kUp}, {130, SDL_SCANCODE_L}, {131, kUp}}),
     game_ClearProgressTables},
    // The stat row filled; the blaster (force chord with Y), then, as
    // character 1 with its reward, the heal (U), then, as character 3, the
    // push wave (I).
    {"force_specials", 1, 1000, 140, {{22, Act::FillStats}, {62, Act::Character1}, {102, Act::Character3}},
     Confirmed({{31, SDL_SCANCODE_Y}, {32, kUp}, {71, SDL_SCANCODE_U}, {72, kUp}, {111, SDL_SCANCODE_I}, {112, kUp}}),
     WithReward},
    // One player walks up to the guard ahead and stands.
    {"guard_script", 1, 1000, 240, {{32, Act::BeforeGuard}}, Confirmed({}), game_ClearProgressTables},
    // One player walks up to the pack, which attacks in turn.
    {"group_attack", 1, 1000, 150, {{32, Act::BeforePack}}, Confirmed({}), game_ClearProgressTables},
    // A jump and a second jump (Return, once the level-start screen is
    // gone and the attack its Return started has played) straight up from
    // player 1's start, at reduced health.
    {"jump_heal_check_point", 1, 1000, 130, {{7, Act::LowHealth}},
     Confirmed({{31, SDL_SCANCODE_RETURN}, {32, kUp}, {51, SDL_SCANCODE_RETURN}, {52, kUp}})},
    // Battle mode with the enemies hidden: lock-on (the keyboard's H), then
    // up held.
    {"battle_lock_on", 2, 1000, 60, {{7, Act::Versus}, {20, Act::HideEnemies}},
     Confirmed({{21, SDL_SCANCODE_H}, {22, kUp}, {31, SDL_SCANCODE_W}})},
    // Player 1 runs sideways from its start into the wall and keeps
    // pushing.
    {"wall_stop", 1, 1000, 150, {}, Confirmed({{30, SDL_SCANCODE_A}})},
    // Two players, player 1 holding up from pass 61 on.
    {"two_players_button_held", 2, 1000, 90, {}, Confirmed({{61, SDL_SCANCODE_W}})},
    // Battle mode, two players side by side: player 1 turns to player 2 and
    // swings "n" (a blow of 10) or "w" (a blow of 200); player 2 stands on a
    // pad plugged in, or holds its block (L1) from pass 31 on.
    {"versus_sabre_hit", 2, 1000, 100, {{2, Act::Versus}},
     Confirmed({{41, SDL_SCANCODE_D}, {51, kUp}, {61, SDL_SCANCODE_L}, {62, kUp}}), nullptr, {{1, -1}}},
    {"versus_blocked_hit", 2, 1000, 100, {{2, Act::Versus}},
     Confirmed({{41, SDL_SCANCODE_D}, {51, kUp}, {61, SDL_SCANCODE_L}, {62, kUp}}), nullptr,
     {{31, SDL_CONTROLLER_BUTTON_LEFTSHOULDER}}},
    {"versus_felling_blow", 2, 1000, 100, {{2, Act::Versus}},
     Confirmed({{41, SDL_SCANCODE_D}, {51, kUp}, {61, SDL_SCANCODE_K}, {62, kUp}}), nullptr, {{1, -1}}},
};
// The core level (the shaft level's tree with the core's floors): from
// pass 0 the first barrier is switched on (secret bit 96); at pass 5 player 1
// is put on the floor before it, and the held S (toward the camera, once it
// has glided there) walks it along +z into the barrier.
const KeyStep kCoreWalk[] = {{2, SDL_SCANCODE_RETURN}, {3, kUp}, {40, SDL_SCANCODE_S}};
constexpr int kCorePasses = 170;
constexpr int32_t kBarrierZ = -16780;
struct CoreSeen {
    int32_t startHealth, firstDrop, maxZ, startZ;
    int lifted;
    int32_t liftY, maxY;
};
CoreSeen gCore;
void CoreSetup()
{
    game_ClearProgressTables();
    gCore = CoreSeen{0, 0, -32768, 0, 0, 0, 0};
}
void WatchBarrier(int pass)
{
    CoreSeen& s = gCore;
    const BodyRecord& b = body_Table[0];
    game_SetSecretBit(96);
    if (pass == 5) {
        actor_SetPosition(&actor_Slots[0], 31100, 2560, -17200);
        s.startHealth = game_GetHealth(0);
        s.startZ = -17200;
        return;
    }
    if (pass < 6)
        return;
    s.maxZ = std::max(s.maxZ, b.positionInt.z);
    const int32_t h = game_GetHealth(0);
    if (!s.firstDrop && h < s.startHealth)
        s.firstDrop = s.startHealth - h;
}
void BarrierHeld()
{
    const CoreSeen& s = gCore;
    EXPECT_EQ(game_Record.ActiveLevelId, 10);
    EXPECT_EQ(s.firstDrop, 20);
    EXPECT_LE(s.maxZ, kBarrierZ);
    EXPECT_GT(s.maxZ, s.startZ + 300) << "walked up to it";
    EXPECT_LT(body_Table[0].positionInt.z, kBarrierZ);
}
// The barrier stays off; player 1 put on the first shaft at pass 30 is
// lifted.
void WatchShaft(int pass)
{
    CoreSeen& s = gCore;
    const BodyRecord& b = body_Table[0];
    if (pass == 30) {
        actor_SetPosition(&actor_Slots[0], 0x8000 - 72 * 256 + 128, 512, 256 * (87 - 127) + 128);
        s.liftY = 512;
        return;
    }
    if (pass < 31)
        return;
    if (b.moveMode == 5)
        ++s.lifted;
    s.maxY = std::max(s.maxY, b.positionInt.y);
}
void ShaftLifted()
{
    const CoreSeen& s = gCore;
    EXPECT_GT(s.lifted, 10);
    EXPECT_GT(s.maxY, s.liftY + 200);
}

// The scenarios of the levels with rules of their own, and the tally's.
const Scenario kRuleScenarios[] = {
    {"core_barrier", 1, 1000, kCorePasses, {}, FromZero(kCoreWalk, 3), CoreSetup, {}, WatchBarrier},
    {"core_shaft", 1, 1000, 60, {}, Confirmed({}), CoreSetup, {}, WatchShaft},
    {"level_tally", 1, 1000, kTallyPasses, {},
     FromZero(kTallyKeys.k, (int)(sizeof kTallyKeys.k / sizeof kTallyKeys.k[0])), game_ClearProgressTables, {},
     WatchTally},
    {"marsh_keep_out_box", 1, 1000, kMarshPasses, {}, FromZero(kRunIntoBox, 3), MarshSetup, {}, WatchMarsh},
    {"training_objective", 1, 1000, kTrainingPasses, {}, Confirmed({}), TrainingSetup, {}, WatchTraining},
    {"arena_draw", 2, 2, kArenaPasses, {}, Confirmed({}), ArenaSetup, {}, WatchArena},
    {"streets_platform_and_blades", 1, 1000, kStreetsPasses, {}, FromZero(kStreetsKeys, 3), StreetsSetup, {},
     WatchStreets},
};
const Scenario& ScenarioNamed(const char* name)
{
    for (const Scenario& s : kScenarios)
        if (std::strcmp(s.name, name) == 0)
            return s;
    for (const Scenario& s : kRuleScenarios)
        if (std::strcmp(s.name, name) == 0)
            return s;
    return kScenarios[0];
}

// The menus: Return on the attract, down to "Options" on the title, its
// "Audio" row, music switched, the volume swept up by a held right, then
// back out to the attract screen. The title's highlight slides for about 15
// passes after each move.
const KeyStep kMenuKeys[] = {
    {5, SDL_SCANCODE_RETURN}, {6, kUp},
    {10, SDL_SCANCODE_DOWN}, {11, kUp}, {30, SDL_SCANCODE_DOWN}, {31, kUp}, {50, SDL_SCANCODE_DOWN}, {51, kUp},
    {70, SDL_SCANCODE_RETURN}, {71, kUp},
    {75, SDL_SCANCODE_DOWN}, {76, kUp}, {80, SDL_SCANCODE_RETURN}, {81, kUp},
    {85, SDL_SCANCODE_RIGHT}, {86, kUp}, {90, SDL_SCANCODE_DOWN}, {91, kUp}, {95, SDL_SCANCODE_DOWN}, {96, kUp},
    {100, SDL_SCANCODE_RIGHT}, {130, kUp},
    {135, SDL_SCANCODE_ESCAPE}, {136, kUp}, {140, SDL_SCANCODE_ESCAPE}, {141, kUp},
    {145, SDL_SCANCODE_ESCAPE}, {146, kUp},
};

// A new game: Return on the attract and on "New Game" (without saved
// progress the confirmation is skipped), the "Kesh Mode" difficulty, one
// player; in the story flow right, right and left, then Return takes
// character 1 to the level select.
const KeyStep kNewGameKeys[] = {
    {5, SDL_SCANCODE_RETURN}, {6, kUp}, {25, SDL_SCANCODE_RETURN}, {26, kUp},
    {35, SDL_SCANCODE_RETURN}, {36, kUp}, {45, SDL_SCANCODE_RETURN}, {46, kUp},
    {60, SDL_SCANCODE_RIGHT}, {61, kUp}, {80, SDL_SCANCODE_RIGHT}, {81, kUp}, {100, SDL_SCANCODE_LEFT}, {101, kUp},
    {120, SDL_SCANCODE_RETURN}, {121, kUp},
};

void MenusReached()
{
    // Through the title to the audio screen and back out to the attract.
    EXPECT_EQ(game_Record.GameState, 0);
    EXPECT_EQ(front_TopScreen(), SCREEN_ATTRACT);
    EXPECT_EQ(save_Options.musicVolume, 75);
    EXPECT_EQ(save_Options.musicOn, save_DefaultOptions.musicOn ? 0 : 1);
}
void NewGameReached()
{
    EXPECT_EQ(game_Record.Difficulty, 1);
    EXPECT_EQ(game_Record.GameState, 0);
    EXPECT_EQ(game_Record.PlayerCount, 1);
    EXPECT_EQ(front_TopScreen(), 26);
    EXPECT_EQ(game_Record.PlayerCharacter[0], 1);
    EXPECT_EQ(SelectCursor[0][0], 1);
    EXPECT_EQ(SelectState, 0);
}

// A run of the menus from the attract screen on a scripted keyboard, and
// where it must have got to.
struct MenuCase {
    const char* name;
    int passes;
    const KeyStep* keys;
    int keyCount;
    void (*check)();
};
const MenuCase kMenuCases[] = {
    {"menus", 150, kMenuKeys, (int)(sizeof kMenuKeys / sizeof kMenuKeys[0]), MenusReached},
    {"new_game", 180, kNewGameKeys, (int)(sizeof kNewGameKeys / sizeof kNewGameKeys[0]), NewGameReached},
};

// The keyboard the pads read.
uint8_t gKeys[SDL_NUM_SCANCODES];
// The key of the step at the pass, if any, held from then on.
void PressKeys(const std::vector<KeyStep>& keys, int pass)
{
    for (const KeyStep& k : keys) {
        if (k.pass != pass)
            continue;
        std::memset(gKeys, 0, sizeof gKeys);
        if (k.key != kUp)
            gKeys[k.key] = 1;
        if (k.key2 != kUp)
            gKeys[k.key2] = 1;
    }
}

void PrintTo(const ReplayLevel& l, std::ostream* os) { *os << l.name; }
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

// Heap bytes not in use, from the headers (which the sanitizer build marks).
QVK_UNCHECKED uint32_t HeapFreeBytes()
{
    uint32_t free = 0;
    const HeapBlockHeader* b = heap_State.arenaStart;
    while (b && b < heap_State.arenaEnd) {
        const uint32_t units = b->size & HEAP_SIZE_MASK;
        if (units == 0)
            break;
        if (!(b->size & HEAP_IN_USE))
            free += units * HEAP_UNIT_BYTES;
        b += units;
    }
    return free;
}

using Observer = std::function<void(int pass)>;

class Replay {
public:
    static TempDir* dir;

    static void Start()
    {
        dir = new TempDir;
        const std::string res = dir->path() + "res";
        std::vector<ReplayLevel> written(std::begin(kLevels), std::end(kLevels));
        for (const ReplayLevel& level : kHandlerLevels)
            if (level.level != 25)  // the arena's rule level is written below
                written.push_back(level);
        for (const ReplayLevel& level : written) {
            LevelTreeSpec spec;
            spec.shortName = loader_GetLevelNameOf(level.level);
            spec.players = true;
            // A level's camera: above and behind the players, looking down
            // at them (a zero zone would put the eye on the focus, and the
            // view's bounds would hold them in place).
            CameraZone view{};
            view.pitch = 372;
            view.y = 1152;
            view.z = 1636;
            spec.zones = {{0, view}, {1, view}};
            // Pushed back south off the pad.
            spec.cells = {{kLaunchColumn, kLaunchRow, false, {0, 100, -45}},
                          {kWallColumn, 1, true, {}},
                          {kWallColumn, 2, true, {}}};
            // Over player 1's start: a heal at the height of a jump, a check
            // point at the height of the second jump.
            spec.powerups = {{0, 800, -32000, PWRUP_HEAL}, {0, 1100, -32000, PWRUP_CHECKPOINT}};
            AddEnemies(spec);
            MoveTree(spec, ShiftOf(level));
            if (level.level == 10)
                AddCoreFloors(spec);
            ASSERT_TRUE(WriteLevelTree(res, spec));
        }
        WriteRuleLevels(res);
        ASSERT_TRUE(WriteHeadlessRunFiles(res));
        StartHeadlessQuietly(dir->path());
    }
    static void Stop()
    {
        StopHeadlessQuietly();
        delete dir;
    }

    // The levels of the rules' scenarios: the marsh with a floor beside its
    // keep-out box, a training level whose placement's script meets the
    // objective after 30 runs, and the arena.
    static void WriteRuleLevels(const std::string& res)
    {
        CameraZone view{};
        view.pitch = 372;
        view.y = 1152;
        view.z = 1636;
        LevelTreeSpec marsh;
        marsh.shortName = loader_GetLevelNameOf(2);
        marsh.start[0] = kMarshStart[0];
        marsh.start[1] = kMarshStart[1];
        marsh.start[2] = kMarshStart[2];
        marsh.floorLevel = kMarshStart[1] / 256;
        marsh.floorReach = 4;
        marsh.zones[0] = view;
        ASSERT_TRUE(WriteLevelTree(res, marsh));

        LevelTreeSpec training;
        training.shortName = loader_GetLevelNameOf(19);
        training.zones[0] = view;
        AddEnemies(training);
        levelfile::PlacementSpec scripted;
        scripted.flags = PLACEMENT_ACTIVE;
        scripted.halfSize = 0;  // spawns at once
        scripted.name = "goal";
        scripted.waypoints = {{kAhead[0], kAhead[1], kAhead[2]}};
        scripted.script = 0;
        training.placements = {scripted};
        training.aiScripts = {aiscript::SetBitScript(25, 30)};
        ASSERT_TRUE(WriteLevelTree(res, training));

        // The arena's floor round its fighters' start (x 5632, rows 4 and
        // 6), seen from the +x side, where its rule holds the eye.
        LevelTreeSpec arena;
        arena.shortName = loader_GetLevelNameOf(25);
        arena.start[0] = 5632;
        arena.start[2] = -31232;
        CameraZone side{};
        side.flags = ZONE_AIM;
        side.pitch = 400;
        side.x = 768;
        side.y = 600;
        arena.zones[0] = side;
        ASSERT_TRUE(WriteLevelTree(res, arena));

        LevelTreeSpec streets;
        streets.shortName = loader_GetLevelNameOf(8);
        streets.zones[0] = view;
        AddStreetsVehicles(streets);
        ASSERT_TRUE(WriteLevelTree(res, streets));
    }

    // Everything of the tree moved by the shift.
    static void MoveTree(LevelTreeSpec& spec, const Shift& d)
    {
        spec.start[0] += d.x;
        spec.start[1] += d.y;
        spec.start[2] += d.z;
        spec.floorLevel += d.y / 256;
        for (LevelTreeSpec::Cell& c : spec.cells) {
            c.column -= d.x / 256;
            c.row += d.z / 256;
        }
        for (levelfile::PlacementSpec& p : spec.placements)
            for (auto& w : p.waypoints) {
                w[0] += d.x;
                w[1] += d.y;
                w[2] += d.z;
            }
        for (PowerupSpec& p : spec.powerups) {
            p.x = (int16_t)(p.x + d.x);
            p.y = (int16_t)(p.y + d.y);
            p.z = (int16_t)(p.z + d.z);
        }
    }

    // The guarded floor, and beside the start a pack that runs the group
    // attack's script.
    static void AddEnemies(LevelTreeSpec& spec)
    {
        AddGuardedEnemies(spec);
        for (int i = 0; i < 3; ++i) {
            levelfile::PlacementSpec pack;
            pack.flags = PLACEMENT_ACTIVE;
            pack.halfSize = 300;
            pack.params[2] = 2;
            pack.name = "pack";
            // 200, 262 and 320 from the pack's point, spread so that none
            // stands in another's way.
            const int32_t at[3][2] = {{0, -200}, {200, -170}, {-250, -200}};
            pack.waypoints = {{kPack[0] + at[i][0], kPack[1], kPack[2] + at[i][1]}};
            pack.script = 2;
            spec.placements.push_back(pack);
        }
        spec.aiScripts.push_back(aiscript::GroupScript());
        AiDataPart& part = spec.ai[loader_GetModelName(kEnemyModel)][0];
        part.groupAttacks = {30};
        part.groupDelays = {12};
    }

    // The run-wide state as a fresh program has it before the menus start a
    // level.
    static void FreshProgram() { HeadlessFreshProgram(); }

    // A new game of the scenario on the level, as the menus start one; the
    // observer looks after every pass.
    static uint64_t Play(const ReplayLevel& level, const Scenario& sc, const Observer& observe = nullptr)
    {
        // A fresh front end, which the keys of an earlier run may have moved
        // on.
        front_Init(0);
        FreshProgram();
        game_Record.PlayerCount = (uint8_t)sc.players;
        if (sc.setup)
            sc.setup();
        game_Record.LivesAllowance = sc.allowance;
        LevelId = (LevelIdValue)level.level;
        game_Record.GameState = 3;
        gShift = ShiftOf(level);
        std::memset(gKeys, 0, sizeof gKeys);
        pad_SetKeyStateSource(gKeys);
        pad_ClearEdges();
        front_Input = FrontInput{};
        SDL_GameController* pad2 = sc.buttons.empty() ? nullptr : PlugSecondPad();
        for (int pass = 1; pass <= sc.passes; ++pass) {
            for (const Step& st : sc.steps)
                if (st.pass == pass)
                    Do(st.act);
            PressKeys(sc.keys, pass);
            for (const ButtonStep& b : sc.buttons) {
                if (!pad2 || b.pass != pass)
                    continue;
                SecondPadHold(pad2, b.button >= 0 && b.button < SDL_CONTROLLER_BUTTON_MAX ? 1u << b.button : 0);
            }
            QuietMainLoopPass();
            if (sc.watch)
                sc.watch(pass - 1);
            if (observe)
                observe(pass);
        }
        if (pad2)
            UnplugSecondPad(pad2);
        pad_SetKeyStateSource(nullptr);
        return TablesDigest();
    }
    // A virtual controller plugged in and taken by player 2.
    static SDL_GameController* PlugSecondPad()
    {
        const int index = SecondPadAttach();
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_GameController* c = SecondPadTake(index);
        EXPECT_NE(c, nullptr);
        return c;
    }
    static void UnplugSecondPad(SDL_GameController* c) { SecondPadUnplug(c); }
    // The program as it starts, the front end on the attract screen, on a
    // scripted keyboard (the passes counted from 0).
    static uint64_t PlayMenus(const MenuCase& c)
    {
        menu_replay::Start();
        uint8_t* const keys = menu_replay::keys;
        int step = 0;
        for (int i = 0; i < c.passes; ++i) {
            for (; step < c.keyCount && c.keys[step].pass == i; ++step) {
                std::memset(keys, 0, SDL_NUM_SCANCODES);
                if (c.keys[step].key != SDL_SCANCODE_UNKNOWN)
                    keys[c.keys[step].key] = 1;
            }
            QuietMainLoopPass();
        }
        menu_replay::Stop();
        return TablesDigest();
    }
    // Player 1's body and object moved to the point on the ground.
    static void PutPlayer1(float x, float z)
    {
        BodyRecord& b = body_Table[0];
        b.position.x = x;
        b.position.z = z;
        b.prevPosition = b.position;
        b.positionInt.x = (int32_t)x;
        b.positionInt.z = (int32_t)z;
        b.position16[0] = (int16_t)b.positionInt.x;
        b.position16[2] = (int16_t)b.positionInt.z;
        actor_SetObjectPosition(0, &b.positionInt.x);
    }
    static void Do(Act act)
    {
        switch (act) {
        case Act::KillPlayer1:
            level_KillPlayer(&actor_Slots[0], -255);
            break;
        case Act::KillPlayer2:
            level_KillPlayer(&actor_Slots[1], -255);
            break;
        case Act::Pause:
            game_Record.OptionBits |= OPTION_PAUSED;
            break;
        case Act::Resume:
            game_Record.OptionBits &= ~OPTION_PAUSED;
            break;
        case Act::BeforeGuard:
            // Player 1 steps in front of the guard, inside its wake range.
            actor_SetPosition(&actor_Slots[0], kAhead[0] + gShift.x, kAhead[1] + gShift.y, kAhead[2] + 450 + gShift.z);
            break;
        case Act::BeforePack:
            actor_SetPosition(&actor_Slots[0], kPack[0] + gShift.x, kPack[1] + gShift.y, kPack[2] + gShift.z);
            break;
        case Act::OntoLaunchCell:
            // Player 1 put down in the middle of the launch cell.
            PutPlayer1((float)(0x8000 - 256 * kLaunchColumn + 128 + gShift.x),
                       (float)(256 * kLaunchRow - 0x7f00 + 128 + gShift.z));
            break;
        case Act::LowHealth:
            game_SetHealth(0, 40);
            break;
        case Act::Versus:
            game_Record.VersusMode = 1;
            break;
        case Act::HideEnemies:
            for (int s = 2; s < ACTOR_SLOTS; ++s)
                if (actor_Present(&actor_Slots[s]))
                    actor_SetPartFlags(&actor_Slots[s], LINK_MODEL, 0x4);
            break;
        case Act::CompleteLevel:
            LevelComplete = 1;
            break;
        case Act::FillStats: {
            StatRow& r = game_Record.StatRows[0];
            r.MaxForce = 255;
            r.Force = 100;
            r.Charges = 1;
            game_SetMaxHealth(0, 400);
            game_SetHealth(0, 100);
            break;
        }
        case Act::Character1:
        case Act::Character3:
            actor_Slots[0].type = act == Act::Character1 ? 1 : 3;
            actor_Slots[0].behaviour = nullptr;
            break;
        }
    }
    static uint64_t TablesDigest() { return ReplayTablesDigest(); }
};
TempDir* Replay::dir = nullptr;

using DigestParam = std::tuple<ReplayLevel, Scenario>;
class ReplayDigestTest : public Replay, public ::testing::TestWithParam<DigestParam> {
protected:
    static void SetUpTestSuite() { Start(); }
    static void TearDownTestSuite() { Stop(); }
};

TEST_P(ReplayDigestTest, TwoRunsGiveTheSameDigest)
{
    const ReplayLevel& level = std::get<0>(GetParam());
    const Scenario& sc = std::get<1>(GetParam());
    const uint64_t first = Play(level, sc);
    // The plain scenarios end with the level still in play, its handler run.
    if (std::strcmp(sc.name, "level_start") == 0 || std::strcmp(sc.name, "player_control") == 0) {
        EXPECT_EQ(game_Record.GameState, 6);
        EXPECT_EQ(game_Record.ActiveLevelId, level.level);
        EXPECT_EQ(LevelLive, 1);
    }
    const uint64_t second = Play(level, sc);
    EXPECT_EQ(first, second);

    std::filesystem::create_directories("replay");
    std::ofstream out(std::string("replay/") + sc.name + "_" + level.name + ".digest");
    out << std::hex << first << "\n";
    EXPECT_TRUE((bool)out);
}
INSTANTIATE_TEST_SUITE_P(Cases, ReplayDigestTest, ::testing::Combine(::testing::ValuesIn(kLevels), ::testing::ValuesIn(kScenarios)),
                         [](const ::testing::TestParamInfo<DigestParam>& i) {
                             return std::string(std::get<1>(i.param).name) + "_" + std::get<0>(i.param).name;
                         });
INSTANTIATE_TEST_SUITE_P(Handlers, ReplayDigestTest,
                         ::testing::Combine(::testing::ValuesIn(kHandlerLevels),
                                            ::testing::Values(ScenarioNamed("level_start"), ScenarioNamed("player_control"))),
                         [](const ::testing::TestParamInfo<DigestParam>& i) {
                             return std::string(std::get<1>(i.param).name) + "_" + std::get<0>(i.param).name;
                         });

// The levels with rules of their own (and the tally): each run twice to the
// same digest, and checked after the first.
struct RuleCase {
    const ReplayLevel* level;
    const char* scenario;
    void (*check)();
};
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.scenario; }
const RuleCase kRuleCases[] = {
    {&kLevels[0], "level_tally", TallyReached},
    {&kRuleLevels[0], "marsh_keep_out_box", MarshHeld},
    {&kRuleLevels[1], "training_objective", TrainingWon},
    {&kRuleLevels[2], "arena_draw", ArenaOver},
    {&kRuleLevels[3], "streets_platform_and_blades", StreetsReached},
    {&kLevels[1], "core_barrier", BarrierHeld},
    {&kLevels[1], "core_shaft", ShaftLifted},
};
class ReplayRuleTest : public Replay, public ::testing::TestWithParam<RuleCase> {
protected:
    static void SetUpTestSuite() { Start(); }
    static void TearDownTestSuite() { Stop(); }
};
TEST_P(ReplayRuleTest, TwoRunsGiveTheSameDigest)
{
    const RuleCase& c = GetParam();
    const Scenario& sc = ScenarioNamed(c.scenario);
    const uint64_t first = Play(*c.level, sc);
    c.check();
    const uint64_t second = Play(*c.level, sc);
    EXPECT_EQ(first, second);

    std::filesystem::create_directories("replay");
    std::ofstream out(std::string("replay/") + sc.name + "_" + c.level->name + ".digest");
    out << std::hex << first << "\n";
    EXPECT_TRUE((bool)out);
}
INSTANTIATE_TEST_SUITE_P(Cases, ReplayRuleTest, ::testing::ValuesIn(kRuleCases),
                         [](const ::testing::TestParamInfo<RuleCase>& i) { return std::string(i.param.scenario); });

class ReplayMenusTest : public Replay, public ::testing::TestWithParam<MenuCase> {
protected:
    static void SetUpTestSuite() { Start(); }
    static void TearDownTestSuite() { Stop(); }
};

TEST_P(ReplayMenusTest, TwoRunsGiveTheSameDigest)
{
    const MenuCase& c = GetParam();
    const uint64_t first = PlayMenus(c);
    c.check();
    EXPECT_EQ(UiScale, ui_GetScaleY());
    const uint64_t second = PlayMenus(c);
    EXPECT_EQ(first, second);

    std::filesystem::create_directories("replay");
    std::ofstream out(std::string("replay/") + c.name + ".digest");
    out << std::hex << first << "\n";
    EXPECT_TRUE((bool)out);
}
INSTANTIATE_TEST_SUITE_P(Cases, ReplayMenusTest, ::testing::ValuesIn(kMenuCases),
                         [](const ::testing::TestParamInfo<MenuCase>& i) { return std::string(i.param.name); });

class ReplayLevelTest : public Replay, public ::testing::TestWithParam<ReplayLevel> {
protected:
    static void SetUpTestSuite() { Start(); }
    static void TearDownTestSuite() { Stop(); }
};

// Level start: mode 3 from game state 3, then frames of play with a pause.
TEST_P(ReplayLevelTest, TheLevelStartsAndPlays)
{
    const ReplayLevel& level = GetParam();
    const Scenario& sc = ScenarioNamed("level_start");
    int32_t liveAfter[4] = {};
    uint32_t poolFree[2][MEMORY_POOL_COUNT] = {}, heapFree[2] = {};
    int32_t health[2] = {};
    Play(level, sc, [&](int pass) {
        if (pass < 4)
            liveAfter[pass] = LevelLive;
        if (pass == 60 || pass == 110) {
            const int k = pass == 60 ? 0 : 1;
            for (int p = 0; p < MEMORY_POOL_COUNT; ++p)
                poolFree[k][p] = memory_PoolTable[p].free;
            heapFree[k] = HeapFreeBytes();
            for (int a = 0; a < ACTOR_SLOTS; ++a)
                health[k] += game_GetHealth(a);
        }
    });
    EXPECT_EQ(game_Record.GameState, 6);
    EXPECT_EQ(game_Record.ActiveLevelId, level.level);
    EXPECT_EQ(LevelFrameCounter, (uint32_t)(sc.passes - 1));
    // The level's placements were read and its enemy kind's AI data loaded.
    EXPECT_EQ(ai_PlacementCount(), 5);
    EXPECT_NE(ai_GetEnemyDataPart(0, 0), nullptr);
    EXPECT_NE(ai_GetEnemyDataPart(0, 3), nullptr);
    // The first pass starts the level; every later one is a frame of play,
    // two of them under the level-start screen and ten paused.
    EXPECT_EQ(GameClock, 256u * (uint32_t)(sc.passes - 1 - 2 - 10));
    EXPECT_EQ(LevelLive, 1);
    // Live from the end of the second frame.
    EXPECT_EQ(liveAfter[2], 0);
    EXPECT_EQ(liveAfter[3], 1);
    // Nothing is taken from the pools or the heap frame after frame.
    for (int p = 0; p < MEMORY_POOL_COUNT; ++p)
        EXPECT_EQ(poolFree[0][p], poolFree[1][p]) << "pool " << p;
    // The heap too, unless a blow landed meanwhile (its hit effects are
    // still alive): the enemy at the start stands in the player's reach.
    if (health[0] == health[1])
        EXPECT_EQ(heapFree[0], heapFree[1]);
    // One player: slot 1 stays gone.
    ASSERT_NE(actor_Slots[1].object, nullptr);
    EXPECT_NE(actor_Slots[1].object->flagWord & OBJECT_GONE, 0u);
    EXPECT_EQ(actor_Slots[1].contactClass, 0);  // a gone partner is inactive
    // Each player was set up as a sabre bearer: its model sizes, its
    // player's combo storage and the sabre-zone upkeep.
    for (int p = 0; p < 2; ++p) {
        const ActorRecord& a = actor_Slots[p];
        ASSERT_EQ(a.slot, p);
        EXPECT_EQ(a.comboTable, roster_PlayerCombos[p]);
        EXPECT_EQ(a.behaviourC, (BehaviourFn)roster_SabreZoneCallback);
        const ModelInstance* m = a.object ? (const ModelInstance*)a.object->links[LINK_MODEL] : nullptr;
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->scale[0], 1930);
        // The spheres of its character, its reach and its launch values.
        int32_t spheres = 0;
        const CollisionEntry* list = roster_SphereList(p == 0 ? game_Record.PlayerCharacter[0] : a.type, &spheres);
        EXPECT_EQ(a.collisionEntries, (const uint8_t*)list) << p;
        EXPECT_EQ(a.collisionCount, spheres) << p;
        EXPECT_EQ(a.reachScale, 1930) << p;
        const int16_t launch[8] = {a.fallSpeed,     a.walkJumpSpeed, a.secondJumpSpeed, a.fallParam,
                                   a.walkJumpAngle, a.walkOffParam,  a.throwLandAngle,  a.launchExtra};
        const int16_t want[8] = {122, 115, 115, 761, 833, 858, 1365, -7404};
        EXPECT_EQ(std::vector<int16_t>(launch, launch + 8), std::vector<int16_t>(want, want + 8)) << p;
        EXPECT_EQ(a.collisionRadius, 20) << p;
    }
    EXPECT_EQ(UiScale, ui_GetScaleY());
    EXPECT_EQ(UiScale169, ui_GetScale169());
    // The player's floor shadow follows its body, at or under it.
    const EffectObject* aura = actor_Slots[0].aura;
    ASSERT_NE(aura, nullptr);
    ASSERT_NE(aura->quad, nullptr);
    const BodyRecord& body = body_Table[0];
    const EffectQuadVertex* v = aura->quad->vertices;
    EXPECT_FLOAT_EQ((v[0].x + v[1].x) / 2, (float)body.positionInt.x);
    // (Placed before the body's own step: a walker's shadow trails it by one frame.)
    EXPECT_NEAR((v[0].z + v[2].z) / 2, (float)body.positionInt.z, 16.0f);
    EXPECT_LE(v[0].y, (float)body.positionInt.y);
    EXPECT_GT(v[1].x - v[0].x, 0.0f);
    // The player's figure is posed where its object stands, torso (the
    // hips' first child; the others are hit zones) and head above its hips,
    // and its boxes are drawn.
    const ModelInstance* figure = (const ModelInstance*)actor_Slots[0].object->links[LINK_MODEL];
    const ModelPart* hips = figure->root;
    ASSERT_NE(hips, nullptr);
    ASSERT_GE(hips->childCount, 1);
    EXPECT_EQ(hips->worldPosition[0], actor_Slots[0].object->position[0]);
    EXPECT_EQ(hips->worldPosition[2], actor_Slots[0].object->position[2]);
    EXPECT_GT(hips->children[0].worldPosition[1], hips->worldPosition[1]);
    EXPECT_GT(hips->children[0].children[0].worldPosition[1], hips->children[0].worldPosition[1]);
    EXPECT_TRUE(figure->displayFlags & MODEL_DRAWN);
    EXPECT_GE(body_MeshCount, 3);
}
// Two players: both allocated, respawned at the level's start on its floor
// and updated in every frame; a button held reaches player 1's own held
// word and no second pad.
TEST_P(ReplayLevelTest, BothPlayersStartOnTheFloor)
{
    const ReplayLevel& level = GetParam();
    Play(level, ScenarioNamed("two_players_button_held"), [&](int pass) {
        if (pass != 3)
            return;
        for (int p = 0; p < 2; ++p) {
            const ActorRecord& a = actor_Slots[p];
            const BodyRecord& b = body_Table[p];
            EXPECT_EQ(b.positionInt.x, level.startX[p]) << p;
            EXPECT_EQ(b.positionInt.z, level.startZ) << p;
            EXPECT_EQ(b.groundHeight, level.ground) << p;
            EXPECT_EQ(b.angles[1], level.heading) << p;
            EXPECT_EQ(a.contactClass, 2) << p;
            EXPECT_EQ(a.object->flagWord & OBJECT_GONE, 0u) << p;
        }
    });
    EXPECT_EQ(actor_Slots[0].padHeld, (uint32_t)PAD_UP);
    EXPECT_EQ(actor_Slots[1].padHeld, 0u);
    EXPECT_LT(body_Table[0].positionInt.z, level.startZ);  // walked off on the held button
    EXPECT_EQ(body_Table[1].positionInt.z, level.startZ);
}

// Put on the launch cell: a pad throws the player up and back south onto
// the floor, where it lands; the lift shaft of the shaft level pulls it up
// until it dies, and the level restarts with it at the start.
TEST_P(ReplayLevelTest, TheLaunchCellThrowsOrKills)
{
    const ReplayLevel& level = GetParam();
    const bool shaft = level.level == 10;
    bool launched = false, landed = false, restarted = false;
    Play(level, ScenarioNamed("launch"), [&](int pass) {
        const BodyRecord& b = body_Table[0];
        const ActorRecord& a = actor_Slots[0];
        if (pass <= 10)
            return;
        if (b.moveMode == (shaft ? 5 : 4))
            launched = true;
        if (launched && !shaft && b.moveMode == 0 && !(a.flags & ACTOR_AIRBORNE) && !landed) {
            landed = true;
            EXPECT_EQ(b.position.y, level.ground) << pass;
            EXPECT_LT(b.position.z, (float)(256 * kLaunchRow - 0x7f00 + gShift.z)) << pass;  // south of the pad
        }
        if (launched && shaft && game_Record.DeathCount == 1 && !restarted) {
            restarted = true;
            EXPECT_EQ(b.positionInt.x, level.startX[0]) << pass;
            EXPECT_EQ(b.positionInt.z, level.startZ) << pass;
            EXPECT_EQ(b.moveMode, 0) << pass;
            EXPECT_TRUE(actor_InPlay(&a)) << pass;
            EXPECT_EQ(game_Record.StatRows[0].Health, game_Record.StatRows[0].MaxHealth) << pass;
        }
    });
    EXPECT_TRUE(launched);
    EXPECT_EQ(landed, !shaft);
    EXPECT_EQ(restarted, shaft);
    EXPECT_EQ(game_Record.DeathCount, shaft ? 1 : 0);
}

// One player on level 1 walks, runs, blocks and attacks as the keys say.
class ReplayControlTest : public Replay, public ::testing::Test {
protected:
    static void SetUpTestSuite() { Start(); }
    static void TearDownTestSuite() { Stop(); }
};

TEST_F(ReplayControlTest, OnePlayerWalksRunsBlocksAndAttacks)
{
    const Scenario& sc = ScenarioNamed("player_control");
    std::vector<int16_t> move(sc.passes + 1);
    std::vector<uint32_t> flags(sc.passes + 1);
    std::vector<std::string> input(sc.passes + 1);
    std::vector<float> x(sc.passes + 1), z(sc.passes + 1);
    Play(kLevels[0], sc, [&](int pass) {
        const ActorRecord& a = actor_Slots[0];
        move[pass] = a.currentMove;
        flags[pass] = a.flags;
        input[pass] = std::string(a.comboString, strnlen(a.comboString, 3));
        x[pass] = body_Table[0].position.x;
        z[pass] = body_Table[0].position.z;
    });
    auto moves = [&](int from, int to) {
        std::string out;
        for (int i = from; i < to; ++i)
            out += std::to_string(move[i]) + " ";
        return out;
    };
    // Idle until the first key; then the walk, the run at once when the
    // modifier is let go, counting its frames.
    EXPECT_EQ(moves(30, 40), "0 0 0 0 0 0 0 0 0 0 ");
    for (int i = 40; i < 70; ++i)
        ASSERT_EQ(move[i], 1) << "walk at pass " << i << ": " << moves(40, 70);
    for (int i = 70; i < 100; ++i) {
        ASSERT_EQ(move[i], 2) << "run at pass " << i << ": " << moves(70, 100);
        EXPECT_TRUE(flags[i] & 0x100) << i;  // running
    }
    // The walk and the run carry the body away from where it stood; the
    // view's side walls must not hold it in place.
    auto travelled = [&](int from, int to) { return std::hypot(x[to] - x[from], z[to] - z[from]); };
    EXPECT_GT(travelled(40, 70), 30.0f) << "walk";
    EXPECT_GT(travelled(70, 100), 2 * travelled(40, 70)) << "run";
    // Let go after 30 run frames: the run stop; the block button held sets
    // the block flag at once and the block move once the stop has played.
    EXPECT_EQ(move[100], 25);
    bool blocked = false;
    for (int i = 105; i < 125; ++i) {
        EXPECT_TRUE(flags[i] & 0x20) << i;  // blocking
        blocked = blocked || move[i] == 15 || move[i] == 21;
    }
    EXPECT_TRUE(blocked) << moves(105, 125);
    EXPECT_EQ(move[128], 0);
    // The attack press: its letter, the match and the combo's move.
    EXPECT_EQ(input[130], "n.");
    EXPECT_EQ(move[130], 30);
    EXPECT_TRUE(flags[130] & ACTOR_ATTACKING);
    EXPECT_EQ(ComboUseCounts[0][0], 1);
}

// The first jump takes the heal above the start, at reduced health, the
// second the check point; then the player lands back on the floor.
TEST_F(ReplayControlTest, JumpsTakeTheHealAndTheCheckPoint)
{
    int32_t highest = 0;
    Play(kLevels[0], ScenarioNamed("jump_heal_check_point"), [&](int pass) {
        if (pass > 1 && body_Table[0].positionInt.y > highest)
            highest = body_Table[0].positionInt.y;
    });
    EXPECT_GT(highest, 1100 + ShiftOf(kLevels[0]).y);
    EXPECT_EQ(body_Table[0].positionInt.y, (int32_t)kLevels[0].ground);
    EXPECT_FALSE(actor_Slots[0].flags & ACTOR_AIRBORNE);
    EXPECT_EQ(game_GetHealth(0), 90);
    EXPECT_EQ(game_GetScore(0), 100);  // the heal's 50 and the check point's 50
    EXPECT_EQ(PowerupBlock[0].kind, PWRUP_TAKEN | PWRUP_HEAL);
    EXPECT_EQ(PowerupBlock[1].kind, PWRUP_TAKEN | PWRUP_CHECKPOINT);
    EXPECT_EQ(Checkpoint.stored, 1);
    EXPECT_EQ(Checkpoint.point[0][1], 1100 + ShiftOf(kLevels[0]).y);
    EXPECT_EQ(Checkpoint.point[1][2], -32000);
}

// Battle mode: lock-on picks the other player once the enemies round the
// start are hidden (as a cutscene hides them); the held up then strafes
// round it.
TEST_F(ReplayControlTest, BattleLockOnPicksTheOtherPlayer)
{
    Play(kLevels[0], ScenarioNamed("battle_lock_on"));
    const ActorRecord& a = actor_Slots[0];
    EXPECT_TRUE(a.flags & ACTOR_LOCKED_ON);
    EXPECT_EQ(a.target, &actor_Slots[1]);
    const int16_t m = a.currentMove;
    EXPECT_TRUE(m == 26 || m == 29 || m == 30 || m == 12) << m;
}

// Battle mode: a sabre blow lowers the other player's health by its
// damage and marks the striker; a blocked one costs nothing and counts half
// of each blow; a felling blow plays the death move. (The runs play the
// easy difficulty, whose tuning halves the blows that players take.)
TEST_F(ReplayControlTest, BattleModeBlowsLandAreBlockedOrFell)
{
    struct Case {
        const char* scenario;
        void (*check)();
    };
    // The pass where player 2 first loses health, and the effect objects
    // then round its hit point (the floor shadows left out).
    static int hitPass, nearHit;
    const Case cases[] = {
        {"versus_sabre_hit",
         [] {
             // The blow's hit effect was spawned where it struck.
             EXPECT_GE(hitPass, 0);
             EXPECT_GT(nearHit, 0);
             EXPECT_EQ(game_GetHealth(1), game_Record.StatRows[1].MaxHealth - 5);
             EXPECT_EQ(actor_Slots[1].hitByPlayers, 1u);
             EXPECT_EQ(actor_Slots[1].attacker, &actor_Slots[0]);
             EXPECT_EQ(actor_Slots[1].blockedTotal, 0);
             EXPECT_EQ(game_GetHealth(0), game_Record.StatRows[0].MaxHealth);
         }},
        {"versus_blocked_hit",
         [] {
             EXPECT_EQ(game_GetHealth(1), game_Record.StatRows[1].MaxHealth);
             EXPECT_GT(actor_Slots[1].blockedTotal, 0);
             EXPECT_EQ(actor_Slots[1].blockedTotal % 5, 0);
             EXPECT_EQ(actor_Slots[1].currentMove, 21);  // the block hold after the blocked reaction
             EXPECT_EQ(actor_Slots[1].hitByPlayers, 0u);
         }},
        {"versus_felling_blow",
         [] {
             EXPECT_LE(game_GetHealth(1), 0);
             EXPECT_EQ(actor_Slots[1].currentMove, 23);
             EXPECT_NE(actor_Slots[1].flags & ACTOR_HEAVY_LANDING, 0u);  // down
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        hitPass = -1;
        nearHit = 0;
        Play(kLevels[0], ScenarioNamed(c.scenario), [](int pass) {
            if (hitPass >= 0 || pass < 3 || game_GetHealth(1) >= game_Record.StatRows[1].MaxHealth)
                return;
            hitPass = pass;
            const int32_t* at = actor_Slots[1].hitPoint;
            for (auto* n = (EffectNode*)EffectObjectLists[EffectObjectList].head; n; n = n->next) {
                const EffectObject* o = effect_AsObject(n);
                if (!o || o == actor_Slots[0].aura || o == actor_Slots[1].aura)
                    continue;
                if (std::fabs(o->position.x - (float)at[0]) <= 128 && std::fabs(o->position.y - (float)at[1]) <= 128 &&
                    std::fabs(o->position.z - (float)at[2]) <= 128)
                    ++nearHit;
            }
        });
        c.check();
    }
}

// The level-start screen holds the paused level until Return; Escape
// pauses under the pause menu and Return takes its "Continue"; the level
// completed leaves the tally over the next level's load screen.
TEST_F(ReplayControlTest, TheLevelHandsOverToTheScreensAndBack)
{
    auto below = [](int k) { return front_Ring.ids[(front_Ring.index - k) & 7]; };
    Play(kLevels[0], ScenarioNamed("hand_offs"), [&](int pass) {
        const GameRecord& g = game_Record;
        switch (pass) {
        case 10:
            EXPECT_EQ(g.GameState, 6);
            EXPECT_EQ(front_TopScreen(), SCREEN_LEVEL_START);
            EXPECT_EQ(below(1), SCREEN_RESUME_LEVEL_START);
            EXPECT_EQ(g.FrontEndActive, 1);
            EXPECT_NE(g.OptionBits & OPTION_PAUSED, 0u);
            break;
        case 30:
        case 60:
            EXPECT_EQ(g.GameState, 6) << pass;
            EXPECT_EQ(g.FrontEndActive, 0) << pass;
            EXPECT_EQ(g.OptionBits & OPTION_PAUSED, 0u) << pass;
            break;
        case 40:
            EXPECT_EQ(front_TopScreen(), SCREEN_PAUSE);
            EXPECT_EQ(below(1), SCREEN_RESUME_PAUSE);
            EXPECT_EQ(g.FrontEndActive, 1);
            EXPECT_NE(g.OptionBits & OPTION_PAUSED, 0u);
            break;
        default:
            break;
        }
    });
    EXPECT_EQ(game_Record.GameState, 1);
    EXPECT_EQ(game_Record.ActiveLevelId, 2);
    EXPECT_EQ(LevelId, 2);
    EXPECT_EQ(front_TopScreen(), SCREEN_TALLY);
    EXPECT_EQ(below(1), SCREEN_LEVEL_LOAD);
    EXPECT_EQ(below(2), SCREEN_FLOOR);
}

// The blaster takes a charge; the heal costs 10 force for 25 health; the
// push wave costs 32 force and pushes.
TEST_F(ReplayControlTest, ForceSpecialsSpendTheirCosts)
{
    const Scenario& sc = ScenarioNamed("force_specials");
    // Indexed from 0 at the pass that starts the level.
    std::vector<int16_t> force(sc.passes), health(sc.passes), charges(sc.passes);
    bool pushing = false;
    int bolts = 0;  // passes with a bolt in flight
    Play(kLevels[0], sc, [&](int pass) {
        const int i = pass - 1;
        const StatRow& r = game_Record.StatRows[0];
        force[i] = r.Force;
        health[i] = (int16_t)game_GetHealth(0);
        charges[i] = r.Charges;
        pushing = pushing || actor_Slots[0].behaviourB == force_PushArea;
        for (auto* o = (EffectObject*)EffectObjectLists[EffectObjectList].head; o; o = (EffectObject*)o->next)
            if (o->index != EFFECT_RING_INDEX && o->behaviour == shot_Update) {
                ++bolts;
                break;
            }
    });
    EXPECT_EQ(charges[29], 1);
    EXPECT_EQ(charges[55], 0);  // the blaster used its charge
    EXPECT_GT(bolts, 3);        // and its bolt flew
    EXPECT_EQ(force[69] - force[90], 10);  // the heal
    EXPECT_EQ(health[90] - health[69], 25);
    EXPECT_EQ(force[109] - force[112], 32);  // the push wave
    EXPECT_TRUE(pushing);
}

// The guard ahead wakes when the player comes, patrols its path, chases and
// strikes; the leashed placement's count sets its bit on its third run.
TEST_F(ReplayControlTest, TheGuardWakesPatrolsChasesAndStrikes)
{
    const Scenario& sc = ScenarioNamed("guard_script");
    const int n = sc.passes;
    std::vector<int16_t> state(n, -1), move(n, -1);
    std::vector<int32_t> z(n);
    // Indexed from 0 at the pass that starts the level.
    Play(kLevels[0], sc, [&](int pass) {
        const int i = pass - 1;
        const int32_t id = ai_Placement(0).brainIndex();
        const AiBrain* b = id < 0 ? nullptr : (const AiBrain*)host_IndexToPointer(id, REG_AI_BRAIN);
        state[i] = b ? b->state : -1;
        move[i] = b && b->actor ? b->actor->currentMove : -1;
        z[i] = b && b->actor ? body_OfActor(b->actor)->positionInt.z : 0;
    });
    std::string trace;
    for (int i = 0; i < n; i += 5)
        trace += std::to_string(i) + ":" + std::to_string(state[i]) + "/" + std::to_string(move[i]) + " ";
    // Asleep until the player comes; then patrol (state 0, walking its path
    // toward the player), the chase (state 1) and its close attacks.
    EXPECT_EQ(state[29], -1) << trace;
    int walked = -1, chased = -1, struck = -1;
    for (int i = 30; i < n; ++i) {
        if (walked < 0 && state[i] == 0 && move[i] == 1)
            walked = i;
        if (chased < 0 && state[i] == 1)
            chased = i;
        if (struck < 0 && (move[i] == 30 || move[i] == 31))
            struck = i;
    }
    ASSERT_GE(walked, 0) << trace;
    EXPECT_GT(chased, walked) << trace;
    EXPECT_GE(struck, chased) << trace;
    EXPECT_GT(z[chased], z[walked]) << "the patrol heads for the next waypoint";
    // The leashed placement's count reached 3.
    EXPECT_NE(game_TestSecretBit(60), 0u);
}

// Three enemies that joined the group attack on player 1 take turns: the
// two nearest attack (move 30), the third never does and flanks, locked on
// (0x400000), walking to its attack position (move 26).
TEST_F(ReplayControlTest, APackTakesTurnsInTheGroupAttack)
{
    const Scenario& sc = ScenarioNamed("group_attack");
    const int n = sc.passes;
    std::vector<std::array<int16_t, 3>> move(n);
    std::vector<std::array<uint32_t, 3>> flags(n);
    Play(kLevels[0], sc, [&](int pass) {
        const int i = pass - 1;
        for (int k = 0; k < 3; ++k) {
            const int32_t id = ai_Placement(2 + k).brainIndex();
            const AiBrain* b = id < 0 ? nullptr : (const AiBrain*)host_IndexToPointer(id, REG_AI_BRAIN);
            move[i][k] = b && b->actor ? b->actor->currentMove : -1;
            flags[i][k] = b && b->actor ? b->actor->flags : 0;
        }
    });
    std::string trace;
    for (int i = 30; i < n; i += 5)
        trace += std::to_string(i) + ":" + std::to_string(move[i][0]) + "/" + std::to_string(move[i][1]) + "/" +
                 std::to_string(move[i][2]) + " ";
    EXPECT_EQ(move[29][0], -1) << trace;  // asleep until the player comes
    bool attacked[3] = {}, flanked = false;
    for (int i = 30; i < n; ++i) {
        for (int k = 0; k < 3; ++k)
            attacked[k] |= move[i][k] == 30;
        flanked |= move[i][2] == 26 && (flags[i][2] & 0x400000);
    }
    EXPECT_TRUE(attacked[0]) << trace;
    EXPECT_TRUE(attacked[1]) << trace;
    EXPECT_FALSE(attacked[2]) << trace;
    EXPECT_TRUE(flanked) << trace;
}

// Where the players stand after the level start, and their health.
struct Standing {
    FixedVec3L position[2];
    int16_t health[2];
};
Standing StandingNow()
{
    Standing s{};
    for (int p = 0; p < 2; ++p) {
        s.position[p] = body_Table[p].positionInt;
        s.health[p] = game_Record.StatRows[p].Health;
    }
    return s;
}

// A kill is counted and the level restarts in that pass at its start,
// without a reload; the players' input is cleared for two passes.
TEST_P(ReplayLevelTest, AKillRestartsTheLevelInItsPass)
{
    const ReplayLevel& level = GetParam();
    Standing start{};
    int32_t clears[3] = {-1, -1, -1};
    Play(level, ScenarioNamed("death_restart"), [&](int pass) {
        const GameRecord& g = game_Record;
        if (pass == 50) {
            start = StandingNow();
            LoadProgress = 0x5EED;  // a reload would start it afresh
        }
        if (pass == 60) {
            EXPECT_EQ(g.DeathCount, 1);
            EXPECT_EQ(g.RestartFlag, 0u);
            EXPECT_EQ(g.GameState, 6);
            EXPECT_TRUE(actor_InPlay(&actor_Slots[0]));
            const Standing now = StandingNow();
            EXPECT_EQ(now.position[0].x, start.position[0].x);
            EXPECT_EQ(now.position[0].y, start.position[0].y);
            EXPECT_EQ(now.position[0].z, start.position[0].z);
            EXPECT_EQ(now.health[0], g.StatRows[0].MaxHealth);
            EXPECT_EQ(now.health[0], start.health[0]);
            EXPECT_EQ(LoadProgress, 0x5EEDu);
        }
        if (pass >= 60 && pass <= 62)
            clears[pass - 60] = InputClearCountdown;
    });
    EXPECT_EQ(clears[0], 2);
    EXPECT_EQ(clears[1], 1);
    EXPECT_EQ(clears[2], 0);
    EXPECT_EQ(game_Record.DeathCount, 1);
}

// The deaths of a new game of two lives: two continues, then the game-over
// screen over the paused level; once it is confirmed the game ends (state
// 9) and the next pass shows the title.
TEST_P(ReplayLevelTest, DeathsUpToTheAllowanceEndTheGame)
{
    int32_t deaths[2] = {-1, -1};
    uint8_t states[2] = {0, 0};
    Play(GetParam(), ScenarioNamed("game_over"), [&](int pass) {
        const GameRecord& g = game_Record;
        if (pass == 40)
            deaths[0] = g.DeathCount;
        if (pass == 70)
            deaths[1] = g.DeathCount;
        if (pass == 100) {
            EXPECT_EQ(g.GameState, 6);
            EXPECT_EQ(g.GameOverFlag, 1u);
            EXPECT_EQ(g.FrontEndActive, 1);
            EXPECT_NE(g.OptionBits & OPTION_PAUSED, 0u);
            EXPECT_EQ(front_TopScreen(), SCREEN_GAME_OVER);
            EXPECT_EQ(FallenPlayer, nullptr);
        }
        // Return closes it; the play it uncovers resumes and ends the game:
        // the lives clamped into 5..9, the deaths cleared.
        if (pass == 104) {
            states[0] = g.GameState;
            EXPECT_EQ(g.DeathCount, 0);
            EXPECT_GE(g.LivesAllowance, 5);
            EXPECT_LE(g.LivesAllowance, 9);
            EXPECT_EQ(g.GameOverFlag, 0u);
        }
        if (pass == 105) {
            states[1] = g.GameState;
            EXPECT_EQ(front_TopScreen(), SCREEN_TITLE);
        }
    });
    EXPECT_EQ(deaths[0], 1);
    EXPECT_EQ(deaths[1], 2);
    EXPECT_EQ(states[0], 9);
    EXPECT_EQ(states[1], 0);
}

// Running straight at a wall: the wall flag stays clear in the open, the
// body stops one radius off the wall without sliding along it, and the
// flag is set while it pushes.
TEST_P(ReplayLevelTest, APlayerRunningIntoAWallStopsThere)
{
    const ReplayLevel& level = GetParam();
    const Scenario& sc = ScenarioNamed("wall_stop");
    std::vector<float> x(sc.passes + 1), z(sc.passes + 1);
    std::vector<uint32_t> flags(sc.passes + 1);
    Play(level, sc, [&](int pass) {
        x[pass] = body_Table[0].position.x;
        z[pass] = body_Table[0].position.z;
        flags[pass] = actor_Slots[0].flags;
    });
    const float radius = body_Table[0].radius;
    ASSERT_GT(radius, 0.0f);
    int stopped = -1;
    for (int i = 31; i <= sc.passes && stopped < 0; ++i)
        if (x[i] == x[i - 1] && x[i] < x[30] - 64)
            stopped = i;
    ASSERT_GT(stopped, 0) << x[30] << " .. " << x[sc.passes];
    for (int i = 30; i < stopped; ++i)
        if (x[i] > kWallX + gShift.x + radius + 32)
            EXPECT_FALSE(flags[i] & ACTOR_WALL) << i << ": x " << x[i];
    for (int i = stopped; i <= sc.passes; ++i) {
        ASSERT_EQ(x[i], x[stopped]) << i;
        EXPECT_TRUE(flags[i] & ACTOR_WALL) << i;
    }
    EXPECT_GE(x[stopped], kWallX + gShift.x + radius - 1);
    EXPECT_LE(x[stopped], kWallX + gShift.x + radius + 16);
    // Once turned towards the wall (ten passes) the run is straight and the
    // stop holds: no slide along the wall.
    ASSERT_GT(stopped, 40);
    for (int i = 40; i <= sc.passes; ++i)
        ASSERT_EQ(z[i], z[40]) << i;
}

// Two players: the first to fall leaves the camera on the partner; when the
// partner falls too the level restarts with both.
TEST_P(ReplayLevelTest, TwoPlayersPlayOnAloneThenRestart)
{
    Play(GetParam(), ScenarioNamed("two_players"), [&](int pass) {
        const GameRecord& g = game_Record;
        if (pass == 10) {
            EXPECT_TRUE(actor_InPlay(&actor_Slots[0]));
            EXPECT_TRUE(actor_InPlay(&actor_Slots[1]));
        }
        if (pass == 40) {
            EXPECT_EQ(camera_Mode, 2);
            EXPECT_EQ(FallenPlayer, &actor_Slots[0]);
            EXPECT_EQ(g.DeathCount, 1);
            EXPECT_FALSE(actor_InPlay(&actor_Slots[0]));
            EXPECT_TRUE(actor_InPlay(&actor_Slots[1]));
        }
        if (pass == 70) {
            EXPECT_EQ(g.DeathCount, 2);
            EXPECT_EQ(FallenPlayer, nullptr);
            EXPECT_EQ(camera_Mode, 0);
            EXPECT_TRUE(actor_InPlay(&actor_Slots[0]));
            EXPECT_TRUE(actor_InPlay(&actor_Slots[1]));
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Levels, ReplayLevelTest, ::testing::ValuesIn(kLevels),
                         [](const ::testing::TestParamInfo<ReplayLevel>& i) { return std::string(i.param.name); });

}  // namespace
