#include "pending/pending.h"
#include "frontend/front.h"
#include "frontend/screens.h"
#include "frontend/menu.h"
#include "host/dbgtext.h"
#include "host/pad.h"
#include "host/sound.h"
#include "roster.h"
#include "powerup.h"
#include "actor.h"
#include "game.h"

// The front-end screens that later modules draw, and the flows they run: the
// least the frame and the menus need.
// The selection pages: the backdrop alone.
#include "frontend/select.h"
#include "frontend/ui.h"
namespace {
void PendingSelectBackdrop()
{
    if (game_Record.GameState != 6 && game_Record.GameState != 7)
        ui_DrawBackdrop(175);
}
} // namespace
PENDING_DEF void front_DrawSelectPageOne(int32_t, int32_t) { PendingSelectBackdrop(); }
PENDING_DEF void front_DrawSelectPagePair(int32_t, int32_t, uint32_t, uint32_t, int32_t) { PendingSelectBackdrop(); }
PENDING_DEF void front_DrawTrainingPage(int32_t) { PendingSelectBackdrop(); }
PENDING_DEF void front_DrawSelectPairOld(int32_t, int32_t) {}
PENDING_DEF void front_DrawLevelSelectPanel() {}
PENDING_DEF void front_DrawPlayerPanels() {}
PENDING_DEF void front_DrawDisconnectNotice()
{
    dbgtext_ClipOff();
    if (!front_Disconnected())
        front_PopScreen();
}
PENDING_DEF void front_DrawStreamPage() {}
// The draw-skip bit word of the small front-end routines.
PENDING_DEF uint32_t front_DrawSkipBits = 0;
