// The core level's handler: water, the three energy barriers, the five
// hazard regions worked while every live player stands in them, the
// placement change at the start and the boss put back on its platform.
#include "level_core.h"

#include "actor.h"
#include "ai.h"
#include "anim.h"
#include "body.h"
#include "camera.h"
#include "collide.h"
#include "effects.h"
#include "frontend/effect.h"
#include "frontend/effect_draw.h"
#include "game.h"
#include "host/sound.h"
#include "host/texture.h"
#include "level.h"
#include "levelfile.h"
#include "maths.h"
#include "matrix.h"
#include "wHook.h"

#include <algorithm>
#include <cstdlib>

namespace {

// An effect whose element list comes back null spawns nothing, so a missing effect never reaches
// effect_SpawnAtNode.
void hostSpawnAtZone(int32_t effect, int32_t slot, int32_t zone)
{
    int32_t count = 0;
    if (const uint8_t* elements = filesys_EffectElements(effect, &count))
        effect_SpawnAtNode(elements, count, slot, zone);
}

} // namespace

// The entries are positional and must follow the field order of CoreLevelHooks; hostSpawnAtZone is
// the one local adapter, turning an effect number into its element list first.
const CoreLevelHooks level_HostCoreHooks = {
    effect_DrawGlowSegment, effect_DrawBoltTriple, effect_DrawBeam,    effect_DrawBodyArcs, host_BeginPrimitive,
    host_SetVertex,         host_EndPrimitive3D,   sound_PlayAt,       hostSpawnAtZone,     host_CreateMaterialHandle,
};
// The handler draws, plays sounds and makes materials through this writable copy, so replacing an
// entry redirects those calls without touching the host table.
CoreLevelHooks level_CoreHooks = level_HostCoreHooks;

const CoreRegion level_CoreRegions[CORE_REGIONS] = {
    {48, 113, 17, 0, 110, 80},  // shafts
    {111, 119, 41, 17, 92, 53}, // columns
    {45, 63, 13, 9, 63, 53},    // maze
    {4, 27, 16, 0, 64, 53},     // flat beams
    {78, 97, 16, 10, 108, 101}, // floor glow
};

// One record per player slot. A level of 0 means not electrified; a touch sets 4096 and
// level_ElectrifyDecay works it back down.
CoreElectrify level_Electrify[2];
// The panel now being worked, passed by global: barriers() and level_DrawGateWall must set it
// before they call level_DrawBarrierPanel, and level_BarrierTouch reads it too.
CorePanel level_CurrentPanel;

