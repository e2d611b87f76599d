// Power-ups and check points: power-up files read into the node block,
// pick-ups given to the player who touches them, check points with their
// list, record and warps, the level's effect emitters, the pick-up models
// brightened and drawn, and the console command "power".
#include "powerup.h"

#include "actor.h"
#include "body.h"
#include "console.h"
#include "effects.h"
#include "filesys.h"
#include "frontend/effect.h"
#include "frontend/lang.h"
#include "game.h"
#include "heap.h"
#include "host/pad.h"
#include "host/registry.h"
#include "host/save.h"
#include "host/steam.h"
#include "host/texture.h"
#include "le.h"
#include "level.h"
#include "levelfile.h"
#include "loader.h"
#include "maths.h"
#include "matrix.h"
#include "memory.h"
#include "model.h"
#include "steam/steam_api.h"
#include "support/effect_files.h"
#include "support/fresh_tables.h"
#include "support/models.h"
#include "support/powerup_files.h"
#include "support/tempdir.h"
#include "wHook.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The clock at the start of every case. Expected end times and waits are written as offsets from
// it.
constexpr uint32_t kStart = 1000000;
// The effect definition started when a pick-up is taken. SetUp backs it with a file of one sprite,
// so one taking shows up as one entry in Sprites().
constexpr int kTakeEffect = 21;
constexpr int kEmitted = 7;

struct Played {
    std::string name;
    int32_t row;
};
// Sounds in the order they were asked for. The list is emptied by SetUp and not by Frame, so it
// holds everything since the case began.
std::vector<Played> gSounds;
uint16_t RecordSound(const int32_t*, int32_t row, const char* name, int32_t)
{
    gSounds.push_back({name, row});
    return 1;
}

struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
// One inner list for each primitive begun, in drawing order. Its length is the corner count, which
// is how the drawing test tells a quad from a triangle.
std::vector<std::vector<Vertex>> gPrimitives;
void RecordBegin(int32_t count, MaterialHandle) { gPrimitives.emplace_back((size_t)count); }
// Writes into the primitive begun last. RecordBegin must have run before, and i must lie below the
// count given there.
void RecordVertex(int32_t i, float x, float y, float z, uint32_t colour, float u, float v)
{
    gPrimitives.back()[(size_t)i] = Vertex{x, y, z, colour, u, v};
}
void RecordEnd() {}

std::vector<std::string> SoundNames()
{
    std::vector<std::string> out;
    for (const Played& p : gSounds)
        out.push_back(p.name);
    return out;
}

// Builds a small running game for each case: memory pools, heap, effect lists, two placed players,
// recording hooks and the Steam achievements. A test loads pick-ups with Load, runs Frame, then
// reads the results from the stat rows, the node list, the effect list and the recorded sounds and
// primitives. Table-driven tests call SetUp again for each row, so everything in it must be
// repeatable without a TearDown in between.
class PowerupTest : public ::testing::Test {
protected:
    TempDir dir;
    // The effect table points straight into these bytes, so they have to live as long as its
    // entries. TearDown clears the table before the fixture goes away.
    Bytes effect = WriteEffectFile({SpriteElement(SpriteFields{})});
    MaterialSlot effectMaterial{};
    // Taken once: the cases that start afresh run SetUp again.
    MaterialHandle savedMaterials[EFFECT_MATERIAL_COUNT];
    // Saving in SetUp would go wrong on its second run: it would save the pointer to
    // effectMaterial, and TearDown would then restore a pointer into a destroyed fixture.
    PowerupTest() { std::memcpy(savedMaterials, filesys_EffectMaterials, sizeof savedMaterials); }
    ObjectRecord* objects = actor_Objects;

    void SetUp() override
    {
        // The pools are removed and set up again before anything is loaded, so that a repeated
        // SetUp does not build on the memory of the previous row.
        memory_UninstallAllForTesting();
        memory_Init();
        ForgetEffectFiles(); // they were in the pools
        heap_Init();
        effect_ResetLists();
        path_SetBaseForTesting(dir.path().c_str());
        lang_SelectLanguage(0);
        std::memset(&level_Record, 0, sizeof level_Record);
        // The zeroed record would name zone 0 as the current one. -1 stands for no zone, and tests
        // that need one set it themselves.
        level_Record.currentZone = -1;
        std::memset(ViewPlanes, 0, sizeof ViewPlanes);
        game_Record = GameRecord{};
        game_Record.ActiveLevelId = 1;
        game_Record.PlayerCount = 1;
        game_Record.LivesAllowance = 5;
        // This byte governs the reach. At 8 a pick-up 128 units away is taken and one 129 away is
        // not; at 0 even one at the player's own point stays.
        game_Record.DifficultyTuning[5] = 8;
        LevelId = 1;
        GameClock = kStart;
        std::memset(SecretBits, 0, sizeof SecretBits);
        save_Options = save_DefaultOptions;
        save_Options.vibration[0] = save_Options.vibration[1] = 1;
        pad_State = PadState{};
        FallenPlayer = nullptr;
        ForgetModels();
        math_SeedRand(1);
        Checkpoint = CheckpointRecord{};
        // Entry 0 of the check point list is unused, so an empty list has a count of 1, and three
        // check points give 4.
        CheckpointCount = 1;
        CheckpointCursor = 0;
        CheckpointFlags[0] = CheckpointFlags[1] = 0;
        PowerupBob = 0;
        PowerupBobStep = 1;
        // Definitions 21 (taking), 42 and 7 (an emitter's) are one sprite.
        effectMaterial.width = effectMaterial.height = 64;
        filesys_EffectMaterials[0] = &effectMaterial;
        filesys_EffectCount = EFFECT_FILE_COUNT;
        for (int n : {kTakeEffect, 42, kEmitted})
            filesys_EffectTable[n] = {effect.data(), (int32_t)effect.size(), 1};
        // Sounds and drawing go to the recorders above in place of the host. TearDown puts the
        // host's hooks back for the tests that follow.
        pwrup_Hooks = PowerupHooks{RecordBegin, RecordVertex, RecordEnd, RecordSound};
        gSounds.clear();
        gPrimitives.clear();
        ASSERT_TRUE(PlaceTwoPlayers(objects, 0, 1));
        for (int p = 0; p < 2; ++p) {
            game_SetMaxHealth(p, 100);
            game_SetHealth(p, 100);
            game_SetMaxForce(p, 100);
        }
        Place(0, 0, 0, 0);
        Place(1, 5000, 0, 0);  // out of every pick-up's reach
        StartSteam();
    }
    // Undoes what SetUp put into global state. The achievements and models are dropped while the
    // pools are still installed, and the tables that point into this fixture are restored or
    // cleared before its members are destroyed. The pools go last.
    void TearDown() override
    {
        StopSteam();
        ForgetModels();
        pwrup_Hooks = pwrup_HostHooks;
        std::memcpy(filesys_EffectMaterials, savedMaterials, sizeof savedMaterials);
        std::memset(filesys_EffectTable, 0, sizeof filesys_EffectTable);
        std::memset(actor_Slots, 0, sizeof actor_Slots);
        std::memset(actor_Objects, 0, sizeof actor_Objects);
        std::memset(&level_Record, 0, sizeof level_Record);
        game_Record = GameRecord{};
        LevelId = 0;
        path_SetBaseForTesting(nullptr);
        memory_UninstallAllForTesting();
    }

