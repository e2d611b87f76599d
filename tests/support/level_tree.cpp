#include "support/level_tree.h"

#include "support/aiscript.h"
#include "ai.h"

#include "support/camerafile.h"
#include "support/combo_files.h"
#include "support/fbx.h"
#include "support/images.h"
#include "support/levelfile.h"
#include "support/models.h"

#include "loader.h"

#include <filesystem>
#include <fstream>

namespace {

bool Write(const std::string& path, const Bytes& data)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out.write((const char*)data.data(), (std::streamsize)data.size());
    return (bool)out;
}

bool WriteImage(const std::string& path, bool png)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    TestImage image = TestImage::Pattern(8, 8);
    return png ? WritePng(path, image) : WriteTga(path, image);
}

// Model textures are white, so that the figures show their vertex colours.
bool WriteWhite(const std::string& path, bool png = false)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    TestImage image(8, 8);
    for (uint8_t& b : image.rgba)
        b = 255;
    return png ? WritePng(path, image) : WriteTga(path, image);
}

Bytes CameraFile(const std::map<int, CameraZone>& zones)
{
    std::vector<CameraZone> all(256, CameraZone{});
    for (const auto& [n, z] : zones)
        all.at((size_t)n) = z;
    return camerafile::file(all);
}

Bytes LevelFile(const LevelTreeSpec& spec)
{
    using namespace levelfile;
    const int column = (0x8100 - spec.start[0]) >> 8, row = (spec.start[2] + 0x7f00) >> 8;
    const int reach = spec.floorReach < 1 ? 1 : spec.floorReach;
    int rows = row + reach + 1 > 4 ? row + reach + 1 : 4;
    for (const LevelTreeFloor& f : spec.floors)
        rows = f.row1 + 1 > rows ? f.row1 + 1 : rows;
    for (const LevelTreeSpec::Cell& cell : spec.cells)
        rows = cell.row + 1 > rows ? cell.row + 1 : rows;
    GridBuilder g(rows);
    const std::optional<LevelTreeSpec::GridLook>& look = spec.gridLook;
    // With a look of its own the grid's solid pieces are not drawn; each
    // block gets a drawn copy below it (see `gridLook`), coloured from the
    // palette: 1 and 2 the tiles, 3 the band, 4 the walls.
    std::map<uint32_t, uint32_t> drawnOf;
    uint32_t runs[5] = {};
    if (look) {
        const uint32_t colours[5] = {0, look->tileA, look->tileB, look->band, look->wall};
        for (int i = 1; i < 5; ++i) {
            // The reader doubles each stored channel.
            const uint32_t c = colours[i];
            g.palette(i, (uint8_t)((c >> 16 & 0xff) / 2), (uint8_t)((c >> 8 & 0xff) / 2), (uint8_t)((c & 0xff) / 2), 0);
            runs[i] = g.colourRun(std::vector<uint8_t>(8, (uint8_t)i));
        }
    }
    auto makePiece = [&](Piece p) {
        if (!look)
            return g.piece(p);
        Piece drawn = p;
        drawn.colourFlags = 0xffu << 21;  // every box corner coloured
        for (PiecePoly& q : drawn.polys)
            q.notFloor = q.notSolid = true;
        for (PiecePoly& q : p.polys)
            q.hidden = true;
        const uint32_t solid = g.piece(p);
        drawnOf[solid] = g.piece(drawn);
        return solid;
    };
    auto place = [&](int c, int r, int level, uint32_t info, uint32_t piece, int colour) {
        if (look)
            g.block(c, r, level - look->drawnBelow, 8, 0, {Entry{drawnOf.at(piece), runs[colour]}});
        g.block(c, r, level, 8, info, {Entry{piece}});
    };
    auto floorColour = [](int c, int r) { return r % 4 == 0 ? 3 : (c + r) % 2 ? 1 : 2; };
    Piece flat;
    flat.polys.push_back(PiecePoly{g.plane(0, 511, 0), 1, 0, 3, 2});
    const uint32_t piece = makePiece(flat);
    auto special = [&](int c, int r) {
        for (const LevelTreeSpec::Cell& cell : spec.cells)
            if (cell.column == c && cell.row == r)
                return true;
        return false;
    };
    for (int c = column - reach; c <= column + reach; ++c)
        for (int r = row - reach; r <= row + reach; ++r)
            if (r >= 0 && r < g.rows() && !special(c, r))
                place(c, r, spec.floorLevel, 0, piece, floorColour(c, r));
    // The flat piece of each further plane flag word and lift; a lifted
    // one is a quad of extra vertices that far above the block's base.
    std::map<std::pair<uint32_t, int>, uint32_t> flagged = {{{0, 0}, piece}};
    for (const LevelTreeFloor& f : spec.floors) {
        const std::pair<uint32_t, int> key = {f.planeFlags, f.lift};
        if (!flagged.count(key)) {
            Piece p;
            const uint32_t plane = g.plane(0, 511, 0, f.planeFlags);
            if (f.lift == 0) {
                p.polys.push_back(PiecePoly{plane, 1, 0, 3, 2});
            } else {
                // Corners in the box's order: x steps of 16 down from the
                // cell's high x, z steps of 16, y steps of 8.
                const uint16_t y = (uint16_t)((f.lift / 8) & 63) << 10;
                p.extra = {y, (uint16_t)(y | 16), (uint16_t)(y | 16 << 5), (uint16_t)(y | 16 | 16 << 5)};
                p.polys.push_back(PiecePoly{plane, 9, 8, 11, 10});
            }
            flagged[key] = makePiece(p);
        }
        for (int c = f.column0; c <= f.column1; ++c)
            for (int r = f.row0; r <= f.row1; ++r)
                if (r >= 0)
                    place(c, r, f.level, (uint32_t)(f.zone & 0x7f) << 24, flagged[key], floorColour(c, r));
    }
    for (const LevelTreeSpec::Cell& cell : spec.cells) {
        Piece p;
        if (cell.wall) {
            // The face's corners, low pair then high pair; the plane faces
            // out of the cell. Each outline runs the way the floor's does
            // seen from the side the plane faces, or the body sweep takes
            // the face's inside for outside and lets a body through it.
            switch (cell.face) {
            case LevelTreeSpec::PlusX: p.polys.push_back(PiecePoly{g.plane(511, 0, 0), 0, 2, 4, 6}); break;
            case LevelTreeSpec::MinusX: p.polys.push_back(PiecePoly{g.plane(-511, 0, 0), 3, 1, 7, 5}); break;
            case LevelTreeSpec::PlusZ: p.polys.push_back(PiecePoly{g.plane(0, 0, 511), 2, 3, 6, 7}); break;
            case LevelTreeSpec::MinusZ: p.polys.push_back(PiecePoly{g.plane(0, 0, -511), 1, 0, 5, 4}); break;
            }
            p.height = cell.height;
        } else {
            const uint32_t launch = g.plane(cell.launch[0], cell.launch[1], cell.launch[2], 0x40000);
            p.polys.push_back(PiecePoly{launch, 1, 0, 3, 2});
        }
        if (cell.row >= 0 && cell.row < g.rows())
            place(cell.column, cell.row, cell.level < 0 ? spec.floorLevel : cell.level, 0, makePiece(p), 4);
    }
    LevelWriter w;
    std::vector<std::string> names;
    for (const LevelTreeModel& m : spec.models)
        names.push_back(m.levelName);
    if (!names.empty())
        w.names(names);
    if (!spec.placements.empty()) {
        std::vector<Bytes> records;
        for (const PlacementSpec& p : spec.placements)
            records.push_back(placementRecord(p));
        w.enemies(records);
    }
    if (!spec.aiScripts.empty())
        w.aiScripts(spec.aiScripts);
    w.grid(0x00405060, spec.start[0], spec.start[1], spec.start[2], g.build());
    return w.bytes();
}

} // namespace

