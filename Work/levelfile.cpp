/*
 * Reads a level image chunk by chunk, checks each chunk against the image's end, patches its
 * records in place and points the fields of level_Data at them. filesys_ReadLevel loads the file
 * and hands it to filesys_WalkLevel, which finds each tag and lets handleChunk choose the reader;
 * the filesys_Chunk entry points run the same readers on a single chunk. Most fields point into
 * the image, so it must stay loaded and in place as long as the level is used. The enemy, AI and
 * name tables are heap blocks instead: they wait as pending while chunks are read, then replace
 * the previous level's in commitTables.
 */
#include "levelfile.h"
#include "le.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "filesys.h"
#include "host/registry.h"
#include "host/texture.h"
#include "maths.h"
#include "memory.h"
#include "powerup.h"
#include "world.h"

namespace {
// A map or grid chunk was read by the last walk.
bool g_gaveStart = false;
} // namespace

LevelRecord level_Record;
LevelRecord* level_Data = &level_Record;
int32_t level_ThinCount;
MaterialHandle level_Materials[LEVEL_MATERIAL_COUNT];

// The position in this list is the tag number that the Tag values below rely on, so entries must
// not be moved. Eight bytes are compared, so the blanks and the choice of space or underscore are
// part of the tag.
const char* const level_ChunkTags[LEVEL_TAG_COUNT] = {
    "B3D_NULL", "B3D FILE", "B3D_PALS", "B3D_GMAP", "B3D_GVRT", "B3D_LVRT", "B3D_TEX ", "B3D_MAT ", "B3D_APRT",
    "B3D_LIT1", "B3D_LIT2", "B3D_END1", "B3D_ADEF", "B3D_AMAP", "B3D_ENMY", "B3D_AI  ", "B3D_ANAM", "B3D_SNAM",
    "B3D_SCAL", "B3D_SPLA", "B3D_EPLA", "B3D_SREF", "B3D_DLG ", "B3D_VER ", "B3D TMAP", "B3D TLIB", "B3D_TPLY",
    "B3D_TLIT", "B3D_TANM", "B3D_END2", "B3D_TAI ", "B3D_TENM", "B3D_TAFN", "B3D_TADF", "B3D_TAMP", "B3D_GRAD",
    "B3D_TPLC", "B3D_TCLL", "B3D_MENT", "B3D_FATP", "B3D_TEPL", "B3D_DLLY", "B3D_LTAG", "B3D_THIN", "B3D_ETAG",
    "QORCHUNK",
};

namespace {

enum Tag {
    TAG_MAT = 7,
    TAG_ENMY = 14,
    TAG_AI = 15,
    TAG_ANAM = 16,
    TAG_TMAP = 24,
    TAG_TLIB = 25,
    TAG_TADF = 33,
    TAG_TAMP = 34,
    TAG_TCLL = 37,
    TAG_MENT = 38,
    TAG_FATP = 39,
    TAG_TEPL = 40,
    TAG_DLLY = 41,
    TAG_LTAG = 42,
    TAG_THIN = 43,
    TAG_ETAG = 44,
    TAG_QOR = 45,
};

// chunkEnemies copies the 12 bytes at 236, so a record must reach at least byte 248.
constexpr uint32_t ENEMY_RECORD_MIN = 248;
constexpr uint32_t AI_SCRIPT_BASE = 44;
constexpr uint32_t OBJECT_SUB_RECORD = 432;
constexpr uint32_t OBJECT_ITEM = 48;


// The walk over one image. Offsets are 64-bit so that no size in the file
// can wrap them; every read and every fix-up is checked against the end.
struct Walk {
    uint8_t* image;
    uint64_t size;
    const char* fault = nullptr;
    uint64_t faultAt = 0;