    // Gives each case achievements that have not been earned yet. Counters are indexed by the
    // achievement number itself, so the loop runs up to and including STEAM_ACHIEVEMENT_COUNT.
    // Stopping first lets a repeated SetUp replace the old achievements object instead of leaking
    // it.
    void StartSteam()
    {
        StopSteam();
        for (int n = 0; n <= STEAM_ACHIEVEMENT_COUNT; ++n)
            steam_SetTrophyCounter(n, 0);
        steam_ResetState();
        steam_SetAvailable(true);
        ASSERT_TRUE(SteamAPI_Init());
        steam_Achievements = new CSteamAchievements(steam_AchievementTable, STEAM_ACHIEVEMENT_COUNT);
        steam_FrameUpdate();
    }
    // May run before the first start and twice in a row, because deleting a null pointer does
    // nothing and the pointer is set to null afterwards.
    void StopSteam()
    {
        delete steam_Achievements;
        steam_Achievements = nullptr;
        steam_ResetState();
    }
    // Looks at the stored achievement and not at its counter, so progress short of the goal reads
    // as false. The number is padded to three digits: 36 gives QVK_Trophy_036.
    static bool Achieved(int n)
    {
        char name[32];
        std::snprintf(name, sizeof name, "QVK_Trophy_%03d", n);
        return steam_IsAchievementStored(name);
    }

    // Here p counts from 0, while the case names and comments speak of player 1 and player 2.
    static void Place(int p, int32_t x, int32_t y, int32_t z) { actor_SetPosition(&actor_Slots[p], x, y, z); }

    // A cube model under every pick-up name, loaded as the level loader
    // loads them.
    void LoadModels()
    {
        ModelPartSpec cube = CubePart("root", 1, 50);
        cube.texture = "cube.bmp";
        const Bytes file = WriteModel({ModelPartSpec{}, cube});
        // The name table ends with a null pointer. An empty name inside it gets no file and must
        // not end the loop, since more names may follow.
        for (int i = 0; loader_PowerupNames[i]; ++i)
            if (loader_PowerupNames[i][0])
                dir.write("res/model/" + std::string(loader_PowerupNames[i]) + ".BMD", file.data(), file.size());
        host_ClearPointerIndex();
        ::testing::internal::CaptureStderr();
        loader_LoadPowerupModels();
        ::testing::internal::GetCapturedStderr();
        GiveMaterials();
    }
    // Without the application no texture loads, so the loaded models get a
    // slot of the material table by hand.
    static void GiveMaterials()
    {
        // The last slot of the table is lent to every loaded model. The handle is copied in as
        // bytes because a model is held as a raw block with no type of its own.
        MaterialHandle h = &texture_MaterialTable[MATERIAL_SLOT_COUNT - 1];
        for (void* m : loader_PowerupModels)
            if (m)
                std::memcpy((uint8_t*)m + 216, &h, sizeof h);
    }
    // Only sets the model pointers to null; nothing is freed here. The pointer index, the model
    // textures and the material cache are emptied along with them, so that the next LoadModels
    // starts from nothing.
    static void ForgetModels()
    {
        for (void*& m : loader_PowerupModels)
            m = nullptr;
        host_ClearPointerIndex();
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        texture_Flush(MATERIAL_MODEL);
        ::testing::internal::GetCapturedStderr();
        ::testing::internal::GetCapturedStdout();
        host_ClearMaterialCache();
    }

    // The level's power-up file, loaded as the level reader loads it.
    void LoadFile(const Bytes& file)
    {
        // The file name comes from LevelId, which SetUp leaves at 1, and not from ActiveLevelId. A
        // test can therefore change ActiveLevelId to get another level's rules and still load the
        // same file.
        dir.write("res/level/powerups/" + std::string(loader_GetLevelNameOf(LevelId)) + ".pwr", file.data(),
                  file.size());
        // The reset clears the taken bits that the file carries. A test that wants to see those
        // bits calls pwrup_LoadLevel alone.
        pwrup_LoadLevel();
        pwrup_Reset();
    }
    void Load(const std::vector<PowerupSpec>& records) { LoadFile(WritePowerups(records)); }

    // One frame of the pass, the view centred on the origin.
    void Frame()
    {
        // Clearing first leaves only this pass's primitives to look at. The clock moves after the
        // pass, so the first Frame runs at exactly kStart, and the end times of powers are counted
        // from there.
        gPrimitives.clear();
        pwrup_Update();
        GameClock += TICKS_PER_FRAME;
    }

    // The nodes in list order.
    static std::vector<PowerupNode*> Nodes()
    {
        // PowerupList selects the list in use out of two; the other one is PowerupList ^ 1. Taken
        // pick-ups stay on the list with their bit set, so positions in the result do not shift
        // after a taking. The nodes lie in PowerupBlock, which the next load fills anew.
        std::vector<PowerupNode*> out;
        for (auto* n = (PowerupNode*)PowerupLists[PowerupList].head; n; n = n->next)
            out.push_back(n);
        return out;
    }
    // The floating labels and numbers on the effect list.
    static std::vector<EffectObject*> Effects(EffectBehaviour behaviour)
    {
        // Picks effects by their behaviour function, the one thing that tells labels, numbers and
        // sprites apart here. A node for which effect_AsObject gives null is passed over.
        std::vector<EffectObject*> out;
        for (auto* n = (EffectNode*)EffectObjectLists[EffectObjectList].head; n; n = n->next)
            if (EffectObject* o = effect_AsObject(n); o && o->behaviour == behaviour)
                out.push_back(o);
        return out;
    }
    static std::vector<std::string> Labels()
    {
        std::vector<std::string> out;
        // A label without text is reported as "(null)", because a std::string must not be built
        // from a null pointer.
        for (EffectObject* o : Effects(effect_FloatingTextBehaviour))
            out.push_back(o->text ? o->text : "(null)");
        return out;
    }
    static std::vector<int> Numbers()
    {
        std::vector<int> out;
        // A floating number carries the value it shows in its kind field, so a heal worth 50
        // points reads as 50.
        for (EffectObject* o : Effects(effect_FloatingNumberBehaviour))
            out.push_back(o->kind);
        return out;
    }
    static int Sprites() { return (int)Effects(effect_SpriteBehaviour).size(); }

