/*
 * Checks the level grid: finding the floor under a point, switching pieces for their replacements
 * and undoing that, the section flags, and the view planes and matrix. A grid test describes its
 * cells with GridBuilder, install() passes the finished bytes through the level walker, and
 * world_FloorHeight then yields a FloorHit whose entry goes to the switching calls. The grid, the
 * switch log, the level id and the section flags are globals shared between tests, so the fixture
 * or the test itself has to reset them. Cells must be added before install(), which builds the
 * image from the builder as it stands at that moment.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "game.h"
#include "actor.h"
#include "anim.h"
#include "levelfile.h"
#include "matrix.h"
#include "memory.h"
#include "powerup.h"
#include "support/levelfile.h"
#include "world.h"

using namespace levelfile;

namespace {

// Row 2 of a four-row grid leaves a valid row on either side, which the spread and region tests
// need for their neighbours.
constexpr int COL = 5, ROW = 2;

// A grid image installed the way the level reader installs it.
class WorldTest : public ::testing::Test {
protected:
    // The fixture has no TearDown, so this drops what an earlier test left behind, including
    // switch records that belong to another grid.
    void SetUp() override
    {
        memory_UninstallAllForTesting();
        memory_Init();
        std::memset(&level_Record, 0, sizeof level_Record);
        world_ClearGrid();
        world_ResetSwitchLog();
    }
    // pad: the bytes of a chunk in front of the grid chunk; chunks follow
    // each other at their sizes, so the grid may lie at any offset.
    void install(const GridBuilder& g, size_t pad = 0)
    {
        LevelWriter w;
        if (pad)
            w.sized("B3D_ETAG", Bytes(pad, 0));
        w.grid(0, 0, 0, 0, g.build());
        // Storage in 8-byte words gives the image an aligned start, so only the grid's offset in
        // the file decides its alignment. The division rounds down and the 2 makes up for it: 17
        // bytes get 4 words, or 32 bytes.
        image_.assign(w.bytes().size() / 8 + 2, 0);
        std::memcpy(image_.data(), w.bytes().data(), w.bytes().size());
        ASSERT_NE(filesys_WalkLevel((uint8_t*)image_.data(), (uint32_t)w.bytes().size()), nullptr);
    }
    // A point inside cell (column, row) at (dx, dz) from its low corner.
    static void at(int column, int row, int dx, int y, int dz, int32_t p[3])
    {
        p[0] = GridBuilder::cellX0(column) + dx;
        p[1] = y;
        p[2] = GridBuilder::cellZ0(row) + dz;
    }
    int32_t floor(int column, int row, int dx, int y, int dz, int32_t floorMin, FloorHit* hit)
    {
        int32_t p[3];
        at(column, row, dx, y, dz, p);
        return world_FloorHeight(world_Grid.PolygonFlags, p, floorMin, hit);
    }
    std::vector<uint64_t> image_;
};

// Corners 1, 0, 3, 2 form the bottom face, so the floor lies at level * 256 whatever the height.
// Corners 4 to 7 lie height * 256 above it.
Piece flatPiece(uint32_t plane, int height = 1)
{
    Piece p;
    p.height = height;
    p.polys.push_back(PiecePoly{plane, 1, 0, 3, 2});
    return p;
}

TEST_F(WorldTest, FloorHeightsOnFlatSlopedAndMissingFloors)
{
    GridBuilder g(4);
    uint32_t flat = g.plane(0, 511, 0);
    uint32_t slope = g.plane(100, 400, 0);    // 4.12: 800 / 3200, a quarter unit per unit of x
    uint32_t wall = g.plane(511, 0, 0);
    uint32_t flatPiece1 = g.piece(flatPiece(flat));
    Piece top = flatPiece(flat, 2);
    top.polys[0] = PiecePoly{flat, 5, 4, 7, 6};  // the top face, 512 up
    uint32_t topPiece = g.piece(top);
    // Corner 0 is at x0 + 256 and keeps the height 512, and the floor rises toward lower x. At dx
    // 192 the rise is 64 / 4 = 16, giving 528; at dx 253 it is 0.75, which is cut to 512.
    uint32_t slopePiece = g.piece(flatPiece(slope));
    uint32_t wallPiece = g.piece(flatPiece(wall));
    Piece tri;
    // Corners 1, 0 and 3 cover the half of the cell near its low corner: (50, 50) is on it, (200,
    // 200) is beyond the diagonal.
    tri.polys.push_back(PiecePoly{flat, 1, 0, 3, 31, true});  // the fourth index is never used
    uint32_t triPiece = g.piece(tri);
    Piece notFloor = flatPiece(flat);
    notFloor.polys[0].notFloor = true;
    uint32_t notFloorPiece = g.piece(notFloor);
    // Index 8 is the first extra vertex and stands in for corner 0. The flat plane passes through
    // it, so the floor is 512 + 64 = 576.
    Piece extra;
    extra.extra = {uint16_t(0 | 0 << 5 | 8 << 10)};  // x0 + 256, z0, y0 + 64
    extra.polys.push_back(PiecePoly{flat, 1, 8, 3, 2});
    uint32_t extraPiece = g.piece(extra);

    g.block(COL, ROW, 2, 8, 0, {Entry{flatPiece1}});
    g.block(COL, ROW, 6, 16, 0, {Entry{topPiece}});  // floor at 6 * 256 + 512
    g.block(COL + 1, ROW, 2, 8, 0, {Entry{slopePiece}});
    g.block(COL + 2, ROW, 2, 8, 0, {Entry{wallPiece}});
    g.block(COL + 3, ROW, 2, 8, 0, {Entry{triPiece}});
    // The skipped polygon comes first in the block, so the search has to go on to the second entry
    // to find the floor.
    g.block(COL + 4, ROW, 2, 8, 0, {Entry{notFloorPiece}, Entry{flatPiece1}});
    g.block(COL + 5, ROW, 2, 8, 0, {Entry{extraPiece}});
    const int16_t heights[4] = {300, 300, 300, 300};
    int32_t x0 = GridBuilder::cellX0(COL + 6), z0 = GridBuilder::cellZ0(ROW);
    const int32_t ox[4] = {x0, x0 + 256, x0, x0 + 256}, oz[4] = {z0, z0, z0 + 256, z0 + 256};
    // A free polygon brings its own corners and heights, so its floor is 300 and not the 256 of
    // its level.
    g.objectBlock(COL + 6, ROW, 1, 4, g.objectPolygon(flat, 0, 0, heights, ox, oz));

    // A floor counts only if it is below y + 64 and above floorMin, both strictly: y 449 reaches
    // 513 and takes the floor at 512, y 448 reaches just 512 and does not. When no floor
    // qualifies, height is floorMin itself, so found, checked through hit.block, is what tells the
    // two apart. A cell spans dx 1 to 256 but dz 0 to 255, hence the uneven corner cases.
    struct Case {
        const char* what;
        int column, dx, y, dz, floorMin, height;
        bool found;
    } cases[] = {
        {"flat, from above", COL, 100, 600, 100, -32000, 512, true},
        {"flat, just under y + 64", COL, 100, 449, 100, -32000, 512, true},
        {"floor exactly at y + 64 is not taken", COL, 100, 448, 100, -32000, -32000, false},
        {"floor exactly at floorMin is not taken", COL, 100, 600, 100, 512, 512, false},
        {"highest floor below the point", COL, 100, 3000, 100, -32000, 2048, true},
        {"lower block under the upper one", COL, 100, 1900, 100, -32000, 512, true},
        {"cell corner", COL, 1, 600, 0, -32000, 512, true},
        {"far corner", COL, 256, 600, 255, -32000, 512, true},
        {"slope near corner 0", COL + 1, 192, 900, 10, -32000, 528, true},
        {"slope at the middle", COL + 1, 128, 900, 10, -32000, 544, true},
        {"slope rounds toward zero", COL + 1, 253, 900, 10, -32000, 512, true},
        {"vertical polygon", COL + 2, 100, 600, 100, -32000, -32000, false},
        {"triangle, its half", COL + 3, 50, 600, 50, -32000, 512, true},
        {"triangle, the other half", COL + 3, 200, 600, 200, -32000, -32000, false},
        {"not-a-floor polygon skipped", COL + 4, 100, 600, 100, -32000, 512, true},
        {"extra vertex raises the corner", COL + 5, 200, 900, 20, -32000, 576, true},
        {"free polygon", COL + 6, 100, 400, 100, -32000, 300, true},
    };
    // The same answers wherever the grid lies in the file (the sanitizer
    // build checks every access for alignment).
    for (size_t pad : {0, 1, 2, 3}) {
        install(g, pad);
        for (const Case& c : cases) {
            FloorHit hit;
            EXPECT_EQ(floor(c.column, ROW, c.dx, c.y, c.dz, c.floorMin, &hit), c.height) << c.what << " pad " << pad;
            EXPECT_EQ(hit.block != nullptr, c.found) << c.what << " pad " << pad;
        }
    }
    FloorHit hit;
    floor(COL + 6, ROW, 100, 400, 100, -32000, &hit);
    // A free polygon has a block but no entry, so code that reads or switches an entry must test
    // hit.entry and not just hit.block.
    EXPECT_EQ(hit.entry, nullptr);
    floor(COL, ROW, 100, 600, 100, -32000, &hit);
    ASSERT_NE(hit.entry, nullptr);
    // The low 16 bits of an entry word name its piece, in the same numbering that g.piece()
    // returns.
    EXPECT_EQ(world_Load(hit.entry) & 0xffff, flatPiece1);

    // Off the grid or empty: 0 with no block.
    struct Off {
        int32_t x, z;
    } off[] = {
        {-32512, GridBuilder::cellZ0(ROW) + 5},  // column 256
        {33025, GridBuilder::cellZ0(ROW) + 5},   // a negative column
        {GridBuilder::cellX0(COL) + 5, GridBuilder::cellZ0(4) + 5},  // row = row count
        {GridBuilder::cellX0(COL) + 5, GridBuilder::cellZ0(0) - 5},  // negative row
        {GridBuilder::cellX0(COL + 20) + 5, GridBuilder::cellZ0(ROW) + 5},  // empty cell
    };
    // On the first round hit still holds the block found above, so the null check also shows that
    // a failed lookup clears it.
    for (const Off& o : off) {
        int32_t p[3] = {o.x, 600, o.z};
        EXPECT_EQ(world_FloorHeight(world_Grid.PolygonFlags, p, -32000, &hit), 0) << o.x << "," << o.z;
        EXPECT_EQ(hit.block, nullptr);
    }
}

// Piece pair: a switchable piece and its (flat, lower) replacement.
struct SwitchGrid {
    GridBuilder g{4};
    uint32_t flat, low, replacement;
    // The switchable piece has the same floor as its replacement, so heights cannot show a switch;
    // the tests compare piece numbers instead. t1 is the power needed, a group of 0 keeps the
    // switch to one cell, and kind comes back in the top byte of each record.
    uint32_t make(uint32_t t1, uint32_t group, uint32_t kind)
    {
        Piece p = flatPiece(flat);
        p.switchable = true;
        p.sw = Switch{replacement, t1, 0, group, kind};
        return g.piece(p);
    }
    SwitchGrid()
    {
        // The plane must exist before any piece that uses it, and the replacement before make()
        // stores its number in a switch.
        flat = g.plane(0, 511, 0);
        replacement = g.piece(flatPiece(flat));
    }
};

// Gives the piece number of the highest floor in the cell, or 0 if there is no entry. Height 5000
// is above every block these tests place, and the floorMin is so low that it rules none out.
uint32_t entryOf(int column, int row)
{
    FloorHit hit;
    int32_t p[3] = {GridBuilder::cellX0(column) + 100, 5000, GridBuilder::cellZ0(row) + 100};
    world_FloorHeight(world_Grid.PolygonFlags, p, INT_MIN + 1, &hit);
    return hit.entry ? world_Load(hit.entry) & 0xffff : 0;
}

TEST_F(WorldTest, SwitchAndUndoAtRestart)
{
    SwitchGrid s;
    uint32_t piece = s.make(1, 0, 6);
    s.g.block(COL, ROW, 2, 8, 0, {Entry{piece}});
    s.g.block(COL + 1, ROW, 2, 8, 0, {Entry{piece}});
    install(s.g, 2);  // switches write the grid in place, at any offset
    FloorHit hit;
    int32_t p[3];
    at(COL, ROW, 100, 600, 100, p);
    world_FloorHeight(world_Grid.PolygonFlags, p, -32000, &hit);
    uint32_t out[WORLD_SWITCH_RECORDS_MAX];
    CellKey key = CellKey::Of(COL, ROW, 2);
    EXPECT_EQ(world_SwitchPolygon(world_Grid.PolygonFlags, hit.entry, 0, key, out), 0);  // power 0 < threshold 1
    EXPECT_EQ(entryOf(COL, ROW), piece);
    EXPECT_EQ(world_SwitchPolygon(world_Grid.PolygonFlags, hit.entry, 1, key, out), 1);
    // A record is the cell's key with the switch kind, here 6, in the top byte.
    EXPECT_EQ(out[0], key.value | 6u << 24);
    EXPECT_EQ(entryOf(COL, ROW), s.replacement);
    EXPECT_EQ(entryOf(COL + 1, ROW), piece);  // group 0: one cell only
    // The replacement is not switchable.
    EXPECT_EQ(world_SwitchPolygon(world_Grid.PolygonFlags, hit.entry, 3, key, out), 0);
    // Restoring puts the old pieces back and also empties the log, so a second restart has nothing
    // left to undo.
    world_RestoreSwitches(world_Grid.PolygonFlags);
    EXPECT_EQ(entryOf(COL, ROW), piece);
    EXPECT_EQ(world_SwitchLogCount(), 0);
}

TEST_F(WorldTest, PlayerTypeRuleSwitchesWithoutPower)
{
    SwitchGrid s;
    // The threshold is 3 and the test passes power 0, so a switch here can come only from the
    // player's type.
    uint32_t piece = s.make(3, 0, 1);
    s.g.block(COL, ROW, 2, 8, 0, {Entry{piece}});
    install(s.g);
    // The model link is the player's current-move slot; the flag byte is the
    // current move's first byte.
    ActorRecord player{};
    MoveRecord move{};
    MoveRecord* current = &move;
    // The link can fail at two levels: no slot at all, or a slot that holds no move. Both must
    // count as flag not set.
    MoveRecord* none = nullptr;
    level_Record.player1 = &player;
    struct Case {
        int16_t type;
        MoveRecord** link;
        uint8_t flag;
        int32_t switched;
    } cases[] = {
        {15, &current, 1, 1}, {79, &current, 1, 1}, {15, &current, 0, 0}, {15, nullptr, 1, 0},
        {15, &none, 1, 0},    {30, &current, 0, 1}, {30, nullptr, 0, 0},  {2, &current, 1, 0},
    };
    for (const Case& c : cases) {
        player.type = c.type;
        player.currentMoveSlot = c.link;
        move.bytes[0] = c.flag;
        FloorHit hit;
        int32_t p[3];
        at(COL, ROW, 100, 600, 100, p);
        world_FloorHeight(world_Grid.PolygonFlags, p, -32000, &hit);
        uint32_t out[WORLD_SWITCH_RECORDS_MAX];
        EXPECT_EQ(world_SwitchPolygon(world_Grid.PolygonFlags, hit.entry, 0, CellKey::Of(COL, ROW, 2), out), c.switched)
            << c.type;
        // Without this the cell would keep the replacement, which cannot be switched, and the
        // cases after a successful one would all give 0.
        world_RestoreSwitches(world_Grid.PolygonFlags);
    }
}

TEST_F(WorldTest, GroupSpreadsThroughNeighboursOnce)
{
    SwitchGrid s;
    uint32_t g3 = s.make(1, 3, 2);
    uint32_t g5 = s.make(1, 5, 2);
    // A piece whose replacement is itself: the spread must still end.
    Piece loop = flatPiece(s.flat);
    loop.switchable = true;
    uint32_t self = s.g.piece(loop);
    // The switch is set afterwards because it names the piece's own number, which is known only
    // once the piece has been added.
    s.g.setSwitch(self, Switch{self, 1, 0, 4, 3});
    for (int c : {COL, COL + 1, COL + 2}) s.g.block(c, ROW, 2, 8, 0, {Entry{g3}});
    s.g.block(COL + 2, ROW + 1, 7, 8, 0, {Entry{g3}});  // another level, same group: still spreads
    // These two cells touch the starting cell but belong to group 5, so they show that the spread
    // stops at another group.
    s.g.block(COL - 1, ROW, 2, 8, 0, {Entry{g5}});
    s.g.block(COL, ROW + 1, 2, 8, 0, {Entry{g5}});
    for (int c = 10; c < 14; ++c) s.g.block(c, 1, 2, 8, 0, {Entry{self}, Entry{self}});
    install(s.g);

    uint32_t out[WORLD_SWITCH_RECORDS_MAX];
    FloorHit hit;
    int32_t p[3];
    at(COL, ROW, 100, 600, 100, p);
    world_FloorHeight(world_Grid.PolygonFlags, p, -32000, &hit);
    // One starting cell and three reached by spreading. The cell at (COL + 2, ROW + 1) does not
    // touch the start, so it is reached only by going on from cell to cell.
    ASSERT_EQ(world_SwitchPolygon(world_Grid.PolygonFlags, hit.entry, 1, CellKey::Of(COL, ROW, 2), out), 4);
    EXPECT_EQ(out[0], CellKey::Of(COL, ROW, 2).value | 2u << 24);
    // Spread records carry the starting key's level.
    std::vector<uint32_t> keys(out + 1, out + 4);
    EXPECT_NE(std::find(keys.begin(), keys.end(), CellKey::Of(COL + 2, ROW + 1, 2).value | 2u << 24), keys.end());
    EXPECT_NE(std::find(keys.begin(), keys.end(), CellKey::Of(COL + 1, ROW, 2).value | 2u << 24), keys.end());
    EXPECT_EQ(entryOf(COL - 1, ROW), g5);
    EXPECT_EQ(entryOf(COL, ROW + 1), g5);
    EXPECT_EQ(entryOf(COL + 2, ROW), s.replacement);

    // Self-replacing pieces: every entry of the group's cells switches once.
    at(10, 1, 100, 600, 100, p);
    world_FloorHeight(world_Grid.PolygonFlags, p, -32000, &hit);
    // Four cells with two entries each make 8. A switched entry looks just like one still to do,
    // so the spread cannot rely on the piece number to know where it has been.
    EXPECT_EQ(world_SwitchPolygon(world_Grid.PolygonFlags, hit.entry, 1, CellKey::Of(10, 1, 2), out), 8);
    world_RestoreSwitches(world_Grid.PolygonFlags);
    EXPECT_EQ(entryOf(COL + 2, ROW + 1), g3);
}

TEST_F(WorldTest, RegionSwitchVisitsFourCellsAndLevels)
{
    SwitchGrid s;
    uint32_t piece = s.make(1, 0, 4);
    // Key (COL + 1, ROW): cells at column - 1 and column, row - 1 and row.
    int kc = COL + 1, kr = ROW;
    struct Cell {
        int c, r, level;
        bool switched;
    } cells[] = {
        {kc, kr, 2, true},         {kc - 1, kr, 3, true},     {kc, kr - 1, 1, true},
        {kc - 1, kr - 1, 2, true}, {kc + 1, kr, 2, false},    {kc, kr + 1, 2, false},
        {kc - 2, kr, 2, false},
    };
    for (const Cell& c : cells) s.g.block(c.c, c.r, c.level, 8, 0, {Entry{piece}});
    s.g.block(kc, kr, 4, 8, 0, {Entry{piece}});  // above level + 1: the walk stops
    install(s.g);
    // The key's level is 2, so blocks at levels 1 to 3 qualify. The result 4 is one block in each
    // of the four cells, without the one at level 4.
    int32_t n = world_FindRegion(world_Grid.PolygonFlags, 1, CellKey::Of(kc, kr, 2));
    EXPECT_EQ(n, 4);
    for (const Cell& c : cells) {
        FloorHit hit;
        int32_t p[3];
        // Looking from 100 above each block's own level keeps the level 4 block out: for level 2,
        // 612 + 64 is below 1024. entryOf() looks from above and would find that block instead.
        at(c.c, c.r, 100, c.level * 256 + 100, 100, p);
        world_FloorHeight(world_Grid.PolygonFlags, p, -32000, &hit);
        ASSERT_NE(hit.entry, nullptr);
        EXPECT_EQ((world_Load(hit.entry) & 0xffff) == s.replacement, c.switched) << c.c << "," << c.r;
    }
    // Each record holds its block's own level.
    std::vector<uint32_t> recs(world_RegionTable, world_RegionTable + n);
    EXPECT_NE(std::find(recs.begin(), recs.end(), CellKey::Of(kc - 1, kr, 3).value | 4u << 24), recs.end());
    EXPECT_NE(std::find(recs.begin(), recs.end(), CellKey::Of(kc, kr - 1, 1).value | 4u << 24), recs.end());
}

TEST_F(WorldTest, RestartUndoesMoreSwitchesThanTheOldRingHeld)
{
    SwitchGrid s;
    // A two-step chain (a -> b -> a) and many cells.
    Piece pa = flatPiece(s.flat), pb = flatPiece(s.flat);
    pa.switchable = pb.switchable = true;
    uint32_t a = s.g.piece(pa), b = s.g.piece(pb);
    // Both pieces must be added before either switch is set, since each switch names the other
    // piece.
    s.g.setSwitch(a, Switch{b, 1, 0, 0, 1});
    s.g.setSwitch(b, Switch{a, 1, 0, 0, 1});
    const int entries = 12;
    std::vector<Entry> list(entries, Entry{a});
    for (int c = 2; c < 102; ++c) s.g.block(c, 1, 2, 8, 0, list);
    install(s.g);
    uint32_t out[WORLD_SWITCH_RECORDS_MAX];
    int switched = 0;
    for (uint32_t off = 0; off < world_Grid.wordCount; ++off) {
        // Block heads are picked out by their bits: the field at bit 26 holds 13 for a block of 12
        // entries, and the low 7 bits hold the level. The entries start two words after the head.
        uint32_t w = world_Word(off);
        // Block heads of the cells above: switch every entry twice.
        if (((w >> 26) & 15) == entries + 1 && (w & 0x7f) == 2) {
            for (int e = 0; e < entries; ++e) {
                uint8_t* entry = world_WordAt(off + 2 + e);
                switched += world_SwitchPolygon(world_Grid.PolygonFlags, entry, 1, CellKey{0}, out);
                switched += world_SwitchPolygon(world_Grid.PolygonFlags, entry, 1, CellKey{0}, out);
            }
        }
    }
    // 100 cells * 12 entries * 2 steps = 2400. The sum also shows that the bit test above found
    // the blocks it was meant to find.
    EXPECT_EQ(switched, 2 * 100 * entries);
    world_RestoreSwitches(world_Grid.PolygonFlags);
    // Each entry was already back at a after its two steps, so this checks the order of the undo:
    // newest first goes through b to a, oldest first would end on b.
    for (int c = 2; c < 102; ++c) EXPECT_EQ(entryOf(c, 1), a) << c;
}

TEST_F(WorldTest, SectionDefaultsByLevel)
{
    // cp5 and cp1 go to checkpoint flags 0 and 1. Level 1 follows flag 1 and level 5 follows flag
    // 0, each flag moving the hidden section to another one.
    struct Case {
        uint8_t level, cp5, cp1;
        std::vector<int> hidden;
    } cases[] = {
        {3, 0, 0, {}},
        {8, 0, 0, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23}},
        {1, 0, 0, {1}},
        {1, 0, 1, {0}},
        {5, 0, 0, {1}},
        {5, 1, 0, {2}},
    };
    for (const Case& c : cases) {
        LevelId = c.level;
        CheckpointFlags[0] = c.cp5;
        CheckpointFlags[1] = c.cp1;
        world_ResetSections();
        for (int i = 0; i < 31; ++i) {
            bool hidden = std::find(c.hidden.begin(), c.hidden.end(), i) != c.hidden.end();
            EXPECT_EQ(WorldSections[i], hidden ? 0 : 1) << int(c.level) << " section " << i;
        }
        // The last entry is not a plain 0 or 1 flag: level 8 sets it to 8, which is why the loop
        // above stops before it.
        EXPECT_EQ(WorldSections[31], c.level == 8 ? 8 : 1);
    }
    // SetUp does not touch these globals, so the test puts them back itself.
    LevelId = 0;
    CheckpointFlags[0] = CheckpointFlags[1] = 0;
    world_ResetSections();
    world_HideSection(4);
    // 32 and -1 lie just outside the table and must be ignored, not written.
    world_HideSection(32);
    world_HideSection(-1);
    EXPECT_EQ(WorldSections[4], 0);
    EXPECT_EQ(world_ShowSection(4), 4);
    EXPECT_EQ(WorldSections[4], 1);
}

TEST_F(WorldTest, ViewPlanesAndGridViewMatrix)
{
    TransformMatrix id;
    util_IdentityMatrix(&id);
    ViewPlane planes[WORLD_VIEW_PLANES];
    const float eye[3] = {0, 0, 10};
    world_FrustumPlanes(planes, &id, eye, 222, 1920, 1080, 460, 24);
    // The side planes come from half the width, 960, and the distance 460: r is about 1064.5, so
    // nx is about 0.432 and nz about 0.902. The opposite side has nx negated.
    float r = std::sqrt(960.0f * 960.0f + 460.0f * 460.0f);
    EXPECT_FLOAT_EQ(planes[0].nx, 460.0f / r);
    EXPECT_FLOAT_EQ(planes[0].nz, 960.0f / r);
    EXPECT_FLOAT_EQ(planes[1].nx, -460.0f / r);
    EXPECT_EQ(planes[3].nz, 1.0f);
    // The margin 222 is added to both distances, while the eye's z of 10 changes sign with the
    // normal: 1 + 222 - 10 = 213 here, and 24 + 1 + 222 + 10 = 257 for the plane facing the other
    // way.
    EXPECT_EQ(planes[3].d, 1.0f + 222.0f - 10.0f);
    EXPECT_EQ(planes[5].nz, -1.0f);
    EXPECT_EQ(planes[5].d, 24.0f + 1.0f + 222.0f + 10.0f);

    TransformMatrix cam{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {0, 0, 0}}, v;
    world_MakeViewMatrix(&cam, &v);
    // The rows are the camera's columns 0, 2 and 1 with some signs turned: 1, 4, 7 becomes -1, 4,
    // 7, then 3, 6, 9 becomes 3, -6, -9, and 2, 5, 8 is negated whole. Values are only moved and
    // negated, so a bytewise comparison is exact.
    const float rows[9] = {-1, 4, 7, 3, -6, -9, -2, -5, -8};
    EXPECT_EQ(std::memcmp(v.m, rows, sizeof rows), 0);
}

}  // namespace
