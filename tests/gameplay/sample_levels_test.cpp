// The sample tree's levels through the real loader, headless: each level
// the tree holds starts and plays, and the first story level's way out
// ends it with the tally.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <type_traits>
#include <vector>
#include <string>

#include "actor.h"
#include "body.h"
#include "frontend/front.h"
#include "frontend/menu.h"
#include "frontend/ui.h"
#include "frontend/screens.h"
#include "game.h"
#include "filesys.h"
#include "levelfile.h"
#include "loader.h"
#include "world.h"
#include "fbx/ufbx.h"
#include "host/sound.h"
#include "level.h"
#include "host/pad.h"
#include "sample/sample.h"
#include "support/headless_game.h"
#include "support/sample_game_test.h"
#include "support/tempdir.h"

namespace {

uint8_t gKeys[SDL_NUM_SCANCODES];

class SampleLevelsTest : public SampleGameTest {
protected:
    // A new game of one player on the level, as the menus start one; at
    // pass 3 Return confirms the level-start screen; `each` runs after
    // every pass (one that answers false ends the play).
public:
    template <class F>
    static void PlayLevel(int level, int passes, F each, int players = 1)
    {
        Play(level, passes, each, players);
    }
protected:
    template <class F>
    static void Play(int level, int passes, F each, int players = 1)
    {
        front_Init(0);
        HeadlessFreshProgram();
        game_Record.PlayerCount = (uint8_t)players;
        game_Record.VersusMode = level == 25 ? 1 : 0;
        game_Record.LivesAllowance = 9;
        LevelId = (LevelIdValue)level;
        game_Record.GameState = 3;
        std::memset(gKeys, 0, sizeof gKeys);
        pad_SetKeyStateSource(gKeys);
        pad_ClearEdges();
        front_Input = FrontInput{};
        for (int pass = 1; pass <= passes; ++pass) {
            if (pass == 3)
                gKeys[SDL_SCANCODE_RETURN] = 1;
            ::testing::internal::CaptureStdout();
            ::testing::internal::CaptureStderr();
            game_MainLoopPass();
            ::testing::internal::GetCapturedStderr();
            ::testing::internal::GetCapturedStdout();
            gKeys[SDL_SCANCODE_RETURN] = 0;
            if constexpr (std::is_same_v<decltype(each(pass)), bool>) {
                if (!each(pass))
                    break;
            } else {
                each(pass);
            }
        }
        pad_SetKeyStateSource(nullptr);
    }
};

// Player 1 put beside the keeper of the way out ends the level: the tally
// comes over the next level's load screen.
TEST_F(SampleLevelsTest, TheFirstLevelsWayOutEndsItWithTheTally)
{
    bool inPlay = false, complete = false;
    Play(1, 160, [&](int pass) {
        if (pass == 40) {
            inPlay = game_Record.GameState == 6 && actor_InPlay(&actor_Slots[0]);
            actor_SetPosition(&actor_Slots[0], 0, 512, -32000 + 4800);
        }
        complete = complete || LevelComplete == 1;
    });
    EXPECT_TRUE(inPlay);
    EXPECT_TRUE(complete);
    EXPECT_EQ(front_TopScreen(), SCREEN_TALLY);
}

// A recorded input: from `pass` on, the keys held (none: all up).
struct KeyStep {
    int pass;
    std::vector<SDL_Scancode> keys;
};

// The keys of the steps at the pass (the last step at or before it).
void HoldKeys(const std::vector<KeyStep>& steps, int pass)
{
    const KeyStep* at = nullptr;
    for (const KeyStep& s : steps)
        if (s.pass <= pass)
            at = &s;
    std::memset(gKeys, 0, sizeof gKeys);
    if (at)
        for (SDL_Scancode k : at->keys)
            gKeys[k] = 1;
}

// Walk "up" (W) from pass 10 on, with a blow (J) every 16 passes.
std::vector<KeyStep> WalkAndFight(int passes)
{
    std::vector<KeyStep> steps = {{1, {}}};
    for (int p = 10; p < passes; p += 16)
        steps.push_back({p, {SDL_SCANCODE_W}});
    for (int p = 24; p < passes; p += 16)
        steps.push_back({p, {SDL_SCANCODE_W, SDL_SCANCODE_J}});
    std::sort(steps.begin(), steps.end(), [](const KeyStep& a, const KeyStep& b) { return a.pass < b.pass; });
    return steps;
}

// Strike (J) every 12 passes (an attack's length) from pass 10 on,
// standing.
std::vector<KeyStep> Fight(int passes)
{
    std::vector<KeyStep> steps = {{1, {}}};
    for (int p = 10; p < passes; p += 12) {
        steps.push_back({p, {SDL_SCANCODE_J}});
        steps.push_back({p + 2, {}});
    }
    return steps;
}

// A level played from its start under a recorded input until the level
// after it comes up (the story's order: 6 hands over to 15, 15 to 7), or
// for `passes`.
struct LevelEnd {
    int level, passes, next;
};
struct LevelEndSeen {
    int pass = 0, state = 0, counter = 0, targets = 0;
};
LevelEndSeen PlayToItsEnd(const LevelEnd& c, const std::vector<KeyStep>& keys);

// Each story level after the first ends at its way out, walked to with a
// blow now and then (the streets where the platform the player mounts
// crashes into the far wall); the capital counts its relic on the way, the hangar
// ends by its count: both targets beaten after five switches.
TEST_F(SampleLevelsTest, StoryLevelsEndByTheirRule)
{
    const LevelEnd cases[] = {{2, 400, 3},  {3, 400, 4},  {4, 400, 5}, {5, 400, 6},
                              {6, 400, 15}, {15, 400, 7}, {7, 400, 8},
                              {8, 400, 9},  {9, 500, 10}, {10, 300, 11}};
    for (const LevelEnd& c : cases) {
        SCOPED_TRACE(c.level);
        const LevelEndSeen seen = PlayToItsEnd(c, WalkAndFight(c.passes));
        EXPECT_NE(seen.pass, 0) << "at x " << body_Table[0].positionInt.x << " z " << body_Table[0].positionInt.z;
        EXPECT_EQ(seen.state, 5) << "the level's end, not a restart";
        if (c.level == 3)
            EXPECT_EQ(seen.counter, 1) << "the relic";
        if (c.level == 9) {
            EXPECT_EQ(seen.targets, 2);
            EXPECT_GE(seen.counter, kSampleHangarSwitches);
        }
    }
}

// The kill goals: the foes come up to the player, who strikes where he
// stands, and the level ends once "Objective Complete!" has shown.
TEST_F(SampleLevelsTest, KillGoalsEndTheirLevels)
{
    const LevelEnd cases[] = {{19, 700, 20}, {20, 800, 21}, {21, 800, 22}, {22, 1400, 23}};
    for (const LevelEnd& c : cases) {
        SCOPED_TRACE(c.level);
        const LevelEndSeen seen = PlayToItsEnd(c, Fight(c.passes));
        EXPECT_NE(seen.pass, 0) << KillCounter << " kills";
        EXPECT_EQ(seen.state, 5);
    }
}

// The bonus level of the hundred foes, inside its confinement box: the
// hundredth kill ends it.
TEST_F(SampleLevelsTest, TheHundredFoesEndTheConfinedBonusLevel)
{
    const LevelEnd c{14, 2700, 15};
    const LevelEndSeen seen = PlayToItsEnd(c, Fight(c.passes));
    EXPECT_NE(seen.pass, 0) << KillCounter << " kills";
    EXPECT_EQ(seen.state, 5);
    EXPECT_GE(KillCounter, 100);
}

// The score goals (the pick-ups on the way), the timed level whose way
// out meets its objective and the third bonus level's count of finds.
TEST_F(SampleLevelsTest, ScoreAndWayOutGoalsEndTheirLevels)
{
    const LevelEnd cases[] = {{16, 800, 17}, {17, 800, 18}, {18, 700, 19}, {13, 700, 14}};
    for (const LevelEnd& c : cases) {
        SCOPED_TRACE(c.level);
        const LevelEndSeen seen = PlayToItsEnd(c, WalkAndFight(c.passes));
        EXPECT_NE(seen.pass, 0) << game_Record.StatRows[0].Score << " points";
        EXPECT_EQ(seen.state, 5);
    }
}

LevelEndSeen PlayToItsEnd(const LevelEnd& c, const std::vector<KeyStep>& keys)
{
    LevelEndSeen seen;
    SampleLevelsTest::PlayLevel(c.level, c.passes, [&](int pass) {
        if (!seen.pass && LevelId == c.next && game_Record.ActiveLevelId == c.level) {
            seen.pass = pass;
            seen.state = game_Record.GameState;
            seen.counter = game_Record.LevelCounter;
            seen.targets = level_HangarTargets;
        }
        HoldKeys(keys, pass + 1);
        return seen.pass == 0;
    });
    return seen;
}

// Every level id has its files in the tree: the level file, camera file,
// the four level materials, the power-ups, the FBX mesh (but for the two
// levels that keep the scene held), the sounds of its bank; and it loads
// through the real loader with no file it asks for missing, every
// animated model it names loaded, and its players standing in it.
TEST_F(SampleLevelsTest, EveryLevelIdHasItsFilesAndLoads)
{
    const std::string res = dir->path() + "res/";
    ASSERT_TRUE(sample_WriteSounds(res));
    for (int level = 0; level < LOADER_LEVEL_COUNT; ++level) {
        SCOPED_TRACE(level);
        const std::string n = loader_GetLevelNameOf(level);
        std::vector<std::string> files = {"level/w3d/" + n + ".v3d", "level/cameras/" + n + ".cam",
                                          "level/powerups/" + n + ".pwr"};
        for (int i = 0; i < 4; ++i)
            files.push_back("level/3ds/" + n + std::to_string(i) + ".tga");
        if (level != 0 && level != 12)
            files.push_back("level/jpx/" + n + "/" + n + ".fbx");
        for (const std::string& f : files)
            EXPECT_TRUE(std::filesystem::exists(res + f)) << f;

        filesys_MissingFile = 0;
        bool loaded = false, missing = false, models = true;
        Play(level, 8, [&](int pass) {
            if (pass != 1)
                return;
            loaded = game_Record.ActiveLevelId == level && game_Record.GameState == 6;
            missing = filesys_MissingFile != 0;
            for (int32_t i = 0; i < level_Data->animNameCount && i < LOADER_LEVEL_ENEMY_TYPES; ++i)
                models = models && loader_Models[loader_EnemyTypes[i].model] != nullptr;
        });
        EXPECT_TRUE(loaded);
        EXPECT_FALSE(missing);
        EXPECT_TRUE(models) << "an animated model of the level is not in the tree";
        // The level's own sound bank (the training levels share one, the
        // second city level takes the first's; the sound table holds none
        // for the arena and the two ids that reuse the first training
        // level).
        if (level >= 1 && level <= 22) {
            const std::string bank = level == 15 ? "zenth1" : level >= 16 && level <= 22 ? "training_level" : n;
            const SoundBankDef* def = nullptr;
            // The bank whose name starts with the level's, as the mixer
            // finds it.
            for (const SoundBankDef& d : SoundBankTable)
                if (!def && strncasecmp(d.name, bank.c_str(), bank.size()) == 0)
                    def = &d;
            EXPECT_NE(def, nullptr) << bank;
            for (int i = 0; def && i < def->count; ++i)
                EXPECT_TRUE(std::filesystem::exists(res + "sound/sfx/final/" + def->files[i])) << def->files[i];
        }
    }
}

// Every level of the tree starts from a new game through the real loader
// and plays with its player in the level: its floor holds him up, and the
// arena's second fighter stands beside him.
TEST_F(SampleLevelsTest, EveryLevelStartsAndPlays)
{
    struct Case {
        int level;
        int players;
    };
    const Case cases[] = {{1, 1}, {8, 1}, {10, 1}, {11, 1}, {12, 1}, {13, 1}, {kSampleTrainingLevel, 1}, {25, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        int32_t startY = 0;
        bool playing = false;
        Play(c.level, 120, [&](int pass) {
            if (pass == 20)
                startY = body_Table[0].positionInt.y;
            if (pass == 120)
                playing = game_Record.GameState == 6 && game_Record.ActiveLevelId == c.level &&
                          actor_InPlay(&actor_Slots[0]) && (c.players == 1 || actor_InPlay(&actor_Slots[1]));
        }, c.players);
        EXPECT_TRUE(playing);
        EXPECT_GT(startY, 256);
        EXPECT_GT(body_Table[0].positionInt.y, 256) << "fell through the floor";
    }
}

// Each hall's floor mesh, placed by its level's own mesh view as the
// renderer places it, lies on the floor under the players' start.
TEST_F(SampleLevelsTest, EveryHallsFloorMeshLiesUnderTheStart)
{
    for (int level : {1, 2, 3, 4, 5, 6, 15, 7, 9, 10}) {
        SCOPED_TRACE(level);
        Play(level, 2, [](int) {});
        ASSERT_NE(loader_FbxScene, nullptr);
        float o[3], s[3];
        world_LevelMeshView(level, o, s);
        const ufbx_mesh* floor = nullptr;
        for (const ufbx_node* node : loader_FbxScene->nodes)
            if (node && node->mesh && std::strcmp(node->name.data, "floor") == 0)
                floor = node->mesh;
        ASSERT_NE(floor, nullptr);
        // The world point of a mesh point, as the view's origin and scale
        // put it.
        float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
        for (size_t i = 0; i < floor->vertices.count; ++i) {
            const ufbx_vec3& p = floor->vertices[i];
            const float w[3] = {256.0f * o[0] - s[0] * (float)p.x, s[1] * (float)p.y - 512.0f * o[1],
                                s[2] * (float)p.z - 256.0f * o[2]};
            for (int k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], w[k]);
                high[k] = std::max(high[k], w[k]);
            }
        }
        const float start[3] = {(float)body_Table[0].positionInt.x, 512.0f, (float)body_Table[0].positionInt.z};
        EXPECT_LE(low[0], start[0]);
        EXPECT_GE(high[0], start[0]);
        EXPECT_NEAR(low[1], start[1], 1.0f);
        EXPECT_NEAR(high[1], start[1], 1.0f);
        EXPECT_LE(low[2], start[2]);
        EXPECT_GE(high[2], start[2]);
    }
}

// The race: each player rides the beast under his start.
TEST_F(SampleLevelsTest, TheRaceMountsThePlayersOnTheirBeasts)
{
    bool riding = false;
    Play(12, 80, [&](int pass) {
        if (pass == 80)
            riding = (actor_Slots[0].flags & 0x80) != 0 && actor_Slots[0].currentMove == 78;
    });
    EXPECT_TRUE(riding);
}

}  // namespace
