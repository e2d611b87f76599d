/*
 * Checks animation sets and Huffman tables, and decodes the sets' bit streams into poses. The
 * tables are loaded first, and a set must pass anim_RegisterSet before huff_InitStream will open
 * it; huff_SeekFrame then moves the reader to a byte offset in the bit data. Bits flow from the
 * set's words through a reservoir into a 32-bit window, from which symbols and raw fields are
 * taken. anim_FrameStep builds on its own earlier results, so the frames of a stream must be
 * decoded in order from 0. Tables and set records are shared by all readers, while bit position
 * and pending run belong to each reader.
 */
#include "anim.h"

#include "filesys.h"
#include "le.h"
#include "memory.h"
#include "stub.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int kTreeBytes = HUFF_TREE_NODES * 4;
constexpr int kValueBytes = HUFF_VALUES * 2;
constexpr int kFastBytes = HUFF_FAST_ENTRIES * 8;
constexpr int kMaxSets = 64;

uint8_t g_treeFile[kTreeBytes];
uint8_t g_valueFile[kValueBytes];
uint8_t g_fastFile[kFastBytes];

// Before loading, the zeroed tables make each fast entry a 7-bit short code that decodes 0.
const HuffFastEntry* g_fast = (const HuffFastEntry*)g_fastFile;
const uint8_t* g_values = g_valueFile;
const HuffNode* g_tree = (const HuffNode*)g_treeFile;

// The checked sets. A set is valid while its pool holds it: the record of a
// set in a pool that has been reset since is dropped, as is one whose memory
// a newly checked set now occupies.
struct SetRecord {
    const uint8_t* set;
    int32_t size;
    int32_t pool;
    uint32_t resets;
};
SetRecord g_sets[kMaxSets];
int32_t g_setCount = 0;

// A record stores its pool's reset count at registration; a different count now means the memory
// has been given up. A negative pool number exempts the record from this test.
bool Stale(const SetRecord& r)
{
    return r.pool >= 0 && memory_PoolResets(r.pool) != r.resets;
}

// Compacts the survivors in place. Ranges are half-open, so a set ending exactly where another
// starts does not overlap it. A live record for the same address is kept, for anim_RegisterSet to
// overwrite.
void DropStale(const uint8_t* set, int32_t size)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < g_setCount; i++) {
        const SetRecord& r = g_sets[i];
        bool overlaps = r.set != set && r.set < set + size && set < r.set + r.size;
        if (!Stale(r) && !overlaps)
            g_sets[kept++] = r;
    }
    g_setCount = kept;
}

int32_t SetSize(const uint8_t* set)
{
    for (int32_t i = 0; i < g_setCount; i++)
        if (g_sets[i].set == set)
            return Stale(g_sets[i]) ? -1 : g_sets[i].size;
    return -1;
}


uint32_t NextWord(AnimBitReader* r)
{
    // A tail shorter than 4 bytes counts as the end too. The cursor is parked at dataEnd, so later
    // calls also give 0; in a zeroed reader both pointers are null and the result is the same.
    if (!r->wordCursor || r->wordCursor + 4 > r->dataEnd) {
        r->wordCursor = r->dataEnd;
        return 0;
    }
    uint32_t w = le_U32(r->wordCursor);
    r->wordCursor += 4;
    return w;
}

// The next n (0..16) bits of the window, first bit lowest.
uint32_t TakeBits(AnimBitReader* r, int32_t n)
{
    uint32_t v = r->window & ((1u << n) - 1);
    huff_ConsumeBits(r, n);
    return v;
}

// Flipping the sign bit and subtracting it copies it upwards: for 11 bits, 0x7FF becomes 0x3FF -
// 0x400 = -1. Higher bits are masked off first, so sums wrap: in 12 bits, 2048 becomes -2048.
int32_t SignExtend(uint32_t v, int bits)
{
    uint32_t m = 1u << (bits - 1);
    return (int32_t)((v & ((1u << bits) - 1)) ^ m) - (int32_t)m;
}

