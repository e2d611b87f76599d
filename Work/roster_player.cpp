// The player actor's set-up, its sabre blades and the blade behaviours.
#include "roster.h"

#include "actor.h"
#include "actor_hit.h"
#include "anim.h"
#include "body.h"
#include "collide.h"
#include "frontend/front.h"
#include "game.h"
#include "geometry.h"
#include "hitzone.h"
#include "host/pad.h"
#include "host/sound.h"
#include "maths.h"
#include "matrix.h"
#include "model.h"
#include "force.h"
#include "shot.h"
#include "wHook.h"

#include <cstdlib>
#include <cstring>

// Each half is 48 entries of 60 bytes, 2880 in all; ComboButtons relies on that entry size and
// DrawRows on the 48.
uint8_t roster_PlayerCombos[2][48 * 60];

// Filled by position, so the order must follow the members of RosterBladeHooks.
RosterBladeHooks roster_BladeHooks = {
    effect_DrawGlowSegment, effect_DrawRing, host_BeginPrimitive, host_SetVertex, host_EndPrimitive3D, sound_PlayAt,
};

// One state serves every actor: whatever is drawn with a blade moves the same hum counter and the
// same rings.
RosterBladeState roster_BladeState = {0, 2, 1, 1, {0, 32, 64}};

namespace {

constexpr uint8_t kOwn = 255;  // an entry gated by its own zone
// Also used as the number of the zone that roster_SabreZoneCallback looks up.
constexpr uint8_t kBlade = 12; // an entry gated by the blade

constexpr int32_t kPlayerSize = 1930;
constexpr uint32_t kWhite = 0xffffffffu;
constexpr int32_t kPowerAmplifier = 9;
constexpr int32_t kPowerExtender = 10;

// Sphere lists by character type, radius/zone, and the blade-gated sweep
// points at the end.
const CollisionEntry kSpheresMonkA[] = {
    {64, 0, kOwn},   {0, 1, kOwn},     {32, 2, kOwn},     {32, 3, kOwn},  {0, 4, kOwn},
    {32, 5, kOwn},   {32, 6, kOwn},    {0, 7, kOwn},      {64, 8, kOwn},  {0, 9, kOwn},
    {48, 10, kOwn},  {16, 11, kOwn},   {96, 12, kOwn},    {0, 13, kOwn},  {48, 14, kOwn},
    {16, 15, kOwn},  {32, 20, kBlade}, {128, 21, kBlade}, {128, 22, kBlade},
};
// Like kSpheresMonkA but with radius 32 rather than 96 on zone 12, and with the blade one zone
// lower, 19 to 21.
const CollisionEntry kSpheresMonkB[] = {
    {64, 0, kOwn},   {0, 1, kOwn},     {32, 2, kOwn},     {32, 3, kOwn},  {0, 4, kOwn},
    {32, 5, kOwn},   {32, 6, kOwn},    {0, 7, kOwn},      {64, 8, kOwn},  {0, 9, kOwn},
    {48, 10, kOwn},  {16, 11, kOwn},   {32, 12, kOwn},    {0, 13, kOwn},  {48, 14, kOwn},
    {16, 15, kOwn},  {32, 19, kBlade}, {128, 20, kBlade}, {128, 21, kBlade},
};
// Has sweep points for two blades; zone 19 is listed twice, with radius 32 and 16.
const CollisionEntry kSpheresKragg[] = {
    {32, 0, kOwn},    {0, 1, kOwn},     {16, 2, kOwn},     {32, 3, kOwn},    {0, 4, kOwn},     {16, 5, kOwn},
    {32, 6, kOwn},    {0, 7, kOwn},     {32, 8, kOwn},     {0, 9, kOwn},     {24, 10, kOwn},   {24, 11, kOwn},
    {16, 12, kOwn},   {0, 13, kOwn},    {24, 14, kOwn},    {32, 15, kOwn},   {16, 17, kBlade}, {32, 18, kBlade},
    {32, 19, kBlade}, {16, 19, kBlade}, {32, 22, kBlade},  {32, 23, kBlade},
};
// No blade-gated entries: these characters carry no sabre.
const CollisionEntry kSpheresUnarmed[] = {
    {32, 0, kOwn},  {0, 1, kOwn},   {32, 2, kOwn},  {64, 3, kOwn},  {0, 4, kOwn},   {32, 5, kOwn},
    {64, 6, kOwn},  {0, 7, kOwn},   {32, 8, kOwn},  {0, 9, kOwn},   {48, 10, kOwn}, {96, 11, kOwn},
    {16, 12, kOwn}, {0, 13, kOwn},  {48, 14, kOwn}, {96, 15, kOwn},
};
const CollisionEntry kSpheresGuard[] = {
    {32, 0, kOwn},    {0, 1, kOwn},     {16, 2, kOwn},    {32, 3, kOwn},  {0, 4, kOwn},
    {16, 5, kOwn},    {32, 6, kOwn},    {0, 7, kOwn},     {32, 8, kOwn},  {0, 9, kOwn},
    {24, 10, kOwn},   {24, 11, kOwn},   {16, 12, kOwn},   {0, 13, kOwn},  {24, 14, kOwn},
    {32, 15, kOwn},   {96, 24, kBlade}, {96, 25, kBlade}, {96, 26, kBlade},
};
const CollisionEntry kSpheresDestroyer[] = {
    {32, 0, kOwn}, {64, 3, kOwn}, {64, 6, kOwn}, {64, 9, kOwn}, {64, 11, kOwn}, {64, 12, kOwn}, {64, 14, kOwn},
    {64, 18, kOwn},
};
const CollisionEntry kSpheresLoader[] = {
    {256, 0, kOwn}, {256, 1, kOwn}, {128, 2, kOwn}, {256, 3, kOwn}, {256, 4, kOwn},
    {128, 5, kOwn}, {256, 6, kOwn}, {256, 7, kOwn}, {64, 10, kOwn},
};
// Same zones as kSpheresUnarmed, with radius 128 rather than 96 on zones 11 and 15.
const CollisionEntry kSpheresMercenary[] = {
    {32, 0, kOwn},  {0, 1, kOwn},   {32, 2, kOwn},  {64, 3, kOwn},  {0, 4, kOwn},    {32, 5, kOwn},
    {64, 6, kOwn},  {0, 7, kOwn},   {32, 8, kOwn},  {0, 9, kOwn},   {48, 10, kOwn},  {128, 11, kOwn},
    {16, 12, kOwn}, {0, 13, kOwn},  {48, 14, kOwn}, {128, 15, kOwn},
};
// Same body as kSpheresMonkB; only the blade zones differ, 17 to 19, which are the ones ZonesOf
// gives by default.
const CollisionEntry kSpheresDefault[] = {
    {64, 0, kOwn},   {0, 1, kOwn},     {32, 2, kOwn},     {32, 3, kOwn},  {0, 4, kOwn},
    {32, 5, kOwn},   {32, 6, kOwn},    {0, 7, kOwn},      {64, 8, kOwn},  {0, 9, kOwn},
    {48, 10, kOwn},  {16, 11, kOwn},   {32, 12, kOwn},    {0, 13, kOwn},  {48, 14, kOwn},
    {16, 15, kOwn},  {32, 17, kBlade}, {128, 18, kBlade}, {128, 19, kBlade},
};

// The length comes from the array type, so a list can grow without a separate count to keep in
// step. count may be null.
template <size_t N>
const CollisionEntry* List(const CollisionEntry (&list)[N], int32_t* count)
{
    if (count)
        *count = (int32_t)N;
    return list;
}

// A zone's position as the blade drawing uses it: its 16-bit parts.
bool ZonePoint(int32_t slot, int32_t zone, FixedVec3* out)
{
    // On failure out is left untouched; callers start it at zero.
    if (!hitzone_Get(slot, zone))
        return false;
    const int32_t* p = hitzone_GetPosition(slot, zone);
    if (!p)
        return false;
    *out = {(int16_t)p[0], (int16_t)p[1], (int16_t)p[2], 0};
    return true;
}

// A zone without parameters counts as standing still.
FixedVec3 ZoneMotion(int32_t slot, int32_t zone)
{
    const int16_t* m = hitzone_GetParams(slot, zone);
    return m ? FixedVec3{m[0], m[1], m[2], 0} : FixedVec3{};
}

FixedVec3 Difference(const FixedVec3& a, const FixedVec3& b)
{
    // Narrowed to 16 bits per axis, so the two points must lie less than 32768 apart on each.
    return {(int16_t)(a.x - b.x), (int16_t)(a.y - b.y), (int16_t)(a.z - b.z), 0};
}

// The result is scaled so that 4096 stands for one, which Along divides out again. length, when
// given, receives the vector's length.
FixedVec3 Unit(const FixedVec3& v, int32_t* length = nullptr)
{
    FixedVec3 u{};
    const int32_t n = math_NormaliseIntToUnit(v.x, v.y, v.z, &u);
    if (length)
        *length = n;
    return u;
}

// p + k * u / 4096 per axis, truncated toward zero.
FixedVec3 Along(const FixedVec3& p, int32_t k, const FixedVec3& u)
{
    // The product is formed in 32 bits before dividing, which keeps the fraction of u. With p.x
    // 100, k -112 and u.x 2048 the step is -56 and the result 44.
    return {(int16_t)(p.x + k * u.x / 4096), (int16_t)(p.y + k * u.y / 4096), (int16_t)(p.z + k * u.z / 4096), 0};
}

const MoveRecord* CurrentMove(const ActorRecord* a)
{
    // Null when the actor has no move table or its move number lies outside it, so callers must
    // test the answer.
    if (!a->moveTable || a->currentMove < 0 || a->currentMove >= a->moveCount)
        return nullptr;
    return &a->moveTable[a->currentMove];
}

int32_t Damage(const ActorRecord* a)
{
    const MoveRecord* m = CurrentMove(a);
    return m ? m->bytes[24] : 0;
}

bool PowerRunning(int32_t slot, int32_t kind)
{
    // Only the two players have stat rows to look in; other actors never have a power running.
    if (slot != 0 && slot != 1)
        return false;
    const StatRow& r = game_Record.StatRows[slot];
    return r.PowerKind == kind && (uint32_t)r.PowerEndTime > GameClock;
}

uint32_t BladeColour(int32_t type)
{
    // Types 80 to 88 take the colours of characters 0 to 8, so 83 shows the colour of 3. Types
    // without a rule get white.
    if (type >= 0 && type <= 8)
        return roster_SabreColour((uint32_t)type);
    if (type >= 80 && type <= 88)
        return roster_SabreColour((uint32_t)(type - 80));
    if (type == 9 || type == 43)
        return roster_SabreColour(ROSTER_KRAGG);
    return 0xffffff;
}

struct BladeZones {
    int32_t base, tip;
    bool second;  // the second blade of zones 23 and 19
};

// The zones the blade is drawn between. For types 1, 2, 3 and 5 they are among the blade-gated
// entries of their sphere lists, so a change of zone numbers has to be made in both places.
BladeZones ZonesOf(int32_t type)
{
    switch (type) {
    case 1: case 2: case 81: case 82: return {20, 22, false};
    case 3: case 83: return {19, 21, false};
    case 5: case 43: return {18, 19, true};
    default: return {17, 19, false};
    }
}

void Glow(const FixedVec3& a, const FixedVec3& b, int32_t width, uint32_t colour)
{
    roster_BladeHooks.glowSegment(&a, &b, width, colour);
}

// The three amplifier rings at a blade's base, turned along the blade.
void Rings(const FixedVec3& at, const FixedVec3& along, uint32_t colour)
{
    RosterBladeState& s = roster_BladeState;
    FixedVec3 angles{};
    util_AnglesFromShort(&angles, &along);
    angles.x = (int16_t)(angles.x - 1024);
    s.wobble += s.wobbleStep / 2;
    if (std::abs(s.wobble) > 16)
        s.wobbleStep = -s.wobbleStep;
    // Turns the rings' direction on about one call in fifty.
    if (math_Rand() % 500 < 10)
        s.ringStep = -s.ringStep;
    const int32_t position[3] = {at.x, at.y, at.z};
    const float radius = (float)(s.wobble + 24);
    for (int32_t& h : s.ringHeight) {
        // Four units a call at a step of 1. A ring past 96 starts again at 0, and one below 0 at
        // 96, so the three follow each other along the blade.
        h += 8 * s.ringStep / 2;
        if (h > 96)
            h = 0;
        else if (h < 0)
            h = 96;
    }
    // Drawn only after all three have moved; each ring is 8 units high.
    for (int32_t h : s.ringHeight)
        roster_BladeHooks.ring(position, &angles, radius, radius, (float)h, (float)(h + 8), colour, 0, 0, 0, 0);
}

}  // namespace

