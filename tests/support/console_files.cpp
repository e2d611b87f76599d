/*
 * Builds key binding slots behind a 12-byte header, and program text closed by a zero byte.
 */
#include "support/console_files.h"

Bytes WriteKeyFile(int alpha, int lines, const std::vector<KeyBinding>& bindings, std::optional<uint32_t> count)
{
    ByteWriter w;
    // A given count changes only the header; the slots still follow bindings, so the two can
    // differ.
    w.u32((uint32_t)alpha).u32((uint32_t)lines).u32(count ? *count : (uint32_t)bindings.size());
    for (const KeyBinding& b : bindings) {
        w.text(b.command, 255);
        w.u8((uint32_t)b.key);
    }
    return w.out;
}

Bytes WriteProgramFile(const std::vector<std::string>& lines)
{
    ByteWriter w;
    for (const std::string& l : lines)
        w.bytes(l.data(), l.size()).u8('\n');
    w.u8(0);
    return w.out;
}
