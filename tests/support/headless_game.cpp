#include "support/headless_game.h"

#include "support/audio.h"
#include "support/fresh_tables.h"

#include "win32/win32.h"

#include "d3d/d3dapp.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "actor.h"
#include "actor_hit.h"
#include "ai.h"
#include "effects.h"
#include "anim.h"
#include "camera.h"
#include "combo.h"
#include "filesys.h"
#include "frontend/effect.h"
#include "frontend/effect_draw.h"
#include "frontend/front.h"
#include "frontend/gfx.h"
#include "frontend/screens.h"
#include "frontend/select.h"
#include "frontend/ui.h"
#include "game.h"
#include "level_core.h"
#include "host/save.h"
#include "host/sound.h"
#include "host/texture.h"
#include "level.h"
// The game's reader, not the writer of the same name beside this file.
#include "../../Work/levelfile.h"
#include "loader.h"
#include "maths.h"
#include "memory.h"
#include "powerup.h"
#include "roster.h"
#include "support/aiscript.h"
#include "support/effect_files.h"
#include "support/images.h"
#include "support/quiet_output.h"
#include "wHook.h"

namespace {

// The sabre blades' state as the run started, which every fresh program
// starts from.
RosterBladeState gStartBlade;

// The window's size before the headless start, given back at its stop (0:
// no start to undo; some suites start the host themselves).
UINT gOuterWidth = 0, gOuterHeight = 0;

int64_t gFakeNow = 0;
int64_t FakeClock() { return gFakeNow += 166667; }
void NoSleep(uint32_t) {}

} // namespace

void AddGuardedEnemies(LevelTreeSpec& spec, int count)
{
    const int model = kHeadlessEnemyModel;
    spec.models = {LevelModelOf("guard_", model)};
    spec.floorReach = 6;
    levelfile::PlacementSpec ahead, leashed;
    ahead.flags = PLACEMENT_ACTIVE;
    ahead.halfSize = 500;
    ahead.params[2] = 2;
    ahead.name = "ahead";
    ahead.waypoints = {{kHeadlessAhead[0], kHeadlessAhead[1], kHeadlessAhead[2]},
                       {kHeadlessAhead[0], kHeadlessAhead[1], kHeadlessAhead[2] + 900}};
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
    // The rest in rows of six, 320 apart, in front of the start.
    for (int i = 2; i < count; ++i) {
        levelfile::PlacementSpec p = ahead;
        p.name = "guard" + std::to_string(i);
        const int k = i - 2;
        const int32_t x = spec.start[0] + (k % 6 - 3) * 320 + 160;
        const int32_t z = spec.start[2] + 700 + (k / 6) * 320;
        p.waypoints = {{x, 512, z}};
        spec.placements.push_back(p);
    }
    spec.aiScripts = {aiscript::GuardScript(), aiscript::CounterScript()};
    AiDataPart part;
    part.closeAttacks = {30, 31};
    part.blockChances = {20};
    part.reactions = {1, 2};
    spec.ai[loader_GetModelName(model)] = {part};
}

bool WriteHeadlessRunFiles(const std::string& resDir)
{
    if (!WriteSampleHuffmanTables(resDir))
        return false;
    TestImage white(4, 4);
    for (uint8_t& b : white.rgba)
        b = 255;
    if (!WritePng(resDir + "/default/white.png", white))
        return false;
    std::error_code ec;
    std::filesystem::create_directories(resDir + "/effects", ec);
    auto put = [&](const std::string& name, const Bytes& bytes) {
        std::ofstream f(resDir + "/effects/" + name, std::ios::binary);
        f.write((const char*)bytes.data(), (std::streamsize)bytes.size());
        return (bool)f;
    };
    if (!put("project.eff", SampleProjectileTable()))
        return false;
    const std::vector<Bytes> defs = SampleEffectDefinitions();
    for (size_t n = 0; n < defs.size(); ++n)
        if (!put("f" + std::to_string(n) + ".eff", defs[n]))
            return false;
    return true;
}

