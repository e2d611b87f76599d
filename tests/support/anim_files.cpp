/*
 * Encodes animation sets and their move records into the bytes of a set file, with the Huffman
 * tables that its bit data needs. The first pass turns frames into symbols and counts them; the
 * second writes bits with the code built from those counts, or with one the caller gives. A clip's
 * first frame is stored whole and the later ones as changes, so each of these depends on the
 * frames before it.
 */
#include "support/anim_files.h"

#include <algorithm>
#include <memory>
#include <queue>

void BitPacker::put(uint32_t value, int n)
{
    for (int i = 0; i < n; i++) {
        if (used == 32) {
            words.push_back(0);
            used = 0;
        }
        words.back() |= ((value >> i) & 1u) << used;
        used++;
    }
}

void BitPacker::putBits(const std::vector<int>& bits)
{
    for (int b : bits)
        put((uint32_t)b, 1);
}

void BitPacker::align()
{
    // Marks the current word as full, so the next bit opens a new one; a second call in a row adds
    // nothing.
    used = 32;
}

Bytes BitPacker::bytes() const
{
    ByteWriter w;
    for (uint32_t word : words)
        w.u32(word);
    return w.out;
}

namespace {

struct Node {
    uint64_t count;
    int symbol;  // -1 for an inner node
    std::unique_ptr<Node> zero, one;
};

void Collect(const Node* n, std::vector<int>& path, std::map<uint16_t, std::vector<int>>& out)
{
    if (n->symbol >= 0) {
        out[(uint16_t)n->symbol] = path.empty() ? std::vector<int>{0} : path;
        return;
    }
    path.push_back(0);
    Collect(n->zero.get(), path, out);
    path.back() = 1;
    Collect(n->one.get(), path, out);
    path.pop_back();
}

} // namespace

HuffCode BuildHuffman(const std::map<uint16_t, uint32_t>& counts)
{
    // Puts the smallest count on top. The heap holds raw pointers, which each merge hands to the
    // new parent and the last step to root, so counts must hold at least one symbol.
    auto cmp = [](const Node* a, const Node* b) { return a->count > b->count; };
    std::priority_queue<Node*, std::vector<Node*>, decltype(cmp)> heap(cmp);
    for (auto& [sym, c] : counts)
        heap.push(new Node{c ? c : 1, sym, nullptr, nullptr});
    // A lone symbol would have no branch to name it, so it is put under both. Collect then stores
    // its code twice, and the later one, the single bit 1, stays.
    if (heap.size() == 1) {
        Node* only = heap.top();
        heap.pop();
        heap.push(new Node{only->count, -1, std::unique_ptr<Node>(only), std::make_unique<Node>(Node{0, only->symbol, nullptr, nullptr})});
    }
    while (heap.size() > 1) {
        Node* a = heap.top();
        heap.pop();
        Node* b = heap.top();
        heap.pop();
        heap.push(new Node{a->count + b->count, -1, std::unique_ptr<Node>(a), std::unique_ptr<Node>(b)});
    }
    std::unique_ptr<Node> root(heap.top());
    HuffCode h;
    std::vector<int> path;
    Collect(root.get(), path, h.codes);

    // Value table: one entry per symbol, in symbol order.
    std::map<uint16_t, uint16_t> valueIndex;
    ByteWriter val;
    for (auto& [sym, bits] : h.codes) {
        // The right side is evaluated first, so the size is read before the new key is inserted
        // and the first symbol gets 0.
        valueIndex[sym] = (uint16_t)valueIndex.size();
        val.u16(sym);
    }
    // Tree: every inner node gets an index, in breadth order.
    std::vector<const Node*> inner;
    std::map<const Node*, uint16_t> id;
    std::vector<const Node*> todo = {root.get()};
    for (size_t i = 0; i < todo.size(); i++) {
        const Node* n = todo[i];
        if (n->symbol >= 0)
            continue;
        id[n] = (uint16_t)inner.size();
        inner.push_back(n);
        todo.push_back(n->zero.get());
        todo.push_back(n->one.get());
    }
    // Bit 15 tells a leaf, which holds its symbol, from an inner node, which holds its index.
    auto half = [&](const Node* c) -> uint32_t { return c->symbol >= 0 ? (0x8000u | (uint32_t)c->symbol) : id[c]; };
    ByteWriter tab;
    for (const Node* n : inner)
        tab.u32(half(n->zero.get()) | half(n->one.get()) << 16);
    // Fast table: follow the 8 index bits, lowest first.
    ByteWriter opt;
    // A code of 3 bits fills 32 entries, one for each value of the 5 bits after it.
    for (uint32_t i = 0; i < 256; i++) {
        const Node* n = root.get();
        int depth = 0;
        while (n->symbol < 0 && depth < 8) {
            n = ((i >> depth) & 1) ? n->one.get() : n->zero.get();
            depth++;
        }
        if (n->symbol >= 0) {
            // The length sits from bit 28 up as 7 minus itself, in three bits: 1 gives 6, 7 gives
            // 0 and 8 wraps round to 7.
            uint32_t len = (uint32_t)std::max(depth, 1);
            opt.u32(valueIndex[(uint16_t)n->symbol]).u32((len == 8 ? 7u : 7u - len) << 28);
        } else {
            // The code is longer than 8 bits: bit 31 says so, and the second word names the inner
            // node reached so far.
            opt.u32(0x80000000u).u32(id[n]);
        }
    }
    h.tab = tab.out;
    h.val = val.out;
    h.opt = opt.out;
    return h;
}

