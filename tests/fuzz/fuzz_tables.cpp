// The projectile and particle tables: read whole into their fixed tables.
#include "effects.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    FuzzFreshPools();
    FuzzWrite("res/effects/project.eff", data, size);
    FuzzWrite("res/effects/particle.prt", data, size);
    filesys_LoadEffects();
    volatile uint32_t sink = 0;
    for (int32_t i = 0; i < PROJECTILE_RECORDS; i++)
        sink = sink ^ (uint32_t)effect_ReadProjectileType(i).flags;
    for (int32_t i = 0; i < PARTICLE_RECORDS; i++)
        sink = sink ^ (uint32_t)effect_ReadParticleRecord(i).position[2];
    return 0;
}
