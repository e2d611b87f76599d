// Writers of AI data parts ("<name>.01" .. ".04" and "dummy.wai" in ai/):
// the byte lists that the attacks, the block decision and the hit reactions
// pick from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using AiBytes = std::vector<uint8_t>;

struct AiDataPart {
    AiBytes closeAttacks;  // pair 0: attack moves
    AiBytes groupAttacks;  // pair 2: attack moves, 0 starts a sequence
    AiBytes blockChances;  // pair 4
    AiBytes reactions;     // pair 8: hit reactions
    AiBytes closeDelays;   // pair 10: delay / 2
    AiBytes groupDelays;   // pair 12: delay / 2
    std::vector<AiBytes> sequences;  // pair 14: each a list of moves
};

// A list of no value is written as the single value 0, one value in its
// pair's offset byte, more as (offset, count) with the bytes behind the
// header. Every offset must stay below 256.
AiBytes WriteAiData(const AiDataPart& part);
// ai/<name>.0<n> for each given part (n from 1); false when a file cannot
// be written.
bool WriteAiFiles(const std::string& resDir, const std::string& name, const std::vector<AiDataPart>& parts);
// ai/dummy.wai.
bool WriteDummyAi(const std::string& resDir, const AiDataPart& part = AiDataPart{});
