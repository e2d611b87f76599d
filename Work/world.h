// The world grid of the level file: 256 x 256 cells of 256 units holding
// height blocks, shared geometry pieces and free polygons; the floor query,
// switchable pieces with their undo log, the section flags of the level mesh,
// the grid-space view matrix and view planes.
#pragma once

#include <cstdint>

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

// Grid set by the level reader; all null / 0 without a grid chunk.
extern const int32_t* world_GridHeader;
extern uint32_t* world_Words;      // the word area (gameplay's polygon flag words)
extern uint32_t world_WordCount;   // its size in words; every offset is checked against it
extern int32_t world_RowCount;
extern uint8_t* world_PolyInfo;
extern uint8_t* world_PaletteAnchor;
extern uint8_t* world_ExtraVertices;

// Float texture coordinates: u, v of the four pairs of each polygon info.
extern float world_UVTable[WORLD_POLY_INFO_COUNT][8];
extern int32_t WorldSections[WORLD_SECTION_COUNT];
// Flag 31 holds this on the streets level: the level mesh's sections then
// come from the meshes' names.
constexpr int32_t WORLD_SECTIONS_BY_NAME = 8;
// The camera matrix of the view built this frame, kept for the renderer;
// null until a view exists.
extern const TransformMatrix* world_CurrentView;

// The answer of a floor query: pointers into the word area.
struct FloorHit {
    uint32_t* block;    // block head; null when nothing was found
    uint32_t* entry;    // PieceEntry; null for a free polygon
    uint32_t* polygon;  // PiecePolygon (H word) or ObjectPolygon
};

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

// True when words [offset, offset + words) lie inside the word area.
bool world_InArea(int64_t offset, int64_t words = 1);
// The plane record (flag word, packed normal) of a piece polygon's H word or
// of an ObjectPolygon; null when it lies outside the area.
uint32_t* world_PlaneRecord(const uint32_t* polygon);
// The 4.12 normal of a packed plane normal (each 10-bit field times 8).
void world_PlaneNormal(uint32_t packed, int32_t normal[3]);
// The ObjectPolygon of a table index, or null; its corners A, B, C, D.
uint32_t* world_ObjectPolygon(uint32_t index);
void world_ObjectCorners(const uint32_t* polygon, int32_t corners[4][3]);

int32_t world_FloorHeight(uint32_t* base, const int32_t point[3], int32_t floorMin, FloorHit* hit);
int32_t world_PolyHeight(const FixedVec3* corners, uint32_t** polygon, const int32_t point[3]);
uint32_t* world_CellCorners(uint32_t* entry, const int32_t corner[3], uint32_t* base);
uint32_t* world_CellVertices(FloatVector* out, uint32_t* entry, const float corner[3], uint32_t* base,
                             int32_t* count);
uint32_t* world_CellCornersInt(int32_t* out, uint32_t* entry, const int32_t corner[3], uint32_t* base);

int32_t world_SwitchPolygon(uint32_t* base, uint32_t* entry, int32_t power, uint32_t key, uint32_t* out);
int32_t world_FindRegion(uint32_t* base, int32_t power, uint32_t key);
void world_CollectSwitchable(uint32_t key);
int32_t world_TypeMaySwitch();
void world_ResetSwitchLog();
void world_RestoreSwitches(uint32_t* base);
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
// First column, last column, first row, last row; kept from frame to frame.
extern int32_t world_ViewWindow[4];
// The streets level's end latch: set once when the view reaches the end
// zone; the respawn of all actors clears it.
extern int32_t StreetsEndTrigger;
// The grid-space view of this frame.
extern TransformMatrix world_ViewMatrix;
void world_UpdateView(const TransformMatrix* camera);
void world_DrawGrid(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow);

void world_FrustumPlanes(ViewPlane* out, const TransformMatrix* view, const float eye[3], int32_t margin,
                         int32_t width, int32_t height, int32_t focal, int32_t far);
void world_MakeViewMatrix(const TransformMatrix* camera, TransformMatrix* out);
int32_t world_NullQuery();

// Cell key: column bits 0-7, row bits 8-15, level bits 16-23.
inline uint32_t world_CellKey(int32_t column, int32_t row, int32_t level)
{
    return ((uint32_t)column & 0xff) | (((uint32_t)row & 0xff) << 8) | (((uint32_t)level & 0xff) << 16);
}
