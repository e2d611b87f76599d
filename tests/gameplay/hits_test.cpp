// Hits resolved in the victim's control step: damage, blocks, reactions,
// knock-downs, deaths and the hazards of the frames without a hit.
#include "actor.h"
#include "actor_hit.h"
#include "world.h"
#include "anim.h"
#include "body.h"
#include "game.h"
#include "vehicle.h"
#include "heap.h"
#include "hitzone.h"
#include "level.h"
#include "levelfile.h"
#include "loader.h"
#include "maths.h"
#include "model.h"
#include "frontend/effect.h"
#include "support/anim_files.h"
#include "support/fresh_tables.h"
#include "support/models.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// Move numbers run from 0 to 99. The death test uses the upper bound: a base of kMoves - 23 puts
// move 23 at index 100, one past the table.
constexpr int kMoves = 100;
constexpr int kAttack = 90;  // the attackers' attack move
// The start time is well above zero because a time of 0 means "not set" in the actor fields. The
// knock-down test calls 15360 units a second, so 512 is a thirtieth of a second and 256 a
// sixtieth.
constexpr uint32_t kNow = 1u << 20;
// Kept apart from a difference of 0, which would mean a recovery that ends exactly at kNow.
constexpr int32_t kUnset = INT32_MIN;  // recovery time still 0

// The 34-byte projectile type record.
struct Shot {
    // Bytes no test sets stay zero, so a record differs from an empty one just in the fields given
    // to the constructor.
    std::array<uint8_t, 34> bytes{};
    Shot(uint8_t damage, uint16_t flags, uint8_t reaction = 0, int8_t effect = 0)
    {
        bytes[6] = (uint8_t)effect;
        bytes[27] = reaction;
        bytes[28] = damage;
        // The flags are stored low byte first: 0x4000 leaves byte 30 at 0 and puts 0x40 in byte
        // 31.
        bytes[30] = (uint8_t)flags;
        bytes[31] = (uint8_t)(flags >> 8);
    }
};
constexpr uint16_t kExplodes = 0x40, kDeflected = 0x400, kUnblockable = 0x4000;

// The fixture builds the model and the move set once per test in SetUp. Reset then puts the
// globals and four actors into a known state and can be called again for each table row. A test
// marks a victim with Mark or MarkShot, lets actor_TakeHit resolve the mark and reads the outcome
// from the victim, the stat rows and the scores.
class HitsTest : public ::testing::Test {
protected:
    Bytes model = WriteZonedModel({0, 5, 6, 7, 8, 11, 12, 13, 19});
    // The buffers are members because raw pointers into them go to the Huffman tables, the set
    // registration and the actors. They have to live as long as the test does.
    AnimSetFiles files;
    std::vector<uint8_t> tab, val, opt;

    void SetUp() override
    {
        // Nothing another test loaded (effect files in a pool since reset,
        // level tables) is hit here.
        ResetLevelTables();
        AnimSetSpec spec;
        spec.boneCount = 1;
        // A single animation of eight identical frames is enough: the tests look at which move was
        // chosen, not at how it looks.
        AnimSpec still;
        for (int f = 0; f < 8; ++f)
            still.frames.push_back({{0, 0, 0, 0}, {0, 0, 0, 0}});
        spec.anims = {still};
        for (int i = 0; i < kMoves; ++i) {
            MoveSpec m;
            // The number equals the index, so M(a, n) and a currentMove of n speak of the same
            // record.
            m.moveNumber = (uint16_t)i;
            spec.moves.push_back(m);
        }
        files = WriteAnimSet(spec);
        tab = files.huff.tab;
        val = files.huff.val;
        opt = files.huff.opt;
        huff_SetTables(opt.data(), val.data(), tab.data());
        // The first four bytes of the buffer are not part of the checked file, so both the pointer
        // and the size are moved by 4. Set() skips the same four bytes for the move set.
        ASSERT_EQ(model_CheckFile(model.data() + 4, (int32_t)model.size() - 4), 1);
        game_FillBehaviourTable();
        // Comes last because it registers the set and creates actors from the model, which need
        // the tables and files prepared above.
        Reset();
    }
    // These globals outlive the fixture, so they are put back for whichever test runs next.
    void TearDown() override
    {
        LevelId = 0;
        game_Record = GameRecord{};
        TankSlot = 0;
    }
    uint8_t* Set() { return files.set.data() + 4; }