// Only x of channel 0 moves: CountingAnim(3, 10) gives 0, 10, 20, which the encoder stores as a
// key frame, a speed of 10 and a change of 0.
AnimSpec CountingAnim(int frames, int step)
{
    AnimSpec a;
    for (int f = 0; f < frames; ++f)
        a.frames.push_back({{(int16_t)(step * f), 0, 0, 0}, {2000, 0, 0, 0}});
    return a;
}

Bytes MoveBytes(const MoveSpec& m)
{
    Bytes b(100, 0);
    PutU32(b, 0, m.flags);
    PutU16(b, 4, m.moveNumber);
    PutU16(b, 6, m.anim);
    b[8] = m.blendIn;
    b[9] = m.blendInNext;
    b[10] = m.startFrames;
    b[11] = m.endMargin;
    b[12] = m.blendOut;
    b[13] = m.priority;
    b[14] = (uint8_t)m.early;
    b[15] = (uint8_t)m.late;
    PutU16(b, 16, (uint16_t)m.speedA);
    PutU16(b, 18, (uint16_t)m.turn);
    b[24] = m.fast;
    b[25] = m.stun;
    b[26] = m.reaction;
    b[27] = m.comboIndex;
    for (size_t i = 0; i < 8 && i < m.trigger0.size(); i++)
        b[28 + i] = (uint8_t)m.trigger0[i];
    for (size_t i = 0; i < 8 && i < m.trigger1.size(); i++)
        b[36 + i] = (uint8_t)m.trigger1[i];
    b[44] = (uint8_t)m.delay0;
    b[45] = (uint8_t)m.delay1;
    b[46] = m.effect;
    b[48] = (uint8_t)m.shotType;
    PutU16(b, 50, (uint16_t)m.playSpeed);
    PutU16(b, 52, (uint16_t)m.decay);
    PutU16(b, 54, (uint16_t)m.speedB);
    PutU16(b, 56, (uint16_t)m.limit);
    PutU16(b, 58, (uint16_t)m.launchSpeed);
    PutU16(b, 60, (uint16_t)m.launchAngle);
    PutU32(b, 64, (uint32_t)m.behaviour);
    return b;
}