    // Compares with the space left instead of adding off and bytes, so a huge size cannot wrap
    // round and pass.
    bool fits(uint64_t off, uint64_t bytes) const { return off <= size && bytes <= size - off; }
    // Answers false so that a reader can record the reason and give up in one statement. The
    // reason is kept by pointer, so it has to be a string that outlives the walk, such as a
    // literal.
    bool fail(const char* why, uint64_t at)
    {
        fault = why;
        faultAt = at;
        return false;
    }
};

// The record tables in the process heap (enemies, AI scripts, names): those
// of the last level read, and those made by the walk in progress, which
// replace them when the walk ends, also when a later chunk stops it (the
// chunks before the stop are kept). Only these are ever freed.
enum { TABLE_ENEMY, TABLE_AI, TABLE_NAMES, TABLE_KINDS };
void* g_owned[TABLE_KINDS];
void* g_pending[TABLE_KINDS];
// Tells a kind the walk has emptied, where the pending table is null, from a kind it never met.
// The first drops the old table, the second keeps it.
bool g_replaced[TABLE_KINDS];

void replaceTable(int kind, void* table)
{
    // A second chunk of the same kind in one walk takes the place of the first, whose table is
    // freed here. The caller points level_Data at the new table right afterwards.
    std::free(g_pending[kind]);
    g_pending[kind] = table;
    g_replaced[kind] = true;
}

// The size list of a pointer-table chunk and the records it delimits, all
// inside [first, end): answers the offsets of the n records.
bool recordOffsets(Walk& w, uint64_t sizes, int32_t n, uint64_t first, uint64_t end, uint64_t* offs,
                   uint32_t* lens, uint64_t* after)
{
    // The caller has already checked that the size list itself lies inside the chunk; only the
    // records are checked here. They follow one another without gaps, so each offset is the sum of
    // the lengths before it.
    uint64_t at = first;
    for (int32_t i = 0; i < n; ++i) {
        uint32_t len = le_U32(w.image + sizes + 4 * (uint64_t)i);
        if (at > end || len > end - at) return w.fail("record past the end of its chunk", at);
        offs[i] = at;
        lens[i] = len;
        at += len;
    }
    *after = at;
    return true;
}

bool chunkEnemies(Walk& w, uint64_t chunk, uint64_t P, uint32_t A, uint64_t* next)
{
    LevelRecord& L = *level_Data;
    if (!w.fits(P, 4)) return w.fail("truncated chunk", chunk);
    int32_t n = le_S32(w.image + P);
    // An empty list moves on by its count word alone, whatever size the header gives, and still
    // replaces the earlier table with nothing.
    if (n <= 0) {
        *next = P + 4;
        replaceTable(TABLE_ENEMY, nullptr);
        L.enemyTable = nullptr;
        L.enemyLengths = nullptr;
        L.enemyCount = 0;
        return true;
    }
    // Keeps n within the fixed work arrays below. They are static to stay off the stack, so the
    // readers cannot be run from two threads at once.
    if (n > LEVEL_TABLE_RECORDS_MAX) return w.fail("too many records", chunk);
    uint64_t end = P + 4 + (uint64_t)A;
    if (!w.fits(P, 4 + (uint64_t)A)) return w.fail("chunk past the end of the file", chunk);
    uint64_t sizes = P + 4, first = sizes + 4 * (uint64_t)n;
    if (first > end) return w.fail("size list past the end of its chunk", chunk);
    static uint64_t offs[LEVEL_TABLE_RECORDS_MAX];
    static uint32_t lens[LEVEL_TABLE_RECORDS_MAX];
    uint64_t after;
    if (!recordOffsets(w, sizes, n, first, end, offs, lens, &after)) return false;
    // All lengths are checked before the loop that writes, so a refused chunk leaves both the
    // image and the current table untouched.
    for (int32_t i = 0; i < n; ++i)
        if (lens[i] < ENEMY_RECORD_MIN) return w.fail("enemy record too short", offs[i]);
    // The pointers, then the lengths, in one block.
    uint8_t** table = (uint8_t**)std::calloc((size_t)n, sizeof(uint8_t*) + sizeof(uint32_t));
    // The lengths start right behind the n pointers, so freeing the table frees both; enemyLengths
    // must never be freed by itself.
    uint32_t* lengths = (uint32_t*)(table + n);
    for (int32_t i = 0; i < n; ++i) {
        uint8_t* r = w.image + offs[i];
        // The source at 236 to 247 is not written by any of these three steps, so reading the same
        // image a second time gives the same records.
        std::memmove(r + 172, r + 236, 12);
        le_Put32(r + 204, 0);
        le_Put32(r + 208, -1);
        table[i] = r;
        lengths[i] = lens[i];
    }
    replaceTable(TABLE_ENEMY, table);
    L.enemyTable = table;
    L.enemyLengths = lengths;
    L.enemyCount = n;
    *next = end;
    return true;
}

bool chunkAi(Walk& w, uint64_t chunk, uint64_t P, uint32_t A, uint32_t B, uint64_t* next)
{
    LevelRecord& L = *level_Data;
    // Here the count is the header's first word and the byte size its second; the enemy chunk
    // keeps its count in front of the size list instead.
    int32_t n = (int32_t)A;
    if (n <= 0) {
        *next = P;
        replaceTable(TABLE_AI, nullptr);
        L.aiTable = nullptr;
        L.aiLengths = nullptr;
        L.aiCount = 0;
        return true;
    }
    if (n > LEVEL_TABLE_RECORDS_MAX) return w.fail("too many records", chunk);
    uint64_t end = P + (uint64_t)B;
    if (!w.fits(P, B)) return w.fail("chunk past the end of the file", chunk);
    uint64_t first = P + 4 * (uint64_t)n;
    if (first > end) return w.fail("size list past the end of its chunk", chunk);
    static uint64_t offs[LEVEL_TABLE_RECORDS_MAX];
    static uint32_t lens[LEVEL_TABLE_RECORDS_MAX];
    uint64_t after;
    if (!recordOffsets(w, P, n, first, end, offs, lens, &after)) return false;
    static uint64_t script[LEVEL_TABLE_RECORDS_MAX];
    for (int32_t i = 0; i < n; ++i) {
        if (lens[i] < 8) return w.fail("AI record too short", offs[i]);
        const uint8_t* r = w.image + offs[i];
        // The difference is taken in 64 bits so that extreme values cannot overflow. First word 5
        // and second word 2 give 3, and the script starts at 44 + 2 * 12 = 68; a difference of 1
        // or less gives 44.
        int64_t d = (int64_t)le_S32(r) - (int64_t)le_S32(r + 4);
        uint64_t s = d < 2 ? AI_SCRIPT_BASE : AI_SCRIPT_BASE + (uint64_t)(d - 1) * 12;
        // A start exactly at the record's end is accepted, so a script may be empty.
        if (s > lens[i]) return w.fail("AI script outside its record", offs[i]);
        script[i] = s;
    }
    // The pointers, then the lengths, in one block.
    uint8_t** table = (uint8_t**)std::calloc((size_t)n, sizeof(uint8_t*) + sizeof(uint32_t));
    uint32_t* lengths = (uint32_t*)(table + n);
    for (int32_t i = 0; i < n; ++i) {
        uint8_t* r = w.image + offs[i];
        // The field has only 32 bits, so an index from the host's registry is stored in place of
        // the pointer.
        le_Put32(r + 12, host_PointerToIndex(r + script[i], REG_AI_SCRIPT));
        table[i] = r;
        lengths[i] = lens[i];
    }
    replaceTable(TABLE_AI, table);
    L.aiTable = table;
    L.aiLengths = lengths;
    L.aiCount = n;
    *next = end;
    return true;
}

bool chunkNames(Walk& w, uint64_t chunk, uint64_t P, uint32_t A, uint64_t* next)
{
    LevelRecord& L = *level_Data;
    int32_t n = (int32_t)A;
    // Tested before the count, because the size word is present and stepped over even when there
    // are no names.
    if (!w.fits(P, 4)) return w.fail("truncated chunk", chunk);
    if (n <= 0) {
        *next = P + 4;
        replaceTable(TABLE_NAMES, nullptr);
        L.animNames = nullptr;
        L.animNameCount = 0;
        return true;
    }
    if (n > LEVEL_TABLE_RECORDS_MAX) return w.fail("too many records", chunk);
    uint32_t S = le_U32(w.image + P);
    uint64_t end = P + 4 + (uint64_t)S;
    if (!w.fits(P, 4 + (uint64_t)S)) return w.fail("chunk past the end of the file", chunk);
    uint64_t sizes = P + 4, first = sizes + 4 * (uint64_t)n;
    if (first > end) return w.fail("size list past the end of its chunk", chunk);
    static uint64_t offs[LEVEL_TABLE_RECORDS_MAX];
    static uint32_t lens[LEVEL_TABLE_RECORDS_MAX];
    uint64_t after;
    if (!recordOffsets(w, sizes, n, first, end, offs, lens, &after)) return false;
    // Each name must end inside the chunk.
    for (int32_t i = 0; i < n; ++i)
        if (!std::memchr(w.image + offs[i], 0, lens[i])) return w.fail("unterminated name", offs[i]);
    char** table = (char**)std::calloc((size_t)n, sizeof(char*));
    // The names are not copied; the table points at the text in the image. Freeing the table
    // leaves the strings alone.
    for (int32_t i = 0; i < n; ++i) table[i] = (char*)(w.image + offs[i]);
    replaceTable(TABLE_NAMES, table);
    L.animNames = table;
    L.animNameCount = n;
    *next = end;
    return true;
}

bool chunkMap(Walk& w, uint64_t chunk, uint64_t P, uint32_t A, uint64_t* next)
{
    LevelRecord& L = *level_Data;
    if (!w.fits(P, 28)) return w.fail("truncated chunk", chunk);
    const uint8_t* h = w.image + P;
    // Read as signed and refused when negative; cast straight to 64 bits, a negative size would
    // become a huge one.
    int32_t dataSize = le_S32(h + 24);
    if (dataSize < 0) return w.fail("negative size", chunk);
    if (!w.fits(P + 28, (uint64_t)dataSize)) return w.fail("chunk past the end of the file", chunk);
    // One header word carries both values: 0x1234 gives mapHigh 0x12 and mapLow 0x34.
    L.mapHigh = (uint16_t)(A >> 8);
    L.mapLow = (uint16_t)(A & 255);
    std::memcpy(L.backgroundColour, h, 4);
    for (int i = 0; i < 4; ++i) L.mapHeaderWords[i] = le_S16(h + 16 + 2 * i);
    // The file stores the height third, so the offsets run 4, 12, 8. The first two header words
    // shift the start along x and z but not in height.
    L.startPos[0] = wrap_Add32(le_S32(h + 4), L.mapHeaderWords[0]);
    L.startPos[1] = le_S32(h + 12);
    L.startPos[2] = wrap_Add32(le_S32(h + 8), L.mapHeaderWords[1]);
    L.mapData = w.image + P + 28;
    *next = P + 28 + (uint64_t)dataSize;
    g_gaveStart = true;
    return true;
}

// A library record's size from its head: 24 bytes, g items of 8 and of 4
// bytes, f of 2 bytes and 2 bytes of padding when f is odd.
bool libraryRecordBytes(const uint8_t* head, uint64_t* len)
{
    // The low five bits of byte 22 count triples, the top three bits a further amount less 3. 0x45
    // gives 3 * 5 + 2 - 3 = 14, so with g at 2 the record takes 24 + 24 + 28 = 76 bytes; 0x20
    // gives -2 and is refused. The padding keeps the length a multiple of 4.
    int64_t c = head[22], g = head[23];
    int64_t f = 3 * (c & 31) + (c >= 32 ? (c >> 5) - 3 : 0);
    if (f < 0) return false;
    *len = (uint64_t)(24 + 12 * g + 2 * f + ((f & 1) ? 2 : 0));
    return true;
}

bool chunkLibrary(Walk& w, uint64_t chunk, uint64_t P, uint32_t A, uint64_t* next)
{
    LevelRecord& L = *level_Data;
    // Every record has at least its 24-byte head.
    if (A > (w.size - P) / 24) return w.fail("too many records", chunk);
    uint64_t at = P;
    static_assert(sizeof(uint8_t*) <= 8, "two pointers fit the head's first 16 bytes");
    // First pass: the records' extents.
    for (uint32_t i = 0; i < A; ++i) {
        // The head must fit before its two count bytes can be read, and only then is the full
        // length known and tested. This pass writes nothing, so a bad record late in the chunk
        // leaves the earlier ones as they were.
        if (!w.fits(at, 24)) return w.fail("library record past the end of the file", at);
        uint64_t len = 0;
        if (!libraryRecordBytes(w.image + at, &len)) return w.fail("library record with a negative size", at);
        if (!w.fits(at, len)) return w.fail("library record past the end of the file", at);
        at += len;
    }
    uint8_t** table = nullptr;
    // Comes from MEMORY_ALLOC and not the process heap, so it must not be entered in g_owned,
    // whose tables go to std::free.
    if (A > 0) table = (uint8_t**)MEMORY_ALLOC((int32_t)A, (int32_t)sizeof(uint8_t*), 2);
    at = P;
    for (uint32_t i = 0; i < A; ++i) {
        uint8_t* head = w.image + at;
        uint32_t g = head[23];
        uint64_t len = 0;
        libraryRecordBytes(head, &len);
        uint8_t* four = head + 24 + 8 * g;
        uint8_t* two = head + 24 + 12 * g;
        // The two addresses overwrite the head's first bytes, while the counts at 22 and 23 stay
        // readable. memcpy is used since a record need not be aligned for a pointer. The 8-byte
        // items need no stored address, as they start at 24 in every record.
        std::memcpy(head, &four, sizeof four);
        std::memcpy(head + 8, &two, sizeof two);
        table[i] = head;
        at += len;
    }
    L.libraryRecords = table;
    L.libraryCount = (int32_t)A;
    *next = at;
    return true;
}

bool chunkObjects(Walk& w, uint64_t chunk, uint64_t P, uint32_t A, uint64_t* next)
{
    LevelRecord& L = *level_Data;
    // objectDefs has a fixed number of places, and so have the work arrays below.
    if (A > LEVEL_OBJECT_DEFS_MAX) return w.fail("too many records", chunk);
    if (!w.fits(P, 4ull * A)) return w.fail("chunk past the end of the file", chunk);
    uint64_t at = P + 4ull * A;
    static uint64_t offs[LEVEL_OBJECT_DEFS_MAX];
    static uint32_t lens[LEVEL_OBJECT_DEFS_MAX];
    for (uint32_t i = 0; i < A; ++i) {
        uint32_t len = le_U32(w.image + P + 4ull * i);
        if (!w.fits(at, len)) return w.fail("record past the end of the file", at);
        // Guarantees that the sub-record count at byte 28 can be read; the pass below then asks
        // for at least 80 bytes.
        if (len < 32) return w.fail("object record too short", at);
        offs[i] = at;
        lens[i] = len;
        at += len;
    }
    // Check every fix-up before changing anything.
    for (uint32_t i = 0; i < A; ++i) {
        const uint8_t* r = w.image + offs[i];
        int32_t subs = le_S32(r + 28);
        // The sum is made in 64 bits, so a large count cannot wrap: two sub-records need 80 + 2 *
        // 432 = 944 bytes.
        if (subs < 0 || 80 + (uint64_t)subs * OBJECT_SUB_RECORD > lens[i])
            return w.fail("object sub-records outside their record", offs[i]);
        for (int32_t s = 0; s < subs; ++s) {
            const uint8_t* sub = r + 80 + (uint64_t)s * OBJECT_SUB_RECORD;
            int32_t k = le_S32(sub);
            if (k < 0 || (uint64_t)(sub - r) + 32 + (uint64_t)k * OBJECT_ITEM > lens[i])
                return w.fail("object items outside their record", offs[i]);
        }
    }
    for (uint32_t i = 0; i < A; ++i) {
        uint8_t* r = w.image + offs[i];
        // Whole units become 4096ths, so 3 turns into 12288. The shift is done in place, here and
        // on the items below, so the same image must not be read twice or the values would be
        // scaled again.
        le_Put32(r + 20, wrap_Shl32(le_S32(r + 20), 12));
        int32_t subs = le_S32(r + 28);
        for (int32_t s = 0; s < subs; ++s) {
            uint8_t* sub = r + 80 + (uint64_t)s * OBJECT_SUB_RECORD;
            // Zero counts as not given and becomes 4096.
            if (le_S32(sub + 24) == 0) le_Put32(sub + 24, 4096);
            int32_t k = le_S32(sub);
            for (int32_t j = 0; j < k; ++j) {
                uint8_t* item = sub + 32 + (uint64_t)j * OBJECT_ITEM;
                le_Put32(item, wrap_Shl32(le_S32(item), 12));
            }
        }
        // Entries from an earlier level beyond the new count are not cleared, so objectDefCount
        // has to bound every use of the array.
        L.objectDefs[i] = r;
    }
    L.objectDefCount = (int32_t)A;
    *next = at;
    return true;
}

bool chunkGrid(Walk& w, uint64_t chunk, uint64_t P, uint32_t B, uint64_t* next)
{
    LevelRecord& L = *level_Data;
    if (!w.fits(P, 16) || !w.fits(P + 16, B)) return w.fail("chunk past the end of the file", chunk);
    // Comes before the colour and start position are stored, so a refused grid leaves those fields
    // of level_Data alone. The three world calls below follow only once the grid is accepted.
    if (!world_InstallGrid(w.image + P + 16, B)) return w.fail("grid header outside its chunk", chunk);
    const uint8_t* p = w.image + P;
    std::memcpy(L.backgroundColour, p, 4);
    for (int i = 0; i < 3; ++i) L.startPos[i] = le_S32(p + 4 + 4 * i);
    world_ConvertPalette();
    world_ResetSwitchLog();
    world_ConvertUVs();
    *next = P + 16 + (uint64_t)B;
    g_gaveStart = true;
    return true;
}

// One chunk read as the tag's handler reads it, and where the next chunk
// starts; the chunk's header is inside the image.
bool handleChunk(Walk& w, int32_t tag, uint64_t chunk, uint64_t* next)
{
    LevelRecord& L = *level_Data;
    uint8_t* header = w.image + chunk;
    uint8_t* pos = header + 16;
    // A chunk begins with a 16-byte header: 8 bytes of tag, then two 32-bit words. What the words
    // mean depends on the tag; A may be a byte size, a record count or a packed pair.
    uint32_t A = le_U32(header + 8), B = le_U32(header + 12);
    uint64_t P = chunk + 16;
    // For chunks that need no patching: checks the length, then points the field at the payload
    // and moves on. Nothing is set when the length does not fit.
    auto plain = [&](uint64_t bytes, uint8_t** field) {
        if (!w.fits(P, bytes)) return w.fail("chunk past the end of the file", chunk);
        if (field) *field = w.image + P;
        *next = P + bytes;
        return true;
    };
    switch (tag) {
    case TAG_MAT:
        if (!plain(A, &L.materialRecords)) return false;
        // Records of 16 bytes; leftover bytes belong to no record but are still stepped over.
        L.materialCount = (int32_t)(A >> 4);
        return true;
    case TAG_ENMY:
        return chunkEnemies(w, chunk, P, A, next);
    case TAG_AI:
        return chunkAi(w, chunk, P, A, B, next);
    case TAG_ANAM:
        return chunkNames(w, chunk, P, A, next);
    case TAG_TMAP:
        return chunkMap(w, chunk, P, A, next);
    case TAG_TLIB:
        return chunkLibrary(w, chunk, P, A, next);
    case TAG_TADF:
        return chunkObjects(w, chunk, P, A, next);
    case TAG_TAMP:
        if (!plain(4ull * A, &L.tampEntries)) return false;
        L.tampCount = (int32_t)A;
        return true;
    case TAG_TCLL:
        // A counts only what follows the fixed 1024-byte head.
        if (!plain(1024ull + A, &L.tcllHead)) return false;
        L.tcllData = L.tcllHead + 1024;
        return true;
    case TAG_MENT:
        return plain(A, &L.mentData);
    case TAG_FATP:
        return plain(44ull * A, &L.fatpRecords);
    // With fewer than 16 bytes the count becomes 0, the old record pointer stays and only the
    // header is stepped over, so the walk goes on at the payload itself.
    case TAG_TEPL: {
        uint32_t count = A / 16;
        if (!plain(count ? A : 0, nullptr)) return false;
        L.teplCount = (int32_t)count;
        if (count) L.teplRecords = w.image + P;
        return true;
    }
    case TAG_DLLY: {
        // Checked here because filesys_ChunkDlly has no end to test against.
        if (!w.fits(P, 1024)) return w.fail("chunk past the end of the file", chunk);
        uint8_t* walkPos = pos;
        filesys_ChunkDlly(&walkPos, header);
        *next = (uint64_t)(walkPos - w.image);
        return true;
    }
    case TAG_LTAG:
        if (!plain(A, &L.ltagRecords)) return false;
        L.ltagCount = (int32_t)(A / 12);
        return true;
    case TAG_THIN:
        if (!plain(20ull * A, &L.thinRecords)) return false;
        level_ThinCount = (int32_t)A;
        return true;
    case TAG_ETAG:
        return plain(A, &L.etagData);
    case TAG_QOR:
        return chunkGrid(w, chunk, P, B, next);
    // Covers tags in the list without a reader and the -1 for no match. Only the 16-byte header is
    // skipped, so the walk goes through the body in 16-byte steps until one of them begins with a
    // tag it reads.
    default:
        *next = P;
        return true;
    }
}

// One chunk: its handler, and where the next chunk starts.
bool walkChunk(Walk& w, uint64_t chunk, uint64_t* next)
{
    // filesys_FindTag compares 8 bytes and handleChunk reads the two header words without testing,
    // so the whole header has to be inside the image first.
    if (!w.fits(chunk, 16)) return w.fail("truncated chunk", chunk);
    uint8_t* pos = w.image + chunk;
    uint8_t* header = nullptr;
    int32_t tag = filesys_FindTag(&pos, &header);
    return handleChunk(w, tag, chunk, next);
}

// The pointer tables a walk made replace those of the last level read; a
// table left pending by a refused chunk is dropped.
void commitTables()
{
    for (int k = 0; k < TABLE_KINDS; ++k) {
        // Nothing is freed for a kind the walk did not meet, so the table level_Data still points
        // at stays valid.
        if (g_replaced[k]) {
            std::free(g_owned[k]);
            g_owned[k] = g_pending[k];
        }
        g_pending[k] = nullptr;
        g_replaced[k] = false;
    }
}

// One chunk of the tag read on its own, as the walk reads it, inside
// [chunk, end). A malformed chunk is refused with a line on standard error,
// changes nothing and leaves the position: -1.
int32_t chunkAlone(int32_t tag, uint8_t** pos, uint8_t* chunk, const uint8_t* end, int32_t answer)
{
    if (!pos || !chunk || !end || end < chunk) return -1;
    // The chunk's own start serves as the image, so its offset is 0 and the offsets in faults
    // count from there.
    Walk w{chunk, (uint64_t)(end - chunk)};
    uint64_t next = 0;
    const bool read = w.fits(0, 16) ? handleChunk(w, tag, 0, &next) : w.fail("truncated chunk", 0);
    // Called on failure too, which changes no table, since the readers hand one over only after
    // their last check.
    commitTables();
    if (!read) {
        std::fprintf(stderr, "level file: chunk %s refused (%s)\n", level_ChunkTags[tag], w.fault);
        return -1;
    }
    *pos = chunk + next;
    return answer;
}

}  // namespace