bool HeadlessGameStart(const std::string& base, std::string* error)
{
    path_SetBaseForTesting(nullptr);
    // No test looks at the headless frames' pixels: a small back buffer of
    // the game's own aspect draws every frame at a fraction of the cost.
    gOuterWidth = host_Application->width;
    gOuterHeight = host_Application->height;
    host_Application->SetWindowSize(kHeadlessWidth, kHeadlessHeight);
    if (host_Application->Create(nullptr, nullptr) != S_OK) {
        if (error)
            *error = "the host could not start";
        return false;
    }
    path_SetBaseForTesting(base.c_str());
    host_SetFrameLimiterSeam(FakeClock, NoSleep);
    memory_UninstallAllForTesting();
    memory_Init();
    anim_LoadHuffmanTables();
    filesys_LoadEffects();
    // The effect materials are made on the first level load of a run, with
    // two bar steps; made here, every run loads alike.
    front_LoadingBarActive = 0;
    effect_ParticleListsInit();
    gStartBlade = roster_BladeState;
    return true;
}

void HeadlessGameStop()
{
    CloseMixer();
    filesys_FreeLevelTables();
    host_SetFrameLimiterSeam(nullptr, nullptr);
    ReleaseApplicationGpu();
    SDL_Quit();
    path_SetBaseForTesting(nullptr);
    if (gOuterWidth != 0)
        host_Application->SetWindowSize(gOuterWidth, gOuterHeight);
    gOuterWidth = gOuterHeight = 0;
}

void QuietMainLoopPass()
{
    QuietOutput quiet;
    game_MainLoopPass();
}

void HeadlessFreshProgram()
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
    std::memset(actor_HitStats, 0, sizeof actor_HitStats);
    UnlockFlags = 0;
    // A finished level's ranks and the tally's purchases.
    std::fill(std::begin(CharacterProgress), std::end(CharacterProgress), CharacterProgressRecord{});
    front_Tally = TallyState{};
    front_TallyPlayer = 0;
    GameClock = 0;
    math_SeedRand(1);
    camera_State = CameraState{};
    camera_Mode = 0;
    camera_ShakeAmplitude = camera_ShakeCountdown = 0;
    camera_ShakeStart = 0;
    camera_Lead = FixedVec3{};
    camera_Chase = CameraChaseState{};
    level_Volley = BeamVolleyState{};
    camera_LeadAlignment = 0;
    camera_ControlYaw = 0;
    // The view glides from where the last run left it.
    ObjectRecord* const viewObjects = level_View.objects;
    level_View = LevelViewRecord{};
    level_View.objects = viewObjects;
    LevelFrameCounter = 0;
    LevelLive = 0;
    LiveFrames = 0;
    LevelTicks = 0;
    FrameParity = 0;
    front_LoadFade = 0;
    front_OverlayLevel = 0;
    front_BusyIcon = 0;
    // The selection flows' choices as the program starts.
    SelectState = SelectBack = SelectConfirm = 0;
    SelectList[0] = SelectList[1] = 0;
    SelectCursor[0][0] = 0;
    SelectCursor[0][1] = 15;
    SelectCursor[1][0] = 1;
    SelectCursor[1][1] = 18;
    TrainingChoice = 1;
    game_Hud = HudRecord{};
    HudModeTimer = 0;
    roster_BladeState = gStartBlade;
    InputClearCountdown = 0;
    FallenPlayer = nullptr;
    CarriedScore[0] = CarriedScore[1] = 0;
    LevelComplete = 0;
    // The group attack's memory, which no level start clears: each slot's
    // last attack and the four attack positions.
    ai_ResetGroupAttack();
    std::memset(ai_AttackPositions, 0, sizeof ai_AttackPositions);
    ai_AttackPositionsSet = 0;
    // The core's rules keep their state between visits (the maze's step
    // timer is reset only when the level's shared reset pulse reaches it
    // first, and the electrify levels carry over): as the program starts.
    level_CoreResetForTesting();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}
