// Writes the seed corpus of every fuzz target: <out>/<target>/<n>.
#include "support/archive.h"
#include "support/console_files.h"
#include "support/effect_files.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

void Write(const std::string& dir, int n, const Bytes& b)
{
    mkdir(dir.c_str(), 0755);
    std::string path = dir + "/" + std::to_string(n);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (!b.empty())
            std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }
}

void Seeds(const std::string& dir, const std::vector<Bytes>& seeds)
{
    for (size_t i = 0; i < seeds.size(); i++)
        Write(dir, (int)i, seeds[i]);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: qvk_fuzz_seeds <folder>\n");
        return 2;
    }
    std::string out = argv[1];
    mkdir(out.c_str(), 0755);

    Seeds(out + "/keyfile", {WriteKeyFile(176, 24, {{'a', "cls"}, {241, "color ff0000"}}),
                             WriteKeyFile(0, 2, {}), WriteKeyFile(255, 65, std::vector<KeyBinding>(64, {'k', "exit"}))});

    Bytes sprite = EffectElement(1, 3);
    PutU32(sprite, 48, 0x10);
    Bytes ring = EffectElement(4, 7);
    PutU16(ring, 38, 0x40);
    Seeds(out + "/effects", {WriteEffectFile({}), WriteEffectFile({sprite, EffectElement(3, 2), ring, EffectElement(2, 1)}),
                             WriteEffectFile({sprite}, 16u)});

    Bytes shot(34, 0);
    shot[4] = 0xFF;
    Seeds(out + "/tables", {WriteRecordTable(std::vector<Bytes>(32, shot), 34), WriteRecordTable({Bytes(48, 1)}, 48)});

    Bytes data(300, 0x41);
    data[7] = 3;
    Seeds(out + "/archive", {WriteArchive({{"a.bin", PackedMember(data, 1, 2)}, {"b.bin", data}}),
                             WriteArchive({{"a.bin", Bytes{1, 2, 3}}}), RlePack(data)});
    return 0;
}
