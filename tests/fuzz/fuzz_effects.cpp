// Effect definition files: one definition read, every element decoded, then
// spawned with one that embeds it (at once and delayed) and run for 300
// frames of the effects runtime; the effect editor's first frame copies
// it. The same bytes are the projectile table:
// a bolt of every type is fired and flown.
#include "effects.h"
#include "shot.h"
#include "frontend/effect.h"
#include "game.h"
#include "heap.h"
#include "level.h"
#include "matrix.h"
#include "support.h"
#include "support/effect_files.h"
#include "tools/effedit.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    // The other definitions are missing: read once, they stay empty.
    static const bool written = [] {
        const Bytes embedding = WriteEffectFile(
            {EmbedElement({.definition = 0}), EmbedElement({.definition = 0, .delay = 2, .repeat = 3, .interval = 5})});
        FuzzWrite("res/effects/f1.eff", embedding.data(), embedding.size());
        FuzzFreshPools();
        filesys_LoadEffects();
        return true;
    }();
    (void)written;
    FuzzFreshPools();
    FuzzWrite("res/effects/f0.eff", data, size);
    FuzzWrite("res/effects/project.eff", data, size);
    filesys_LoadEffectDefinition(0);
    filesys_LoadEffectDefinition(1);
    filesys_LoadEffectTables();
    int32_t count = 0;
    const uint8_t* e = filesys_EffectElements(0, &count);
    if (count < 0 || count > EFFECT_MAX_ELEMENTS || (count > 0 && 4 + (size_t)count * EFFECT_ELEMENT_BYTES > size))
        __builtin_trap();
    volatile uint32_t sink = 0;
    for (int32_t i = 0; e && i < count; i++) {
        const uint8_t* el = e + i * EFFECT_ELEMENT_BYTES;
        switch (effect_ElementKind(el)) {
        case EFFECT_EMPTY:
            break;
        case EFFECT_PARTICLES:
            sink = sink ^ (uint32_t)effect_ReadParticles(el).follow;
            break;
        case EFFECT_EMBEDDED:
            sink = sink ^ (uint32_t)effect_ReadEmbedded(el).repeat;
            break;
        case EFFECT_RING:
            sink = sink ^ (uint32_t)(int32_t)effect_ReadRing(el).life;
            break;
        default:
            sink = sink ^ (uint32_t)(int32_t)effect_ReadSprite(el).flags;
            break;
        }
    }

    heap_Init();
    effect_ResetLists();
    // The editor's first frame: its copy reads what was loaded and no more.
    effedit_ResetForTesting();
    effedit_Dispatch();
    int32_t copied = 0;
    const uint8_t* copy = filesys_EffectElements(0, &copied);
    if (copied != count || (count > 0 && std::memcmp(copy, e, (size_t)count * EFFECT_ELEMENT_BYTES) != 0))
        __builtin_trap();
    effedit_ResetForTesting();
    game_Record.OptionBits = 0;
    GameClock = 0;
    FrameParity = 0;
    EffectSpawnRotationOn = 0;
    TransformMatrix view;
    util_IdentityMatrix(&view);
    const int32_t at[3] = {100, -200, 300};
    const int16_t extra[3] = {5, -5, 7};
    effect_Spawn(e, count, at, extra);
    int32_t n = 0;
    const uint8_t* embed = filesys_EffectElements(1, &n);
    effect_Spawn(embed, n, at, nullptr);
    for (int frame = 0; frame < 300; frame++) {
        effect_FrameUpdate(&view);
        FrameParity ^= 1;
        GameClock += TICKS_PER_FRAME;
    }
    effect_ResetLists();

    shot_InitTypeTable();
    FuzzFireEveryType();
    for (int frame = 0; frame < 300; frame++) {
        effect_FrameUpdate(&view);
        FrameParity ^= 1;
        GameClock += TICKS_PER_FRAME;
    }
    effect_ResetLists();
    return 0;
}