uint32_t SampleFighterColour(int character)
{
    static const uint32_t colours[9] = {0xd02020, 0x2040d0, 0x20b040, 0xd0a020, 0x9030c0,
                                        0x20b0b0, 0xd06020, 0x606060, 0xc04080};
    return colours[(unsigned)character % 9];
}

namespace {

// The sample set's animations and moves.
const AnimSetSpec& SampleAnimSpec()
{
    static const AnimSetSpec moves = [] {
        AnimSetSpec spec;
        spec.boneCount = kSampleBones;
        // Anims: 0 idle, 1 walk, 2 run, 3 attack, 4 block, then one for each
        // other looping move (a loop is not queued again while its own
        // animation plays): 5 block hold, 6 hurt idle, 7 lock-on idle, 8
        // lock-on step, 9 run variant, 10 jump. The root sways so that each
        // shows; the figure turns a little about its vertical axis. In the
        // attack the sabre hand swings from a quarter turn to
        // one side to a quarter turn to the other, the blade and both hands
        // carrying the active pose flag from frame 3 to 9; the jump moves
        // like the attack without striking.
        const int lengths[] = {4, 8, 8, 12, 6, 4, 4, 4, 8, 8, 12};
        for (int a = 0; a < 11; ++a) {
            AnimSpec anim;
            for (int f = 0; f < lengths[a]; ++f) {
                Pose pose(1 + kSampleBones, Chan{0, 0, 0, 0});
                pose[0].x = (int16_t)(2 * f * ((a == 10 ? 3 : a) + 1));
                pose[1].y = (int16_t)(16 * a + 8 * f);
                if (a == 3) {
                    pose[1 + 8].y = (int16_t)((3072 + 186 * f) & 4094);
                    const bool swing = f >= 3 && f <= 9;
                    for (int zone : {11, 12, 15})
                        pose[1 + zone].w = swing ? 1 : 0;
                }
                anim.frames.push_back(pose);
            }
            spec.anims.push_back(anim);
        }
        for (int i = 0; i < kSampleMoves; ++i) {
            MoveSpec m;
            m.moveNumber = (uint16_t)i;
            spec.moves.push_back(m);
        }
        auto set = [&](std::initializer_list<int> moves, int anim, uint8_t priority, uint32_t flags) {
            for (int i : moves) {
                spec.moves[i].anim = (uint16_t)anim;
                spec.moves[i].priority = priority;
                spec.moves[i].flags = flags;
            }
        };
        // Moves below priority 22 give way to the idle as soon as nothing
        // holds them; the ones that play out are above it.
        const uint32_t loop = 0x80000000u;
        set({0}, 0, 1, loop);                 // idle
        set({19}, 6, 1, loop);                // idle at low health
        set({20}, 7, 1, loop);                // lock-on idle
        set({1}, 1, 5, loop);                 // walk
        set({26}, 8, 5, loop);                // lock-on step
        set({2}, 2, 5, loop);                 // run
        set({60}, 9, 5, loop);                // run variant
        // Jumps, the long fall and the throw landing are launch moves: the
        // airborne behaviour runs while they play; they move without striking.
        set({4, 22, 49, 51}, 10, 24, 0x40000000u);
        set({8, 12, 29, 30}, 1, 24, 0);       // lock-on turn, back and side steps
        set({15, 16, 17, 18}, 4, 10, 0);      // block, blocked hits
        set({21}, 5, 10, loop);               // block hold
        set({25}, 4, 24, 0);                  // run stop
        set({62, 63}, 4, 24, 0);              // ledge
        for (int i = 30; i <= 37; ++i) {      // the combos' attacks
            set({i}, 3, 10, 0);
            spec.moves[i].fast = 10;          // damage
            spec.moves[i].stun = 4;
            spec.moves[i].reaction = 39;      // the victim's reaction
        }
        spec.moves[32].fast = 200;            // "w": a blow that fells
        set({39}, 6, 24, 0);                  // hit reaction
        set({23}, 6, 30, 0);                  // death
        set({92, 93, 94}, 3, 24, 0);          // dash attacks
        // The force specials' moves play out on their own animation: on the
        // idle's they could never hand back to the idle, and the blaster
        // fires only after its fourth frame.
        set({65, 66, 67}, 3, 24, 0);
        spec.moves[1].speedB = 8;
        spec.moves[2].speedB = 40;
        spec.moves[60].speedB = 40;
        return spec;
    }();
    return moves;
}

} // namespace

