// The story levels' own rules, run last in every level frame: keep-out
// boxes, water, conveyor scrolls, the hangar's timed goal and the capital's
// and palace's conditions; and the guild ship's beam volley that its script
// runs.
#include "level.h"

#include "actor.h"
#include "ai.h"
#include "body.h"
#include "collide.h"
#include "filesys.h"
#include "frontend/effect_draw.h"
#include "frontend/ui.h"
#include "game.h"
#include "host/dbgtext.h"
#include "host/registry.h"
#include "host/sound.h"
#include "host/texture.h"
#include "levelfile.h"
#include "maths.h"
#include "powerup.h"

#include <cstdlib>
#include <initializer_list>

// The handlers below draw and play through level_RuleHooks, a writable copy of this table, so the
// targets can be swapped while the host's own set stays intact.
const LevelRuleHooks level_HostRuleHooks = {effect_DrawWaterField, effect_DrawBoltTriple, effect_DrawGlowSegment,
                                            sound_PlayAt};
LevelRuleHooks level_RuleHooks = level_HostRuleHooks;

// Indexed by level number: the capital handler takes row 3 and the ruins handler row 7. The blank
// rows hold the places so that the numbers keep matching.
const WaterParams level_WaterParams[LEVEL_WATER_ROWS] = {
    {}, {}, {},
    {128, 200, 80, 255, 0x64505080u, 0xC8408078u},  // 3 capital
    {}, {}, {},
    {4, 64, 8, 80, 0x4B808040u, 0xFF183010u},  // 7 ruins
    {}, {},
    {64, 24, 36, 36, 0x40407F7Fu, 0xC818A0C8u},  // 10 core
};

int32_t level_HangarTargets;
float level_TextureScroll[2];
MaterialHandle level_BeltMaterial;
BeamVolleyState level_Volley;

namespace {

constexpr int32_t TICKS_PER_SECOND = 15360;
constexpr int32_t FOCUS_REACH = 12;  // cells around a water zone

bool paused() { return (game_Record.OptionBits & OPTION_PAUSED) != 0; }

// A keep-out box: inclusive ranges on the three axes, and the axis (0 x,
// 1 y, 2 z) that is set to `value` while a player body is inside.
struct KeepOutBox {
    float lo[3], hi[3];
    int axis;
    int32_t value;
};
// Stands for a side without a limit; it is far beyond the coordinates used here, so the range test
// on that side passes.
constexpr float kOpen = 1e30f;

// Both player bodies are tested, the second even in a one-player game.
void applyKeepOut(const KeepOutBox& box)
{
    for (int slot = 0; slot < 2; ++slot) {
        const BodyRecord& b = body_Table[slot];
        const float p[3] = {b.position.x, b.position.y, b.position.z};
        bool inside = true;
        for (int k = 0; k < 3; ++k)
            inside = inside && p[k] >= box.lo[k] && p[k] <= box.hi[k];
        if (!inside)
            continue;
        // The two other axes keep the body's own coordinates, cut to whole units. Each box in this
        // file sets its axis to one of its own inclusive faces, so a body held there still counts
        // as inside and is placed again every frame until it leaves.
        int32_t q[3] = {math_TruncF(p[0]), math_TruncF(p[1]), math_TruncF(p[2])};
        q[box.axis] = box.value;
        actor_SetPosition(&actor_Slots[slot], q[0], q[1], q[2]);
    }
}

// Moves a scroll offset down by step, wrapped into 0..range.
void scrollDown(float& offset, float step, float range)
{
    // A loop rather than one addition, so a step larger than the range still ends up wrapped;
    // range must be above zero or the loop would not end. With offset 0.02, step 0.041 and range 3
    // the result is 2.979.
    offset -= step;
    while (offset < 0.0f)
        offset += range;
}

// Ends the attempt for both players at once, also in a one-player game, and drops the checkpoint.
// The capital's handler takes the same steps itself and clears the level counter as well.
void objectiveFailed()
{
    game_SetSecretBit(24);
    game_SetOptionBits(OPTION_PLAYER1_DEAD | OPTION_PLAYER2_DEAD);
    pwrup_ForgetCheckpoint();
}

// A count of seconds with its "sec" label at two anchored points.
void printSeconds(int32_t value, float x, float y, float labelX, float labelY)
{
    float w = 0, h = 0;
    ui_AnchorRect(&x, &y, &w, &h, 7);
    dbgtext_Printf(x, y, 0.0f, 1.0f, 0x7FFFFFFFu, "%03d", value);
    // The size went in by pointer and may have been changed by the first call, so it is zeroed
    // again before the label is anchored.
    w = h = 0;
    ui_AnchorRect(&labelX, &labelY, &w, &h, 7);
    dbgtext_Printf(labelX, labelY, 0.0f, 0.5f, 0x7FFFFFFFu, "sec");
}

// ---- water -------------------------------------------------------------------------

// A corner of the zone rectangle in world units, 16 bits as the view
// planes take it.
FixedVec3 cellCorner(int32_t column, int32_t level, int32_t row)
{
    // Columns run against x and rows run with z: column 126, level 11, row 127 gives x 512, y
    // 2816, z 0. Column 0 gives 0x8000, which wraps to -32768.
    return FixedVec3{wrap_To16(0x8000 - column * 256), wrap_To16(level * 256), wrap_To16((row - 127) * 256), 0};
}

} // namespace

