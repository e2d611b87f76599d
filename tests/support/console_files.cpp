#include "support/console_files.h"

Bytes WriteKeyFile(int alpha, int lines, const std::vector<KeyBinding>& bindings, std::optional<uint32_t> count)
{
    ByteWriter w;
    w.u32((uint32_t)alpha).u32((uint32_t)lines).u32(count ? *count : (uint32_t)bindings.size());
    for (const KeyBinding& b : bindings) {
        w.text(b.command, 255);
        w.u8((uint32_t)b.key);
    }
    return w.out;
}
