#include "support/combo_files.h"

Bytes WriteCombos(const std::vector<int>& moves)
{
    Bytes out;
    for (int m : moves) {
        Bytes e(60, 0);
        e[0] = 'x';
        e[3] = (uint8_t)m;
        out.insert(out.end(), e.begin(), e.end());
    }
    return out;
}

Bytes WriteComboStrings(const std::vector<std::string>& buttons)
{
    ByteWriter w;
    for (const std::string& b : buttons)
        w.u16((uint32_t)b.size()).u8(0).u8(1).u32(0).zeros(4).text(b.substr(0, 31), 32).zeros(16);
    return w.out;
}
