// Effect definition files: one definition read and every element decoded.
#include "effects.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    FuzzFreshPools();
    FuzzWrite("res/effects/f0.eff", data, size);
    filesys_LoadEffects();
    int32_t count = 0;
    const uint8_t* e = filesys_EffectElements(0, &count);
    if (count < 0 || count > EFFECT_MAX_ELEMENTS || (count > 0 && 4 + (size_t)count * EFFECT_ELEMENT_BYTES > size))
        __builtin_trap();
    volatile uint32_t sink = 0;
    for (int32_t i = 0; e && i < count; i++) {
        const uint8_t* el = e + i * EFFECT_ELEMENT_BYTES;
        switch (el[0]) {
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
    return 0;
}
