/*
 * Packs level data into the little-endian bytes of a level file. GridBuilder collects planes,
 * pieces, colour runs and blocks and hands out word offsets that later calls take, so a plane must
 * exist before the piece that names it, and a piece before its block. Its build step appends the
 * blocks, object polygons and extra vertices to a copy of the word area and puts four header words
 * in front. LevelWriter wraps such a payload, or records made by the free functions at the end, in
 * tagged chunks, laid out in call order.
 */
#include "support/levelfile.h"

#include <cstring>

namespace levelfile {

void put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back((uint8_t)(v >> (8 * i)));
}

void put16(Bytes& b, uint16_t v)
{
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}

// Overwrites in place and never grows the buffer, which must already hold at + 4 bytes.
void set32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
}

namespace {
constexpr uint32_t kPaletteWords = 256;
constexpr uint32_t kPolyInfoWords = 1024 * 24 / 4;

// Keeps ten bits in two's complement, so -1 becomes 0x3ff; unmasked, a negative component would
// spill over the fields above it.
uint32_t field10(int v) { return (uint32_t)v & 0x3ff; }
}  // namespace

// Lays out the fixed head: one word per cell, the palette, then the polygon infos. With one row
// the cells take words 0 to 255 and the palette 256 to 511, so the anchor is byte 2044 (the last
// palette word) and the infos start at byte 2048.
GridBuilder::GridBuilder(int rows) : rows_(rows)
{
    uint32_t cells = (uint32_t)rows * 256;
    words_.assign(cells + kPaletteWords + kPolyInfoWords, 0);
    paletteAnchor_ = (cells + kPaletteWords - 1) * 4;
    polyInfo_ = (cells + kPaletteWords) * 4;
    extraTable_ = 0;
    objectTable_ = 0;
}

// Answers an offset, which stays good when growth moves the storage. The new words are zero, which
// colourRun needs because it ORs its bytes in.
uint32_t GridBuilder::alloc(size_t n)
{
    uint32_t at = (uint32_t)words_.size();
    words_.resize(words_.size() + n, 0);
    return at;
}

uint32_t GridBuilder::plane(int nx, int ny, int nz, uint32_t flags)
{
    uint32_t at = alloc(2);
    words_[at] = flags;
    words_[at + 1] = field10(nx) | field10(ny) << 10 | field10(nz) << 20;
    return at;
}

uint32_t GridBuilder::piece(const Piece& p)
{
    uint32_t at = alloc((p.switchable ? 1 : 0) + 2 + 2 * p.polys.size());
    // The switch word lies in front of word 0; stepping over it lets setSwitch find it at piece -
    // 1.
    if (p.switchable) ++at;
    uint32_t extraAt = (uint32_t)extra_.size();
    extra_.insert(extra_.end(), p.extra.begin(), p.extra.end());
    // The extra vertices are named by their index in the list all pieces share and a five-bit
    // count, so a piece can have at most 31.
    words_[at] = (extraAt & 0xffff) | ((uint32_t)p.extra.size() & 31) << 16 | (p.colourFlags & (0xffu << 21)) |
                 (p.switchable ? 1u << 29 : 0);
    words_[at + 1] = (uint32_t)(p.height - 1) << 15;
    for (size_t i = 0; i < p.polys.size(); ++i) {
        const PiecePoly& q = p.polys[i];
        uint32_t H = (q.plane & 0x1ffff) | (q.hidden ? 1u << 17 : 0) | (q.info & 1023) << 18 |
                     (q.flip ? 1u << 28 : 0) | (i + 1 == p.polys.size() ? 1u << 30 : 0);
        // The vertex numbers are not masked, so each must be 0 to 31: a 32 in a would set the
        // lowest bit of b.
        uint32_t I = (uint32_t)q.a | (uint32_t)q.b << 5 | (uint32_t)q.c << 10 | (uint32_t)q.d << 15 |
                     (q.triangle ? 1u << 20 : 0) | (q.notFloor ? 1u << 29 : 0) | (q.notSolid ? 1u << 30 : 0);
        words_[at + 2 + 2 * i] = H;
        words_[at + 3 + 2 * i] = I;
    }
    if (p.switchable) setSwitch(at, p.sw);
    return at;
}

// The piece must have been made switchable, or this overwrites the last word of whatever was
// allocated before it.
void GridBuilder::setSwitch(uint32_t piece, const Switch& s)
{
    words_[piece - 1] = (s.replacement & 0xffff) | (s.t1 & 3) << 16 | (s.t2 & 15) << 18 | (s.group & 7) << 22 |
                        (s.kind & 15) << 25;
}

