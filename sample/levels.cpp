// The sample levels: the council backdrop (level 0), the first story level
// (level 1) and the core (level 10), each with its level file, camera file,
// level textures, pick-up models and one animated model; the players' models
// and animation sets; the default textures a level load asks for.
#include "sample/sample.h"

#include "ai.h"
#include "loader.h"
#include "support/images.h"
#include "support/aiscript.h"
#include "support/level_tree.h"

#include <filesystem>
#include <fstream>

namespace {

bool Image(const std::string& path, bool png, uint8_t alpha = 255)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    TestImage image = TestImage::Pattern(16, 16, alpha);
    return png ? WritePng(path, image) : WriteTga(path, image);
}

// The model index the sample levels animate: one enemy type.
constexpr int kEnemyModel = 20;
// The spinning blades of the first level.
constexpr int kBladesModel = 76;

LevelTreeSpec Level(const char* shortName)
{
    LevelTreeSpec spec;
    spec.shortName = shortName;
    const int set = loader_ModelRecords[kEnemyModel].animSet;
    spec.models = {{std::string("guard_") + loader_GetLevelAnimName(kEnemyModel) + ".baf",
                    loader_GetModelName(kEnemyModel), loader_GetAnimSetName(set)}};
    for (int i = 0; loader_PowerupNames[i]; ++i)
        if (loader_PowerupNames[i][0])
            spec.pickups.push_back(loader_PowerupNames[i]);
    // Zone 0: the camera above and behind the focus, looking down at it.
    spec.zones[0].pitch = 372;
    spec.zones[0].y = 1152;
    spec.zones[0].z = 1636;
    return spec;
}

} // namespace

bool sample_WriteLevels(const std::string& resDir)
{
    bool ok = WriteSampleHuffmanTables(resDir);
    LevelTreeSpec council = Level("council");
    council.mesh = false;  // the backdrop level has no mesh of its own
    ok &= WriteLevelTree(resDir, council);
    LevelTreeSpec feyl = Level("feyl");
    feyl.players = true;  // the nine player characters' models and sets
    // The floor mesh under the players' start (x 0 and 256, z -32000, on
    // the floor at 512): level 1's view puts mesh point p at world
    // (256 (1 - px), 256 py + 256, 256 pz).
    feyl.meshCentre[0] = 0.5f;
    feyl.meshCentre[1] = 1.0f;
    feyl.meshCentre[2] = -125.0f;
    feyl.meshHalf = 8.0f;
    // A guard of the level's enemy kind waits 700 ahead of the start and
    // wakes once a player comes within 500 of it.
    feyl.floorReach = 4;
    levelfile::PlacementSpec guard;
    guard.flags = PLACEMENT_ACTIVE;
    guard.halfSize = 500;
    guard.health = 60;
    guard.params[2] = 2;  // hostile
    guard.name = "guard";
    guard.heading = 2048;  // facing the start
    guard.waypoints = {{feyl.start[0], 256 * feyl.floorLevel, feyl.start[2] + 700},
                       {feyl.start[0] + 400, 256 * feyl.floorLevel, feyl.start[2] + 700}};
    // Its script (index 0): patrol the path, chase, strike.
    guard.script = 0;
    feyl.placements = {guard};
    // Two more beyond it (script 1) join the group attack on a player who
    // comes within 768, and take turns with each other.
    for (int i = 0; i < 2; ++i) {
        levelfile::PlacementSpec pack = guard;
        pack.name = "pack";
        pack.waypoints = {{feyl.start[0] - 300 + 600 * i, 256 * feyl.floorLevel, feyl.start[2] + 900}};
        pack.script = 1;
        feyl.placements.push_back(pack);
    }
    // Spinning blades off to the side, behind the camera at the start,
    // out of the first view (script 2 does nothing).
    feyl.models.push_back({std::string("blades_") + loader_GetLevelAnimName(kBladesModel) + ".baf",
                           loader_GetModelName(kBladesModel),
                           loader_GetAnimSetName(loader_ModelRecords[kBladesModel].animSet)});
    levelfile::PlacementSpec blades;
    blades.flags = PLACEMENT_ACTIVE;
    blades.enemyKind = 1;
    blades.name = "blades";
    blades.waypoints = {{feyl.start[0] - 700, 256 * feyl.floorLevel, feyl.start[2] + 2500}};
    blades.script = 2;
    feyl.placements.push_back(blades);
    feyl.aiScripts = {aiscript::GuardScript(), aiscript::GroupScript(), aiscript::Script().node("start", 512).build()};
    AiDataPart part;
    part.groupAttacks = {30, 31};
    part.groupDelays = {15, 25};
    part.closeAttacks = {30, 31};
    part.blockChances = {30};
    part.reactions = {1, 2};
    part.closeDelays = {20, 30};
    feyl.ai[loader_GetModelName(kEnemyModel)] = {part};
    // A heal, a force pick-up and a check point on the floor near the start.
    const int16_t x = (int16_t)feyl.start[0], z = (int16_t)feyl.start[2], y = (int16_t)(256 * feyl.floorLevel);
    feyl.powerups = {{x, y, (int16_t)(z + 250), 0}, {(int16_t)(x + 250), y, z, 2}, {x, y, (int16_t)(z - 250), 5}};
    // The conveyor: a strip across the floor with the belt texture, which
    // level 1's rules scroll.
    FbxTestNode belt = FbxQuad("belt", -64, 0, 64, 0, 0, "belt.bmp");
    belt.positions = {{-64, 2, -256}, {64, 2, -256}, {-64, 2, 256}, {64, 2, 256}};
    feyl.meshNodes = {belt};
    ok &= WriteLevelTree(resDir, feyl);
    // The core level: floors under its first barrier and round its first
    // shaft, the barrier switched on by a script at the start.
    LevelTreeSpec core = Level("core");
    core.floorReach = 4;
    core.ai = feyl.ai;
    AddCoreLevel(core);
    ok &= WriteLevelTree(resDir, core);
    // Console font, particle materials and the level-1 belt.
    for (const char* name : {"p_consle.tga", "a_dbfont.tga", "a_water.tga", "a_blob.tga"})
        ok &= Image(resDir + "/default/" + name, false, 200);
    // The glow: one quadrant of a round glow, brightest at (1, 1).
    ok &= WriteTga(resDir + "/default/a_glow.tga", TestImage::GlowQuadrant(32));
    ok &= Image(resDir + "/level/jpx/feyl/belt.tga", false);
    return ok;
}
