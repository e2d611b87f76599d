// The sample tree's fonts: Debian's Noto fonts under the names the game asks
// for.
#include "sample/sample.h"
#include "support/gamefonts.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool sample_WriteFonts(const std::string& resDir)
{
    const fs::path fonts = fs::path(resDir) / "font";
    std::error_code ec;
    // Makes missing parents too; a folder that already exists leaves ec clear, so a second run
    // passes.
    fs::create_directories(fonts, ec);
    if (ec) {
        std::fprintf(stderr, "qvk_sample: cannot create %s: %s\n", fonts.c_str(), ec.message().c_str());
        return false;
    }
    bool ok = true;
    for (const GameFont& f : kGameFonts) {
        const fs::path from = f.source;
        // Without overwrite_existing, a font left by an earlier run would count as an error. A
        // successful copy clears ec, so one failure does not carry over to the next font.
        fs::copy_file(from, fonts / f.name, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            std::fprintf(stderr, "qvk_sample: cannot copy %s: %s\n", from.c_str(), ec.message().c_str());
            // The loop goes on, so one run reports each font that fails.
            ok = false;
        }
    }
    return ok;
}