int16_t W12(int32_t v)
{
    return (int16_t)SignExtend((uint32_t)v, 12);
}

int16_t W13(int32_t v)
{
    return (int16_t)SignExtend((uint32_t)v, 13);
}

uint16_t Value(int32_t i)
{
    return (i >= 0 && i < HUFF_VALUES) ? le_U16(g_values + 2 * i) : 0;
}

// A tree walk from `node` must end at a leaf on every path; 0 marks a node
// being walked, 1 a node known to end.
bool WalkEnds(const HuffNode* tree, int32_t node, uint8_t* state)
{
    if (node < 0 || node >= HUFF_TREE_NODES)
        return false;
    // State 0 is unvisited, 1 is on the current path or led to a failure, 2 is known to end. The
    // array is kept between walks, so shared subtrees are walked once.
    if (state[node] == 2)
        return true;
    if (state[node] == 1)
        return false;  // a cycle
    // A failing walk returns with this mark still set. Later walks that reach the node are then
    // refused as well, which is right because it leads to the same bad path.
    state[node] = 1;
    for (uint32_t half : {tree[node].branch(0), tree[node].branch(1)}) {
        if (half & 0x8000)
            continue;
        if (!WalkEnds(tree, (int32_t)half, state))
            return false;
    }
    state[node] = 2;
    return true;
}

} // namespace

int32_t anim_SetBitDataOffset(const uint8_t* set)
{
    return le_S32(set);
}
int32_t anim_SetDirectoryOffset(const uint8_t* set)
{
    return le_S32(set + 4);
}
int32_t anim_SetMoveTableOffset(const uint8_t* set)
{
    return le_S32(set + 8);
}
uint16_t anim_SetBoneCount(const uint8_t* set)
{
    return le_U16(set + 12);
}
int16_t anim_SetMoveCount(const uint8_t* set)
{
    return le_S16(set + 16);
}

int32_t anim_RegisterSet(const uint8_t* set, int32_t size)
{
    // The last header field read is the 2-byte move count at offset 16, hence 18 bytes.
    if (!set || size < 18)
        return 0;
    // 64-bit values keep the sums and products below from overflowing on large offsets.
    int64_t bits = anim_SetBitDataOffset(set);
    int64_t dir = anim_SetDirectoryOffset(set);
    int64_t moves = anim_SetMoveTableOffset(set);
    int64_t count = anim_SetMoveCount(set);
    if (bits < 0 || bits > size || dir < 0 || moves < 0 || count < 0)
        return 0;
    if (dir + count * ANIM_DIR_ENTRY_BYTES > size || moves + count * ANIM_MOVE_BYTES > size)
        return 0;
    if (anim_SetBoneCount(set) > ANIM_MAX_BONES)
        return 0;
    for (int64_t i = 0; i < count; i++) {
        AnimDirEntry d;
        stub_CopyBytes(&d, set + dir + i * ANIM_DIR_ENTRY_BYTES, sizeof d);
        if (d.boneCount() < 0 || d.boneCount() > ANIM_MAX_BONES || d.startFrame() < 0 ||
            d.endFrame() < d.startFrame() || bits + (int64_t)d.streamOffset() >= size)
            return 0;
        MoveRecord m;
        stub_CopyBytes(&m, set + moves + i * ANIM_MOVE_BYTES, sizeof m);
        if (m.behaviourSlot() < 0 || m.behaviourSlot() >= BEHAVIOUR_TABLE_SIZE)
            return 0;
    }
    // Done before the search and the capacity test, so that dead records do not use up the 64
    // places.
    DropStale(set, size);
    int32_t pool = memory_PoolOf(set);
    SetRecord record{set, size, pool, memory_PoolResets(pool)};
    // Registering the same address again replaces its record, so size and reset count follow the
    // newly loaded data.
    for (int32_t i = 0; i < g_setCount; i++) {
        if (g_sets[i].set == set) {
            g_sets[i] = record;
            return 1;
        }
    }
    if (g_setCount >= kMaxSets)
        return 0;
    g_sets[g_setCount++] = record;
    return 1;
}

