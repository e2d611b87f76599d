// The HUD's character icons: one labelled panel per character, its label
// along the top, clear of the charges printed over it.
#include "sample/sample.h"

#include "game.h"
#include "support/labels.h"

#include <string>

bool sample_WriteHudIcons(const std::string& resDir)
{
    static const uint32_t colours[HUD_CHARACTER_ICONS] = {0x3050a0, 0x30a050, 0xa05030, 0x8030a0, 0xa0a030,
                                                           0x30a0a0, 0xa03080, 0x606060, 0x305080, 0x404040};
    bool ok = true;
    for (int i = 0; i < HUD_CHARACTER_ICONS; ++i)
        ok = WriteLabelledPanel(resDir + "/front/" + HudCharacterIconNames[i], 64, 64, colours[i],
                                "char " + std::to_string(i)) && ok;
    return ok;
}
