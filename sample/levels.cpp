// The sample levels: the council backdrop (level 0), the first story level
// (level 1) and the core (level 10), each with its level file, camera file,
// level textures, pick-up models and one animated model; the players' models
// and animation sets; the default textures a level load asks for.
#include "sample/sample.h"

#include "actor.h"
#include "ai.h"
#include "level.h"
#include "loader.h"
#include "world.h"
#include "support/images.h"
#include "support/aiscript.h"
#include "support/headless_game.h"
#include "support/level_tree.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <array>
#include <fstream>
#include <map>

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
// The keeper of a level's way out: a figure of a kind without a brain of
// its own, whose script ends the level once a player comes near.
constexpr int kKeeperModel = 21;
constexpr uint32_t kKeeperColour = 0x40d0e0;
// The lit squares the first level's lifts stand on.
constexpr uint32_t kLiftColour = 0x50a0ff;
// The hangar's targets: the kind whose loss the hangar counts.
constexpr int kHangarTargetModel = 59;
// The story halls' rows (from row 1).
constexpr int kStoryHallRows = 10;
// The power-up kind worth 2,500 points.
constexpr uint16_t kPointsPlusKind = 8;

LevelTreeSpec Level(const char* shortName)
{
    LevelTreeSpec spec;
    spec.shortName = shortName;
    spec.models = {LevelModelOf("guard_", kEnemyModel, kSampleGuardColour)};
    for (int i = 0; loader_PowerupNames[i]; ++i)
        if (loader_PowerupNames[i][0])
            spec.pickups.push_back(loader_PowerupNames[i]);
    // A heal beside the way from the start.
    spec.powerups = {{-300, 512, -32000 + 700, 0}};
    // Zone 0: the camera above and behind the focus, looking down at it.
    spec.zones[0].pitch = 372;
    spec.zones[0].y = 1152;
    spec.zones[0].z = 1636;
    return spec;
}

// A point of the world as the level mesh gives it: the levels' common view
// puts mesh point p at world (256 (1 - px), 256 py + 256, 256 pz).
std::array<float, 3> MeshPoint(float x, float y, float z)
{
    return {1.0f - x / 256.0f, (y - 256.0f) / 256.0f, z / 256.0f};
}

// The mesh point of world (x, y, z) on a level with a mesh view of its own.
std::array<float, 3> LevelMeshPoint(int level, float x, float y, float z)
{
    float o[3], s[3];
    world_LevelMeshView(level, o, s);
    if (s[0] == 0 || s[1] == 0 || s[2] == 0)
        return MeshPoint(x, y, z);
    return {(256.0f * o[0] - x) / s[0], (y + 512.0f * o[1]) / s[1], (z + 256.0f * o[2]) / s[2]};
}

// Moves the nodes, made in the common view, to where the level's own view
// draws them over its floors.
void PlaceMesh(LevelTreeSpec& spec, int level)
{
    for (FbxTestNode& node : spec.meshNodes)
        for (std::array<float, 3>& p : node.positions)
            p = LevelMeshPoint(level, 256.0f * (1.0f - p[0]), 256.0f * p[1] + 256.0f, 256.0f * p[2]);
}

// Appends a quad to a mesh node: corners a, b, c, d (a-b along one edge,
// c-d along the opposite one) in world units, each with its colour, seen
// from both sides.
void AddQuad(FbxTestNode& node, const std::array<std::array<float, 3>, 4>& corners,
             const std::array<std::array<float, 4>, 4>& colours)
{
    const uint32_t base = (uint32_t)node.positions.size();
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int k = 0; k < 4; ++k) {
        node.positions.push_back(MeshPoint(corners[k][0], corners[k][1], corners[k][2]));
        node.uvs.push_back({uv[k][0], uv[k][1]});
        node.colours.push_back(colours[k]);
    }
    auto& faces = node.parts[0].faces;
    faces.push_back({base, base + 1, base + 2});
    faces.push_back({base + 1, base + 3, base + 2});
    faces.push_back({base, base + 2, base + 1});
    faces.push_back({base + 1, base + 2, base + 3});
}

FbxTestNode MeshNode(const std::string& name, const std::string& texture)
{
    FbxTestNode node;
    node.name = name;
    node.parts.push_back({texture, {}, {}});
    return node;
}

std::array<float, 4> Rgb(uint32_t c, float shade = 1.0f)
{
    return {shade * (float)(c >> 16 & 0xff) / 255.0f, shade * (float)(c >> 8 & 0xff) / 255.0f,
            shade * (float)(c & 0xff) / 255.0f, 1.0f};
}

// A walled hall on the floor level of a level: its interior columns (x
// falls as the column rises) and rows, the camera zone each band of rows
// names, the floor's two tile colours and the walls' colour.
struct Hall {
    int column0, column1, row0, row1;
    std::vector<std::pair<int, int>> zones;  // (first row, zone), rising rows; before the first: zone 0
    uint32_t tileA = 0xd8c8a0, tileB = 0xa89878, wall = 0x6078b0;
    // One cell high, so that the camera sees over them: the wall behind
    // the start, and the +x side's (where the arena's camera stands).
    bool lowNearEnd = true, lowPlusX = false;
    // Basins under water: columns and rows (inclusive) whose tiles lie
    // kPoolDepth below the floor, in the basins' colour; the floor itself
    // stays, so that the water is walked through.
    std::vector<std::array<int, 4>> pools;
    // Further floors that open onto it, none overlapping another: the
    // walls run round the whole, with no wall where two of them meet.
    std::vector<SampleHallWing> wings;
    // The height level of the hall's own floor (-1: the level's floor) and
    // the prefix of its mesh nodes' names (a second hall of a level needs
    // its own).
    int level = -1;
    std::string nodes;

    // The hall's own floor and its wings.
    std::vector<SampleHallWing> parts() const
    {
        std::vector<SampleHallWing> all = {{column0, column1, row0, row1}};
        all.insert(all.end(), wings.begin(), wings.end());
        return all;
    }
    // The floor's height in a cell, the hall's own at y; kNoFloor outside.
    static constexpr int32_t kNoFloor = INT32_MIN;
    int32_t floorAt(int c, int r, int32_t y) const
    {
        for (const SampleHallWing& p : parts())
            if (c >= p.column0 && c <= p.column1 && r >= p.row0 && r <= p.row1)
                return p.y < 0 ? y : p.y + p.rise * (r - p.row0);
        return kNoFloor;
    }
    // The columns and rows that hold all of it.
    std::array<int, 4> bounds() const
    {
        std::array<int, 4> b = {column0, column1, row0, row1};
        for (const SampleHallWing& w : wings)
            b = {std::min(b[0], w.column0), std::max(b[1], w.column1), std::min(b[2], w.row0), std::max(b[3], w.row1)};
        return b;
    }
};
constexpr float kPoolDepth = 96;
constexpr uint32_t kPoolBed = 0x304858;
constexpr int kWallCells = 2;  // the walls' height in cells