const CollisionEntry* roster_SphereList(int32_t type, int32_t* count)
{
    switch (type) {
    case 1: case 2: return List(kSpheresMonkA, count);
    case 3: return List(kSpheresMonkB, count);
    case 5: return List(kSpheresKragg, count);
    case 6: case 7: return List(kSpheresUnarmed, count);
    case 10: case 53: case 54: case 79: return List(kSpheresGuard, count);
    case 26: case 28: return List(kSpheresDestroyer, count);
    case 30: return List(kSpheresLoader, count);
    case 51: return List(kSpheresMercenary, count);
    // Characters 0, 4 and 8 land here along with all types not named above.
    default: return List(kSpheresDefault, count);
    }
}

void roster_SetupSabre(ActorRecord* a)
{
    if (!a)
        return;
    // An actor may have no object or model yet; the size is then skipped and the rest still set.
    ModelInstance* m = a->object ? (ModelInstance*)a->object->links[LINK_MODEL] : nullptr;
    if (m) {
        // Type 51 is drawn larger, but its reachScale below stays at the common size.
        const int32_t size = a->type == 51 ? 2509 : kPlayerSize;
        m->scale[0] = m->scale[1] = m->scale[2] = size;
        if (a->type == 30)
            m->displayFlags |= MODEL_ALWAYS_IN_VIEW;
    }
    a->reachScale = kPlayerSize;
    int32_t count = 0;
    // Points at a constant list shared by all actors of the type, so it must be neither written
    // nor freed.
    a->collisionEntries = reinterpret_cast<const uint8_t*>(roster_SphereList(a->type, &count));
    a->collisionCount = count;
    // The loader reads the character's combo file into this storage; an
    // actor whose file is not read (player 2 of level 12) finds it empty, not
    // holding an earlier level's combos.
    a->comboTable = roster_PlayerCombos[a->statRow == 0 ? 0 : 1];
    std::memset(a->comboTable, 0, sizeof roster_PlayerCombos[0]);
    // Set outright because roster_RecordLevelResult never gets as far as rewards for this
    // character.
    if (a->type == ROSTER_KRAGG)
        CharacterProgress[ROSTER_KRAGG].rewardBits = 0xf800;
    // Slot 32 is the sabre-zone upkeep, roster_SabreZoneCallback.
    a->behaviourC = BehaviourTable[32];
    actor_SetJumpDefaults(a);
    a->launchExtra = -7404;
    a->collisionRadius = 20;
}