void anim_ForgetSets()
{
    g_setCount = 0;
}

namespace {

// A refused entry: an 8-bit short code of one value outside the value table,
// which decodes 0.
constexpr uint32_t kRefusedA = 0x7FFF;
// A length field of 7 means 8 bits. With kRefusedA the long-code bit is clear, the run count is 0
// and the value index is 32767, past the 2048 values, so Value gives 0.
constexpr uint32_t kRefusedB = 7u << 28;

void PutU32(uint8_t* p, uint32_t v)
{
    for (int k = 0; k < 4; k++)
        p[k] = (uint8_t)(v >> 8 * k);
}

bool Refused(const HuffFastEntry& e)
{
    return e.a() == kRefusedA && e.b() == kRefusedB;
}

bool EntrySound(const HuffFastEntry& e, const HuffNode* tree, uint8_t* state)
{
    if (e.longCode())
        return WalkEnds(tree, (int32_t)e.startNode(), state);
    // The run's last index is firstValue + runCount: 2045 with 2 more ends at 2047 and passes,
    // 2046 with 2 more does not. Refused entries are let through, so a table already repaired
    // passes the check.
    return Refused(e) || e.firstValue() + (uint32_t)e.runCount() < (uint32_t)HUFF_VALUES;
}

} // namespace

int32_t huff_CheckTables(const uint8_t* fast, const uint8_t* values, const uint8_t* tree)
{
    (void)values;
    // Cleared on each call because the marks hold for one tree only. Being static, it rules out
    // two checks running at once.
    static uint8_t state[HUFF_TREE_NODES];
    std::memset(state, 0, sizeof state);
    const HuffFastEntry* entries = (const HuffFastEntry*)fast;
    for (int i = 0; i < HUFF_FAST_ENTRIES; i++)
        if (!EntrySound(entries[i], (const HuffNode*)tree, state))
            return 0;
    return 1;
}

int32_t huff_RefuseBadEntries(uint8_t* fast, const uint8_t* tree)
{
    static uint8_t state[HUFF_TREE_NODES];
    std::memset(state, 0, sizeof state);
    int32_t refused = 0;
    for (int i = 0; i < HUFF_FAST_ENTRIES; i++) {
        uint8_t* e = fast + 8 * i;
        if (EntrySound(*(const HuffFastEntry*)e, (const HuffNode*)tree, state))
            continue;
        PutU32(e, kRefusedA);
        PutU32(e + 4, kRefusedB);
        ++refused;
    }
    return refused;
}

void anim_LoadHuffmanTables()
{
    static const char* const names[3] = {"huffman.tab", "huffman.val", "huffman.opt"};
    uint8_t* buffers[3] = {g_treeFile, g_valueFile, g_fastFile};
    const int32_t sizes[3] = {kTreeBytes, kValueBytes, kFastBytes};
    for (int i = 0; i < 3; i++)
        filesys_LoadFileMax(path_Resource(names[i], 7), buffers[i], sizes[i]);
    // An entry that runs past the value table or into a broken tree walk is
    // refused alone; every other code keeps decoding.
    if (int32_t n = huff_RefuseBadEntries(g_fastFile, g_treeFile))
        std::fprintf(stderr, "huffman.opt: %d entries refused (no end in huffman.tab or past huffman.val)\n", n);
    huff_SetTables(g_fastFile, g_valueFile, g_treeFile);
}

// Keeps the pointers without copying or checking, so the buffers must outlive all decoding.
void huff_SetTables(const uint8_t* fast, const uint8_t* values, const uint8_t* tree)
{
    g_fast = (const HuffFastEntry*)fast;
    g_values = values;
    g_tree = (const HuffNode*)tree;
}