// The hall's floor tiles (its own at height hallY), lighter toward the far
// end; the tiles of its pools go to `basins`, those of wings above or
// below it to `raised`.
FbxTestNode HallFloor(const Hall& h, int32_t hallY, FbxTestNode* basins, FbxTestNode* raised)
{
    FbxTestNode floor = MeshNode(h.nodes + "floor", "tile.bmp");
    auto inPool = [&](int c, int r) {
        for (const auto& p : h.pools)
            if (c >= p[0] && c <= p[1] && r >= p[2] && r <= p[3])
                return true;
        return false;
    };
    const std::array<int, 4> all = h.bounds();
    for (int c = all[0]; c <= all[1]; ++c)
        for (int r = all[2]; r <= all[3]; ++r) {
            const int32_t at = h.floorAt(c, r, hallY);
            if (at == Hall::kNoFloor)
                continue;
            const float y = (float)at;
            const float x0 = (float)levelfile::GridBuilder::cellX0(c), z0 = (float)levelfile::GridBuilder::cellZ0(r);
            const bool pool = inPool(c, r);
            if (pool && basins) {
                // The basin's sides toward the floor round it.
                const auto side = Rgb(kPoolBed, 0.6f);
                const float lo = y - kPoolDepth, x1 = x0 + 256, z1 = z0 + 256;
                if (!inPool(c, r - 1))
                    AddQuad(*basins, {{{x0, lo, z0}, {x1, lo, z0}, {x0, y, z0}, {x1, y, z0}}}, {side, side, side, side});
                if (!inPool(c, r + 1))
                    AddQuad(*basins, {{{x0, lo, z1}, {x1, lo, z1}, {x0, y, z1}, {x1, y, z1}}}, {side, side, side, side});
                if (!inPool(c + 1, r))
                    AddQuad(*basins, {{{x0, lo, z0}, {x0, lo, z1}, {x0, y, z0}, {x0, y, z1}}}, {side, side, side, side});
                if (!inPool(c - 1, r))
                    AddQuad(*basins, {{{x1, lo, z0}, {x1, lo, z1}, {x1, y, z0}, {x1, y, z1}}}, {side, side, side, side});
            }
            // Every fourth row a band of the walls' colour, so that a walk
            // shows on the floor.
            const uint32_t tile = pool ? kPoolBed : r % 4 == 0 ? h.wall : (c + r) % 2 ? h.tileA : h.tileB;
            const float ty = pool ? y - kPoolDepth : y;
            // Lighter toward the far end, so that the floor shows its depth.
            const float near = 0.75f + 0.25f * (float)(r - all[2]) / (float)(all[3] - all[2] + 1);
            const float far = 0.75f + 0.25f * (float)(r - all[2] + 1) / (float)(all[3] - all[2] + 1);
            AddQuad(pool && basins ? *basins : at != hallY ? *raised : floor, {{{x0, ty, z0}, {x0 + 256, ty, z0}, {x0, ty, z0 + 256}, {x0 + 256, ty, z0 + 256}}},
                    {Rgb(tile, near), Rgb(tile, near), Rgb(tile, far), Rgb(tile, far)});
        }
    return floor;
}

// The hall's floors, walls and mesh (floor tiles "tile.bmp", walls
// "wall.bmp"); the mesh is the whole level mesh. A wall stands on every
// side of a floor cell that has no floor cell beside it.
void AddHall(LevelTreeSpec& spec, const Hall& h)
{
    using Cell = LevelTreeSpec::Cell;
    using levelfile::GridBuilder;
    spec.floorReach = 1;
    spec.meshFloor = false;
    auto zoneOf = [&](int row) {
        int zone = 0;
        for (const auto& [first, z] : h.zones)
            if (row >= first)
                zone = z;
        return zone;
    };
    const int32_t hallY = 256 * (h.level >= 0 ? h.level : spec.floorLevel);
    auto floorAt = [&](int c, int r) { return h.floorAt(c, r, hallY); };
    auto inside = [&](int c, int r) { return floorAt(c, r) != Hall::kNoFloor; };
    for (const SampleHallWing& p : h.parts())
        for (int r = p.row0; r <= p.row1; ++r) {
            const int32_t y = floorAt(p.column0, r);
            spec.floors.push_back({p.column0, p.column1, r, r, y / 256, zoneOf(r), 0, y % 256});
        }
    const int nearCells = h.lowNearEnd ? 1 : kWallCells, plusXCells = h.lowPlusX ? 1 : kWallCells;
    const std::array<int, 4> all = h.bounds();
    // Row by row the walls toward -x, then those toward +x; column by
    // column those behind (-z), then those ahead; each from the level of
    // the floor beside it.
    for (int r = all[2]; r <= all[3]; ++r) {
        for (int c = all[0]; c <= all[1]; ++c)
            if (inside(c, r) && !inside(c + 1, r))
                spec.cells.push_back(Cell{c + 1, r, true, {}, LevelTreeSpec::PlusX, kWallCells, floorAt(c, r) / 256});
        for (int c = all[0]; c <= all[1]; ++c)
            if (inside(c, r) && !inside(c - 1, r))
                spec.cells.push_back(Cell{c - 1, r, true, {}, LevelTreeSpec::MinusX, plusXCells, floorAt(c, r) / 256});
    }
    for (int c = all[0]; c <= all[1]; ++c) {
        for (int r = all[2]; r <= all[3]; ++r)
            if (inside(c, r) && !inside(c, r - 1))
                spec.cells.push_back(Cell{c, r - 1, true, {}, LevelTreeSpec::PlusZ, nearCells, floorAt(c, r) / 256});
        for (int r = all[2]; r <= all[3]; ++r)
            if (inside(c, r) && !inside(c, r + 1))
                spec.cells.push_back(Cell{c, r + 1, true, {}, LevelTreeSpec::MinusZ, kWallCells, floorAt(c, r) / 256});
    }
    FbxTestNode basins = MeshNode(h.nodes + "basins", "tile.bmp");
    FbxTestNode raised = MeshNode(h.nodes + "raised", "tile.bmp");
    FbxTestNode floor = HallFloor(h, hallY, &basins, &raised);
    FbxTestNode walls = MeshNode(h.nodes + "walls", "wall.bmp");
    const auto base = Rgb(h.wall, 0.6f), crest = Rgb(h.wall, 1.0f);
    for (int r = all[2]; r <= all[3]; ++r) {
        const float z0 = (float)GridBuilder::cellZ0(r);
        for (int side : {1, -1})
            for (int c = all[0]; c <= all[1]; ++c) {
                if (!inside(c, r) || inside(c + side, r))
                    continue;
                const float y = (float)floorAt(c, r);
                const float x = (float)GridBuilder::cellX0(c) + (side > 0 ? 0.0f : 256.0f);
                const float t = y + 256.0f * (side > 0 ? kWallCells : plusXCells);
                AddQuad(walls, {{{x, y, z0}, {x, y, z0 + 256}, {x, t, z0}, {x, t, z0 + 256}}}, {base, base, crest, crest});
            }
    }
    for (int c = all[0]; c <= all[1]; ++c) {
        const float x0 = (float)GridBuilder::cellX0(c);
        for (int side : {-1, 1})
            for (int r = all[2]; r <= all[3]; ++r) {
                if (!inside(c, r) || inside(c, r + side))
                    continue;
                const float y = (float)floorAt(c, r);
                const float z = (float)GridBuilder::cellZ0(r) + (side < 0 ? 0.0f : 256.0f);
                const float t = y + 256.0f * (side < 0 ? nearCells : kWallCells);
                AddQuad(walls, {{{x0, y, z}, {x0 + 256, y, z}, {x0, t, z}, {x0 + 256, t, z}}}, {base, base, crest, crest});
            }
    }
    spec.meshNodes.push_back(floor);
    if (!basins.positions.empty())
        spec.meshNodes.push_back(basins);
    if (!raised.positions.empty())
        spec.meshNodes.push_back(raised);
    spec.meshNodes.push_back(walls);
}