    // The last n lines of the console, oldest first.
    static std::vector<std::string> ConsoleLines(int n)
    {
        std::vector<std::string> out;
        // The cast makes the index wrap at 256: with currentLine at 2 and k at 5 it gives 253.
        // Line currentLine - 1 is the last one written.
        for (int k = n; k >= 1; --k)
            out.push_back(console_State.ring[(uint8_t)(console_State.currentLine - k)]);
        return out;
    }
};

// Runs files of several lengths through the loader and checks how many nodes come out, where they
// lie and what they hold.
TEST_F(PowerupTest, FilesLoadWholeRecordsIntoTheBlock)
{
    // Kinds of every sort, a taken record, then a cut record.
    std::vector<PowerupSpec> kinds;
    const uint16_t list[] = {0, 5, 5, 6, 11, 13, 15, 16, 17, 2 | PWRUP_TAKEN};
    // Each axis follows its own formula, so swapped fields would show: record 3 lies at 300, -3,
    // 4.
    for (int i = 0; i < 10; ++i)
        kinds.push_back({(int16_t)(100 * i), (int16_t)-i, (int16_t)(7 - i), list[i], 0xDEADBEEF});
    Bytes cut = WritePowerups(kinds);
    // Seven more bytes do not make another record, so ten nodes are still expected.
    cut.resize(cut.size() + 7, 0x55);
    struct Case {
        const char* name;
        Bytes file;
        bool write;
        int nodes;
        const char* line;  // the last console line, or null
    };
    std::vector<PowerupSpec> many(129, PowerupSpec{1, 2, 3, 4});
    // Marks the last record that fits. Finding kind 7 at node 127 shows that the first 128 were
    // kept, and not the last 128.
    many[127].kind = 7;
    const Case cases[] = {
        {"a cut record is left out", cut, true, 10, nullptr},
        {"129 records: the first 128", WritePowerups(many), true, 128, "pwrup_LoadLevel: 1 records past 128 ignored"},
        {"an empty file", Bytes{}, true, 0, nullptr},
        {"less than a record", Bytes(11, 1), true, 0, nullptr},
        {"no file", Bytes{}, false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous level's pick-ups never remain.
        LoadFile(WritePowerups({{9, 9, 9, 1}}));
        // Removes the file just written for the previous level. Without this the case with no file
        // would find it again and load one pick-up.
        std::remove((dir.path() + "res/level/powerups/feyl.pwr").c_str());
        // Blanks the latest console line, so that a message left by an earlier case cannot pass
        // for this one's.
        console_State.ring[(uint8_t)(console_State.currentLine - 1)][0] = 0;
        if (c.write)
            LoadFile(c.file);
        else
            pwrup_LoadLevel();
        std::vector<PowerupNode*> nodes = Nodes();
        ASSERT_EQ((int)nodes.size(), c.nodes);
        EXPECT_EQ(PowerupCount, c.nodes);
        EXPECT_TRUE(list_IsEmpty(&PowerupLists[PowerupList ^ 1]));
        if (c.line)
            EXPECT_EQ(ConsoleLines(1)[0], c.line);
        if (c.nodes == 10)
            for (int i = 0; i < 10; ++i) {
                EXPECT_EQ(nodes[i], &PowerupBlock[i]);
                EXPECT_EQ(nodes[i]->x, 100 * i);
                EXPECT_EQ(nodes[i]->y, -i);
                EXPECT_EQ(nodes[i]->z, 7 - i);
            }
        if (c.nodes == 128)
            EXPECT_EQ(nodes[127]->kind, 7);
    }
    // The taken bit of the file is read, and the reset clears it.
    LoadFile(cut);
    EXPECT_EQ(Nodes()[9]->kind, 2);
    pwrup_LoadLevel();
    EXPECT_EQ(Nodes()[9]->kind, 2 | PWRUP_TAKEN);
}

// Takes one pick-up of each kind and compares everything it may change: health, force, charges,
// lives, deaths, score, sound, label, number and timed power.
TEST_F(PowerupTest, EachKindGivesItsDue)
{
    // The first group of values is set before the taking; those ending in 2 and all that follow
    // are expected after it. The score is the gain alone.
    struct Case {
        const char* name;
        uint16_t kind;
        int level;
        int16_t health, maxHealth, force, charges;
        int32_t lives, deaths;
        // after
        int16_t health2, force2, charges2;
        int32_t lives2, deaths2;
        int32_t score;
        std::vector<std::string> sounds;
        const char* label;
        int powerKind;
        int32_t powerTicks;
        std::vector<int> numbers;
    };
    // Some rows trace a limit. A heal of 50 at health 80 stops at 100. The challenge halves health
    // and force, rounding up: 101 becomes 51 and 33 becomes 17. A life at nine lives takes one off
    // the death count instead, which does not go below 0. The ultimate's power lasts 230400 ticks,
    // half of the 460800 that amp and extender get.
    const Case cases[] = {
        {"heal", 0, 1, 40, 100, 10, 0, 5, 0, 90, 10, 0, 5, 0, 50, {"xsecret"}, "HEAL", 0, 0, {50}},
        {"heal stops at the maximum", 0, 1, 80, 100, 10, 0, 5, 0, 100, 10, 0, 5, 0, 50, {"xsecret"}, "HEAL", 0, 0, {50}},
        {"heal+", 1, 1, 10, 200, 10, 0, 5, 0, 110, 10, 0, 5, 0, 100, {"xsecret"}, "HEAL+", 0, 0, {100}},
        {"force", 2, 1, 50, 100, 20, 0, 5, 0, 50, 70, 0, 5, 0, 50, {"xsecret"}, "FORCE", 0, 0, {50}},
        {"force+", 3, 1, 50, 100, 20, 0, 5, 0, 50, 100, 0, 5, 0, 100, {"xsecret"}, "FORCE+", 0, 0, {100}},
        {"item", 4, 1, 50, 100, 0, 1, 5, 0, 50, 0, 2, 5, 0, 100, {"xsecret"}, "ITEM", 0, 0, {100}},
        {"item at four", 4, 1, 50, 100, 0, 4, 5, 0, 50, 0, 4, 5, 0, 100, {"xsecret"}, "ITEM", 0, 0, {100}},
        {"points", 7, 1, 50, 100, 0, 0, 5, 0, 50, 0, 0, 5, 0, 1000, {"xsecret"}, "POINTS! ", 0, 0, {1000}},
        {"points!!", 8, 1, 50, 100, 0, 0, 5, 0, 50, 0, 0, 5, 0, 2500, {"xsecret"}, "POINTS!!", 0, 0, {2500}},
        // A timed power lasts at most 30 seconds.
        {"amp", 9, 1, 50, 100, 0, 0, 5, 0, 50, 0, 0, 5, 0, 100, {"xsaberup"}, "AMP", 9, 460800, {100}},
        {"extender", 10, 1, 50, 100, 0, 0, 5, 0, 50, 0, 0, 5, 0, 100, {"xsaberup"}, "EXTENDER", 10, 460800, {100}},
        {"ultimate", 12, 1, 50, 300, 20, 1, 5, 0, 250, 100, 4, 5, 0, 0, {"xsaberup", "xsecret"}, "ULTIMATE", 9, 230400,
         {}},
        {"kind 13 gives nothing", 13, 1, 50, 100, 20, 1, 5, 0, 50, 20, 1, 5, 0, 0, {}, "", 0, 0, {}},
        {"artifact", 14, 2, 50, 100, 0, 0, 5, 0, 50, 0, 0, 5, 0, 50, {"xsecret"}, "ARTIFACT", 0, 0, {50}},
        {"challenge at 101", 15, 1, 101, 200, 33, 0, 5, 0, 51, 17, 0, 5, 0, 1500, {"xposion"}, "CHALLENGE", 0, 0,
         {1500}},
        {"life", 16, 1, 50, 100, 0, 0, 5, 2, 50, 0, 0, 6, 2, 200, {"xsecret"}, "LIFE", 0, 0, {200}},
        {"life at nine lives", 16, 1, 50, 100, 0, 0, 9, 2, 50, 0, 0, 9, 1, 200, {"xsecret"}, "LIFE", 0, 0, {200}},
        {"life at nine, no deaths", 16, 1, 50, 100, 0, 0, 9, 0, 50, 0, 0, 9, 0, 200, {"xsecret"}, "LIFE", 0, 0,
         {200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        game_Record.ActiveLevelId = (uint8_t)c.level;
        game_SetMaxHealth(0, c.maxHealth);
        game_SetHealth(0, c.health);
        game_SetForce(0, c.force);
        game_SetCharges(0, c.charges);
        // A score other than 0 shows that the points are added to it and do not replace it.
        game_Record.StatRows[0].Score = 7;
        game_Record.LivesAllowance = c.lives;
        game_Record.DeathCount = (int8_t)c.deaths;
        // The pick-up lies 100 units from player 1, inside the reach of 128, while player 2 stands
        // far off.
        Load({{0, 0, 100, c.kind}});
        Frame();
        const StatRow& r = game_Record.StatRows[0];
        EXPECT_EQ(r.Health, c.health2);
        EXPECT_EQ(r.Force, c.force2);
        EXPECT_EQ(r.Charges, c.charges2);
        EXPECT_EQ(game_Record.LivesAllowance, c.lives2);
        EXPECT_EQ(game_Record.DeathCount, c.deaths2);
        EXPECT_EQ(r.Score, 7 + c.score);
        EXPECT_EQ(SoundNames(), c.sounds);
        // Kind 13 changes no value, yet it is still taken: it leaves a label with empty text, the
        // sprite and the taken bit.
        EXPECT_EQ(Labels(), std::vector<std::string>{c.label});
        EXPECT_EQ(Numbers(), c.numbers);
        EXPECT_EQ(r.PowerKind, c.powerKind);
        if (c.powerTicks)
            EXPECT_EQ((uint32_t)r.PowerEndTime, kStart + (uint32_t)c.powerTicks);
        EXPECT_EQ(Sprites(), 1);  // the taking effect
        EXPECT_EQ(pad_State.vibration[0].duration, pad_RumbleTable[12].duration);
        EXPECT_EQ(Nodes()[0]->kind, c.kind | PWRUP_TAKEN);
        // Taken: neither drawn nor given again.
        Frame();
        EXPECT_EQ(r.Score, 7 + c.score);
    }
}

// The artifact sets one secret bit depending on the level. For level 1 the expected bit is -1,
// which no loop value equals, so all three bits must stay clear.
TEST_F(PowerupTest, ArtifactsSetTheirLevelsSecrets)
{
    const int levels[][2] = {{2, 13}, {5, 14}, {7, 15}, {1, -1}};
    for (const auto& l : levels) {
        SCOPED_TRACE(l[0]);
        SetUp();
        game_Record.ActiveLevelId = (uint8_t)l[0];
        Load({{0, 0, 0, PWRUP_ARTIFACT}});
        Frame();
        for (int bit = 13; bit <= 15; ++bit)
            EXPECT_EQ(game_TestSecretBit(bit) != 0, bit == l[1]) << bit;
    }
}

// Achievement 36 needs five heals, and achievement 5 needs both sabre powers. The check after each
// of the first four heals guards against it coming early.
TEST_F(PowerupTest, CountedAchievements)
{
    // Five heals of player 1.
    Load({{0, 0, 0, 0}, {1000, 0, 0, 0}, {2000, 0, 0, 0}, {3000, 0, 0, 1}, {4000, 0, 0, 0}});
    level_Record.cameraFocus[0] = 2000;
    for (int i = 0; i < 4; ++i) {
        // The heals lie 1000 apart, far beyond the reach, so each step takes exactly one. The
        // fourth is a HEAL+, which has to count as well.
        Place(0, 1000 * i, 0, 0);
        Frame();
        EXPECT_FALSE(Achieved(36));
    }
    Place(0, 4000, 0, 0);
    Frame();
    EXPECT_TRUE(Achieved(36));
    EXPECT_EQ(steam_GetTrophyCounter(36), 5);

    // One sabre power of each kind in turn.
    struct Case {
        const char* name;
        std::vector<uint16_t> kinds;
        bool achieved;
    };
    const Case cases[] = {
        {"amp then extender", {9, 10}, true},
        {"extender then amp", {10, 9}, true},
        {"two amps", {9, 9}, false},
        {"player 2's do not count", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // An empty list stands for the case of player 2. Player 1 is moved 3000 away and both
        // powers lie at player 2's feet, so player 2 takes them and the achievement must stay
        // away.
        if (c.kinds.empty()) {
            game_Record.PlayerCount = 2;
            Place(0, 3000, 0, 0);
            Place(1, 0, 0, 0);
            Load({{0, 0, 0, 9}, {0, 0, 0, 10}});
            Frame();
            Frame();
        }
        for (uint16_t k : c.kinds) {
            // Each load replaces the pick-ups of the one before, so what was taken earlier has to
            // be remembered outside the node block.
            Load({{0, 0, 0, k}});
            Frame();
        }
        EXPECT_EQ(Achieved(5), c.achieved);
    }
}

// Takes a random pick-up 900 times and counts what it turned into. SetUp seeds the generator once
// and the loop does not seed it again, so the sequence goes on from round to round and is the same
// on every run.
TEST_F(PowerupTest, TheRandomKindIsAHealAForceOrAChallenge)
{
    int counts[17] = {};
    for (int i = 0; i < 900; ++i) {
        // Empties the effects of the previous round. Otherwise the old labels would remain, and
        // the comparison with a single label would fail.
        heap_Init();
        effect_ResetLists();
        Load({{0, 0, 0, PWRUP_RANDOM}});
        Frame();
        // The drawn kind is written back into the node together with the taken bit, which is
        // masked off here.
        const int kind = Nodes()[0]->kind & ~PWRUP_TAKEN;
        ASSERT_TRUE(kind == PWRUP_HEAL_PLUS || kind == PWRUP_FORCE_PLUS || kind == PWRUP_CHALLENGE) << kind;
        ASSERT_EQ(Labels(), std::vector<std::string>{TextTable[PWRUP_LABEL_TEXT + kind]});
        ++counts[kind];
    }
    // Three entries of nine each.
    for (int k : {PWRUP_HEAL_PLUS, PWRUP_FORCE_PLUS, PWRUP_CHALLENGE}) {
        // Equal shares of 900 are 300 each, and the bounds allow 60 either way.
        EXPECT_GT(counts[k], 240) << k;
        EXPECT_LT(counts[k], 360) << k;
    }
}

// Drawing and taking are decided separately: a pick-up can be drawn while out of reach, and one
// out of view is not taken even when a player stands on it.
TEST_F(PowerupTest, ReachViewAndWhoTakes)
{
    struct Case {
        const char* name;
        int32_t at[3];   // the pick-up's point, player 1 at the origin
        uint16_t kind;
        uint8_t tuning;  // DifficultyTuning byte 5
        bool drawn, taken;
    };
    const Case cases[] = {
        {"128 on every axis", {128, -128, 128}, 0, 8, true, true},
        {"129 on x", {129, 0, 0}, 0, 8, true, false},
        {"129 on y", {0, 129, 0}, 0, 8, true, false},
        {"129 on z", {0, 0, -129}, 0, 8, true, false},
        {"tuning byte 5 at 0 keeps it out of reach", {0, 0, 0}, 0, 0, true, false},
        {"kind 17 is neither drawn nor taken", {0, 0, 0}, 17, 8, false, false},
        {"kind 0x7fff", {0, 0, 0}, 0x7fff, 8, false, false},
        {"a revival point is never drawn", {0, 0, 0}, 6, 8, false, false},
        {"beyond 5120 of the view", {5121, 0, 0}, 0, 8, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        LoadModels();
        // Puts player 1 on the distant pick-up. It is then within reach, so only the distance from
        // the view can keep it from being taken.
        if (c.at[0] > 5000)
            Place(0, c.at[0], 0, 0);
        game_Record.DifficultyTuning[5] = c.tuning;
        Load({{(int16_t)c.at[0], (int16_t)c.at[1], (int16_t)c.at[2], c.kind}});
        Frame();
        // A pick-up taken in this pass is still drawn in it; it is missing from the next one.
        EXPECT_EQ(!gPrimitives.empty(), c.drawn);
        EXPECT_EQ((Nodes()[0]->kind & PWRUP_TAKEN) != 0, c.taken);
        EXPECT_EQ(game_Record.StatRows[0].Score != 0, c.taken);
        // A taken pick-up is drawn no more.
        Frame();
        EXPECT_EQ(!gPrimitives.empty(), c.drawn && !c.taken);
    }
    // An artifact is not drawn once secret bit 17 is set.
    for (bool secret : {false, true}) {
        SetUp();
        LoadModels();
        if (secret)
            game_SetSecretBit(17);
        Load({{0, 0, 0, PWRUP_ARTIFACT}});
        // Keeps the artifact out of reach, so that secret bit 17 is the only thing that differs
        // between the two rounds.
        game_Record.DifficultyTuning[5] = 0;
        Frame();
        EXPECT_EQ(gPrimitives.empty(), secret);
    }
}

// Both players stand on the same pick-up, so only the order of asking and the state of player 1
// decide who gets the points.
TEST_F(PowerupTest, PlayerOneIsAskedFirstAndOnlyPlayersInPlayTake)
{
    game_Record.PlayerCount = 2;
    Place(1, 0, 0, 0);
    Load({{0, 0, 0, PWRUP_POINTS}});
    Frame();
    EXPECT_EQ(game_GetScore(0), 1000);
    EXPECT_EQ(game_GetScore(1), 0);

    // Player 1 gone or dying: player 2 takes it.
    for (int mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(mode);
        SetUp();
        game_Record.PlayerCount = 2;
        Place(1, 0, 0, 0);
        if (mode == 0)
            objects[0].flagWord |= OBJECT_GONE;
        else
            actor_Slots[0].flags |= ACTOR_DYING;
        Load({{0, 0, 0, PWRUP_POINTS}});
        Frame();
        EXPECT_EQ(game_GetScore(0), 0);
        EXPECT_EQ(game_GetScore(1), 1000);
        // The vibration belongs to the player who took the pick-up, here the second pad.
        EXPECT_EQ(pad_State.vibration[1].duration, pad_RumbleTable[12].duration);
    }
}

// Follows check points from the file into the list, then into the record kept when one is touched,
// and last through reset and forgetting.
TEST_F(PowerupTest, TheCheckPointListAndTheRecord)
{
    // 40 check points: the list keeps 31 after the unused entry 0.
    std::vector<PowerupSpec> points;
    for (int i = 0; i < 40; ++i)
        points.push_back({(int16_t)(300 * (i + 1)), 0, 0, PWRUP_CHECKPOINT});
    // Marks one point as taken in the file. It must still get its place in the list, as entry 4 at
    // x = 1200.
    points[3].kind |= PWRUP_TAKEN;
    Load(points);
    EXPECT_EQ(CheckpointCount, 32);
    for (int e = 1; e < 32; ++e)
        EXPECT_EQ(CheckpointList[e][0], 300 * e) << e;
    // The points that found no room in the list remain as nodes, so all 40 are looked at.
    for (PowerupNode* n : Nodes())
        EXPECT_EQ(n->kind, PWRUP_CHECKPOINT);

    // Player 2 takes the third; both players score.
    SetUp();
    game_Record.PlayerCount = 2;
    game_Record.StatRows[0].Score = 11;
    game_Record.StatRows[1].Score = 22;
    game_Record.LevelCounter = 4;
    game_Record.ActiveLevelId = 3;
    Place(0, 0, 0, 0);
    Place(1, 900, 0, 40);
    // The heal at 600 takes a node but no list entry. The check point at 900 is therefore node 2
    // and also entry 2, which is the number expected as the last check point below.
    Load({{300, 0, 0, 5}, {600, 0, 0, 0}, {900, 0, 0, 5}, {1200, 0, 0, 5}});
    ASSERT_EQ(CheckpointCount, 4);
    Frame();
    EXPECT_EQ(Checkpoint.stored, 1);
    for (int p = 0; p < 2; ++p) {
        // The pick-up's own point is stored for both players, not where player 2 stands: z is 0
        // although the player is at 40.
        EXPECT_EQ(Checkpoint.point[p][0], 900);
        EXPECT_EQ(Checkpoint.point[p][2], 0);
    }
    // The record holds the scores from before the bonus. Both players then get 50 on top, so 11
    // becomes 61 and 22 becomes 72.
    EXPECT_EQ(Checkpoint.score[0], 11);
    EXPECT_EQ(Checkpoint.score[1], 22);
    EXPECT_EQ(Checkpoint.levelCounter, 4);
    EXPECT_EQ(game_GetScore(0), 61);
    EXPECT_EQ(game_GetScore(1), 72);
    EXPECT_EQ(Numbers(), (std::vector<int>{50, 50}));
    EXPECT_EQ(Labels(), std::vector<std::string>{"CHECK POINT"});
    EXPECT_EQ(SoundNames(), std::vector<std::string>{"xsecret"});
    EXPECT_EQ(game_Record.LastCheckpoint[3], 2);
    EXPECT_EQ(game_Record.CheckpointsTaken, 1);
    EXPECT_EQ(pwrup_LastCheckpoint(), 2);
    EXPECT_EQ(pad_State.vibration[1].duration, 0);  // no vibration for a check point

    // A restart clears the taken bits; forgetting keeps the points.
    pwrup_Reset();
    EXPECT_EQ(Nodes()[2]->kind, PWRUP_CHECKPOINT);
    pwrup_ForgetCheckpoint();
    EXPECT_EQ(Checkpoint.stored, 0);
    EXPECT_EQ(Checkpoint.score[0], 0);
    EXPECT_EQ(Checkpoint.score[1], 0);

    // Levels from 16 keep no last check point.
    SetUp();
    game_Record.ActiveLevelId = 16;
    Load({{0, 0, 0, 5}});
    Frame();
    EXPECT_EQ(Checkpoint.stored, 1);
    EXPECT_EQ(pwrup_LastCheckpoint(), 0);
}

// Two levels set a flag when the check point at one known place is taken: level 1 sets flag 1 and
// level 5 sets flag 0. An offset of 256 on x still counts and 257 does not; level 2 sets neither.
// The check point itself is stored in every row.
TEST_F(PowerupTest, CutsceneCheckPointsSetTheLevelFlags)
{
    struct Case {
        int level;
        int16_t x;
        uint8_t flag0, flag1;
    };
    const Case cases[] = {
        {1, -22147, 0, 1}, {5, -22147 + 256, 1, 0}, {5, -22147 - 257, 0, 0}, {2, -22147, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        SetUp();
        game_Record.ActiveLevelId = (uint8_t)c.level;
        level_Record.currentZone = 3;
        level_Record.zones[3].flags = 0x400;
        // The view has to follow to this place. From the origin, x = -22147 would lie beyond the
        // 5120 limit, and the check point would not be taken.
        level_Record.cameraFocus[0] = c.x;
        level_Record.cameraFocus[1] = 7936;
        Place(0, c.x, 7936, 2069);
        Load({{c.x, 7936, 2069, PWRUP_CHECKPOINT}});
        Frame();
        EXPECT_EQ(Checkpoint.stored, 1);
        EXPECT_EQ(CheckpointFlags[0], c.flag0);
        EXPECT_EQ(CheckpointFlags[1], c.flag1);
    }
}

// Loading on level 5 shifts the heal at this one point. The force pick-up at the same point stays,
// and so does the heal on level 4, so both the kind and the level matter.
TEST_F(PowerupTest, LevelFiveMovesItsHeal)
{
    for (int level : {5, 4}) {
        SCOPED_TRACE(level);
        SetUp();
        game_Record.ActiveLevelId = (uint8_t)level;
        Load({{-3685, 3328, -29088, PWRUP_HEAL}, {-3685, 3328, -29088, PWRUP_FORCE}});
        const PowerupNode* heal = Nodes()[0];
        EXPECT_EQ(heal->x, level == 5 ? -1529 : -3685);
        EXPECT_EQ(heal->y, level == 5 ? 3080 : 3328);
        EXPECT_EQ(heal->z, level == 5 ? -28212 : -29088);
        EXPECT_EQ(Nodes()[1]->x, -3685);
    }
}

TEST_F(PowerupTest, Warps)
{
    auto where = [](int p) {
        const int32_t* at = actor_GetPosition(&actor_Slots[p]);
        return std::vector<int32_t>{at[0], at[1], at[2]};
    };
    // Entry i lies at 1000i, 10i, -i, so a player's position tells which check point the warp went
    // to: 2000, 20, -2 is entry 2.
    auto checkpoints = [&](int n) {
        std::vector<PowerupSpec> r;
        for (int i = 1; i <= n; ++i)
            r.push_back({(int16_t)(1000 * i), (int16_t)(10 * i), (int16_t)-i, PWRUP_CHECKPOINT});
        Load(r);
    };
    const std::vector<int32_t> start{7, 8, 9};
    struct Case {
        const char* name;
        int checkpoints, level, players;
        std::vector<int> entries;  // where four cycling warps go (0: nobody moves)
    };
    const Case cases[] = {
        {"three check points cycle", 3, 1, 1, {1, 2, 3, 1}},
        {"one check point stays at entry 1", 1, 1, 1, {1, 1, 1, 1}},
        {"none moves nobody", 0, 1, 1, {0, 0, 0, 0}},
        {"two players both go", 2, 1, 2, {1, 2, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        game_Record.PlayerCount = (uint8_t)c.players;
        checkpoints(c.checkpoints);
        for (int e : c.entries) {
            // Puts both players back before each warp, so that a warp which moves nobody is seen
            // as the starting point. The cursor is left alone, which is what makes the four warps
            // go on from one another.
            Place(0, 7, 8, 9);
            Place(1, 7, 8, 9);
            pwrup_WarpToNextCheckpoint();
            const std::vector<int32_t> want = e ? std::vector<int32_t>{1000 * e, 10 * e, -e} : start;
            EXPECT_EQ(where(0), want);
            EXPECT_EQ(where(1), c.players == 2 ? want : start);
        }
    }
    // Level 9 always goes to one place.
    SetUp();
    // The two check points in the list are there to be ignored; the level's fixed place wins over
    // them.
    game_Record.ActiveLevelId = 9;
    checkpoints(2);
    pwrup_WarpToNextCheckpoint();
    EXPECT_EQ(where(0), (std::vector<int32_t>{14544, 9984, -23920}));

    // The current check point: the last taken, held to the list; none and
    // levels from 16 place nobody.
    struct Current {
        int level, last, checkpoints;
        int result, entry, after;  // entry of the current warp, of the one after
    };
    // The last check point is held to the list, so 5 with three points means entry 3. The warp to
    // the one after stops at the end and does not wrap: from 3 it goes to 3 again. With none taken
    // it goes to entry 1, although the current warp places nobody.
    const Current current[] = {
        {1, 2, 3, 1, 2, 3}, {1, 3, 3, 1, 3, 3}, {1, 5, 3, 1, 3, 3}, {1, 0, 3, 0, 0, 1}, {16, 2, 3, 0, 0, 0},
    };
    for (const Current& c : current) {
        SCOPED_TRACE(c.last);
        SetUp();
        game_Record.ActiveLevelId = (uint8_t)c.level;
        if (c.level < 16)
            game_Record.LastCheckpoint[c.level] = (int8_t)c.last;
        checkpoints(c.checkpoints);
        Place(0, 7, 8, 9);
        EXPECT_EQ(pwrup_WarpToCurrentCheckpoint(), c.result);
        EXPECT_EQ(where(0), (c.entry ? std::vector<int32_t>{1000 * c.entry, 10 * c.entry, -c.entry} : start));
        Place(0, 7, 8, 9);
        EXPECT_EQ(pwrup_WarpToNextCheckpointAfter(), c.after ? 1 : 0);
        EXPECT_EQ(where(0), (c.after ? std::vector<int32_t>{1000 * c.after, 10 * c.after, -c.after} : start));
    }
}

// Runs one emitter record through a single pass, with player 1 at the origin, and checks both the
// sprite and the time written back into the record.
TEST_F(PowerupTest, TheLevelsEmitters)
{
    // x, y, z, radius, kind, period, effect word, next time.
    struct Emitter {
        int16_t x, radius;
        uint8_t kind, period;
        uint16_t word;
        uint32_t next;
    };
    struct Case {
        const char* name;
        Emitter e;
        int spawned;
        uint32_t next;  // after the frame
    };
    // A next time of 0 means ready. After spawning, period 4 sets it to 4 * 512 ticks ahead. A
    // time that has come is first cleared to 0 without spawning, so the emitter is ready only for
    // a later pass. A time one tick ahead is left as it is.
    const Case cases[] = {
        {"kind 13 spawns and waits", {100, 200, 13, 4, kEmitted, 0}, 1, kStart + 4 * 512},
        {"outside its radius", {300, 200, 13, 4, kEmitted, 0}, 0, 0},
        {"another kind", {100, 200, 12, 4, kEmitted, 0}, 0, 0},
        {"period 0", {100, 200, 13, 0, kEmitted, 0}, 0, 0},
        {"a word above 0x3FFF", {100, 200, 13, 4, 0x8000 | kEmitted, 0}, 0, 0},
        {"cleared once its time came", {100, 200, 13, 4, kEmitted, kStart}, 0, 0},
        {"waiting", {100, 200, 13, 4, kEmitted, kStart + 1}, 0, kStart + 1},
        {"flag 0x4000 keeps its time", {100, 200, 13, 4, 0x4000 | kEmitted, kStart}, 0, kStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ByteWriter w;
        w.u16((uint16_t)c.e.x).u16(0).u16(0).u16((uint16_t)c.e.radius).u8(c.e.kind).u8(c.e.period).u16(c.e.word)
            .u32(c.e.next);
        Bytes record = w.out;
        level_Record.teplRecords = record.data();
        level_Record.teplCount = 1;
        // An empty power-up file leaves no pick-ups, so any sprite counted below comes from the
        // emitter.
        LoadFile(Bytes{});
        pwrup_Update();
        EXPECT_EQ(Sprites(), c.spawned);
        uint32_t next;
        // The next time sits at byte 12, after four 16-bit values, two single bytes and the 16-bit
        // effect word.
        std::memcpy(&next, record.data() + 12, 4);
        EXPECT_EQ(next, c.next);
        // The level record must not keep pointing at these bytes, which are gone at the end of the
        // round.
        level_Record.teplRecords = nullptr;
    }
}

TEST_F(PowerupTest, PickupModelsAreBrightenedAndDrawn)
{
    // A quad and a triangle over five vertices (words past them read 0),
    // a face with an index outside them, and the corner colours.
    ModelPartSpec root;
    root.name = "root";
    root.partId = 1;
    root.b = 3;
    root.c = 5;
    root.texture = "stuff.bmp";
    root.packedVertices = {PackVertex(10, 0, 0), PackVertex(0, 20, 0), PackVertex(0, 0, 30), PackVertex(-10, 0, 0),
                           PackVertex(0, -20, 0)};
    // Each face is four vertex numbers, and 0x7fff in the fourth place makes it a triangle. The
    // three faces are thus a quad, the triangle 4, 5, 1 and one that names vertex 99.
    root.faces = {0, 1, 2, 3, 4, 5, 1, 0x7fff, 0, 1, 99, 2};
    Bytes file = WriteModel({ModelPartSpec{}, root});
    // Offsets inside the file count from the byte after the four leading ones, so 4 is added again
    // each time one is used.
    const uint32_t colours = le_U32(file.data() + 4 + 144 + 68);
    const uint32_t coords = le_U32(file.data() + 4 + 144 + 64);
    // All four corners get the same colour, but each its own texture coordinates. Corner 1 gets
    // 0.25 and 0.75, the values looked for after drawing.
    for (int k = 0; k < 4; ++k) {
        uint8_t* rgb = file.data() + 4 + colours + 4 * k;
        rgb[0] = 10;
        rgb[1] = 150;
        rgb[2] = 240;
        const float uv[2] = {0.25f * k, 1.0f - 0.25f * k};
        std::memcpy(file.data() + 4 + coords + 8 * k, uv, sizeof uv);
    }
    // Kind 4 (floor 160) and kind 0 (floor 64) from the same file; kind 1
    // with a face block past the file's end is not used.
    Bytes broken = file;
    // Since offsets count from byte 4, an offset equal to the whole file size points past the end.
    le_Put32(broken.data() + 4 + 144 + 104, (uint32_t)broken.size());
    dir.write("res/model/stuff.BMD", file.data(), file.size());
    dir.write("res/model/health_1.BMD", file.data(), file.size());
    dir.write("res/model/health_2.BMD", broken.data(), broken.size());
    host_ClearPointerIndex();
    loader_LoadPowerupModels();
    GiveMaterials();
    ASSERT_NE(loader_PowerupModels[PWRUP_ITEM], nullptr);
    ASSERT_NE(loader_PowerupModels[PWRUP_HEAL], nullptr);
    EXPECT_EQ(loader_PowerupModels[PWRUP_HEAL_PLUS], nullptr);

    util_IdentityMatrix(&ViewRegisters);
    // With no rotation and a shift of 1000 along z, view coordinates are the world ones with 1000
    // added to z, which keeps the expected numbers simple.
    ViewRegisters.t[2] = 1000;
    const int32_t at[3] = {100, 200, 300};
    const int16_t still[3] = {0, 0, 0};
    struct Case {
        int kind;
        int32_t scale;
        int16_t turn;
        uint8_t red, green;  // the brightened corner colour (blue is 255)
        float x0;            // the first corner's view x
        float z2;            // the third corner's view z
    };
    // At full scale, 4096, the first corner's x is 100 + 10 = 110 and the third corner's z is 1000
    // + 300 + 30 = 1330; half scale gives 105 and 1315. Red 10 is raised to the floor of its kind,
    // while green 150 becomes 182 under either floor. The heal is drawn in two rows with the same
    // colour expected, so brightening must not add up.
    const Case cases[] = {
        {PWRUP_HEAL, 4096, 0, 64, 182, 110, 1330},
        {PWRUP_ITEM, 2048, 0, 160, 182, 105, 1315},
        {PWRUP_HEAL, 4096, 1024, 64, 182, 100, 1300},  // a quarter turn: the x and z corners swap axes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        gPrimitives.clear();
        const int16_t angles[3] = {0, c.turn, 0};
        pwrup_DrawModel(at, c.kind, c.turn ? angles : still, c.scale);
        ASSERT_EQ(gPrimitives.size(), 2u);  // the face outside the vertices is skipped
        ASSERT_EQ(gPrimitives[0].size(), 4u);
        ASSERT_EQ(gPrimitives[1].size(), 3u);
        const Vertex& v = gPrimitives[0][0];
        EXPECT_EQ(v.colour, 0xFF000000u | (uint32_t)c.red << 16 | (uint32_t)c.green << 8 | 255u);
        EXPECT_NEAR(v.x, c.x0, 0.01f);
        EXPECT_NEAR(v.y, 200.0f, 0.01f);
        EXPECT_NEAR(gPrimitives[0][2].z, c.z2, 0.01f);
        EXPECT_FLOAT_EQ(gPrimitives[0][1].u, 0.25f);
        EXPECT_FLOAT_EQ(gPrimitives[0][1].v, 0.75f);
        // The triangle's third corner is vertex 1.
        EXPECT_NEAR(gPrimitives[1][2].y, 200.0f + 20.0f * c.scale / 4096, 0.01f);
    }
    // A kind without a model draws nothing.
    gPrimitives.clear();
    pwrup_DrawModel(at, PWRUP_HEAL_PLUS, still, 4096);
    pwrup_DrawModel(at, 40, still, 4096);
    EXPECT_TRUE(gPrimitives.empty());
}

TEST_F(PowerupTest, TheConsoleCommand)
{
    // Passes the words the way the console does: as text, as integers and as floats. The words are
    // taken by value because the command gets writable pointers into them, which must hold until
    // it returns. A word that is no number reads as 0, and the floats are all 0.
    auto run = [](std::vector<std::string> words) {
        std::vector<char*> argv;
        std::vector<int32_t> ints;
        for (std::string& w : words) {
            argv.push_back(w.data());
            ints.push_back(std::atoi(w.c_str()));
        }
        std::vector<float> floats(words.size());
        return pwrup_ConsoleCommand((int32_t)words.size(), argv.data(), ints.data(), floats.data());
    };
    UnlockFlags = 0;
    run({"pants", "3"});
    run({"pants", "40"});
    run({"pants", "-2"});
    // Numbers are held to the range 0 to 31: 40 sets bit 31 and -2 sets bit 0.
    EXPECT_EQ(UnlockFlags, (1u << 3) | (1u << 31) | 1u);
    run({"pants", "D"});
    EXPECT_EQ(UnlockFlags & 0xFF0000u, 0xFF0000u);
    run({"pants", "V"});
    EXPECT_EQ(UnlockFlags, 0u);

    run({"sound", "xsecret"});
    EXPECT_EQ(SoundNames(), std::vector<std::string>{"xsecret"});

    // No Frame runs in this test, so nothing here is taken, although most of the pick-ups lie at
    // the player's feet.
    Load({{0, 0, 0, 5}, {1000, 0, 0, 5}, {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 9}, {0, 0, 0, 15}, {0, 0, 0, 16},
          {0, 0, 0, 7}, {0, 0, 0, 14}, {0, 0, 0, 11}});
    run({"check", "2"});
    EXPECT_EQ(actor_GetPosition(&actor_Slots[0])[0], 1000);
    run({"check", "9"});  // held to the list
    EXPECT_EQ(actor_GetPosition(&actor_Slots[0])[0], 1000);
    run({"check", "-1"});  // 1 when not positive
    EXPECT_EQ(actor_GetPosition(&actor_Slots[0])[0], 0);

    game_Record.LastCheckpoint[1] = 2;
    run({"lastcheck"});
    EXPECT_EQ(ConsoleLines(1)[0], "last check point id = 2");

    run({"points"});
    // Ten pick-ups are loaded but nine counted, as kind 11 has no points. The sum is 100 for two
    // check points, 150 for the heals, 100 for amp, 1500, 200, 1000 and 50 for the artifact: 3100.
    // Check points and the artifact count in the first line but have no line of their own.
    EXPECT_EQ(ConsoleLines(10), (std::vector<std::string>{
                                    "9 powerups for points: 3100",
                                    "health    powerups 2",
                                    "force     powerups 0",
                                    "item      powerups 0",
                                    "sabre     powerups 1",
                                    "challenge powerups 1",
                                    "point     powerups 1",
                                    "life      powerups 1",
                                    "0 enemies for points: 0",
                                    "total points: 3100",
                                }));
    run({"bank"});
    run({"what"});
    EXPECT_EQ(ConsoleLines(3), (std::vector<std::string>{"power:", "\tcheck x - jump to check point (1-n)",
                                                         "\tpoints  - display points avail on level"}));
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(ConsoleLines(1)[0], "\tpoints  - display points avail on level");
}

TEST_F(PowerupTest, UncalledRoutines)
{
    game_Record.PlayerCount = 2;
    Load({{0, 0, 0, 5}, {1, 0, 0, 5}, {2, 0, 0, 5 | PWRUP_TAKEN}, {3, 0, 0, 1 | PWRUP_TAKEN}});
    // Sets the bit on every node, since the reset inside Load has cleared those from the file. The
    // count must then clear them all, the heal's included, while counting only the three check
    // points.
    for (PowerupNode* n : Nodes())
        n->kind |= PWRUP_TAKEN;
    EXPECT_EQ(pwrup_CountCheckpoints(), 3);
    for (PowerupNode* n : Nodes())
        EXPECT_EQ(n->kind & PWRUP_TAKEN, 0);
    game_Record.CheckpointsTaken = 1;
    pwrup_CheckpointBonus();
    // Each player gets the full 300; the bonus is not shared out between the two.
    EXPECT_EQ(game_GetScore(0), 300);
    EXPECT_EQ(game_GetScore(1), 300);
    EXPECT_EQ(pwrup_NoOp(), -1);
}

}  // namespace