namespace {

int W(int v, int bits)
{
    // Sign-extends the low bits: for 12 bits, 3000 becomes 952 after the xor and -1096 after the
    // subtraction.
    int m = 1 << (bits - 1);
    return ((v & ((1 << bits) - 1)) ^ m) - m;
}

// The symbols of one delta channel (escape and w first when w changes).
void DeltaSymbols(int c, const Chan& d, std::vector<uint16_t>& out)
{
    uint16_t x, y, z;
    // Each result fits 11 bits, so x, y and z cannot be mistaken for the escape 4095. Channel 0
    // halves y alone, the others all three: there -2 is masked to 4094 and halved to 2047.
    if (c == 0) {
        x = (uint16_t)(d.x & 0x7FF);
        y = (uint16_t)((d.y / 2) & 0x7FF);
        z = (uint16_t)(d.z & 0x7FF);
    } else {
        x = (uint16_t)((d.x & 0xFFF) / 2);
        y = (uint16_t)((d.y & 0xFFF) / 2);
        z = (uint16_t)((d.z & 0xFFF) / 2);
    }
    if (d.w != 0) {
        out.push_back(4095);
        out.push_back((uint16_t)d.w);
    }
    out.push_back(x);
    out.push_back(y);
    out.push_back(z);
}

// The set encoded with `given` as its code, or (null) with a code built
// from its own symbols and the fillers.
AnimSetFiles EncodeAnimSet(const AnimSetSpec& spec, const HuffCode* given, int fillerSymbols)
{
    // Pass 1: the symbols of every delta frame, and the key frames' bits.
    struct Item {
        bool key;
        std::vector<Chan> chans;     // key frame channels
        std::vector<uint16_t> syms;  // delta symbols
    };
    std::vector<std::vector<Item>> streams;
    std::map<uint16_t, uint32_t> counts;
    for (const AnimSpec& a : spec.anims) {
        std::vector<Item> items;
        // Both are read by channel index, so a later frame may not have more channels than the one
        // before it.
        Pose prev, vel;
        for (size_t f = 0; f < a.frames.size(); f++) {
            const Pose& p = a.frames[f];
            Item it{f == 0, {}, {}};
            if (f == 0) {
                it.chans = p;
            } else {
                Pose newVel(p.size());
                for (size_t c = 0; c < p.size(); c++) {
                    Chan d{};
                    // w is stored as the bits that changed, so 0 means no change and costs no
                    // symbol.
                    d.w = (int16_t)(p[c].w ^ prev[c].w);
                    int ybits = c == 0 ? 13 : 12;
                    Chan v{(int16_t)W(p[c].x - prev[c].x, 12), (int16_t)W(p[c].y - prev[c].y, ybits),
                           (int16_t)W(p[c].z - prev[c].z, 12), 0};
                    if (c == 0)
                        v.y = (int16_t)W(v.y, 12);
                    // The second frame has no earlier velocity to compare with, so it stores its
                    // own; later frames store the change in it.
                    if (f == 1) {
                        d.x = v.x;
                        d.y = v.y;
                        d.z = v.z;
                    } else {
                        d.x = (int16_t)W(v.x - vel[c].x, 12);
                        d.y = (int16_t)W(v.y - vel[c].y, 12);
                        d.z = (int16_t)W(v.z - vel[c].z, 12);
                    }
                    newVel[c] = v;
                    DeltaSymbols((int)c, d, it.syms);
                }
                vel = newVel;
            }
            for (uint16_t s : it.syms)
                counts[s] += 50;
            prev = p;
            items.push_back(it);
        }
        streams.push_back(items);
    }
    AnimSetFiles out;
    if (given) {
        // Checked before any bit is written: a symbol without a code returns a result with nothing
        // filled in, so the lookup in the second pass finds every symbol.
        for (const auto& [symbol, count] : counts)
            if (!given->codes.count(symbol))
                return out;
        out.huff = *given;
    } else {
        // emplace leaves a symbol that is already counted as it is. A filler weighs 1 against 50
        // for each real use, so its code is no shorter than theirs.
        for (int i = 0; i < fillerSymbols; i++)
            counts.emplace((uint16_t)(3000 + i), 1);
        out.huff = BuildHuffman(counts);
    }

    // Pass 2: the bit data.
    BitPacker bits;
    std::vector<uint32_t> offsets;
    for (const auto& items : streams) {
        bits.align();
        offsets.push_back((uint32_t)bits.byteSize());
        for (const Item& it : items) {
            if (it.key) {
                for (size_t c = 0; c < it.chans.size(); c++) {
                    const Chan& ch = it.chans[c];
                    // This bit tells whether 16 bits of w follow the three 11-bit parts: a channel
                    // takes 34 bits, or 50 with w.
                    bits.put(ch.w ? 1 : 0, 1);
                    if (c == 0) {
                        bits.put((uint32_t)ch.x & 0x7FF, 11);
                        bits.put((uint32_t)(ch.y / 2) & 0x7FF, 11);
                        bits.put((uint32_t)ch.z & 0x7FF, 11);
                    } else {
                        bits.put((uint32_t)(ch.x / 2) & 0x7FF, 11);
                        bits.put((uint32_t)(ch.y / 2) & 0x7FF, 11);
                        bits.put((uint32_t)(ch.z / 2) & 0x7FF, 11);
                    }
                    if (ch.w)
                        bits.put((uint16_t)ch.w, 16);
                }
            } else {
                for (uint16_t s : it.syms)
                    bits.putBits(out.huff.codes.at(s));
            }
        }
    }
    bits.put(0, 32);  // room for the reader's look-ahead
    Bytes data = bits.bytes();

    // Directory and moves have the same number of entries. A move without a clip of its own gets
    // the directory entry of clip 0, and a clip without a move gets 100 zero bytes.
    size_t count = std::max(spec.anims.size(), spec.moves.size());
    // Offsets count from behind the first word: three offsets and four 16-bit values make 20
    // bytes.
    uint32_t header = 20;
    uint32_t dirOff = header + (uint32_t)data.size();
    uint32_t moveOff = dirOff + 32 * (uint32_t)count;
    ByteWriter w;
    w.u32(0xC0DEu);  // the file's first word, not read
    w.u32(header).u32(dirOff).u32(moveOff).u16(spec.boneCount).u16(0).u16((uint32_t)count).u16(0);
    w.bytes(data);
    for (size_t i = 0; i < count; i++) {
        const AnimSpec* a = i < spec.anims.size() ? &spec.anims[i] : (spec.anims.empty() ? nullptr : &spec.anims[0]);
        size_t ai = i < spec.anims.size() ? i : 0;
        int16_t end = a ? (a->endOverride >= 0 ? a->endOverride : (int16_t)a->frames.size()) : 0;
        int16_t bones = a ? (a->bonesOverride >= 0 ? a->bonesOverride
                                                   : (int16_t)(a->frames.empty() ? 0 : a->frames[0].size() - 1))
                          : 0;
        w.u32(a ? offsets[ai] : 0).u16((uint32_t)(a ? a->start : 0)).u16((uint32_t)end).u16((uint32_t)bones);
        w.u16((uint32_t)(a ? a->leadIn : 0)).zeros(20);
    }
    for (size_t i = 0; i < count; i++)
        w.bytes(i < spec.moves.size() ? MoveBytes(spec.moves[i]) : Bytes(100, 0));
    out.set = w.out;
    return out;
}

} // namespace

AnimSetFiles WriteAnimSet(const AnimSetSpec& spec, int fillerSymbols)
{
    return EncodeAnimSet(spec, nullptr, fillerSymbols);
}

AnimSetFiles WriteAnimSet(const AnimSetSpec& spec, const HuffCode& code)
{
    return EncodeAnimSet(spec, &code, 0);
}