// The last value packs the size in cells, width in the low byte and depth in the next: 0x0406 is 6
// wide and 4 deep.
const WaterZone level_CapitalWater[LEVEL_CAPITAL_WATER] = {
    {9, 10, 22, 0x0406},  {10, 10, 26, 0x0409}, {9, 10, 30, 0x0411}, {13, 10, 22, 0x0404},
    {17, 10, 22, 0x0404}, {21, 10, 22, 0x0404}, {25, 10, 22, 0x0404},
};

const WaterZone level_RuinsWater[LEVEL_RUINS_WATER] = {
    {126, 11, 75, 0x0A06},  {140, 11, 68, 0x0606},  {134, 11, 74, 0x0608},  {136, 11, 80, 0x060A},
    {140, 11, 74, 0x0606},  {150, 11, 72, 0x060A},  {152, 11, 77, 0x0606},  {160, 11, 72, 0x060A},
    {166, 11, 73, 0x0A06},  {172, 11, 78, 0x0206},  {171, 11, 88, 0x0A06},  {179, 11, 88, 0x0A02},
    {177, 11, 88, 0x0A06},  {180, 11, 98, 0x0608},  {180, 11, 104, 0x0A08}, {186, 11, 107, 0x0806},
    {190, 11, 100, 0x0904}, {190, 11, 109, 0x0404}, {215, 10, 76, 0x0706},  {225, 10, 69, 0x0A0A},
    {215, 10, 70, 0x0607},  {212, 10, 60, 0x0A05},  {215, 10, 54, 0x0608},  {225, 10, 53, 0x0A0A},
    {235, 10, 53, 0x0A0A},
};

namespace {

// ---- the hangar ----------------------------------------------------------------------

struct HangarState {
    int32_t pulse;
    // GameClock at the start of the countdown; 0 means not taken yet, and the next update fills it
    // in.
    uint32_t start;
};
HangarState g_hangar;

// ---- the volley ---------------------------------------------------------------------

constexpr int32_t SPARK_LIVE = 0x1E000;

// Both players against the segment; each is tested.
bool beamHits(const FixedVec3& a, const FixedVec3& b)
{
    // Both answers are taken before they are combined; joining the calls themselves with || would
    // skip the second player whenever the first is hit.
    const int32_t first = collide_LineOfSight(&actor_Slots[0], &a, &b, nullptr, 2);
    const int32_t second = collide_LineOfSight(&actor_Slots[1], &a, &b, nullptr, 2);
    return first != 0 || second != 0;
}

} // namespace

// ---- water -----------------------------------------------------------------------------

