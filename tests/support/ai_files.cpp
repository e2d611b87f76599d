/*
 * Turns the byte lists of an AI data part into one block, a 16-byte header of pairs with the
 * longer lists behind it, and saves such blocks under ai/. Each block is built in memory first,
 * and its offsets count from its start, header included. The two file writers differ in the file
 * name and in how many parts they take.
 */
#include "support/ai_files.h"

#include <filesystem>
#include <fstream>

namespace {

constexpr size_t kHeader = 16;

// Appends the list and answers its pair.
std::pair<uint8_t, uint8_t> list(AiBytes& out, const AiBytes& values)
{
    if (values.empty())
        return {0, 1};
    if (values.size() == 1)
        return {values[0], 1};
    const size_t at = out.size();
    out.insert(out.end(), values.begin(), values.end());
    return {(uint8_t)at, (uint8_t)values.size()};
}

bool writeFile(const std::string& path, const AiBytes& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream f(path, std::ios::binary);
    f.write((const char*)bytes.data(), (std::streamsize)bytes.size());
    return (bool)f;
}

}  // namespace

AiBytes WriteAiData(const AiDataPart& part)
{
    AiBytes out(kHeader, 0);
    auto pair = [&](size_t at, const AiBytes& values) {
        // list may grow and move the buffer, so out is indexed after it returns.
        auto p = list(out, values);
        out[at] = p.first;
        out[at + 1] = p.second;
    };
    pair(0, part.closeAttacks);
    pair(2, part.groupAttacks);
    pair(4, part.blockChances);
    pair(8, part.reactions);
    pair(10, part.closeDelays);
    pair(12, part.groupDelays);
    // Each sequence's own pair, then the list of where those pairs lie.
    AiBytes where;
    for (const AiBytes& s : part.sequences) {
        const size_t at = out.size();
        // The pair's room is made before its moves are appended: with all else empty, the sequence
        // {5, 6} has its pair at 16, holding (18, 2), and header pair 14 becomes (16, 1).
        out.resize(at + 2);
        auto p = list(out, s);
        out[at] = p.first;
        out[at + 1] = p.second;
        where.push_back((uint8_t)at);
    }
    pair(14, where);
    return out;
}

bool WriteAiFiles(const std::string& resDir, const std::string& name, const std::vector<AiDataPart>& parts)
{
    bool ok = true;
    // A false from one part does not stop the later ones.
    for (size_t i = 0; i < parts.size(); ++i)
        ok &= writeFile(resDir + "/ai/" + name + ".0" + std::to_string(i + 1), WriteAiData(parts[i]));
    return ok;
}

bool WriteDummyAi(const std::string& resDir, const AiDataPart& part)
{
    return writeFile(resDir + "/ai/dummy.wai", WriteAiData(part));
}
