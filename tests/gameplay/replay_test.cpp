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

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "actor.h"
#include "actor_hit.h"
#include "ai.h"
#include "host/registry.h"
#include "anim.h"
#include "body.h"
#include "camera.h"
#include "combo.h"
#include "filesys.h"
#include "frontend/bodydraw.h"
#include "frontend/select.h"
#include "frontend/effect.h"
#include "frontend/gfx.h"
#include "frontend/menu.h"
#include "frontend/screens.h"
#include "frontend/ui.h"
#include "game.h"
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
#include "powerup.h"
#include "roster.h"
#include "force.h"
#include "shot.h"
#include "support/effect_files.h"
#include "support/images.h"
#include "support/aiscript.h"
#include "support/level_tree.h"
#include "support/tempdir.h"
#include "wHook.h"

namespace {

constexpr int kEnemyModel = 20;
// Where the waiting placement stands.
constexpr int32_t kAhead[3] = {128, 512, -31872 + 1200};

int64_t gFakeNow = 0;
int64_t FakeClock() { return gFakeNow += 166667; }
void NoSleep(uint32_t) {}

// FNV-1a over the bytes fed to it.
struct Digest {
    uint64_t h = 1469598103934665603ull;
    template <class T>
    void add(const T& v)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        for (size_t i = 0; i < sizeof v; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    }
};

// A key held from one pass until the next step.
struct KeyStep {
    int pass;
    SDL_Scancode key;  // SDL_SCANCODE_UNKNOWN: all keys up
    SDL_Scancode key2 = SDL_SCANCODE_UNKNOWN;  // a second key held with it
};

// One replay: a level started as the menus start it, or the menus from the
// attract screen on a scripted keyboard, and the passes run.
struct ReplayCase {
    const char* name;
    int level;
    int passes;
    const KeyStep* keys = nullptr;
    int keyCount = 0;
    int players = 1;
    bool menus = false;  // from the attract screen instead of a level start
    // Where a menu case must have got to; null for the plain menus case.
    void (*check)() = nullptr;
    // Called after every pass, to see what happened on the way.
    void (*watch)(int pass) = nullptr;
    // Run-wide state set before the level starts.
    void (*setup)() = nullptr;
};

void PrintTo(const ReplayCase& c, std::ostream* os) { *os << c.name; }

class ReplayTest : public ::testing::TestWithParam<ReplayCase> {
protected:
    static TempDir* dir;

    static void SetUpTestSuite()
    {
        dir = new TempDir;
        const std::string res = dir->path() + "res";
        LevelTreeSpec feyl;
        feyl.shortName = loader_GetLevelNameOf(1);
        feyl.players = true;
        // Over player 1's start: a heal at the height of a jump, a check
        // point at the height of the second jump.
        feyl.powerups = {{0, 800, -32000, PWRUP_HEAL}, {0, 1100, -32000, PWRUP_CHECKPOINT}};
        AddEnemies(feyl);
        ASSERT_TRUE(WriteLevelTree(res, feyl));
        ASSERT_TRUE(WriteSampleHuffmanTables(res));
        TestImage white(4, 4);
        for (uint8_t& b : white.rgba)
            b = 255;
        ASSERT_TRUE(WritePng(res + "/default/white.png", white));
        {
            const Bytes shots = SampleProjectileTable();
            std::ofstream f(res + "/effects/project.eff", std::ios::binary);
            f.write((const char*)shots.data(), (std::streamsize)shots.size());
            ASSERT_TRUE((bool)f);
        }

        path_SetBaseForTesting(nullptr);
        ::testing::internal::CaptureStdout();
        HRESULT hr = host_Application->Create(nullptr, nullptr);
        std::string out = ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(hr, S_OK) << out;
        path_SetBaseForTesting(dir->path().c_str());
        host_SetFrameLimiterSeam(FakeClock, NoSleep);
        memory_UninstallAllForTesting();
        memory_Init();
        ::testing::internal::CaptureStdout();
        anim_LoadHuffmanTables();
        ::testing::internal::GetCapturedStdout();
    }
    static void TearDownTestSuite()
    {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        for (int r = 0; r < SOUND_BANK_ROWS; ++r)
            sound_FreeBank(r);
        filesys_FreeLevelTables();
        texture_Flush(~MATERIAL_RUN);
        ::testing::internal::GetCapturedStderr();
        ::testing::internal::GetCapturedStdout();
        host_ClearMaterialCache();
        host_SetFrameLimiterSeam(nullptr, nullptr);
        host_Application->ReleaseDevice();
        host_Application->windowHandle = nullptr;
        host_Application->ready = 0;
        SDL_Quit();
        path_SetBaseForTesting(nullptr);
        delete dir;
    }