    // Players in slots 0 and 1 (types 0 and 1), enemies of type 12 in 2 and
    // 3, all at health 100 of 200, facing +z, ten units apart along z.
    void Reset()
    {
        std::memset(&level_Record, 0, sizeof level_Record);
        LevelId = 1;
        game_Record = GameRecord{};
        game_Record.ActiveLevelId = 1;
        game_Record.PlayerCount = 2;
        // A factor of 8 is neutral: the damage table shows 10 staying 10 with 8, becoming 20 with
        // 16 and halved by 4. The memset works because the factors are single bytes.
        std::memset(game_Record.DifficultyTuning, 8, sizeof game_Record.DifficultyTuning);
        std::memset(CharacterProgress, 0, sizeof CharacterProgress);
        std::memset(actor_HitStats, 0, sizeof actor_HitStats);
        UnlockFlags = 0;
        TankSlot = 0;
        KillCounter = CollectCounter = 0;
        GameClock = kNow;
        FrameParity = 0;
        // A fixed seed makes any random choice the same on every run.
        math_SeedRand(7);
        ResetActorTables();
        ASSERT_EQ(anim_RegisterSet(Set(), (int32_t)files.set.size() - 4), 1);
        heap_Init();
        effect_ResetLists();  // their records were in the heap
        // Each move's bytes are the set's: start from clean records.
        MoveRecord* moves = (MoveRecord*)(Set() + anim_SetMoveTableOffset(Set()));
        // Tests write into the move records inside files.set, and those bytes survive a new
        // registration. Without this loop a reaction or flag from one table row would leak into
        // the next. Among them, bytes 18 and 19 hold the marker, 24 to 26 damage, stun and
        // reaction, and 27 the combo entry. A test that starts to change another byte must clear
        // it here too.
        for (int i = 0; i < kMoves; ++i) {
            std::memset(moves[i].bytes + 18, 0, 2);
            std::memset(moves[i].bytes + 24, 0, 4);
            moves[i].bytes[46] = 0;
            std::memset(moves[i].bytes + 58, 0, 4);
            moves[i].setFlags(0);
            moves[i].bytes[64] = 0;
        }
        const int16_t types[4] = {0, 1, 12, 12};
        for (int s = 0; s < 4; ++s) {
            ActorRecord* a = loader_CreateActor(0, types[s], model.data() + 4, Set(), nullptr);
            ASSERT_NE(a, nullptr);
            // Slots are handed out in creation order, and the tests address actors by these
            // numbers.
            ASSERT_EQ(a->slot, s);
            a->reachScale = 4096;
            // A maximum of 200 with health at 100 leaves room both ways, so a hit that heals is
            // not hidden by the upper limit.
            game_SetMaxHealth(a->statRow, 200);
            game_SetHealth(a->statRow, 100);
            // Slot 0 stands at z 0 and slot 3 at z 30. A higher slot is therefore straight ahead
            // of a lower one at heading 0, and a lower one is straight behind.
            actor_SetPosition(a, 0, 0, 10 * s);
        }
    }
    static ActorRecord* A(int s) { return actor_GetSlot(s); }
    // Takes a slot number but reads a stat row; the tests count on the two being equal for these
    // four actors.
    static int Health(int s) { return game_GetHealth(s); }
    // The index is not checked, so n has to stay below kMoves. The record is shared data of the
    // set: a change lasts until Reset clears it.
    static MoveRecord* M(ActorRecord* a, int n) { return &a->moveTable[n]; }
    // Rewrites damage, stun and reaction of the one attack move together. Mark calls it with the
    // default stun and reaction, so a test that wants its own reaction must call Attack again
    // after Mark, not before.
    static MoveRecord* Attack(ActorRecord* a, uint8_t damage, uint8_t stun = 4, uint8_t reaction = 0)
    {
        MoveRecord* m = M(a, kAttack);
        m->bytes[24] = damage;
        m->bytes[25] = stun;
        m->bytes[26] = reaction;
        return m;
    }
    // A sabre contact of a against v with the attack's damage.
    static void Mark(ActorRecord* v, ActorRecord* a, uint8_t damage, uint8_t contacts = 1)
    {
        v->attacker = a;
        // The shot pointer is left alone, so this is a sabre hit just while hitShotType is null,
        // as it is after Reset or after a resolved shot.
        v->attackMove = Attack(a, damage);
        v->contactCount = contacts;
    }
    static void MarkShot(ActorRecord* v, ActorRecord* a, Shot& shot, uint8_t contacts = 1)
    {
        v->attacker = a;
        // The victim keeps a pointer to the caller's bytes, so the Shot must outlive the call that
        // resolves the hit. Taking it by non-const reference keeps a temporary from being passed.
        v->hitShotType = shot.bytes.data();
        v->contactCount = contacts;
    }
    static int32_t Recovery(const ActorRecord* v)
    {
        // Measured from kNow and not from GameClock, so the result is a duration just while the
        // clock has not been moved.
        return v->recoveryTime == 0 ? kUnset : (int32_t)(v->recoveryTime - kNow);
    }
};