void level_DrawWaterZones(const WaterZone* zones, int32_t count, const WaterParams* params)
{
    if (!zones || !params || !level_Data)
        return;
    const int32_t* f = level_Data->cameraFocus;
    // The inverse of cellCorner's mapping. The extra 0xFF rounds up because columns grow as x
    // falls: x 512 gives 32511 >> 8 = 126, and z 0 gives row 127.
    const int32_t focusColumn = wrap_Sub32(0x80FF, f[0]) >> 8, focusRow = wrap_Add32(f[2], 0x7F00) >> 8;
    for (int32_t i = 0; i < count; ++i) {
        const WaterZone& z = zones[i];
        const int32_t width = z.size & 0xFF, depth = (z.size >> 8) & 0xFF;
        // A zone reaches from its column towards lower columns, which is towards higher x, and
        // from its row towards higher rows. One cell of margin is added on each side: column 9,
        // row 22, size 0x0406 gives columns 2 to 10 and rows 21 to 27.
        const int32_t c0 = z.column - width - 1, c1 = z.column + 1;
        const int32_t r0 = z.row - 1, r1 = z.row + depth + 1;
        if (focusColumn < c0 - FOCUS_REACH || focusColumn > c1 + FOCUS_REACH || focusRow < r0 - FOCUS_REACH ||
            focusRow > r1 + FOCUS_REACH)
            continue;
        const FixedVec3 corners[4] = {cellCorner(c0, z.level, r0), cellCorner(c1, z.level, r0),
                                      cellCorner(c0, z.level, r1), cellCorner(c1, z.level, r1)};
        // Starts with all five bits set and is ANDed with each corner's mask, so a bit survives
        // only when all four corners share it. Corners outside by different planes do not hide the
        // zone, since its middle may still be in view.
        int32_t outside = 0x1F;
        for (const FixedVec3& c : corners)
            outside &= collide_FrustumMaskShort(ViewPlanes[0], &c, 0, nullptr);
        if (outside)
            continue;
        // Without the margin and not cut to 16 bits, unlike the corners, which serve only the view
        // test.
        const int32_t origin[3] = {0x8000 - z.column * 256, z.level * 256, (z.row - 127) * 256};
        level_RuleHooks.waterField(origin, width, depth, params->w0, (float)params->b1 / 128.0f, params->b0);
        // The second layer lies half a cell along x and z and 8 units above the first, with its
        // own colour and settings.
        const int32_t upper[3] = {origin[0] + 128, origin[1] + 8, origin[2] + 128};
        level_RuleHooks.waterField(upper, width, depth, params->w1, (float)params->b3 / 128.0f, params->b2);
    }
}

// ---- conveyors --------------------------------------------------------------------------

void level_LoadBeltTexture(int32_t level)
{
    // On other levels the handle is left as it was, and so it is when the resource is not found.
    if (level != 1)
        return;
    const char* path = path_Resource("feyl\\belt.tga", 14);
    if (path)
        level_BeltMaterial = host_CreateMaterialHandle(texture_TgaName(path), MATERIAL_LEVEL, 0);
}

// ---- the handlers --------------------------------------------------------------------------

void level_UpdateGuildShip()
{
    static int32_t pulse;
    // The pulse is taken but its answer dropped, as nothing here is cleared on a reset;
    // level_UpdateHangar shows the other case.
    level_TakeResetPulse(pulse);
    // Has no upper limit in y: a body at or above 3500 over this strip is brought down to 3500.
    applyKeepOut({{12045, 3500, -9625}, {13015, kOpen, -9400}, 1, 3500});
    if (!paused())
        scrollDown(level_TextureScroll[0], 0.041f, 3.0f);
    level_TextureScroll[1] = 0.0f;
}

void level_UpdateMarsh()
{
    static int32_t pulse;
    level_TakeResetPulse(pulse);
    applyKeepOut({{-33000, 4080, 8100}, {-30000, 4300, 9000}, 2, 8100});
}

void level_UpdateCapital()
{
    static int32_t pulse;
    level_TakeResetPulse(pulse);
    game_SetOptionBits(OPTION_SHOW_COUNTER);
    // Drawn before the pause test, so the water stays on screen while the game is paused.
    level_DrawWaterZones(level_CapitalWater, LEVEL_CAPITAL_WATER, &level_WaterParams[3]);
    if (paused())
        return;
    // Clearing bit 70 makes the failure run once for each time the bit is set. The counter is read
    // before it is zeroed below.
    if (game_TestSecretBit(70) && game_GetLevelCounter() < 7) {
        game_SetSecretBit(24);
        game_ClearSecretBit(70);
        game_SetOptionBits(OPTION_PLAYER1_DEAD | OPTION_PLAYER2_DEAD);
        pwrup_ForgetCheckpoint();
        game_Record.LevelCounter = 0;
    }
}