int32_t filesys_ChunkAnam(uint8_t** pos, uint8_t* chunk, const uint8_t* end) { return chunkAlone(TAG_ANAM, pos, chunk, end, 1); }
int32_t filesys_ChunkAi(uint8_t** pos, uint8_t* chunk, const uint8_t* end) { return chunkAlone(TAG_AI, pos, chunk, end, 1); }
int32_t filesys_ChunkTadf(uint8_t** pos, uint8_t* chunk, const uint8_t* end) { return chunkAlone(TAG_TADF, pos, chunk, end, 1); }
int32_t filesys_ChunkTamp(uint8_t** pos, uint8_t* chunk, const uint8_t* end) { return chunkAlone(TAG_TAMP, pos, chunk, end, 1); }
int32_t filesys_ChunkTcll(uint8_t** pos, uint8_t* chunk, const uint8_t* end) { return chunkAlone(TAG_TCLL, pos, chunk, end, 1); }
int32_t filesys_ChunkTepl(uint8_t** pos, uint8_t* chunk, const uint8_t* end) { return chunkAlone(TAG_TEPL, pos, chunk, end, 1); }
int32_t filesys_ChunkEnmy(uint8_t** pos, uint8_t* chunk, const uint8_t* end) { return chunkAlone(TAG_ENMY, pos, chunk, end, 1); }
int32_t filesys_ChunkMent(uint8_t** pos, uint8_t* chunk, const uint8_t* end) { return chunkAlone(TAG_MENT, pos, chunk, end, 1); }
int32_t filesys_ChunkFatp(uint8_t** pos, uint8_t* chunk, const uint8_t* end) { return chunkAlone(TAG_FATP, pos, chunk, end, 1); }
int32_t filesys_ChunkQor(uint8_t** pos, uint8_t* chunk, const uint8_t* end) { return chunkAlone(TAG_QOR, pos, chunk, end, 1); }
int32_t filesys_ChunkTlib(uint8_t** pos, uint8_t* chunk, const uint8_t* end) { return chunkAlone(TAG_TLIB, pos, chunk, end, 1); }
int32_t filesys_ChunkTmap(uint8_t** pos, uint8_t* chunk, const uint8_t* end) { return chunkAlone(TAG_TMAP, pos, chunk, end, 1); }
// Answers 0 on success where the other wrappers answer 1; a refusal is -1 as with them.
int32_t filesys_ChunkMat(uint8_t** pos, uint8_t* chunk, const uint8_t* end) { return chunkAlone(TAG_MAT, pos, chunk, end, 0); }
int32_t filesys_ChunkLtag(uint8_t** pos, uint8_t* chunk, const uint8_t* end) { return chunkAlone(TAG_LTAG, pos, chunk, end, 1); }
int32_t filesys_ChunkThin(uint8_t** pos, uint8_t* chunk, const uint8_t* end) { return chunkAlone(TAG_THIN, pos, chunk, end, 1); }
int32_t filesys_ChunkEtag(uint8_t** pos, uint8_t* chunk, const uint8_t* end) { return chunkAlone(TAG_ETAG, pos, chunk, end, 1); }