// A flat mark on the hall's floor (the belt, the way out): x and z ranges,
// its texture and colour.
void AddMark(LevelTreeSpec& spec, const std::string& name, float x0, float x1, float z0, float z1,
             const std::string& texture, uint32_t colour, int level = -1)
{
    FbxTestNode mark = MeshNode(name, texture);
    const float y = 256.0f * (float)(level >= 0 ? level : spec.floorLevel) + 2;
    const auto c = Rgb(colour);
    AddQuad(mark, {{{x0, y, z0}, {x1, y, z0}, {x0, y, z1}, {x1, y, z1}}}, {c, c, c, c});
    spec.meshNodes.push_back(mark);
}

// The hall's light textures over the dark ones the tree writer leaves:
// floor tiles with a grey joint, walls in courses, the belt in stripes.
TestImage White(int size)
{
    TestImage image(size, size);
    for (uint8_t& b : image.rgba)
        b = 255;
    return image;
}

bool WriteHallTextures(const std::string& resDir, const std::string& shortName)
{
    const std::string folder = resDir + "/level/jpx/" + shortName + "/";
    TestImage tile(16, 16), wall(16, 16), belt(16, 16), plain(4, 4);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            const uint8_t t = r == 0 || c == 0 ? 150 : 255;
            const uint8_t w = r % 8 == 0 || (c == (r / 8) * 8 % 16) ? 170 : 255;
            // Slats across the belt's run (u), so that its scroll shows.
            const uint8_t b = (c / 2) % 2 ? 90 : 255;
            uint8_t* p = tile.at(r, c);
            p[0] = p[1] = p[2] = t;
            p[3] = 255;
            p = wall.at(r, c);
            p[0] = p[1] = p[2] = w;
            p[3] = 255;
            p = belt.at(r, c);
            p[0] = p[1] = p[2] = b;
            p[3] = 255;
        }
    for (uint8_t& b : plain.rgba)
        b = 255;
    bool ok = WriteTga(folder + "tile.tga", tile);
    ok &= WriteTga(folder + "wall.tga", wall);
    ok &= WriteTga(folder + "mark.tga", plain);
    return WriteTga(folder + "belt.tga", belt) && ok;
}

// A placement of the level's keeper kind (the last model of the level's
// list) at the point, whose script (appended) ends the level once a player
// comes within `reach`.
void AddKeeper(LevelTreeSpec& spec, int32_t x, int32_t z, int32_t reach)
{
    spec.models.push_back(LevelModelOf("keeper_", kKeeperModel, kKeeperColour));
    levelfile::PlacementSpec keeper;
    keeper.flags = PLACEMENT_ACTIVE;
    keeper.enemyKind = (int32_t)spec.models.size() - 1;
    keeper.halfSize = reach;
    keeper.name = "keeper";
    keeper.heading = 2048;
    keeper.waypoints = {{x, 256 * spec.floorLevel, z}};
    keeper.script = (int32_t)spec.aiScripts.size();
    spec.placements.push_back(keeper);
    spec.aiScripts.push_back(aiscript::SetBitScript(1, 1));
}


// The AI data of the guards' kind: group attacks in turn, close attacks,
// blocks and reactions.
std::map<std::string, std::vector<AiDataPart>> GuardAi()
{
    AiDataPart part;
    part.groupAttacks = {30, 31};
    part.groupDelays = {15, 25};
    part.closeAttacks = {30, 31};
    part.blockChances = {30};
    part.reactions = {1, 2};
    part.closeDelays = {20, 30};
    return {{loader_GetModelName(kEnemyModel), {part}}};
}

// The camera the halls use: above and behind the focus on the hall's -z
// side, looking down along +z at `pitch`, `back` away. Close behind and
// steep enough to look over the low wall behind the start.
constexpr int16_t kHallPitch = 560;
CameraZone HallCamera(int16_t pitch, int32_t up, int32_t back)
{
    CameraZone z{};
    z.pitch = pitch;
    z.yaw = 2048;
    z.y = up;
    z.z = -back;
    return z;
}