void level_UpdatePalace()
{
    static int32_t pulse;
    level_TakeResetPulse(pulse);
    applyKeepOut({{13000, 4392, -7601}, {13600, 5000, kOpen}, 2, -7601});
    // Placements past the level's list, or without a live brain, are left
    // alone.
    for (int32_t index : {163, 164}) {
        const EnemyPlacement placement = ai_Placement(index);
        if (!placement || placement.spawnState() != 1)
            continue;
        AiBrain* brain = (AiBrain*)host_IndexToPointer(placement.brainIndex(), REG_AI_BRAIN);
        if (!brain || !brain->actor)
            continue;
        // Only the distance to the first player counts. The actor loses all its health once its
        // brain's x is -8500 or more and that player is at least 750 away.
        if (brain->position[0] >= -8500 && actor_Distance(brain->actor, &actor_Slots[0]) >= 750)
            game_SetHealth(brain->actor->statRow, 0);
    }
}

void level_UpdateDesert()
{
    static int32_t pulse;
    level_TakeResetPulse(pulse);
    dbgtext_TracePrintf("desert zone %d\n", level_Data ? (int)level_Data->currentZone : -1);
    // The box holds only in this zone with these camera flags; elsewhere the same coordinates can
    // be crossed freely.
    if (level_Data && level_Data->currentZone == 10 && camera_CurrentZoneFlags() == 26)
        applyKeepOut({{-3362, 3072, -kOpen}, {-2228, 3800, -29251}, 0, -2228});
}

void level_UpdateCity1()
{
    static int32_t pulse;
    level_TakeResetPulse(pulse);
    applyKeepOut({{11000, 8704, -19535}, {12054, 9500, -17875}, 2, -17875});
}

void level_UpdateRuins()
{
    static int32_t pulse;
    level_TakeResetPulse(pulse);
    if (!level_Data)
        return;
    const int32_t x = level_Data->cameraFocus[0], z = level_Data->cameraFocus[2];
    // While the camera focus is inside this rectangle no water is drawn at all, whichever zones
    // are near.
    if (x >= -30976 && x <= -23553 && z >= -17152 && z <= -15361)
        return;
    // Doubled on a local copy, so the shared row keeps its values and the doubling cannot build up
    // from frame to frame.
    WaterParams p = level_WaterParams[7];
    p.b0 = (uint8_t)(p.b0 * 2);
    p.b2 = (uint8_t)(p.b2 * 2);
    level_DrawWaterZones(level_RuinsWater, LEVEL_RUINS_WATER, &p);
}

void level_UpdateHangar()
{
    HangarState& s = g_hangar;
    // A reset only zeroes the start; the clock is taken a few lines below, in the same frame.
    if (level_TakeResetPulse(s.pulse)) {
        s.start = 0;
        level_HangarTargets = 0;
    }
    if (!paused()) {
        scrollDown(level_TextureScroll[0], 0.006f, 1.0f);
        scrollDown(level_TextureScroll[1], 0.01f, 1.0f);
    }
    if (s.start == 0)
        s.start = GameClock;
    game_SetOptionBits(OPTION_SHOW_COUNTER);
    if (paused())
        return;

    // Whole seconds left of 400: 390 seconds after the start this is 10. It goes below zero if the
    // level runs on.
    const int32_t left = 400 - (int32_t)((GameClock - s.start) / TICKS_PER_SECOND);
    printSeconds(left, -89, 267, 33, 236);
    // Sounds on every tenth second and on each of the last ten. The first test looks at the global
    // clock's whole seconds, not at seconds since the start.
    if (GameClock % TICKS_PER_SECOND == 0 && (left <= 10 || left % 10 == 0))
        level_RuleHooks.playAt(nullptr, 3, "xtimerbp", 0);

    if (level_HangarTargets < 2 && game_GetLevelCounter() >= 6)
        game_SetSecretBit(50);
    // Ends on time or on more than one target; a counter of 5 or more then decides success. With
    // fewer than 2 targets a counter of 6 has already set bit 50 above.
    if (left < 1 || level_HangarTargets > 1) {
        if (game_GetLevelCounter() >= 5)
            game_SetSecretBit(1);
        else
            objectiveFailed();
    }
    if (level_Data && level_Data->currentZone >= 37 && level_Data->currentZone <= 42)
        sound_StopAllLoops();
}

