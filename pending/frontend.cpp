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
PENDING_DEF int32_t front_SelectTraining() { return -1; }
PENDING_DEF int32_t front_SelectPair(int32_t) { return -1; }
PENDING_DEF int32_t front_SelectStoryOne() { return -1; }
PENDING_DEF int32_t SelectConfirm = 0;
PENDING_DEF void front_CycleCharacter(int32_t) {}
PENDING_DEF void front_DrawDisconnectNotice()
{
    dbgtext_ClipOff();
    if (!front_Disconnected())
        front_PopScreen();
}
PENDING_DEF void front_ArtGallery() {}
PENDING_DEF void front_DrawMoveList() {}
PENDING_DEF void front_BuildMoveList(int32_t) {}
PENDING_DEF void front_DrawCredits() {}
PENDING_DEF void front_DrawLevelTally() {}
PENDING_DEF uint8_t front_TallyPlayer = 0;
PENDING_DEF float front_TallyTextDepth = -1.0f;
PENDING_DEF void front_DrawMemoryUse(int32_t, int32_t) {}
PENDING_DEF void front_DrawStreamPage() {}
namespace {
int32_t PendingProgress(const int32_t*) { return game_Record.ProgressFlag; }
int32_t PendingTrue(const int32_t*) { return 1; }
int32_t PendingFalse(const int32_t*) { return 0; }
int32_t PendingSabre(const int32_t*) { return (UnlockFlags & 0x100) != 0; }
int32_t PendingArt(const int32_t*) { return (UnlockFlags & 0x80) != 0; }
} // namespace
// The conditions as they answer with no second player, no tally and no
// eligible combos.
PENDING_DEF MenuCondition MenuConditionTable[MENU_CONDITION_COUNT] = {
    PendingProgress, PendingFalse, PendingFalse, PendingFalse, PendingTrue,
    PendingTrue, PendingSabre, PendingArt, PendingFalse,
};

// State of the gallery and the credits, and the routines of the tally that
// the screen set-up and the menu commands call.
PENDING_DEF void front_PrepareLevelStats() {}
PENDING_DEF int32_t front_GalleryPage = 0;
PENDING_DEF CreditsState front_Credits = {};
PENDING_DEF void front_TallyBuyCombo() {}
PENDING_DEF void front_TallyBuyHealth() {}
PENDING_DEF void front_TallyBuyForce() {}