// The first level's lower deck (see kSampleDeckOffset) and its two
// lifts, figures of the way-out keeper's kind (`keeper`) on lit squares,
// each warping the players toward a placement that never wakes; the
// ceiling a dark strip on the deck's floor under a girder.
void AddLowerDeck(LevelTreeSpec& feyl, const Hall& hall, const levelfile::PlacementSpec& keeper)
{
    const int32_t* d = kSampleDeckOffset;
    Hall deck = hall;
    deck.column0 -= d[0] / 256;
    deck.column1 -= d[0] / 256;
    deck.row0 += d[2] / 256;
    deck.row1 += d[2] / 256;
    deck.zones = {};
    deck.level = kSampleDeckFloor / 256;
    deck.nodes = "deck ";
    AddHall(feyl, deck);
    const int32_t lifts[2][3] = {{kSampleLift[0], kSampleLift[1], kSampleLift[2]},
                                 {kSampleDeckLift[0], kSampleDeckLift[1], kSampleDeckLift[2]}};
    for (int i = 0; i < 2; ++i) {
        const int32_t* at = lifts[i];
        const int sign = i == 0 ? 1 : -1;
        levelfile::PlacementSpec arrival;
        arrival.name = "arrival";
        arrival.waypoints = {{at[0] + sign * d[0], at[1] + sign * d[1], at[2] + sign * d[2]}};
        const int32_t target = (int32_t)feyl.placements.size();
        feyl.placements.push_back(arrival);
        levelfile::PlacementSpec lift = keeper;
        lift.name = "lift";
        lift.halfSize = 0;  // from the level's start
        lift.waypoints = {{at[0], at[1], at[2]}};
        lift.script = (int32_t)feyl.aiScripts.size();
        feyl.placements.push_back(lift);
        feyl.aiScripts.push_back(aiscript::WarpScript(target, (float)kSampleLiftReach / 256.0f));
        AddMark(feyl, i == 0 ? "lift" : "deck lift", (float)(at[0] - 160), (float)(at[0] + 160), (float)(at[2] - 160),
                (float)(at[2] + 160), "mark.bmp", kLiftColour, at[1] / 256);
    }
    // The ceiling: the strip of the floor under it and, above, a girder as
    // wide, its underside where the head of a fighter held at 3500 comes
    // (the fighters stand some 360 tall).
    using levelfile::GridBuilder;
    const float x0 = 12045, x1 = std::min(13015.0f, (float)GridBuilder::cellX0(deck.column0) + 256);
    const float z0 = -9625, z1 = -9400, under = 3500 + 360;
    AddMark(feyl, "ceiling", x0, x1, z0, z1, "mark.bmp", 0x383838, deck.level);
    FbxTestNode girder = MeshNode("girder", "wall.bmp");
    const auto low = Rgb(0x505860, 0.6f), high = Rgb(0x505860);
    AddQuad(girder, {{{x0, under, z0}, {x1, under, z0}, {x0, under, z1}, {x1, under, z1}}}, {low, low, low, low});
    AddQuad(girder, {{{x0, under, z0}, {x1, under, z0}, {x0, under + 96, z0}, {x1, under + 96, z0}}},
            {low, low, high, high});
    feyl.meshNodes.push_back(girder);
}

// The first story level: a walled hall running from the players' start
// along +z: two pick-ups near the start, the guard ahead, a check point
// past it, the belt across the hall, the pack beyond it, and at the far
// end the way out, whose keeper ends the level.
bool WriteFirstLevel(const std::string& resDir)
{
    LevelTreeSpec feyl = Level("feyl");
    feyl.players = true;  // the nine player characters' models and sets
    feyl.floorLevel = kSampleFirstFloor / 256;
    feyl.start[0] = kSampleFirstStart[0] + 128;
    Hall hall{122, 130, 1, 24, {{8, 1}, {16, 2}}};
    hall.wall = sample_HallColour(1);
    AddHall(feyl, hall);
    // Near the start and round the way out the camera follows close
    // behind; round the fight it stands back a little.
    feyl.zones = {{0, HallCamera(kHallPitch, 800, 600)}, {1, HallCamera(kHallPitch, 900, 700)},
                  {2, HallCamera(kHallPitch, 800, 600)}};
    const int32_t y = 256 * feyl.floorLevel, x = feyl.start[0], z = -32000;
    // A guard of the level's enemy kind waits ahead, patrolling across the
    // hall, and wakes once a player comes within 500 of it.
    levelfile::PlacementSpec guard;
    guard.flags = PLACEMENT_ACTIVE;
    guard.halfSize = 500;
    guard.health = 60;
    guard.params[2] = 2;  // hostile
    guard.name = "guard";
    guard.heading = 0;  // facing the start
    guard.waypoints = {{x, y, z + 1500}, {x + 500, y, z + 1500}};
    guard.script = 0;  // patrol the path, chase, strike
    feyl.placements = {guard};
    // Two more beyond the belt (script 1) join the group attack on a player
    // who comes within 768, and take turns with each other.
    for (int i = 0; i < 2; ++i) {
        levelfile::PlacementSpec pack = guard;
        pack.name = "pack";
        pack.waypoints = {{x - 300 + 600 * i, y, z + 3300}};
        pack.script = 1;
        feyl.placements.push_back(pack);
    }
    feyl.aiScripts = {aiscript::GuardScript(), aiscript::GroupScript()};
    feyl.ai = GuardAi();
    AddKeeper(feyl, x, z + 5000, 400);
    const levelfile::PlacementSpec keeper = feyl.placements.back();
    AddLowerDeck(feyl, hall, keeper);
    // The beams' keeper, of the way-out keeper's kind: its script runs the
    // ship's volley across the hall before the way out.
    levelfile::PlacementSpec volley = keeper;
    volley.halfSize = kSampleVolleyReach;
    volley.name = "volley";
    volley.heading = 1024;
    volley.waypoints = {{kSampleVolleyKeeper[0], kSampleVolleyKeeper[1], kSampleVolleyKeeper[2]}};
    volley.script = (int32_t)feyl.aiScripts.size();
    feyl.placements.push_back(volley);
    feyl.aiScripts.push_back(aiscript::VolleyScript());
    // A heal and a force pick-up on the way to the guard, the check point
    // past it.
    const int16_t px = (int16_t)x, py = (int16_t)y, pz = (int16_t)z;
    feyl.powerups = {{(int16_t)(px - 300), py, (int16_t)(pz + 700), 0},
                     {(int16_t)(px + 400), py, (int16_t)(pz + 900), 2},
                     {px, py, (int16_t)(pz + 2300), 5}};
    // The conveyor: a strip across the hall with the belt texture, which
    // level 1's rules scroll; the way out a lit square at the far end.
    const float x0 = (float)kSampleFirstStart[0];
    AddMark(feyl, "belt", x0 - 1024, x0 + 1280, (float)(z + 2700), (float)(z + 2950), "belt.bmp", 0xffd080);
    AddMark(feyl, "exit", x0 - 256, x0 + 512, (float)(z + 4800), (float)(z + 5400), "mark.bmp", 0x60f0a0);
    bool ok = WriteLevelTree(resDir, feyl);
    return WriteHallTextures(resDir, feyl.shortName) && ok;
}

// The riding beasts of the race: one under each player's start (the
// loader takes both beast kinds' level name for this model).
constexpr int kBeastModel = 33;

// Player 1's start on a level (ids 0 to 25) as the spawn table gives it:
// its cell and its point.
struct LevelStart {
    int column, row, height;
    int32_t x, y, z;
};
LevelStart StartOf(int level)
{
    const int16_t* s = PlayerSpawnTable[level];
    return {s[0], s[1], s[2], 32768 - 256 * s[0], 256 * s[2], 256 * (s[1] - 127)};
}