const AnimSetFiles& SampleAnimSet()
{
    static const AnimSetFiles files = WriteAnimSet(SampleAnimSpec());
    return files;
}

const AnimSetFiles& SampleShooterAnimSet()
{
    static const AnimSetFiles files = [] {
        AnimSetSpec spec = SampleAnimSpec();
        // The attack fires at one frame of its swing: the blade zone's pose
        // flag carries the trigger bit there.
        spec.anims[3].frames[kSampleShotFrame][1 + 12].w = 0x1 | 0x2;
        for (int i = 30; i <= 37; ++i) {
            spec.moves[i].behaviour = kSampleShotBehaviour;
            spec.moves[i].shotType = kSampleShotType;
        }
        return WriteAnimSet(spec, SampleAnimSet().huff);
    }();
    return files;
}

const AnimSetFiles& SampleAnimSetOf(int character)
{
    return character == 26 || character == 28 ? SampleShooterAnimSet() : SampleAnimSet();
}

std::vector<ComboSpec> SampleCombos()
{
    // Sorted by length, then by bytes. The single presses are chain entries,
    // which every spawn marks usable; the rest need their unlock bits.
    std::vector<ComboSpec> c(8);
    const char* buttons[] = {"n", "s", "w", "fn", "n+s", "n.n", "s.s", "n.n.n"};
    for (int i = 0; i < 8; ++i) {
        c[i].buttons = buttons[i];
        c[i].move = 30 + i;
    }
    for (int i = 0; i < 3; ++i)
        c[i].flags = 0x200000;
    c[5].flags = c[6].flags = 0x20000;  // queued behind the first blow
    c[7].flags = 0x20000 | 0x80000;     // the end of the chain
    c[5].followUp = 7;
    c[5].lockLength = 6;
    return c;
}