TEST_F(HitsTest, DamageCaseTable)
{
    // The defaults describe a neutral sabre hit of 10 with two players on level 1, and a row names
    // what departs from it. The designated initialisers have to follow the order of the fields
    // here, so moving a field means reordering the rows that use it.
    struct Case {
        const char* what;
        int victim, attacker;
        int16_t victimType = -1, attackerType = -1;  // -1: the slot's own
        int shot = -1;                               // projectile damage; -1 a sabre hit of 10, stun 4
        uint16_t shotFlags = 0;
        uint8_t damage = 10, contacts = 1;
        uint8_t players = 2, versus = 0, level = 1;
        // Index 0 of the tuning scales damage to players and index 1 damage to enemies, in
        // eighths.
        uint8_t factorPlayers = 8, factorEnemies = 8;
        bool ultimate = false;
        uint32_t victimFlags2 = 0, attackerFlags2 = 0;
        uint8_t attackLevel = 0;
        int32_t tank = 0;
        // The victim's health delta, its health change from 100, the
        // attacker's score and health change, the recovery and stagger.
        int32_t delta, health, score, attackerHealth, recovery, stagger;
    };
    // Recovery after a sabre hit is stun times 512: 4 * 512 = 2048. Stagger is 16 per point, 10
    // giving 160, with a cap of 512. Score and stagger use the damage before the difficulty
    // factor: two contacts of 10 at factor 4 score 20 and stagger 320 but cost 10 health. The 1.5
    // for shots between enemies comes earlier, so 12 scores 18. Fractions are dropped: 10 * 5120 /
    // 4096 = 12.5 costs 12. In the last row 255 * 255 * 255 / 8 gives 2072671, and health stops at
    // 0.
    const Case cases[] = {
        {.what = "player's sabre on an enemy", .victim = 2, .attacker = 0, .delta = -10, .health = -10, .score = 10, .attackerHealth = 0,
         .recovery = 2048, .stagger = 160},
        {.what = "one player: times 5120/4096", .victim = 2, .attacker = 0, .players = 1, .delta = -12, .health = -12, .score = 10,
         .attackerHealth = 0, .recovery = 2048, .stagger = 160},
        {.what = "two contacts, enemy factor 4", .victim = 2, .attacker = 0, .contacts = 2, .factorEnemies = 4, .delta = -10, .health = -10,
         .score = 20, .attackerHealth = 0, .recovery = 2048, .stagger = 320},
        {.what = "attack level 3 adds 6", .victim = 2, .attacker = 0, .attackLevel = 3, .delta = -16, .health = -16, .score = 10,
         .attackerHealth = 0, .recovery = 2048, .stagger = 160},
        {.what = "ultimate sabre: at least 75", .victim = 2, .attacker = 0, .ultimate = true, .delta = -75, .health = -75, .score = 10,
         .attackerHealth = 0, .recovery = 2048, .stagger = 160},
        {.what = "ultimate sabre spares the boss type", .victim = 2, .attacker = 0, .victimType = 9, .ultimate = true, .delta = -10,
         .health = -10, .score = 200, .attackerHealth = 0, .recovery = 2048, .stagger = 160},
        {.what = "enemy's sabre on a player", .victim = 0, .attacker = 2, .delta = -10, .health = -10, .score = 10, .attackerHealth = 0,
         .recovery = 2048, .stagger = 160},
        {.what = "one player: times 3072/4096", .victim = 0, .attacker = 2, .players = 1, .delta = -7, .health = -7, .score = 10,
         .attackerHealth = 0, .recovery = 2048, .stagger = 160},
        {.what = "player factor 16", .victim = 0, .attacker = 2, .factorPlayers = 16, .delta = -20, .health = -20, .score = 10,
         .attackerHealth = 0, .recovery = 2048, .stagger = 160},
        {.what = "absorb: the hit heals twice", .victim = 2, .attacker = 0, .victimFlags2 = 0x1, .delta = 20, .health = 20, .score = 10,
         .attackerHealth = 0, .recovery = kUnset, .stagger = 160},
        {.what = "immune", .victim = 2, .attacker = 0, .victimFlags2 = 0x10, .delta = 0, .health = 0, .score = 10, .attackerHealth = 0,
         .recovery = kUnset, .stagger = 160},
        {.what = "enemy projectile on a player", .victim = 0, .attacker = 2, .shot = 12, .delta = -12, .health = -12, .score = 12,
         .attackerHealth = 0, .recovery = 8192, .stagger = 192},
        {.what = "partner's projectile outside battle mode", .victim = 0, .attacker = 1, .shot = 12, .delta = 0, .health = 0, .score = 0,
         .attackerHealth = 0, .recovery = kUnset, .stagger = 0},
        {.what = "partner's projectile in battle mode", .victim = 0, .attacker = 1, .shot = 12, .versus = 1, .delta = -12, .health = -12,
         .score = 12, .attackerHealth = 0, .recovery = 8192, .stagger = 192},
        {.what = "enemy projectile on an enemy: 1.5 times", .victim = 3, .attacker = 2, .shot = 12, .delta = -18, .health = -18, .score = 18,
         .attackerHealth = 0, .recovery = 8192, .stagger = 288},
        {.what = "enemy explosive on an enemy: none", .victim = 3, .attacker = 2, .shot = 12, .shotFlags = kExplodes, .delta = 0, .health = 0,
         .score = 0, .attackerHealth = 0, .recovery = 8192, .stagger = 0},
        {.what = "enemy explosive on an enemy, level 13", .victim = 3, .attacker = 2, .shot = 12, .shotFlags = kExplodes, .level = 13,
         .delta = -12, .health = -12, .score = 12, .attackerHealth = 0, .recovery = 8192, .stagger = 192},
        {.what = "enemy's sabre on an enemy hurts", .victim = 3, .attacker = 2, .delta = -10, .health = -10, .score = 10, .attackerHealth = 0,
         .recovery = 2048, .stagger = 160},
        {.what = "player's explosive on an enemy", .victim = 2, .attacker = 0, .shot = 12, .shotFlags = kExplodes, .delta = -12, .health = -12,
         .score = 12, .attackerHealth = 0, .recovery = 8192, .stagger = 192},
        {.what = "projectile on the tank: 1.5 times, halved", .victim = 2, .attacker = 0, .victimType = 35, .shot = 12, .delta = -9,
         .health = -9, .score = 9, .attackerHealth = 0, .recovery = 8192, .stagger = 144},
        {.what = "aura of type 3 with 0x52: 5", .victim = 2, .attacker = 1, .attackerType = 3, .attackerFlags2 = 0x52, .delta = -5,
         .health = -5, .score = 5, .attackerHealth = 0, .recovery = 5120, .stagger = 80},
        {.what = "aura of type 2: none, heals itself", .victim = 0, .attacker = 1, .attackerType = 2, .versus = 1, .attackerFlags2 = 0x40,
         .delta = 0, .health = 0, .score = 0, .attackerHealth = 2, .recovery = 2048, .stagger = 0},
        {.what = "aura of type 4: 2", .victim = 0, .attacker = 1, .attackerType = 4, .versus = 1, .attackerFlags2 = 0x40, .delta = -2,
         .health = -2, .score = 2, .attackerHealth = 0, .recovery = 2048, .stagger = 32},
        {.what = "aura of the driven tank on level 3", .victim = 0, .attacker = 2, .attackerType = 35, .level = 3, .attackerFlags2 = 0x40,
         .tank = 3, .delta = 0, .health = 0, .score = 0, .attackerHealth = 0, .recovery = 2048, .stagger = 0},
        {.what = "aura of another tank keeps its damage", .victim = 0, .attacker = 2, .attackerType = 35, .level = 3, .attackerFlags2 = 0x40,
         .delta = -10, .health = -10, .score = 10, .attackerHealth = 0, .recovery = 2048, .stagger = 160},
        {.what = "products in 64 bits", .victim = 0, .attacker = 2, .damage = 255, .contacts = 255, .factorPlayers = 255, .delta = -2072671,
         .health = -100, .score = 65025, .attackerHealth = 0, .recovery = 2048, .stagger = 512},
    };
    for (const Case& c : cases) {
        Reset();
        GameRecord& g = game_Record;
        g.PlayerCount = c.players;
        g.VersusMode = c.versus;
        g.ActiveLevelId = c.level;
        g.DifficultyTuning[0] = c.factorPlayers;
        g.DifficultyTuning[1] = c.factorEnemies;
        // The option bit and the unlock bit are set together; Reset clears both before the next
        // row.
        if (c.ultimate) {
            g.OptionBits |= OPTION_ULTIMATE_SABRE;
            UnlockFlags |= 0x100;
        }
        TankSlot = c.tank;
        ActorRecord* v = A(c.victim);
        ActorRecord* a = A(c.attacker);
        // The type is changed after creation, so the actor keeps the slot, stat row and health it
        // was created with.
        if (c.victimType >= 0)
            v->type = c.victimType;
        if (c.attackerType >= 0)
            a->type = c.attackerType;
        v->flags2 = c.victimFlags2;
        a->flags2 = c.attackerFlags2;
        // The low bits of rewardLevels hold the attack level, and the guard level starts at bit 4,
        // as the block test writes it. Level 3 adds 6 damage, but the score stays at 10.
        CharacterProgress[0].rewardLevels = c.attackLevel;
        // Built for sabre rows as well, where it is not used, so that it lives until the end of
        // the iteration and v->hitShotType can point to it.
        Shot shot((uint8_t)(c.shot < 0 ? 0 : c.shot), c.shotFlags);
        if (c.shot >= 0)
            MarkShot(v, a, shot, c.contacts);
        else
            Mark(v, a, c.damage, c.contacts);
        const int32_t before = game_GetScore(a->statRow);

        // The result is 1 even where the damage comes to nothing, as in the immune row: it tells
        // that the hit was not blocked, not that it hurt.
        EXPECT_EQ(actor_TakeHit(v), 1) << c.what;
        // The delta is the unclamped amount and the health change the clamped one. They part in
        // the last row, -2072671 against -100.
        EXPECT_EQ(v->healthDelta, c.delta) << c.what;
        EXPECT_EQ(Health(c.victim) - 100, c.health) << c.what;
        EXPECT_EQ(game_GetScore(a->statRow) - before, c.score) << c.what;
        EXPECT_EQ(Health(c.attacker) - 100, c.attackerHealth) << c.what;
        EXPECT_EQ(Recovery(v), c.recovery) << c.what;
        EXPECT_EQ(v->staggerMeter, c.stagger) << c.what;
        // The mark must be used up, or the same contact would be resolved again in the next frame.
        EXPECT_EQ(v->contactCount, 0) << c.what;
        EXPECT_EQ(v->hitShotType, nullptr) << c.what;
    }
}

