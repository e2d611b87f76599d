// The AI script interpreter: a brain's decision graph of condition and
// action nodes, walked once per frame from the root's true link until the
// graph ends or an end-of-block node is reached.
#include "ai_script.h"
#include "le.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor.h"
#include "actor_hit.h"
#include "ai.h"
#include "anim.h"
#include "body.h"
#include "body_move.h"
#include "body_sweep.h"
#include "camera.h"
#include "game.h"
#include "levelfile.h"
#include "maths.h"
#include "powerup.h"
#include "roster.h"
#include "vehicle.h"
#include "frontend/effect.h"
#include "frontend/lang.h"
#include "host/save.h"
#include "host/sound.h"
#include "effects.h"

// Runs one brain's script for a frame and holds the condition and action code that script nodes
// call. ai_RunScript wraps the level's script bytes in a view that checks indices and lengths,
// then hands node after node to execute, whose Result picks the true link, the false link, a
// restart at the current state's body or the end. A node may also name its successor itself
// through Run::next, as switches and jumps do. Actions work by side effects on the brain, its
// actor, other brains and level-wide globals, so a later node in the same run sees what an earlier
// one changed. One step budget is shared by the main loop, the state search and the switch scan,
// so a graph with a cycle still ends.
AiCameraHold ai_CameraHold;
int32_t ai_PlayerMounted[2];
int32_t ai_StateRequest;
int32_t ai_MusicAlternation;

