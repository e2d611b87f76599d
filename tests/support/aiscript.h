// An assembler of AI script records for LevelWriter::aiScripts: named nodes,
// links by label, inline or area parameters (ints or floats), state headers
// and case chains. Node 0, the root, links to the entry label.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/bytes.h"

namespace aiscript {

// One parameter word: an int, or the bits of a float.
struct Word {
    uint32_t bits;
};
Word I(int32_t v);
Word F(float f);

class Script {
public:
    explicit Script(std::string entry = "start") : entry_(std::move(entry)) {}
    // A node; "" links nowhere (-1), a label not defined is an error.
    Script& node(const std::string& label, int32_t opcode, std::vector<Word> params = {},
                 const std::string& onTrue = "", const std::string& onFalse = "");
    // A node whose one parameter is its own word (opcode bit 0x4000).
    Script& inlineNode(const std::string& label, int32_t opcode, int32_t word, const std::string& onTrue = "",
                       const std::string& onFalse = "");
    // Opcode 264 to the target label.
    Script& jump(const std::string& label, const std::string& target);
    // A state header: body at its true link, the next header at its false link.
    Script& header(const std::string& label, const std::string& body, const std::string& next = "");
    // A case label (inline 384) of a switch's chain.
    Script& caseNode(const std::string& label, int32_t value, const std::string& body,
                     const std::string& next = "");
    // The record; the parameter area follows the nodes.
    Bytes build() const;

private:
    struct Node {
        std::string label, onTrue, onFalse, jump;
        int32_t opcode;
        bool isInline;
        int32_t word;
        std::vector<Word> params;
    };
    int32_t index(const std::string& label) const;
    std::string entry_;
    std::vector<Node> nodes_;
};

// The sample guard: walks its path, chases the nearer player once within
// 384 and strikes within reach (256).
Bytes GuardScript();
// Counter 0 raised each run; secret bit 60 set once it reaches 3.
Bytes CounterScript();
// Each run: secret bit `bit` set, or cleared once bit `offBit` is set.
Bytes SwitchBitScript(int32_t bit, int32_t offBit);
// Counter 0 raised each run; the secret bit set once it reaches `runs`.
Bytes SetBitScript(int32_t bit, int32_t runs);
// The secret bit set in the first run only (counter 0 counts the runs).
Bytes SetBitOnceScript(int32_t bit);
// Joins the group attack on the nearer player once one is within 768.
Bytes GroupScript();
// Each run: the guild ship's volley (level action 11).
Bytes VolleyScript();
// Once the nearer player comes within reach x 256, the level's warp moves
// the players by the target placement's position minus the runner's; again
// only after a run with no player near.
Bytes WarpScript(int32_t target, float reach);

}  // namespace aiscript
