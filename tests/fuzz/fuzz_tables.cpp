// The projectile and particle tables, read whole into their fixed tables
// from the same bytes; then a bolt of every type is fired and flown, so
// that what the projectile table says drives the flight
// (speed, life, gravity, homing, bounces, bursts, trails). The effect
// definitions are read once per process.
#include "effects.h"
#include "frontend/effect.h"
#include "game.h"
#include "heap.h"
#include "level.h"
#include "matrix.h"
#include "shot.h"
#include "support.h"
#include "support/effect_files.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    static const bool definitions = [] {
        FuzzFreshPools();
        // Every definition one sprite that fades within 16 frames, so that
        // the time goes to the bolts.
        const Bytes def = WriteEffectFile({SpriteElement({.brightnessRate = -8})});
        for (int n = 0; n < EFFECT_FILE_COUNT; n++)
            FuzzWrite("res/effects/f" + std::to_string(n) + ".eff", def.data(), def.size());
        filesys_LoadEffects();
        return true;
    }();
    (void)definitions;
    FuzzWrite("res/effects/project.eff", data, size);
    FuzzWrite("res/effects/particle.prt", data, size);
    filesys_LoadEffectTables();
    volatile uint32_t sink = 0;
    for (int32_t i = 0; i < PARTICLE_RECORDS; i++)
        sink = sink ^ (uint32_t)effect_ReadParticleRecord(i).position[2];

    heap_Init();
    effect_ResetLists();
    game_Record.OptionBits = 0;
    GameClock = 0;
    FrameParity = 0;
    TransformMatrix view;
    util_IdentityMatrix(&view);
    shot_InitTypeTable();
    FuzzFireEveryType();
    // Half a second of flight: a type whose life (2 x rng frames) is shorter
    // expires within it.
    auto flying = [] { return !list_IsEmpty(&EffectObjectLists[0]) || !list_IsEmpty(&EffectObjectLists[1]); };
    for (int frame = 0; frame < 32 && flying(); frame++) {
        effect_FrameUpdate(&view);
        FrameParity ^= 1;
        GameClock += TICKS_PER_FRAME;
    }
    effect_ResetLists();
    return 0;
}
