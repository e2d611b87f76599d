// The sample tree's levels through the real loader, headless: each level
// the tree holds starts and plays, and the first story level's way out
// ends it with the tally.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <type_traits>
#include <vector>
#include <string>

#include "actor.h"
#include "ai.h"
#include "host/registry.h"
#include "body.h"
#include "camera.h"
#include "collide.h"
#include "frontend/effect_draw.h"
#include "frontend/front.h"
#include "frontend/lang.h"
#include "frontend/menu.h"
#include "frontend/ui.h"
#include "frontend/screens.h"
#include "game.h"
#include "maths.h"
#include "frontend/effect.h"
#include "hitzone.h"
#include "shot.h"
#include "filesys.h"
#include "levelfile.h"
#include "loader.h"
#include "world.h"
#include "fbx/ufbx.h"
#include "host/sound.h"
#include "level.h"
#include "host/pad.h"
#include "host/save.h"
#include "sample/sample.h"
#include "support/headless_game.h"
#include "support/replay_digest.h"
#include "support/sample_game_test.h"
#include "support/second_pad.h"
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
            QuietMainLoopPass();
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
            actor_SetPosition(&actor_Slots[0], kSampleFirstStart[0], kSampleFirstFloor, -32000 + 4800);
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
// "Left" (A) held from the start takes the fighter onto the desert's
// burning floor, where he dies; each death before the tenth restarts the
// level without a load, and the tenth opens the game-over screen.
TEST_F(SampleLevelsTest, TheDesertsBurningFloorKillsUntilTheGameIsOver)
{
    const std::vector<KeyStep> keys = {{1, {}}, {10, {SDL_SCANCODE_A}}};
    int gameOverAt = 0, lastDeaths = 0, reloads = 0;
    bool eachACountedDeath = true;
    PlayLevel(kSampleHazardLevel, 2500, [&](int pass) {
        // Seven deaths already counted (each takes some 430 passes).
        if (pass == 5)
            lastDeaths = game_Record.DeathCount = 7;
        const int deaths = game_Record.DeathCount;
        eachACountedDeath = eachACountedDeath && (deaths == lastDeaths || deaths == lastDeaths + 1);
        lastDeaths = deaths;
        // A fresh start pushes the level-start screen again.
        if (pass > 3 && front_TopScreen() == SCREEN_LEVEL_START)
            ++reloads;
        if (front_TopScreen() == SCREEN_GAME_OVER)
            gameOverAt = pass;
        HoldKeys(keys, pass + 1);
        return gameOverAt == 0;
    });
    EXPECT_NE(gameOverAt, 0) << lastDeaths << " deaths";
    EXPECT_EQ(lastDeaths, 10);
    EXPECT_TRUE(eachACountedDeath);
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(game_Record.GameOverFlag, 1);
}

// The palace's pick-ups behind the start ("down", S, to the wall there),
// then "up" (W) to the way out: the score reaches the level's first rank,
// whose award (a health or force increase) the tally shows in its first
// box.
TEST_F(SampleLevelsTest, ThePalacesPickUpsBehindTheStartEarnTheTallysEnergyAward)
{
    const std::vector<KeyStep> keys = {{1, {}}, {10, {SDL_SCANCODE_S}}, {60, {SDL_SCANCODE_W}}};
    int32_t score = 0;
    bool tally = false;
    PlayLevel(kSampleBackPointsLevel, 900, [&](int pass) {
        if (game_Record.ActiveLevelId == kSampleBackPointsLevel && game_Record.GameState == 6)
            score = game_Record.StatRows[0].Score;
        tally = front_TopScreen() == SCREEN_TALLY;
        HoldKeys(keys, pass + 1);
        return !tally;
    });
    EXPECT_GE(score, 2500 * kSampleBackPointsCount);
    ASSERT_TRUE(tally) << "at x " << body_Table[0].positionInt.x << " z " << body_Table[0].positionInt.z;
    const TallyRecord& r = front_TallyRecords[0];
    EXPECT_EQ(r.panelsEarned, 1);
    EXPECT_EQ(r.panelMask[0], 0x3u);
    EXPECT_EQ(r.panelKind[0], 1) << "the energy award";
    EXPECT_EQ(front_TallyOffers[0] & 0x3u, 0x3u);
}

LevelEndSeen PlayToItsEnd(const LevelEnd& c, const std::vector<KeyStep>& keys);

