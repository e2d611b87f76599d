// Writers of level files and of their world grid, for tests and fixtures.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace levelfile {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& b, uint32_t v);
void put16(Bytes& b, uint16_t v);
void set32(Bytes& b, size_t at, uint32_t v);

// One polygon of a piece: vertex indices A, B, C, D (0..7 box corners,
// 8.. extra vertices) split on B-C.
struct PiecePoly {
    uint32_t plane;  // word offset of its plane record
    int a, b, c, d;
    bool triangle = false;
    bool notFloor = false;
    bool notSolid = false;
    bool hidden = false;
    bool flip = false;  // texture flip: the second row of the uv orders
    uint32_t info = 0;  // polygon info index
};

struct Switch {
    uint32_t replacement = 0;  // word offset of the replacement piece
    uint32_t t1 = 0, t2 = 0, group = 0, kind = 0;
};

struct Piece {
    int height = 1;                 // multiplier 1..16
    std::vector<uint16_t> extra;    // extra vertices (x step, z step, y step)
    std::vector<PiecePoly> polys;
    uint32_t colourFlags = 0;       // bits 21-28 of word 0
    bool switchable = false;
    Switch sw;
};

struct Entry {
    uint32_t piece;       // word offset
    uint32_t colourRun = 0;
};

// Builds the payload of a grid chunk: the GridHeader and the word area.
class GridBuilder {
public:
    explicit GridBuilder(int rows);

    int rows() const { return rows_; }
    // A plane record: packed 10-bit normal fields (x 8 gives 4.12) and flags.
    uint32_t plane(int nx, int ny, int nz, uint32_t flags = 0);
    // Word offset of the piece's word 0.
    uint32_t piece(const Piece& p);
    // Rewrites a piece's switch word (for replacements made afterwards).
    void setSwitch(uint32_t piece, const Switch& s);
    uint32_t objectPolygon(uint32_t plane, uint32_t flags, uint32_t word1, const int16_t heights[4],
                           const int32_t x[4], const int32_t z[4]);
    // Appends a block to a cell (blocks are laid out in call order).
    void block(int column, int row, int baseLevel, int height32, uint32_t info, const std::vector<Entry>& entries);
    void objectBlock(int column, int row, int baseLevel, int height32, uint32_t objectIndex);
    void palette(int index, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
    void polyInfo(int index, uint32_t word0, const uint8_t uv[8]);
    // Vertex colour bytes (palette indices) placed above the palette anchor;
    // answers the run an Entry names them by.
    uint32_t colourRun(const std::vector<uint8_t>& indices);

    // GridHeader + word area; offsets of pieces and planes stay valid.
    Bytes build() const;

    // Where a cell's low corner lies in world space.
    static int32_t cellX0(int column) { return 0x8000 - 256 * column; }
    static int32_t cellZ0(int row) { return 256 * row - 0x7f00; }

private:
    uint32_t alloc(size_t words);
    int rows_;
    std::vector<uint32_t> words_;
    uint32_t paletteAnchor_;  // byte offset
    uint32_t polyInfo_;       // byte offset
    uint32_t extraTable_;     // byte offset
    std::vector<uint16_t> extra_;
    uint32_t objectTable_;    // word offset
    std::vector<uint32_t> objects_;
    std::map<int, std::vector<std::vector<uint32_t>>> cells_;
};

// A chunked level file.
class LevelWriter {
public:
    void chunk(const char tag[9], uint32_t a, uint32_t b, const Bytes& payload);
    // Raw bytes with no chunk structure.
    void raw(const Bytes& bytes);

    void materials(const std::vector<Bytes>& records16);
    void enemies(const std::vector<Bytes>& records);
    void aiScripts(const std::vector<Bytes>& records);
    void names(const std::vector<std::string>& names);
    void map(uint32_t a, uint32_t colour, int32_t x, int32_t z, int32_t y, const int16_t words[4], const Bytes& data);
    // Library records: c and g of each head, items zero.
    void library(const std::vector<std::pair<uint8_t, uint8_t>>& heads);
    void objects(const std::vector<Bytes>& records);
    void counted(const char tag[9], uint32_t count, size_t recordBytes);
    void sized(const char tag[9], const Bytes& payload);
    void dlly(const Bytes& block1024);
    void grid(uint32_t colour, int32_t x, int32_t y, int32_t z, const Bytes& gridPayload);

    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// An enemy placement record (248 bytes) with the stored start position.
Bytes enemyRecord(int32_t type, int32_t sx, int32_t sy, int32_t sz);

// Every field of an enemy placement the game reads.
struct PlacementSpec {
    uint32_t flags = 0;
    uint16_t initialState = 0;
    uint16_t movementMode = 0;
    int32_t health = 100;
    uint16_t travelSpeed = 0;
    int32_t heading = 0;
    int32_t halfSize = 0;        // activation; 0 = at once when awake
    int32_t params[16] = {};     // 0 leash, 2 kind, 4 data part x 5, 6.. distances
    uint16_t links[10] = {};
    int32_t script = 0;          // default script index
    int32_t enemyKind = 0;       // the level's enemy-type entry
    std::string name = "enemy";  // written with a zero when it fits in 16 bytes
    int32_t spawnState = 0;
    int32_t wakeCount = -1;      // -1: the size of wake
    std::vector<uint16_t> wake;  // at most 8 fit the record
    int32_t waypointCount = -1;  // -1: the number of waypoints
    std::vector<std::array<int32_t, 3>> waypoints{{0, 0, 0}};  // 0 is the start
};
// 236 + 16 per waypoint bytes (at least one waypoint).
Bytes placementRecord(const PlacementSpec& spec);
// An AI script record: words a and b, total size.
Bytes aiRecord(int32_t a, int32_t b, size_t size);
// An object definition: value at +20, sub-records as (item count, scale).
Bytes objectRecord(int32_t value20, const std::vector<std::pair<int32_t, int32_t>>& subs, int32_t itemWord);

}  // namespace levelfile