TEST_F(HitsTest, RefusedHitsOnlyClearTheMark)
{
    ActorRecord* v = A(2);
    Mark(v, A(0), 10);
    // One unit of recovery left is enough to refuse the hit. The mark is still cleared, so the
    // contact does not land later when the recovery ends.
    v->recoveryTime = kNow + 1;
    EXPECT_EQ(actor_TakeHit(v), 1);
    EXPECT_EQ(Health(2), 100);
    EXPECT_EQ(v->contactCount, 0);

    // A cutscene camera resolves nothing at all.
    level_Record.zones[0].flags = 0x400;
    Mark(v, A(0), 10);
    // With the recovery cleared, the zone flag is the one thing left that can hold the hit back.
    v->recoveryTime = 0;
    EXPECT_EQ(actor_TakeHit(v), 1024);
    // Unlike a refused hit, the contact stays marked here.
    EXPECT_EQ(v->contactCount, 1);
    level_Record.zones[0].flags = 0;

    // A projectile of no damage, or on a victim that cannot be hit.
    Shot harmless(0, 0);
    // attackMove still points to the sabre attack of 10 from the earlier Mark. Unchanged health
    // shows that the projectile decides once hitShotType is set.
    MarkShot(v, A(0), harmless);
    EXPECT_EQ(actor_TakeHit(v), 1);
    Shot bolt(12, 0);
    v->flags |= ACTOR_NOT_HITTABLE;
    MarkShot(v, A(0), bolt);
    EXPECT_EQ(actor_TakeHit(v), 1);
    // Checked once for both shots, since neither may take health.
    EXPECT_EQ(Health(2), 100);
    EXPECT_EQ(v->hitShotType, nullptr);
}

TEST_F(HitsTest, ComboAndKillScoresGoToThePlayersWhoHit)
{
    ActorRecord* p0 = A(0);
    ActorRecord* v = A(2);
    // Player 0's current move started from combo entry 0 of class 4 (50).
    static uint8_t combos[48 * 60];
    std::memset(combos, 0, sizeof combos);
    // This 50 is a byte offset inside the entry and has nothing to do with the 50 points that
    // class 4 pays.
    combos[50] = 4;
    p0->comboTable = combos;
    p0->comboCount = 1;
    // Byte 27 of the move is the index of its combo entry, here the first.
    Attack(p0, 10)->bytes[27] = 0;
    // The move has to be playing, because the combo is found through the attacker's current move.
    ASSERT_EQ(anim_Play(p0, M(p0, kAttack)), 1);
    Mark(v, p0, 10);
    actor_TakeHit(v);
    EXPECT_EQ(game_GetScore(0), 50 + 10);
    // One bit per player: bit 0 is player 0, and the 2 added below stands for player 1.
    EXPECT_EQ(v->hitByPlayers, 1u);

    // Both players have hit it: the combo score is shared; the kill score of
    // type 12 (10) too.
    v->hitByPlayers |= 2;
    // The first hit left 2048 units of recovery, which would make the second one be refused.
    v->recoveryTime = 0;
    game_SetHealth(2, 5);
    Mark(v, p0, 10);
    actor_TakeHit(v);
    // Half of the combo's 50 is 25 and half of the kill's 10 is 5. The 10 for damage is not shared
    // and is paid in full although the victim had just 5 health left. Player 0 ends at 100, player
    // 1 at 30.
    EXPECT_EQ(game_GetScore(0), 60 + 25 + 10 + 5);
    EXPECT_EQ(game_GetScore(1), 25 + 5);
    EXPECT_EQ(Health(2), 0);
}