int32_t roster_SabreZoneCallback(void*, ActorRecord* a)
{
    if (!a)
        return 0;
    // Only types 2 and 8 have such powers. While one of the moves named here runs, the blade is
    // left as it is; in any other move the clean-up below applies.
    const bool keeps = (a->type == 2 && a->currentMove != 96 && a->currentMove != 102 && a->currentMove != 127) ||
                       (a->type == 8 && a->currentMove != 141);
    ModelPart* z = keeps ? hitzone_Get(a->slot, kBlade) : nullptr;
    // The lit flag is cleared below, so the clean-up runs once per power and later calls leave the
    // actor's flags and launch values alone.
    if (!z || !(z->flags & ZONE_LIT))
        return 0;
    // The blade a sabre power lit stays lit only through that power's moves.
    z->flags &= ~(ZONE_LIT | ZONE_DETACHED);
    z->bladeVector[0] = z->bladeVector[1] = z->bladeVector[2] = 0;
    z->bladeExtras[2] = 0;
    z->bladeExtra = 0;
    a->flags2 &= ~(ACTOR2_REFLECT | ACTOR2_IMMORTAL);
    a->flags &= ~ACTOR_BOSS;
    a->launchSpeed = 0;
    a->launchParam = 0;
    return 0;
}

int32_t roster_FireCharacterShots(void* pads, ActorRecord* a)
{
    if (!a)
        return 0;
    // These two types fire from their hands through separate code and never finish this callback.
    if (a->type == 21 || a->type == 22) {
        force_FireHandShots(pads, a);
        return 0;
    }
    const ModelInstance* m = a->object ? (const ModelInstance*)a->object->links[LINK_MODEL] : nullptr;
    // A model out of view counts as triggered and ends the callback, so an actor that is not on
    // screen still gets its shot off.
    const bool done = m && (m->displayFlags & MODEL_OUT_OF_VIEW);
    if (!m || (!m->triggerMask && !done))
        return 0;
    const MoveRecord* move = CurrentMove(a);
    int32_t type = move ? move->shotType() : 0;
    // A running power overrides the move's own shot type: 4 for the extender, 17 for any other
    // kind.
    if ((uint32_t)game_GetPowerEndTime(a->statRow) > GameClock)
        type = game_GetPowerKind(a->statRow) == kPowerExtender ? 4 : 17;

    struct Shot {
        int32_t from, aim;
    };
    // Each shot leaves the first zone and, when there is no target, flies towards the second.
    // Types 26 and 28 fire two, from zones 12 and 11.
    Shot shots[2] = {{12, 17}, {0, 0}};
    int32_t n = 1;
    switch (a->type) {
    case 17: shots[0] = {11, 12}; break;
    case 18: shots[0] = {12, 19}; break;
    case 48: shots[0] = {12, 18}; break;
    case 26: case 28:
        shots[0] = {12, 26};
        shots[1] = {11, 27};
        n = 2;
        break;
    default: break;
    }
    const BodyRecord* body = body_OfActor(a);
    for (int32_t i = 0; i < n; ++i) {
        Projectile* p = shot_Alloc(type);
        // With no free record this shot is dropped, and the next one is still tried.
        if (!p)
            continue;
        const int32_t* from = hitzone_GetPosition(a->slot, shots[i].from);
        // Searched anew for each shot, so the two shots of one volley may pick different targets;
        // the last one found stays as opponent. Without a body there is no search.
        ActorRecord* target = body ? actor_FindTargetInFront(&body->positionInt.x, a, 18, 256, 2560,
                                                             game_Record.VersusMode)
                                   : nullptr;
        const int32_t* aim = nullptr;
        if (target) {
            a->opponent = target;
            // Zone 0 of the target is the point aimed at.
            aim = hitzone_GetPosition(target->slot, 0);
        } else {
            aim = hitzone_GetPosition(a->slot, shots[i].aim);
            p->flags |= SHOT_AT_AIM;
        }
        if (!from || !aim) {
            // No point to fire from or at: the record never flies.
            shot_Free(p);
            continue;
        }
        const FixedVec3 a0{(int16_t)from[0], (int16_t)from[1], (int16_t)from[2], 0};
        const FixedVec3 a1{(int16_t)aim[0], (int16_t)aim[1], (int16_t)aim[2], 0};
        shot_Fire(p, a, &a0, &a1, nullptr);
    }
    return done ? 1 : 0;
}

