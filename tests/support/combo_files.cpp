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