// The kill score of every victim type, as the table of the rules lists it
// (types it leaves out score 0); a kill through the hit pays it.
TEST_F(HitsTest, KillScoreOfEveryVictimType)
{
    struct Row {
        int first, last, score;
    };
    // Both ends of a range count: {19, 22, 350} covers four types. Negative scores are penalties
    // for the kill.
    const Row listed[] = {
        {12, 12, 10},    {15, 15, 50},    {16, 16, -250},  {17, 17, 100},   {18, 18, 100},   {19, 22, 350},
        {23, 23, 50},    {24, 24, 250},   {26, 26, 300},   {27, 27, 350},   {28, 28, 350},   {30, 30, 800},
        {32, 32, 150},   {33, 33, 50},    {34, 34, 1000},  {35, 35, 500},   {36, 36, 150},   {37, 37, 200},
        {38, 38, 100},   {39, 39, 150},   {40, 40, 1200},  {41, 41, 1400},  {42, 42, 1400},  {43, 43, 2500},
        {44, 46, -10},   {47, 47, 1000},  {48, 48, 100},   {49, 49, 150},   {50, 50, 100},   {51, 51, 1600},
        {52, 52, 150},   {53, 53, 100},   {54, 54, 100},   {55, 55, 150},   {56, 56, 200},   {57, 57, 100},
        {59, 59, 250},   {60, 60, 250},   {61, 61, 200},   {62, 62, 150},   {73, 73, 200},   {74, 74, 150},
        {77, 77, 1200},  {78, 78, 100},
    };
    // Starts as all zeros, which is the expected score of the types the list leaves out. Types run
    // from 0 to 84.
    int expected[85] = {};
    for (const Row& r : listed)
        for (int t = r.first; t <= r.last; ++t)
            expected[t] = r.score;
    for (int t = 0; t < 85; ++t)
        EXPECT_EQ(actor_KillScores[t], expected[t]) << "type " << t;

    // The spinning blades (77) killed by player 0 alone: 1,200 and the
    // damage score.
    ActorRecord* v = A(2);
    v->type = 77;
    // Less health than the damage of 10, so the hit kills.
    game_SetHealth(2, 5);
    Mark(v, A(0), 10);
    actor_TakeHit(v);
    EXPECT_EQ(Health(2), 0);
    EXPECT_EQ(game_GetScore(0), 1200 + 10);
}

TEST_F(HitsTest, Blocks)
{
    // Guard pressure is raised before it is tested: a hit of 10 adds 30, so 98 reaches 128 and
    // still blocks while 99 reaches 129 and fails. One guard level lifts the limit above 129.
    struct Case {
        const char* what;
        int victim, attacker;
        float pressure = 0;
        uint8_t guardLevel = 0;
        int shot = -1;
        uint16_t shotFlags = 0;
        uint32_t attackerFlags = 0;
        // Flips the victim's heading by 2048, half of a 4096 turn. Victim 2 faces player 0 at
        // heading 2048, so with the flip it looks along +z, away from its opponent.
        bool behind = false;
        bool blocked;
    };
    const Case cases[] = {
        {.what = "pressure 128 at the test", .victim = 0, .attacker = 2, .pressure = 98, .blocked = true},
        {.what = "pressure 129, no progress", .victim = 0, .attacker = 2, .pressure = 99, .blocked = false},
        {.what = "pressure 129, guard level 1", .victim = 0, .attacker = 2, .pressure = 99, .guardLevel = 1, .blocked = true},
        {.what = "boss sabre", .victim = 0, .attacker = 2, .attackerFlags = ACTOR_BOSS, .blocked = false},
        {.what = "boss projectile", .victim = 0, .attacker = 2, .shot = 10, .attackerFlags = ACTOR_BOSS, .blocked = true},
        {.what = "unblockable projectile", .victim = 0, .attacker = 2, .shot = 10, .shotFlags = kUnblockable, .blocked = false},
        {.what = "attacker not hittable", .victim = 0, .attacker = 2, .attackerFlags = ACTOR_NOT_HITTABLE, .blocked = false},
        {.what = "enemy facing its opponent", .victim = 2, .attacker = 0, .blocked = true},
        {.what = "enemy with its opponent behind", .victim = 2, .attacker = 0, .behind = true, .blocked = false},
    };
    for (const Case& c : cases) {
        Reset();
        ActorRecord* v = A(c.victim);
        ActorRecord* a = A(c.attacker);
        v->flags |= ACTOR_BLOCKING;
        // The facing test is made against the opponent and not the attacker, so the two are made
        // the same actor here.
        v->opponent = a;
        a->flags |= c.attackerFlags;
        // Facing the attacker, or turned away from it.
        body_OfActor(v)->angles[1] = (c.victim > c.attacker ? 2048 : 0) ^ (c.behind ? 2048 : 0);
        actor_HitStats[c.victim].guardPressure = c.pressure;
        // Guard level 1 becomes 0x10, leaving the attack level in the low bits at 0.
        CharacterProgress[0].rewardLevels = (uint8_t)(c.guardLevel << 4);
        Shot shot((uint8_t)(c.shot < 0 ? 0 : c.shot), c.shotFlags);
        if (c.shot >= 0)
            MarkShot(v, a, shot);
        else
            Mark(v, a, 10);
        // 0 reports a block and 1 a hit that went through.
        const int32_t r = actor_TakeHit(v);
        EXPECT_EQ(r, c.blocked ? 0 : 1) << c.what;
        EXPECT_EQ(Health(c.victim) == 100, c.blocked) << c.what;
        if (c.blocked) {
            // Any of the three block moves will do; the test does not tie a case to one of them.
            EXPECT_GE(v->currentMove, 16) << c.what;
            EXPECT_LE(v->currentMove, 18) << c.what;
            // Half the damage counts as blocked: 10 / 2 = 5, for sabre and projectile alike.
            EXPECT_EQ(v->blockedTotal, (c.shot < 0 ? 10 : c.shot) / 2) << c.what;
            EXPECT_EQ(v->contactCount, 0) << c.what;
        }
    }
}

TEST_F(HitsTest, ABlockHoldsTheGuardAndCostsStagger)
{
    ActorRecord* v = A(0);
    v->flags |= ACTOR_BLOCKING;
    Mark(v, A(2), 10);
    ASSERT_EQ(actor_TakeHit(v), 0);
    // Half of what the same hit costs unblocked: 160 / 2.
    EXPECT_EQ(v->staggerMeter, 80);
    // Stun 4 gives (4 + 2) / 2 = 3 steps of 512, so 1536 against 2048 for a hit that lands.
    EXPECT_EQ(v->recoveryTime, kNow + 3 * 512);  // (stun 4 + 2) / 2
    EXPECT_EQ(actor_HitStats[0].guardPressure, 30.0f);
    AnimPlayer* p = anim_PlayerOf(v);
    ASSERT_NE(p->queue.head, nullptr);
    // The guard move 21 waits behind the block move, so the actor returns to its guard when the
    // block has played.
    EXPECT_EQ(((AnimQueueEntry*)p->queue.head)->move, M(v, 21));
    // The pressure builds and is capped at 192.
    for (int i = 0; i < 10; ++i)
        actor_RecordHitStats(v, 10);
    // Without the cap, ten more hits would bring 30 to 330. The count is not capped with it: 1 +
    // 10 = 11.
    EXPECT_EQ(actor_HitStats[0].guardPressure, 192.0f);
    EXPECT_EQ(actor_HitStats[0].count, 11);
    actor_ResetHitStats(0);
    EXPECT_EQ(actor_HitStats[0].guardPressure, 0.0f);
    EXPECT_EQ(actor_HitStats[0].time, kNow);
    actor_ResetHitStats(20);  // outside the table: nothing
}

