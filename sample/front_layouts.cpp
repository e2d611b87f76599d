// The front end's four sprite layout files: grids over their pages (the
// window-system page in 16-texel cells, the panel pieces of winif0 in 8-texel
// cells, the digits and frames of winif1 and winif2 in 16-texel cells).
#include "sample/sample.h"

#include "support/sprite_layout.h"

#include <sys/stat.h>

#include <cstdio>

namespace {

bool WriteFile(const std::string& path, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

bool sample_WriteSpriteLayouts(const std::string& resDir)
{
    const std::string folder = resDir + "/front";
    mkdir(resDir.c_str(), 0755);
    mkdir(folder.c_str(), 0755);
    struct Layout {
        const char* name;
        int count, cell;
    } const layouts[] = {
        {"winsys0.vrm", 153, 16}, // entries 1 to 153
        {"winif0.vrm", 58, 8},    // 154 to 211
        {"winif1.vrm", 20, 16},   // 212 to 231
        {"winif2.vrm", 52, 16},   // 232 to 283
    };
    bool ok = true;
    for (const Layout& l : layouts)
        ok = WriteFile(folder + "/" + l.name, WriteSpriteLayout(SpriteLayoutGrid(l.count, l.cell), 1)) && ok;
    if (!ok)
        std::fprintf(stderr, "qvk_sample: cannot write the sprite layouts in %s\n", folder.c_str());
    return ok;
}
