// The world grid of the level file: 256 x 256 cells of 256 units holding
// height blocks, shared geometry pieces and free polygons; the floor query,
// switchable pieces with their undo log, the section flags of the level mesh,
// the grid-space view matrix and view planes.
//
// The grid is read in place from the loaded level file, whose chunks follow
// each other at their own sizes: the word area may start at any byte, so
// every word is read and written through the byte accessors below and every
// pointer into the area is a byte pointer.
#pragma once

#include <cstdint>

#include "le.h"
#include "types.h"

constexpr int WORLD_COLUMNS = 256;
constexpr int WORLD_MAX_ROWS = 256;
constexpr int WORLD_POLY_INFO_COUNT = 1024;
constexpr int WORLD_POLY_INFO_BYTES = 24;
constexpr int WORLD_PALETTE_COLOURS = 256;
constexpr int WORLD_OBJECT_POLY_WORDS = 9;
constexpr int WORLD_MAX_VERTICES = 8 + 31;
constexpr int WORLD_SECTION_COUNT = 32;
// Capacity of every SwitchRecord output table (callers pass one this large).
constexpr int WORLD_SWITCH_RECORDS_MAX = 1024;
constexpr int32_t WORLD_COLUMN_ORIGIN = 0x8100;  // floor query
constexpr int32_t WORLD_COLUMN_ORIGIN_EDGE = 0x80ff;  // view window, sweeps, switch keys
constexpr int32_t WORLD_ROW_ORIGIN = 0x7f00;

// A little-endian word of the grid at any byte address.
inline uint32_t world_Load(const uint8_t* p) { return le_U32(p); }
inline void world_Store(uint8_t* p, uint32_t v) { le_Put32(p, v); }

// PolygonInfo: 24 bytes per entry, 1,024 entries.
struct PolygonInfo {
    uint8_t bytes[WORLD_POLY_INFO_BYTES];

    // One of the level's four materials (word 0 bits 17-18).
    uint32_t material() const { return (world_Load(bytes) >> 17) & 3; }
    // Texture coordinate pair k (0..3): u then v, as bytes.
    uint8_t u(int k) const { return bytes[4 + 2 * k]; }
    uint8_t v(int k) const { return bytes[5 + 2 * k]; }
};
static_assert(sizeof(PolygonInfo) == WORLD_POLY_INFO_BYTES, "PolygonInfo is 24 bytes");

// GridPalette: 256 colours, colour i being the word at anchor - 4i; vertex
// colour bytes lie above the anchor.
struct GridPalette {
    uint8_t* anchor;

    uint8_t* colourAt(int32_t i) const { return anchor - 4 * i; }
    uint32_t colour(int32_t i) const { return world_Load(colourAt(i)); }
};

// WorldGrid: the grid chunk's payload, installed by the level reader; all
// null / 0 without a grid chunk.
struct WorldGrid {
    const uint8_t* header;  // GridHeader: four signed 32-bit words
    // The word area (the base of every offset). Gameplay reads it as the
    // per-polygon flag words: a polygon's flag word is the word at its plane
    // index, its packed normal the word after.
    uint8_t* PolygonFlags;
    uint32_t wordCount;  // every offset is checked against it
    int32_t rowCount;
    PolygonInfo* polygonInfo;
    GridPalette palette;
    uint8_t* extraVertices;  // 16-bit words
};
extern WorldGrid world_Grid;

// The header word i (0..3); 0 without a grid.
int32_t world_HeaderWord(int32_t i);
// True when words [offset, offset + words) lie inside the word area.
bool world_InArea(int64_t offset, int64_t words = 1);
// The address of a word offset, null outside the area.
uint8_t* world_WordAt(int64_t offset);
// The word at an offset, 0 outside the area.
uint32_t world_Word(int64_t offset);
// The word offset of an address of the area, -1 when it is none.
int64_t world_OffsetOf(const uint8_t* p);

// CellKey: column bits 0-7, row bits 8-15, level (y >> 8, or a block's base
// level) bits 16-23; bits 0-15 index the cell array.
struct CellKey {
    uint32_t value;

    static CellKey Of(int32_t column, int32_t row, int32_t level)
    {
        return CellKey{((uint32_t)column & 0xff) | (((uint32_t)row & 0xff) << 8) | (((uint32_t)level & 0xff) << 16)};
    }
    int32_t column() const { return (int32_t)(value & 0xff); }
    int32_t row() const { return (int32_t)((value >> 8) & 0xff); }
    int32_t level() const { return (int32_t)((value >> 16) & 0xff); }
};

// BlockHead: the first word of a height block.
struct BlockHead {
    uint32_t word;

    int32_t baseLevel() const { return (int32_t)(word & 0x7f); }  // floor base = this x 256
    int32_t height() const { return (int32_t)((word >> 7) & 0x7f); }  // in units of 32
    uint32_t objectPolygon() const { return (word >> 14) & 0xff; }  // with no extra words
    uint32_t extraWords() const { return (word >> 26) & 15; }
    bool last() const { return (word >> 30) & 1; }
};

// BlockInfo: the word after a BlockHead with extra words (an ObjectPolygon's
// second word has the same fields).
struct BlockInfo {
    uint32_t word;

    // The view half-size in cells for a camera standing here; 0 = default.
    int32_t halfSize() const { return (int32_t)((word >> 17) & 31); }
    // The camera zone for a focus standing here.
    int32_t cameraZone() const { return (int32_t)((word >> 24) & 0x7f); }
};

// GridPiece: the two words of a shared piece (the SwitchInfo word in front
// of a switchable one, its PiecePolygon pairs after).
struct GridPiece {
    uint32_t word0, word1;