// A level of one of the other rules: a walled hall round the players'
// start, the camera following close behind the fighter.
LevelTreeSpec RuleLevel(int level, Hall hall)
{
    LevelTreeSpec spec = Level(loader_GetLevelNameOf(level));
    spec.players = true;
    if (level < 26) {
        // The level's reference point and floor at its start's cell.
        const LevelStart s = StartOf(level);
        spec.start[0] = s.x + 128;
        spec.start[1] = s.y + 512;
        spec.start[2] = s.z + 128;
        spec.floorLevel = s.height;
    }
    spec.zones = {{0, HallCamera(kHallPitch, 800, 600)}};
    hall.wall = sample_HallColour(level);
    AddHall(spec, hall);
    return spec;
}

// Guards of the level's enemy kind ahead of the start (the headless game's
// guarded floor), in the guards' colour.
void AddGuards(LevelTreeSpec& spec, int count)
{
    AddGuardedEnemies(spec, count);
    spec.models[0].colour = kSampleGuardColour;
    spec.floorReach = 1;  // the hall holds them
}

bool WriteRuleLevel(const std::string& resDir, const LevelTreeSpec& spec)
{
    bool ok = WriteLevelTree(resDir, spec);
    return WriteHallTextures(resDir, spec.shortName) && ok;
}

// One level of each of the other rules: the first bonus level's kill goal
// (guards to beat), the race of the second (a riding beast under each
// player's start), the third's timed count, a timed training level's score
// goal (guards to beat), the arena (its camera stands off to the side, as
// its rule puts it; a fixed view over the hall) and the streets (the flying
// platform and the spinning blades).
void AddMarker(LevelTreeSpec& spec, const char* name, int32_t x, int32_t z, int32_t reach, Bytes script);

bool WriteRuleLevels(const std::string& resDir)
{
    const Hall hall{124, 132, 1, 12, {}};
    bool ok = true;
    // The bonus levels play their own two characters.
    // The race track: the hall long enough for the whole race.
    LevelTreeSpec mini2 = RuleLevel(12, Hall{124, 132, 1, 1 + (kSampleRaceLength + 1024) / 256, {}});
    mini2.characters = {62, 15};
    mini2.models = {LevelModelOf("beast_", kBeastModel, kSampleBeastColour)};
    for (int i = 0; i < 2; ++i) {
        levelfile::PlacementSpec beast;
        beast.flags = PLACEMENT_ACTIVE;
        beast.initialState = 1;  // racing
        beast.name = "beast";
        beast.heading = 0;  // along the track
        beast.waypoints = {{256 * i, 512, -32000}};
        beast.script = i;
        mini2.placements.push_back(beast);
    }
    // Each beast's finish: its distance from its start. Player 1's beast
    // wins the race (secret bit 1). Player 2's wins it too when two play
    // (secret bit 2); else it is the game's, and the race is lost: the
    // objective fails (bit 24) and the beast's brain ends, whose release
    // then kills both players.
    using aiscript::F;
    using aiscript::I;
    const float finish = (float)kSampleRaceLength / 256.0f;
    mini2.aiScripts = {
        aiscript::Script().node("start", 263, {I(0), I(1), F(finish)}, "won").node("won", 1552, {I(1), I(1)}).build(),
        aiscript::Script()
            .node("start", 263, {I(0), I(1), F(finish)}, "two")
            .node("two", 1538, {I(2)}, "won", "lost")
            .node("won", 1552, {I(1), I(1)})
            .node("lost", 1552, {I(24), I(1)}, "", "end")
            .node("end", 1036, {I(0), I(0)})
            .build(),
    };
    // The race's camera stands off the beasts' fixed point by its zone,
    // which the level's load moves by (-21200, -700, -100) and the race's
    // view by (1280, -64, 256): so the zone is written as the halls' view
    // less both.
    CameraZone race = HallCamera(kHallPitch, 800, 600);
    race.x += 21200 - 1280;
    race.y += 700 + 64;
    race.z += 100 - 256;
    mini2.zones = {{0, race}};
    // The race has no level mesh: its grid is drawn, through the view that
    // lifts it by a level (and mirrors it about the middle of the track,
    // which the hall is built round). So the hall's floors and walls show
    // in the grid's own colours, drawn a level below the solid ones, in
    // the level's first material, which is left white.
    mini2.gridLook = LevelTreeSpec::GridLook{0xd8c8a0, 0xa89878, sample_HallColour(12), sample_HallColour(12), 1};
    ok &= WriteRuleLevel(resDir, mini2);
    ok &= WriteTga(resDir + "/level/3ds/" + mini2.shortName + "0.tga", White(8));

    LevelTreeSpec mini3 = RuleLevel(13, hall);
    mini3.characters = {54, 53};
    AddGuards(mini3, 2);
    // Three finds along +z, each player 1's (secret bit 47): the third
    // wins the count.
    mini3.models.push_back(LevelModelOf("keeper_", kKeeperModel, kKeeperColour));
    for (int i = 0; i < 3; ++i)
        AddMarker(mini3, "find", StartOf(13).x, mini3.start[2] + kSampleFindsFirst + kSampleFindsStep * i, 300,
                  aiscript::SetBitOnceScript(47));
    ok &= WriteRuleLevel(resDir, mini3);

    // The arena: a hall round the fighters' start in column 106, rows 4 and
    // 6 (x 5632), its low side toward +x, where the arena's rule holds the
    // eye, the distance between the fighters and 256 beyond their middle
    // (x 6200 to 6800).
    Hall arenaHall{kSampleArenaColumns[0], kSampleArenaColumns[1], 1, 12, {}};
    arenaHall.lowPlusX = true;
    LevelTreeSpec arena = RuleLevel(25, arenaHall);
    arena.start[0] = kSampleArenaStart[0];
    arena.start[2] = kSampleArenaStart[2];
    // The view from that side, a little above them, turned toward their
    // middle; no cutscene zone, in which no blow lands and no fallen
    // fighter comes back.
    CameraZone side{};
    side.flags = ZONE_AIM;
    side.pitch = 400;
    side.x = 768;
    side.y = 600;
    arena.zones = {{0, side}};
    // Revival points along the hall, never drawn: a fallen fighter comes
    // back at one the other stands near and sees, until the deaths reach the
    // lives allowance and the match is over.
    arena.powerups.clear();
    for (int32_t z : kSampleArenaRevivals)
        arena.powerups.push_back({(int16_t)kSampleArenaStart[0], (int16_t)kSampleArenaStart[1], (int16_t)z, 6});
    ok &= WriteRuleLevel(resDir, arena);

    // The street runs along -x, the way the platform flies, across the
    // band of rows the chase camera looks down the middle of.
    LevelTreeSpec streets = RuleLevel(8, Hall{120, 132, kStreetsRows[0], kStreetsRows[1], {}});
    AddStreetsVehicles(streets);
    streets.floorReach = 1;
    // The platform flies into the hall's -x wall and crashes (secret bit
    // 99); the level's script then ends the level.
    streets.models.push_back(LevelModelOf("keeper_", kKeeperModel, kKeeperColour));
    AddMarker(streets, "end", streets.start[0], streets.start[2], kSampleStreetsEndReach,
              aiscript::Script().node("start", 1538, {aiscript::I(99)}, "end").node("end", 1552, {aiscript::I(1), aiscript::I(1)}).build());
    ok &= WriteRuleLevel(resDir, streets);
    return ok;
}

