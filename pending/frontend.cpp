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

PENDING_DEF void front_LoadingDone()
{
    if (front_LoadingBarActive)
        LoadProgress += 10000000u;
    front_LoadingBarActive = 0;
}
// The level load screen is not drawn yet.
PENDING_DEF void front_DrawLevelLoadScreen() {}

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


// What the level start and frame call of the front end: the least each
// caller needs, no screens.
PENDING_DEF void front_LevelIntro() { LoadProgress = 0; }
// The level-end flow's choice of the next state, without its screens: the
// title after bonus levels 1 to 3 and after a game over, level 15 at once
// after level 6, else the next level's load.
#include "wHook.h"
PENDING_DEF void front_LevelEnd(int32_t kind)
{
    GameRecord& g = game_Record;
    host_ReleaseLevelResources();
    g.FrontEndActive = 0;
    g.OptionBits &= ~OPTION_PAUSED;
    if ((g.ActiveLevelId >= 11 && g.ActiveLevelId <= 13) || kind == 9)
        g.GameState = 0;
    else if (kind == 3 && g.ActiveLevelId == 6)
        g.GameState = 3;
    else
        g.GameState = 1;
}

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
PENDING_DEF void front_ArtGallery() {}
PENDING_DEF void front_DrawMoveList() {}
PENDING_DEF void front_BuildMoveList(int32_t) {}
PENDING_DEF void front_DrawCredits() {}
PENDING_DEF void front_DrawLevelSelect(int32_t) {}
PENDING_DEF void front_SkipLockedBonusLevel(int32_t level, int32_t) { LevelId = (LevelIdValue)level; }
PENDING_DEF void front_DrawLevelTally() {}
PENDING_DEF uint8_t front_TallyPlayer = 0;
PENDING_DEF float front_TallyTextDepth = -1.0f;
PENDING_DEF void front_DrawStreamPage() {}
PENDING_DEF void front_ResumeGame()
{
    pad_ClearEdges();
    game_Record.OptionBits &= ~OPTION_PAUSED;
    game_Record.GameState = 6;
    game_Record.FrontEndActive = 0;
    sound_ResumeStub();
    sound_ResumeMusic();
}
PENDING_DEF void front_InPlayInputStep() {}
// The tally's combo list and offers: nothing eligible, nothing offered.
PENDING_DEF EligibleComboList EligibleCombos = {};
PENDING_DEF void front_BuildEligibleComboList(int32_t) { EligibleCombos.count = 0; }
PENDING_DEF void front_MoveToPromptText(char* out, const char*, int32_t) { out[0] = 0; }
PENDING_DEF uint32_t front_TallyOffers[2] = {};
PENDING_DEF float GlyphScaleOverride = -1.0f;
PENDING_DEF int32_t Player2PromptFlag = 0;

// State of the load screens, the gallery and the credits, and the routines of
// the level browser and the tally that the screen set-up and the menu
// commands call.
PENDING_DEF uint8_t front_BusyIcon = 0;
PENDING_DEF int16_t front_LoadFade = 0;
PENDING_DEF uint8_t front_LoadDone = 0;
PENDING_DEF void front_BeginLoadScreen() {}
PENDING_DEF void front_PrepareLevelStats() {}
PENDING_DEF int32_t front_GalleryPage = 0;
PENDING_DEF CreditsState front_Credits = {};
PENDING_DEF void front_TallyBuyCombo() {}
PENDING_DEF void front_TallyBuyHealth() {}
PENDING_DEF void front_TallyBuyForce() {}
