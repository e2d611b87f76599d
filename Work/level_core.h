// The core level's rules: its five hazard regions (lifting shafts, electric
// columns, the laser-gate maze, flat beams, glowing floor strips), the three
// energy barriers its scripts switch through the secret bits, and the boss
// put back on its platform.
#pragma once

#include "types.h"

#include <cstdint>

struct ActorRecord;

// A region: six signed bytes, lowest and highest column, highest and lowest
// level (y / 256), highest and lowest row.
struct CoreRegion {
    int8_t columnLow, columnHigh, levelHigh, levelLow, rowHigh, rowLow;
};
constexpr int CORE_REGIONS = 5;
extern const CoreRegion level_CoreRegions[CORE_REGIONS];

// A player's electrify level (0..4096) and colour (0xAARRGGBB); kept across
// level starts, faded only while the columns or the flat beams are worked.
struct CoreElectrify {
    int32_t level;
    uint32_t colour;
};
extern CoreElectrify level_Electrify[2];

// The panel that the touch tests and the panel drawing work on: its two
// lower ends (the panel stands 768 above them).
struct CorePanel {
    FixedVec3 first, second;
};
extern CorePanel level_CurrentPanel;

// What the core rules draw, play and spawn through; tests put recorders here.
struct CoreLevelHooks {
    void (*glowSegment)(const FixedVec3* a, const FixedVec3* b, int32_t width, uint32_t colour);
    void (*boltTriple)(uint32_t c1, uint32_t c2, uint32_t c3, const FixedVec3* a, const FixedVec3* b,
                       int32_t unused, int32_t width);
    void (*beam)(const FixedVec3* a, const FixedVec3* b, int32_t halfWidth, uint32_t colour);
    void (*bodyArcs)(ObjectRecord* object, int32_t innerWidth, int32_t outerWidth, uint32_t innerColour,
                     uint32_t outerColour);
    void (*beginPrimitive)(int32_t count, MaterialHandle material);
    void (*setVertex)(int32_t index, float x, float y, float z, uint32_t colour, float u, float v);
    void (*endPrimitive3D)();
    uint16_t (*playAt)(const int32_t* position, int32_t row, const char* name, int32_t flags);
    // Effect definition `effect` at hit zone `zone` of actor slot `slot`.
    void (*spawnAtZone)(int32_t effect, int32_t slot, int32_t zone);
    MaterialHandle (*createMaterial)(const char* name, uint32_t type, uint32_t flags);
};
extern const CoreLevelHooks level_HostCoreHooks;
extern CoreLevelHooks level_CoreHooks;

// A position's grid cell, as the collision grid takes it.
int32_t level_CellColumn(int32_t x);
int32_t level_CellRow(int32_t z);

// 1 when every live player stands inside region n (at least one live
// player); with none, region 0 answers by the level's focus point.
int32_t level_CoreRegionActive(int32_t region);
// Player p against the current panel: hurt and knocked back on a touch
// (answers 1), else held before the panel when beyond it.
int32_t level_BarrierTouch(int32_t player);
// The current panel as one quad with its edges glowing.
void level_DrawBarrierPanel(uint32_t colour);
// Puts a live player standing on the shaft at the cell corner into the
// lifting move mode.
void level_ShaftLift(ActorRecord* actor, const int32_t corner[3]);
// Electrifies a live player standing at the bolt's foot.
void level_ColumnTouch(ActorRecord* actor, const FixedVec3* foot);
// Arcs over each electrified player while its level fades; above 3072 the
// player loses health.
void level_ElectrifyDecay();

// The maze zones of the actor's cell: row zone 0..2 and column zone 0..3,
// -1 on the cells between them.
void level_MazeZones(ActorRecord* actor, int32_t* rowZone, int32_t* columnZone);
// One gate wall of the current maze cell, blended from the current to the
// next pattern by weight (4096 all current).
void level_DrawGateWall(int32_t currentBit, int32_t nextBit, int32_t dx, int32_t dz, uint32_t currentColour,
                        uint32_t nextColour, int32_t weight, int32_t length);
int32_t level_GateTouch(ActorRecord* actor, const FixedVec3* start, const FixedVec3* end);
void level_FlatBeamTouch(ActorRecord* actor, int32_t beam);

// Tests only: every state of the handler and its areas as at program start,
// the materials forgotten (the electrify levels too).
void level_CoreResetForTesting();

// Nothing calls these: one shaft's beam column, the level's water drawn
// again, the six maze cells of one pattern, and the older floor strip with
// its own touch test.
void level_DrawShaftColumn(int32_t x, int32_t z, int32_t halfWidth, uint32_t colour);
void level_DrawCoreWater();
void level_DrawMazePattern(int32_t step, uint32_t colour);
void level_DrawFloorStripOld(int32_t strip);