    // One enemy kind on a long floor: a placement waiting ahead of the
    // start, and a leashed one at the start.
    static void AddEnemies(LevelTreeSpec& spec)
    {
        const int model = kEnemyModel;
        spec.models = {{std::string("guard_") + loader_GetLevelAnimName(model) + ".baf", loader_GetModelName(model),
                        loader_GetAnimSetName(loader_ModelRecords[model].animSet)}};
        spec.floorReach = 6;
        levelfile::PlacementSpec ahead, leashed;
        ahead.flags = PLACEMENT_ACTIVE;
        ahead.halfSize = 500;
        ahead.params[2] = 2;
        ahead.name = "ahead";
        ahead.waypoints = {{kAhead[0], kAhead[1], kAhead[2]}, {kAhead[0], kAhead[1], kAhead[2] + 900}};
        leashed.flags = PLACEMENT_ACTIVE;
        leashed.halfSize = 300;
        leashed.params[0] = 600;
        leashed.params[2] = 2;
        leashed.name = "leashed";
        leashed.waypoints = {{spec.start[0], 512, spec.start[2]}};
        // The one ahead runs the guard's script, the leashed one counts.
        ahead.script = 0;
        leashed.script = 1;
        spec.placements = {ahead, leashed};
        spec.aiScripts = {aiscript::GuardScript(), aiscript::CounterScript()};
        AiDataPart part;
        part.closeAttacks = {30, 31};
        part.blockChances = {20};
        part.reactions = {1, 2};
        spec.ai[loader_GetModelName(model)] = {part};
    }

