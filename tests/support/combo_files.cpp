/*
 * Lays out combo entries in a fixed 60-byte record, with two helpers that fill in the entries from
 * moves or button strings alone.
 */
#include "support/combo_files.h"

Bytes WriteCombos(const std::vector<ComboSpec>& entries)
{
    ByteWriter w;
    // The zero fields (bytes 8, 50 and 54) hold the later ones in place: buttons at 12, followUp
    // at 52, requiredMove at 56.
    for (const ComboSpec& e : entries)
        w.u16((uint16_t)e.length)
            .u8((uint32_t)e.alternate)
            .u8((uint32_t)e.move)
            .u32(e.flags)
            .zeros(4)
            .text(e.buttons, 32)
            .u16((uint16_t)e.windowMin)
            .u16((uint16_t)e.windowMax)
            .u16(e.lockLength)
            .zeros(2)
            .u16((uint16_t)e.followUp)
            .zeros(2)
            .u32((uint32_t)e.requiredMove);
    return w.out;
}

std::vector<ComboSpec> ComboMoves(const std::vector<int>& moves)
{
    std::vector<ComboSpec> out;
    for (int m : moves) {
        ComboSpec e;
        e.move = m;
        out.push_back(e);
    }
    return out;
}

Bytes WriteComboStrings(const std::vector<std::string>& buttons)
{
    std::vector<ComboSpec> out;
    for (const std::string& b : buttons) {
        ComboSpec e;
        e.buttons = b;
        // Counts the whole text, even where the writer cuts it to 32 bytes.
        e.length = (int16_t)b.size();
        out.push_back(e);
    }
    return WriteCombos(out);
}