namespace {

constexpr int32_t PANEL_HEIGHT = 768;
constexpr int32_t MOVE_KNOCKBACK = 39;
constexpr int32_t MOVE_KNOCKBACK_AIR = 44;
constexpr int32_t BOSS_TYPE = 43;
constexpr int32_t STRIP_TYPE_IGNORED = 72;
constexpr uint32_t TOUCHED_COLOUR = 0xFF7F7F7Fu;

// The panel material of the barriers and the maze gates, and the flat
// beams' own; both made on first use.
MaterialHandle g_panelMaterial;
MaterialHandle g_beamMaterial;

struct CoreState {
    int32_t placed;   // the placement change is done
    // Free-running sine angles for the shafts: 0 and 3 drive the two colours, 2 and 1 the two
    // widths.
    int32_t phase[4];
    int32_t fade[3];  // 0..255
};
CoreState g_core;

// The walls blend from the pattern of step to the one after it as transition rises. Speed is
// signed, negative while going back a step, and 0 when nothing moves. The timer counts only at
// difficulty 0.
struct MazeState {
    int32_t pulse, timerPulse;
    int32_t step;        // 0..5
    int32_t transition;  // 0..4096
    int32_t speed;
    int32_t timer;
};
MazeState g_maze;
// The centre of the maze cell whose walls are being drawn.
FixedVec3 g_cellCentre;

struct FlatBeamState {
    int32_t pulse;
    int32_t timer[6];
    // Set while the beam is at full power, so that its sound plays once per cycle and not on each
    // frame.
    uint8_t on[6];
};
FlatBeamState g_beams;

struct FloorGlowState {
    int32_t pulse;
    int32_t glow[6];  // 0..127
};
FloorGlowState g_glow;

bool paused() { return (game_Record.OptionBits & OPTION_PAUSED) != 0; }

ActorRecord* player(int32_t p) { return &actor_Slots[p]; }

// Present, not gone and not out of play.
bool live(const ActorRecord* a) { return a && a->object && actor_InPlay(a); }

// The body's position truncated.
void position(const BodyRecord* b, int32_t out[3])
{
    out[0] = math_TruncF(b->position.x);
    out[1] = math_TruncF(b->position.y);
    out[2] = math_TruncF(b->position.z);
}

// Columns count against x. Column 72 gives 32768 - 18432 = 14336, and level_CellColumn maps x from
// 14336 to 14591 back to 72. Column 0 wraps to -32768.
int32_t cornerX(int32_t column) { return wrap_To16(0x8000 - 256 * column); }
int32_t cornerZ(int32_t row) { return wrap_To16(256 * (row - 127)); }

// Every component wraps to 16 bits, so a sum past 32767 comes out negative instead of being held
// at the limit.
FixedVec3 vec(int32_t x, int32_t y, int32_t z) { return FixedVec3{wrap_To16(x), wrap_To16(y), wrap_To16(z), 0}; }

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Per frame at the frame step.
int32_t perFrame(int32_t v) { return math_MulFixedShift(v, FrameDelta); }

void playMove(ActorRecord* a, int32_t move)
{
    // A move number beyond the actor's table is ignored, so an actor lacking the knock-back moves
    // keeps its current one. Negative numbers are not checked.
    if (a->moveTable && move < a->moveCount)
        anim_Play(a, a->moveTable + move);
}

// Reversed in the air, else the standing knock-back.
void knockBack(ActorRecord* a, BodyRecord* b)
{
    // Only x and z are turned round in the air; the vertical speed is kept, so the rise or fall
    // goes on as before.
    if (a->flags & ACTOR_AIRBORNE) {
        b->airVelocity.x = -b->airVelocity.x;
        b->airVelocity.z = -b->airVelocity.z;
        playMove(a, MOVE_KNOCKBACK_AIR);
    } else {
        playMove(a, MOVE_KNOCKBACK);
    }
}

// While one of these moves plays, barriers and gate walls do not hit the actor again; otherwise
// the 20 health would go on every frame of contact.
bool knockedBack(const ActorRecord* a)
{
    return a->currentMove == MOVE_KNOCKBACK || a->currentMove == MOVE_KNOCKBACK_AIR;
}

void electrify(ActorRecord* a, BodyRecord* b, uint32_t colour, bool spawn)
{
    // The slot indexes a two-entry array, so callers must turn away slots above 1 before coming
    // here.
    CoreElectrify& e = level_Electrify[a->slot];
    // The burst and the sound belong to the first contact only. Later contacts find a level above
    // 0 and merely refill it to 4096 and take the new source's colour.
    if (e.level == 0) {
        if (spawn)
            level_CoreHooks.spawnAtZone(13, a->slot, 8);
        int32_t at[3];
        position(b, at);
        level_CoreHooks.playAt(at, a->slot + 1, "vbjhit", 0);
    }
    e.level = 4096;
    e.colour = colour;
}

// A flat quad of four world corners (strip order) in view space.
void drawQuad(MaterialHandle material, const FixedVec3 corners[4], const uint32_t colours[4])
{
    // The material is shared between calls, so its shade is set again before each quad. A null
    // handle is passed on as it is.
    if (material)
        material->shade = 1;
    FloatVector view[4];
    math_XformShortToView(corners, view, 4);
    level_CoreHooks.beginPrimitive(4, material);
    for (int i = 0; i < 4; ++i)
        level_CoreHooks.setVertex(i, view[i].x, view[i].y, view[i].z, colours[i], 0.0f, 0.0f);
    level_CoreHooks.endPrimitive3D();
}

// ---- the placement change, water and the barriers --------------------------------------

void changePlacements()
{
    // Placements past the level's list are skipped.
    for (int32_t index : {68, 69, 71, 72, 73}) {
        EnemyPlacement p = ai_Placement(index);
        if (!p)
            continue;
        p.setEnemyKind(7);
        // Only placements 68 and 69 also get parameter 2 set to 3; 71 to 73 change kind alone.
        if (index < 70)
            p.setParam(2, 3);
    }
}

constexpr WaterZone kCoreWater[] = {
    {65, 8, 53, 0x0A0A}, {75, 8, 53, 0x0A0A}, {85, 8, 53, 0x0A0A}, {95, 8, 53, 0x0A0A}, {105, 8, 53, 0x0A0A},
};

void drawWater()
{
    level_DrawWaterZones(kCoreWater, (int32_t)(sizeof kCoreWater / sizeof kCoreWater[0]), &level_WaterParams[10]);
}

constexpr int32_t kBarrierZ[3] = {-16780, -15500, -14220};

void barriers()
{
    for (int32_t k = 0; k < 3; ++k) {
        if (LevelResetPulse != 0)
            g_core.fade[0] = g_core.fade[1] = g_core.fade[2] = 0;
        int32_t& fade = g_core.fade[k];
        // A barrier fades in while its secret bit, 96 to 98, is set and out otherwise. It is
        // skipped only at 0, so even a faint one still stops and hurts players.
        fade = clamp(fade + perFrame(game_TestSecretBit(96 + k) ? 8 : -8), 0, 255);
        if (fade == 0)
            continue;
        // The panel must be in place before the touch tests below, which take its x range, base
        // height and z from the global.
        level_CurrentPanel = {vec(31728, 2560, kBarrierZ[k]), vec(30480, 2560, kBarrierZ[k])};
        // Half the fade goes into the red byte: 255 gives 127, so a full barrier is 0x7F7F0000,
        // and a fade of 1 still gives 0x7F000000.
        uint32_t colour = 0x7F000000u + ((uint32_t)(fade / 2) << 16);
        // The test stops at the first hit, so player 1 is looked at for this barrier only when
        // player 0 was not hit.
        if (level_BarrierTouch(0) || level_BarrierTouch(1))
            colour = TOUCHED_COLOUR;
        level_DrawBarrierPanel(colour);
    }
}

// ---- shafts and columns -----------------------------------------------------------------

constexpr int32_t kShafts[5][2] = {{72, 87}, {58, 101}, {75, 104}, {82, 97}, {99, 104}};

void beamColumn(int32_t x, int32_t z, int32_t halfWidth, uint32_t colour)
{
    // Seven pieces of 2048 are drawn, the last starting at 6144, so the column runs from -6144 to
    // 8192.
    for (int32_t y = -6144; y <= 6144; y += 2048) {
        const FixedVec3 a = vec(x, y, z), b = vec(x, y + 2048, z);
        level_CoreHooks.beam(&a, &b, halfWidth, colour);
    }
}

void shafts()
{
    const int32_t* ph = g_core.phase;
    // With a sine between -4096 and 4096 the shift gives 0 to 64, so the blend amount swings
    // between 190 and 254. The width below swings by 16 either way, 752 to 784.
    const uint32_t colourA = math_BlendColour(0x90FF40A0u, 0, ((math_Sin(ph[0]) + 4096) >> 7) + 190);
    const int32_t widthA = (math_Sin(ph[2]) >> 8) + 768;
    const uint32_t colourB = math_BlendColour(0x90FFFFFFu, 0, ((math_Sin(ph[3]) + 4096) >> 7) + 190);
    const int32_t widthB = (math_Sin(ph[1]) >> 8) + 640;
    for (const auto& s : kShafts) {
        // The lift gets the cell's corner, not its centre, and adds its own offsets to it.
        const int32_t corner[3] = {cornerX(s[0]), 0, cornerZ(s[1])};
        beamColumn(corner[0] + 128, corner[2], widthA, colourA);
        beamColumn(corner[0] + 128, corner[2], widthB, colourB);
        level_ShaftLift(player(0), corner);
        level_ShaftLift(player(1), corner);
    }
}

constexpr int32_t kColumnRows[7] = {88, 86, 80, 79, 74, 72, 70};

void columns()
{
    for (int32_t i = 0; i < 7; ++i) {
        const int32_t row = kColumnRows[i], zr = 256 * (row - 127);
        FixedVec3 a = vec(3584, 9216, zr + 128), b = vec(2816, 9216, zr + 128);
        level_CoreHooks.glowSegment(&a, &b, 16, 0xC07F7F7Fu);
        level_CoreHooks.glowSegment(&a, &b, 96, 0xC04F0028u);
        // The same two ends are reused for a wide, dim glow, 192 lower and 192 further down z than
        // the rail.
        a = vec(a.x, a.y - 192, a.z - 192);
        b = vec(b.x, b.y - 192, b.z - 192);
        // The third entry, row 80, goes without this wide glow. For the others about one draw in
        // eight takes the brighter colour, which makes them flicker.
        if (i != 2) {
            const uint32_t c = (math_Rand() & 7) == 0 ? 0x7F5E0030u : 0x7F2F0018u;
            level_CoreHooks.glowSegment(&a, &b, 256, c);
        }
        // The wobble's angle grows with the level ticks and wraps.
        const int32_t angle =
            wrap_Shl32(wrap_Add32(wrap_Mul32(i % 2 == 0 ? 3 : 2, LevelTicks), (row - 78) * 128), 3);
        // With a sine of up to 4096 the offset is at most 20 * 4096 / 256 = 320, so the bolt stays
        // within 2880 to 3520, inside the rail's 2816 to 3584.
        const int32_t x = 3200 + ((20 * math_Sin(angle)) >> 8);
        const FixedVec3 foot = vec(x, 9268, zr + 128);
        const float origin[3] = {(float)x, 9044.0f, (float)(zr + 128)};
        const float up[3] = {0.0f, 1.0f, 0.0f};
        // A ray straight up against one of the view planes gives the bolt's length, so its top
        // moves with the camera.
        const int32_t t = math_TruncF(collide_RayPlane(&ViewPlanes[0][4], origin, up, 630.0f, 256));
        const FixedVec3 top = vec(x, 9268 + t, zr + 128);
        level_CoreHooks.boltTriple(0xBF7F003Fu, 0x7F003F7Fu, 0xBFBFBFBFu, &foot, &top, 0, 48);
        level_ColumnTouch(player(0), &foot);
        level_ColumnTouch(player(1), &foot);
    }
}

// ---- the maze ---------------------------------------------------------------------------

constexpr int32_t kMazeCells[6][3] = {{51, 10, 56}, {51, 10, 60}, {54, 10, 56},
                                      {54, 10, 60}, {57, 10, 56}, {57, 10, 60}};

// Cell k's four wall bits in bits 4k..4k+3.
constexpr uint32_t pattern(int m0, int m1, int m2, int m3, int m4, int m5)
{
    // For example pattern(3, 1, 4, 4, 4, 4) is 0x444413: cell 0 has its +x and +z walls, cell 1
    // its +x wall and the other four their -x walls. maze() tests the same layout with 1 << (4 * k
    // + w).
    return (uint32_t)m0 | (uint32_t)m1 << 4 | (uint32_t)m2 << 8 | (uint32_t)m3 << 12 | (uint32_t)m4 << 16 |
           (uint32_t)m5 << 20;
}
constexpr uint32_t kPatternsHard[6] = {
    pattern(3, 1, 4, 4, 4, 4),  pattern(3, 1, 10, 4, 2, 0), pattern(3, 1, 10, 0, 2, 2),
    pattern(3, 5, 8, 4, 2, 0),  pattern(7, 5, 4, 0, 0, 4),  pattern(2, 5, 2, 0, 2, 4),
};
constexpr uint32_t kPatternsEasy[6] = {
    pattern(2, 0, 8, 2, 4, 4),  pattern(3, 1, 10, 2, 10, 2), pattern(7, 5, 4, 4, 4, 4),
    pattern(14, 0, 2, 4, 0, 2), pattern(1, 6, 6, 0, 8, 0),   pattern(9, 3, 12, 6, 8, 2),
};
constexpr uint32_t kStepColours[6] = {0x7F00007Fu, 0x7F7F0000u, 0x7F007F00u,
                                      0x7F007F7Fu, 0x7F7F7F00u, 0x7F7F007Fu};
// Back and forward zone pairs (row zone, column zone) of each step.
constexpr int32_t kBackPair[6][2] = {{3, 3}, {0, 3}, {2, 3}, {2, 2}, {2, 3}, {1, 2}};
// A row zone of 3 never comes out of level_MazeZones, so the pair {3, 3} cannot be met. It keeps
// step 5 from going forward and, in the table above, step 0 from going back below 0.
constexpr int32_t kForwardPair[6][2] = {{2, 0}, {1, 1}, {2, 0}, {0, 3}, {2, 0}, {3, 3}};

// Walls in the order +x, +z, -x, -z.
constexpr int32_t kWallDir[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

const uint32_t* mazePatterns() { return game_Record.Difficulty != 0 ? kPatternsHard : kPatternsEasy; }

// Must run before level_DrawGateWall, which takes the centre from the global and not as an
// argument.
void setCell(int32_t k)
{
    const int32_t* c = kMazeCells[k];
    g_cellCentre = vec(cornerX(c[0]) + 128, c[1] * 256, cornerZ(c[2]) + 128);
}

int32_t wallLength(int32_t cell, int32_t wall)
{
    // Walls start 256 from the centre and fill the gap to the next cell. Columns are 3 cells
    // apart, 768 = 256 + 256 + 256; rows are 4 apart, 1024 = 256 + 512 + 256, hence the longer z
    // walls of the even cells.
    if (kWallDir[wall][0] != 0)
        return 256;
    return cell % 2 == 0 ? 512 : 256;
}

// Player p's zones; one not live stands in every zone.
bool inPair(int32_t p, const int32_t pair[2])
{
    ActorRecord* a = player(p);
    // This lets one remaining player work the maze alone. With neither player live both calls
    // would be true, so maze() returns before asking.
    if (!live(a))
        return true;
    int32_t row = -1, column = -1;
    level_MazeZones(a, &row, &column);
    return row == pair[0] && column == pair[1];
}

void maze()
{
    MazeState& m = g_maze;
    if (level_TakeResetPulse(m.pulse))
        m.step = m.transition = m.speed = 0;
    const uint32_t* patterns = mazePatterns();
    const int32_t next = (m.step + 1) % 6;
    // The current pattern's share of the blend: 4096 at rest shows it alone, and 0 shows only the
    // next one.
    const int32_t weight = m.transition < 4096 ? 4096 - m.transition : 0;
    for (int32_t k = 0; k < 6; ++k) {
        setCell(k);
        for (int32_t w = 0; w < 4; ++w) {
            const uint32_t bit = 1u << (4 * k + w);
            level_DrawGateWall((int32_t)(patterns[m.step] & bit), (int32_t)(patterns[next] & bit),
                               kWallDir[w][0], kWallDir[w][1], kStepColours[m.step], kStepColours[next], weight,
                               wallLength(k, w));
        }
    }

    m.transition += perFrame(m.speed);
    // Finishing forward makes the next pattern the current one with transition back at 0, so the
    // picture does not jump. The speed is cleared, so another trigger is needed to move on.
    if (m.transition > 4096) {
        m.transition = 0;
        m.step += 1;
        // At difficulty 0 the steps go round from 5 to 0; otherwise step 5 is the last and is
        // held.
        if (m.step == 6)
            m.step = game_Record.Difficulty != 0 ? 5 : 0;
        m.speed = 0;
    } else if (m.transition < 0) {
        m.transition = 0;
        m.speed = 0;
    }

    if (game_Record.Difficulty != 0) {
        if (!live(player(0)) && !live(player(1)))
            return;
        if (inPair(0, kForwardPair[m.step]) && inPair(1, kForwardPair[m.step])) {
            // A speed of 0 means the walls are at rest, so the sound marks the start of a move and
            // is not repeated while players remain in the zones.
            if (m.speed == 0)
                level_CoreHooks.playAt(nullptr, 3, "lasrgate", 0);
            // The speed stays set when the players leave the zones, so a change once begun carries
            // on to its end.
            m.speed = 256;
        } else if (inPair(0, kBackPair[m.step]) && inPair(1, kBackPair[m.step])) {
            if (m.speed == 0)
                level_CoreHooks.playAt(nullptr, 3, "lasrgate", 0);
            // Going back starts at the far end of the previous step: with transition 4096 its next
            // pattern, the one on show, has the full weight. The negative speed then blends down
            // to the earlier pattern.
            m.step -= 1;
            m.transition = 4096;
            m.speed = -256;
        }
    } else {
        // The timer follows the reset through its own pulse field, apart from the one that resets
        // the steps above.
        if (level_TakeResetPulse(m.timerPulse))
            m.timer = 0;
        m.timer = wrap_Add32(m.timer, FrameDelta);
        // At difficulty 0 where the players stand does not matter: each time the summed frame
        // steps pass 552960 the walls move one step on, at twice the speed used above.
        if (m.timer > 552960) {
            if (m.speed == 0)
                level_CoreHooks.playAt(nullptr, 3, "lasrgate", 0);
            m.timer = 0;
            m.speed = 512;
        }
    }
}

// ---- flat beams ------------------------------------------------------------------------

struct FlatBeam {
    // The offset delays the beam within its cycle, onTime is its stretch at full power and rest
    // the dark gap before the timer starts over.
    int32_t column, onTime, rest, offset;
};
constexpr FlatBeam kFlatBeams[6] = {
    {11, 3000, 400, 8192}, {12, 4600, 300, 4000},  {14, 5450, 250, 9000},
    {15, 6400, 200, 10000}, {17, 7500, 175, 12000}, {20, 8400, 150, 6000},
};
constexpr int32_t BEAM_Y = 2676, BEAM_Z = -16982;

void flatBeams()
{
    FlatBeamState& s = g_beams;
    if (level_TakeResetPulse(s.pulse))
        for (int32_t i = 0; i < 6; ++i)
            s.timer[i] = s.on[i] = 0;
    for (int32_t i = 0; i < 6; ++i) {
        const FlatBeam& f = kFlatBeams[i];
        const int32_t x0 = cornerX(f.column);
        const FixedVec3 a = vec(x0, BEAM_Y, BEAM_Z), b = vec(x0 + 256, BEAM_Y, BEAM_Z);
        const int32_t w = s.timer[i] - f.offset;
        // Beam 0, with offset 8192 and onTime 3000, warms up over timer 8192 to 12288, burns until
        // 15288 and fades out by 19384. Its timer returns to 0 once past 19784, after the rest of
        // 400.
        if (w < f.onTime + 8192) {
            int32_t intensity = w < f.onTime + 4096 ? (w < 4096 ? w : 4096) : f.onTime + 8192 - w;
            // Before the offset has passed w is negative and is held at 0; the peak of 4096 is
            // held at 4095.
            intensity = clamp(intensity, 0, 4095);
            level_CoreHooks.glowSegment(&a, &b, 8, math_BlendColourFixed(0xC0BFBFBFu, 0, intensity));
            level_CoreHooks.glowSegment(&a, &b, 48, math_BlendColourFixed(0xC07F0000u, 0, intensity));
            // Only at full power does the quad appear and the beam touch players; while it warms
            // up or fades it is just a glow.
            if (w > 4096 && w < f.onTime + 4096) {
                if (!g_beamMaterial)
                    g_beamMaterial = level_CoreHooks.createMaterial(nullptr, MATERIAL_RUN, 2);
                const FixedVec3 quad[4] = {a, b, vec(a.x, a.y, a.z - 1280), vec(b.x, b.y, b.z - 1280)};
                const uint32_t colours[4] = {0x90804020u, 0x90804020u, 0x90804020u, 0x90804020u};
                drawQuad(g_beamMaterial, quad, colours);
                level_FlatBeamTouch(player(0), i);
                level_FlatBeamTouch(player(1), i);
                if (!s.on[i]) {
                    const int32_t at[3] = {a.x, a.y, a.z};
                    level_CoreHooks.playAt(at, 3, "beam_on", 0);
                }
                s.on[i] = 1;
            } else {
                s.on[i] = 0;
            }
        } else if (w > f.onTime + f.rest + 8192) {
            s.timer[i] = 0;
        }
        // A pause holds the timers but not the work above, so a beam that is on stays drawn and
        // can still touch.
        if (!paused())
            s.timer[i] += perFrame(256);
    }
}

// ---- floor glow ------------------------------------------------------------------------

constexpr int32_t STRIP_Y = 3296, STRIP_X_HIGH = 11420, STRIP_X_LOW = 10055;
// Strips lie 128 apart, from -6092 for strip 0 to -5452 for strip 5. As onStrip accepts a distance
// of up to 65, a body midway, at -6028, lights both strips 0 and 1.
int32_t stripZ(int32_t i) { return 128 * i - 6092; }

void drawStrip(int32_t i, int32_t glow)
{
    const FixedVec3 a = vec(STRIP_X_HIGH, STRIP_Y, stripZ(i)), b = vec(STRIP_X_LOW, STRIP_Y, stripZ(i));
    const uint32_t g = (uint32_t)glow;
    // The glow goes into all three colour bytes, so the line runs from 0xC0000000 to 0xC07F7F7F in
    // grey.
    level_CoreHooks.glowSegment(&a, &b, 32, 0xC0000000u + (g << 16) + (g << 8) + g);
    level_CoreHooks.glowSegment(&a, &b, 64, 0xC06F5F4Fu);
}

// On the strip: within its x range, on or above it, within 66 of its line.
bool onStrip(const BodyRecord* b, int32_t i)
{
    int32_t p[3];
    position(b, p);
    return p[0] > STRIP_X_LOW && p[0] < STRIP_X_HIGH && p[1] >= STRIP_Y && std::abs(p[2] - stripZ(i)) < 66;
}

void floorGlow()
{
    FloorGlowState& s = g_glow;
    if (level_TakeResetPulse(s.pulse))
        for (int32_t& g : s.glow)
            g = 0;
    for (int32_t i = 0; i < 6; ++i) {
        // Players and other actors each give one term, either -4 or 16 before frame scaling: -8
        // with nobody on the strip, 12 with one group and 32 with both. Terms are set, not summed,
        // so a crowd lights it no faster than one actor.
        int32_t playerTerm = perFrame(-4), otherTerm = perFrame(-4);
        for (int32_t slot = 0; slot < ACTOR_SLOTS; ++slot) {
            const ActorRecord* a = &actor_Slots[slot];
            if (a->slot == -1 || (a->flags & ACTOR_AIRBORNE) || a->type == STRIP_TYPE_IGNORED)
                continue;
            const BodyRecord* b = body_OfActor(a);
            if (!b || !onStrip(b, i))
                continue;
            (slot < 2 ? playerTerm : otherTerm) = perFrame(16);
        }
        s.glow[i] = clamp(s.glow[i] + playerTerm + otherTerm, 0, 127);
        drawStrip(i, s.glow[i]);
    }
}

// ---- the boss ------------------------------------------------------------------------

void bossBack()
{
    if (camera_CurrentZoneFlags() & 0x400)
        return;
    for (int32_t slot = 2; slot < ACTOR_SLOTS; ++slot) {
        ActorRecord* a = &actor_Slots[slot];
        // The first slot of this type settles the matter: the function returns after it, whether
        // or not it was moved.
        if (a->type != BOSS_TYPE)
            continue;
        const BodyRecord* b = body_OfActor(a);
        if (a->slot == -1 || !b)
            return;
        const float x = b->position.x, y = b->position.y, z = b->position.z;
        // The box lies below y 1855 and the new place is at 2560, so an actor that has been put
        // back no longer meets the test.
        if (x > 30411.0f && x < 31725.0f && z > -13770.0f && z < -12209.0f && y < 1855.0f)
            actor_SetPosition(a, 31113, 2560, -13656);
        return;
    }
}

} // namespace

// ---- cells and regions -------------------------------------------------------------------

int32_t level_CellColumn(int32_t x) { return wrap_Sub32(0x80FF, x) >> 8; }
// The shift rounds down, so each cell covers 256 units: row 87 starts at z -10240, where (-10240 +
// 32512) >> 8 is 87. This undoes cornerZ.
int32_t level_CellRow(int32_t z) { return wrap_Add32(z, 0x7F00) >> 8; }

int32_t level_CoreRegionActive(int32_t region)
{
    if (region < 0 || region >= CORE_REGIONS)
        return 0;
    const CoreRegion& r = level_CoreRegions[region];
    bool found = false;
    // Players who are not live are passed over, but a single live player outside the bounds
    // switches the region off at once.
    for (int32_t p = 0; p < game_Record.PlayerCount && p < 2; ++p) {
        ActorRecord* a = player(p);
        const BodyRecord* b = body_OfActor(a);
        if (!live(a) || !b)
            continue;
        int32_t at[3];
        position(b, at);
        const int32_t column = level_CellColumn(at[0]), level = at[1] >> 8, row = level_CellRow(at[2]);
        if (column < r.columnLow || column > r.columnHigh || level < r.levelLow || level > r.levelHigh ||
            row < r.rowLow || row > r.rowHigh)
            return 0;
        found = true;
    }
    if (found)
        return 1;
    // With no live player only the shafts can stay active, judged by the camera's focus. Its
    // height is not tested, just column and row.
    if (region != 0 || !level_Data)
        return 0;
    const int32_t column = level_CellColumn(level_Data->cameraFocus[0]), row = level_CellRow(level_Data->cameraFocus[2]);
    return column >= r.columnLow && column <= r.columnHigh && row >= r.rowLow && row <= r.rowHigh ? 1 : 0;
}

// ---- the handler -----------------------------------------------------------------------

void level_UpdateCore()
{
    CoreState& s = g_core;
    // Clearing the mark on a reset makes the placement change run again in this same call.
    if (LevelResetPulse != 0)
        s.placed = 0;
    constexpr int32_t kPhaseSteps[4] = {60, 224, 48, 148};
    // The phases move by fixed amounts per call, not by the frame step, and do so even when the
    // shafts are not drawn.
    for (int i = 0; i < 4; ++i)
        s.phase[i] = wrap_Add32(s.phase[i], kPhaseSteps[i]);
    if (!s.placed) {
        s.placed = 1;
        changePlacements();
    }
    drawWater();
    barriers();
    if (level_CoreRegionActive(0))
        shafts();
    if (level_CoreRegionActive(1)) {
        columns();
        // The decay runs only for the columns and the flat beams, so a charge is held, not lost,
        // elsewhere. Their column ranges do not overlap and live players must all be inside, so it
        // runs at most once a frame.
        level_ElectrifyDecay();
    }
    if (level_CoreRegionActive(2))
        maze();
    if (level_CoreRegionActive(3)) {
        flatBeams();
        level_ElectrifyDecay();
    }
    if (level_CoreRegionActive(4))
        floorGlow();
    bossBack();
}

// ---- barriers and panels ------------------------------------------------------------------

int32_t level_BarrierTouch(int32_t p)
{
    ActorRecord* a = player(p);
    BodyRecord* b = body_OfActor(a);
    if (!b)
        return 0;
    const CorePanel& panel = level_CurrentPanel;
    const int32_t xLow = std::min(panel.first.x, panel.second.x), xHigh = std::max(panel.first.x, panel.second.x);
    const int32_t y = panel.first.y, z = panel.first.z;
    int32_t at[3];
    position(b, at);
    // The height range starts 64 below the panel's base. A player already in a knock-back skips
    // the hit but can still be put back by the check further down.
    if (live(a) && !knockedBack(a) && at[0] > xLow && at[0] < xHigh && at[1] >= y - 64 && at[1] < y + PANEL_HEIGHT &&
        std::abs(math_TruncF(b->position.z - (float)z)) < 64) {
        game_AddHealth(p, -20);
        actor_SetHeading(a, 4096);
        knockBack(a, b);
        // 70 is just outside the hit distance of 64, so the player is not left within reach of the
        // same barrier.
        actor_SetPosition(a, at[0], at[1], z - 70);
        return 1;
    }
    // Without a hit, a body beyond the barrier's plane is returned to its low z side whatever its
    // x or height; the whole plane is closed while the barrier shows.
    if (b->position.z > (float)z)
        actor_SetPosition(a, at[0], at[1], z - 70);
    return 0;
}

void level_DrawBarrierPanel(uint32_t colour)
{
    if (!g_panelMaterial)
        g_panelMaterial = level_CoreHooks.createMaterial(nullptr, MATERIAL_RUN, 2);
    const CorePanel& panel = level_CurrentPanel;
    // Strip order: the two base corners, then the two above them. The edge glows below rely on it,
    // with 0 to 2 and 1 to 3 as uprights and 2 to 3 as the top edge.
    const FixedVec3 p[4] = {panel.first, panel.second, vec(panel.first.x, panel.first.y + PANEL_HEIGHT, panel.first.z),
                            vec(panel.second.x, panel.second.y + PANEL_HEIGHT, panel.second.z)};
    const uint32_t colours[4] = {colour, colour, colour, colour};
    drawQuad(g_panelMaterial, p, colours);
    // The low seven bits of each colour byte are doubled for the edges: a full barrier's
    // 0x7F7F0000 gives 0xC0FE0000.
    const uint32_t glow = 0xC0000000u + ((((colour >> 16) & 0x7F) * 2) << 16) + ((((colour >> 8) & 0x7F) * 2) << 8) +
                          (colour & 0x7F) * 2;
    level_CoreHooks.glowSegment(&p[0], &p[2], 12, glow);
    level_CoreHooks.glowSegment(&p[1], &p[3], 12, glow);
    level_CoreHooks.glowSegment(&p[2], &p[3], 12, glow);
}

// ---- shafts, columns and the electrify levels -----------------------------------------------

void level_ShaftLift(ActorRecord* a, const int32_t corner[3])
{
    // Mode 5 means the body is already being lifted; entering again would overwrite its saved
    // speed with the 0 set below.
    BodyRecord* b = body_OfActor(a);
    if (!live(a) || !b || b->moveMode == 5)
        return;
    int32_t at[3];
    position(b, at);
    // Wrapping the differences measures across the 16-bit seam the short way. The squares need 64
    // bits, since two of 32768 squared add up to 2^31.
    const int64_t dx = wrap_To16(at[0] - (corner[0] + 128)), dz = wrap_To16(at[2] - (corner[2] + 128));
    if (dx * dx + dz * dz >= 280 * 280)
        return;
    b->moveMode = 5;
    b->modeVector[0] = corner[0] + 128;
    b->modeVector[2] = corner[2] + 224;
    b->moveVector.x = b->moveVector.y = 0.0f;
    // The vertical speed is carried over in modeTimer, so it has to be read before the next line
    // clears it.
    b->modeTimer = math_TruncF(b->airVelocity.y);
    b->airVelocity.y = 0.0f;
}

void level_ColumnTouch(ActorRecord* a, const FixedVec3* foot)
{
    BodyRecord* b = body_OfActor(a);
    if (!live(a) || !b || a->slot > 1)
        return;
    // A square of under 64 units each way round the foot, with no height test, so the bolt catches
    // a player at any height.
    if (std::abs(math_TruncF(b->position.x - (float)foot->x)) >= 64 ||
        std::abs(math_TruncF(b->position.z - (float)foot->z)) >= 64)
        return;
    electrify(a, b, 0xFF281810u, true);
}

void level_ElectrifyDecay()
{
    for (int32_t p = 0; p < 2; ++p) {
        CoreElectrify& e = level_Electrify[p];
        if (e.level == 0)
            continue;
        // About one frame in eight the arcs flash grey in place of the colour of whatever was
        // touched; both fade with the level.
        const uint32_t colour = (math_Rand() & 7) == 0 ? 0xC07F7F7Fu : e.colour;
        const uint32_t c = math_BlendColourFixed(colour, 0, e.level);
        if (ObjectRecord* o = player(p)->object)
            level_CoreHooks.bodyArcs(o, 42, 42, c, c);
        const int32_t step = perFrame(128);
        if (e.level < step) {
            e.level = 0;
        } else {
            e.level -= step;
            // Health is lost only in the top quarter of the charge. At a step of 128 a released
            // player goes 3968, 3840 and so on to 3200, losing 1 on each of 7 calls, and the
            // charge is gone after 32.
            if (e.level > 3072)
                game_AddHealth(p, -1);
        }
    }
}

// ---- the maze's walls -------------------------------------------------------------------

void level_MazeZones(ActorRecord* a, int32_t* rowZone, int32_t* columnZone)
{
    *rowZone = *columnZone = -1;
    const BodyRecord* b = body_OfActor(a);
    if (!b)
        return;
    int32_t at[3];
    position(b, at);
    // Rows 56 and 60 and columns 51, 54 and 57, which hold the maze cells themselves, fall in no
    // zone. They leave -1, which matches no pair.
    const int32_t row = level_CellRow(at[2]), column = level_CellColumn(at[0]);
    if (row <= 55)
        *rowZone = 0;
    else if (row >= 57 && row <= 59)
        *rowZone = 1;
    else if (row >= 61)
        *rowZone = 2;
    if (column <= 50)
        *columnZone = 3;
    else if (column == 52 || column == 53)
        *columnZone = 2;
    else if (column == 55 || column == 56)
        *columnZone = 1;
    else if (column >= 58)
        *columnZone = 0;
}

void level_DrawGateWall(int32_t currentBit, int32_t nextBit, int32_t dx, int32_t dz, uint32_t currentColour,
                        uint32_t nextColour, int32_t weight, int32_t length)
{
    if (!currentBit && !nextBit)
        return;
    // A wall found in only one of the two patterns is blended with 0, so it fades in or out. One
    // in both shifts from one step's colour to the other's.
    uint32_t colour = math_BlendColourFixed(currentBit ? currentColour : 0, nextBit ? nextColour : 0, weight);
    if (colour == 0)
        return;
    const FixedVec3& c = g_cellCentre;
    const FixedVec3 start = vec(c.x + 256 * dx, c.y, c.z + 256 * dz);
    const FixedVec3 end = vec(start.x + length * dx, c.y, start.z + length * dz);
    level_CurrentPanel = {start, end};
    // Both results are taken before they are combined, so a wall can hit both players in the same
    // frame.
    const int32_t first = level_GateTouch(player(0), &start, &end);
    const int32_t second = level_GateTouch(player(1), &start, &end);
    if (first || second)
        colour = TOUCHED_COLOUR;
    level_DrawBarrierPanel(colour);
}

int32_t level_GateTouch(ActorRecord* a, const FixedVec3* s, const FixedVec3* e)
{
    BodyRecord* b = body_OfActor(a);
    if (!live(a) || !b || a->slot > 1 || knockedBack(a))
        return 0;
    int32_t at[3];
    position(b, at);
    // Equal x at both ends means the wall runs along z. The flag picks the axis for the 48-unit
    // margin and the side from which the heading is set; height is not tested.
    const bool alongZ = s->x == e->x;
    const int32_t xLow = std::min(s->x, e->x), xHigh = std::max(s->x, e->x);
    const int32_t zLow = std::min(s->z, e->z), zHigh = std::max(s->z, e->z);
    const bool inside = alongZ ? at[0] > s->x - 48 && at[0] < s->x + 48 && at[2] > zLow - 48 && at[2] < zHigh + 48
                               : at[0] > xLow - 48 && at[0] < xHigh + 48 && at[2] > s->z - 48 && at[2] < s->z + 48;
    if (!inside)
        return 0;
    game_AddHealth(a->slot, -20);
    if (alongZ)
        actor_SetHeading(a, at[0] > s->x ? 3072 : 5120);
    else
        actor_SetHeading(a, at[2] > s->z ? 2048 : 4096);
    knockBack(a, b);
    return 1;
}

void level_FlatBeamTouch(ActorRecord* a, int32_t beam)
{
    BodyRecord* b = body_OfActor(a);
    if (!live(a) || !b || a->slot > 1 || beam < 0 || beam >= 6)
        return;
    const int32_t x0 = cornerX(kFlatBeams[beam].column);
    int32_t at[3];
    position(b, at);
    // One cell wide in x and anything below the beam's height; z is not looked at. Passing false
    // leaves out the burst, while the first contact still plays its sound.
    if (at[0] > x0 && at[0] < x0 + 256 && at[1] < BEAM_Y)
        electrify(a, b, 0xFF703218u, false);
}

void level_CoreResetForTesting()
{
    // Dropping the handles makes the next draw ask the hooks for new materials. The hook table,
    // the current panel and the cell centre keep their values.
    g_panelMaterial = g_beamMaterial = nullptr;
    g_core = CoreState{};
    g_maze = MazeState{};
    g_beams = FlatBeamState{};
    g_glow = FloorGlowState{};
    level_Electrify[0] = level_Electrify[1] = CoreElectrify{};
}

// ---- nothing calls these -------------------------------------------------------------------

void level_DrawShaftColumn(int32_t x, int32_t z, int32_t halfWidth, uint32_t colour)
{
    beamColumn(x, z, halfWidth, colour);
}

void level_DrawCoreWater() { drawWater(); }

void level_DrawMazePattern(int32_t step, uint32_t colour)
{
    if (step < 0 || step >= 6)
        return;
    const uint32_t pattern = mazePatterns()[step];
    for (int32_t k = 0; k < 6; ++k) {
        setCell(k);
        // A full weight and no next pattern give the plain colour, but the walls still go through
        // level_DrawGateWall and so hit players as in play.
        for (int32_t w = 0; w < 4; ++w)
            if (pattern & (1u << (4 * k + w)))
                level_DrawGateWall(1, 0, kWallDir[w][0], kWallDir[w][1], colour, 0, 4096, wallLength(k, w));
    }
}

void level_DrawFloorStripOld(int32_t strip)
{
    if (strip < 0 || strip >= 6)
        return;
    // Works on the same glow values as floorGlow(), so running both in a frame would move them
    // twice. Here only live players count, airborne ones included.
    int32_t& glow = g_glow.glow[strip];
    bool stood = false;
    for (int32_t p = 0; p < 2; ++p) {
        const BodyRecord* b = body_OfActor(player(p));
        stood = stood || (live(player(p)) && b && onStrip(b, strip));
    }
    glow = clamp(glow + perFrame(stood ? 16 : -4), 0, 127);
    drawStrip(strip, glow);
}