uint32_t GridBuilder::objectPolygon(uint32_t plane, uint32_t flags, uint32_t word1, const int16_t heights[4],
                                    const int32_t x[4], const int32_t z[4])
{
    // Records are nine words long, so this is the new record's number. objectBlock keeps eight
    // bits of it, so blocks can name only polygons 0 to 255.
    uint32_t index = (uint32_t)(objects_.size() / 9);
    objects_.push_back((plane & 0x1ffff) | flags);
    objects_.push_back(word1);
    objects_.push_back(0);
    // The inner casts stop a negative height from sign-extending over its neighbour.
    objects_.push_back((uint16_t)heights[0] | (uint32_t)(uint16_t)heights[1] << 16);
    objects_.push_back((uint16_t)heights[2] | (uint32_t)(uint16_t)heights[3] << 16);
    // Corners become 16-bit distances, x running against world x. For column 2 and row 2, cellX0 =
    // 0x7e00 is stored as 0x300 and cellZ0 = 512 - 0x7f00 as 512.
    for (int k = 0; k < 4; ++k)
        objects_.push_back((uint16_t)(0x8100 - x[k]) | (uint32_t)(uint16_t)(z[k] + 0x7f00) << 16);
    return index;
}

void GridBuilder::block(int column, int row, int baseLevel, int height32, uint32_t info,
                        const std::vector<Entry>& entries)
{
    std::vector<uint32_t> b;
    // Counts the info word and the entries, not word 0. The field has four bits, so 14 entries are
    // the limit: 15 would make n 16, stored as 0, which is what objectBlock leaves there.
    uint32_t n = 1 + (uint32_t)entries.size();
    b.push_back((uint32_t)(baseLevel & 0x7f) | (uint32_t)(height32 & 0x7f) << 7 | (n & 15) << 26);
    b.push_back(info);
    for (const Entry& e : entries) b.push_back((e.piece & 0xffff) | (e.colourRun & 0x3fff) << 16);
    // Kept per cell until build, which must lay a cell's blocks end to end. A column above 255
    // would land in a later row.
    cells_[column + 256 * row].push_back(b);
}

void GridBuilder::objectBlock(int column, int row, int baseLevel, int height32, uint32_t objectIndex)
{
    std::vector<uint32_t> b;
    b.push_back((uint32_t)(baseLevel & 0x7f) | (uint32_t)(height32 & 0x7f) << 7 | (objectIndex & 0xff) << 14);
    cells_[column + 256 * row].push_back(b);
}

// Entries run downwards from the anchor: index 0 is the anchor's own word, 255 the first palette
// word. A higher index would hit the cell words.
void GridBuilder::palette(int index, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    words_[paletteAnchor_ / 4 - (uint32_t)index] = b0 | b1 << 8 | b2 << 16 | (uint32_t)b3 << 24;
}

void GridBuilder::polyInfo(int index, uint32_t word0, const uint8_t uv[8])
{
    uint32_t at = polyInfo_ / 4 + 6 * (uint32_t)index;
    words_[at] = word0;
    words_[at + 1] = uv[0] | uv[1] << 8 | uv[2] << 16 | (uint32_t)uv[3] << 24;
    words_[at + 2] = uv[4] | uv[5] << 8 | uv[6] << 16 | (uint32_t)uv[7] << 24;
}

// Four indices share a word, lowest byte first, so five take two words. The answer counts words
// upwards from the anchor; block keeps 14 bits of it, so a run must start at most 16383 words
// above.
uint32_t GridBuilder::colourRun(const std::vector<uint8_t>& indices)
{
    uint32_t at = alloc((indices.size() + 3) / 4);
    for (size_t i = 0; i < indices.size(); ++i)
        words_[at + i / 4] |= (uint32_t)indices[i] << (8 * (i % 4));
    return at - paletteAnchor_ / 4;
}

Bytes GridBuilder::build() const
{
    std::vector<uint32_t> w = words_;
    for (const auto& cell : cells_) {
        uint32_t at = (uint32_t)w.size();
        for (size_t i = 0; i < cell.second.size(); ++i) {
            std::vector<uint32_t> b = cell.second[i];
            // Bit 30 ends the cell's list, since no block count is stored for the cell.
            if (i + 1 == cell.second.size()) b[0] |= 1u << 30;
            w.insert(w.end(), b.begin(), b.end());
        }
        // The top bit tells a filled cell from one without blocks, whose word stays zero. The
        // offset has 17 bits, so blocks must start below word 131072.
        w[(size_t)cell.first] = 0x80000000u | (at & 0x1ffff);
    }
    uint32_t objectTable = (uint32_t)w.size();
    w.insert(w.end(), objects_.begin(), objects_.end());
    uint32_t extraTable = (uint32_t)w.size() * 4;
    for (size_t i = 0; i < extra_.size(); i += 2)
        w.push_back(extra_[i] | (i + 1 < extra_.size() ? (uint32_t)extra_[i + 1] << 16 : 0));
    w.push_back(0);
    Bytes out;
    // The object table goes in as a word offset from bit 11 up, the other three as byte offsets;
    // all count from the end of this header.
    put32(out, objectTable << 11);
    put32(out, polyInfo_);
    put32(out, paletteAnchor_);
    put32(out, extraTable);
    for (uint32_t v : w) put32(out, v);
    return out;
}

