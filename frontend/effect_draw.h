// Effect drawing primitives: glowing segments, bolts, lightning, beams,
// shock rings and water, drawn at once through the host primitives in the
// frame in which gameplay asks for them.
#pragma once

#include "types.h"

#include <cstdint>

// The shared particle materials of default/, made at the first level load.
// Glow and water are each asked for twice with two blend arguments; the
// material cache answers the second request with the first handle.
extern MaterialHandle effect_GlowMaterialA;
extern MaterialHandle effect_GlowMaterialB;
extern MaterialHandle effect_WaterMaterialA;
extern MaterialHandle effect_WaterMaterialB;
extern MaterialHandle effect_BlobMaterial;
// Set once the glow and water materials have been asked for.
extern int32_t effect_ParticleMaterialsMade;
// The beams' untextured material, made on first use.
extern MaterialHandle effect_BeamMaterial;

// One bolt's jitter, owned by its caller; a clear flag re-randomises it.
struct LightningState {
    int32_t ready;
    uint32_t seeds[8][2];
    int32_t phase[3];
    int32_t phaseSpeed[3];
};

// Makes the particle materials on first use and empties the particle lists.
void effect_ParticleListsInit();

// A glowing capsule from a to b of the width (colour 0xAARRGGBB): six quads
// of the glow quadrant mirrored about the segment's ends and line.
void effect_DrawGlowSegment(const FixedVec3* a, const FixedVec3* b, int32_t width, uint32_t colour);
// The same between two float points.
void effect_DrawGlowSegmentFloat(const FloatVector* a, const FloatVector* b, int32_t width, uint32_t colour);
// Three glow segments a-b: width w in c1, 2w in c2, w / 2 in c3.
void effect_DrawBoltTriple(uint32_t c1, uint32_t c2, uint32_t c3, const FixedVec3* a, const FixedVec3* b,
                           int32_t unused, int32_t width);
// A jittering bolt of nine glow segments; the state re-randomises itself
// about every 16 calls.
void effect_DrawLightning(LightningState* state, const FixedVec3* a, const FixedVec3* b, int32_t unused,
                          uint32_t colour, int32_t amplitude);
// A soft beam: the colour on the line a-b, transparent halfWidth beside it.
void effect_DrawBeam(const FixedVec3* a, const FixedVec3* b, int32_t halfWidth, uint32_t colour);
// Glow segments along the bones of the actor's model, from the world
// positions the body drawing left in its parts.
void effect_DrawBodyArcs(ObjectRecord* object, int32_t innerWidth, int32_t outerWidth, uint32_t innerColour,
                         uint32_t outerColour);
// An animated water surface of columns x rows cells of 256 units from the
// origin; a cell with a corner behind the near plane is left out.
void effect_DrawWaterField(const int32_t origin[3], int32_t columns, int32_t rows, uint32_t colour, float amplitude,
                           int32_t speed);
// A textured ring of 16 segments around the position, turned by the angles,
// in effect material `material` (nothing outside 0..49).
void effect_DrawRing(const int32_t position[3], const FixedVec3* angles, float innerRadius, float outerRadius,
                     float innerHeight, float outerHeight, uint32_t colour, int32_t unused, int32_t material,
                     int32_t unused2, int32_t unused3);
// The same ring untextured, one colour at its inner and another at its
// outer edge.
void effect_DrawGradientRing(const int32_t position[3], const FixedVec3* angles, float innerRadius,
                             float outerRadius, float innerHeight, float outerHeight, uint32_t innerColour,
                             uint32_t outerColour);
// Two empty routines of the effect drawing.
void effect_DrawHookA();
void effect_DrawHookB();

// The widths and colours of the last body arcs.
struct BodyArcStyle {
    int32_t innerWidth, outerWidth;
    uint32_t innerColour, outerColour;
};
extern BodyArcStyle effect_ArcStyle;

// ---- the console-era particle system (nothing starts it) ---------------------
constexpr int32_t PARTICLES_PER_EMITTER = 8;
struct OldParticle {
    int16_t origin[3];
    int16_t velocity[3];
    uint32_t startColour, endColour;
    int16_t life;
    int16_t time[4];  // four points along the path, one frame apart
};
struct OldParticleEmitter {
    OldParticleEmitter* next;
    int32_t count;
    int16_t gravity;
    OldParticle particles[PARTICLES_PER_EMITTER];
};
// The emitters, in blocks of the process heap.
extern OldParticleEmitter* effect_OldEmitters;
// The particle system's own 15-bit generator.
extern uint32_t effect_OldParticleSeed;
// An emitter of count (at most 8) particles at the point: headings within
// spread (4096 units a turn) about +z, speeds below `speed`, colours between
// the two bounds channel by channel, lifetimes below `life` frames.
OldParticleEmitter* effect_SpawnOldParticles(const int16_t point[3], int32_t count, int32_t spread, int32_t speed,
                                             uint32_t colourLow, uint32_t colourHigh, int32_t life,
                                             int32_t gravity);
// One step of every emitter; an emitter whose counters have all run out is
// freed.
void effect_UpdateOldParticles();
// Each particle as a streak through its four points, blending from its
// start to its end colour.
void effect_DrawOldParticles();
void effect_FreeOldParticles();

// What the primitives draw through; tests record the calls.
struct EffectDrawHooks {
    void (*beginPrimitive)(int32_t count, MaterialHandle material);
    void (*setVertex)(int32_t index, float x, float y, float z, uint32_t colour, float u, float v);
    void (*endPrimitive3D)();
    void (*glowSegment)(const FixedVec3* a, const FixedVec3* b, int32_t width, uint32_t colour);
};
extern EffectDrawHooks effect_DrawHooks;
extern const EffectDrawHooks effect_HostDrawHooks;