bool WriteSampleHuffmanTables(const std::string& resDir)
{
    const HuffCode& h = SampleAnimSet().huff;
    bool ok = Write(resDir + "/animation/huffman.tab", h.tab);
    ok &= Write(resDir + "/animation/huffman.val", h.val);
    return Write(resDir + "/animation/huffman.opt", h.opt) && ok;
}

Bytes SampleCharacterModel(const std::string& texture, uint32_t colour, bool aimZones)
{
    // The sample figure (hips: zone 0, torso: 1, head: 2) with the other body
    // zones about it, and the sabre hand (8) holding the blade (12), whose
    // sweep points lie along it, and the base of a second blade behind the
    // hilt (23); hilt and tips are small boxes. Each zone is
    // placed from its parent (at most eight children a part).
    struct Zone {
        uint32_t n, parent;
        int16_t x, y, z;
        int32_t box;  // half size of its box; 0: none
    };
    const Zone zones[] = {
        {3, 1, 40, -40, 0, 0},  {4, 0, 0, 60, 0, 0},    {5, 4, -40, -20, 0, 0}, {6, 4, 40, -20, 0, 0},
        {7, 0, 0, 0, 0, 0},     {9, 0, -60, 0, 0, 0},   {10, 0, 60, 0, 0, 0},   {11, 9, 0, 20, 20, 0},
        {13, 0, -20, -60, 0, 0}, {14, 0, 20, -60, 0, 0}, {15, 13, 0, -60, 0, 0}, {8, 0, 48, 40, 32, 0},
        {12, 8, 0, 0, 48, 16},  {17, 12, 0, 0, 96, 0},  {18, 12, 0, 0, 256, 0}, {19, 12, 0, 0, 416, 12},
        {20, 12, 0, 0, 96, 0},  {21, 12, 0, 0, 256, 0}, {22, 12, 0, 0, 416, 12}, {23, 12, 0, 0, -48, 12},
    };
    // The aim points, on the body (zone 7 at the hips, whose part has room
    // for children) rather than the swinging hand: straight ahead at the
    // height of the blade and of the other hand.
    const Zone aims[] = {{26, 7, 48, 40, 320, 0}, {27, 7, -60, 20, 320, 0}};
    std::vector<ModelPartSpec> parts(4);
    parts[1] = PaintedCube("root", 0x1000, 60, colour);
    parts[2] = PaintedCube("torso", 0x1001, 80, colour);
    parts[3] = PaintedCube("head", 0x1002, 50, ((colour >> 1) & 0x7f7f7f) + 0x808080);
    parts[2].offset[1] = 160;
    parts[3].offset[1] = 150;
    parts[1].children = {2};
    parts[2].children = {3};
    uint32_t recordOf[32] = {1, 2, 3};
    std::vector<Zone> all(std::begin(zones), std::end(zones));
    if (aimZones)
        all.insert(all.end(), std::begin(aims), std::end(aims));
    for (const Zone& z : all) {
        ModelPartSpec p = z.box ? PaintedCube("zone" + std::to_string(z.n), 0, z.box, 0xe0e0ff) : ModelPartSpec{};
        p.name = "zone" + std::to_string(z.n);
        // The sabre hand takes its pose angles: its id lacks bit 13.
        p.partId = z.n == 8 ? 0x1000u | 8 : ZonePartId(z.n);
        p.offset[0] = z.x;
        p.offset[1] = z.y;
        p.offset[2] = z.z;
        parts.push_back(p);
        recordOf[z.n] = (uint32_t)parts.size() - 1;
        parts[recordOf[z.parent]].children.push_back(recordOf[z.n]);
    }
    for (size_t i = 1; i < parts.size(); ++i)
        parts[i].texture = texture;
    return WriteModel(parts);
}

