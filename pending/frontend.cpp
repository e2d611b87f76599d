#include "pending/pending.h"
#include "frontend/front.h"
#include "game.h"

PENDING_DEF void front_LoadingBarAdvance(int32_t) {}
PENDING_DEF void lang_SelectLanguage(int32_t) {}

// The pause as the game record shows it: paused bit and menu flag, while a
// level is in play and no menu command holds the pause off.
PENDING_DEF void front_PauseLevel()
{
    GameRecord& g = game_Record;
    if ((g.OptionBits & 0x804000u) || (g.OptionBits & 0x2000000u) || g.ActiveLevelId == 0)
        return;
    g.OptionBits |= 0x2000000u;
    g.FrontEndActive = 1;
}
PENDING_DEF uint8_t UiBrightness = 128;
PENDING_DEF float UiGamma = 1.0f;
PENDING_DEF int32_t ui_SetBrightness(int32_t) { return UiBrightness; }
PENDING_DEF void ui_InitHook() {}