// A guard of the level's enemy kind by the way, patrolling across the
// hall; it wakes once the view comes within 500 of it.
levelfile::PlacementSpec ByTheWayGuard(const LevelTreeSpec& spec, int32_t z)
{
    levelfile::PlacementSpec guard;
    guard.flags = PLACEMENT_ACTIVE;
    guard.halfSize = 500;
    guard.health = 30;
    guard.params[2] = 2;  // hostile
    guard.name = "guard";
    const int32_t x = spec.start[0], y = 256 * spec.floorLevel;
    guard.waypoints = {{x + 500, y, z}, {x - 500, y, z}};
    guard.script = 0;  // patrol the path, chase, strike
    return guard;
}

// The keep-out boxes of the marsh (2), the palace (4) and the first
// city-planet (6) as their rules hold them: the x range, and the z a player
// walking into the box is put back to, the face he meets. The halls stand
// so that a walk from the start meets it (sample.h); a dark line on the
// floor along the face shows where.
struct KeepOutFace {
    int level;
    float x0, x1, z;
};
constexpr KeepOutFace kKeepOutFaces[] = {
    {2, -33000, -30000, 8100}, {4, 13000, 13600, -7601}, {6, 11000, 12054, -17875}};

// The pools of a hall: the cells of the level's water zones at its floor's
// height that lie inside it.
void AddPools(Hall& h, const WaterZone* zones, int count, int level)
{
    for (int i = 0; i < count; ++i) {
        const WaterZone& z = zones[i];
        if (z.level != level)
            continue;
        const int width = z.size & 0xff, depth = z.size >> 8 & 0xff;
        const int c0 = std::max(h.column0, z.column - width + 1), c1 = std::min(h.column1, (int)z.column);
        const int r0 = std::max(h.row0, (int)z.row), r1 = std::min(h.row1, z.row + depth - 1);
        if (c0 <= c1 && r0 <= r1)
            h.pools.push_back({c0, c1, r0, r1});
    }
}

// A story level after the first: a walled hall from the start along +z, a
// guard by the way, a heal on the way and the way out at the far end,
// whose keeper ends the level. The capital's and the ruins' halls stand
// over their water, the desert's in the camera zone its keep-out box holds
// in.
LevelTreeSpec StoryLevel(int level)
{
    const LevelStart s = StartOf(level);
    const KeepOutFace* keepOut = nullptr;
    for (const KeepOutFace& k : kKeepOutFaces)
        if (k.level == level)
            keepOut = &k;
    // A face behind the start: the hall reaches back past it.
    const int back = keepOut && keepOut->z < (float)s.z ? 2 : 1;
    Hall hall{s.column - 4, s.column + 4, s.row - back, s.row - 2 + kStoryHallRows, {}};
    if (level == 3)
        AddPools(hall, level_CapitalWater, LEVEL_CAPITAL_WATER, s.height);
    if (level == 7)
        AddPools(hall, level_RuinsWater, LEVEL_RUINS_WATER, s.height);
    LevelTreeSpec spec = RuleLevel(level, hall);
    const int32_t wayOut = s.z + kSampleWayOutAhead;
    spec.placements = {ByTheWayGuard(spec, wayOut - 700)};
    spec.aiScripts = {aiscript::GuardScript()};
    spec.ai = GuardAi();
    AddKeeper(spec, s.x, wayOut, kSampleWayOutReach);
    const int16_t x = (int16_t)spec.start[0], y = (int16_t)(256 * spec.floorLevel);
    spec.powerups = {{(int16_t)(x - 300), y, (int16_t)(wayOut - 1300), 0}};
    AddMark(spec, "exit", (float)(s.x - 256), (float)(s.x + 512), (float)(wayOut - 300), (float)(wayOut + 300),
            "mark.bmp", 0x60f0a0);
    if (keepOut) {
        using levelfile::GridBuilder;
        const float x0 = std::max(keepOut->x0, (float)GridBuilder::cellX0(hall.column1));
        const float x1 = std::min(keepOut->x1, (float)GridBuilder::cellX0(hall.column0) + 256);
        AddMark(spec, "keepout", x0, x1, keepOut->z - 12, keepOut->z + 12, "mark.bmp", 0x383838);
    }
    if (level == 5) {
        // The desert's keep-out box holds in camera zone 10 of flags 26
        // only: the whole hall is that zone, its camera the halls' with
        // both clamps open wide.
        for (LevelTreeFloor& f : spec.floors)
            f.zone = kSampleDesertZone;
        CameraZone desert = HallCamera(kHallPitch, 800, 0);
        desert.flags = kSampleDesertZoneFlags;
        desert.x = spec.start[0];
        desert.xHalf = 16384;
        desert.z = spec.start[2];
        desert.zHalf = 16384;
        desert.zOffset = -600;
        spec.zones[kSampleDesertZone] = desert;
    }
    return spec;
}

// A placement of the keeper's kind (already in the level's list) that
// stands at the point and runs the script.
void AddMarker(LevelTreeSpec& spec, const char* name, int32_t x, int32_t z, int32_t reach, Bytes script)
{
    levelfile::PlacementSpec p;
    p.flags = PLACEMENT_ACTIVE;
    p.enemyKind = (int32_t)spec.models.size() - 1;
    p.halfSize = reach;
    p.name = name;
    p.heading = 2048;
    p.waypoints = {{x, 256 * spec.floorLevel, z}};
    p.script = (int32_t)spec.aiScripts.size();
    spec.placements.push_back(p);
    spec.aiScripts.push_back(std::move(script));
}