Bytes SampleCharacterModelOf(int character, const std::string& texture)
{
    return SampleCharacterModel(texture, SampleFighterColour(character), character == 26 || character == 28);
}

Bytes SampleModel(const std::string& texture, uint32_t colour)
{
    // Hips at the feet, a torso above them and a head on top, each a box in
    // the colour (the head lighter); parts 0, 1, 2, registered as zones.
    std::vector<ModelPartSpec> parts(4);
    parts[1] = PaintedCube("root", 0x1000, 60, colour);
    parts[2] = PaintedCube("torso", 0x1001, 80, colour);
    const uint32_t light = ((colour >> 1) & 0x7f7f7f) + 0x808080;
    parts[3] = PaintedCube("head", 0x1002, 50, light);
    for (int i = 1; i <= 3; ++i)
        parts[i].texture = texture;
    parts[2].offset[1] = 160;
    parts[3].offset[1] = 150;
    parts[1].children = {2};
    parts[2].children = {3};
    return WriteModel(parts);
}

void AddCoreFloors(LevelTreeSpec& spec)
{
    spec.floors.push_back({5, 9, 55, 62, 10});
    spec.floors.push_back({70, 74, 85, 89, 2});
}

void AddCoreLevel(LevelTreeSpec& spec)
{
    spec.shortName = "core";
    AddCoreFloors(spec);
    levelfile::PlacementSpec switcher;
    switcher.flags = PLACEMENT_ACTIVE;
    switcher.halfSize = 300;
    switcher.name = "barrier";
    // On the floor before the barrier: it wakes once a player comes there.
    switcher.waypoints = {{kCoreSwitchAt[0], kCoreSwitchAt[1], kCoreSwitchAt[2]}};
    switcher.script = (int32_t)spec.aiScripts.size();
    spec.placements.push_back(switcher);
    spec.aiScripts.push_back(aiscript::SwitchBitScript(96, 100));
}

LevelTreeModel LevelModelOf(const std::string& prefix, int model, uint32_t colour)
{
    return {prefix + loader_GetLevelAnimName(model) + ".baf", loader_GetModelName(model),
            loader_GetAnimSetName(loader_ModelRecords[model].animSet), colour};
}

void AddStreetsVehicles(LevelTreeSpec& spec)
{
    spec.models = {LevelModelOf("platform_", kStreetsPlatformModel), LevelModelOf("blades_", kStreetsBladesModel)};
    spec.start[2] = kStreetsStartZ + 128;
    spec.floorReach = 8;
    levelfile::PlacementSpec platform, blades;
    platform.flags = PLACEMENT_ACTIVE;
    platform.movementMode = 2;  // hovers
    platform.heading = 3072;
    platform.name = "platform";
    platform.waypoints = {{kStreetsPlatformAt[0], kStreetsPlatformAt[1], kStreetsPlatformAt[2]}};
    // Its script offers the brain its link 0 names: on this level a link
    // names the brain registered before that placement's, so the next
    // placement's link names this one.
    platform.script = 0;
    platform.links[0] = 1;
    blades.flags = PLACEMENT_ACTIVE;
    blades.enemyKind = 1;
    blades.name = "blades";
    blades.waypoints = {{kStreetsBladesAt[0], kStreetsBladesAt[1], kStreetsBladesAt[2]}};
    blades.script = 1;
    spec.placements = {platform, blades};
    spec.aiScripts = {aiscript::Script().node("start", 1543, {aiscript::I(0), aiscript::I(0)}).build(),
                      aiscript::Script().node("start", 512).build()};
}