void huff_InitStream(AnimBitReader* r, const uint8_t* set)
{
    // For an unregistered or stale set the reader stays zeroed: its bits read as 0 and
    // huff_SeekFrame leaves it alone.
    std::memset(r, 0, sizeof *r);
    int32_t size = set ? SetSize(set) : -1;
    if (size < 0)
        return;  // an unchecked set decodes nothing
    r->dataBase = set + anim_SetBitDataOffset(set);
    r->dataEnd = set + size;
    r->wordCursor = r->dataBase;
    // The window takes the first word and the reservoir the second, so huff_ConsumeBits can refill
    // at once.
    r->window = NextWord(r);
    r->reservoir = NextWord(r);
    r->reservoirCount = 32;
    r->runCount = 0;
    r->directory = (const AnimDirEntry*)(set + anim_SetDirectoryOffset(set));
    r->moveCount = (uint16_t)anim_SetMoveCount(set);
    r->boneCount = anim_SetBoneCount(set);
}

void huff_SeekFrame(AnimBitReader* r, uint32_t byteOffset)
{
    if (!r->dataBase)
        return;
    size_t room = (size_t)(r->dataEnd - r->dataBase);
    // Rounds down to a whole word: offset 10 seeks to byte 8.
    size_t at = (size_t)(byteOffset >> 2) * 4;
    r->wordCursor = at < room ? r->dataBase + at : r->dataEnd;
    r->window = NextWord(r);
    r->reservoir = NextWord(r);
    r->reservoirCount = 32;
    // Values left over from a run at the old position must not appear at the new one.
    r->runCount = 0;
}

void huff_ConsumeBits(AnimBitReader* r, int32_t n)
{
    if (n <= 0)
        return;
    // Shifting a 32-bit value by 32 is undefined in C++, hence the separate cases here and below.
    // The refill shift needs n to be at most 32.
    r->window = n >= 32 ? 0 : r->window >> n;
    int32_t filled = 0;
    while (filled < n) {
        if (r->reservoirCount == 0) {
            r->reservoir = NextWord(r);
            r->reservoirCount = 32;
        }
        // A refill may straddle two words: with n = 11 and 5 bits left, those 5 go to window bits
        // 21 to 25, then 6 from the next word go to bits 26 to 31.
        int32_t take = n - filled < r->reservoirCount ? n - filled : r->reservoirCount;
        uint32_t bits = take >= 32 ? r->reservoir : r->reservoir & ((1u << take) - 1);
        r->window |= bits << (32 - n + filled);
        r->reservoir = take >= 32 ? 0 : r->reservoir >> take;
        r->reservoirCount -= take;
        filled += take;
    }
}

uint16_t huff_DecodeSymbol(AnimBitReader* r)
{
    // Values of a pending run cost no bits. An entry with first value 100 and run count 2 gives
    // 100 at once, then 101 and 102 on the next two calls.
    if (r->runCount > 0) {
        r->runCount--;
        return Value(r->runIndex++);
    }
    const HuffFastEntry& e = g_fast[r->window & 0xFF];
    if (e.longCode()) {
        huff_ConsumeBits(r, 8);
        uint32_t node = e.startNode();
        // A walk never takes more steps than the tree has nodes.
        for (int steps = 0; steps < HUFF_TREE_NODES && node < (uint32_t)HUFF_TREE_NODES; steps++) {
            uint32_t bit = r->window & 1;
            huff_ConsumeBits(r, 1);
            uint32_t half = g_tree[node].branch(bit);
            // A leaf holds the symbol itself; the value table serves short codes only.
            if (half & 0x8000)
                return (uint16_t)(half & 0x7FFF);
            node = half;
        }
        return 0;
    }
    huff_ConsumeBits(r, e.codeLength());
    r->runCount = e.runCount();
    r->runIndex = (int32_t)e.firstValue();
    return Value(r->runIndex++);
}