namespace {


// Script parameters are raw 32-bit words that hold either integers or floats. The bits are copied,
// not converted, so the word 0x3f800000 becomes 1.0f; memcpy does this without breaking the
// aliasing rules.
float asFloat(int32_t w)
{
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

}  // namespace

// ---- the record views --------------------------------------------------------------

int16_t AiScriptNode::jumpTarget() const { return (int16_t)le_S16(bytes); }
int16_t AiScriptNode::onTrue() const { return (int16_t)le_S16(bytes + 2); }
int16_t AiScriptNode::onFalse() const { return (int16_t)le_S16(bytes + 4); }
uint16_t AiScriptNode::rawOpcode() const { return (uint16_t)le_S16(bytes + 6); }
uint32_t AiScriptNode::word() const { return le_U32(bytes + 8); }

int32_t AiScript::nodeCount() const
{
    // The stored count is believed only as far as the record has room for whole nodes: a count of
    // 50 in a record with room for 30 gives 30, and a negative count gives 0.
    if (!bytes || length < NODES)
        return 0;
    const int32_t n = (int32_t)le_U32(bytes);
    const int32_t room = (int32_t)((length - NODES) / NODE_BYTES);
    return n < 0 ? 0 : n > room ? room : n;
}

int32_t AiScript::paramSlots() const { return bytes && length >= 8 ? (int32_t)le_U32(bytes + 4) : 0; }
int32_t AiScript::registryIndex() const { return bytes && length >= 16 ? (int32_t)le_U32(bytes + 12) : 0; }

int32_t AiScript::paramSlot() const
{
    // The parameter words start at a node-sized slot found by subtraction: a first word of 40 and
    // 12 parameter slots give slot 28. A result below 2 or not less than the byte length falls
    // back to slot 1.
    const int64_t d = bytes && length >= 8 ? (int64_t)(int32_t)le_U32(bytes) - paramSlots() : 0;
    return d > 1 && d < (int64_t)length ? (int32_t)d : 1;
}

AiScriptNode AiScript::node(int32_t i) const
{
    // An index outside the script leaves the view without a record, so callers test valid() or the
    // node count before they read a link or opcode.
    AiScriptNode n;
    if (valid(i))
        n.bytes = bytes + NODES + NODE_BYTES * (uint32_t)i;
    return n;
}

int32_t AiScript::nodeIndex(const uint8_t* node) const
{
    if (!bytes || !node || node < bytes + NODES)
        return -1;
    // The division rounds down, so a pointer into the middle of a node still gives that node's
    // index.
    const int64_t i = (node - bytes - NODES) / NODE_BYTES;
    return valid((int32_t)i) ? (int32_t)i : -1;
}

int32_t AiScript::param(uint32_t offset) const
{
    // The offset counts 4-byte words, not bytes. The sum is made in 64 bits so that a huge offset
    // from a script cannot wrap back into the record; a word past the end reads as 0.
    const uint64_t at = NODES + (uint64_t)NODE_BYTES * (uint32_t)paramSlot() + 4ull * offset;
    return bytes && at + 4 <= length ? (int32_t)le_U32(bytes + at) : 0;
}

AiScript ai_LevelScript(int32_t index)
{
    AiScript s;
    const LevelRecord* L = level_Data;
    if (!L || !L->aiTable || index < 0 || index >= L->aiCount)
        return s;
    s.bytes = L->aiTable[index];
    // Without a length table the length is 0, so nodeCount() sees an empty script although the
    // bytes pointer is set.
    s.length = L->aiLengths ? L->aiLengths[index] : 0;
    return s;
}

// ---- the shared routines -----------------------------------------------------------

int32_t ai_ScriptVarOp(int32_t value, int32_t op, int32_t n)
{
    // Widened before negation because -INT32_MIN does not fit in 32 bits.
    const int64_t mag = n < 0 ? -(int64_t)n : n;
    // A magnitude of 0 would divide by zero below, and -1 is treated like 0: op 3 then gives 0 and
    // op 4 leaves the value alone.
    const bool none = n == 0 || n == -1;
    switch (op) {
    case 0: return n;
    case 1: return wrap_Add32(value, n);
    case 2: return wrap_Sub32(value, n);
    // The sign of n does not matter here: for 6 and for -6 a remainder of 4 gives 5.
    case 3: return none ? 0 : (int32_t)(math_Rand() % mag + 1);
    case 4: return none ? value : wrap_Add32(value, (int32_t)(math_Rand() % mag + 1));
    default: return value;
    }
}

// The comparison codes are shared by the counter, health and distance tests. An unknown code
// answers 0, which sends the node down its false link.
int32_t ai_CompareInt(int32_t a, int32_t code, int32_t b)
{
    switch (code) {
    case 0: return a == b;
    case 1: return a >= b;
    case 2: return a <= b;
    case 3: return a != b;
    case 4: return a > b;
    case 5: return a < b;
    default: return 0;
    }
}

int32_t ai_CompareFloat(float a, int32_t code, float b)
{
    // With a NaN on either side nothing is equal or ordered, so "not equal" is the one code that
    // holds.
    if (std::isunordered(a, b))
        return code == 3;
    switch (code) {
    case 0: return a == b;
    case 1: return a >= b;
    case 2: return a <= b;
    case 3: return a != b;
    case 4: return a > b;
    case 5: return a < b;
    default: return 0;
    }
}

namespace {

// Means "no successor chosen" in Run::next. Returned by stateBody, it is an invalid index and so
// ends the main loop.
constexpr int32_t NO_NODE = -1;

bool onLevel(int32_t n) { return LevelId == n; }

// An actor without a body yields the origin, so callers get a point in either case; distances are
// then measured from 0, 0, 0.
void bodyPoint(ActorRecord* a, int32_t out[3])
{
    const BodyRecord* b = body_OfActor(a);
    out[0] = b ? b->positionInt.x : 0;
    out[1] = b ? b->positionInt.y : 0;
    out[2] = b ? b->positionInt.z : 0;
}

bool gone(ActorRecord* p) { return !actor_Present(p); }

// Move n of the actor, moves above 7 through the table's base.
MoveRecord* scriptMove(ActorRecord* a, int32_t n)
{
    if (!a)
        return nullptr;
    // With a base of 40, move 12 becomes 52 while move 5 stays 5. Negative numbers are passed on
    // unchanged.
    return ai_Move(a, n > 7 ? wrap_Add32(n, a->moveBase) : n);
}

// Must run before the move is played or queued; it touches just the moves that carry flag
// 0x100000.
void primeMove(MoveRecord* m)
{
    if (m && (m->flags() & 0x100000))
        m->setBehaviourSlot(1);
}

void face(ActorRecord* a, ActorRecord* t)
{
    if (a && t)
        actor_SetHeading(a, actor_HeadingTo(a, t));
}

// The target of the selectors 3, 4, 9..18, 19 and 20 (walk and face); null
// when there is none.
ActorRecord* chooseTarget(AiBrain* brain, int32_t mode)
{
    ActorRecord* a = brain->actor;
    ActorRecord* t = nullptr;
    if (mode == 3) {
        ai_PickFartherPlayer(a, &t, 0);
    } else if (mode == 4) {
        ai_PickNearestPlayer(a, &t);
    } else if (mode >= 9 && mode <= 18) {
        // Selectors 9 to 18 stand for the placement's links 0 to 9.
        t = ai_LinkedActor(brain, mode - 9);
    } else if (mode == 19 || mode == 20) {
        BodyRecord* b = actor_FindNearestOfKind(a, mode == 19 ? 3 : 2);
        // The search returns a body, whose slot is checked before it is used to index the actor
        // table.
        t = b && b->slot >= 0 && b->slot < ACTOR_SLOTS ? &actor_Slots[b->slot] : nullptr;
    }
    // The choice is remembered as the actor's opponent. When no target is found, the previous
    // opponent stays.
    if (t)
        a->opponent = t;
    return t;
}

bool isPlayableEnemy(int32_t type)
{
    for (const PlayableEnemy& e : PlayableEnemyTable)
        if (e.id == type)
            return true;
    return false;
}

bool counterIndex(int32_t i) { return i >= 0 && i < 5; }
bool timedIndex(int32_t i) { return i >= 0 && i < AI_TIMED_COUNTERS; }

// Makes a state current and shifts the old one into a three-deep history, newest first. From state
// 4 with history 2, 1, 0, a push of 7 gives state 7 with history 4, 2, 1. Pushing the current
// state does nothing, so a script that repeats the action each frame does not flood the history.
void pushState(AiBrain* b, int32_t state)
{
    if (state == b->state)
        return;
    b->stateHistory[2] = b->stateHistory[1];
    b->stateHistory[1] = b->stateHistory[0];
    b->stateHistory[0] = b->state;
    b->state = (int16_t)state;
    b->historyDepth = wrap_Add32(b->historyDepth, 1);
}

void spawnEffect(int32_t n, const int32_t point[3])
{
    int32_t count = 0;
    if (const uint8_t* elements = filesys_EffectElements(n, &count))
        effect_Spawn(elements, count, point, nullptr);
}

int32_t truncF(float f) { return math_TruncF(f); }

// The player put back in play at this brain's actor (the respawn of level
// action 18 and of a takeover); force, score and goal counter kept.
void bringBackPlayer(ActorRecord* p, ActorRecord* at)
{
    const int32_t row = p->statRow;
    // A player without a valid stat row has nothing to save, and the same test guards the write
    // back.
    const bool rowOk = row >= 0 && row < GAME_STAT_ROWS;
    const int32_t force = rowOk ? game_Record.StatRows[row].Force : 0;
    const int32_t score = rowOk ? game_Record.StatRows[row].Score : 0;
    const int32_t counter = game_Record.LevelCounter;
    // In a two-player game the mark is set before the respawn, unless one stands already, and
    // cleared again further down once the effect is out.
    if (game_Record.PlayerCount == 2 && !FallenPlayer)
        FallenPlayer = p;
    actor_Respawn(p);
    // Written back after actor_Respawn so that whatever it does to these values does not last.
    if (rowOk) {
        game_Record.StatRows[row].Force = (int16_t)force;
        game_Record.StatRows[row].Score = score;
    }
    game_Record.LevelCounter = counter;
    // An aura that is still attached is kept, so a second one is not spawned over it.
    if (!p->aura)
        p->aura = effect_SpawnActorAura(p->slot, 48);
    int32_t point[3];
    bodyPoint(at, point);
    spawnEffect(42, point);
    FallenPlayer = nullptr;
    if (game_Record.PlayerCount == 2)
        camera_SetMode(0);
}

bool needsRespawn(ActorRecord* p) { return (p->flags & (ACTOR_DEAD | ACTOR_DYING)) || p == FallenPlayer; }

// Action 18's respawn: 0 means the first player and any other value the second. A player who is
// still up is not respawned but is moved to the actor all the same.
void respawnPlayerAt(AiBrain* brain, int32_t player)
{
    ActorRecord* p = &actor_Slots[player ? 1 : 0];
    ActorRecord* a = brain->actor;
    if (needsRespawn(p))
        bringBackPlayer(p, a);
    BodyRecord* pb = body_OfActor(p);
    const BodyRecord* ab = body_OfActor(a);
    if (pb && ab) {
        // Comes after the respawn, so the actor's place and angles win over any the respawn gave.
        actor_SetPosition(p, ab->positionInt.x, ab->positionInt.y, ab->positionInt.z);
        for (int i = 0; i < 3; ++i)
            pb->angles[i] = ab->angles[i];
    }
    if (!(p->flags & ACTOR_DYING)) {
        actor_ResetBody(p->slot);
        anim_ResetPlayer(p->slot);
        // The pads stay discarded until a script gives them back with level action 23 or with
        // opcode 1540 and a negative zone.
        p->flags |= ACTOR_DISCARD_PADS;
    }
    camera_State.flags &= ~CAM_INITIALISED;
}

void forcedZone(int32_t zone)
{
    if (level_Data)
        level_Data->forcedZone = (int16_t)zone;
}

// Starts or ends a camera hold at the actor's place. The time is in 1/256 units, so 1.5 becomes
// 384, and anything that truncates to 0 ends the hold. Ending releases the forced zone with -1
// when holdFlag is set and with 0 otherwise; starting pins the zone the level is in now.
void cameraHold(ActorRecord* a, int32_t which, float p2, bool holdFlag)
{
    bodyPoint(a, ai_CameraHold.point);
    const int32_t t = truncF(p2 * 256.0f);
    ai_CameraHold.time[which] = t;
    if (holdFlag)
        ConfineBox.off = t != 0;
    if (t == 0)
        forcedZone(holdFlag ? -1 : 0);
    else if (level_Data)
        forcedZone(level_Data->currentZone);
}

void musicCue(ActorRecord* a, int32_t track, int32_t p2)
{
    if (p2 != 0 && p2 != 1)
        return;
    // Tested before the alternation below, so cues dropped because music is off do not use up a
    // turn.
    if (save_Options.musicOn != 1)
        return;
    // Track 52 plays on every other cue: the flag starts at 0, so the first cue flips it to 1 and
    // plays, and the second flips it back and is dropped.
    if (track == 52) {
        ai_MusicAlternation ^= 1;
        if (!ai_MusicAlternation)
            return;
    }
    // The first player's type picks one of five variants. Type 7 gives 2, so track 60 becomes 62
    // with one player and 70 with two.
    const int32_t kind = actor_Slots[0].type % 5;
    (void)a;
    if (track == 52 || track == 44) {
        track += kind;
    } else if (track == 60 || track == 76) {
        track += kind + (game_Record.PlayerCount == 2 ? 8 : 0);
    }
    sound_PlayMusicTrack(track, 2 * save_Options.musicVolume, p2);
}

// The answer picks the script's next link. Modes with a case answer 1 even if there was nothing to
// do, except mode 0 when its placement does not exist; modes without a case, such as 13, answer 0.
int32_t levelAction(AiBrain* brain, int32_t mode, int32_t v, float p2)
{
    ActorRecord* a = brain->actor;
    BodyRecord* body = body_OfActor(a);
    LevelRecord* L = level_Data;
    int32_t at[3];
    bodyPoint(a, at);
    switch (mode) {
    case 0: {
        EnemyPlacement target = ai_Placement(v);
        if (!target)
            return 0;
        int32_t to[3];
        target.position(to);
        for (int i = 0; i < 3; ++i) {
            ai_Warp.source[i] = at[i];
            // The offset leads from the actor to the target placement, so adding it to a point
            // near the source gives the matching point at the destination.
            ai_Warp.offset[i] = wrap_Sub32(to[i], at[i]);
            if (onLevel(9))
                ai_Warp.warpPoint[i] = at[i];
        }
        ai_Warp.halfSize = truncF(p2 * 256.0f);
        ai_Warp.placementIndex = brain->placementIndex;
        ai_Warp.pending = 1;
        return 1;
    }
    case 1: {
        // An entry the level lacks changes nothing; the action still holds.
        if (!L || !L->teplRecords || v < 0 || v >= L->teplCount)
            return 1;
        uint8_t* e = L->teplRecords + 16 * (size_t)v;
        // Bytes 10 and 11 hold a little-endian word whose top bit is set for a time of 0 and
        // cleared otherwise. The time goes to byte 9 in thirtieths, so 2.0 is stored as 60.
        uint16_t word = (uint16_t)(e[10] | e[11] << 8);
        const int32_t t = truncF(p2 * 30.0f);
        if (t == 0) {
            word |= 0x8000;
        } else {
            e[9] = (uint8_t)t;
            word &= 0x7fff;
        }
        e[10] = (uint8_t)word;
        e[11] = (uint8_t)(word >> 8);
        return 1;
    }
    case 2:
        if (v == 1)
            a->flags2 |= 0x10;
        else if (v == 0)
            a->flags2 &= ~0x10u;
        return 1;
    case 3: {
        int32_t count = 0;
        // Looked up before anything happens, so an effect the level lacks makes no sound either.
        if (!filesys_EffectElements(v, &count))
            return 1;
        spawnEffect(v, at);
        if (v == 49)
            sound_PlayAt(at, 3, "teleprt2", 0);
        else if (v == 10 || v == 11 || v == 17 || v == 18)
            sound_PlayAt(at, 0, "explomed", 0);
        return 1;
    }
    case 4:
        camera_Shake(6);
        return 1;
    case 5:
        return 1;
    case 6:
    case 7: {
        // Only an animation of the actor's own set.
        MoveRecord* m = ai_Move(a, mode == 6 ? 0 : 6);
        const AnimPlayer* player = anim_PlayerOf(a);
        if (!m || !player || v < 0 || v >= (int32_t)player->readerA.moveCount)
            return 1;
        // The number is stored low byte first: 300 becomes 0x2c and 0x01.
        m->bytes[6] = (uint8_t)v;
        m->bytes[7] = (uint8_t)(v >> 8);
        return 1;
    }
    case 8:
        // The camera takes zones up to 255 only.
        forcedZone(v < 0 ? 0 : std::min(v, CAMERA_ZONE_COUNT - 1));
        return 1;
    case 9: {
        const int64_t half = truncF(p2 * 256.0f);
        // Asks the thinking brains in a cube around the actor to finish. Slots 0 and 1, the
        // players, and brains of kind 0 or 3 are spared. The calling brain is at distance 0, so it
        // is included if it passes the same tests.
        for (AiBrain& b : ai_Brains) {
            if (b.status != BRAIN_THINKING || !b.actor || b.actor->slot < 2 || b.kind == 0 || b.kind == 3)
                continue;
            int32_t p[3];
            bodyPoint(b.actor, p);
            bool in = true;
            for (int i = 0; i < 3; ++i) {
                // The difference is taken in 64 bits because two far coordinates can overflow 32.
                const int64_t d = (int64_t)p[i] - at[i];
                in &= d >= -half && d <= half;
            }
            if (in)
                b.finishRequest = 1;
        }
        return 1;
    }
    case 10:
        return 1;
    case 11:
        if (onLevel(1) && v != 0)
            level_BeamVolley();
        return 1;
    case 12:
        if (v != 0 && body)
            body->flags ^= BODY_HEADING_LOCKED;
        return 1;
    case 14:
    case 15:
        cameraHold(a, mode - 14, p2, false);
        return 1;
    case 16:
        musicCue(a, v, truncF(p2));
        return 1;
    case 17: {
        actor_ApplyRegionsAt(at, v);
        // Besides the actor's own point, four points 256 to each side and 128 further along y are
        // tried, so regions beside the actor are applied too.
        const int32_t around[4][3] = {{at[0] - 256, at[1] + 128, at[2]}, {at[0] + 256, at[1] + 128, at[2]},
                                      {at[0], at[1] + 128, at[2] - 256}, {at[0], at[1] + 128, at[2] + 256}};
        for (const auto& p : around)
            actor_ApplyRegionsAt(p, v);
        return 1;
    }
    case 18:
        respawnPlayerAt(brain, v);
        return 1;
    case 19:
    case 20:
        cameraHold(a, mode - 19, p2, true);
        return 1;
    case 21:
        actor_SetHeading(a, 0);
        return 1;
    case 22:
        if (v < 0 || v >= TEXT_TABLE_SIZE || !TextTable[v])
            return 1;
        front_ShowMessage(TextTable[v]);
        return 1;
    case 23:
        actor_Slots[v == 0 ? 0 : 1].flags &= ~ACTOR_DISCARD_PADS;
        return 1;
    default:
        return 0;
    }
}

// A box test, not a radius: each axis is compared on its own, and a difference equal to half still
// counts as inside.
bool within(const int32_t a[3], const int32_t b[3], int64_t half)
{
    for (int i = 0; i < 3; ++i) {
        const int64_t d = (int64_t)a[i] - b[i];
        if (d < -half || d > half)
            return false;
    }
    return true;
}

void debugPrint(const char*, ...) {}

// Lets players near a linked vehicle board it. The tank is offered to both players in one pass,
// the platform to the first one who qualifies.
void vehicleOffer(AiBrain* brain, int32_t link)
{
    AiBrain* v = ai_LinkedBrain(brain, link);
    ActorRecord* va = v ? v->actor : nullptr;
    if (!va)
        return;
    int32_t vp[3];
    bodyPoint(va, vp);
    if (va->type == 35) {
        debugPrint("The tank is curious\n");
        debugPrint("DRIVER0: %08x\n", TankSeats[0]);
        debugPrint("DRIVER1: %08x\n", TankSeats[1]);
        ai_TankDriverSlot = va->slot;
        for (int32_t player = 0; player < 2; ++player) {
            ActorRecord* p = &actor_Slots[player];
            int32_t pp[3];
            bodyPoint(p, pp);
            // Flag 0x80 is set on boarding, so a player already in a vehicle is not mounted again,
            // and the cooldown must have run out.
            if (within(pp, vp, 512) && (p->flags & 0x1) && MountCooldown[player] == 0 && !(p->flags & 0x80) &&
                !p->behaviourB)
                ai_ScriptMountTank(v, player);
        }
    } else if (va->type == 23 && va->behaviourC != BehaviourTable[31]) {
        for (int32_t player = 0; player < 2; ++player) {
            ActorRecord* p = &actor_Slots[player];
            int32_t pp[3];
            bodyPoint(p, pp);
            if (actor_Present(p) && !(p->flags & 0x40200) && within(pp, vp, 256)) {
                ai_ScriptMountPlatform(v, player);
                // One rider per offer. Mounting also installs BehaviourTable[31], which closes the
                // branch to later offers.
                break;
            }
        }
    }
}

// Works as a switch on a player: if a brain already drives the player it is told to finish and let
// go, otherwise a new brain is attached that runs the given script.
void takeover(AiBrain* brain, ActorRecord* p, EnemyPlacement x, int32_t link, int32_t script)
{
    MoveRecord* m1 = ai_Move(p, 1);
    MoveRecord* m2 = ai_Move(p, 2);
    if (AiBrain* own = (AiBrain*)p->brain) {
        own->finishRequest = 1;
        // Undoes what attaching did to move 2, whose byte 13 is copied from move 1 below. Flag
        // 0x10 is the other half of the pair.
        if (m2)
            m2->bytes[13] = 25;
        p->flags2 &= ~0x10u;
        p->brain = nullptr;
        return;
    }
    actor_ResetBody(p->slot);
    anim_ResetPlayer(p->slot);
    if (needsRespawn(p) && game_Record.PlayerCount == 2)
        bringBackPlayer(p, p);
    AiBrain* b = ai_AllocBrain(x);
    // With no free brain the player has been reset, and perhaps respawned, but stays without one.
    if (!b)
        return;
    if (AnimPlayer* ap = anim_PlayerOf(p))
        ap->priority = 0;
    // The brain is filled in before it joins the active list, so no walk of that list meets it
    // without actor or script.
    b->actor = p;
    b->placementIndex = link;
    b->script = ai_LevelScript(script).bytes;
    b->scriptIndex = script;
    bodyPoint(p, b->position);
    p->brain = b;
    list_Append(&ai_ActiveLists[ai_ActiveIndex & 1], b);
    if (m1 && m2)
        m2->bytes[13] = m1->bytes[13];
    p->flags2 |= 0x10;
    (void)brain;
}

// Opcode 1551. Answers 1 when the run must end (the brain's own script
// switched).
bool placementStart(AiBrain* brain, int32_t link, int32_t script)
{
    const int32_t index = brain->placement.link(link);
    if (link < 0 || link >= EnemyPlacement::LINKS)
        return false;
    EnemyPlacement x = ai_Placement(index);
    if (!x)
        return false;
    // On level 5 these two placements no longer start once the last checkpoint is 6 or later.
    if (onLevel(5) && (index == 209 || index == 210) && pwrup_LastCheckpoint() >= 6)
        return false;
    // Kinds 4 and 5 stand for players 0 and 1, who are taken over in place of being spawned.
    if (x.kind() == 4 || x.kind() == 5) {
        ActorRecord* p = &actor_Slots[x.kind() - 4];
        if (actor_Present(p))
            takeover(brain, p, x, index, script);
        return false;
    }
    // The link leads back to this brain's own placement, so it changes scripts instead of
    // spawning. Node index, state, history and counters belong to the old script and start again
    // from zero; true tells the caller to end the run, since old links mean nothing in the new
    // script.
    if (x.bytes == brain->placement.bytes) {
        if (script < 0 || script >= (level_Data ? level_Data->aiCount : 0))
            return false;
        brain->script = ai_LevelScript(script).bytes;
        brain->scriptIndex = script;
        brain->nodeIndex = 0;
        brain->currentNode = nullptr;
        brain->state = 0;
        for (int16_t& h : brain->stateHistory)
            h = 0;
        brain->historyDepth = 0;
        std::memset(brain->pickMemory, 0, 4);
        for (int32_t& c : brain->counters)
            c = 0;
        brain->timerMark = 0;
        return true;
    }
    // A spawn may pass -1 as its script, which the switch above refuses.
    if (script < -1 || script >= (level_Data ? level_Data->aiCount : 0))
        return false;
    // The placement is marked as spawned just when the spawn succeeded, so a failed one keeps its
    // old state and can be tried again.
    if (ai_SpawnEnemy(x, index, script))
        x.setSpawnState(1);
    return false;
}

// True and False pick the matching link unless the node set Run::next, Restart goes back to the
// body of the current state, and End stops the run.
enum class Result { False, True, Restart, End };

struct Run {
    AiBrain* brain;
    AiScript script;
    // Counts steps over the whole run, including the scans in stateBody and doSwitch, so links
    // that form a loop cannot hang the frame.
    int32_t budget = AI_SCRIPT_BUDGET;
    int32_t next = NO_NODE;  // set by a node that chooses its successor