bool WriteLevelTree(const std::string& resDir, const LevelTreeSpec& spec)
{
    const std::string& n = spec.shortName;
    bool ok = Write(resDir + "/level/w3d/" + n + ".v3d", LevelFile(spec));
    if (spec.camera)
        ok &= Write(resDir + "/level/cameras/" + n + ".cam", CameraFile(spec.zones));
    if (spec.textures)
        for (int i = 0; i < 4; ++i)
            ok &= WriteImage(resDir + "/level/3ds/" + n + std::to_string(i) + ".tga", false);
    if (spec.mesh) {
        const std::string folder = resDir + "/level/jpx/" + n + "/";
        FbxTestScene scene;
        if (spec.meshFloor) {
            FbxTestNode quad = FbxQuad("floor", -256, 0, 256, 0, 0, n + "_floor.bmp");
            const float cx = spec.meshCentre[0], cy = spec.meshCentre[1], cz = spec.meshCentre[2], h = spec.meshHalf;
            quad.positions = {{cx - h, cy, cz - h}, {cx + h, cy, cz - h}, {cx - h, cy, cz + h}, {cx + h, cy, cz + h}};
            scene.nodes.push_back(quad);
        }
        for (const FbxTestNode& node : spec.meshNodes) {
            scene.nodes.push_back(node);
            for (const FbxTestPart& part : node.parts) {
                const std::string base = part.texture.substr(0, part.texture.rfind('.'));
                ok &= WriteImage(folder + base + ".tga", false);
            }
        }
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        ok &= WriteFbx(folder + n + ".fbx", scene);
        if (spec.meshFloor)
            ok &= WriteImage(folder + n + "_floor.tga", false);
    }
    if (!spec.powerups.empty())
        ok &= Write(resDir + "/level/powerups/" + n + ".pwr", WritePowerups(spec.powerups));
    for (const std::string& p : spec.pickups) {
        ok &= Write(resDir + "/model/" + p + ".BMD", SampleModel(p + ".bmp", kSamplePickupColour));
        ok &= WriteWhite(resDir + "/model/tga/" + p + ".png", true);
    }
    std::vector<int> characters = spec.characters;
    if (spec.players)
        for (int t = 0; t <= 8; ++t)
            characters.push_back(t);
    for (int t : characters) {
        const std::string name = loader_GetModelName(t);
        ok &= Write(resDir + "/model/" + name + ".bmd", SampleCharacterModelOf(t, name + ".bmp"));
        ok &= WriteWhite(resDir + "/model/tga/" + name + ".tga");
        ok &= Write(resDir + "/animation/" + name + ".cad", SampleAnimSetOf(t).set);
        // A character beyond the nine takes the set of its model's record.
        if (t > 8 && loader_ModelRecords[t].animSet >= 0)
            ok &= Write(resDir + "/animation/" + loader_GetAnimSetName(loader_ModelRecords[t].animSet) + ".cad",
                        SampleAnimSetOf(t).set);
        ok &= Write(resDir + "/combo/" + name + ".cmb", WriteCombos(SampleCombos()));
    }
    if (spec.aiDummy)
        ok &= WriteDummyAi(resDir);
    for (const auto& [name, parts] : spec.ai)
        ok &= WriteAiFiles(resDir, name, parts);
    for (const LevelTreeModel& m : spec.models) {
        if (m.modelName.empty())
            continue;
        ok &= Write(resDir + "/model/" + m.modelName + ".bmd", SampleModel(m.modelName + ".bmp", m.colour));
        ok &= WriteWhite(resDir + "/model/tga/" + m.modelName + ".tga");
        if (!m.animSetName.empty())
            ok &= Write(resDir + "/animation/" + m.animSetName + ".cad", SampleAnimSet().set);
    }
    return ok;
}