void huff_ReadKeyFrame(AnimBitReader* r, int32_t channels, FixedVec3* out)
{
    for (int32_t c = 0; c < channels; c++) {
        // The fields are raw bits, not Huffman codes: 34 bits per channel, or 50 when the flag
        // adds the fourth value.
        uint32_t flag = TakeBits(r, 1);
        uint32_t x = TakeBits(r, 11);
        uint32_t y = TakeBits(r, 11);
        uint32_t z = TakeBits(r, 11);
        int16_t w = flag ? (int16_t)TakeBits(r, 16) : 0;
        // Channel 0 is signed, with y doubled; the others are unsigned and doubled, giving even
        // values from 0 to 4094.
        if (c == 0) {
            out[c] = {(int16_t)SignExtend(x, 11), (int16_t)(SignExtend(y, 11) * 2), (int16_t)SignExtend(z, 11), w};
        } else {
            out[c] = {(int16_t)(x * 2), (int16_t)(y * 2), (int16_t)(z * 2), w};
        }
    }
}

void huff_ReadDeltaFrame(AnimBitReader* r, int32_t channels, FixedVec3* out)
{
    for (int32_t c = 0; c < channels; c++) {
        uint16_t s = huff_DecodeSymbol(r);
        uint16_t w = 0;
        // 4095 in the x place is an escape: the fourth value follows, then the real x. In the y
        // and z places it has no such meaning.
        if (s == 4095) {
            w = huff_DecodeSymbol(r);
            s = huff_DecodeSymbol(r);
        }
        uint16_t y = huff_DecodeSymbol(r);
        uint16_t z = huff_DecodeSymbol(r);
        if (c == 0) {
            out[c] = {(int16_t)SignExtend(s, 11), (int16_t)(SignExtend(y, 11) * 2), (int16_t)SignExtend(z, 11),
                      (int16_t)w};
        } else {
            // The doubled symbols act as signed steps once anim_FrameStep wraps to 12 bits: 2047
            // gives 4094, which moves a channel by -2.
            out[c] = {(int16_t)(uint16_t)(s * 2), (int16_t)(uint16_t)(y * 2), (int16_t)(uint16_t)(z * 2), (int16_t)w};
        }
    }
}

void anim_FrameStep(AnimBitReader* r, AnimPose* pose, int32_t frame, int32_t channels)
{
    // Keeps the writes inside D and the pose arrays.
    if (channels > ANIM_CHANNELS)
        channels = ANIM_CHANNELS;
    FixedVec3* P = pose->channels;
    FixedVec3* V = pose->velocity;
    if (frame <= 0) {
        huff_ReadKeyFrame(r, channels, P);
        return;
    }
    FixedVec3 D[ANIM_CHANNELS];
    huff_ReadDeltaFrame(r, channels, D);
    for (int32_t c = 0; c < channels; c++) {
        // The fourth value is a toggle mask; without the escape it is 0 and changes nothing.
        P[c].pad = (int16_t)(P[c].pad ^ D[c].pad);
        // Frame 1's delta is the velocity itself, replacing whatever the pose held; later deltas
        // change it. From x = 100, deltas of 10 and then -2 give 110 and, with velocity 8, 118.
        if (frame == 1) {
            V[c] = D[c];
        } else {
            V[c].x = W12(V[c].x + D[c].x);
            V[c].y = W12(V[c].y + D[c].y);
            V[c].z = W12(V[c].z + D[c].z);
        }
        const FixedVec3& step = frame == 1 ? D[c] : V[c];
        P[c].x = W12(P[c].x + step.x);
        // Channel 0's y wraps at 13 bits, -4096 to 4095, where the other positions wrap at 12.
        P[c].y = c == 0 ? W13(P[c].y + step.y) : W12(P[c].y + step.y);
        P[c].z = W12(P[c].z + step.z);
    }
}
