#include "world.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "camera.h"
#include "collide.h"
#include "body.h"
#include "matrix.h"
#include "wHook.h"
#include "game.h"
#include "levelfile.h"
#include "maths.h"
#include "powerup.h"

const int32_t* world_GridHeader;
uint32_t* world_Words;
uint32_t world_WordCount;
int32_t world_RowCount;
uint8_t* world_PolyInfo;
uint8_t* world_PaletteAnchor;
uint8_t* world_ExtraVertices;
float world_UVTable[WORLD_POLY_INFO_COUNT][8];
int32_t WorldSections[WORLD_SECTION_COUNT];
FixedVec3 world_CornerTable[WORLD_MAX_VERTICES + 1];
uint32_t world_RegionTable[WORLD_SWITCH_RECORDS_MAX];

namespace {

// Bytes of the word area.
uint64_t g_areaBytes;

// The switch log keeps each switched entry's level-start value once, so a
// restart undoes every switch of the level however many there were.
struct LogSlot {
    uint32_t offset;
    int32_t old;
};
std::vector<LogSlot>* g_log;
std::unordered_set<uint32_t>* g_logged;

std::vector<LogSlot>& switchLog()
{
    if (!g_log) g_log = new std::vector<LogSlot>();
    return *g_log;
}
std::unordered_set<uint32_t>& loggedSet()
{
    if (!g_logged) g_logged = new std::unordered_set<uint32_t>();
    return *g_logged;
}

inline bool inArea(int64_t off, int64_t words = 1)
{
    return world_Words && off >= 0 && words >= 0 && (uint64_t)(off + words) <= world_WordCount;
}

inline int64_t offsetOf(const uint32_t* p) { return p - world_Words; }

inline bool onGrid(int32_t column, int32_t row)
{
    return column >= 0 && column < WORLD_COLUMNS && row >= 0 && row < world_RowCount;
}

inline int16_t rd16(const uint8_t* p)
{
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline uint16_t rdu16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline int32_t rd32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

struct V {
    int32_t x, y, z;
};

// (b - a) x (p - a) in the xz plane.
inline int32_t edgeCross(const V& a, const V& b, int32_t px, int32_t pz)
{
    return wrap_Sub32(wrap_Mul32(wrap_Sub32(b.x, a.x), wrap_Sub32(pz, a.z)),
                      wrap_Mul32(wrap_Sub32(b.z, a.z), wrap_Sub32(px, a.x)));
}

// The 4.12 normal of a plane record: three signed 10-bit fields times 8.
inline void planeNormal(uint32_t packed, int32_t* nx, int32_t* ny, int32_t* nz)
{
    *nx = ((int32_t)(packed << 22) >> 22) * 8;
    *ny = ((int32_t)(packed << 12) >> 22) * 8;
    *nz = ((int32_t)(packed << 2) >> 22) * 8;
}

// Containment in the quad or triangle A, B, C, D split on B-C, and the plane
// height there; false when the point is outside or the plane is vertical.
bool polygonHeight(const V& A, const V& B, const V& C, const V& D, bool triangle, uint32_t planeOff,
                   const int32_t p[3], int32_t* height)
{
    int32_t px = p[0], pz = p[2];
    if (edgeCross(B, C, px, pz) >= 0) {
        if (edgeCross(A, B, px, pz) < 0 || edgeCross(C, A, px, pz) < 0) return false;
    } else {
        if (triangle) return false;
        if (edgeCross(D, C, px, pz) < 0 || edgeCross(B, D, px, pz) < 0) return false;
    }
    if (!inArea(planeOff, 2)) return false;
    int32_t nx, ny, nz;
    planeNormal(world_Words[planeOff + 1], &nx, &ny, &nz);
    if (ny == 0) return false;
    int32_t num = wrap_Add32(wrap_Mul32(nx, wrap_Sub32(B.x, px)), wrap_Mul32(nz, wrap_Sub32(B.z, pz)));
    *height = wrap_Add32(B.y, wrap_Div32(num, ny));
    return true;
}

// The piece of an entry and its extra vertices' location, checked against
// the area; null when anything lies outside it.
uint32_t* pieceOf(const uint32_t* entry, uint32_t* w0, uint32_t* w1, const uint8_t** extra, int32_t* count)
{
    int64_t e = offsetOf(entry);
    if (!inArea(e)) return nullptr;
    uint32_t piece = *entry & 0xffff;
    if (!inArea(piece, 2)) return nullptr;
    *w0 = world_Words[piece];
    *w1 = world_Words[piece + 1];
    *count = (int32_t)((*w0 >> 16) & 31);
    const uint8_t* area = (const uint8_t*)world_Words;
    int64_t start = (world_ExtraVertices - area) + 2 * (int64_t)(*w0 & 0xffff);
    if (!world_ExtraVertices || start < 0 || (uint64_t)(start + 2 * *count) > g_areaBytes) return nullptr;
    *extra = area + start;
    return world_Words + piece;
}

struct PieceCorners {
    int32_t x0, y0, z0, h;
};

// Vertex k of a piece placed at a cell corner.
template <typename T>
void pieceVertex(const PieceCorners& c, const uint8_t* extra, int k, T* x, T* y, T* z)
{
    static const int32_t dx[4] = {256, 0, 256, 0};
    static const int32_t dz[4] = {0, 0, 256, 256};
    if (k < 8) {
        *x = (T)(c.x0 + dx[k & 3]);
        *z = (T)(c.z0 + dz[k & 3]);
        *y = (T)(k < 4 ? c.y0 : c.y0 + 256 * c.h);
    } else {
        uint32_t s = rdu16(extra + 2 * (k - 8));
        *x = (T)(c.x0 + 256 - 16 * (int32_t)(s & 31));
        *z = (T)(c.z0 + 16 * (int32_t)((s >> 5) & 31));
        *y = (T)(c.y0 + 8 * c.h * (int32_t)((s >> 10) & 63));
    }
}

void emitRecord(uint32_t* out, int32_t* count, uint32_t key, uint32_t info)
{
    if (*count < 0 || *count >= WORLD_SWITCH_RECORDS_MAX) return;
    out[(*count)++] = (key & 0xffffff) | (((info >> 25) & 15) << 24);
}

void logAndSwitch(uint32_t entryOff, uint32_t info)
{
    uint32_t& entry = world_Words[entryOff];
    if (loggedSet().insert(entryOff).second)
        switchLog().push_back(LogSlot{entryOff, (int32_t)(int16_t)(entry & 0xffff)});
    entry = (entry & 0xffff0000u) | (info & 0xffff);
}

// The SwitchInfo of an entry's piece when the piece is switchable.
bool switchInfoOf(uint32_t entryOff, uint32_t* info)
{
    if (!inArea(entryOff)) return false;
    uint32_t piece = world_Words[entryOff] & 0xffff;
    if (piece == 0 || !inArea(piece - 1, 2)) return false;
    if (!(world_Words[piece] & (1u << 29))) return false;
    *info = world_Words[piece - 1];
    return true;
}

bool reachesThreshold(uint32_t info, int32_t power)
{
    int32_t t1 = (int32_t)((info >> 16) & 3), t2 = (int32_t)((info >> 18) & 15);
    return (t1 != 0 && t1 <= (power & 3)) || (t2 != 0 && t2 <= (power >> 2)) || world_TypeMaySwitch();
}

// The state of one spread.
struct Spread {
    uint32_t group = 0;
    uint32_t level = 0;
    uint32_t* out = nullptr;
    int32_t* count = nullptr;
    std::unordered_set<uint32_t> switched;  // each entry switches once per spread
};
Spread* g_spread;

// Calls fn(blockOffset, head, entryOffset) for every entry of a cell.
template <typename Fn>
void forEachEntry(int32_t column, int32_t row, Fn fn)
{
    uint32_t cell = world_Words[column + WORLD_COLUMNS * row];
    if ((int32_t)cell >= 0) return;
    int64_t off = cell & 0x1ffff;
    for (;;) {
        if (!inArea(off)) return;
        uint32_t head = world_Words[off];
        uint32_t n = (head >> 26) & 15;
        if (!inArea(off, 1 + n)) return;
        if (n > 0) {
            for (int64_t e = off + 2; e <= off + n; e += 1 + (world_Words[e] >> 30))
                if (!fn(off, head, (uint32_t)e)) return;
        } else if (!fn(off, head, UINT32_MAX)) {
            return;
        }
        if (head & (1u << 30)) return;
        off += 1 + n;
    }
}

// Switches the entries of the spread's group in one cell; true when any did.
bool spreadCell(int32_t column, int32_t row)
{
    Spread& s = *g_spread;
    bool any = false;
    forEachEntry(column, row, [&](int64_t, uint32_t, uint32_t e) {
        uint32_t info;
        if (e == UINT32_MAX || !switchInfoOf(e, &info)) return true;
        if (((info >> 22) & 7) != s.group || s.switched.count(e)) return true;
        s.switched.insert(e);
        logAndSwitch(e, info);
        emitRecord(s.out, s.count, world_CellKey(column, row, (int32_t)s.level), info);
        any = true;
        return true;
    });
    return any;
}

// The four neighbours in spreading order: row - 1, column + 1, row + 1, column - 1.
const int kNeighbour[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

// Spreads from a cell to its neighbours, depth first in the order above,
// without recursion.
void spreadFrom(int32_t column, int32_t row)
{
    struct Frame {
        int32_t column, row, dir;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{column, row, 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.dir == 4) {
            stack.pop_back();
            continue;
        }
        int d = top.dir++;
        int32_t c = top.column + kNeighbour[d][0], r = top.row + kNeighbour[d][1];
        if (onGrid(c, r) && spreadCell(c, r)) stack.push_back(Frame{c, r, 0});
    }
}

// Steps 2-5 of a switch for one entry whose piece is switchable.
bool switchOne(uint32_t entryOff, uint32_t info, int32_t power, uint32_t key, uint32_t* out, int32_t* count,
               std::unordered_set<uint32_t>* switched)
{
    if (!reachesThreshold(info, power)) return false;
    switched->insert(entryOff);
    logAndSwitch(entryOff, info);
    emitRecord(out, count, key, info);
    uint32_t group = (info >> 22) & 7;
    if (group != 0) {
        Spread s;
        s.group = group;
        s.level = (key >> 16) & 0xff;
        s.out = out;
        s.count = count;
        s.switched.swap(*switched);
        Spread* saved = g_spread;
        g_spread = &s;
        spreadFrom((int32_t)(key & 0xff), (int32_t)((key >> 8) & 0xff));
        g_spread = saved;
        switched->swap(s.switched);
    }
    return true;
}

}  // namespace

// ---- grid installation ------------------------------------------------------------

void world_ClearGrid()
{
    world_GridHeader = nullptr;
    world_Words = nullptr;
    world_WordCount = 0;
    world_RowCount = 0;
    world_PolyInfo = nullptr;
    world_PaletteAnchor = nullptr;
    world_ExtraVertices = nullptr;
    g_areaBytes = 0;
}

int32_t world_InstallGrid(uint8_t* header, uint32_t bytes)
{
    if (bytes < 16 || ((uintptr_t)header & 3) != 0) return 0;
    int32_t h[4];
    for (int i = 0; i < 4; ++i) h[i] = rd32(header + 4 * i);
    uint64_t area = (uint64_t)(bytes - 16) & ~3ull;
    int64_t rows = h[2] >> 10;
    if (h[1] < 0 || (uint64_t)h[1] + WORLD_POLY_INFO_COUNT * WORLD_POLY_INFO_BYTES > area) return 0;
    if (h[2] < 4 * (WORLD_PALETTE_COLOURS - 1) || (uint64_t)h[2] + 4 > area) return 0;
    if (rows > WORLD_MAX_ROWS || (uint64_t)rows * 1024 > area) return 0;
    int64_t extra = h[3] & ~3;
    if (extra < 0 || (uint64_t)extra > area) return 0;
    uint8_t* base = header + 16;
    world_GridHeader = (const int32_t*)header;
    world_Words = (uint32_t*)base;
    world_WordCount = (uint32_t)(area / 4);
    world_RowCount = (int32_t)rows;
    world_PolyInfo = base + h[1];
    world_PaletteAnchor = base + h[2];
    world_ExtraVertices = base + extra;
    g_areaBytes = area;
    return 1;
}

void world_ConvertPalette()
{
    if (!world_PaletteAnchor) return;
    for (int i = 0; i < WORLD_PALETTE_COLOURS; ++i) {
        uint8_t* c = world_PaletteAnchor - 4 * i;
        auto dbl = [](uint8_t b) { return (uint8_t)(b >= 128 ? 255 : 2 * b); };
        uint8_t r = dbl(c[0]), g = dbl(c[1]), b = dbl(c[2]);
        c[0] = b;
        c[1] = g;
        c[2] = r;
        c[3] = 0;
    }
}

void world_ConvertUVs()
{
    for (int i = 0; i < WORLD_POLY_INFO_COUNT; ++i) {
        for (int k = 0; k < 4; ++k) {
            float u = 0.0f, v = 0.0f;
            if (world_PolyInfo) {
                const uint8_t* p = world_PolyInfo + WORLD_POLY_INFO_BYTES * i + 4 + 2 * k;
                u = (float)p[0] / 256.0f;
                v = 1.0f - (float)p[1] / 256.0f;
            }
            world_UVTable[i][2 * k] = u;
            world_UVTable[i][2 * k + 1] = v;
        }
    }
}

bool world_InArea(int64_t offset, int64_t words) { return inArea(offset, words); }

uint32_t* world_PlaneRecord(const uint32_t* polygon)
{
    if (!polygon || !inArea(offsetOf(polygon))) return nullptr;
    uint32_t off = *polygon & 0x1ffff;
    return inArea(off, 2) ? world_Words + off : nullptr;
}

void world_PlaneNormal(uint32_t packed, int32_t normal[3]) { planeNormal(packed, &normal[0], &normal[1], &normal[2]); }

uint32_t* world_ObjectPolygon(uint32_t index)
{
    if (!world_GridHeader) return nullptr;
    int64_t off = (int64_t)(world_GridHeader[0] >> 11) + (int64_t)WORLD_OBJECT_POLY_WORDS * index;
    return inArea(off, WORLD_OBJECT_POLY_WORDS) ? world_Words + off : nullptr;
}

void world_ObjectCorners(const uint32_t* polygon, int32_t c[4][3])
{
    const uint8_t* b = (const uint8_t*)polygon;
    for (int k = 0; k < 4; ++k) {
        c[k][0] = WORLD_COLUMN_ORIGIN - (int32_t)rdu16(b + 20 + 4 * k);
        c[k][1] = rd16(b + 12 + 2 * k);
        c[k][2] = (int32_t)rdu16(b + 22 + 4 * k) - WORLD_ROW_ORIGIN;
    }
}

// ---- floor query ----------------------------------------------------------------------

uint32_t* world_CellCorners(uint32_t* entry, const int32_t corner[3], uint32_t* base)
{
    uint32_t w0, w1;
    const uint8_t* extra;
    int32_t count;
    uint32_t* piece = pieceOf(entry, &w0, &w1, &extra, &count);
    if (!piece) return nullptr;
    PieceCorners c{corner[0], corner[1], corner[2], (int32_t)((w1 >> 15) & 15) + 1};
    for (int k = 0; k < 8 + count; ++k) {
        int32_t x, y, z;
        pieceVertex(c, extra, k, &x, &y, &z);
        world_CornerTable[k] = FixedVec3{wrap_To16(x), wrap_To16(y), wrap_To16(z), 0};
    }
    return piece;
}

uint32_t* world_CellCornersInt(int32_t* out, uint32_t* entry, const int32_t corner[3], uint32_t* base)
{
    uint32_t w0, w1;
    const uint8_t* extra;
    int32_t count;
    uint32_t* piece = pieceOf(entry, &w0, &w1, &extra, &count);
    if (!piece) return nullptr;
    PieceCorners c{corner[0], corner[1], corner[2], (int32_t)((w1 >> 15) & 15) + 1};
    for (int k = 0; k < 8 + count; ++k) pieceVertex(c, extra, k, &out[3 * k], &out[3 * k + 1], &out[3 * k + 2]);
    return piece;
}

uint32_t* world_CellVertices(FloatVector* out, uint32_t* entry, const float corner[3], uint32_t* base,
                             int32_t* count)
{
    uint32_t w0, w1;
    const uint8_t* extra;
    int32_t n;
    uint32_t* piece = pieceOf(entry, &w0, &w1, &extra, &n);
    if (!piece) {
        if (count) *count = 0;
        return nullptr;
    }
    float h = (float)(((w1 >> 15) & 15) + 1);
    static const float dx[4] = {256, 0, 256, 0};
    static const float dz[4] = {0, 0, 256, 256};
    for (int k = 0; k < 8; ++k)
        out[k] = FloatVector{corner[0] + dx[k & 3], k < 4 ? corner[1] : corner[1] + 256.0f * h, corner[2] + dz[k & 3]};
    for (int k = 0; k < n; ++k) {
        uint32_t s = rdu16(extra + 2 * k);
        out[8 + k] = FloatVector{corner[0] + 256.0f - 16.0f * (float)(s & 31),
                                 corner[1] + 8.0f * h * (float)((s >> 10) & 63),
                                 corner[2] + 16.0f * (float)((s >> 5) & 31)};
    }
    if (count) *count = 8 + n;
    return piece;
}

int32_t world_PolyHeight(const FixedVec3* corners, uint32_t** polygon, const int32_t point[3])
{
    int32_t best = INT_MIN;
    uint32_t* winner = nullptr;
    for (uint32_t* poly = *polygon;; poly += 2) {
        if (!inArea(offsetOf(poly), 2)) break;
        uint32_t H = poly[0], I = poly[1];
        if (!(I & (1u << 29))) {
            V v[4];
            for (int k = 0; k < 4; ++k) {
                const FixedVec3& c = corners[(I >> (5 * k)) & 31];
                v[k] = V{c.x, c.y, c.z};
            }
            int32_t h;
            if (polygonHeight(v[0], v[1], v[2], v[3], (I >> 20) & 1, H & 0x1ffff, point, &h) && h > best) {
                best = h;
                winner = poly;
            }
        }
        if (H & 0xc0000000u) break;
    }
    if (winner) *polygon = winner;
    return best;
}

namespace {
// Height of a free polygon at the point; false when it gives none.
bool objectPolygonHeight(uint32_t index, const int32_t point[3], int32_t* height, uint32_t** polygon)
{
    uint32_t* op = world_ObjectPolygon(index);
    if (!op || (op[0] & (1u << 30))) return false;
    int32_t c[4][3];
    world_ObjectCorners(op, c);
    V v[4];
    for (int k = 0; k < 4; ++k) v[k] = V{c[k][0], c[k][1], c[k][2]};
    if (!polygonHeight(v[0], v[1], v[2], v[3], false, op[0] & 0x1ffff, point, height)) return false;
    *polygon = op;
    return true;
}
}  // namespace

int32_t world_FloorHeight(uint32_t* base, const int32_t point[3], int32_t floorMin, FloorHit* hit)
{
    hit->block = hit->entry = hit->polygon = nullptr;
    if (!base || base != world_Words) return 0;
    int32_t column = wrap_Sub32(WORLD_COLUMN_ORIGIN, point[0]) >> 8;
    int32_t row = wrap_Add32(point[2], WORLD_ROW_ORIGIN) >> 8;
    if (!onGrid(column, row)) return 0;
    uint32_t cell = base[column + WORLD_COLUMNS * row];
    if ((int32_t)cell >= 0) return 0;
    int32_t ceiling = wrap_Add32(point[1], 64);
    int32_t best = floorMin;
    int32_t corner[3] = {wrap_Sub32(point[0], 1) & ~255, 0, point[2] & ~255};
    int64_t off = cell & 0x1ffff;
    for (;;) {
        if (!inArea(off)) break;
        uint32_t head = base[off];
        uint32_t n = (head >> 26) & 15;
        if (!inArea(off, 1 + n)) break;
        if (n > 0) {
            corner[1] = (int32_t)(head & 0x7f) * 256;
            for (int64_t e = off + 2; e <= off + n; e += 1 + (base[e] >> 30)) {
                uint32_t* piece = world_CellCorners(base + e, corner, base);
                if (!piece) continue;
                uint32_t* poly = piece + 2;
                int32_t h = world_PolyHeight(world_CornerTable, &poly, point);
                if (h > best && h < ceiling) {
                    best = h;
                    *hit = FloorHit{base + off, base + e, poly};
                }
            }
        } else {
            int32_t h;
            uint32_t* op;
            if (objectPolygonHeight((head >> 14) & 0xff, point, &h, &op) && h > best && h < ceiling) {
                best = h;
                *hit = FloorHit{base + off, nullptr, op};
            }
        }
        if (head & (1u << 30)) break;
        off += 1 + n;
    }
    return best;
}

// ---- switches ---------------------------------------------------------------------------

int32_t world_TypeMaySwitch()
{
    const ActorRecord* a = level_Data ? level_Data->player1 : nullptr;
    if (!a) return 0;
    const uint8_t* link = actor_GetModelLink(a);
    switch (actor_GetType(a)) {
    case 15: case 17: case 22: case 26: case 36: case 49: case 51: case 53: case 79:
        return link && *link != 0;
    case 30:
        return link != nullptr;
    default:
        return 0;
    }
}

int32_t world_SwitchPolygon(uint32_t* base, uint32_t* entry, int32_t power, uint32_t key, uint32_t* out)
{
    if (!base || base != world_Words || !entry || !out) return 0;
    int64_t e = offsetOf(entry);
    uint32_t info;
    if (!inArea(e) || !switchInfoOf((uint32_t)e, &info)) return 0;
    int32_t count = 0;
    std::unordered_set<uint32_t> switched;
    switchOne((uint32_t)e, info, power, key, out, &count, &switched);
    return count;
}

void world_CollectSwitchable(uint32_t key)
{
    if (!g_spread || !world_Words) return;
    int32_t column = (int32_t)(key & 0xff), row = (int32_t)((key >> 8) & 0xff);
    if (onGrid(column, row) && spreadCell(column, row)) spreadFrom(column, row);
}

int32_t world_FindRegion(uint32_t* base, int32_t power, uint32_t key)
{
    if (!base || base != world_Words) return 0;
    int32_t column = (int32_t)(key & 0xff), row = (int32_t)((key >> 8) & 0xff), level = (int32_t)((key >> 16) & 0xff);
    int32_t count = 0;
    std::unordered_set<uint32_t> switched;
    for (int32_t r = row - 1; r <= row; ++r) {
        for (int32_t c = column - 1; c <= column; ++c) {
            if (!onGrid(c, r)) continue;
            std::vector<std::pair<uint32_t, uint32_t>> candidates;  // entry, block level
            forEachEntry(c, r, [&](int64_t, uint32_t head, uint32_t ent) {
                int32_t bl = (int32_t)(head & 0x7f);
                if (bl < level - 1) return true;
                if (bl > level + 1) return false;
                if (ent != UINT32_MAX) candidates.emplace_back(ent, (uint32_t)bl);
                return true;
            });
            for (auto& cand : candidates) {
                uint32_t info;
                if (switched.count(cand.first) || !switchInfoOf(cand.first, &info)) continue;
                switchOne(cand.first, info, power, world_CellKey(c, r, (int32_t)cand.second), world_RegionTable, &count,
                          &switched);
            }
        }
    }
    return count;
}

void world_ResetSwitchLog()
{
    switchLog().clear();
    loggedSet().clear();
}

void world_RestoreSwitches(uint32_t* base)
{
    std::vector<LogSlot>& log = switchLog();
    if (base && base == world_Words) {
        for (auto it = log.rbegin(); it != log.rend(); ++it) {
            if (!inArea(it->offset)) continue;
            uint32_t& entry = world_Words[it->offset];
            entry = (entry & 0xffff0000u) | ((uint32_t)it->old & 0xffff);
        }
    }
    world_ResetSwitchLog();
}

int32_t world_SwitchLogCount() { return (int32_t)switchLog().size(); }

// ---- sections ---------------------------------------------------------------------------

void world_HideSection(int32_t section)
{
    if (section >= 0 && section < WORLD_SECTION_COUNT) WorldSections[section] = 0;
}

int32_t world_ShowSection(int32_t section)
{
    if (section >= 0 && section < WORLD_SECTION_COUNT) WorldSections[section] = 1;
    return section;
}

void world_ResetSections()
{
    for (int32_t& s : WorldSections) s = 1;
    switch (LevelId) {
    case 8:
        WorldSections[31] = WORLD_SECTIONS_BY_NAME;
        for (int i = 1; i <= 23; i += 2) WorldSections[i] = 0;
        break;
    case 1:
        if (CheckpointFlags[1]) {
            WorldSections[1] = 1;
            WorldSections[0] = 0;
        } else {
            WorldSections[0] = 1;
            WorldSections[1] = 0;
        }
        break;
    case 5:
        if (CheckpointFlags[0])
            WorldSections[2] = 0;
        else
            WorldSections[1] = 0;
        break;
    default:
        break;
    }
}

// ---- view -----------------------------------------------------------------------------------

void world_FrustumPlanes(ViewPlane* out, const TransformMatrix* view, const float eye[3], int32_t margin,
                         int32_t width, int32_t height, int32_t focal, int32_t far)
{
    float w = (float)width / 2.0f, k = (float)height / 2.0f, f = (float)focal;
    float r = std::sqrt(w * w + f * f), s = std::sqrt(k * k + f * f);
    const float* r0 = view->m[0];
    const float* r1 = view->m[1];
    const float* r2 = view->m[2];
    float n[WORLD_VIEW_PLANES][3];
    for (int i = 0; i < 3; ++i) {
        n[0][i] = (f / r) * r0[i] + (w / r) * r2[i];
        n[1][i] = (w / r) * r2[i] - (f / r) * r0[i];
        n[2][i] = (k / s) * r2[i] + (f / s) * r1[i];
        n[3][i] = r2[i];
        n[4][i] = (k / s) * r2[i] - (f / s) * r1[i];
        n[5][i] = -r2[i];
        n[6][i] = r2[i];
    }
    float m = (float)margin;
    for (int p = 0; p < WORLD_VIEW_PLANES; ++p) {
        float dot = n[p][0] * eye[0] + n[p][1] * eye[1] + n[p][2] * eye[2];
        float rdot = r2[0] * eye[0] + r2[1] * eye[1] + r2[2] * eye[2];
        out[p].nx = n[p][0];
        out[p].ny = n[p][1];
        out[p].nz = n[p][2];
        out[p].d = p == 5 ? (float)far + 1.0f + m + rdot : 1.0f + m - dot;
    }
}

void world_MakeViewMatrix(const TransformMatrix* camera, TransformMatrix* out)
{
    float s[9];
    std::memcpy(s, camera->m, sizeof s);
    float rows[9] = {-s[0], s[3], s[6], s[2], -s[5], -s[8], -s[1], -s[4], -s[7]};
    std::memcpy(out->m, rows, sizeof rows);
    int32_t eye[3] = {0, 0, 0};
    camera_GetEye(eye);
    out->t[0] = wrap_Sub32(WORLD_COLUMN_ORIGIN, eye[0]);
    out->t[1] = wrap_Add32(eye[2], WORLD_ROW_ORIGIN);
    out->t[2] = eye[1];
}

int32_t world_NullQuery() { return 0; }

// ---- view window, view matrix and grid drawing ------------------------------------------

int32_t world_ViewWindow[4];
int32_t StreetsEndTrigger;
TransformMatrix world_ViewMatrix;
const TransformMatrix* world_CurrentView;

namespace {

struct LevelView {
    float origin[3];
    float scale[3];
};

const LevelView& levelView(int level)
{
    static const LevelView none{{0, 0, 0}, {0, 0, 0}};
    static const LevelView common{{1.0f, -0.5f, 0}, {256, 256, 256}};
    static const LevelView views[] = {
        none,                                                 // 0
        common,                                               // 1
        {{0, -0.5f, 1.0f}, {256, 256, 256}},                  // 2
        common,                                               // 3
        {{97.6f, 17.7f, -13.15f}, {283.4f, 283.4f, 283.4f}},  // 4
        common,                                               // 5
        {{128.5f, 61.7f, 2.5f}, {-256, -256, 256}},           // 6
        {{-224.3f, 9.2f, 5.6f}, {256, 256, 256}},             // 7
        common, common,                                       // 8, 9
        {{105.5f, 15.15f, -8.0f}, {256, 256, 256}},           // 10
        common, common, common, common,                       // 11-14
        {{1.0f, -0.5f, 0}, {256, -256, 256}},                 // 15
        common, common, common, common, common,               // 16-20
        common, common, common, common, common,               // 21-25
    };
    return level >= 0 && level < (int)(sizeof views / sizeof views[0]) ? views[level] : none;
}

inline int32_t viewColumn(int32_t x) { return wrap_Sub32(WORLD_COLUMN_ORIGIN_EDGE, x) >> 8; }
inline int32_t viewRow(int32_t z) { return wrap_Add32(z, WORLD_ROW_ORIGIN) >> 8; }

// The view half-size a floor gives a camera standing on it (6 by default).
int32_t floorHalfSize(const FloorHit& hit)
{
    if (!hit.block || !inArea(offsetOf(hit.block))) return 6;
    uint32_t n = (hit.block[0] >> 26) & 15;
    const uint32_t* info = n > 0 ? hit.block + 1 : hit.polygon ? hit.polygon + 1 : nullptr;
    if (!info || !inArea(offsetOf(info))) return 6;
    int32_t a = (int32_t)((*info >> 17) & 31);
    return a ? a : 6;
}

void windowAround(int32_t column, int32_t row, int32_t a)
{
    world_ViewWindow[0] = column - a;
    world_ViewWindow[1] = column + a;
    world_ViewWindow[2] = row - a;
    world_ViewWindow[3] = row + a;
}

void widenWindow(int32_t column, int32_t row, int32_t a)
{
    if (column - a < world_ViewWindow[0]) world_ViewWindow[0] = column - a;
    if (column + a > world_ViewWindow[1]) world_ViewWindow[1] = column + a;
    if (row - a < world_ViewWindow[2]) world_ViewWindow[2] = row - a;
    if (row + a > world_ViewWindow[3]) world_ViewWindow[3] = row + a;
}

bool playerActive(const ActorRecord* a) { return actor_InPlay(a); }

}  // namespace

void world_UpdateView(const TransformMatrix* camera)
{
    LevelRecord& L = *level_Data;
    int32_t level = game_Record.ActiveLevelId;
    int32_t* w = world_ViewWindow;
    const CameraZone& zone = L.zones[(uint16_t)L.currentZone < CAMERA_ZONE_COUNT ? L.currentZone : 0];

    // 1. The window.
    if (zone.flags & ZONE_CUTSCENE) {
        FloorHit hit{};
        int32_t p[3] = {zone.x, zone.y, zone.z};
        collide_GroundProbe(p, nullptr, &hit, PROBE_GRID_ONLY);
        windowAround(viewColumn(zone.x), viewRow(zone.z), hit.block ? floorHalfSize(hit) : 16);
    } else if (game_Record.PlayerCount == 2 && level != 12) {
        ActorRecord* players[2] = {L.player1, L.player2};
        bool active[2] = {playerActive(players[0]), playerActive(players[1])};
        if (active[0] || active[1]) {
            const BodyRecord* start = body_OfActor(players[active[0] ? 0 : 1]);
            if (start) windowAround(viewColumn(start->positionInt.x), viewRow(start->positionInt.z), 0);
            for (int i = 0; i < 2; ++i) {
                const BodyRecord* b = active[i] ? body_OfActor(players[i]) : nullptr;
                if (b && b->standing.block)
                    widenWindow(viewColumn(b->positionInt.x), viewRow(b->positionInt.z), floorHalfSize(b->standing));
            }
        }
    } else {
        FloorHit hit{};
        collide_GroundProbe(L.cameraFocus, nullptr, &hit, PROBE_GRID_ONLY);
        if (playerActive(L.player1)) {
            const BodyRecord* b = body_OfActor(L.player1);
            int32_t a = b && b->standing.block ? floorHalfSize(b->standing) : hit.block ? floorHalfSize(hit) : 6;
            windowAround(viewColumn(L.cameraFocus[0]), viewRow(L.cameraFocus[2]), a);
        }
    }

    // 2. The streets run in row bands; elsewhere the last column and row widen.
    if (level == 8) {
        int32_t fr = viewRow(L.cameraFocus[2]);
        int32_t first = fr < 48 ? 25 : fr < 80 ? 57 : fr < 112 ? 89 : 121;
        w[2] = first;
        w[3] = first + 15;
        w[0] = viewColumn(StreetsScrollPoint);
        w[1] = w[0] + 48;
        int32_t height = L.cameraFocus[1] >> 8, fc = viewColumn(L.cameraFocus[0]);
        if (height >= 15 && height <= 19 && fc > 76 && fr >= 119 && fr <= 137 && !StreetsEndTrigger) {
            StreetsEndTrigger = 1;
            SecretBits[99 >> 3] |= (uint8_t)(1u << (99 & 7));
        }
        if (SecretBits[99 >> 3] & (1u << (99 & 7))) {
            w[2] -= 5;
            w[3] += 5;
        }
    } else {
        w[1] += 1;
        w[3] += 1;
    }

    // 3. At most the draw radius either side of the middle.
    int32_t r = game_Record.ViewCellLimit;
    for (int axis = 0; axis < 4; axis += 2) {
        if (w[axis + 1] - w[axis] > 2 * r) {
            int32_t mid = (w[axis] + w[axis + 1]) / 2;
            w[axis] = mid - r;
            w[axis + 1] = mid + r;
        }
    }

    // 4. The view matrix: the camera with its first column negated, placed at
    // the eye moved by the level's origin.
    const LevelView& lv = levelView(level);
    TransformMatrix& v = world_ViewMatrix;
    std::memcpy(v.m, camera->m, sizeof v.m);
    for (int i = 0; i < 3; ++i) v.m[i][0] = -v.m[i][0];
    int32_t eye[3] = {0, 0, 0};
    camera_GetEye(eye);
    float a = (float)eye[0] - 256.0f * lv.origin[0];
    float b = (float)eye[1] + 512.0f * lv.origin[1];
    float c = (float)eye[2] + 256.0f * lv.origin[2];
    for (int i = 0; i < 3; ++i) v.t[i] = math_TruncF(a * v.m[i][0] + (-b) * v.m[i][1] + (-c) * v.m[i][2]);
    gte_LoadMatrix(&v);
    world_CurrentView = camera;

    // 5. The grid or the level mesh.
    if (level == 12)
        world_DrawGrid(w[0], w[2], w[1], w[3]);
    else if (level != 0)
        host_SetViewTransform(&v, lv.scale[0], lv.scale[1], lv.scale[2]);
}

void world_DrawGrid(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow)
{
    if (!world_Words) return;
    ViewPlane planes[WORLD_VIEW_PLANES];
    int32_t eyeI[3] = {0, 0, 0};
    camera_GetEye(eyeI);
    const float eye[3] = {(float)eyeI[0], (float)eyeI[1], (float)eyeI[2]};
    world_FrustumPlanes(planes, &world_ViewMatrix, eye, 222, 1920, 1080, 460, 24);
    static const uint8_t quadOrder[2][4] = {{0, 1, 2, 3}, {2, 3, 0, 1}};
    static const uint8_t triOrder[2][4][3] = {{{0, 3, 2}, {0, 1, 2}, {1, 3, 0}, {1, 3, 2}},
                                              {{2, 1, 0}, {2, 3, 0}, {3, 1, 2}, {3, 1, 0}}};
    FloatVector verts[WORLD_MAX_VERTICES + 1] = {}, view[WORLD_MAX_VERTICES + 1] = {};
    uint32_t colours[WORLD_MAX_VERTICES + 1] = {};
    const uint8_t* area = (const uint8_t*)world_Words;
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        for (int32_t col = firstColumn; col < lastColumn; ++col) {
            if (!onGrid(col, row)) continue;
            float corner[3] = {(float)(0x8000 - 256 * col), 0.0f, (float)(256 * row - WORLD_ROW_ORIGIN)};
            forEachEntry(col, row, [&](int64_t block, uint32_t head, uint32_t e) {
                host_ClipTestStub(planes, world_Words + block);
                if (e == UINT32_MAX) return true;
                corner[1] = (float)((head & 0x7f) * 256);
                int32_t count = 0;
                uint32_t* piece = world_CellVertices(verts, world_Words + e, corner, world_Words, &count);
                if (!piece) return true;
                if (gte_XformFloatPoints(verts, count, view) != 0) return true;
                // Vertex colours: a run of palette indices above the anchor.
                uint32_t run = (world_Words[e] >> 16) & 0x3fff;
                int64_t at = (world_PaletteAnchor - area) + 4 * (int64_t)run;
                for (int k = 0; k < count; ++k) {
                    bool present = k >= 8 || (piece[0] >> (28 - k)) & 1;
                    colours[k] = 0xff00ff;
                    if (!present) continue;
                    if (at >= 0 && (uint64_t)at < g_areaBytes) {
                        uint8_t index = area[at];
                        colours[k] = rd32(world_PaletteAnchor - 4 * index);
                    }
                    ++at;
                }
                for (uint32_t* poly = piece + 2; inArea(offsetOf(poly), 2); poly += 2) {
                    uint32_t H = poly[0], I = poly[1];
                    const uint32_t* plane = world_PlaneRecord(poly);
                    bool hidden = (H >> 17) & 1 || (plane && ((plane[0] >> 17) & 1));
                    if (!hidden) {
                        uint32_t info = (H >> 18) & 1023;
                        bool tri = (I >> 20) & 1, flip = (H >> 28) & 1;
                        int n = tri ? 3 : 4;
                        const uint8_t* order = tri ? triOrder[flip][(I >> 15) & 3] : quadOrder[flip];
                        uint32_t material = world_PolyInfo ? (rd32(world_PolyInfo + WORLD_POLY_INFO_BYTES * info) >> 17) & 3 : 0;
                        host_BeginPrimitive(n, level_Materials[material]);
                        for (int k = 0; k < n; ++k) {
                            int idx = (I >> (5 * k)) & 31;
                            const float* uv = &world_UVTable[info][2 * order[k]];
                            host_SetVertex(k, view[idx].x, view[idx].y, view[idx].z, colours[idx], uv[0], uv[1]);
                        }
                        host_EndPrimitive3D();
                    }
                    if (H & 0xc0000000u) break;
                }
                return true;
            });
        }
    }
}