// ---- the guild ship's volley ---------------------------------------------------------------

void level_BeamVolley()
{
    BeamVolleyState& s = level_Volley;
    // Only the spark timers are cleared; the frame, countdown and width run on across a reset.
    if (level_TakeResetPulse(s.pulse))
        for (int32_t& t : s.sparkTimer)
            t = 0;

    // The countdown falls only in firing frames, so a draw of 5 keeps the emitter for five of
    // them; a draw of 0 gives one frame or is drawn again.
    if (s.countdown <= 0) {
        s.emitter = math_Rand() % 5;
        s.countdown = math_Rand() & 15;
    }

    const int32_t before = s.frame;
    // The frame runs 0 to 96 and the beam fires while the value before the step is below 32, so 32
    // frames in every 97.
    s.frame = s.frame + 1 > 96 ? 0 : s.frame + 1;
    if (before < 32) {
        s.countdown -= 1;
        const int16_t x = (int16_t)(-1918 + 512 * s.emitter);
        const FixedVec3 a{x, 4405, -27236, 0}, b{x, 4405, -27490, 0};
        if (beamHits(a, b)) {
            level_RuleHooks.boltTriple(0xC00000FFu, 0xC0FFFFFFu, 0xC0FFFFFFu, &a, &b, 0, 8);
            level_RuleHooks.glowSegment(&a, &b, s.width + 32, 0xC0FFFFFFu);
        } else {
            level_RuleHooks.boltTriple(0xC0FFFFFFu, 0xC0FF8020u, 0xC0FF8020u, &a, &b, 0, 8);
            level_RuleHooks.glowSegment(&a, &b, s.width + 32, 0xC0FF4020u);
        }
    }

    for (int i = 0; i < 5; ++i) {
        int32_t& t = s.sparkTimer[i];
        const int32_t was = t;
        t -= 2 * FrameDelta;
        // Restarts at 80 to 143 times 2048. The spark is live below 60 times 2048, so it stays
        // dark for at least 20 times 2048 units of the timer, which falls by twice FrameDelta.
        if (t < 0)
            t = (80 + (math_Rand() & 63)) * 2048;
        if (t >= SPARK_LIVE)
            continue;
        const int16_t x = (int16_t)(-1920 + 512 * i);
        const FixedVec3 a{x, 4423, -27236, 0}, b{x, 4423, -27648, 0};
        if (beamHits(a, b)) {
            level_RuleHooks.glowSegment(&a, &b, s.width, 0xC0FFFFFFu);
            level_RuleHooks.boltTriple(0xC0FFFFFFu, 0xC0FFFFFFu, 0xC0FFFFFFu, &a, &b, 0, 8);
        } else {
            level_RuleHooks.glowSegment(&a, &b, s.width, 0x00FF4020u);
            level_RuleHooks.boltTriple(0x00FF4020u, 0x00FF8020u, 0x00FF8020u, &a, &b, 0, 8);
        }
        // True only in the frame where the timer crosses into the live range, so the sound plays
        // once for each spark and not on every frame.
        if (was >= SPARK_LIVE) {
            const int32_t middle[3] = {x, 4423, (-27236 - 27648) / 2};
            level_RuleHooks.playAt(middle, 3, "smspark", 0);
        }
    }

    // Swings the width around 64: with a step of 1 it climbs to 71, turns, falls to 57 and turns
    // again.
    s.width += s.widthStep;
    if (std::abs(s.width - 64) > 6)
        s.widthStep = -s.widthStep;
}