// The hangar: the way out is its two targets (a kind of their own), which
// end the level once both are beaten after the five switches on the way
// have raised the level's counter; a marker at the start gives the point
// the players are put back to after each target.
LevelTreeSpec HangarLevel()
{
    LevelTreeSpec spec = RuleLevel(9, Hall{124, 132, 1, kStoryHallRows, {}});
    spec.ai = GuardAi();
    spec.models.push_back(LevelModelOf("keeper_", kKeeperModel, kKeeperColour));
    const int32_t x = spec.start[0], z = spec.start[2];
    // Counts the switches: secret bit 0, one each, as the view passes them.
    for (int i = 0; i < kSampleHangarSwitches; ++i)
        AddMarker(spec, "switch", i % 2 ? 100 : -100, z + 300 + 250 * i, 300, aiscript::SetBitOnceScript(0));
    // The point of return, beside the start: its script runs the level's
    // warp once, toward a placement that never wakes, 250 along x from it,
    // which the hangar's warp takes back, so that nothing moves.
    levelfile::PlacementSpec still;
    still.name = "still";
    still.waypoints = {{x - 250, 256 * spec.floorLevel, z}};
    const int32_t stillIndex = (int32_t)spec.placements.size();
    spec.placements.push_back(still);
    AddMarker(spec, "return", x - 500, z, 0,
              aiscript::Script()
                  .node("start", 515, {aiscript::I(0)}, "", "cmp")
                  .node("cmp", 257, {aiscript::I(0), aiscript::I(0), aiscript::I(1)}, "warp")
                  .node("warp", 1542, {aiscript::I(0), aiscript::I(stillIndex), aiscript::F(1.0f)})
                  .build());
    spec.models.push_back(LevelModelOf("target_", kHangarTargetModel, kSampleGuardColour));
    // The first stands at the far end; its loss puts the players back at
    // the start and wakes the second there.
    const int32_t first = (int32_t)spec.placements.size();
    for (int i = 0; i < 2; ++i) {
        levelfile::PlacementSpec target;
        target.flags = i == 0 ? PLACEMENT_ACTIVE : 0;
        target.enemyKind = (int32_t)spec.models.size() - 1;
        target.halfSize = i == 0 ? 600 : 0;
        target.health = 10;
        target.params[2] = 2;  // hostile
        target.name = "target";
        target.waypoints = {{kSampleHangarTargets[i][0], 256 * spec.floorLevel, kSampleHangarTargets[i][2]}};
        target.script = (int32_t)spec.aiScripts.size();
        if (i == 0)
            target.wake = {(uint16_t)(first + 1)};
        spec.placements.push_back(target);
    }
    spec.aiScripts.push_back(aiscript::GuardScript());
    return spec;
}

// Foes of the level's enemy kind round the point, which come up to the
// nearer player without striking, fall to one blow and come back where they
// stood (hostile, so that each loss counts as a kill).
void AddDummies(LevelTreeSpec& spec, int count, int32_t x, int32_t z)
{
    const int32_t script = (int32_t)spec.aiScripts.size();
    // Spot a player within 2048, then run up to him and stand within 230.
    using aiscript::F;
    using aiscript::I;
    spec.aiScripts.push_back(aiscript::Script("go")
                                 .node("go", 262, {}, "", "wait")
                                 .header("wait", "spot", "coming")
                                 .header("coming", "reach")
                                 .node("spot", 263, {I(1), I(2), F(8.0f)}, "come")
                                 .node("come", 1024, {I(1)})
                                 .node("reach", 263, {I(1), I(2), F(0.9f)}, "", "run")
                                 .node("run", 513, {I(4), I(1), F(1.0f)})
                                 .build());
    for (int i = 0; i < count; ++i) {
        levelfile::PlacementSpec dummy;
        dummy.flags = PLACEMENT_ACTIVE | PLACEMENT_RETURNS;
        dummy.halfSize = 1500;
        dummy.health = 10;
        dummy.params[2] = 2;  // hostile
        dummy.name = "dummy";
        dummy.heading = 0;  // facing the start
        dummy.waypoints = {{x + kSampleDummyOffsets[i % 3][0], 256 * spec.floorLevel, z + kSampleDummyOffsets[i % 3][1]}};
        dummy.script = script;
        spec.placements.push_back(dummy);
    }
}

// A timed challenge or a bonus level: a hall round the players' start
// with `dummies` foes before them (the kill goals), `points` score
// pick-ups along +z (the score goals) and, when `wayOut`, a keeper at the
// story levels' way out whose script meets the objective (secret bit 25).
LevelTreeSpec ChallengeLevel(int level, int dummies, int points, bool wayOut)
{
    LevelTreeSpec spec = RuleLevel(level, Hall{124, 132, 1, 10, {}});
    spec.ai = GuardAi();
    const int32_t x = StartOf(level).x, z = spec.start[2];
    if (dummies)
        AddDummies(spec, dummies, x, z);
    for (int i = 0; i < points; ++i)
        spec.powerups.push_back({(int16_t)x, (int16_t)(256 * spec.floorLevel), (int16_t)(z + kSamplePointsFirst + kSamplePointsStep * i),
                                 kPointsPlusKind});
    if (wayOut) {
        spec.models.push_back(LevelModelOf("keeper_", kKeeperModel, kKeeperColour));
        AddMarker(spec, "keeper", x, StartOf(level).z + kSampleWayOutAhead, kSampleWayOutReach,
                  aiscript::SetBitOnceScript(25));
    }
    return spec;
}

// The training levels (16 to 22) by their goals, the bonus level of the
// hundred foes (14) inside its confinement box, and the first bonus
// level's kill goal (11).
bool WriteChallengeLevels(const std::string& resDir)
{
    bool ok = true;
    for (const SampleChallenge& c : kSampleChallenges) {
        LevelTreeSpec spec = ChallengeLevel(c.level, c.dummies, c.points, c.wayOut);
        if (c.level == 11)
            spec.characters = {26, 28};  // the bonus level's own two
        if (c.level == 14) {
            // Everything about the box's centre, where the players start.
            spec = RuleLevel(14, Hall{66, 72, 43, 50, {}});
            spec.start[0] = 15104;
            spec.start[2] = -20480;
            spec.ai = GuardAi();
            AddDummies(spec, c.dummies, 15104, -20480 + 128);
        }
        ok &= WriteRuleLevel(resDir, spec);
    }
    return ok;
}

// The burning floor of the desert: the hall's rows there keep their
// other columns; a red mark shows it.
void AddHazard(LevelTreeSpec& spec)
{
    // Placed from the common start's cell (128, 2), moved with the level's.
    const LevelStart s = StartOf(kSampleHazardLevel);
    const int c0 = kSampleHazardColumns[0] + s.column - 128, c1 = kSampleHazardColumns[1] + s.column - 128;
    const int rows[2] = {kSampleHazardRows[0] + s.row - 2, kSampleHazardRows[1] + s.row - 2};
    std::vector<LevelTreeFloor> floors;
    for (LevelTreeFloor f : spec.floors) {
        if (f.row0 >= rows[0] && f.row1 <= rows[1] && f.column0 == c0) {
            LevelTreeFloor hot = f;
            hot.column1 = c1;
            hot.planeFlags = 0x100000;
            floors.push_back(hot);
            f.column0 = c1 + 1;
        }
        floors.push_back(f);
    }
    spec.floors = floors;
    using levelfile::GridBuilder;
    AddMark(spec, "hazard", (float)GridBuilder::cellX0(c1), (float)GridBuilder::cellX0(c0) + 256,
            (float)GridBuilder::cellZ0(rows[0]), (float)GridBuilder::cellZ0(rows[1]) + 256,
            "mark.bmp", 0xff3010);
}

