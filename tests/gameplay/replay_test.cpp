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
#include "anim.h"
#include "body.h"
#include "camera.h"
#include "filesys.h"
#include "frontend/effect.h"
#include "frontend/gfx.h"
#include "frontend/ui.h"
#include "game.h"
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
#include "roster.h"
#include "support/images.h"
#include "support/level_tree.h"
#include "support/tempdir.h"
#include "wHook.h"

namespace {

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

// One replay: a level started as the menus start it, and the passes run.
struct ReplayCase {
    const char* name;
    int level;
    int passes;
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
        ASSERT_TRUE(WriteLevelTree(res, feyl));
        ASSERT_TRUE(WriteSampleHuffmanTables(res));
        TestImage white(4, 4);
        for (uint8_t& b : white.rgba)
            b = 255;
        ASSERT_TRUE(WritePng(res + "/default/white.png", white));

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

    // The run-wide state as a fresh program has it before the menus start a
    // level.
    static void FreshProgram()
    {
        std::memset(&game_Record, 0, sizeof game_Record);
        game_Record.PlayerCount = 1;
        game_Record.PlayerCharacter[1] = 1;
        game_Record.ViewCellLimit = 32;
        game_SetDefaults();
        save_Options = save_DefaultOptions;
        std::memset(SecretBits, 0, sizeof SecretBits);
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
        game_Hud = HudRecord{};
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    static uint64_t Run(const ReplayCase& c)
    {
        FreshProgram();
        LevelId = (LevelIdValue)c.level;
        game_Record.GameState = 3;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        for (int i = 0; i < c.passes; ++i)
            game_MainLoopPass();
        ::testing::internal::GetCapturedStderr();
        ::testing::internal::GetCapturedStdout();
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
            d.add(a.slot);
            d.add(a.name);
            d.add(a.statRow);
            d.add(a.type);
            d.add(a.flags);
            d.add(a.flags2);
            d.add(a.actionTimer);
            d.add(a.moveCount);
            d.add(a.currentMove);
            d.add(a.previousMove);
        }
        for (const BodyRecord& b : body_Table) {
            d.add(b.slot);
            d.add(b.position);
            d.add(b.positionInt);
            d.add(b.groundHeight);
        }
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
    // The run got somewhere: the level is in play, live, and the clock ran.
    EXPECT_EQ(game_Record.GameState, 6);
    EXPECT_EQ(game_Record.ActiveLevelId, c.level);
    EXPECT_EQ(LevelFrameCounter, (uint32_t)(c.passes - 1));
    EXPECT_EQ(LevelLive, 1);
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
    EXPECT_EQ(UiScale, ui_GetScaleY());
    EXPECT_EQ(UiScale169, ui_GetScale169());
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
    const uint64_t second = Run(c);
    EXPECT_EQ(first, second);

    std::filesystem::create_directories("replay");
    std::ofstream out(std::string("replay/") + c.name + ".digest");
    out << std::hex << first << "\n";
    EXPECT_TRUE((bool)out);
}

// Level start: mode 3 on level 1 from game state 3, then frames of play.
const ReplayCase kCases[] = {
    {"level_start", 1, 120},
};
INSTANTIATE_TEST_SUITE_P(Cases, ReplayTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReplayCase>& i) { return std::string(i.param.name); });

}  // namespace