// Leaves the position where it is, so a caller that loops has to step past the chunk itself.
int32_t filesys_ChunkNull(uint8_t** pos, uint8_t* chunk)
{
    return 0;
}

int32_t filesys_FindTag(uint8_t** pos, uint8_t** chunk)
{
    *chunk = *pos;
    // The position moves past the header whether or not a tag matches. The caller must have made
    // sure that at least 8 bytes can be read here.
    const uint8_t* c = *pos;
    *pos += 16;
    for (int i = 0; i < LEVEL_TAG_COUNT; ++i)
        if (std::memcmp(c, level_ChunkTags[i], 8) == 0) return i;
    return -1;
}

void filesys_ChunkDlly(uint8_t** pos, uint8_t* chunk)
{
    uint8_t* P = chunk + 16;
    // Keeps the address of the block in the image as well as decoding it into the first zone, so
    // the image is needed afterwards. The position is set from the chunk, not from its value on
    // entry.
    level_Data->dllyBlock = P;
    camera_DecodeZone(P, &level_Data->zones[0]);
    *pos = P + 1024;
}

void filesys_FreeLevelTables()
{
    LevelRecord& L = *level_Data;
    // Frees only the tables; the records and names they point at belong to the image. The fields
    // are cleared below so that none keeps a freed address, while fields pointing straight into
    // the image are left as they are.
    for (int k = 0; k < TABLE_KINDS; ++k) {
        std::free(g_owned[k]);
        g_owned[k] = nullptr;
    }
    L.enemyTable = nullptr;
    L.enemyLengths = nullptr;
    L.aiTable = nullptr;
    L.aiLengths = nullptr;
    L.animNames = nullptr;
    L.enemyCount = L.aiCount = L.animNameCount = 0;
}

