/*
 * Works on a level's cell grid directly in the loaded file image: it finds floor heights, swaps
 * switchable pieces, and sets up and draws the view. world_InstallGrid must come first, as it
 * checks the header and sets the pointers that later calls reach through area(). A cell word leads
 * to a run of blocks, a block to its entries, an entry to a piece, and a piece to its polygons and
 * their planes, with offsets counted in words. Switching rewrites the low half of an entry in
 * place and logs its first value, so that world_RestoreSwitches can undo it. world_UpdateView
 * derives the cell window and the view matrix, then hands on to world_DrawGrid or the host's mesh
 * view.
 */
#include "world.h"
#include "le.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "anim.h"
#include "camera.h"
#include "collide.h"
#include "body.h"
#include "matrix.h"
#include "wHook.h"
#include "game.h"
#include "levelfile.h"
#include "maths.h"
#include "powerup.h"

WorldGrid world_Grid;
// Four u, v pairs for each polygon info record, filled by world_ConvertUVs and read by
// world_DrawGrid.
float world_UVTable[WORLD_POLY_INFO_COUNT][8];
int32_t WorldSections[WORLD_SECTION_COUNT];
// Overwritten by each world_CellCorners call, so the heights of one piece must be taken before the
// next piece is expanded.
FixedVec3 world_CornerTable[WORLD_MAX_VERTICES + 1];
// Filled from the start by each world_FindRegion call, whose answer tells how many records are
// valid.
uint32_t world_RegionTable[WORLD_SWITCH_RECORDS_MAX];