int32_t roster_SabreIgniteCallback(void*, ActorRecord* a)
{
    const int32_t f = anim_GetFrame(a);
    // Tested before the lower limit so that the flag goes off from frame 12 on. Frames 10 and 11
    // set it, earlier ones do nothing, and if the animation jumps from 9 to 12 it is only cleared.
    if (f >= 12) {
        hitzone_ClearFlags(a->slot, 12, 0x40000000u);
        return 1;
    }
    if (f >= 10)
        hitzone_SetFlags(a->slot, 12, 0x40000000u);
    return 0;
}

void roster_DrawBladeTrail(const FixedVec3* base, const FixedVec3* baseMotion, const FixedVec3* blade,
                           const FixedVec3* tipMotion, uint32_t colour)
{
    FixedVec3 uQ{}, uP{};
    int32_t n = math_NormaliseIntToUnit(tipMotion->x, tipMotion->y, tipMotion->z, &uQ);
    // Caps the trail's length, so a very fast swing does not smear across the screen.
    if (n > 96)
        n = 96;
    math_NormaliseIntToUnit(baseMotion->x, baseMotion->y, baseMotion->z, &uP);
    // Both far corners lie behind the motion: the blade end trails by n, the base by a quarter of
    // it. A tip motion of 200 is cut to 96, which puts the base corner 24 back.
    const FixedVec3 corners[4] = {*base, Along(*base, -(n >> 2), uP), *blade, Along(*blade, -n, uQ)};
    FloatVector out[4];
    math_XformShortToFloat(&ViewRegisters, corners, out, 4);
    // Makes sure the quad has some alpha; colours from roster_DrawSabreBlade already contain this
    // bit.
    const uint32_t c = colour | 0x40000000u;
    roster_BladeHooks.beginPrimitive(4, FrontImageTable[250]);
    for (int32_t i = 0; i < 4; ++i)
        roster_BladeHooks.setVertex(i, out[i].x, out[i].y, out[i].z, c, 0.0f, 0.0f);
    roster_BladeHooks.endPrimitive3D();
}