    uint32_t extraOffset() const { return word0 & 0xffff; }  // 16-bit steps from the extra-vertex table
    int32_t extraCount() const { return (int32_t)((word0 >> 16) & 31); }
    bool colourPresent(int corner) const { return (word0 >> (28 - corner)) & 1; }  // box corners 0..7
    bool switchable() const { return (word0 >> 29) & 1; }
    int32_t heightMultiplier() const { return (int32_t)((word1 >> 15) & 15) + 1; }
};

// PlaneRecord: a polygon's flag word and its packed unit normal.
struct PlaneRecord {
    uint32_t flags;   // bit 15 no floor, bit 17 hidden, others read by gameplay
    uint32_t normal;  // three signed 10-bit fields, each times 8 in 4.12

    void unitNormal(int32_t out[3]) const;
};

// Float texture coordinates: u, v of the four pairs of each polygon info.
extern float world_UVTable[WORLD_POLY_INFO_COUNT][8];
extern int32_t WorldSections[WORLD_SECTION_COUNT];
// Flag 31 holds this on the streets level: the level mesh's sections then
// come from the meshes' names.
constexpr int32_t WORLD_SECTIONS_BY_NAME = 8;
// The camera matrix of the view built this frame, kept for the renderer;
// null until a view exists.
extern const TransformMatrix* world_CurrentView;

// The answer of a floor query: addresses of words of the area.
struct FloorHit {
    uint8_t* block;    // BlockHead; null when nothing was found
    uint8_t* entry;    // PieceEntry; null for a free polygon
    uint8_t* polygon;  // PiecePolygon (H word) or ObjectPolygon
};
// The BlockInfo of a hit's block (the ObjectPolygon's second word for a free
// polygon); false without one.
bool world_HitBlockInfo(const FloorHit& hit, BlockInfo* out);

// Box corners and extra vertices of the last piece built (16-bit x, y, z).
extern FixedVec3 world_CornerTable[WORLD_MAX_VERTICES + 1];
// Output of the region switch.
extern uint32_t world_RegionTable[WORLD_SWITCH_RECORDS_MAX];

// Installs a grid from a grid chunk's payload after its colour and start
// position (the GridHeader); bytes is the chunk's B. Answers 0 when the
// header's offsets do not fit inside the chunk (nothing is installed then).
int32_t world_InstallGrid(uint8_t* header, uint32_t bytes);
void world_ClearGrid();
// Doubles the palette's channels, capped, and reverses their order.
void world_ConvertPalette();

// The plane record of a piece polygon's H word or of an ObjectPolygon;
// false when it lies outside the area.
bool world_PlaneRecord(const uint8_t* polygon, PlaneRecord* out);
// The 4.12 normal of a packed plane normal (each 10-bit field times 8).
void world_PlaneNormal(uint32_t packed, int32_t normal[3]);
// The ObjectPolygon of a table index, or null; its corners A, B, C, D.
uint8_t* world_ObjectPolygon(uint32_t index);
void world_ObjectCorners(const uint8_t* polygon, int32_t corners[4][3]);

int32_t world_FloorHeight(uint8_t* base, const int32_t point[3], int32_t floorMin, FloorHit* hit);
int32_t world_PolyHeight(const FixedVec3* corners, uint8_t** polygon, const int32_t point[3]);
// Each answers the GridPiece's address, null when the piece lies outside.
uint8_t* world_CellCorners(uint8_t* entry, const int32_t corner[3], uint8_t* base);
uint8_t* world_CellVertices(FloatVector* out, uint8_t* entry, const float corner[3], uint8_t* base, int32_t* count);
uint8_t* world_CellCornersInt(int32_t* out, uint8_t* entry, const int32_t corner[3], uint8_t* base);

int32_t world_SwitchPolygon(uint8_t* base, uint8_t* entry, int32_t power, CellKey key, uint32_t* out);
int32_t world_FindRegion(uint8_t* base, int32_t power, CellKey key);
void world_CollectSwitchable(CellKey key);
int32_t world_TypeMaySwitch();
void world_ResetSwitchLog();
void world_RestoreSwitches(uint8_t* base);
// Entries logged since the last reset (each holds its level-start value).
int32_t world_SwitchLogCount();
void world_ConvertUVs();

// Sections outside 0..31 are ignored.
void world_HideSection(int32_t section);
int32_t world_ShowSection(int32_t section);
void world_ResetSections();

// View planes: float normal and distance; signed distance n . p - d.
struct ViewPlane {
    float nx, ny, nz, d;
};
constexpr int WORLD_VIEW_PLANES = 7;
// The cells drawn and looked at around the view; kept from frame to frame.
struct ViewWindow {
    int32_t firstColumn, lastColumn, firstRow, lastRow;
};
extern ViewWindow world_ViewWindow;
// The streets level's end latch: set once when the view reaches the end
// zone; the respawn of all actors clears it.
extern int32_t StreetsEndTrigger;
// The grid-space view of this frame.
extern TransformMatrix world_ViewMatrix;
void world_UpdateView(const TransformMatrix* camera);
// Where a level's mesh stands: its origin in cells and its scale (all zero
// for a level without a mesh view).
void world_LevelMeshView(int32_t level, float origin[3], float scale[3]);
void world_DrawGrid(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow);

void world_FrustumPlanes(ViewPlane* out, const TransformMatrix* view, const float eye[3], int32_t margin,
                         int32_t width, int32_t height, int32_t focal, int32_t far);
void world_MakeViewMatrix(const TransformMatrix* camera, TransformMatrix* out);
int32_t world_NullQuery();