namespace {

// Bytes of the word area.
uint64_t g_areaBytes;

// SwitchLog: each switched entry's level-start value, kept once, so that a
// restart undoes every switch of the level however many there were.
struct SwitchLog {
    struct Slot {
        uint32_t offset;  // of the PieceEntry
        int32_t old;      // its previous low 16 bits, sign-extended
    };
    std::vector<Slot> slots;
    // Holds the same offsets as slots, for quick lookup, so the two must be cleared together.
    std::unordered_set<uint32_t> logged;
};
SwitchLog* g_log;

SwitchLog& switchLog()
{
    if (!g_log) g_log = new SwitchLog();
    return *g_log;
}

inline uint8_t* area() { return world_Grid.PolygonFlags; }

// Works in 64 bits so that an offset plus a length cannot wrap round. With 100 words, offset 99
// passes for one word and fails for two; the -1 of world_OffsetOf fails as well.
inline bool inArea(int64_t off, int64_t words = 1)
{
    return area() && off >= 0 && words >= 0 && (uint64_t)(off + words) <= world_Grid.wordCount;
}

// The word at an offset the caller has checked.
inline uint32_t W(int64_t off) { return world_Load(area() + 4 * off); }
inline void setW(int64_t off, uint32_t v) { world_Store(area() + 4 * off, v); }

inline int64_t offsetOf(const uint8_t* p) { return world_OffsetOf(p); }

// The word of a cell that passes is read without inArea, because world_InstallGrid has checked
// that the rows fit in the area.
inline bool onGrid(int32_t column, int32_t row)
{
    return column >= 0 && column < WORLD_COLUMNS && row >= 0 && row < world_Grid.rowCount;
}


struct V {
    int32_t x, y, z;
};

// (b - a) x (p - a) in the xz plane.
inline int32_t edgeCross(const V& a, const V& b, int32_t px, int32_t pz)
{
    // The sign tells the side of the edge, and 0 means on it. For a = (0, 0), b = (256, 0) and a
    // point at x 0, z 10 it gives 256 * 10 = 2560.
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
    // The side of B-C picks the half to test: A, B, C here, B, D, C below. A cross product of 0
    // passes, so points on an edge count as inside and neighbouring polygons leave no gap.
    if (edgeCross(B, C, px, pz) >= 0) {
        if (edgeCross(A, B, px, pz) < 0 || edgeCross(C, A, px, pz) < 0) return false;
    } else {
        // A triangle has only the A, B, C half, so D is not looked at.
        if (triangle) return false;
        if (edgeCross(D, C, px, pz) < 0 || edgeCross(B, D, px, pz) < 0) return false;
    }
    if (!inArea(planeOff, 2)) return false;
    int32_t nx, ny, nz;
    planeNormal(W(planeOff + 1), &nx, &ny, &nz);
    // Also keeps the division below from dividing by zero.
    if (ny == 0) return false;
    // Solves the plane through B for y. With nx = ny and nz = 0, a point whose x is 256 less than
    // B's lies 256 higher than B.
    int32_t num = wrap_Add32(wrap_Mul32(nx, wrap_Sub32(B.x, px)), wrap_Mul32(nz, wrap_Sub32(B.z, pz)));
    *height = wrap_Add32(B.y, wrap_Div32(num, ny));
    return true;
}

// The piece of an entry and its extra vertices' location, checked against
// the area; null when anything lies outside it.
uint8_t* pieceOf(const uint8_t* entry, GridPiece* piece, const uint8_t** extra)
{
    int64_t e = offsetOf(entry);
    if (!inArea(e)) return nullptr;
    // The low 16 bits locate the piece; the high bits hold the colour run and the entry's length,
    // which other code reads.
    uint32_t at = W(e) & 0xffff;
    if (!inArea(at, 2)) return nullptr;
    *piece = GridPiece{W(at), W(at + 1)};
    // extraOffset counts 16-bit vertices, so the start may fall between two words and is checked
    // in bytes, not with inArea.
    int64_t start = (world_Grid.extraVertices - area()) + 2 * (int64_t)piece->extraOffset();
    if (!world_Grid.extraVertices || start < 0 || (uint64_t)(start + 2 * piece->extraCount()) > g_areaBytes)
        return nullptr;
    *extra = area() + start;
    return area() + 4 * at;
}

struct PieceCorners {
    int32_t x0, y0, z0, h;
};

// Vertex k of a piece placed at a cell corner.
template <typename T>
void pieceVertex(const PieceCorners& c, const uint8_t* extra, int k, T* x, T* y, T* z)
{
    // Bit 0 of k picks the x side, bit 1 the z side, and k >= 4 the top. Corner 5 is thus (x0, y0
    // + 256 * h, z0).
    static const int32_t dx[4] = {256, 0, 256, 0};
    static const int32_t dz[4] = {0, 0, 256, 256};
    if (k < 8) {
        *x = (T)(c.x0 + dx[k & 3]);
        *z = (T)(c.z0 + dz[k & 3]);
        *y = (T)(k < 4 ? c.y0 : c.y0 + 256 * c.h);
    } else {
        // Five bits of x, five of z and six of y. The value 4161 holds 1, 2 and 4, which gives x0
        // + 240, z0 + 32 and y0 + 32 * h.
        uint32_t s = le_U16(extra + 2 * (k - 8));
        *x = (T)(c.x0 + 256 - 16 * (int32_t)(s & 31));
        *z = (T)(c.z0 + 16 * (int32_t)((s >> 5) & 31));
        *y = (T)(c.y0 + 8 * c.h * (int32_t)((s >> 10) & 63));
    }
}

void emitRecord(uint32_t* out, int32_t* count, CellKey key, uint32_t info)
{
    // A full table drops the record only; the entry has already been switched and logged by then.
    if (*count < 0 || *count >= WORLD_SWITCH_RECORDS_MAX) return;
    // The cell key keeps the low 24 bits, and bits 25-28 of the info word move to bits 24-27.
    out[(*count)++] = (key.value & 0xffffff) | (((info >> 25) & 15) << 24);
}

void logAndSwitch(uint32_t entryOff, uint32_t info)
{
    uint32_t entry = W(entryOff);
    SwitchLog& log = switchLog();
    // insert reports true only for a new offset, so a second switch of the same entry cannot
    // replace its level-start value in the log.
    if (log.logged.insert(entryOff).second)
        log.slots.push_back(SwitchLog::Slot{entryOff, (int32_t)(int16_t)(entry & 0xffff)});
    // Only the piece offset changes. The colour run and the length bits in the high half must
    // stay, since walks over the block still depend on them.
    setW(entryOff, (entry & 0xffff0000u) | (info & 0xffff));
}

// The SwitchInfo of an entry's piece when the piece is switchable.
bool switchInfoOf(uint32_t entryOff, uint32_t* info)
{
    if (!inArea(entryOff)) return false;
    uint32_t piece = W(entryOff) & 0xffff;
    // The info word sits directly before the piece, so a piece at offset 0 cannot have one. The
    // check of two words covers the info word and the piece's first word.
    if (piece == 0 || !inArea(piece - 1, 2)) return false;
    if (!GridPiece{W(piece), 0}.switchable()) return false;
    *info = W(piece - 1);
    return true;
}

bool reachesThreshold(uint32_t info, int32_t power)
{
    // The power's low two bits are held against t1 and the rest against t2, and a threshold of 0
    // is not met by any power. With t1 = 0 and t2 = 3, a power of 12 reaches it (12 >> 2 = 3) and
    // 11 does not, unless world_TypeMaySwitch allows it.
    int32_t t1 = (int32_t)((info >> 16) & 3), t2 = (int32_t)((info >> 18) & 15);
    return (t1 != 0 && t1 <= (power & 3)) || (t2 != 0 && t2 <= (power >> 2)) || world_TypeMaySwitch();
}

// The state of one spread.
struct Spread {
    uint32_t group = 0;
    int32_t level = 0;
    uint32_t* out = nullptr;
    int32_t* count = nullptr;
    std::unordered_set<uint32_t> switched;  // each entry switches once per spread
};
// Set by switchOne while a group spreads and null otherwise; spreadCell needs it set.
Spread* g_spread;

// Calls fn(blockOffset, head, entryOffset) for every entry of a cell; a
// block without extra words gives UINT32_MAX as its entry.
template <typename Fn>
void forEachEntry(int32_t column, int32_t row, Fn fn)
{
    uint32_t cell = W(column + WORLD_COLUMNS * row);
    // A cell has blocks only when its top bit is set; the low 17 bits then give the first block's
    // offset.
    if ((int32_t)cell >= 0) return;
    int64_t off = cell & 0x1ffff;
    for (;;) {
        if (!inArea(off)) return;
        BlockHead head{W(off)};
        uint32_t n = head.extraWords();
        // The whole block is checked here, so the entry words below can be read without a check of
        // their own.
        if (!inArea(off, 1 + n)) return;
        // Word off + 1 is the block's info, so entries begin at off + 2. An entry's top two bits
        // count its additional words: an entry at off + 2 with 1 there is followed by one at off +
        // 4. They are read after fn returns, which works because switching leaves them alone.
        if (n > 0) {
            for (int64_t e = off + 2; e <= off + n; e += 1 + (W(e) >> 30))
                if (!fn(off, head, (uint32_t)e)) return;
        } else if (!fn(off, head, UINT32_MAX)) {
            return;
        }
        if (head.last()) return;
        off += 1 + n;
    }
}

// Switches the entries of the spread's group in one cell; true when any did.
bool spreadCell(int32_t column, int32_t row)
{
    Spread& s = *g_spread;
    bool any = false;
    // Returning true goes on to the next entry, whereas false would end the walk of the whole
    // cell.
    forEachEntry(column, row, [&](int64_t, BlockHead, uint32_t e) {
        uint32_t info;
        if (e == UINT32_MAX || !switchInfoOf(e, &info)) return true;
        // Bits 22-24 hold the group. No threshold is tested here: once a spread has begun,
        // belonging to its group is enough.
        if (((info >> 22) & 7) != s.group || s.switched.count(e)) return true;
        s.switched.insert(e);
        logAndSwitch(e, info);
        emitRecord(s.out, s.count, CellKey::Of(column, row, s.level), info);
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
    // A cell on the current path, with the next neighbour direction to try; 4 means that all have
    // been tried.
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
        // The direction is advanced and the neighbour computed before the push below, because
        // push_back may move the frames and leave top dangling.
        int d = top.dir++;
        int32_t c = top.column + kNeighbour[d][0], r = top.row + kNeighbour[d][1];
        // Only a cell that switched something is pushed. Each entry switches once per spread, so
        // the walk must end even where cells form a loop.
        if (onGrid(c, r) && spreadCell(c, r)) stack.push_back(Frame{c, r, 0});
    }
}

// Steps 2-5 of a switch for one entry whose piece is switchable.
bool switchOne(uint32_t entryOff, uint32_t info, int32_t power, CellKey key, uint32_t* out, int32_t* count,
               std::unordered_set<uint32_t>* switched)
{
    if (!reachesThreshold(info, power)) return false;
    switched->insert(entryOff);
    logAndSwitch(entryOff, info);
    emitRecord(out, count, key, info);
    uint32_t group = (info >> 22) & 7;
    // Group 0 switches alone and does not spread.
    if (group != 0) {
        Spread s;
        s.group = group;
        // Records from the spread carry the level of the starting key, not the level of the block
        // each entry was found in.
        s.level = key.level();
        s.out = out;
        s.count = count;
        // The set is lent to the spread and swapped back afterwards, so the caller also learns
        // which entries the spread switched and can skip them.
        s.switched.swap(*switched);
        Spread* saved = g_spread;
        g_spread = &s;
        // Begins with the neighbours. The starting cell is visited again only from a neighbour
        // that switched, and its other entries of the group then follow.
        spreadFrom(key.column(), key.row());
        g_spread = saved;
        switched->swap(s.switched);
    }
    return true;
}

}  // namespace

// ---- grid installation ------------------------------------------------------------

void world_ClearGrid()
{
    // With the area pointer gone, inArea fails and the queries answer nothing. The switch log is
    // not touched.
    world_Grid = WorldGrid{};
    g_areaBytes = 0;
}

// Answers 1 when the grid is installed and 0 when the header does not fit. The pointers lead into
// the caller's buffer, which must therefore outlive the grid and stay writable for the palette
// conversion and the switches.
int32_t world_InstallGrid(uint8_t* header, uint32_t bytes)
{
    if (!header || bytes < 16) return 0;
    int32_t h[4];
    for (int i = 0; i < 4; ++i) h[i] = le_S32(header + 4 * i);
    // Offsets count from the end of the 16-byte header, and an incomplete last word is cut off:
    // 1030 bytes give 1014, then 1012.
    uint64_t bytesOfArea = (uint64_t)(bytes - 16) & ~3ull;
    // The number of rows follows from the palette's offset at 1024 bytes to a row, so an offset of
    // 65536 gives 64 rows.
    int64_t rows = h[2] >> 10;
    if (h[1] < 0 || (uint64_t)h[1] + WORLD_POLY_INFO_COUNT * WORLD_POLY_INFO_BYTES > bytesOfArea) return 0;
    // Asks for room for one colour at the anchor and the others below it. This also refuses a
    // negative offset, and with it a negative row count.
    if (h[2] < 4 * (WORLD_PALETTE_COLOURS - 1) || (uint64_t)h[2] + 4 > bytesOfArea) return 0;
    if (rows > WORLD_MAX_ROWS || (uint64_t)rows * 1024 > bytesOfArea) return 0;
    int64_t extra = h[3] & ~3;
    if (extra < 0 || (uint64_t)extra > bytesOfArea) return 0;
    uint8_t* base = header + 16;
    // The checks all come before this first store, so a refused header leaves the previous grid as
    // it was.
    world_Grid.header = header;
    world_Grid.PolygonFlags = base;
    world_Grid.wordCount = (uint32_t)(bytesOfArea / 4);
    world_Grid.rowCount = (int32_t)rows;
    world_Grid.polygonInfo = (PolygonInfo*)(base + h[1]);
    world_Grid.palette = GridPalette{base + h[2]};
    world_Grid.extraVertices = base + extra;
    g_areaBytes = bytesOfArea;
    return 1;
}

// Doubles each colour part up to 255 and swaps the first and third in place: 100, 20, 200 becomes
// 255, 40, 200. Run it once per loaded grid, as a second run would double and swap again.
void world_ConvertPalette()
{
    if (!world_Grid.palette.anchor) return;
    for (int i = 0; i < WORLD_PALETTE_COLOURS; ++i) {
        uint8_t* c = world_Grid.palette.colourAt(i);
        auto dbl = [](uint8_t b) { return (uint8_t)(b >= 128 ? 255 : 2 * b); };
        uint8_t r = dbl(c[0]), g = dbl(c[1]), b = dbl(c[2]);
        c[0] = b;
        c[1] = g;
        c[2] = r;
        c[3] = 0;
    }
}

// Scales the coordinates by 1/256 and turns v upside down, so u = 64, v = 64 becomes 0.25, 0.75.
// Without polygon info the table is filled with zeros.
void world_ConvertUVs()
{
    for (int i = 0; i < WORLD_POLY_INFO_COUNT; ++i) {
        for (int k = 0; k < 4; ++k) {
            float u = 0.0f, v = 0.0f;
            if (world_Grid.polygonInfo) {
                const PolygonInfo& info = world_Grid.polygonInfo[i];
                u = (float)info.u(k) / 256.0f;
                v = 1.0f - (float)info.v(k) / 256.0f;
            }
            world_UVTable[i][2 * k] = u;
            world_UVTable[i][2 * k + 1] = v;
        }
    }
}

int32_t world_HeaderWord(int32_t i)
{
    return world_Grid.header && i >= 0 && i < 4 ? le_S32(world_Grid.header + 4 * i) : 0;
}

bool world_InArea(int64_t offset, int64_t words) { return inArea(offset, words); }

uint8_t* world_WordAt(int64_t offset) { return inArea(offset) ? area() + 4 * offset : nullptr; }

// An offset outside the area reads as 0, which a caller cannot tell from a stored 0; world_InArea
// can.
uint32_t world_Word(int64_t offset) { return inArea(offset) ? W(offset) : 0; }

// Answers -1 for null, for an address outside the area and for one that is not on a word boundary,
// so that the result can go straight to inArea.
int64_t world_OffsetOf(const uint8_t* p)
{
    if (!p || !area() || p < area()) return -1;
    uint64_t d = (uint64_t)(p - area());
    if (d % 4 != 0 || d / 4 >= world_Grid.wordCount) return -1;
    return (int64_t)(d / 4);
}

// A field of 0x200 is -512 and gives -4096, which is -1.0; the largest, 0x1ff, gives 4088.
void PlaneRecord::unitNormal(int32_t out[3]) const { planeNormal(normal, &out[0], &out[1], &out[2]); }

bool world_PlaneRecord(const uint8_t* polygon, PlaneRecord* out)
{
    int64_t at = offsetOf(polygon);
    if (at < 0) return false;
    // The low 17 bits of a polygon's first word locate its plane. The higher bits carry flags and
    // the info index, so they must be masked off.
    uint32_t off = W(at) & 0x1ffff;
    if (!inArea(off, 2)) return false;
    *out = PlaneRecord{W(off), W(off + 1)};
    return true;
}

void world_PlaneNormal(uint32_t packed, int32_t normal[3]) { planeNormal(packed, &normal[0], &normal[1], &normal[2]); }

uint8_t* world_ObjectPolygon(uint32_t index)
{
    if (!world_Grid.header) return nullptr;
    // Free polygons are records of a fixed size, stored one after another from the word given by
    // header word 0 shifted right by 11.
    int64_t off = (int64_t)(world_HeaderWord(0) >> 11) + (int64_t)WORLD_OBJECT_POLY_WORDS * index;
    return inArea(off, WORLD_OBJECT_POLY_WORDS) ? area() + 4 * off : nullptr;
}

void world_ObjectCorners(const uint8_t* b, int32_t c[4][3])
{
    for (int k = 0; k < 4; ++k) {
        // The stored x runs against world x and is subtracted from the origin, while z is only
        // shifted. Heights are signed and need no origin.
        c[k][0] = WORLD_COLUMN_ORIGIN - (int32_t)le_U16(b + 20 + 4 * k);
        c[k][1] = le_S16(b + 12 + 2 * k);
        c[k][2] = (int32_t)le_U16(b + 22 + 4 * k) - WORLD_ROW_ORIGIN;
    }
}

bool world_HitBlockInfo(const FloorHit& hit, BlockInfo* out)
{
    int64_t block = offsetOf(hit.block);
    if (block < 0) return false;
    // A block with entries keeps its info word right after the head. A block for a free polygon
    // has no such word, so the one after the polygon's first word is used.
    int64_t info = BlockHead{W(block)}.extraWords() > 0 ? block + 1 : offsetOf(hit.polygon) >= 0 ? offsetOf(hit.polygon) + 1 : -1;
    if (!inArea(info)) return false;
    *out = BlockInfo{W(info)};
    return true;
}

// ---- floor query ----------------------------------------------------------------------

uint8_t* world_CellCorners(uint8_t* entry, const int32_t corner[3], uint8_t*)
{
    GridPiece gp;
    const uint8_t* extra;
    uint8_t* piece = pieceOf(entry, &gp, &extra);
    if (!piece) return nullptr;
    // corner holds the cell's low x, the block's base height and the cell's low z; the piece's own
    // multiplier stretches its height.
    PieceCorners c{corner[0], corner[1], corner[2], gp.heightMultiplier()};
    for (int k = 0; k < 8 + gp.extraCount(); ++k) {
        int32_t x, y, z;
        pieceVertex(c, extra, k, &x, &y, &z);
        world_CornerTable[k] = FixedVec3{wrap_To16(x), wrap_To16(y), wrap_To16(z), 0};
    }
    return piece;
}

// Same vertices as world_CellCorners, but in 32 bits and into the caller's array, which needs
// three numbers for each of the 8 + extraCount vertices.
uint8_t* world_CellCornersInt(int32_t* out, uint8_t* entry, const int32_t corner[3], uint8_t*)
{
    GridPiece gp;
    const uint8_t* extra;
    uint8_t* piece = pieceOf(entry, &gp, &extra);
    if (!piece) return nullptr;
    PieceCorners c{corner[0], corner[1], corner[2], gp.heightMultiplier()};
    for (int k = 0; k < 8 + gp.extraCount(); ++k) pieceVertex(c, extra, k, &out[3 * k], &out[3 * k + 1], &out[3 * k + 2]);
    return piece;
}

// Float form of the same expansion. On failure *count becomes 0 and out is left unwritten;
// otherwise out must hold 8 + extraCount vertices.
uint8_t* world_CellVertices(FloatVector* out, uint8_t* entry, const float corner[3], uint8_t*, int32_t* count)
{
    GridPiece gp;
    const uint8_t* extra;
    uint8_t* piece = pieceOf(entry, &gp, &extra);
    if (!piece) {
        if (count) *count = 0;
        return nullptr;
    }
    float h = (float)gp.heightMultiplier();
    static const float dx[4] = {256, 0, 256, 0};
    static const float dz[4] = {0, 0, 256, 256};
    for (int k = 0; k < 8; ++k)
        out[k] = FloatVector{corner[0] + dx[k & 3], k < 4 ? corner[1] : corner[1] + 256.0f * h, corner[2] + dz[k & 3]};
    for (int k = 0; k < gp.extraCount(); ++k) {
        // Unpacks as pieceVertex does, so a change to the packing must be made in both.
        uint32_t s = le_U16(extra + 2 * k);
        out[8 + k] = FloatVector{corner[0] + 256.0f - 16.0f * (float)(s & 31),
                                 corner[1] + 8.0f * h * (float)((s >> 10) & 63),
                                 corner[2] + 16.0f * (float)((s >> 5) & 31)};
    }
    if (count) *count = 8 + gp.extraCount();
    return piece;
}

// Walks the two-word polygon records from *polygon and answers the greatest height over the point,
// moving *polygon to the winner. When none covers the point it answers INT_MIN and leaves *polygon
// alone.
int32_t world_PolyHeight(const FixedVec3* corners, uint8_t** polygon, const int32_t point[3])
{
    int32_t best = INT_MIN;
    uint8_t* winner = nullptr;
    for (int64_t at = offsetOf(*polygon); inArea(at, 2); at += 2) {
        uint32_t H = W(at), I = W(at + 1);
        // Bit 29 takes a polygon out of the height query.
        if (!(I & (1u << 29))) {
            V v[4];
            for (int k = 0; k < 4; ++k) {
                // Four 5-bit vertex indices lie in bits 0-19, and bit 20 marks a triangle.
                const FixedVec3& c = corners[(I >> (5 * k)) & 31];
                v[k] = V{c.x, c.y, c.z};
            }
            int32_t h;
            // The strict comparison keeps the first of two equally high polygons.
            if (polygonHeight(v[0], v[1], v[2], v[3], (I >> 20) & 1, H & 0x1ffff, point, &h) && h > best) {
                best = h;
                winner = area() + 4 * at;
            }
        }
        // A set bit in the top two marks the last record. It is tested for skipped polygons too,
        // or the walk would run on into the next data.
        if (H & 0xc0000000u) break;
    }
    if (winner) *polygon = winner;
    return best;
}

namespace {
// Height of a free polygon at the point; false when it gives none.
bool objectPolygonHeight(uint32_t index, const int32_t point[3], int32_t* height, uint8_t** polygon)
{
    uint8_t* op = world_ObjectPolygon(index);
    if (!op) return false;
    uint32_t w0 = world_Load(op);
    // Bit 30 of the first word takes a free polygon out of the height query, as bit 29 does for a
    // piece's polygon.
    if (w0 & (1u << 30)) return false;
    int32_t c[4][3];
    world_ObjectCorners(op, c);
    V v[4];
    for (int k = 0; k < 4; ++k) v[k] = V{c[k][0], c[k][1], c[k][2]};
    if (!polygonHeight(v[0], v[1], v[2], v[3], false, w0 & 0x1ffff, point, height)) return false;
    *polygon = op;
    return true;
}
}  // namespace

// Finds the highest floor above floorMin and below 64 over the point. A wrong base, a point off
// the grid or an empty cell answers 0; a cell with blocks but no fitting floor answers floorMin.
// In both cases the hit stays empty.
int32_t world_FloorHeight(uint8_t* base, const int32_t point[3], int32_t floorMin, FloorHit* hit)
{
    *hit = FloorHit{};
    if (!base || base != area()) return 0;
    // Cells are 256 units wide, and columns count up as x goes down.
    int32_t column = wrap_Sub32(WORLD_COLUMN_ORIGIN, point[0]) >> 8;
    int32_t row = wrap_Add32(point[2], WORLD_ROW_ORIGIN) >> 8;
    if (!onGrid(column, row)) return 0;
    uint32_t cell = W(column + WORLD_COLUMNS * row);
    if ((int32_t)cell >= 0) return 0;
    // The allowance lets a point slightly below a floor still find it: at y = 100, heights up to
    // 163 are accepted.
    int32_t ceiling = wrap_Add32(point[1], 64);
    int32_t best = floorMin;
    // Since x runs against the columns, a cell takes in x from 1 to 256 above its corner. The 1
    // subtracted makes 256 give corner 0 and 257 give 256; z needs no such step.
    int32_t corner[3] = {wrap_Sub32(point[0], 1) & ~255, 0, point[2] & ~255};
    int64_t off = cell & 0x1ffff;
    for (;;) {
        if (!inArea(off)) break;
        BlockHead head{W(off)};
        uint32_t n = head.extraWords();
        if (!inArea(off, 1 + n)) break;
        if (n > 0) {
            corner[1] = head.baseLevel() * 256;
            for (int64_t e = off + 2; e <= off + n; e += 1 + (W(e) >> 30)) {
                uint8_t* piece = world_CellCorners(base + 4 * e, corner, base);
                // An entry whose piece does not fit the area is passed over, and the rest of the
                // block is still searched.
                if (!piece) continue;
                // The polygon records follow the piece's two head words.
                uint8_t* poly = piece + 8;
                int32_t h = world_PolyHeight(world_CornerTable, &poly, point);
                // world_PolyHeight answers only the highest polygon, so a piece whose highest one
                // reaches the ceiling adds nothing here.
                if (h > best && h < ceiling) {
                    best = h;
                    *hit = FloorHit{base + 4 * off, base + 4 * e, poly};
                }
            }
        } else {
            int32_t h;
            uint8_t* op;
            if (objectPolygonHeight(head.objectPolygon(), point, &h, &op) && h > best && h < ceiling) {
                // The entry is null for a free polygon, so readers of the hit must not rely on
                // having one.
                best = h;
                *hit = FloorHit{base + 4 * off, nullptr, op};
            }
        }
        if (head.last()) break;
        off += 1 + n;
    }
    return best;
}

// ---- switches ---------------------------------------------------------------------------

int32_t world_TypeMaySwitch()
{
    // A non-zero answer lets reachesThreshold pass whatever the power. It depends on the first
    // player's type and, for type 30, only on the slot being there; the other listed types also
    // need a non-zero first byte in the current move.
    const ActorRecord* a = level_Data ? level_Data->player1 : nullptr;
    if (!a) return 0;
    // The model link is the current-move slot; its flag byte is the current
    // move's first byte.
    MoveRecord* const* link = a->currentMoveSlot;
    switch (a->type) {
    case 15: case 17: case 22: case 26: case 36: case 49: case 51: case 53: case 79:
        return link && *link && (*link)->bytes[0] != 0;
    case 30:
        return link != nullptr;
    default:
        return 0;
    }
}

// Switches one entry and whatever its group spreads to, and answers the number of records in out.
// out needs room for WORLD_SWITCH_RECORDS_MAX records, since emitRecord stops only there.
int32_t world_SwitchPolygon(uint8_t* base, uint8_t* entry, int32_t power, CellKey key, uint32_t* out)
{
    if (!base || base != area() || !entry || !out) return 0;
    int64_t e = offsetOf(entry);
    uint32_t info;
    if (e < 0 || !switchInfoOf((uint32_t)e, &info)) return 0;
    int32_t count = 0;
    std::unordered_set<uint32_t> switched;
    switchOne((uint32_t)e, info, power, key, out, &count, &switched);
    return count;
}

// Does something only while a spread is running, because it takes the group and the output from
// g_spread.
void world_CollectSwitchable(CellKey key)
{
    if (!g_spread || !area()) return;
    int32_t column = key.column(), row = key.row();
    if (onGrid(column, row) && spreadCell(column, row)) spreadFrom(column, row);
}

int32_t world_FindRegion(uint8_t* base, int32_t power, CellKey key)
{
    if (!base || base != area()) return 0;
    int32_t column = key.column(), row = key.row(), level = key.level();
    int32_t count = 0;
    std::unordered_set<uint32_t> switched;
    // Tries the key's cell and the ones before it in row and column, four in all, at base levels
    // within one of the key's. Level 5 thus takes in 4, 5 and 6.
    for (int32_t r = row - 1; r <= row; ++r) {
        for (int32_t c = column - 1; c <= column; ++c) {
            if (!onGrid(c, r)) continue;
            // The candidates are gathered before anything switches, so a spread that reaches back
            // into this cell does not alter the list. The switched set then skips entries the
            // spread has already changed.
            std::vector<std::pair<uint32_t, int32_t>> candidates;  // entry, block level
            forEachEntry(c, r, [&](int64_t, BlockHead head, uint32_t ent) {
                int32_t bl = head.baseLevel();
                if (bl < level - 1) return true;
                // Ends the cell at the first block that is too high, which relies on a cell's
                // blocks being stored in rising level.
                if (bl > level + 1) return false;
                if (ent != UINT32_MAX) candidates.emplace_back(ent, bl);
                return true;
            });
            for (auto& cand : candidates) {
                uint32_t info;
                if (switched.count(cand.first) || !switchInfoOf(cand.first, &info)) continue;
                // The key is rebuilt from the candidate's own cell and level, so the record names
                // where the entry lies, not where the search began.
                switchOne(cand.first, info, power, CellKey::Of(c, r, cand.second), world_RegionTable, &count, &switched);
            }
        }
    }
    return count;
}

// Forgets the logged values without putting them back; world_RestoreSwitches is the call that
// undoes the switches.
void world_ResetSwitchLog()
{
    switchLog().slots.clear();
    switchLog().logged.clear();
}

void world_RestoreSwitches(uint8_t* base)
{
    SwitchLog& log = switchLog();
    // When base is not the installed area nothing is written, but the log is still emptied below.
    if (base && base == area()) {
        for (auto it = log.slots.rbegin(); it != log.slots.rend(); ++it) {
            if (!inArea(it->offset)) continue;
            // The mask removes the sign extension: a piece offset of 0x9000 is logged as -28672
            // and comes back as 0x9000. The high half is kept from the current entry.
            setW(it->offset, (W(it->offset) & 0xffff0000u) | ((uint32_t)it->old & 0xffff));
        }
    }
    world_ResetSwitchLog();
}

int32_t world_SwitchLogCount() { return (int32_t)switchLog().slots.size(); }

// ---- sections ---------------------------------------------------------------------------

void world_HideSection(int32_t section)
{
    if (section >= 0 && section < WORLD_SECTION_COUNT) WorldSections[section] = 0;
}

int32_t world_ShowSection(int32_t section)
{
    if (section >= 0 && section < WORLD_SECTION_COUNT) WorldSections[section] = 1;
    // The section is handed back even when it is out of range and nothing was set.
    return section;
}

void world_ResetSections()
{
    // Everything is shown first, so the cases below need to name only the exceptions.
    for (int32_t& s : WorldSections) s = 1;
    switch (LevelId) {
    case 8:
        WorldSections[31] = WORLD_SECTIONS_BY_NAME;
        // Hides the odd sections from 1 to 23 and leaves the even ones shown.
        for (int i = 1; i <= 23; i += 2) WorldSections[i] = 0;
        break;
    case 1:
        // Sections 0 and 1 exclude each other, and the checkpoint flag decides which one is shown.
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
    // Lengths of the two edge directions; dividing by them keeps the normals at unit length when
    // the view rows are. A width of 1920 with focal 460 gives w = 960 and r of about 1064.5, so f
    // / r is about 0.43 and w / r about 0.90.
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
        // Puts the planes through the eye, moved out by 1 + margin: n * eye + d comes to 1 +
        // margin there. Plane 5 faces back along the view row, so its constant adds far and the
        // eye's own depth.
        out[p].d = p == 5 ? (float)far + 1.0f + m + rdot : 1.0f + m - dot;
    }
}

void world_MakeViewMatrix(const TransformMatrix* camera, TransformMatrix* out)
{
    float s[9];
    // Copying the input first lets out be the same matrix as camera.
    std::memcpy(s, camera->m, sizeof s);
    // The output rows are the camera's columns 0, 2 and 1 with some signs turned. The translation
    // below follows the same order: x, z, then height.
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

ViewWindow world_ViewWindow;
int32_t StreetsEndTrigger;
TransformMatrix world_ViewMatrix;
// Points at the caller's matrix without copying it, so the matrix given to world_UpdateView must
// stay alive while this is used.
const TransformMatrix* world_CurrentView;

namespace {

// Where a level's mesh sits relative to the grid: the origin is in steps of 256 units for x and z
// and 512 for y, and the scale is handed to the host.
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
    // Levels outside 0 to 25 get the all-zero view, the same as level 0.
    return level >= 0 && level < (int)(sizeof views / sizeof views[0]) ? views[level] : none;
}

inline int32_t viewColumn(int32_t x) { return wrap_Sub32(WORLD_COLUMN_ORIGIN_EDGE, x) >> 8; }
inline int32_t viewRow(int32_t z) { return wrap_Add32(z, WORLD_ROW_ORIGIN) >> 8; }

// The view half-size a floor gives a camera standing on it (6 by default).
int32_t floorHalfSize(const FloorHit& hit)
{
    BlockInfo info;
    if (!world_HitBlockInfo(hit, &info)) return 6;
    // A stored half-size of 0 means that none is given, and falls back to the default.
    return info.halfSize() ? info.halfSize() : 6;
}

void windowAround(int32_t column, int32_t row, int32_t a)
{
    world_ViewWindow = ViewWindow{column - a, column + a, row - a, row + a};
}

// Only ever enlarges the window, so it needs one that windowAround has set first.
void widenWindow(int32_t column, int32_t row, int32_t a)
{
    ViewWindow& w = world_ViewWindow;
    if (column - a < w.firstColumn) w.firstColumn = column - a;
    if (column + a > w.lastColumn) w.lastColumn = column + a;
    if (row - a < w.firstRow) w.firstRow = row - a;
    if (row + a > w.lastRow) w.lastRow = row + a;
}

bool playerActive(const ActorRecord* a) { return actor_InPlay(a); }

}  // namespace

void world_LevelMeshView(int32_t level, float origin[3], float scale[3])
{
    const LevelView& lv = levelView(level);
    for (int i = 0; i < 3; ++i) {
        origin[i] = lv.origin[i];
        scale[i] = lv.scale[i];
    }
}

void world_UpdateView(const TransformMatrix* camera)
{
    LevelRecord& L = *level_Data;
    int32_t level = game_Record.ActiveLevelId;
    ViewWindow& w = world_ViewWindow;
    // The cast turns a negative zone into a large number, so the one comparison sends both kinds
    // of bad index to zone 0.
    const CameraZone& zone = L.zones[(uint16_t)L.currentZone < CAMERA_ZONE_COUNT ? L.currentZone : 0];

    // 1. The window.
    if (zone.flags & ZONE_CUTSCENE) {
        FloorHit hit{};
        int32_t p[3] = {zone.x, zone.y, zone.z};
        collide_GroundProbe(p, nullptr, &hit, PROBE_GRID_ONLY);
        // A cutscene centres on the zone's own point, with a half-size of 16 when the probe finds
        // no block under it.
        windowAround(viewColumn(zone.x), viewRow(zone.z), hit.block ? floorHalfSize(hit) : 16);
    } else if (game_Record.PlayerCount == 2 && level != 12) {
        ActorRecord* players[2] = {L.player1, L.player2};
        bool active[2] = {playerActive(players[0]), playerActive(players[1])};
        if (active[0] || active[1]) {
            const BodyRecord* start = body_OfActor(players[active[0] ? 0 : 1]);
            // Starts as the single cell of the first active player, so the widening below yields
            // the smallest window around the players who stand on a block.
            if (start) windowAround(viewColumn(start->positionInt.x), viewRow(start->positionInt.z), 0);
            for (int i = 0; i < 2; ++i) {
                const BodyRecord* b = active[i] ? body_OfActor(players[i]) : nullptr;
                if (b && b->groundBlock)
                    widenWindow(viewColumn(b->positionInt.x), viewRow(b->positionInt.z), floorHalfSize(body_GroundHit(*b)));
            }
        }
    } else {
        FloorHit hit{};
        collide_GroundProbe(L.cameraFocus, nullptr, &hit, PROBE_GRID_ONLY);
        if (playerActive(L.player1)) {
            const BodyRecord* b = body_OfActor(L.player1);
            // The player's own ground decides first, then the floor under the camera focus, then
            // the default of 6, while the centre stays on the focus.
            int32_t a = b && b->groundBlock ? floorHalfSize(body_GroundHit(*b)) : hit.block ? floorHalfSize(hit) : 6;
            windowAround(viewColumn(L.cameraFocus[0]), viewRow(L.cameraFocus[2]), a);
        }
    }

    // 2. The streets run in row bands; elsewhere the last column and row widen.
    if (level == 8) {
        int32_t fr = viewRow(L.cameraFocus[2]);
        // This replaces the window from step 1. A focus in row 60 picks the band that starts at
        // 57, so rows 57 to 72 are kept.
        int32_t first = fr < 48 ? 25 : fr < 80 ? 57 : fr < 112 ? 89 : 121;
        w.firstRow = first;
        w.lastRow = first + 15;
        w.firstColumn = viewColumn(StreetsScrollPoint);
        w.lastColumn = w.firstColumn + 48;
        int32_t height = L.cameraFocus[1] >> 8, fc = viewColumn(L.cameraFocus[0]);
        if (height >= 15 && height <= 19 && fc > 76 && fr >= 119 && fr <= 137 && !StreetsEndTrigger) {
            StreetsEndTrigger = 1;
            // Bit 99 is bit 3 of byte 12. The trigger lets this run once, while the bit is what
            // the test below goes by on later updates.
            SecretBits[99 >> 3] |= (uint8_t)(1u << (99 & 7));
        }
        if (SecretBits[99 >> 3] & (1u << (99 & 7))) {
            // With the bit set, the last band grows from rows 121-136 to 116-141.
            w.firstRow -= 5;
            w.lastRow += 5;
        }
    } else {
        // world_DrawGrid stops before lastColumn, so without this the window's own last column
        // would not be drawn. Rows are drawn through lastRow, so there it adds one row.
        w.lastColumn += 1;
        w.lastRow += 1;
    }

    // 3. At most the draw radius either side of the middle.
    int32_t r = game_Record.ViewCellLimit;
    auto narrow = [r](int32_t& first, int32_t& last) {
        if (last - first > 2 * r) {
            // With r = 10, a range of 0 to 30 has its middle at 15 and becomes 5 to 25; a range of
            // 20 or less is kept.
            int32_t mid = (first + last) / 2;
            first = mid - r;
            last = mid + r;
        }
    };
    narrow(w.firstColumn, w.lastColumn);
    narrow(w.firstRow, w.lastRow);

    // 4. The view matrix: the camera with its first column negated, placed at
    // the eye moved by the level's origin.
    const LevelView& lv = levelView(level);
    TransformMatrix& v = world_ViewMatrix;
    std::memcpy(v.m, camera->m, sizeof v.m);
    for (int i = 0; i < 3; ++i) v.m[i][0] = -v.m[i][0];
    int32_t eye[3] = {0, 0, 0};
    camera_GetEye(eye);
    // An origin of 1 moves the eye by 256 in x, and -0.5 moves it by -256 in y.
    float a = (float)eye[0] - 256.0f * lv.origin[0];
    float b = (float)eye[1] + 512.0f * lv.origin[1];
    float c = (float)eye[2] + 256.0f * lv.origin[2];
    // Column 0 is already negated, so each sum is minus the camera row times the moved eye. The
    // matrix must therefore be mirrored before this step.
    for (int i = 0; i < 3; ++i) v.t[i] = math_TruncF(a * v.m[i][0] + (-b) * v.m[i][1] + (-c) * v.m[i][2]);
    gte_LoadMatrix(&v);
    world_CurrentView = camera;

    // 5. The grid or the level mesh.
    if (level == 12)
        world_DrawGrid(w.firstColumn, w.firstRow, w.lastColumn, w.lastRow);
    else if (level != 0)
        host_SetViewTransform(&v, lv.scale[0], lv.scale[1], lv.scale[2]);
}

void world_DrawGrid(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow)
{
    if (!area()) return;
    ViewPlane planes[WORLD_VIEW_PLANES];
    int32_t eyeI[3] = {0, 0, 0};
    camera_GetEye(eyeI);
    const float eye[3] = {(float)eyeI[0], (float)eyeI[1], (float)eyeI[2]};
    // The planes are only handed to host_ClipTestStub, whose result is not used, so no block is
    // skipped on their account.
    world_FrustumPlanes(planes, &world_ViewMatrix, eye, 222, 1920, 1080, 460, 24);
    // Which texture corner each vertex takes. Bit 28 of the polygon's first word picks the flipped
    // set, and a triangle's turn comes from bits 15-16, part of the fourth index that it does not
    // need.
    static const uint8_t quadOrder[2][4] = {{0, 1, 2, 3}, {2, 3, 0, 1}};
    static const uint8_t triOrder[2][4][3] = {{{0, 3, 2}, {0, 1, 2}, {1, 3, 0}, {1, 3, 2}},
                                              {{2, 1, 0}, {2, 3, 0}, {3, 1, 2}, {3, 1, 0}}};
    FloatVector verts[WORLD_MAX_VERTICES + 1] = {}, view[WORLD_MAX_VERTICES + 1] = {};
    uint32_t colours[WORLD_MAX_VERTICES + 1] = {};
    const GridPalette& palette = world_Grid.palette;
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        for (int32_t col = firstColumn; col < lastColumn; ++col) {
            if (!onGrid(col, row)) continue;
            // Turns the cell numbers back into world units: column 128 starts at x = 0, and higher
            // columns lie at negative x.
            float corner[3] = {(float)(0x8000 - 256 * col), 0.0f, (float)(256 * row - WORLD_ROW_ORIGIN)};
            forEachEntry(col, row, [&](int64_t block, BlockHead head, uint32_t e) {
                host_ClipTestStub(planes, area() + 4 * block);
                // Blocks that hold a free polygon have no piece and draw nothing here.
                if (e == UINT32_MAX) return true;
                corner[1] = (float)(head.baseLevel() * 256);
                int32_t count = 0;
                uint8_t* piece = world_CellVertices(verts, area() + 4 * e, corner, area(), &count);
                if (!piece) return true;
                // A non-zero result from the transform drops the whole piece.
                if (gte_XformFloatPoints(verts, count, view) != 0) return true;
                // Vertex colours: a run of palette indices above the anchor.
                GridPiece gp{world_Load(piece), 0};
                // Bits 16-29 of the entry, counted in steps of four bytes from the palette anchor.
                // Switching keeps them, so the new piece reads the same run.
                uint32_t run = (W(e) >> 16) & 0x3fff;
                int64_t at = (palette.anchor - area()) + 4 * (int64_t)run;
                // Drawn opaque: the palette's colours keep a top byte of 0,
                // which as a primitive's alpha would draw nothing.
                for (int k = 0; k < count; ++k) {
                    // Only the eight box corners can lack a colour; extra vertices always have
                    // one.
                    bool present = k >= 8 || gp.colourPresent(k);
                    colours[k] = 0xff00ff | 0xff000000u;
                    // A missing corner keeps the magenta fill and takes no byte from the run. If
                    // only corners 0 and 2 are present, corner 2 reads the second byte.
                    if (!present) continue;
                    if (at >= 0 && (uint64_t)at < g_areaBytes) colours[k] = palette.colour(area()[at]) | 0xff000000u;
                    ++at;
                }
                for (int64_t poly = offsetOf(piece) + 2; inArea(poly, 2); poly += 2) {
                    uint32_t H = W(poly), I = W(poly + 1);
                    PlaneRecord plane{};
                    bool hasPlane = world_PlaneRecord(area() + 4 * poly, &plane);
                    // A polygon is hidden by its own bit 17 or by the same bit in the flags of its
                    // plane.
                    bool hidden = (H >> 17) & 1 || (hasPlane && ((plane.flags >> 17) & 1));
                    if (!hidden) {
                        // This 10-bit index selects the record in both polygonInfo and
                        // world_UVTable.
                        uint32_t info = (H >> 18) & 1023;
                        bool tri = (I >> 20) & 1, flip = (H >> 28) & 1;
                        int n = tri ? 3 : 4;
                        const uint8_t* order = tri ? triOrder[flip][(I >> 15) & 3] : quadOrder[flip];
                        uint32_t material = world_Grid.polygonInfo ? world_Grid.polygonInfo[info].material() : 0;
                        host_BeginPrimitive(n, level_Materials[material]);
                        for (int k = 0; k < n; ++k) {
                            int idx = (I >> (5 * k)) & 31;
                            const float* uv = &world_UVTable[info][2 * order[k]];
                            host_SetVertex(k, view[idx].x, view[idx].y, view[idx].z, colours[idx], uv[0], uv[1]);
                        }
                        host_EndPrimitive3D();
                    }
                    // Tested outside the hidden check, because the last polygon ends the list even
                    // when it is not drawn.
                    if (H & 0xc0000000u) break;
                }
                return true;
            });
        }
    }
}