// Each story level after the first ends at its way out, walked to with a
// blow now and then (the streets where the platform the player mounts
// crashes into the far wall); the capital counts its relic on the way, the hangar
// ends by its count: both targets beaten after five switches.
TEST_F(SampleLevelsTest, StoryLevelsEndByTheirRule)
{
    const LevelEnd cases[] = {{2, 400, 3},  {3, 400, 4},  {4, 400, 5}, {5, 400, 6},
                              {6, 400, 15}, {15, 400, 7}, {7, 400, 8},
                              {8, 400, 9},  {9, 500, 10}, {10, 600, 11}};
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

// The first bonus level's destroyers fight with shots: their blows fire
// bolts that burst among the foes who come up, and the 21st kill ends the
// level once "Objective Complete!" has shown.
TEST_F(SampleLevelsTest, TheDestroyersShotsEndTheFirstBonusLevel)
{
    const LevelEnd c{11, 900, 12};
    const LevelEndSeen seen = PlayToItsEnd(c, Fight(c.passes));
    EXPECT_NE(seen.pass, 0) << KillCounter << " kills";
    EXPECT_EQ(seen.state, 5);
    EXPECT_GE(KillCounter, 21);
    EXPECT_EQ(actor_Slots[0].type, 26);
}

// The destroyers' figure carries the aim points of their two shots: with no
// foe in front, each swing's two bolts (from the blade and from the other
// hand) fly toward zones 26 and 27, ahead of the destroyer and level, not
// down at its own feet.
TEST_F(SampleLevelsTest, WithNoFoeInFrontTheDestroyersBoltsFlyAhead)
{
    struct Bolt {
        int pass;
        int16_t direction[3];
        int32_t heading;
    };
    std::vector<Bolt> bolts;
    std::vector<const Projectile*> seen;
    bool zones = false;
    const std::vector<KeyStep> keys = Fight(120);
    Play(11, 120, [&](int pass) {
        zones = zones || (hitzone_Get(0, 26) && hitzone_Get(0, 27));
        for (int l = 0; l < 2; ++l)
            for (auto* n = (EffectNode*)EffectObjectLists[l].head; n; n = n->next) {
                const EffectObject* o = effect_AsObject(n);
                if (!o || o->behaviour != shot_Update || !o->owner)
                    continue;
                const Projectile* p = (const Projectile*)o->owner;
                if (p->owner != &actor_Slots[0] || !(p->flags & SHOT_AT_AIM) ||
                    std::find(seen.begin(), seen.end(), p) != seen.end())
                    continue;
                seen.push_back(p);
                bolts.push_back({pass, {p->direction[0], p->direction[1], p->direction[2]},
                                 actor_GetHeading(&actor_Slots[0])});
            }
        HoldKeys(keys, pass + 1);
    });
    EXPECT_TRUE(zones) << "the destroyer's figure has no zones 26 and 27";
    ASSERT_GE(bolts.size(), 2u) << "no bolt fired without a foe in front";
    for (const Bolt& b : bolts) {
        SCOPED_TRACE(::testing::Message() << "pass " << b.pass << " direction " << b.direction[0] << ", "
                                          << b.direction[1] << ", " << b.direction[2]);
        // Level: at most about 14 degrees up or down.
        EXPECT_LT(std::abs(b.direction[1]), 1024);
        // Ahead: within the angle the shots look for a foe in.
        const int32_t off = ((math_Atan2(b.direction[0], b.direction[2]) - b.heading + 2048) & 4095) - 2048;
        EXPECT_LT(std::abs(off), 256) << "heading " << b.heading;
    }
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

// The water draws of a level's first frames: the zones reached (by their
// origin) and whether any was in play.
struct WaterSeen {
    std::vector<std::array<int32_t, 3>> origins;
    int firstPass = 0;
};
WaterSeen* gWater;
int gWaterPass;
void CountWater(const int32_t origin[3], int32_t columns, int32_t rows, uint32_t colour, float amplitude, int32_t speed)
{
    if (gWater) {
        gWater->origins.push_back({origin[0], origin[1], origin[2]});
        if (!gWater->firstPass)
            gWater->firstPass = gWaterPass;
    }
    effect_DrawWaterField(origin, columns, rows, colour, amplitude, speed);
}

// The capital's and the ruins' halls stand at their water: from the first
// frames of play the handler's zone test finds a zone near the focus and in
// view and draws it, the capital's pool beside the walk and the ruins' pool
// that the walk crosses among them, at the floor's height.
TEST_F(SampleLevelsTest, TheCapitalAndTheRuinsShowTheirWaterFromTheFirstFrames)
{
    struct WaterCase {
        int level;
        WaterZone zone;  // one that is seen
    };
    const WaterCase cases[] = {{3, level_CapitalWater[6]}, {7, level_RuinsWater[2]}};
    for (const WaterCase& c : cases) {
        SCOPED_TRACE(c.level);
        WaterSeen seen;
        int firstInPlay = 0;
        int32_t floorY = 0;
        LevelRuleHooks hooks = level_HostRuleHooks;
        hooks.waterField = CountWater;
        level_RuleHooks = hooks;
        PlayLevel(c.level, 40, [&](int pass) {
            if (!firstInPlay && game_Record.GameState == 6 && game_Record.FrontEndActive == 0 && actor_InPlay(&actor_Slots[0])) {
                firstInPlay = pass;
                floorY = body_Table[0].positionInt.y;
                gWaterPass = pass + 1;
                gWater = &seen;
            } else if (firstInPlay) {
                gWaterPass = pass + 1;
            }
            return !firstInPlay || pass < firstInPlay + 2;
        });
        gWater = nullptr;
        level_RuleHooks = level_HostRuleHooks;
        ASSERT_NE(firstInPlay, 0);
        EXPECT_NE(seen.firstPass, 0) << "no water drawn";
        EXPECT_LE(seen.firstPass, firstInPlay + 1);
        const std::array<int32_t, 3> origin = {0x8000 - 256 * c.zone.column, 256 * c.zone.level, 256 * (c.zone.row - 127)};
        EXPECT_NE(std::find(seen.origins.begin(), seen.origins.end(), origin), seen.origins.end());
        EXPECT_EQ(floorY, origin[1]) << "the water at the floor's height";
    }
}

// The desert's keep-out box (x -3362 to -2228, y 3072 to 3800, z up to
// -29251; x put back to -2228) stands in its hall, camera zone 10 of flags
// 26: "right" (D) from the start walks into it and is held at x -2228,
// well before the hall's wall.
TEST_F(SampleLevelsTest, TheDesertsKeepOutBoxHoldsTheWalkToTheRight)
{
    const std::vector<KeyStep> keys = {{1, {}}, {10, {SDL_SCANCODE_D}}};
    int32_t lowX = INT32_MAX, startX = 0;
    int held = 0, zone = -1;
    uint32_t flags = 0;
    PlayLevel(kSampleHazardLevel, 200, [&](int pass) {
        if (pass == 9)
            startX = body_Table[0].positionInt.x;
        if (pass > 9) {
            lowX = std::min(lowX, body_Table[0].positionInt.x);
            held += body_Table[0].positionInt.x == -2228;
            zone = level_Data->currentZone;
            flags = (uint32_t)camera_CurrentZoneFlags();
        }
        HoldKeys(keys, pass + 1);
    });
    EXPECT_GT(startX, -2228 + 256);
    EXPECT_EQ(lowX, -2228);
    EXPECT_GT(held, 20) << "held there while the walk goes on";
    EXPECT_EQ(zone, kSampleDesertZone);
    EXPECT_EQ(flags, kSampleDesertZoneFlags);
    EXPECT_EQ(game_Record.ActiveLevelId, kSampleHazardLevel);
    EXPECT_EQ(game_Record.DeathCount, 0);
}


// The keep-out boxes of the marsh, the palace and the first city-planet
// stand on the way from the start: the fighter walked from the start into
// one (to its side first where it lies beside the way) is stopped at the
// face its rule puts him back to, inside the box's x range, and never gets
// past it; without the box he would walk on to the hall's wall.
TEST_F(SampleLevelsTest, AWalkFromTheStartMeetsTheKeepOutBoxAsAWall)
{
    struct Case {
        int level;
        SDL_Scancode side;  // walked first, until x is `sideways` from the start
        int32_t sideways;
        SDL_Scancode ahead;  // then toward the face
        float face, x0, x1, y0, y1;  // the face (z) and the box's x and y ranges
    };
    const Case cases[] = {
        {2, SDL_SCANCODE_D, -750, SDL_SCANCODE_W, 8100, -33000, -30000, 4080, 4300},
        {4, SDL_SCANCODE_A, 950, SDL_SCANCODE_W, -7601, 13000, 13600, 4392, 5000},
        {6, SDL_SCANCODE_UNKNOWN, 0, SDL_SCANCODE_S, -17875, 11000, 12054, 8704, 9500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        FixedVec3L start{};
        bool aside = c.side == SDL_SCANCODE_UNKNOWN, past = false;
        int atFace = 0;
        float nearest = 1e9f;
        Play(c.level, 400, [&](int pass) {
            const BodyRecord& b = body_Table[0];
            if (pass == 20)
                start = b.positionInt;
            std::memset(gKeys, 0, sizeof gKeys);
            if (pass < 20 || game_Record.ActiveLevelId != c.level || game_Record.GameState != 6)
                return;
            const int32_t dx = b.positionInt.x - start.x;
            aside = aside || (c.sideways < 0 ? dx <= c.sideways : dx >= c.sideways);
            gKeys[aside ? c.ahead : c.side] = 1;
            const float z = b.position.z;
            const bool inBox = b.position.x >= c.x0 && b.position.x <= c.x1 && b.position.y >= c.y0 &&
                               b.position.y <= c.y1;
            if (!inBox)
                return;
            // Ahead of the face (in the walk's direction) is inside the box.
            past = past || (c.ahead == SDL_SCANCODE_W ? z > c.face : z < c.face);
            atFace += z == c.face;
            nearest = std::min(nearest, std::fabs(z - c.face));
        });
        EXPECT_TRUE(aside);
        EXPECT_FALSE(past) << "walked into the box";
        EXPECT_GE(atFace, 20) << "never held at the face; nearest " << nearest << ", at x " << body_Table[0].positionInt.x
                              << " z " << body_Table[0].positionInt.z;
        EXPECT_EQ(game_Record.ActiveLevelId, c.level);
        EXPECT_EQ(game_Record.GameState, 6) << "still in play";
    }
}

// The palace's escorts (placements 163 and 164) stand by the start; the
// walk leaves them behind, and each falls (health 0) once player 1 is 750
// from it, not before; the level still ends at its way out.
TEST_F(SampleLevelsTest, ThePalaceEscortsFallOnceLeftBehind)
{
    auto escort = [](size_t i) -> ActorRecord* {
        const EnemyPlacement p = ai_Placement((int32_t)kSamplePalaceEscorts[i]);
        if (!p || p.spawnState() != 1)
            return nullptr;
        const AiBrain* brain = (const AiBrain*)host_IndexToPointer(p.brainIndex(), REG_AI_BRAIN);
        return brain ? brain->actor : nullptr;
    };
    bool spawned[2] = {}, fellFar[2] = {}, fellNear[2] = {};
    int32_t healthBefore[2] = {};
    int endPass = 0;
    const std::vector<KeyStep> keys = WalkAndFight(400);
    Play(4, 400, [&](int pass) {
        for (size_t i = 0; i < 2; ++i) {
            ActorRecord* a = escort(i);
            if (!a)
                continue;
            const int32_t health = game_GetHealth(a->statRow);
            if (!spawned[i])
                healthBefore[i] = health;
            spawned[i] = true;
            if (health == 0 && !fellFar[i] && !fellNear[i])
                (actor_Distance(a, &actor_Slots[0]) >= 750 ? fellFar : fellNear)[i] = true;
        }
        if (!endPass && LevelId == 5)
            endPass = pass;
        HoldKeys(keys, pass + 1);
        return endPass == 0;
    });
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(spawned[i]);
        EXPECT_GT(healthBefore[i], 0);
        EXPECT_TRUE(fellFar[i]) << "never fell";
        EXPECT_FALSE(fellNear[i]);
    }
    EXPECT_NE(endPass, 0) << "the way out";
}

// A level played twice in one process under the same input ends in the
// same tables: nothing the first play leaves behind changes the second.
// The first level's pack takes turns through each slot's last attack; on
// the streets the chase camera holds its view once the platform crashes,
// and the crash's countdown, still running at the level's end, would kill
// the players early in the next level.
TEST_F(SampleLevelsTest, ALevelPlayedTwiceEndsTheSameWay)
{
    const LevelEnd cases[] = {{1, 1800, 2}, {8, 400, 9}};
    for (const LevelEnd& c : cases) {
        SCOPED_TRACE(c.level);
        uint64_t digest[2] = {};
        int ended[2] = {};
        for (int run = 0; run < 2; ++run) {
            ended[run] = PlayToItsEnd(c, WalkAndFight(c.passes)).pass;
            digest[run] = ReplayTablesDigest();
        }
        EXPECT_NE(ended[0], 0);
        EXPECT_EQ(ended[0], ended[1]);
        EXPECT_EQ(digest[0], digest[1]);
    }
}

// What the level rules draw of the guild ship's beams: each bolt triple,
// and those in the colours of a beam that strikes a player.
struct BeamsSeen {
    int bolts = 0, strikes = 0;
};
BeamsSeen gBeams;
void RecordBolt(uint32_t c1, uint32_t c2, uint32_t c3, const FixedVec3* a, const FixedVec3* b, int32_t unused,
                int32_t width)
{
    ++gBeams.bolts;
    if (c1 == 0xC00000FFu || (c1 == 0xC0FFFFFFu && c2 == 0xC0FFFFFFu))
        ++gBeams.strikes;
    level_HostRuleHooks.boltTriple(c1, c2, c3, a, b, unused, width);
}

// The guild ship's volley, run by the beams' keeper's script once the
// fighter comes near the emitters. Walked ("up", W) along the line of the
// nearest emitters (x 130) onto the beams, he is struck: 20 health and the
// line reaction, which knocks him back, and the beam is drawn in the
// colours of a strike. On the line of the start, the walk to the way out,
// the beams pass beside him and the way out ends the level.
TEST_F(SampleLevelsTest, TheGuildShipsBeamsStrikeAFighterWalkingOntoThem)
{
    struct Case {
        const char* what;
        int32_t x;
        bool struck;
    } cases[] = {{"on the emitters' line", 130, true}, {"from the start", kSampleFirstStart[0], false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gBeams = BeamsSeen{};
        level_RuleHooks.boltTriple = RecordBolt;
        int volleyBefore = -1, volleyAfter = -1, struckPass = 0, healthLost = 0, move = -1, boltsBefore = -1;
        int32_t health = 0, zStruck = 0;
        bool ended = false;
        Play(1, 400, [&](int pass) {
            const int32_t volley = ai_PlacementCount() - 1;
            if (pass == 40) {
                volleyBefore = ai_Placement(volley).spawnState();
                boltsBefore = gBeams.bolts;
                actor_SetPosition(&actor_Slots[0], c.x, kSampleFirstFloor, -28000);
                health = game_GetHealth(0);
            }
            if (pass <= 40)
                return true;
            if (LevelComplete == 1) {
                ended = true;
                return false;
            }
            volleyAfter = ai_Placement(volley).spawnState();
            const int32_t now = game_GetHealth(0);
            if (!struckPass && now < health) {
                struckPass = pass;
                healthLost = health - now;
                move = actor_Slots[0].currentMove;
                zStruck = body_Table[0].positionInt.z;
            }
            health = now;
            // Walk on until struck or the level ends.
            gKeys[SDL_SCANCODE_W] = !struckPass;
            return !struckPass;
        });
        level_RuleHooks = level_HostRuleHooks;
        EXPECT_EQ(volleyBefore, 0) << "the volley waits for the fighter";
        EXPECT_EQ(volleyAfter, 1);
        EXPECT_EQ(boltsBefore, 0);
        EXPECT_GT(gBeams.bolts, 0) << "the beams are drawn";
        if (c.struck) {
            ASSERT_NE(struckPass, 0) << "never struck";
            EXPECT_EQ(healthLost, 20);
            EXPECT_TRUE(move == 39 || move == 44) << move;
            EXPECT_GT(gBeams.strikes, 0);
            EXPECT_GE(zStruck, -27648);
            EXPECT_FALSE(ended);
        } else {
            EXPECT_EQ(struckPass, 0) << "struck at z " << zStruck;
            EXPECT_EQ(gBeams.strikes, 0);
            EXPECT_TRUE(ended) << "the way out";
        }
    }
}

// The guild ship's low ceiling (x 12045 to 13015, z -9625 to -9400, a body
// at y 3500 or above put back to 3500) over the first level's lower deck:
// the lift left of the start takes the fighter there; a jump where he
// arrives rises well above 3500, the same jump under the ceiling is held
// at 3500 and comes down to the deck, and the deck's lift brings him back
// beside the start, the level still in play.
TEST_F(SampleLevelsTest, TheLowerDecksCeilingHoldsAJumpAtItsHeight)
{
    enum Step { ToLiftRow, ToLift, JumpOutside, UnderCeiling, JumpUnder, ToDeckLift, Done };
    Step step = ToLiftRow;
    int stepPass = 0, heldAt3500 = 0, passes = 0;
    float topOutside = 0, topUnder = 0, landedUnder = 0;
    FixedVec3L arrival{}, back{};
    bool underOnJump = false, outsideOnJump = true;
    auto next = [&](Step s, int pass) {
        step = s;
        stepPass = pass;
    };
    Play(1, 1500, [&](int pass) {
        passes = pass;
        std::memset(gKeys, 0, sizeof gKeys);
        if (pass < 20 || game_Record.GameState != 6 || game_Record.ActiveLevelId != 1)
            return true;
        const BodyRecord& b = body_Table[0];
        const bool onDeck = b.position.z > -20000.0f;
        const bool underCeiling = b.position.x >= 12045 && b.position.x <= 13015 && b.position.z >= -9625 &&
                                  b.position.z <= -9400;
        const bool standing = !(actor_Slots[0].flags & 0x1) && b.position.y == b.groundHeight;
        switch (step) {
        case ToLiftRow:
            gKeys[SDL_SCANCODE_W] = 1;
            if (b.position.z >= kSampleLift[2])
                next(ToLift, pass);
            break;
        case ToLift:
            gKeys[SDL_SCANCODE_A] = 1;
            if (onDeck) {
                arrival = b.positionInt;
                next(JumpOutside, pass);
            }
            break;
        case JumpOutside:
            // Once he stands still: a jump, until he is down again.
            if (pass - stepPass > 20 && pass - stepPass < 23)
                gKeys[SDL_SCANCODE_SPACE] = 1;
            if (pass - stepPass > 20) {
                topOutside = std::max(topOutside, b.position.y);
                outsideOnJump = outsideOnJump && !underCeiling;
            }
            if (pass - stepPass > 40 && standing)
                next(UnderCeiling, pass);
            break;
        case UnderCeiling:
            // Walked in to the strip's middle, then standing still.
            if (b.position.z < -9530 && pass - stepPass < 200)
                gKeys[SDL_SCANCODE_W] = 1;
            else if (standing && pass - stepPass > 20)
                next(JumpUnder, pass);
            break;
        case JumpUnder:
            if (pass - stepPass > 20 && pass - stepPass < 23) {
                gKeys[SDL_SCANCODE_SPACE] = 1;
                underOnJump = underCeiling;
            }
            topUnder = std::max(topUnder, b.position.y);
            heldAt3500 += b.position.y == 3500.0f;
            if (pass - stepPass > 40 && standing) {
                landedUnder = b.position.y;
                next(ToDeckLift, pass);
            }
            break;
        case ToDeckLift:
            // Back to the arrival's row, then right to the lift.
            gKeys[b.position.z > kSampleDeckLift[2] ? SDL_SCANCODE_S : SDL_SCANCODE_D] = 1;
            if (!onDeck) {
                back = b.positionInt;
                next(Done, pass);
            }
            break;
        case Done:
            return pass - stepPass < 10;
        }
        return pass - stepPass < 400;
    });
    ASSERT_GE(step, JumpOutside) << "the lift never took him; at x " << body_Table[0].positionInt.x << " z "
                                 << body_Table[0].positionInt.z;
    EXPECT_EQ(arrival.y, kSampleDeckFloor);
    EXPECT_NEAR(arrival.x, kSampleLift[0] + kSampleDeckOffset[0], kSampleLiftReach + 64);
    EXPECT_NEAR(arrival.z, kSampleLift[2] + kSampleDeckOffset[2], kSampleLiftReach + 64);
    EXPECT_TRUE(outsideOnJump);
    EXPECT_GT(topOutside, 3600.0f) << "the jump rises above the ceiling's height";
    ASSERT_GE(step, JumpUnder) << "never stood under the ceiling; at x " << body_Table[0].position.x << " z "
                               << body_Table[0].position.z;
    EXPECT_TRUE(underOnJump);
    EXPECT_EQ(topUnder, 3500.0f) << "not held at the ceiling";
    EXPECT_GE(heldAt3500, 5);
    ASSERT_GE(step, ToDeckLift) << "never came down";
    EXPECT_EQ(landedUnder, (float)kSampleDeckFloor);
    ASSERT_EQ(step, Done) << "the deck's lift never brought him back; at x " << body_Table[0].positionInt.x
                          << " z " << body_Table[0].positionInt.z;
    EXPECT_EQ(back.y, kSampleFirstFloor);
    EXPECT_NEAR(back.x, kSampleDeckLift[0] - kSampleDeckOffset[0], kSampleLiftReach + 64);
    EXPECT_NEAR(back.z, kSampleDeckLift[2] - kSampleDeckOffset[2], kSampleLiftReach + 64);
    EXPECT_EQ(game_Record.GameState, 6) << "still in play";
    EXPECT_EQ(game_Record.DeathCount, 0);
    EXPECT_LT(passes, 1500);
}

// The race: player 1's beast, urged on by the two boost buttons in turn
// (K and Space, whichever layout the controls have), passes the finish
// first and ends the level well inside the race's 200 seconds; left alone
// it loses to the game's beast, and the level starts again from its start
// after "Objective Failed".
TEST_F(SampleLevelsTest, TheRaceEndsAtItsFinish)
{
    std::vector<KeyStep> boost = {{1, {}}};
    for (int p = 10; p < 900; ++p)
        boost.push_back({p, {p % 2 ? SDL_SCANCODE_K : SDL_SCANCODE_SPACE}});
    for (uint8_t layout : {0, 1}) {
        SCOPED_TRACE(layout);
        int wonPass = 0, state = 0;
        Play(12, 900, [&](int pass) {
            save_Options.controlScheme[0] = layout;
            if (!wonPass && LevelId == 13 && game_Record.ActiveLevelId == 12) {
                wonPass = pass;
                state = game_Record.GameState;
            }
            HoldKeys(boost, pass + 1);
            return wonPass == 0;
        });
        EXPECT_NE(wonPass, 0) << "beasts at z " << body_Table[2].positionInt.z << " and " << body_Table[3].positionInt.z;
        EXPECT_EQ(state, 5) << "the level's end, not a restart";
        EXPECT_GT(body_Table[2].positionInt.z, body_Table[3].positionInt.z) << "player 1's beast ahead";
    }

    // Left alone: the game's beast finishes, the objective fails.
    int failedPass = 0, restartPass = 0;
    int32_t gameBeastZ = 0;
    bool complete = false;
    Play(12, 900, [&](int pass) {
        complete = complete || LevelComplete == 1 || game_Record.GameState == 5;
        // The death rules' message: text 376, "Objective Failed".
        if (!failedPass && (front_TopScreen() == SCREEN_MESSAGE || front_TopScreen() == SCREEN_OBJECTIVE_FAILED) &&
            front_Menu.customText == TextTable[376]) {
            failedPass = pass;
            gameBeastZ = body_Table[3].positionInt.z;
            EXPECT_EQ(game_Record.DeathCount, 1u);
            EXPECT_FALSE(game_TestSecretBit(24)) << "taken by the death rules";
        }
        // Return closes the message; the race starts again.
        std::memset(gKeys, 0, sizeof gKeys);
        if (failedPass && !restartPass && pass == failedPass + 20)
            gKeys[SDL_SCANCODE_RETURN] = 1;
        if (failedPass && !restartPass && pass > failedPass + 20 && game_Record.GameState == 6 &&
            game_Record.FrontEndActive == 0)
            restartPass = pass;
        return !restartPass || pass < restartPass + 30;
    });
    EXPECT_NE(failedPass, 0) << "the game's beast never finished";
    EXPECT_GE(gameBeastZ, -32000 + kSampleRaceLength);
    EXPECT_FALSE(complete);
    EXPECT_NE(restartPass, 0) << "no restart after the message";
    EXPECT_EQ(game_Record.ActiveLevelId, 12);
    EXPECT_LT(body_Table[3].positionInt.z, -32000 + kSampleRaceLength / 2) << "the beasts back at the start";
}

// The race for two: each player urges his own beast on. Player 2, on a
// second controller, boosts with its two buttons in turn (X, then B: the
// second boost button of either layout) while player 1 holds back; his
// beast passes the finish first, its script finds two playing (secret bit
// 2) and wins the race for them: the level ends and the next comes up.
TEST_F(SampleLevelsTest, TheRaceForTwoIsWonByPlayer2sBeast)
{
    SDL_GameController* pad = nullptr;
    int wonPass = 0, state = 0;
    bool twoPlaying = false;
    int32_t beastZ[2] = {};
    Play(12, 900, [&](int pass) {
        if (pass == 1) {
            // Two players, as the menus make them.
            front_SetPlayerCount(2);
            const int index = SecondPadAttach();
            EXPECT_GE(index, 0) << SDL_GetError();
            pad = SecondPadTake(index);
        }
        if (!wonPass && LevelId == 13 && game_Record.ActiveLevelId == 12) {
            wonPass = pass;
            state = game_Record.GameState;
            twoPlaying = game_TestSecretBit(2) && game_Record.PlayerCount == 2;
            beastZ[0] = body_Table[2].positionInt.z;
            beastZ[1] = body_Table[3].positionInt.z;
        }
        std::memset(gKeys, 0, sizeof gKeys);
        SecondPadHold(pad, pass < 10 ? 0 : pass % 2 ? 1u << SDL_CONTROLLER_BUTTON_X : 1u << SDL_CONTROLLER_BUTTON_B);
        return wonPass == 0;
    }, 2);
    SecondPadUnplug(pad);
    ASSERT_NE(pad, nullptr);
    EXPECT_NE(wonPass, 0) << "beasts at z " << body_Table[2].positionInt.z << " and " << body_Table[3].positionInt.z;
    EXPECT_EQ(state, 5) << "the level's end, not a restart";
    EXPECT_TRUE(twoPlaying);
    EXPECT_GE(beastZ[1], -32000 + kSampleRaceLength) << "player 2's beast at the finish";
    EXPECT_LT(beastZ[0], -32000 + kSampleRaceLength) << "player 1's beast short of it";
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

// The world box of the loaded level's floor mesh, placed by the level's
// own mesh view as the renderer places it; false without a floor node.
bool FloorMeshBounds(int level, float low[3], float high[3])
{
    if (!loader_FbxScene)
        return false;
    float o[3], s[3];
    world_LevelMeshView(level, o, s);
    const ufbx_mesh* floor = nullptr;
    for (const ufbx_node* node : loader_FbxScene->nodes)
        if (node && node->mesh && std::strcmp(node->name.data, "floor") == 0)
            floor = node->mesh;
    if (!floor)
        return false;
    for (int k = 0; k < 3; ++k) {
        low[k] = 1e9f;
        high[k] = -1e9f;
    }
    for (size_t i = 0; i < floor->vertices.count; ++i) {
        const ufbx_vec3& p = floor->vertices[i];
        const float w[3] = {256.0f * o[0] - s[0] * (float)p.x, s[1] * (float)p.y - 512.0f * o[1],
                            s[2] * (float)p.z - 256.0f * o[2]};
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], w[k]);
            high[k] = std::max(high[k], w[k]);
        }
    }
    return true;
}

// Each hall's floor mesh, placed by its level's own mesh view as the
// renderer places it, lies on the floor under the players' start.
TEST_F(SampleLevelsTest, EveryHallsFloorMeshLiesUnderTheStart)
{
    for (int level : {1, 2, 3, 4, 5, 6, 15, 7, 9, 10}) {
        SCOPED_TRACE(level);
        Play(level, 2, [](int) {});
        float low[3], high[3];
        ASSERT_TRUE(FloorMeshBounds(level, low, high));
        const FixedVec3L& at = body_Table[0].positionInt;
        const float start[3] = {(float)at.x, (float)at.y, (float)at.z};
        EXPECT_EQ(body_Table[0].groundHeight, start[1]) << "on the floor";
        if (level == 1)
            EXPECT_EQ(start[1], (float)kSampleFirstFloor);
        EXPECT_LE(low[0], start[0]);
        EXPECT_GE(high[0], start[0]);
        EXPECT_NEAR(low[1], start[1], 1.0f);
        EXPECT_NEAR(high[1], start[1], 1.0f);
        EXPECT_LE(low[2], start[2]);
        EXPECT_GE(high[2], start[2]);
    }
}

// The arena's view: its rule holds the eye at x 6200 to 6800, beyond the
// fighters' middle by the distance between them and 256, and the hall
// stands round them there: both are seen side by side from a few cells
// away, inside the view, and not as a small, far hall.
TEST_F(SampleLevelsTest, TheArenaShowsBothFightersFromAFewCellsAway)
{
    int32_t eye[3] = {};
    float distance[2] = {}, across = 0;
    int32_t outside[2] = {-1, -1};
    Play(25, 60, [&](int pass) {
        if (pass != 60)
            return;
        camera_GetEye(eye);
        for (int p = 0; p < 2; ++p) {
            const FixedVec3L& b = body_Table[p].positionInt;
            const float at[3] = {(float)b.x, (float)b.y + 128.0f, (float)b.z};
            const float d[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
            distance[p] = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            outside[p] = collide_FrustumMask(ViewPlanes[0], at, 0, nullptr);
        }
        across = std::fabs((float)(body_Table[0].positionInt.z - body_Table[1].positionInt.z));
    }, 2);
    EXPECT_GE(eye[0], 6200);
    EXPECT_LE(eye[0], 6800);
    for (int p = 0; p < 2; ++p) {
        EXPECT_LT(distance[p], 1500.0f) << p;
        EXPECT_EQ(outside[p], 0) << p;
    }
    EXPECT_GE(across, 256.0f) << "side by side as the eye sees them";
}

// The streets' chase view looks down the street from above and behind the
// platform, its eye over the middle of the band of rows the platform is in:
// the hall's floor fills the view round the fighter, on either side of him
// across the street and ahead of him, from the first frame of the ride.
TEST_F(SampleLevelsTest, TheStreetsChaseViewShowsTheHallRoundTheFighter)
{
    int firstChased = 0, checked = 0;
    float low[3] = {}, high[3] = {};
    bool mesh = false;
    Play(8, 80, [&](int pass) {
        if (camera_Mode != 5 || game_Record.GameState != 6 || game_Record.FrontEndActive)
            return true;
        if (!firstChased) {
            firstChased = pass;
            mesh = FloorMeshBounds(8, low, high);
        }
        if (!mesh || (pass != firstChased && pass != firstChased + 20))
            return true;
        ++checked;
        SCOPED_TRACE(pass);
        const FixedVec3L& f = body_Table[0].positionInt;
        struct Around {
            int32_t ahead, across;  // ahead along the flight (-x), across (z)
        };
        for (const Around& a : {Around{0, 0}, Around{0, -768}, Around{0, 768}, Around{400, -768}, Around{400, 768}}) {
            SCOPED_TRACE(::testing::Message() << "ahead " << a.ahead << " across " << a.across);
            const float at[3] = {(float)(f.x - a.ahead), 512.0f, (float)(f.z + a.across)};
            EXPECT_EQ(collide_FrustumMask(ViewPlanes[0], at, 0, nullptr), 0) << "not in the view";
            EXPECT_TRUE(at[0] >= low[0] && at[0] <= high[0] && at[2] >= low[2] && at[2] <= high[2])
                << "no hall floor at x " << at[0] << " z " << at[2] << " (the floor: x " << low[0] << ".." << high[0]
                << ", z " << low[2] << ".." << high[2] << ")";
        }
        return pass < firstChased + 20;
    });
    ASSERT_NE(firstChased, 0) << "no chase view";
    EXPECT_TRUE(mesh);
    EXPECT_EQ(checked, 2);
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

// The fighter walked into each wall of a story hall at the common start
// (the second city-planet's), from points along a row (its edge, a little
// into it, its middle) as well as across: he stops at the wall, by his
// radius, and never goes past it into the wall cells, which have no floor.
TEST_F(SampleLevelsTest, EachWallOfTheHallHoldsTheFighterIn)
{
    // The hall's inner faces: x from -1024 to 1280, z from -32256 to -29696.
    constexpr int32_t kPlusX = 1280, kMinusX = -1024, kNear = -32256, kFar = -29696;
    struct WallCase {
        SDL_Scancode key;  // A +x, D -x, S toward the start's end, W toward the far end
        int32_t x, z;      // where the walk begins
    };
    const WallCase cases[] = {
        {SDL_SCANCODE_A, 1100, -32000}, {SDL_SCANCODE_A, 1100, -31962}, {SDL_SCANCODE_A, 1100, -31872},
        {SDL_SCANCODE_A, 1100, -30500}, {SDL_SCANCODE_D, -850, -32000}, {SDL_SCANCODE_D, -850, -31962},
        {SDL_SCANCODE_D, -850, -31872}, {SDL_SCANCODE_D, -850, -30500}, {SDL_SCANCODE_S, 300, -32080},
        {SDL_SCANCODE_S, -500, -32100}, {SDL_SCANCODE_W, 900, -29850}, {SDL_SCANCODE_W, -800, -29850},
    };
    constexpr int kFirst = 40, kEach = 60;
    constexpr int kCount = (int)(sizeof cases / sizeof cases[0]);
    struct Seen {
        int32_t minX = INT32_MAX, maxX = INT32_MIN, minZ = INT32_MAX, maxZ = INT32_MIN, lowY = INT32_MAX;
        int32_t endX = 0, endZ = 0;
    } seen[kCount];
    PlayLevel(15, kFirst + kEach * kCount, [&](int pass) {
        if (pass < kFirst)
            return;
        const int k = (pass - kFirst) / kEach;
        if (k >= kCount)
            return;
        const WallCase& c = cases[k];
        if ((pass - kFirst) % kEach == 0) {
            actor_SetPosition(&actor_Slots[0], c.x, 512, c.z);
            return;
        }
        std::memset(gKeys, 0, sizeof gKeys);
        gKeys[c.key] = 1;
        const auto& p = body_Table[0].positionInt;
        Seen& s = seen[k];
        s.minX = std::min(s.minX, p.x);
        s.maxX = std::max(s.maxX, p.x);
        s.minZ = std::min(s.minZ, p.z);
        s.maxZ = std::max(s.maxZ, p.z);
        s.lowY = std::min(s.lowY, p.y);
        s.endX = p.x;
        s.endZ = p.z;
    });
    for (int k = 0; k < kCount; ++k) {
        const WallCase& c = cases[k];
        const Seen& s = seen[k];
        SCOPED_TRACE(::testing::Message() << "walk " << k << " from x " << c.x << " z " << c.z);
        EXPECT_GE(s.lowY, 512) << "he fell";
        EXPECT_LT(s.maxX, kPlusX);
        EXPECT_GT(s.minX, kMinusX);
        EXPECT_GT(s.minZ, kNear);
        EXPECT_LT(s.maxZ, kFar);
        // He walked up to the wall he was walking into.
        switch (c.key) {
        case SDL_SCANCODE_A: EXPECT_GT(s.endX, kPlusX - 80); break;
        case SDL_SCANCODE_D: EXPECT_LT(s.endX, kMinusX + 80); break;
        case SDL_SCANCODE_S: EXPECT_LT(s.endZ, kNear + 80); break;
        default: EXPECT_GT(s.endZ, kFar - 80); break;
        }
    }
}