    // The run-wide state as a fresh program has it before the menus start a
    // level.
    static void FreshProgram()
    {
        std::memset(&game_Record, 0, sizeof game_Record);
        game_Record.PlayerCount = 1;
        game_Record.PlayerCharacter[1] = 1;
        game_Record.ViewCellLimit = 32;
        game_SetDefaults();
        // As the start of game main leaves them.
        for (uint8_t& t : game_Record.DifficultyTuning)
            t = 8;
        Checkpoint = CheckpointRecord{};
        CheckpointFlags[0] = CheckpointFlags[1] = 0;
        CheckpointCursor = 0;
        PowerupSpin = PowerupBob = 0;
        PowerupBobStep = 1;
        save_Options = save_DefaultOptions;
        std::memset(SecretBits, 0, sizeof SecretBits);
        std::memset(ComboUseCounts, 0, sizeof ComboUseCounts);
        UnlockFlags = 0;
        GameClock = 0;
        math_SeedRand(1);
        camera_State = CameraState{};
        camera_Mode = 0;
        LevelFrameCounter = 0;
        LevelLive = 0;
        LiveFrames = 0;
        LevelTicks = 0;
        FrameParity = 0;
        // The selection flows' choices as the program starts.
        SelectState = SelectBack = SelectConfirm = 0;
        SelectList[0] = SelectList[1] = 0;
        SelectCursor[0][0] = 0;
        SelectCursor[0][1] = 15;
        SelectCursor[1][0] = 1;
        SelectCursor[1][1] = 18;
        TrainingChoice = 1;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    static uint64_t Run(const ReplayCase& c)
    {
        FreshProgram();
        static uint8_t keys[SDL_NUM_SCANCODES];
        std::memset(keys, 0, sizeof keys);
        pad_SetKeyStateSource(keys);
        pad_ClearEdges();
        front_Input = FrontInput{};
        if (c.menus) {
            // The program as it starts: the front end on the attract screen.
            front_Init(0);
            front_AttractPlayed = 1;
            FreshProgram();
            game_Record.FrontEndActive = 1;
        } else {
            // A fresh front end, which the keys of an earlier run may have
            // moved on.
            front_Init(0);
            FreshProgram();
            game_Record.PlayerCount = (uint8_t)c.players;
            if (c.setup)
                c.setup();
            LevelId = (LevelIdValue)c.level;
            game_Record.GameState = 3;
        }
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int step = 0;
        for (int i = 0; i < c.passes; ++i) {
            for (; step < c.keyCount && c.keys[step].pass == i; ++step) {
                std::memset(keys, 0, sizeof keys);
                if (c.keys[step].key != SDL_SCANCODE_UNKNOWN)
                    keys[c.keys[step].key] = 1;
                if (c.keys[step].key2 != SDL_SCANCODE_UNKNOWN)
                    keys[c.keys[step].key2] = 1;
            }
            game_MainLoopPass();
            if (c.watch)
                c.watch(i);
        }
        ::testing::internal::GetCapturedStderr();
        ::testing::internal::GetCapturedStdout();
        pad_SetKeyStateSource(nullptr);
        return TablesDigest();
    }

    static uint64_t TablesDigest()
    {
        Digest d;
        d.add(game_Record);
        d.add(SecretBits);
        d.add(UnlockFlags);
        d.add(CharacterProgress);
        d.add(ComboUseCounts);
        d.add(GameClock);
        d.add(math_RandState);
        d.add(LevelId);
        d.add(LevelFrameCounter);
        d.add(LevelLive);
        d.add(LiveFrames);
        d.add(LevelTicks);
        d.add(FrameParity);
        d.add(LevelResetPulse);
        d.add(BrainResetPulse);
        d.add(level_View.camera);
        d.add(level_View.matrix);
        d.add(level_View.cameraMode);
        d.add(ViewRegisters);
        for (const ObjectRecord& o : actor_Objects) {
            d.add(o.flagWord);
            d.add(o.index);
            d.add(o.angles);
            d.add(o.shortPosition);
            d.add(o.position);
        }
        for (const ActorRecord& a : actor_Slots) {
            d.add(a.stateWord);
            d.add(a.slot);
            d.add(a.name);
            d.add(a.pressRepeatMask);
            d.add(a.holdRepeatMask);
            d.add(a.prevRawPressed);
            d.add(a.prevRawHeld);
            d.add(a.padPressed);
            d.add(a.padHeld);
            d.add(a.statRow);
            d.add(a.type);
            d.add(a.healthDelta);
            d.add(a.staggerMeter);
            d.add(a.blockedTotal);
            d.add(a.hitByPlayers);
            d.add(a.recoveryTime);
            d.add(a.contactCount);
            d.add(a.contactClass);
            d.add(a.flags);
            d.add(a.flags2);
            d.add(a.launchSpeed);
            d.add(a.launchParam);
            d.add(a.actionTimer);
            d.add(a.moveCount);
            d.add(a.comboCount);
            d.add(a.moveBase);
            d.add(a.currentMove);
            d.add(a.previousMove);
            d.add(a.attackActive);
            d.add(a.runFrames);
            d.add(a.followUp);
            d.add(a.comboString);
            d.add(a.opponent ? a.opponent->slot : -2);
            d.add(a.attacker ? a.attacker->slot : -2);
        }
        for (const BodyRecord& b : body_Table) {
            d.add(b.linkWord);
            d.add(b.slot);
            d.add(b.name);
            d.add(b.angles);
            d.add(b.aimAngles);
            d.add(b.position);
            d.add(b.prevPosition);
            d.add(b.angles16);
            d.add(b.position16);
            d.add(b.velocity16);
            d.add(b.positionInt);
            d.add(b.inputSpeed);
            d.add(b.frameSpeed);
            d.add(b.airVelocity);
            d.add(b.moveVector);
            d.add(b.brakeStep);
            d.add(b.moveMode);
            d.add(b.radius);
            d.add(b.mass);
            d.add(b.height);
            d.add(b.groundHeight);
            d.add(b.lastGround);
            d.add(b.flags);
            d.add(b.maxDrop);
            d.add(b.modeTimer);
            d.add(b.groundPolygon != nullptr);
            d.add(b.meshCollider != nullptr);
        }
        for (const ModelInstance& m : model_Slots) {
            d.add(m.linkWord);
            d.add(m.slot);
            d.add(m.displayFlags);
            d.add(m.triggerMask);
            d.add(m.touchedParts);
            d.add(m.viewMask);
            d.add(m.partCount);
            // The parts as the body drawing posed them.
            for (int32_t i = 0; i < m.partCount && i < MODEL_MAX_PARTS; ++i) {
                const ModelPart& p = m.parts[i];
                d.add(p.worldPosition);
                d.add(p.motion);
                d.add(p.angles);
                d.add(p.flags);
            }
        }
        d.add(body_MeshCount);
        d.add(DistanceCache);
        for (const PowerupNode& n : PowerupBlock)
            d.add(n.kind);
        d.add(Checkpoint);
        d.add(CheckpointCount);
        d.add(actor_PadPair);
        d.add(actor_HitStats);
        d.add(body_ColliderCount);
        for (const AnimPlayer& p : anim_Players) {
            d.add(p.index);
            d.add(p.frame);
            d.add(p.accumulator);
            d.add(p.speed);
            d.add(p.priority);
            d.add(p.flags);
        }
        const CameraState& s = camera_State;
        d.add(s.flags);
        d.add(s.offset);
        d.add(s.pitch);
        d.add(s.yaw);
        d.add(s.distance);
        d.add(s.position);
        d.add(s.zone);
        d.add(camera_Mode);
        d.add(front_Ring);
        d.add(front_Input);
        d.add(front_Menu.itemCount);
        d.add(front_Menu.repeatDelay);
        d.add(front_RequestedPlayerCount);
        d.add(front_VersusHumans);
        d.add(front_CreditsCycle);
        d.add(front_PlayerLock);
        d.add(save_Options);
        // The 2D layer: the UI scales the passes stored, brightness, loading
        // progress and the draw buffers' stored background colour.
        d.add(UiScale);
        d.add(UiScale169);
        d.add(UiBrightness);
        d.add(LoadProgress);
        for (const DrawBuffer& b : gfx_DrawBuffers)
            d.add(b.draw.background);
        EffectsDigest(d);
        return d.h;
    }

    // The effect lists: every object, ring record and quad in list order.
    static void EffectsDigest(Digest& d)
    {
        d.add(EffectObjectList);
        d.add(EffectQuadList);
        for (auto* n = (EffectNode*)EffectObjectLists[EffectObjectList].head; n; n = n->next) {
            d.add(n->index);
            if (const EffectRingRecord* r = effect_AsRing(n)) {
                d.add(r->angles);
                d.add(r->position);
                d.add(r->brightness);
                d.add(r->innerRadius);
                d.add(r->outerRadius);
                d.add(r->innerHeight);
                d.add(r->outerHeight);
                d.add(r->expiry);
                continue;
            }
            const EffectObject* o = static_cast<const EffectObject*>(n);
            d.add(o->position);
            d.add(o->velocity);
            d.add(o->angles);
            d.add(o->age);
            d.add(o->delay);
            d.add(o->flags);
            d.add(o->scale);
            d.add(o->alpha);
            d.add(o->kind);
            d.add(o->expiry);
        }
        for (auto* q = (EffectQuad*)EffectQuadLists[EffectQuadList].head; q; q = q->next) {
            d.add(q->flags);
            d.add(q->vertices);
            d.add(q->centre);
            d.add(q->colourIndex);
        }
    }
};
TempDir* ReplayTest::dir = nullptr;

TEST_P(ReplayTest, TwoRunsGiveTheSameDigest)
{
    const ReplayCase& c = GetParam();
    const uint64_t first = Run(c);
    if (c.check) {
        c.check();
    } else if (c.menus) {
        // Through the title to the audio screen and back out to the attract.
        EXPECT_EQ(game_Record.GameState, 0);
        EXPECT_EQ(front_TopScreen(), SCREEN_ATTRACT);
        EXPECT_EQ(save_Options.musicVolume, 75);
        EXPECT_EQ(save_Options.musicOn, save_DefaultOptions.musicOn ? 0 : 1);
    } else {
        // The run got somewhere: the level is in play, live, and the clock ran.
        EXPECT_EQ(game_Record.GameState, 6);
        EXPECT_EQ(game_Record.ActiveLevelId, c.level);
        EXPECT_EQ(LevelFrameCounter, (uint32_t)(c.passes - 1));
        EXPECT_EQ(LevelLive, 1);
        // The level's placements were read and its enemy kind's AI data loaded.
        EXPECT_EQ(ai_PlacementCount(), 2);
        EXPECT_NE(ai_GetEnemyDataPart(0, 0), nullptr);
        EXPECT_NE(ai_GetEnemyDataPart(0, 3), nullptr);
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
        }
        // The player's floor shadow follows its body, at or under it.
        const EffectObject* aura = actor_Slots[0].aura;
        ASSERT_NE(aura, nullptr);
        ASSERT_NE(aura->quad, nullptr);
        const BodyRecord& body = body_Table[0];
        const EffectQuadVertex* v = aura->quad->vertices;
        EXPECT_FLOAT_EQ((v[0].x + v[1].x) / 2, (float)body.positionInt.x);
        EXPECT_FLOAT_EQ((v[0].z + v[2].z) / 2, (float)body.positionInt.z);
        EXPECT_LE(v[0].y, (float)body.positionInt.y);
        EXPECT_GT(v[1].x - v[0].x, 0.0f);
        // The player's figure is posed where its object stands, torso and head
        // above its hips, and its boxes are drawn.
        const ModelInstance* figure = (const ModelInstance*)actor_Slots[0].object->links[LINK_MODEL];
        const ModelPart* hips = figure->root;
        ASSERT_NE(hips, nullptr);
        ASSERT_EQ(hips->childCount, 1);
        EXPECT_EQ(hips->worldPosition[0], actor_Slots[0].object->position[0]);
        EXPECT_EQ(hips->worldPosition[2], actor_Slots[0].object->position[2]);
        EXPECT_GT(hips->children[0].worldPosition[1], hips->worldPosition[1]);
        EXPECT_GT(hips->children[0].children[0].worldPosition[1], hips->children[0].worldPosition[1]);
        EXPECT_TRUE(figure->displayFlags & MODEL_DRAWN);
        EXPECT_GE(body_MeshCount, 3);
        // Both players were allocated, respawned at the level's start
        // (facing 2048 on level 1, on its floor) and updated in every frame;
        // the second stays gone in a one-player game.
        for (int p = 0; p < 2; ++p) {
            const ActorRecord& a = actor_Slots[p];
            const BodyRecord& b = body_Table[p];
            EXPECT_EQ(b.positionInt.x, p == 0 ? 0 : 256) << p;
            EXPECT_EQ(b.positionInt.z, -32000) << p;
            EXPECT_EQ(b.groundHeight, 512.0f) << p;
            EXPECT_EQ(b.angles[1], 2048) << p;
            EXPECT_EQ(a.contactClass, p == 1 && c.players == 1 ? 0 : 2) << p;  // a gone partner is inactive
            EXPECT_EQ(a.object->flagWord & OBJECT_GONE, p == 1 && c.players == 1 ? OBJECT_GONE : 0u) << p;
        }
        // A button held to the end: player 1's own held word; no second pad.
        if (c.keys) {
            EXPECT_EQ(actor_Slots[0].padHeld, (uint32_t)PAD_UP);
        }
        EXPECT_EQ(actor_Slots[1].padHeld, 0u);
    }
    EXPECT_EQ(UiScale, ui_GetScaleY());
    EXPECT_EQ(UiScale169, ui_GetScale169());
    const uint64_t second = Run(c);
    EXPECT_EQ(first, second);