TEST_F(HitsTest, ForcedBlocksOfTheBossAndTheBigEnemies)
{
    // ACTOR_BLOCKING is not set here, so a block can come from the stagger rule alone. For types 9
    // and 34 the meter has to be above 180: 181 blocks, leaving 181 / 16 = 11 plus 80 for the
    // block, 91 in all. Against an opponent of type 2 in move 43 the boss already blocks at 91 but
    // not at 90, and the meter restarts at 80.
    const struct {
        int16_t type;
        int32_t stagger;
        int16_t opponentType, opponentMove;
        bool blocked;
        int32_t after;
    } cases[] = {
        {9, 181, 0, 0, true, 181 / 16 + 80},
        {34, 181, 0, 0, true, 181 / 16 + 80},
        {12, 181, 0, 0, false, 0},
        {43, 180, 0, 0, false, 0},
        {9, 91, 2, 43, true, 80},
        {9, 90, 2, 43, false, 0},
    };
    for (const auto& c : cases) {
        Reset();
        ActorRecord* v = A(2);
        ActorRecord* a = A(1);
        v->type = c.type;
        a->type = c.opponentType;
        // Written directly, with no animation played: the rule looks at the number of the
        // opponent's move.
        a->currentMove = c.opponentMove;
        v->opponent = a;
        v->staggerMeter = c.stagger;
        Mark(v, a, 10);
        // Calls the block test itself, so neither recovery nor damage handling can influence the
        // answer.
        EXPECT_EQ(actor_TryBlock(v, a, 10), c.blocked ? 1 : 0) << c.type << " " << c.stagger;
        if (c.blocked) {
            // The after column means something just for blocked rows; the zeros of the others are
            // fillers.
            EXPECT_EQ(v->staggerMeter, c.after) << c.type;
        }
    }
}

TEST_F(HitsTest, TheCoreBossBlocksPlayedEnemiesByChance)
{
    // Type 30 is blocked in about half of the trials, 150 of 300, and type 17 in about two thirds,
    // 200 of 300.
    for (int16_t attacker : {30, 17}) {
        int blocked = 0;
        for (int i = 0; i < 300; ++i) {
            Reset();
            // Replaces the seed Reset has set, which would give the same draw in all 300 trials.
            // Using the trial number varies the draws and still repeats them from run to run.
            math_SeedRand((uint32_t)i);
            game_Record.ActiveLevelId = 10;
            ActorRecord* v = A(2);
            v->type = 43;
            v->flags |= ACTOR_BLOCKING;
            A(0)->type = attacker;
            v->opponent = A(0);
            // The opponent in slot 0 lies toward -z, so the victim has to be turned half round to
            // face it. Otherwise the facing rule would refuse the block before chance had a say.
            body_OfActor(v)->angles[1] = 2048;
            Mark(v, A(0), 10);
            // The call returns 1 for a block and 0 otherwise, so the sum counts the blocks.
            blocked += actor_TryBlock(v, A(0), 10);
        }
        if (attacker == 30) {
            EXPECT_NEAR(blocked, 150, 30);
        } else {
            EXPECT_NEAR(blocked, 200, 30);
        }
    }
}

TEST_F(HitsTest, BehindYouSpansTheBackQuarter)
{
    ActorRecord* v = A(2);
    v->opponent = A(3);  // straight ahead along +z: bearing 0
    // A turn is 4096, and the back quarter is 1537 to 2559 with 1536 and 2560 left out. Headings
    // wrap first: -1537 is 2559 and counts as behind, -2560 is 1536 and does not, and 4096 + 2048
    // is 2048 again.
    const struct {
        int32_t heading;
        int32_t behind;
    } cases[] = {{1536, 0}, {1537, 1}, {2048, 1}, {2559, 1}, {2560, 0}, {-1537, 1},
                 {-2560, 0}, {0, 0},    {4096 + 2048, 1}};
    for (const auto& c : cases) {
        body_OfActor(v)->angles[1] = c.heading;
        EXPECT_EQ(actor_BehindYou(v), c.behind) << c.heading;
    }
    v->opponent = nullptr;
    // Without an opponent nothing can be behind, and the null pointer must not be followed.
    EXPECT_EQ(actor_BehindYou(v), 0);
}

TEST_F(HitsTest, ReactionsByDirectionAndRecord)
{
    // From behind, the direction overrides the reaction in the attack record: 20 becomes 37, then
    // 38 if 37 is still playing. Move 13 or a current move with marker 2048 leads to 42. Type 9
    // takes the record's reaction from either side.
    const struct {
        const char* what;
        bool behind;
        int16_t current;
        int16_t marker;
        int16_t type;
        uint8_t reaction;
        int16_t expect;
    } cases[] = {
        {"from the front: the record's", false, 0, 0, 12, 20, 20},
        {"from the front: 33 by rule", false, 0, 0, 12, 0, 33},
        {"from behind", true, 0, 0, 12, 20, 37},
        {"from behind again", true, 37, 0, 12, 20, 38},
        {"from behind in move 13", true, 13, 0, 12, 20, 42},
        {"from behind after a marked move", true, 40, 2048, 12, 20, 42},
        {"the boss ignores its back", true, 0, 0, 9, 20, 20},
    };
    for (const auto& c : cases) {
        Reset();
        ActorRecord* v = A(2);
        ActorRecord* a = A(3);
        v->type = c.type;
        v->opponent = a;
        body_OfActor(v)->angles[1] = c.behind ? 2048 : 0;
        // A current move of 0 means that none is started for the row.
        if (c.current) {
            // The marker is stored low byte first: 2048 becomes 0 in byte 18 and 8 in byte 19.
            M(v, c.current)->bytes[18] = (uint8_t)c.marker;
            M(v, c.current)->bytes[19] = (uint8_t)(c.marker >> 8);
            ASSERT_EQ(anim_Play(v, M(v, c.current)), 1);
        }
        Mark(v, a, 10);
        // Has to follow Mark, which has just set the reaction back to 0. A reaction of 0 leaves
        // the choice to the rule, which gives 33 from the front.
        Attack(a, 10, 4, c.reaction);
        actor_TakeHit(v);
        EXPECT_EQ(v->currentMove, c.expect) << c.what;
    }
}

