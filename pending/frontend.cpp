#include "pending/pending.h"
#include "frontend/front.h"
#include "actor.h"
#include "game.h"

PENDING_DEF void front_LoadingDone()
{
    if (front_LoadingBarActive)
        LoadProgress += 10000000u;
    front_LoadingBarActive = 0;
}
// The bar steps of the first set-up (the materials are not made yet).
PENDING_DEF void effect_ParticleListsInit()
{
    static bool made = false;
    if (!made) {
        front_LoadingBarAdvance(100);
        front_LoadingBarAdvance(100);
        made = true;
    }
}
// The front-end images, filled by the asset loader.
PENDING_DEF MaterialHandle FrontImageTable[FRONT_IMAGE_COUNT] = {};
// The level load screen is not drawn yet.
PENDING_DEF void front_DrawLevelLoadScreen() {}
PENDING_DEF void effect_Nop(const char*, int32_t) {}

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

PENDING_DEF void front_DrawPromptGlyph(int32_t, float, float, float, int32_t, int32_t, ScreenRect) {}
PENDING_DEF void front_DrawPromptGlyphEx(int32_t, float, float, float, int32_t, int32_t, ScreenRect, float) {}
// The time of the last aura asked for, kept until the effects runtime
// spawns real ones.
PENDING_DEF int32_t pending_AuraTime = -1;
PENDING_DEF void* effect_SpawnActorAura(int32_t, int32_t time)
{
    pending_AuraTime = time;
    return nullptr;
}
