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
PENDING_DEF void front_ArtGallery() {}
PENDING_DEF void front_DrawMoveList() {}
PENDING_DEF void front_BuildMoveList(int32_t) {}
PENDING_DEF void front_DrawCredits() {}
PENDING_DEF void front_DrawLevelTally() {}
PENDING_DEF uint8_t front_TallyPlayer = 0;
PENDING_DEF float front_TallyTextDepth = -1.0f;
// The tally's combo list and offers: nothing eligible, nothing offered.
PENDING_DEF EligibleComboList EligibleCombos = {};
PENDING_DEF void front_BuildEligibleComboList(int32_t) { EligibleCombos.count = 0; }
PENDING_DEF void front_MoveToPromptText(char* out, const char*, int32_t) { out[0] = 0; }
PENDING_DEF uint32_t front_TallyOffers[2] = {};

// State of the gallery and the credits, and the routines of the tally that
// the screen set-up and the menu commands call.
PENDING_DEF void front_PrepareLevelStats() {}
PENDING_DEF int32_t front_GalleryPage = 0;
PENDING_DEF CreditsState front_Credits = {};
PENDING_DEF void front_TallyBuyCombo() {}
PENDING_DEF void front_TallyBuyHealth() {}
PENDING_DEF void front_TallyBuyForce() {}
