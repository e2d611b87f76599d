// The sample tree's fonts: Debian's Noto fonts under the names the game asks
// for. The Simplified Chinese names take the CJK collection (its first face).
#include "sample/sample.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct FontCopy {
    const char* name;   // as the game names it in font/
    const char* source; // a Debian font file
};

const FontCopy kFonts[] = {
    {"NotoSans-Italic.ttf", "truetype/noto/NotoSans-Italic.ttf"},
    {"NotoSansSC-Regular.ttf", "opentype/noto/NotoSansCJK-Regular.ttc"},
    {"NotoSansSC-Light.ttf", "opentype/noto/NotoSansCJK-Regular.ttc"},
    {"NotoSansSC-Bold.ttf", "opentype/noto/NotoSansCJK-Bold.ttc"},
};

} // namespace

bool sample_WriteFonts(const std::string& resDir)
{
    const fs::path fonts = fs::path(resDir) / "font";
    std::error_code ec;
    fs::create_directories(fonts, ec);
    if (ec) {
        std::fprintf(stderr, "qvk_sample: cannot create %s: %s\n", fonts.c_str(), ec.message().c_str());
        return false;
    }
    bool ok = true;
    for (const FontCopy& f : kFonts) {
        const fs::path from = fs::path("/usr/share/fonts") / f.source;
        fs::copy_file(from, fonts / f.name, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            std::fprintf(stderr, "qvk_sample: cannot copy %s: %s\n", from.c_str(), ec.message().c_str());
            ok = false;
        }
    }
    return ok;
}