int32_t roster_DrawSabreBlade(void*, ActorRecord* a)
{
    if (!a)
        return 0;
    const int32_t type = a->type;
    const int32_t slot = a->slot;
    // The mask drops the upper byte of the style colour, so that each blade gets the same alpha
    // 0x7f.
    const uint32_t C = (BladeColour(type) & 0xffffffu) | 0x7f000000u;
    if (type == 6 || type == 7)
        return 0;

    RosterBladeState& s = roster_BladeState;
    s.humCounter = (uint8_t)(s.humCounter + 1);
    // On every 32nd blade drawn there is a one in four chance of a hum, but none while paused. The
    // counter wraps at 256, a multiple of 32, so the spacing stays even.
    if ((s.humCounter & 31) == 0 && math_Rand() % 100 < 25 && !(game_Record.OptionBits & OPTION_PAUSED)) {
        const BodyRecord* body = body_OfActor(a);
        const int32_t at[3] = {body ? body->positionInt.x : 0, body ? body->positionInt.y : 0,
                               body ? body->positionInt.z : 0};
        roster_BladeHooks.playAt(body ? at : nullptr, 0, "lshum", 0);
    }

    const bool extender = PowerRunning(slot, kPowerExtender);
    const bool amplifier = PowerRunning(slot, kPowerAmplifier);
    const BladeZones z = ZonesOf(type);
    FixedVec3 G{}, B{}, A{}, L{};
    // All zones must be found before their points are used; otherwise the blade counts as missing.
    const bool blade = ZonePoint(slot, z.base, &G) && ZonePoint(slot, z.tip, &B);
    const bool second = z.second && ZonePoint(slot, 23, &A) && ZonePoint(slot, 19, &L);
    // A trail needs a current move other than 0 whose damage is above 1.
    const bool swinging = a->currentMove != 0 && Damage(a) > 1;

    if (!extender) {
        if (!blade)
            return 0;
        const FixedVec3 u = Unit(Difference(G, B));
        // u points from tip to base, so a negative distance runs out along the blade. The drawn
        // length is always 112, however far apart the zones are: with G at 0 and B at 64 on one
        // axis, E lands at 112.
        const FixedVec3 E = Along(G, -112, u);
        // The random width of 14 to 19 makes the glow flicker around a steady white core.
        Glow(E, G, 14 + math_Rand() % 6, C);
        Glow(E, G, 2, kWhite);
        if (swinging) {
            const FixedVec3 mG = ZoneMotion(slot, z.base), mB = ZoneMotion(slot, z.tip);
            roster_DrawBladeTrail(&G, &mG, &E, &mB, C);
        }
        if (z.second) {
            if (!second)
                return 0;
            const FixedVec3 v = Unit(Difference(A, L));
            const FixedVec3 F = Along(A, 112, v);
            // The second blade grows from zone 23 away from zone 19. Its glow starts 32 out and
            // ends at 112, so 80 units are lit.
            const FixedVec3 N = Along(A, 32, v);
            Glow(F, N, 14 + math_Rand() % 6, C);
            Glow(F, N, 2, kWhite);
            if (swinging) {
                const FixedVec3 mA = ZoneMotion(slot, 23), mL = ZoneMotion(slot, 19);
                roster_DrawBladeTrail(&A, &mA, &F, &mL, C);
            }
        }
    }

    const int32_t* tip = hitzone_Get(slot, z.tip) ? hitzone_GetPosition(slot, z.tip) : nullptr;
    if (Damage(a) > 1 && tip) {
        const FixedVec3 m = ZoneMotion(slot, z.tip);
        int32_t length = 0;
        FixedVec3 dir = Unit(m, &length);
        dir.pad = (int16_t)length;
        // Starts where the tip was before this motion and sweeps up to where it is now: a tip at
        // 300 with motion 40 is tested from 260. This catches a wall the tip would otherwise pass
        // within one step. Any hit makes the pad shake.
        int32_t from[3] = {tip[0] - m.x, tip[1] - m.y, tip[2] - m.z};
        if (collide_SweepDir(&dir, from, 1) >= 0)
            pad_StartVibration(slot, 4);
    }

    if (blade) {
        // Written on every draw, so the value falls back to 208 by itself once the extender runs
        // out. A zone without parameter words is skipped.
        int16_t* words = hitzone_GetParamWords(slot, z.tip);
        if (extender) {
            const FixedVec3 u = Unit(Difference(G, B));
            // The extender's blade is 196 long instead of 112, with a wider glow of 24 to 31 and a
            // thicker core.
            const FixedVec3 E = Along(G, -196, u);
            Glow(E, G, 24 + math_Rand() % 8, C);
            Glow(E, G, 6, kWhite);
            if (words)
                words[2] = 364;
            if (swinging) {
                const FixedVec3 mG = ZoneMotion(slot, z.base), mB = ZoneMotion(slot, z.tip);
                roster_DrawBladeTrail(&G, &mG, &E, &mB, C);
            }
        } else if (words) {
            words[2] = 208;
        }
    }

    if (amplifier && blade) {
        // Together with the 0x7f already in C this gives full alpha, 0xff.
        Glow(G, B, 16, C | 0xc0000000u);
        Rings(G, Difference(G, B), C);
        if (second) {
            Glow(A, L, 16, C | 0xc0000000u);
            // Both calls pass a direction that runs back down the blade, as G minus B does above.
            // Each call also moves the shared rings, so with two blades they move twice per draw.
            Rings(A, Difference(L, A), C);
        }
    }
    return 0;
}