    bool spend() { return --budget >= 0; }
};

// The body of the brain's current state: the true link of the header that
// brings the count of headers past the state number.
int32_t stateBody(Run& r)
{
    const AiScript& s = r.script;
    // State 0 is the first header on the chain. For state 2 the third header brings the count to
    // 3, which is past 2, and its true link is returned. Running out of headers or budget ends the
    // run.
    int32_t at = s.node(0).onTrue();
    int32_t count = 0;
    while (s.valid(at) && r.spend()) {
        const AiScriptNode n = s.node(at);
        if (n.opcode() == 1 && ++count > r.brain->state)
            return n.onTrue();
        at = n.onFalse();
    }
    return NO_NODE;
}

// Chooses one case from the chain that starts at the node's true link and goes on by false links.
// Modes 0 to 4 match a counter, 5 picks at random, 6 goes round in order, and 7 and up take the
// case labelled 999999.
Result doSwitch(Run& r, const AiScriptNode& node, const int32_t* P)
{
    AiBrain* b = r.brain;
    const AiScript& s = r.script;
    const int32_t mode = P[0];
    int32_t chain[AI_SCRIPT_BUDGET];
    int32_t k = 0;
    for (int32_t at = node.onTrue(); s.valid(at) && k < AI_SCRIPT_BUDGET && r.spend(); at = s.node(at).onFalse())
        chain[k++] = at;
    int32_t selected = NO_NODE;
    if (mode >= 0 && mode <= 4) {
        for (int32_t i = 0; i < k && selected == NO_NODE; ++i)
            if (s.node(chain[i]).opcode() == 384 && (int32_t)s.node(chain[i]).word() == b->counters[mode])
                selected = chain[i];
    } else if (mode == 5 || mode == 6) {
        // There is one memory byte per state, so a state beyond the array cannot use modes 5 and
        // 6.
        if (b->state < 0 || b->state >= (int32_t)sizeof b->pickMemory)
            return Result::False;
        uint8_t& memory = b->pickMemory[b->state];
        int32_t pos = 0;
        if (mode == 5) {
            if (k > 1) {
                const int32_t last = memory;
                // Avoids picking the same case twice running by drawing from one fewer and
                // stepping over the last. With 3 cases and last 1, a draw of 0 stays 0 and a draw
                // of 1 becomes 2. A remembered value outside the chain allows all the cases.
                if (last < k) {
                    pos = math_Rand() % (k - 1);
                    if (pos >= last)
                        ++pos;
                } else {
                    pos = math_Rand() % k;
                }
            }
            memory = (uint8_t)pos;
        } else {
            // The byte holds the next position here, not the last one as in mode 5. Three cases
            // give 0, 1, 2 and then 0 again, because 3 is no longer below k.
            pos = memory < k ? memory : 0;
            memory = (uint8_t)(pos + 1);
        }
        // A chosen chain member that is not a case node makes the switch fail, but the memory has
        // already moved on.
        if (pos < k && s.node(chain[pos]).opcode() == 384)
            selected = chain[pos];
    } else if (mode >= 7) {
        for (int32_t i = 0; i < k && selected == NO_NODE; ++i)
            if (s.node(chain[i]).opcode() == 384 && s.node(chain[i]).word() == 999999u)
                selected = chain[i];
    }
    if (selected == NO_NODE)
        return Result::False;
    // Goes straight to the case's body, so the case node itself is not executed.
    r.next = s.node(selected).onTrue();
    return Result::True;
}

// Runs one node and answers which way to go. Plain actions answer False, so their chain goes on
// through the false link, while tests use both links.
Result execute(Run& r, const AiScriptNode& node, int32_t index)
{
    AiBrain* b = r.brain;
    ActorRecord* a = b->actor;
    const int32_t op = node.opcode();
    int32_t P[4] = {0, 0, 0, 0};
    // A short node carries its single parameter in its own word and the other three read as 0.
    // Otherwise the word is an offset to four consecutive words in the parameter area.
    if (node.inlineParam()) {
        P[0] = (int32_t)node.word();
    } else {
        for (int i = 0; i < 4; ++i)
            P[i] = r.script.param(node.word() + (uint32_t)i);
    }
    // The same words seen as floats; which reading applies depends on the opcode.
    const float P1f = asFloat(P[1]), P2f = asFloat(P[2]);
    (void)index;
    switch (op) {
    case 256: {
        if (P[0] == 0) {
            if (BodyRecord* body = body_OfActor(a)) {
                // An absolute angle in P[2] wins over a relative one in P[1]. As 0 means "not
                // given", an absolute angle of 0 cannot be asked for this way.
                if (P[2] != 0)
                    body->aimAngles[1] = P[2];
                else if (P[1] != 0)
                    body->aimAngles[1] = wrap_Add32(body->aimAngles[1], P[1]);
            }
            return Result::True;
        }
        if (P[0] == 1)
            return Result::True;
        if (P[0] == 3 || P[0] == 4 || (P[0] >= 9 && P[0] <= 20)) {
            ActorRecord* t = chooseTarget(b, P[0]);
            if (t)
                face(a, t);
            // A missing linked actor fails the node, whereas the other selectors hold even when
            // they found nobody to face.
            if (!t && P[0] >= 9 && P[0] <= 18)
                return Result::False;
            return Result::True;
        }
        return Result::False;
    }
    case 257:
        return counterIndex(P[0]) && ai_CompareInt(b->counters[P[0]], P[1], P[2]) ? Result::True : Result::False;
    case 261:
        return doSwitch(r, node, P);
    case 262:
        return Result::Restart;
    case 263:
        return ai_ScriptDistanceTest(b, P) ? Result::True : Result::False;
    case 264: {
        const int32_t target = node.jumpTarget();
        if (!r.script.valid(target))
            return Result::End;
        // Continues at the target's false link, so the target node itself is skipped.
        r.next = r.script.node(target).onFalse();
        return Result::True;
    }
    case 265:
        // True or false by time since opcode 1039 last set the mark: with a mark of 1000 and P[1]
        // of 90, code 1 holds from clock 1090 on.
        return ai_CompareFloat((float)GameClock, P[0], (float)b->timerMark + P1f) ? Result::True : Result::False;
    case 266:
        // On level 7 a health test by any brain first puts the thinking brains of placement 58
        // back to 100, so the test can see that value.
        if (onLevel(7))
            for (AiBrain& other : ai_Brains)
                if (other.placementIndex == 58 && other.actor && other.status == BRAIN_THINKING)
                    other.health = 100;
        return ai_CompareInt(b->health, P[0], P[1]) ? Result::True : Result::False;
    case 384:
        return Result::True;
    case 513:
        return ai_ScriptWalk(b, P[0] & 0xffff, P[1], truncF(P2f * 256.0f)) ? Result::True : Result::False;
    case 515:
        if (counterIndex(P[0]))
            b->counters[P[0]] = wrap_Add32(b->counters[P[0]], 1);
        return Result::False;
    case 516:
        // A counter at 0 stays there.
        if (counterIndex(P[0]) && b->counters[P[0]] != 0)
            b->counters[P[0]] = wrap_Sub32(b->counters[P[0]], 1);
        return Result::False;
    case 521:
        if (timedIndex(P[0])) {
            ai_TimedCounters[P[0]].value = P[1];
            // Clearing the deadline drops a timed change that is under way, so the value set here
            // stands.
            ai_TimedCounters[P[0]].deadline = 0;
        }
        return Result::False;
    case 522:
        return timedIndex(P[0]) && ai_TimedCounters[P[0]].value == P[1] ? Result::True : Result::False;
    case 524: {
        // The index is P[0] + 1: -1 flips the four bits 0x20 to 0x100 together, and 0 to 5 flip
        // one bit each from 0x8 up. Since this is an exclusive or, repeating it restores the zone.
        static const uint32_t bits[7] = {0x1e0, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100};
        LevelRecord* L = level_Data;
        if (L && P[0] >= -1 && P[0] <= 5 && L->currentZone >= 0 && L->currentZone < CAMERA_ZONE_COUNT)
            L->zones[L->currentZone].flags ^= bits[P[0] + 1];
        return Result::False;
    }
    case 525:
        // The new value counts at once while the old one waits in pending. A running deadline
        // refuses a second start, which would overwrite the saved value.
        if (timedIndex(P[0]) && ai_TimedCounters[P[0]].deadline == 0) {
            AiTimedCounter& c = ai_TimedCounters[P[0]];
            c.pending = c.value;
            c.value = P[1];
            c.deadline = (uint32_t)(int64_t)((double)GameClock + (double)(std::isfinite(P2f) ? P2f : 0.0f));
        }
        return Result::False;
    case 526: {
        if (P[0] == 84) {
            // A player whose type is in the playable enemy table does not play move 84.
            if (!(a->slot >= 0 && a->slot < 2 && isPlayableEnemy(a->type)))
                if (MoveRecord* m = scriptMove(a, 84)) {
                    primeMove(m);
                    anim_Play(a, m);
                }
        } else if (P[0] < 0) {
            // A negative number queues the move instead of playing it at once, so -12 queues move
            // 12. INT32_MIN has no positive twin and becomes -1.
            if (MoveRecord* m = scriptMove(a, P[0] == INT32_MIN ? -1 : -P[0])) {
                primeMove(m);
                anim_QueueMove(a, m);
            }
        } else if (MoveRecord* m = scriptMove(a, P[0])) {
            primeMove(m);
            anim_Play(a, m);
        }
        return Result::False;
    }
    case 527:
        return a->currentMove == P[0] ? Result::True : Result::False;
    case 769:
        return ai_ScriptAttackSequence(b, P) ? Result::True : Result::False;
    case 770:
        return ai_ScriptGroupAttack(b, P) ? Result::True : Result::False;
    case 775:
        ai_ScriptCloseAttack(b, P);
        return Result::False;
    case 1024:
        pushState(b, P[0]);
        return Result::False;
    case 1025:
        // The reverse of pushState. The slot freed at the old end is filled with the placement's
        // initial state, so going back more than three times leads there.
        b->state = b->stateHistory[0];
        b->stateHistory[0] = b->stateHistory[1];
        b->stateHistory[1] = b->stateHistory[2];
        b->stateHistory[2] = b->placement.initialState();
        b->historyDepth = wrap_Sub32(b->historyDepth, 1);
        return Result::False;
    case 1029:
        if (counterIndex(P[0]))
            b->counters[P[0]] = P[1];
        return Result::False;
    case 1032: {
        // Speeds are kept in sixteenths, so 2.5 becomes 40, and moves 1 and 2 both get the same
        // blend value.
        const int32_t speed = truncF(asFloat(P[0]) * 16.0f);
        b->travelSpeed = (int16_t)speed;
        for (int n = 1; n <= 2; ++n)
            if (MoveRecord* m = ai_Move(a, n))
                m->setBlendValue((int16_t)speed);
        return Result::False;
    }
    case 1033: {
        int32_t mode = P[0] & 0xffff;
        if (mode < 0 || mode > 6)
            mode = 0;
        b->movementMode = (int16_t)mode;
        if (BodyRecord* body = body_OfActor(a)) {
            // Script modes 2, 3 and 4 map to body modes 1, 2 and 3, and the rest to 0. Modes 3 and
            // 4 are the two that fly, so leaving them must clear the flag.
            body->moveMode = mode == 2 ? 1 : mode == 3 ? 2 : mode == 4 ? 3 : 0;
            if (mode == 3 || mode == 4)
                body->flags |= BODY_FLIES;
            else
                body->flags &= ~BODY_FLIES;
        }
        return Result::False;
    }
    case 1036:
        // Raises a request that ai_RunScript answers when the brain of placement 18 runs on the
        // same level.
        if (onLevel(15) && b->placementIndex == 73)
            ai_StateRequest = 1;
        // An operand of 0 asks the brain to finish and leaves its health as it is, whatever the
        // operation.
        if (P[1] == 0)
            b->finishRequest = 1;
        else
            b->health = ai_ScriptVarOp(b->health, P[0], P[1]);
        return Result::False;
    case 1039:
        b->timerMark = GameClock;
        return Result::False;
    case 1040:
        // An index past the last waypoint is ignored; a negative one means the first.
        if (P[0] < b->placement.waypointCount())
            b->waypointIndex = P[0] < 1 ? 0 : P[0];
        return Result::False;
    case 1042:
        if (counterIndex(P[0]))
            b->counters[P[0]] = ai_ScriptVarOp(b->counters[P[0]], P[1], P[2]);
        return Result::False;
    case 1538:
        return P[0] >= 0 && P[0] < 8 * GAME_SECRET_BYTES && game_TestSecretBit(P[0]) ? Result::True : Result::False;
    case 1540: {
        if (onLevel(5) && b->scriptIndex == 16 && pwrup_LastCheckpoint() >= 6)
            return Result::False;
        if (P[0] >= CAMERA_ZONE_COUNT)
            return Result::False;
        // A zone from 0 up takes control from both players and may hide the display. A negative
        // one undoes all of it, so scripts should use the two as a pair.
        if (P[0] >= 0) {
            forcedZone(P[0]);
            actor_Slots[0].flags |= ACTOR_DISCARD_PADS;
            actor_Slots[1].flags |= ACTOR_DISCARD_PADS;
            if (P[1] != 0)
                game_Record.HudHide = 1;
        } else {
            forcedZone(0);
            actor_Slots[0].flags &= ~ACTOR_DISCARD_PADS;
            actor_Slots[1].flags &= ~ACTOR_DISCARD_PADS;
            game_Record.HudHide = 0;
        }
        return Result::False;
    }
    case 1542:
        return levelAction(b, P[0], P[1], P2f) ? Result::True : Result::False;
    case 1543:
        vehicleOffer(b, P[1]);
        return Result::False;
    case 1551:
        return placementStart(b, P[0], P[1]) ? Result::End : Result::False;
    case 1552:
        if (P[0] >= 0 && P[0] < 8 * GAME_SECRET_BYTES) {
            if (P[1] != 0) {
                // On level 8 a script cannot set bit 99, though it can still clear it.
                if (!(onLevel(8) && P[0] == 99))
                    game_SetSecretBit(P[0]);
            } else {
                game_ClearSecretBit(P[0]);
            }
        }
        return Result::False;
    default:
        return Result::False;
    }
}

}  // namespace

// ---- walking and distances ---------------------------------------------------------

int32_t ai_ScriptWalk(AiBrain* brain, int32_t mode, int32_t speed, int32_t distance)
{
    ActorRecord* a = brain ? brain->actor : nullptr;
    if (!a)
        return 0;
    // Speeds 0 and 1 are shorthand for moves 1 and 2; other values are taken as the move number
    // itself.
    const int32_t move = speed == 0 ? 1 : speed == 1 ? 2 : speed;
    switch (mode) {
    case 0:
        brain->waypointIndex = 0;
        return ai_WalkPath(a, move, 1, distance);
    case 1:
        return ai_WalkPath(a, move, 1, distance);
    case 2: {
        int32_t at[3];
        bodyPoint(a, at);
        // Waypoints 8192 or more away do not count, so the walk fails if none is closer. Distance
        // is measured over x and z, without height.
        int64_t best = 8192;
        int32_t found = -1;
        for (int32_t i = 0; i < brain->placement.waypointCount(); ++i) {
            int32_t w[3];
            if (!brain->placement.waypoint(i, w))
                continue;
            const double dx = (double)w[0] - at[0], dz = (double)w[2] - at[2];
            const int64_t d = (int64_t)std::sqrt(dx * dx + dz * dz);
            if (d < best) {
                best = d;
                found = i;
            }
        }
        if (found < 0)
            return 0;
        // The index is set before the walk, so the path is taken up from the nearest waypoint.
        brain->waypointIndex = found;
        return ai_WalkPath(a, move, 1, distance);
    }
    case 3: case 4: case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18:
    case 19: case 20: {
        ActorRecord* t = chooseTarget(brain, mode);
        if (!t)
            return 0;
        const int32_t d = actor_Distance(a, t);
        // Holds only once the target is closer than the distance. Until then each run takes
        // another step towards it and answers 0.
        if (d >= distance) {
            ai_Approach(a, move, d);
            return 0;
        }
        // An actor already in move 0 is not stopped again.
        if (a->currentMove != 0)
            ai_Stop(a, 25);
        return 1;
    }
    default:
        return 0;
    }
}

int32_t ai_ScriptDistanceTest(AiBrain* brain, const int32_t* P)
{
    ActorRecord* a = brain ? brain->actor : nullptr;
    if (!a || !P)
        return 0;
    const int32_t type = P[0], code = P[1];
    const int32_t distance = truncF(asFloat(P[2]) * 256.0f);
    // Codes double as parameter indices below, so they must stay inside the placement's words.
    if (code >= EnemyPlacement::PARAM_WORDS)
        return 0;
    auto test = [&](int32_t value) {
        // Codes 0 to 5 compare with the distance given in the node. From 6 up the code names a
        // placement parameter that serves as the upper limit, and the node's distance is ignored.
        return code < 6 ? ai_CompareInt(value, code, distance) : (code >= 0 && value <= brain->placement.param(code));
    };
    int32_t value = 0;
    ActorRecord* t = nullptr;
    switch (type) {
    case 0: {
        int32_t w[3], at[3];
        brain->placement.waypoint(0, w);
        bodyPoint(a, at);
        const double dx = (double)w[0] - at[0], dz = (double)w[2] - at[2];
        value = (int32_t)std::sqrt(dx * dx + dz * dz);
        break;
    }
    case 1:
        // Also updates the actor's opponent, so the test has an effect on later nodes.
        value = ai_PickNearestPlayer(a, &a->opponent);
        break;
    case 2: case 3:
        value = actor_NearestOfKind(a, type);
        break;
    case 4: case 5: case 6: case 7: case 8: case 9: case 10:
        t = ai_LinkedActor(brain, type - 4);
        // A link without an actor reads as very far away, which fails a "closer than" test for
        // ordinary distances.
        value = t ? actor_Distance(a, t) : 32768;
        break;
    case 11: {
        ActorRecord* p1 = &actor_Slots[0];
        ActorRecord* p2 = &actor_Slots[1];
        // Both players must pass, but one who is gone is left out and the other's answer stands
        // alone.
        const bool first = test(actor_Distance(a, p1));
        if (gone(p2))
            return first;
        const bool second = test(actor_Distance(a, p2));
        return gone(p1) ? second : first && second;
    }
    case 12:
        value = ai_PickNearestPlayer(a, &a->opponent);
        return test(value) && actor_BehindYou(a);
    case 13: case 14: case 15: {
        ai_PickNearestPlayer(a, &a->opponent);
        int32_t at[3], to[3];
        bodyPoint(a, at);
        bodyPoint(a->opponent, to);
        // Type 13 measures from the actor to the opponent, 14 the other way and 15 without sign.
        // With the actor at y 100 and the opponent at 400 they give 300, -300 and 300.
        const int32_t d = type == 13 ? wrap_Sub32(to[1], at[1]) : wrap_Sub32(at[1], to[1]);
        value = type == 15 ? (d < 0 ? wrap_Sub32(0, d) : d) : d;
        break;
    }
    default:
        return 0;
    }
    return test(value);
}

// ---- boarding ----------------------------------------------------------------------

void ai_ScriptMountTank(AiBrain* tank, int32_t player)
{
    ActorRecord* t = tank ? tank->actor : nullptr;
    if (!t || player < 0 || player > 1)
        return;
    ActorRecord* p = &actor_Slots[player];
    // vehicleOffer tests this bit, so the player is not offered a seat again while it is set.
    p->flags |= 0x80;
    if (BodyRecord* pb = body_OfActor(p))
        pb->flags = (pb->flags & ~0x1fu) | ((uint32_t)t->slot & 0x1f) | 0x20 | 0x80;
    if (p->object && p->object->links[LINK_EXTRA])
        actor_SetPartFlags(p, LINK_EXTRA, 0x10);
    // Player 0 sets bit 26 and player 1 bit 27, the same bits that the platform uses.
    tank->placementFlags |= 1u << (26 + player);
    tank->health = 254;
    t->behaviourC = BehaviourTable[30];
    if (BodyRecord* tb = body_OfActor(t))
        tb->flags |= 0x100;
    ai_PlayerMounted[player] = 1;
    // The first to board gets seat 0, whichever player that is.
    if (!TankSeats[0])
        TankSeats[0] = p;
    else
        TankSeats[1] = p;
}

void ai_ScriptMountPlatform(AiBrain* platform, int32_t player)
{
    ActorRecord* v = platform ? platform->actor : nullptr;
    if (!v || player < 0 || player > 1)
        return;
    ActorRecord* p = &actor_Slots[player];
    BodyRecord* pb = body_OfActor(p);
    // A body that already copies a pose is left alone, so a repeated offer changes nothing.
    if (!pb || (pb->flags & BODY_COPY_POSE))
        return;
    // Stored as slot plus one, so that slot 0 differs from an entry of zero.
    PlatformRider[player] = v->slot + 1;
    MoveRecord* m78 = ai_Move(p, 78);
    if (m78)
        anim_Play(p, m78);
    // Sets the vehicle's slot in the low five bits and the same 0x20 and 0x80 as for the tank,
    // plus 0x400000.
    pb->flags = (pb->flags & ~0x1fu) | ((uint32_t)v->slot & 0x1f) | 0x4000a0;
    if (m78)
        m78->setFlags(m78->flags() | 0xc0000000u);
    pb->ledgeState = 0;
    pb->stuckCount = 0;
    pb->maxDrop = 0;
    platform->placementFlags |= 1u << (26 + player);
    if (BodyRecord* vb = body_OfActor(v)) {
        vb->flags |= BODY_HEADING_LOCKED;
        vb->ledgeState = 0;
    }
    platform->health = 255;
    v->behaviourC = BehaviourTable[31];
    PlatformSound = 0;
}

// ---- the run -----------------------------------------------------------------------

void ai_RunScript(AiBrain* brain)
{
    if (!brain)
        return;
    brain->currentNode = nullptr;
    Run r;
    r.brain = brain;
    r.script = ai_LevelScript(brain->scriptIndex);
    if (r.script.bytes != brain->script)
        r.script = AiScript{};  // a script not of this level runs as empty
    const AiScript& s = r.script;
    if (s.nodeCount() == 0)
        return;
    // Node 0 is just the root: its true link starts the walk and it is not executed.
    int32_t at = s.node(0).onTrue();
    if (!s.valid(at))
        return;
    if (brain->actor)
        brain->actor->flags &= ~0x80000000u;
    while (s.valid(at) && r.spend()) {
        const AiScriptNode node = s.node(at);
        if (node.opcode() == 512)
            break;
        // Kept up to date so that routines called by the node can tell which one is running; it is
        // cleared again when the run ends.
        brain->currentNode = const_cast<uint8_t*>(node.bytes);
        brain->nodeIndex = at;
        r.next = NO_NODE;
        // Without an actor no node is executed and the walk simply follows false links.
        const Result res = brain->actor ? execute(r, node, at) : Result::False;
        // The request is used up by the first run of placement 18 that sees it. The push changes
        // the state but not the path, so the new body is reached by a restart or by the next run.
        if (onLevel(15) && ai_StateRequest && brain->placementIndex == 18) {
            pushState(brain, 13);
            ai_StateRequest = 0;
        }
        if (res == Result::End)
            break;
        // The state is read afresh here, so a push followed by a restart enters the new state's
        // body in the same frame.
        if (res == Result::Restart)
            at = stateBody(r);
        else if (r.next != NO_NODE)
            at = r.next;
        else
            at = res == Result::True ? node.onTrue() : node.onFalse();
        // A script switch leaves the old record behind.
        if (brain->script != s.bytes)
            break;
    }
    brain->currentNode = nullptr;
}