TEST_F(HitsTest, LaunchesAndAirKnockDowns)
{
    // A launch move as the reaction: the landing is queued with the airborne
    // behaviour.
    ActorRecord* v = A(2);
    // This flag is what makes move 45 a launch; Reset clears it again.
    M(v, 45)->setFlags(0x40000000);
    Mark(v, A(0), 10);
    Attack(A(0), 10, 4, 45);
    actor_TakeHit(v);
    EXPECT_EQ(v->currentMove, 45);
    AnimPlayer* p = anim_PlayerOf(v);
    ASSERT_NE(p->queue.head, nullptr);
    EXPECT_EQ(((AnimQueueEntry*)p->queue.head)->move, M(v, 51));
    // The behaviour is written into the record of move 51 itself, so the landing carries slot 6
    // with it when it leaves the queue.
    EXPECT_EQ(M(v, 51)->behaviourSlot(), 6);

    // In the air: move 49 or 50 by the frame's parity.
    for (int parity : {0, 1}) {
        Reset();
        // Set after Reset, which puts the parity back to 0.
        FrameParity = parity;
        v = A(2);
        v->flags |= ACTOR_AIRBORNE;
        Mark(v, A(0), 10);
        actor_TakeHit(v);
        EXPECT_EQ(v->currentMove, 49 + parity);
        EXPECT_EQ(v->behaviour, BehaviourTable[6]);
        // Both times replace the usual stun: 3072 is a fifth of a second of recovery and 7680 half
        // a second before the next action.
        EXPECT_EQ(v->recoveryTime, kNow + 3072);
        EXPECT_EQ(v->actionTimer, kNow + 7680);
        // The air knock-down clears the meter, where a hit of 10 on the ground would leave 160.
        EXPECT_EQ(v->staggerMeter, 0);
    }
}

TEST_F(HitsTest, DeathMovesStartOnlyInsideTheMoveTable)
{
    ActorRecord* v = A(2);
    game_SetHealth(2, 5);
    Mark(v, A(0), 10);
    actor_TakeHit(v);
    EXPECT_EQ(v->currentMove, 23);
    EXPECT_TRUE(v->flags & ACTOR_DOWN);
    // Two thirds of a second at 15360 a second.
    EXPECT_EQ(v->actionTimer, kNow + 10240);
    // The flag is set in the move record by the death, since Reset had cleared all flags of the
    // moves.
    EXPECT_TRUE(M(v, 23)->flags() & 0x4000000);
    EXPECT_EQ(game_GetScore(0), 10 + 10);  // damage and the kill of type 12

    // A move base past the table: no death move starts.
    Reset();
    v = A(2);
    // The base is added to the move number: 77 + 23 = 100, the first index outside the table. The
    // victim still loses its health; just the move and the down state are left out.
    v->moveBase = kMoves - 23;
    game_SetHealth(2, 5);
    Mark(v, A(0), 10);
    actor_TakeHit(v);
    EXPECT_FALSE(v->flags & ACTOR_DOWN);
    EXPECT_EQ(Health(2), 0);
}

TEST_F(HitsTest, KnockDownGetUpAndDying)
{
    ActorRecord* v = A(2);
    v->flags |= ACTOR_DOWN;
    // Far beyond the limit, to show that the first call pulls it back to a second and a half
    // ahead.
    v->actionTimer = kNow + 100000;  // capped at 23,040 ahead
    uint32_t pads[2] = {0, 0};
    EXPECT_EQ(actor_KnockDown(pads, v), 1);
    EXPECT_EQ(v->actionTimer, kNow + 23040);
    // Without a press the actor stays down for another second, 15360, after the action time. One
    // unit short of that it still lies; at exactly that time it gets up.
    GameClock = kNow + 23040 + 15359;
    EXPECT_EQ(actor_KnockDown(pads, v), 1);  // not yet
    GameClock = kNow + 23040 + 15360;
    v->staggerMeter = 300;
    // 0 means the actor has left the down state, 1 that it is still in it.
    EXPECT_EQ(actor_KnockDown(pads, v), 0);
    EXPECT_EQ(v->currentMove, 14);
    EXPECT_FALSE(v->flags & (ACTOR_DOWN | ACTOR_NOT_HITTABLE));
    EXPECT_EQ(v->actionTimer, 0u);
    // Four thirds of a second in which new hits are refused, so it cannot be struck down again
    // while getting up.
    EXPECT_EQ(v->recoveryTime, GameClock + 20480);
    EXPECT_EQ(v->staggerMeter, 0);

    // A press gets it up as soon as both times have passed.
    Reset();
    v = A(2);
    v->flags |= ACTOR_DOWN;
    // Equal to the clock counts as passed, and the recovery time is still 0 after Reset. The press
    // therefore skips the extra second.
    v->actionTimer = kNow;
    pads[0] = 0x40;
    EXPECT_EQ(actor_KnockDown(pads, v), 0);
    EXPECT_EQ(v->currentMove, 14);

    // At no health: dying, then dead when the time has come.
    Reset();
    ActorRecord* p = A(0);
    p->flags |= ACTOR_DOWN;
    game_SetHealth(0, 0);
    // The first call at no health only starts the dying: it sets the flag and an end time five
    // seconds ahead. The calls after it wait for that time.
    EXPECT_EQ(actor_KnockDown(pads, p), 0);
    EXPECT_TRUE(p->flags & ACTOR_DYING);
    EXPECT_EQ(p->actionTimer, kNow + 76800);
    EXPECT_EQ(actor_KnockDown(pads, p), 1);
    EXPECT_FALSE(p->object->flagWord & OBJECT_GONE);
    // A second before the end the player leaves with its timed state.
    game_SetPowerKind(0, 9);
    game_SetPowerTime(0, 1000);
    // A sixtieth of a second too early: the state must still be there.
    GameClock = kNow + 76800 - 15360 - 256;
    actor_KnockDown(pads, p);
    EXPECT_EQ(game_GetPowerKind(0), 9);
    GameClock = kNow + 76800 - 15360;
    actor_KnockDown(pads, p);
    EXPECT_TRUE(p->object->flagWord & OBJECT_GONE);
    EXPECT_EQ(game_GetPowerKind(0), 0);
    EXPECT_EQ(game_GetPowerEndTime(0), 0);
    // Leaving and being dead are separate steps: the object goes a second before the end, the dead
    // flag comes at the end itself.
    EXPECT_FALSE(p->flags & ACTOR_DEAD);
    GameClock = kNow + 76800;
    EXPECT_EQ(actor_KnockDown(pads, p), 1);
    EXPECT_TRUE(p->flags & ACTOR_DEAD);
    EXPECT_TRUE(game_Record.OptionBits & OPTION_PLAYER1_DEAD);
}