// Stays true when a later chunk stops the walk, because what the earlier chunks gave is kept.
bool filesys_LevelGaveStart() { return g_gaveStart; }

uint8_t* filesys_WalkLevel(uint8_t* image, uint32_t size, const char* name)
{
    g_gaveStart = false;
    // Done before any chunk is read, so a level without a grid chunk does not run on the previous
    // level's grid.
    world_ClearGrid();
    Walk w{image, size};
    uint64_t at = 0;
    while (at < w.size) {
        uint64_t next = 0;
        if (!walkChunk(w, at, &next))
            break;
        // Guards the loop against a reader that leaves the offset where it was, which would repeat
        // the same chunk without end.
        if (next <= at) {
            w.fail("chunk does not move forward", at);
            break;
        }
        at = next;
    }
    // A malformed chunk ends the walk there: it is refused, and what the
    // chunks before it gave is kept.
    commitTables();
    if (w.fault) {
        // This message gives the place of the fault, which may be a record deep inside the chunk;
        // the one on standard error gives the start of the chunk.
        console_Print("filesys_ReadLevel: stopped, %s at byte %llu\n", w.fault, (unsigned long long)w.faultAt);
        std::fprintf(stderr, "%s: level file stopped at byte %llu (%s); the chunks before it are kept\n",
                     name ? name : "level", (unsigned long long)at, w.fault);
    }
    // The end of the image after a full walk, or the start of the refused chunk. Comparing it with
    // image + size tells the two apart.
    return image + at;
}
uint8_t* filesys_ReadLevel(const char* shortName, const char* ext)
{
    uint8_t* stop = nullptr;
    char file[RESOURCE_PATH_SIZE];
    std::snprintf(file, sizeof file, "%s", shortName ? shortName : "");
    const char* path = path_ResourceExt(file, 5, ext);
    char where[RESOURCE_PATH_SIZE] = "";
    // Copied into a local buffer, which then serves both the load and the walk's message.
    if (path) std::snprintf(where, sizeof where, "%s", path);
    int32_t size = 0;
    uint8_t* image = path ? (uint8_t*)filesys_LoadFilePool(where, &size, MEMORY_POOL_LARGE) : nullptr;
    // Cleared here as well, since without an image the walk does not run and the flag would still
    // speak for the previous level.
    g_gaveStart = false;
    if (image && size > 0) stop = filesys_WalkLevel(image, (uint32_t)size, where);

    // Runs even when the level could not be read, as does the material loop below; only a null
    // answer tells the caller of that failure.
    pwrup_LoadLevel();
    for (int i = 0; i < LEVEL_MATERIAL_COUNT; ++i) {
        char name[RESOURCE_PATH_SIZE];
        // The index is added to the level's short name, so a level called abc looks for abc0, abc1
        // and so on.
        std::snprintf(name, sizeof name, "%s%d", file, i);
        const char* tex = path_ResourceExt(name, 11, "tga");
        // A missing texture stores null, so no handle from the previous level remains in its
        // place.
        level_Materials[i] = tex ? host_CreateMaterialHandle(tex, 4, 0) : nullptr;
    }
    return stop;
}
