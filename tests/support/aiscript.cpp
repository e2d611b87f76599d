/*
 * Builds AI script records in which nodes name each other by label. The Script methods append
 * nodes and return the script for chaining, and no label is resolved until build, so a node may
 * link to one added later. build turns labels into node indices and gathers the parameter words
 * into one area behind the nodes. The functions after it are ready-made scripts; those that count
 * their runs do so in counter 0.
 */
#include "support/aiscript.h"

#include <cstring>
#include <stdexcept>

namespace aiscript {

Word I(int32_t v) { return Word{(uint32_t)v}; }
Word F(float f)
{
    // The bits are copied, not the value converted: 1.5f becomes 0x3FC00000.
    Word w;
    std::memcpy(&w.bits, &f, 4);
    return w;
}

Script& Script::node(const std::string& label, int32_t opcode, std::vector<Word> params, const std::string& onTrue,
                     const std::string& onFalse)
{
    nodes_.push_back(Node{label, onTrue, onFalse, "", opcode, false, 0, std::move(params)});
    return *this;
}

Script& Script::inlineNode(const std::string& label, int32_t opcode, int32_t word, const std::string& onTrue,
                           const std::string& onFalse)
{
    nodes_.push_back(Node{label, onTrue, onFalse, "", opcode, true, word, {}});
    return *this;
}

Script& Script::jump(const std::string& label, const std::string& target)
{
    // The target has a field of its own, since build writes it ahead of both links.
    nodes_.push_back(Node{label, "", "", target, 264, false, 0, {}});
    return *this;
}

Script& Script::header(const std::string& label, const std::string& body, const std::string& next)
{
    return node(label, 1, {}, body, next);
}

Script& Script::caseNode(const std::string& label, int32_t value, const std::string& body, const std::string& next)
{
    return inlineNode(label, 384, value, body, next);
}

int32_t Script::index(const std::string& label) const
{
    if (label.empty())
        return -1;
    // Node 0 is the root, so the first node added has index 1. Of two equal labels the earlier one
    // is found.
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].label == label)
            return (int32_t)i + 1;
    throw std::runtime_error("AI script label not defined: " + label);
}

Bytes Script::build() const
{
    std::vector<uint32_t> area;
    std::vector<uint32_t> offsets;
    for (const Node& n : nodes_) {
        // Offsets count words, not bytes, from the area's start.
        offsets.push_back((uint32_t)area.size());
        for (Word w : n.params)
            area.push_back(w.bits);
    }
    const int32_t nodeSlots = (int32_t)nodes_.size() + 1;
    // A slot is 12 bytes, three words, so the area is rounded up to whole slots: GuardScript's 17
    // words take 6, and the last word stays zero.
    const int32_t m = (int32_t)((area.size() + 2) / 3);
    ByteWriter w;
    w.u32((uint32_t)(nodeSlots + m)).u32((uint32_t)m);
    while (w.out.size() < 32)
        w.u32(0);
    // The root.
    w.u16(0xffff).u16((uint32_t)index(entry_)).u16(0xffff).u16(0).u32(0);
    for (size_t i = 0; i < nodes_.size(); ++i) {
        const Node& n = nodes_[i];
        // An empty label gives -1, stored as 0xffff.
        w.u16((uint32_t)index(n.jump)).u16((uint32_t)index(n.onTrue)).u16((uint32_t)index(n.onFalse));
        w.u16((uint32_t)(n.isInline ? (0x4000 | n.opcode) : n.opcode));
        w.u32(n.isInline ? (uint32_t)n.word : offsets[i]);
    }
    for (uint32_t v : area)
        w.u32(v);
    while (w.out.size() < 32 + 12 * (size_t)(nodeSlots + m))
        w.u32(0);
    return w.out;
}

Bytes GuardScript()
{
    // The headers form a chain by their false links. Distances are in units of 256: 1.5 for
    // spotting is 384, 1.0 for striking is 256.
    return Script("go")
        .node("go", 262, {}, "", "patrol")
        .header("patrol", "spot", "chasing")
        .header("chasing", "reach")
        .node("spot", 263, {I(1), I(2), F(1.5f)}, "chase", "walk")
        .node("chase", 1024, {I(1)})
        .node("walk", 513, {I(1), I(0), F(1.0f)})
        .node("reach", 263, {I(1), I(2), F(1.0f)}, "strike", "run")
        .node("strike", 775, {I(0), I(0), I(1), I(0)})
        .node("run", 513, {I(4), I(1), F(1.0f)})
        .build();
}

Bytes CounterScript()
{
    return SetBitScript(60, 3);
}

Bytes SetBitScript(int32_t bit, int32_t runs)
{
    return Script()
        .node("start", 515, {I(0)}, "", "cmp")
        .node("cmp", 257, {I(0), I(1), I(runs)}, "set")
        .node("set", 1552, {I(bit), I(1)})
        .build();
}

Bytes VolleyScript()
{
    return Script().node("start", 1542, {I(11), I(1)}).build();
}

Bytes WarpScript(int32_t target, float reach)
{
    // Counter 0 counts the runs with a player near and falls back while
    // none is: the warp goes with the first of them only, since the
    // distances the next run sees are the ones from before the warp.
    return Script("near")
        .node("near", 263, {I(1), I(2), F(reach)}, "count", "away")
        .node("count", 515, {I(0)}, "", "first")
        .node("first", 257, {I(0), I(0), I(1)}, "warp")
        .node("warp", 1542, {I(0), I(target), F(0.0f)})
        .node("away", 516, {I(0)})
        .build();
}

Bytes SetBitOnceScript(int32_t bit)
{
    // Differs from SetBitScript in the words of 257 alone: 0 and 1 here match the first run, while
    // 1 and a count there wait for the counter to reach it.
    return Script()
        .node("start", 515, {I(0)}, "", "cmp")
        .node("cmp", 257, {I(0), I(0), I(1)}, "set")
        .node("set", 1552, {I(bit), I(1)})
        .build();
}

Bytes SwitchBitScript(int32_t bit, int32_t offBit)
{
    return Script()
        .node("start", 1538, {I(offBit)}, "off", "on")
        .node("on", 1552, {I(bit), I(1)})
        .node("off", 1552, {I(bit), I(0)})
        .build();
}

Bytes GroupScript()
{
    return Script("near").node("near", 263, {I(1), I(2), F(3.0f)}, "join").node("join", 770, {I(0), I(0)}).build();
}

}  // namespace aiscript