TEST_F(HitsTest, FramesWithoutAHit)
{
    ActorRecord* v = A(2);
    // The step grows with the meter: 1 at 100, 4 at 512, 32 at 5000. It is at least 1 while
    // anything is left, so 1 reaches 0, and 0 does not go negative.
    const struct {
        int32_t before, after;
    } decay[] = {{512, 508}, {5000, 4968}, {100, 99}, {1, 0}, {0, 0}};
    for (const auto& d : decay) {
        v->staggerMeter = d.before;
        EXPECT_EQ(actor_TakeHit(v), 0);
        EXPECT_EQ(v->staggerMeter, d.after) << d.before;
    }
    v->recoveryTime = kNow + 1;
    // Even without a contact, a running recovery makes the result 1 instead of 0.
    EXPECT_EQ(actor_TakeHit(v), 1);
}

TEST_F(HitsTest, TheDesertHazardCosts25AFramePlus2EveryOtherFrame)
{
    game_Record.ActiveLevelId = 5;
    // A word area of two polygons: the first names plane 4, whose flag word
    // is the hazard's 0x100000; the second names plane 6 (no flags) and has
    // texture info 4, which sets bit 20 of its own word.
    const WorldGrid kept = world_Grid;
    // A polygon takes two words, and the low bits of the first give the index of its plane's word:
    // 4 leads to 0x100000, 6 to 0. In the second polygon 4 << 18 is also 0x100000, so code that
    // tested the polygon's own word would take it for the hazard.
    uint32_t words[8] = {4, 0, 6 | 4u << 18, 0, 0x100000, 0, 0, 0};
    world_Grid.PolygonFlags = reinterpret_cast<uint8_t*>(words);
    world_Grid.wordCount = 8;
    // Puts the grid back however the test ends. Declared after words, it is destroyed before it,
    // so the global never points to an array that is gone.
    struct Restore {
        WorldGrid grid;
        ~Restore() { world_Grid = grid; }
    } restore{kept};
    uint8_t* hazard = reinterpret_cast<uint8_t*>(&words[0]);
    ActorRecord* q = A(3);
    body_OfActor(q)->floorPolygon = reinterpret_cast<uint8_t*>(&words[2]);
    actor_TakeHit(q);
    EXPECT_EQ(Health(3), 100) << "a polygon's own word is not its flag word";
    body_OfActor(q)->floorPolygon = nullptr;
    ActorRecord* v = A(2);
    BodyRecord* b = body_OfActor(v);
    b->floorPolygon = hazard;
    // No contact is marked, so the damage comes from the floor alone. The two frames cover both
    // parities, and the extra 2 falls in the one with parity 0.
    for (int frame = 0; frame < 2; ++frame) {
        FrameParity = frame & 1;
        actor_TakeHit(v);
    }
    EXPECT_EQ(Health(2), 100 - 25 - 25 - 2);
    // Player 0 standing in it earns its achievement; at no health it dies.
    b->floorPolygon = nullptr;
    ActorRecord* p = A(0);
    body_OfActor(p)->floorPolygon = hazard;
    // Exactly the cost of a frame with parity 0, 25 + 2, so one call brings the player to 0.
    game_SetHealth(0, 27);
    FrameParity = 0;
    actor_TakeHit(p);
    EXPECT_EQ(Health(0), 0);
    EXPECT_TRUE(p->flags & ACTOR_DOWN);
}

TEST_F(HitsTest, WallFallsAndDeadlyFalls)
{
    ActorRecord* v = A(2);
    // A fall time this long makes the fall deadly by itself: the health of 100 goes to 0 without
    // any hit, and the time is reset so that it does not count twice.
    body_OfActor(v)->fallTime = 92160;
    actor_Die(v);
    EXPECT_EQ(Health(2), 0);
    EXPECT_EQ(body_OfActor(v)->fallTime, 0);

    Reset();
    v = A(2);
    // Airborne without a long fall: this takes the knock-down path, which trades the airborne flag
    // for the down flag and sets half a second until the next action.
    v->flags |= ACTOR_AIRBORNE;
    actor_Die(v);
    EXPECT_EQ(v->currentMove, 53);
    EXPECT_TRUE(v->flags & ACTOR_DOWN);
    EXPECT_FALSE(v->flags & ACTOR_AIRBORNE);
    EXPECT_EQ(v->actionTimer, kNow + 7680);

    Reset();
    v = A(2);
    v->type = 9;  // the boss only staggers
    body_OfActor(v)->fallTime = 92160;
    actor_Die(v);
    // The same fall time that kills type 12 leaves type 9 at full test health; it plays move 5 and
    // does not go down.
    EXPECT_EQ(Health(2), 100);
    EXPECT_EQ(v->currentMove, 5);
    EXPECT_FALSE(v->flags & ACTOR_DOWN);
}

} // namespace