// The palace's two escorts, its placements 163 and 164 (the ones before
// them never wake): figures of the keeper's kind that stand beside the
// start and wait, and that the palace's rule ends once player 1 has left
// them 750 behind.
void AddPalaceEscorts(LevelTreeSpec& spec)
{
    levelfile::PlacementSpec still;
    still.name = "still";
    still.waypoints = {{spec.start[0], 256 * spec.floorLevel, spec.start[2]}};
    while (spec.placements.size() < kSamplePalaceEscorts[0])
        spec.placements.push_back(still);
    // Waits for a bit no script of the palace sets.
    using aiscript::I;
    const Bytes wait = aiscript::Script().node("start", 1538, {I(99)}, "end").node("end", 1552, {I(98), I(1)}).build();
    for (int i = 0; i < 2; ++i) {
        AddMarker(spec, "escort", StartOf(4).x + 800 * i - 400, StartOf(4).z + kSampleEscortsAhead, 0, wait);
        spec.placements.back().health = 30;
    }
}

// The story levels after the first, in story order, and the hangar.
bool WriteStoryLevels(const std::string& resDir)
{
    bool ok = true;
    for (int level : {2, 3, 4, 5, 6, 15, 7}) {
        LevelTreeSpec spec = StoryLevel(level);
        if (level == 3) {
            // The capital counts what is found: a relic by the way raises
            // the level's counter (secret bit 0), which its HUD shows.
            AddMarker(spec, "relic", StartOf(level).x, spec.start[2] + 600, 300, aiscript::SetBitOnceScript(0));
        }
        if (level == kSampleBackPointsLevel)
            for (int i = 0; i < kSampleBackPointsCount; ++i)
                spec.powerups.push_back({(int16_t)(StartOf(level).x + 24 * i - 36), (int16_t)StartOf(level).y,
                                         (int16_t)(StartOf(level).z - kSampleBackPointsBehind), kPointsPlusKind});
        if (level == kSampleHazardLevel)
            AddHazard(spec);
        if (level == 4)
            AddPalaceEscorts(spec);
        PlaceMesh(spec, level);
        ok &= WriteRuleLevel(resDir, spec);
    }
    ok &= WriteRuleLevel(resDir, HangarLevel());
    // The two test levels start from the start cell their level file
    // gives (column 128, height 2, row 2: the halls' start).
    for (int level : {26, 27}) {
        LevelTreeSpec spec = RuleLevel(level, Hall{124, 132, 1, kStoryHallRows, {}});
        spec.start[0] = 128;
        spec.start[1] = 2;
        spec.start[2] = 2;
        ok &= WriteRuleLevel(resDir, spec);
    }
    return ok;
}

// The core: a walled hall at height 10 over the maze's six cells, the
// players' start at its near end and the way out beyond the maze along
// +z, and its wings to the flat beams and to the first shaft; the floors
// under its first barrier and round its first shaft, and the barrier's
// switch on the floor before it.
bool WriteCoreLevel(const std::string& resDir)
{
    LevelTreeSpec core = Level("core");
    for (int i = 0; i < 3; ++i)
        core.start[i] = kSampleCoreStart[i];
    core.floorLevel = kSampleCoreStart[1] / 256;
    core.zones = {{0, HallCamera(kHallPitch, 800, 600)}};
    core.ai = GuardAi();
    Hall hall{kSampleCoreHall[0], kSampleCoreHall[1], kSampleCoreHall[2], kSampleCoreHall[3], {}};
    hall.wall = sample_HallColour(10);
    hall.wings.assign(std::begin(kSampleCoreWings), std::end(kSampleCoreWings));
    AddHall(core, hall);
    AddCoreLevel(core);
    const float x = (float)kSampleCoreWayOut[0], z = (float)kSampleCoreWayOut[2];
    AddMark(core, "exit", x - 384, x + 384, z - 300, z + 300, "mark.bmp", 0x60f0a0);
    // The level's own view draws the mesh over its floors.
    PlaceMesh(core, 10);
    AddKeeper(core, kSampleCoreWayOut[0], kSampleCoreWayOut[2], kSampleWayOutReach);
    return WriteRuleLevel(resDir, core);
}

} // namespace

uint32_t sample_HallColour(int level)
{
    // Each story level its own, so that a screenshot tells them apart.
    switch (level) {
    case 2: return 0x00b478;
    case 3: return 0xff8cc8;
    case 4: return 0xfac800;
    case 5: return 0x005aff;
    case 6: return 0x8200c8;
    case 7: return 0x78ff00;
    case 9: return 0xff008c;
    case 15: return 0x00783c;
    case 8: return 0x50a050;
    case 11: return 0xb05050;
    case 12: return 0xc0c040;
    case 13: return 0xa050b0;
    case 14: return 0xf08020;
    case kSampleTrainingLevel: return 0x40a0a0;
    case 25: return 0xb08030;
    case 16: case 18: case 19: case 20: case 21: case 22: return 0x40a0a0 + 0x080808 * (level - 15);
    case 26: return 0x907060;
    case 27: return 0x609070;
    default: return 0x6078b0;
    }
}

bool sample_WriteLevels(const std::string& resDir)
{
    bool ok = WriteSampleHuffmanTables(resDir);
    LevelTreeSpec council = Level("council");
    council.mesh = false;  // the backdrop level has no mesh of its own
    council.powerups = {{0, 512, 0, 0}};  // far from the view over the menus
    ok &= WriteLevelTree(resDir, council);
    ok &= WriteFirstLevel(resDir);
    ok &= WriteRuleLevels(resDir);
    ok &= WriteStoryLevels(resDir);
    ok &= WriteChallengeLevels(resDir);
    ok &= WriteCoreLevel(resDir);
    // Console font, particle materials and the level-1 belt.
    for (const char* name : {"p_consle.tga", "a_dbfont.tga", "a_blob.tga"})
        ok &= Image(resDir + "/default/" + name, false, 200);
    // The water: light ripples, so that each surface shows in its own
    // colour over the pools' beds.
    TestImage water(16, 16);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            uint8_t* p = water.at(r, c);
            p[0] = p[1] = p[2] = (uint8_t)((r + c / 2) % 8 < 2 ? 255 : 200);
            p[3] = 200;
        }
    ok &= WriteTga(resDir + "/default/a_water.tga", water);
    // The glow: one quadrant of a round glow, brightest at (1, 1).
    ok &= WriteTga(resDir + "/default/a_glow.tga", TestImage::GlowQuadrant(32));
    return ok;
}