// Copies eight tag characters without the terminating zero. No length is added here: callers pass
// one in a, b or the payload where the chunk carries it.
void LevelWriter::chunk(const char tag[9], uint32_t a, uint32_t b, const Bytes& payload)
{
    bytes_.insert(bytes_.end(), tag, tag + 8);
    put32(bytes_, a);
    put32(bytes_, b);
    bytes_.insert(bytes_.end(), payload.begin(), payload.end());
}

void LevelWriter::raw(const Bytes& bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }

void LevelWriter::materials(const std::vector<Bytes>& records16)
{
    Bytes p;
    for (const Bytes& r : records16) p.insert(p.end(), r.begin(), r.end());
    chunk("B3D_MAT ", (uint32_t)p.size(), 0, p);
}

namespace {
// n sizes then the records.
Bytes sizedRecords(const std::vector<Bytes>& records)
{
    Bytes p;
    for (const Bytes& r : records) put32(p, (uint32_t)r.size());
    for (const Bytes& r : records) p.insert(p.end(), r.begin(), r.end());
    return p;
}
}  // namespace

void LevelWriter::enemies(const std::vector<Bytes>& records)
{
    Bytes body = sizedRecords(records);
    Bytes p;
    put32(p, (uint32_t)records.size());
    p.insert(p.end(), body.begin(), body.end());
    // The size leaves out the leading count: two 252-byte records give 8 + 504 = 512, though the
    // payload is 516 bytes.
    chunk("B3D_ENMY", (uint32_t)body.size(), 0, p);
}

void LevelWriter::aiScripts(const std::vector<Bytes>& records)
{
    Bytes p = sizedRecords(records);
    chunk("B3D_AI  ", (uint32_t)records.size(), (uint32_t)p.size(), p);
}

void LevelWriter::names(const std::vector<std::string>& names)
{
    Bytes body;
    // Rounds up to a multiple of four with at least one closing zero: three letters take 4 bytes,
    // four take 8.
    for (const std::string& n : names) put32(body, (uint32_t)((n.size() + 4) & ~3u));
    for (const std::string& n : names) {
        size_t len = (n.size() + 4) & ~3u;
        size_t at = body.size();
        body.resize(at + len, 0);
        std::memcpy(&body[at], n.data(), n.size());
    }
    Bytes p;
    put32(p, (uint32_t)body.size());
    p.insert(p.end(), body.begin(), body.end());
    chunk("B3D_ANAM", (uint32_t)names.size(), 0, p);
}

void LevelWriter::map(uint32_t a, uint32_t colour, int32_t x, int32_t z, int32_t y, const int16_t words[4],
                      const Bytes& data)
{
    Bytes p;
    // The position is written x, z, y here, but x, y, z in grid.
    put32(p, colour);
    put32(p, (uint32_t)x);
    put32(p, (uint32_t)z);
    put32(p, (uint32_t)y);
    for (int i = 0; i < 4; ++i) put16(p, (uint16_t)words[i]);
    put32(p, (uint32_t)data.size());
    p.insert(p.end(), data.begin(), data.end());
    chunk("B3D TMAP", a, 0, p);
}

void LevelWriter::library(const std::vector<std::pair<uint8_t, uint8_t>>& heads)
{
    Bytes p;
    for (const auto& h : heads) {
        uint32_t c = h.first, g = h.second;
        // f counts two-byte items, and an odd f gets two bytes of padding to keep records a
        // multiple of four. With c = 1 and g = 2, f is 3 and the length 24 + 24 + 6 + 2 = 56.
        uint32_t f = 3 * (c & 31) + (c >= 32 ? (c >> 5) - 3 : 0);
        size_t len = 24 + 12 * g + 2 * f + ((f & 1) ? 2 : 0);
        size_t at = p.size();
        p.resize(at + len, 0);
        p[at + 22] = (uint8_t)c;
        p[at + 23] = (uint8_t)g;
    }
    chunk("B3D TLIB", (uint32_t)heads.size(), 0, p);
}

void LevelWriter::objects(const std::vector<Bytes>& records)
{
    chunk("B3D_TADF", (uint32_t)records.size(), 0, sizedRecords(records));
}

void LevelWriter::counted(const char tag[9], uint32_t count, size_t recordBytes)
{
    chunk(tag, count, 0, Bytes(count * recordBytes, 0));
}

void LevelWriter::sized(const char tag[9], const Bytes& payload)
{
    chunk(tag, (uint32_t)payload.size(), 0, payload);
}