    std::filesystem::create_directories("replay");
    std::ofstream out(std::string("replay/") + c.name + ".digest");
    out << std::hex << first << "\n";
    EXPECT_TRUE((bool)out);
}

// The menus: Return on the attract, down to "Options" on the title, its
// "Audio" row, music switched, the volume swept up by a held right, then
// back out to the attract screen. The title's highlight slides for about 15
// passes after each move.
const SDL_Scancode kUp = SDL_SCANCODE_UNKNOWN;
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

// A jump and a second jump (the keyboard's back key is the jump while the
// level-start screen is up) straight up from player 1's start: the first
// takes the heal above it, at reduced health, the second the check point;
// then it lands back on the floor.
const KeyStep kJumps[] = {{20, SDL_SCANCODE_ESCAPE}, {21, kUp}, {40, SDL_SCANCODE_ESCAPE}, {41, kUp}};
int32_t gHighest = 0;
void JumpSetup() { gHighest = 0; }
void JumpWatch(int pass)
{
    if (pass == 5)
        game_SetHealth(0, 40);
    if (pass > 0 && body_Table[0].positionInt.y > gHighest)
        gHighest = body_Table[0].positionInt.y;
}
void JumpedAndLanded()
{
    EXPECT_GT(gHighest, 1100);
    EXPECT_EQ(body_Table[0].positionInt.y, 512);
    EXPECT_FALSE(actor_Slots[0].flags & ACTOR_AIRBORNE);
    EXPECT_EQ(game_GetHealth(0), 90);
    EXPECT_EQ(game_GetScore(0), 100);  // the heal's 50 and the check point's 50
    EXPECT_EQ(PowerupBlock[0].kind, PWRUP_TAKEN | PWRUP_HEAL);
    EXPECT_EQ(PowerupBlock[1].kind, PWRUP_TAKEN | PWRUP_CHECKPOINT);
    EXPECT_EQ(Checkpoint.stored, 1);
    EXPECT_EQ(Checkpoint.point[0][1], 1100);
    EXPECT_EQ(Checkpoint.point[1][2], -32000);
}

// Battle mode: lock-on (the keyboard's H) picks the other player once the
// enemies round the start are hidden (as a cutscene hides them); the held up
// then strafes round it.
const KeyStep kLockOn[] = {{20, SDL_SCANCODE_H}, {21, kUp}, {30, SDL_SCANCODE_W}};
void BattleMode(int pass)
{
    if (pass == 5)
        game_Record.VersusMode = 1;
    if (pass == 18)
        for (int s = 2; s < ACTOR_SLOTS; ++s)
            if (actor_Present(&actor_Slots[s]))
                actor_SetPartFlags(&actor_Slots[s], LINK_MODEL, 0x4);
}
void LockedOnTheOtherPlayer()
{
    const ActorRecord& a = actor_Slots[0];
    EXPECT_TRUE(a.flags & ACTOR_LOCKED_ON);
    EXPECT_EQ(a.target, &actor_Slots[1]);
    const int16_t m = a.currentMove;
    EXPECT_TRUE(m == 26 || m == 29 || m == 30 || m == 12) << m;
}

// Level start: mode 3 on level 1 from game state 3, then frames of play.
// Two players on level 1, player 1 holding up from pass 60 on.
const KeyStep kHoldUp[] = {{60, SDL_SCANCODE_W}};
// One player on level 1 with the combos a new game gives: down with the
// run modifier walks, down alone runs, the block button blocks and an attack
// press starts the first combo's move.
const KeyStep kControlKeys[] = {
    {40, SDL_SCANCODE_S, SDL_SCANCODE_LCTRL}, {70, SDL_SCANCODE_S}, {100, kUp},
    {105, SDL_SCANCODE_LSHIFT}, {125, kUp}, {130, SDL_SCANCODE_L}, {131, kUp},
};
constexpr int kControlPasses = 150;
struct ControlSeen {
    int16_t move[kControlPasses];
    uint32_t flags[kControlPasses];
    char input[kControlPasses][4];
} gControlSeen;
void NewGameCombos() { game_ClearProgressTables(); }
void WatchControl(int pass)
{
    const ActorRecord& a = actor_Slots[0];
    gControlSeen.move[pass] = a.currentMove;
    gControlSeen.flags[pass] = a.flags;
    std::memcpy(gControlSeen.input[pass], a.comboString, 3);
    gControlSeen.input[pass][3] = 0;
}
void ControlReached()
{
    const ControlSeen& s = gControlSeen;
    auto moves = [&](int from, int to) {
        std::string out;
        for (int i = from; i < to; ++i)
            out += std::to_string(s.move[i]) + " ";
        return out;
    };
    // Idle until the first key; then the walk, the run at once when the
    // modifier is let go, counting its frames.
    EXPECT_EQ(moves(30, 40), "0 0 0 0 0 0 0 0 0 0 ");
    for (int i = 40; i < 70; ++i)
        ASSERT_EQ(s.move[i], 1) << "walk at pass " << i << ": " << moves(40, 70);
    for (int i = 70; i < 100; ++i) {
        ASSERT_EQ(s.move[i], 2) << "run at pass " << i << ": " << moves(70, 100);
        EXPECT_TRUE(s.flags[i] & 0x100) << i;  // running
    }
    // Let go after 30 run frames: the run stop; the block button held sets
    // the block flag at once and the block move once the stop has played.
    EXPECT_EQ(s.move[100], 25);
    bool blocked = false;
    for (int i = 105; i < 125; ++i) {
        EXPECT_TRUE(s.flags[i] & 0x20) << i;  // blocking
        blocked = blocked || s.move[i] == 15 || s.move[i] == 21;
    }
    EXPECT_TRUE(blocked) << moves(105, 125);
    EXPECT_EQ(s.move[128], 0);
    // The attack press: its letter, the match and the combo's move.
    EXPECT_STREQ(s.input[130], "n.");
    EXPECT_EQ(s.move[130], 30);
    EXPECT_TRUE(s.flags[130] & ACTOR_ATTACKING);
    EXPECT_EQ(ComboUseCounts[0][0], 1);
}

// Specials on level 1: the stat row is filled as pick-ups would fill it;
// the blaster (force chord with Y), then, as character 1 with its reward,
// the heal (U), then, as character 3, the push wave (I).
const KeyStep kSpecialKeys[] = {
    {30, SDL_SCANCODE_Y}, {31, kUp}, {70, SDL_SCANCODE_U}, {71, kUp}, {110, SDL_SCANCODE_I}, {111, kUp},
};
constexpr int kSpecialPasses = 140;
struct SpecialsSeen {
    int16_t force[kSpecialPasses], health[kSpecialPasses], charges[kSpecialPasses];
    int bolts = 0;  // passes with a bolt in flight
    bool pushing = false;
} gSpecials;
void SpecialsSetup()
{
    gSpecials = SpecialsSeen{};
    CharacterProgress[1].rewardBits |= 0x2000;
}
void WatchSpecials(int pass)
{
    StatRow& r = game_Record.StatRows[0];
    ActorRecord& a = actor_Slots[0];
    if (pass == 20) {
        r.MaxForce = 255;
        r.Force = 100;
        r.Charges = 1;
        game_SetMaxHealth(0, 400);
        game_SetHealth(0, 100);
    }
    if (pass == 60) {
        a.type = 1;
        a.behaviour = nullptr;
    }
    if (pass == 100) {
        a.type = 3;
        a.behaviour = nullptr;
    }
    gSpecials.force[pass] = r.Force;
    gSpecials.health[pass] = (int16_t)game_GetHealth(0);
    gSpecials.charges[pass] = r.Charges;
    for (auto* o = (EffectObject*)EffectObjectLists[EffectObjectList].head; o; o = (EffectObject*)o->next)
        if (o->index != EFFECT_RING_INDEX && o->behaviour == shot_Update) {
            ++gSpecials.bolts;
            break;
        }
    gSpecials.pushing = gSpecials.pushing || a.behaviourB == force_PushArea;
}
void SpecialsReached()
{
    const SpecialsSeen& s = gSpecials;
    EXPECT_EQ(s.charges[29], 1);
    EXPECT_EQ(s.charges[55], 0);  // the blaster used its charge
    EXPECT_GT(s.bolts, 3);         // and its bolt flew
    EXPECT_EQ(s.force[69] - s.force[90], 10);  // the heal
    EXPECT_EQ(s.health[90] - s.health[69], 25);
    EXPECT_EQ(s.force[109] - s.force[112], 32);  // the push wave
    EXPECT_TRUE(s.pushing);
}

// One player walks up to the guard ahead and stands: it wakes, chases and
// strikes; the leashed placement's count sets its bit on its third run.
constexpr int kGuardPasses = 240;
struct GuardSeen {
    int16_t state[kGuardPasses];
    int16_t move[kGuardPasses];
    int32_t z[kGuardPasses];
    int32_t playerZ[kGuardPasses];
} gGuardSeen;
void WatchGuard(int pass)
{
    // The player steps in front of the guard, inside its wake range.
    if (pass == 30)
        actor_SetPosition(&actor_Slots[0], kAhead[0], kAhead[1], kAhead[2] + 450);
    const int32_t id = ai_Placement(0).brainIndex();
    const AiBrain* b = id < 0 ? nullptr : (const AiBrain*)host_IndexToPointer(id, REG_AI_BRAIN);
    gGuardSeen.state[pass] = b ? b->state : -1;
    gGuardSeen.move[pass] = b && b->actor ? b->actor->currentMove : -1;
    gGuardSeen.z[pass] = b && b->actor ? body_OfActor(b->actor)->positionInt.z : 0;
    gGuardSeen.playerZ[pass] = body_Table[0].positionInt.z;
}
void GuardReached()
{
    const GuardSeen& s = gGuardSeen;
    std::string trace;
    for (int i = 0; i < kGuardPasses; i += 5)
        trace += std::to_string(i) + ":" + std::to_string(s.state[i]) + "/" + std::to_string(s.move[i]) + " ";
    // Asleep until the player comes; then patrol (state 0, walking its path
    // toward the player), the chase (state 1) and its close attacks.
    EXPECT_EQ(s.state[29], -1) << trace;
    int walked = -1, chased = -1, struck = -1;
    for (int i = 30; i < kGuardPasses; ++i) {
        if (walked < 0 && s.state[i] == 0 && s.move[i] == 1)
            walked = i;
        if (chased < 0 && s.state[i] == 1)
            chased = i;
        if (struck < 0 && (s.move[i] == 30 || s.move[i] == 31))
            struck = i;
    }
    ASSERT_GE(walked, 0) << trace;
    EXPECT_GT(chased, walked) << trace;
    EXPECT_GE(struck, chased) << trace;
    EXPECT_GT(s.z[chased], s.z[walked]) << "the patrol heads for the next waypoint";
    // The leashed placement's count reached 3.
    EXPECT_NE(game_TestSecretBit(60), 0u);
}

const ReplayCase kCases[] = {
    {"level_start", 1, 120},
    {"menus", 0, 150, kMenuKeys, (int)(sizeof kMenuKeys / sizeof kMenuKeys[0]), 1, true},
    {"new_game", 0, 180, kNewGameKeys, (int)(sizeof kNewGameKeys / sizeof kNewGameKeys[0]), 1, true, NewGameReached},
    {"two_players_button_held", 1, 90, kHoldUp, 1, 2},
    {"player_control", 1, kControlPasses, kControlKeys, (int)(sizeof kControlKeys / sizeof kControlKeys[0]), 1,
     false, ControlReached, WatchControl, NewGameCombos},
    {"force_specials", 1, kSpecialPasses, kSpecialKeys, (int)(sizeof kSpecialKeys / sizeof kSpecialKeys[0]), 1,
     false, SpecialsReached, WatchSpecials, SpecialsSetup},
    {"jump_heal_check_point", 1, 110, kJumps, 4, 1, false, JumpedAndLanded, JumpWatch, JumpSetup},
    {"battle_lock_on", 1, 60, kLockOn, 3, 2, false, LockedOnTheOtherPlayer, BattleMode},
    {"guard_script", 1, kGuardPasses, nullptr, 0, 1, false, GuardReached, WatchGuard, NewGameCombos},
};
INSTANTIATE_TEST_SUITE_P(Cases, ReplayTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReplayCase>& i) { return std::string(i.param.name); });

}  // namespace