void LevelWriter::dlly(const Bytes& block1024)
{
    Bytes p = block1024;
    // A shorter block is filled up with zeros, a longer one cut.
    p.resize(1024, 0);
    chunk("B3D_DLLY", 0x7777, 0, p);
}

void LevelWriter::grid(uint32_t colour, int32_t x, int32_t y, int32_t z, const Bytes& gridPayload)
{
    Bytes p;
    put32(p, colour);
    put32(p, (uint32_t)x);
    put32(p, (uint32_t)y);
    put32(p, (uint32_t)z);
    p.insert(p.end(), gridPayload.begin(), gridPayload.end());
    // The length covers the grid payload alone, not the 16 bytes of colour and position before it.
    chunk("QORCHUNK", 0, (uint32_t)gridPayload.size(), p);
}

Bytes enemyRecord(int32_t type, int32_t sx, int32_t sy, int32_t sz)
{
    Bytes r(248, 0);
    set32(r, 168, (uint32_t)type);
    set32(r, 172, 0x11111111);
    set32(r, 204, 77);
    set32(r, 208, 77);
    set32(r, 236, (uint32_t)sx);
    set32(r, 240, (uint32_t)sy);
    set32(r, 244, (uint32_t)sz);
    return r;
}

Bytes placementRecord(const PlacementSpec& s)
{
    // An empty list still gets one waypoint, left all zero, so the record is never under 252
    // bytes.
    const size_t points = s.waypoints.empty() ? 1 : s.waypoints.size();
    Bytes r(236 + 16 * points, 0);
    set32(r, 0, s.flags);
    r[4] = (uint8_t)s.initialState;
    r[5] = (uint8_t)(s.initialState >> 8);
    r[8] = (uint8_t)s.movementMode;
    r[9] = (uint8_t)(s.movementMode >> 8);
    set32(r, 12, (uint32_t)s.health);
    r[16] = (uint8_t)s.travelSpeed;
    r[17] = (uint8_t)(s.travelSpeed >> 8);
    set32(r, 36, (uint32_t)s.heading);
    set32(r, 40, (uint32_t)s.halfSize);
    for (int i = 0; i < 16; ++i)
        set32(r, 44 + 4 * i, (uint32_t)s.params[i]);
    for (int i = 0; i < 10; ++i) {
        r[108 + 2 * i] = (uint8_t)s.links[i];
        r[109 + 2 * i] = (uint8_t)(s.links[i] >> 8);
    }
    set32(r, 164, (uint32_t)s.script);
    set32(r, 168, (uint32_t)s.enemyKind);
    // The name's room ends at 200, where spawnState starts; a name of 16 letters or more has no
    // closing zero.
    for (size_t i = 0; i < s.name.size() && i < 16; ++i)
        r[184 + i] = (uint8_t)s.name[i];
    set32(r, 200, (uint32_t)s.spawnState);
    // A count given explicitly is stored as it is, and may differ from the entries written, of
    // which only eight fit before the waypoint count at 232.
    set32(r, 212, (uint32_t)(s.wakeCount < 0 ? (int32_t)s.wake.size() : s.wakeCount));
    for (size_t i = 0; i < s.wake.size() && i < 8; ++i) {
        r[216 + 2 * i] = (uint8_t)s.wake[i];
        r[217 + 2 * i] = (uint8_t)(s.wake[i] >> 8);
    }
    set32(r, 232, (uint32_t)(s.waypointCount < 0 ? (int32_t)points : s.waypointCount));
    for (size_t i = 0; i < s.waypoints.size(); ++i)
        for (int k = 0; k < 3; ++k)
            set32(r, 236 + 16 * i + 4 * k, (uint32_t)s.waypoints[i][k]);
    return r;
}

// The size must be at least 8 to hold both words.
Bytes aiRecord(int32_t a, int32_t b, size_t size)
{
    Bytes r(size, 0);
    set32(r, 0, (uint32_t)a);
    set32(r, 4, (uint32_t)b);
    return r;
}

Bytes objectRecord(int32_t value20, const std::vector<std::pair<int32_t, int32_t>>& subs, int32_t itemWord)
{
    size_t size = 80 + 432 * subs.size();
    Bytes r(size, 0);
    set32(r, 20, (uint32_t)value20);
    set32(r, 28, (uint32_t)subs.size());
    for (size_t s = 0; s < subs.size(); ++s) {
        size_t at = 80 + 432 * s;
        set32(r, at, (uint32_t)subs[s].first);
        set32(r, at + 24, (uint32_t)subs[s].second);
        // Items are 48 bytes apart from +32, so eight whole ones fit a sub-record: 32 + 8 x 48 =
        // 416 of its 432 bytes.
        for (int32_t k = 0; k < subs[s].first; ++k) set32(r, at + 32 + 48 * (size_t)k, (uint32_t)itemWord);
    }
    return r;
}

}  // namespace levelfile
