// The enemy set-up by type (size, weight, spheres, launch values, brain) and
// the group attacks: the melee enemies that joined this frame take turns
// around four attack positions kept near the players.
#include "ai.h"

#include <array>
#include <cstring>

#include "actor.h"
#include "anim.h"
#include "body.h"
#include "camera.h"
#include "game.h"
#include "hitzone.h"
#include "maths.h"
#include "model.h"

namespace {

// ---- the set-up table ----------------------------------------------------------------

constexpr uint8_t LINK_NONE = 255;

// The link stays at 255 unless a third argument is given, so plain entries are unlinked and the
// L12 ones carry 12.
constexpr CollisionEntry E(int16_t radius, uint8_t zone, uint8_t link = LINK_NONE) { return {radius, zone, link}; }
constexpr uint8_t L12 = 12;

// Zones 0 to 15 map one to one, then the last three entries skip to 17, 18 and 19 with link 12.
// Rows that use this list give a count of 19, which has to match its length.
const CollisionEntry DefaultSpheres[19] = {
    E(32, 0),  E(0, 1),   E(16, 2),  E(32, 3),  E(0, 4),   E(16, 5),       E(32, 6),       E(0, 7),
    E(32, 8),  E(0, 9),   E(24, 10), E(24, 11), E(16, 12), E(0, 13),       E(24, 14),      E(32, 15),
    E(16, 17, L12), E(32, 18, L12), E(32, 19, L12),
};
// The comic companion and its like (10, 79, 53, 56).
const CollisionEntry CompanionSpheres[19] = {
    E(32, 0),  E(0, 1),   E(16, 2),  E(32, 3),  E(0, 4),   E(16, 5),       E(32, 6),       E(0, 7),
    E(32, 8),  E(0, 9),   E(24, 10), E(24, 11), E(16, 12), E(0, 13),       E(24, 14),      E(32, 15),
    E(96, 24, L12), E(96, 25, L12), E(96, 26, L12),
};
const CollisionEntry Type26Spheres[8] = {E(32, 0),  E(64, 3),  E(64, 6),  E(64, 9),
                                         E(64, 11), E(64, 12), E(64, 14), E(64, 18)};
const CollisionEntry LoaderSpheres[9] = {E(256, 0), E(256, 1), E(128, 2), E(256, 3), E(256, 4),
                                         E(128, 5), E(256, 6), E(256, 7), E(64, 10)};
const CollisionEntry BossSpheres[22] = {
    E(32, 0),       E(0, 1),        E(16, 2),       E(32, 3),       E(0, 4),        E(16, 5),
    E(32, 6),       E(0, 7),        E(32, 8),       E(0, 9),        E(24, 10),      E(24, 11),
    E(16, 12),      E(0, 13),       E(24, 14),      E(32, 15),      E(16, 17, L12), E(32, 18, L12),
    E(32, 19, L12), E(16, 19, L12), E(32, 22, L12), E(32, 23, L12),
};

// The lists of the other types: zones 0 upward, about half the type's radius.
template <int N>
constexpr std::array<CollisionEntry, N> Spheres(int16_t radius)
{
    std::array<CollisionEntry, N> a{};
    // The half radius has a floor of 16: 85 gives 42 and 307 gives 153, while 25 would give 12 and
    // is raised to 16.
    const int16_t r = radius / 2 < 16 ? 16 : (int16_t)(radius / 2);
    for (int i = 0; i < N; ++i)
        a[i] = E(r, (uint8_t)i);
    return a;
}
// These arrays have static storage because the set-up rows, and through them the actors, keep raw
// pointers into them.
const auto Type24Spheres = Spheres<1>(102);
const auto BeastSpheres = Spheres<2>(85);     // 25, 33, 44
const auto CrawlerSpheres = Spheres<6>(153);  // 29, 41, 74
const auto TransportSpheres = Spheres<8>(307);
const auto Type32Spheres = Spheres<4>(128);
const auto Type34Spheres = Spheres<19>(76);
const auto Type35Spheres = Spheres<9>(288);
const auto Type38Spheres = Spheres<2>(51);  // 38, 39
const auto Type40Spheres = Spheres<4>(204);
const auto HullSpheres = Spheres<1>(256);  // 67..70, 87
const auto PitSpheres = Spheres<1>(16);    // 73, 75
const auto Type47Spheres = Spheres<6>(204);
const auto Type77Spheres = Spheres<6>(102);
const auto Type78Spheres = Spheres<2>(16);
const auto PostSpheres = Spheres<1>(56);   // 93, 102
const auto SmallSpheres = Spheres<1>(25);  // 45, 46

// Row flags: model flags 0x2, 0x8, 0x10; actor flag 0x2000; body flag
// 0x800000; hit zone 0 flag 0x1000.
enum : uint16_t { M2 = 1, M8 = 2, M10 = 4, FA = 8, FB = 16, FZ = 32 };

struct SetupRow {
    // Unnamed places in a shorter list are filled with zero, so the -1 is what stops them from
    // matching type 0. A row with four types needs no end mark.
    int16_t types[4];  // -1 ends
    int32_t size[3];
    int16_t radius, height, push;
    // Stored apart from the list, since a row may name a list and still use none of it: types 67
    // to 69 point at HullSpheres with a count of 0.
    int16_t count;
    const CollisionEntry* spheres;
    int16_t brain;
    int16_t viewMargin;  // E: the model's margin is its negation
    uint16_t flags;
    // Zero means no call to hitzone_SetValue, so a row cannot ask for a value of 0.
    int16_t zoneValue;  // hit zone 0's value (0: left alone)
};

constexpr int32_t S1 = 1930;
#define ONE(s) {s, s, s}
const CollisionEntry* const D = DefaultSpheres;

const SetupRow SetupRows[] = {
    {{9, -1}, ONE(S1), 51, 200, 0x7fff, 19, D, 37, 120, 0, 0},
    {{10, 79, -1}, ONE(S1), 51, 200, 0x7fff, 19, CompanionSpheres, 38, 120, 0, 0},
    {{11, 16, 58, 59}, ONE(S1), 51, 200, 0x7fff, 19, D, 33, 120, 0, 0},
    {{19, -1}, ONE(2412), 64, 200, 8192, 19, D, 33, 120, 0, 0},
    {{22, -1}, {3377, 2895, 3377}, 64, 200, 0x7fff, 19, D, 33, 120, 0, 0},
    {{24, -1}, ONE(S1), 102, 512, 0x7fff, 1, Type24Spheres.data(), 33, 256, 0, 0},
    {{25, 33, -1}, ONE(S1), 85, 352, 0x7fff, 2, BeastSpheres.data(), 34, 120, 0, 0},
    {{26, -1}, ONE(S1), 51, 224, 3072, 8, Type26Spheres, 44, 120, 0, 0},
    {{29, -1}, ONE(2895), 153, 400, 0x7fff, 6, CrawlerSpheres.data(), 33, 120, M8 | FA, 0},
    {{30, -1}, ONE(3377), 102, 256, 0x7fff, 9, LoaderSpheres, 42, 120, M8 | FA, 0},
    {{31, -1}, ONE(9650), 307, 512, 0x7fff, 8, TransportSpheres.data(), 43, 120, M8 | FA, 0},
    {{32, -1}, ONE(S1), 128, 512, 0x7fff, 4, Type32Spheres.data(), 33, 120, 0, 0},
    {{34, -1}, ONE(2412), 76, 200, 0x7fff, 19, Type34Spheres.data(), 33, 120, 0, 0},
    {{35, -1}, ONE(1544), 288, 576, 0x7fff, 9, Type35Spheres.data(), 45, 512, 0, 0},
    {{38, 39, -1}, ONE(2412), 51, 200, 1024, 2, Type38Spheres.data(), 33, 120, 0, 0},
    {{40, -1}, ONE(3860), 204, 512, 0x7fff, 4, Type40Spheres.data(), 41, 120, M8 | FA | FB, 0},
    {{41, -1}, ONE(2895), 153, 400, 0x7fff, 6, CrawlerSpheres.data(), 46, 120, M8 | FA, 0},
    {{43, -1}, ONE(S1), 51, 200, 0x7fff, 22, BossSpheres, 37, 120, 0, 0},
    {{44, -1}, ONE(S1), 85, 352, 0x7fff, 2, BeastSpheres.data(), 33, 120, 0, 0},
    {{45, -1}, ONE(S1), 12, 50, 512, 1, SmallSpheres.data(), 33, 120, 0, 0},
    {{46, -1}, ONE(S1), 25, 100, 2048, 1, SmallSpheres.data(), 33, 120, 0, 0},
    {{47, -1}, ONE(3860), 204, 512, 0x7fff, 6, Type47Spheres.data(), 40, 120, M8 | FA, 0},
    {{49, -1}, ONE(S1), 51, 200, 8192, 19, D, 33, 120, 0, 0},
    {{51, -1}, ONE(2895), 76, 200, 0x7fff, 19, D, 35, 120, 0, 0},
    {{53, 56, -1}, ONE(S1), 51, 200, 3072, 19, CompanionSpheres, 33, 120, 0, 0},
    {{57, -1}, ONE(S1), 38, 100, 1024, 19, D, 33, 120, 0, 0},
    {{67, 68, 69, -1}, ONE(6755), 256, -128, 0x7fff, 0, HullSpheres.data(), 33, 512, M2 | M8 | FZ, 0},
    {{70, -1}, ONE(9650), 512, 200, 0x7fff, 1, HullSpheres.data(), 33, 512, M2 | M8 | FZ, 0},
    {{72, -1}, ONE(482), 0, 200, 2048, 0, nullptr, 33, 120, M10, 0},
    {{73, -1}, ONE(S1), 0, 200, 0x7fff, 0, PitSpheres.data(), 47, 120, 0, 0},
    {{74, -1}, ONE(1158), 51, 200, 2048, 6, CrawlerSpheres.data(), 33, 120, 0, 0},
    {{75, -1}, ONE(2412), 16, 64, 0x7fff, 1, PitSpheres.data(), 33, 120, 0, 0},
    {{76, -1}, ONE(11580), 1024, 16, 0x7fff, 19, D, 36, 120, M2 | M8, 0},
    {{77, -1}, ONE(3377), 102, 512, 0x7fff, 6, Type77Spheres.data(), 39, 120, M8 | FA | FB, 0},
    {{78, -1}, ONE(5790), 16, 64, 1024, 2, Type78Spheres.data(), 33, 120, 0, 0},
    {{86, -1}, ONE(5790), 0, 400, 0x7fff, 19, D, 33, 120, M2 | M8 | FZ, 8},
    {{87, -1}, ONE(4342), 216, 360, 0x7fff, 1, HullSpheres.data(), 33, 120, M2 | M8 | FZ, 0},
    {{89, -1}, ONE(S1), 0, 64, 0x7fff, 19, D, 33, 120, 0, 0},
    {{93, -1}, ONE(4825), 56, 64, 0x7fff, 1, PostSpheres.data(), 33, 120, M2, 0},
    {{94, 96, -1}, ONE(4825), 51, 16, 0x7fff, 19, D, 33, 120, M2 | M8 | FZ, 16},
    {{95, -1}, ONE(5307), 51, 16, 0x4000, 19, D, 33, 120, M2 | M8 | FZ, 8},
    {{97, -1}, ONE(7237), 128, 256, 0x7fff, 19, D, 33, 120, M2 | M8 | FZ, 0},
    {{98, -1}, ONE(5307), 0, 400, 0x7fff, 19, D, 33, 120, M2 | M8 | FZ, 8},
    {{99, -1}, ONE(4825), 0, 800, 0x7fff, 19, D, 33, 120, 0, 0},
    {{100, 114, -1}, ONE(4342), 0, 400, 0x7fff, 19, D, 33, 120, M2 | M8 | FZ, 8},
    {{102, -1}, ONE(3474), 51, 512, 0x7fff, 1, PostSpheres.data(), 33, 120, M8, 0},
    {{103, -1}, ONE(22870), 51, 16, 0x4000, 19, D, 33, 120, M2 | M8 | FZ, 0},
    {{105, -1}, ONE(4246), 0, 400, 0x7fff, 19, D, 33, 120, M2 | M8, 8},
    {{112, -1}, ONE(9650), 102, 512, 0x7fff, 19, D, 33, 120, M8, 0},
};
// Used for a type that no row names. It differs from the row of type 9 in its push, 2048, and its
// brain, 33.
const SetupRow DefaultRow = {{-1}, ONE(S1), 51, 200, 2048, 19, D, 33, 120, 0, 0};
#undef ONE

// Linear search in table order, where the first match wins. The result refers to static data and
// stays valid.
const SetupRow& RowOf(int32_t type)
{
    for (const SetupRow& r : SetupRows)
        for (int16_t t : r.types) {
            // Leaves this row's type list only; the outer loop goes on with the next row.
            if (t < 0)
                break;
            if (t == type)
                return r;
        }
    return DefaultRow;
}

// Every enemy shares one block-decision table in place of a combo table
// (48 empty 60-byte entries).
uint8_t BlockDecisionTable[48 * 60];

// ---- group attacks ------------------------------------------------------------------

ModelInstance* ModelOf(ActorRecord* a) { return a && a->object ? (ModelInstance*)a->object->links[LINK_MODEL] : nullptr; }

// Moves above 7 are offset by the shifted table's base.
MoveRecord* AiMove(ActorRecord* a, int32_t n) { return ai_Move(a, n > 7 ? n + a->moveBase : n); }

// A move flagged to drive the shot behaviour runs it when an AI starts it.
void SetSlot(MoveRecord* m, uint32_t slot)
{
    // Writes the value low byte first into bytes 64 to 67, so the result does not depend on the
    // alignment of the byte array.
    for (int i = 0; i < 4; ++i)
        m->bytes[64 + i] = (uint8_t)(slot >> (8 * i));
}
void MarkShotMove(MoveRecord* m)
{
    // Accepts null, so callers can pass a lookup result straight in.
    if (m && (m->flags() & 0x100000))
        SetSlot(m, 1);
}

void Face(ActorRecord* a, ActorRecord* t) { actor_SetHeading(a, actor_HeadingTo(a, t)); }

// Compares addresses, so null gives false. ai_GroupAttackBehaviour relies on that to turn away a
// missing target before it reads the slot.
bool IsPlayer(const ActorRecord* t) { return t == &actor_Slots[0] || t == &actor_Slots[1]; }

// In the game, not gone, neither out of play nor dead.
bool Playing(const ActorRecord* p) { return actor_Present(p) && !(p->flags & 0x40200); }

bool HiddenFromAttack(ActorRecord* a)
{
    // Display flag 0x4 counts as hidden unless the actor has flag 0x2000, which set-up gives to
    // the FA rows. An actor without a model counts as visible.
    const ModelInstance* m = ModelOf(a);
    return m && (m->displayFlags & 0x4) && !(a->flags & 0x2000);
}

void BodyPoint(ActorRecord* a, int32_t out[3])
{
    // An actor without a body is placed at the origin, so the output is filled in either case.
    const BodyRecord* b = body_OfActor(a);
    out[0] = b ? b->positionInt.x : 0;
    out[1] = b ? b->positionInt.y : 0;
    out[2] = b ? b->positionInt.z : 0;
}

int64_t DistanceSq(const int32_t a[3], const int32_t b[3])
{
    int64_t s = 0;
    for (int k = 0; k < 3; ++k) {
        // Widened before the subtraction and the square: a gap of 50000 already squares to
        // 2500000000, more than 32 bits signed can hold. Callers compare squares and need no root.
        const int64_t d = (int64_t)a[k] - b[k];
        s += d * d;
    }
    return s;
}

bool InList(const AiGroupRecord* r)
{
    // Compares record addresses, so it finds this very record and not one with equal contents.
    for (const AiGroupRecord* p = (const AiGroupRecord*)ai_GroupList.head; p; p = p->link)
        if (p == r)
            return true;
    return false;
}

}  // namespace

// Indexed by the attacker's actor slot. A record keeps its score and refresh time from frame to
// frame, while membership of the list is renewed.
AiGroupRecord ai_GroupRecords[AI_GROUP_RECORDS];
ListHeader ai_GroupList;
// How many attackers have been handled against each player since the last ai_ClearGroupList; the
// count gives an attacker its rank.
int16_t ai_GroupHandled[2];
uint8_t ai_LastAttacks[AI_GROUP_RECORDS];
// Entries 0 and 1 belong to player slot 0, entries 2 and 3 to slot 1.
int32_t ai_AttackPositions[4][3];
// Zero until the positions have been placed once; from then on they ease toward their goals
// instead of jumping.
int32_t ai_AttackPositionsSet;

// ---- set-up -------------------------------------------------------------------------

void ai_SetupEnemyType(ActorRecord* actor)
{
    if (!actor)
        return;
    // Found before the model and body are looked at; either of those may be absent, and the
    // actor's own fields are still set.
    const SetupRow& r = RowOf(actor->type);
    ModelInstance* model = ModelOf(actor);
    BodyRecord* body = body_OfActor(actor);
    if (model) {
        for (int k = 0; k < 3; ++k)
            model->scale[k] = r.size[k];
        // The model takes the margin negated, so 120 in the table becomes -120 here.
        model->radius = -r.viewMargin;
        if (r.flags & M2)
            model->displayFlags |= 0x2;
        if (r.flags & M8)
            model->displayFlags |= 0x8;
        if (r.flags & M10)
            model->displayFlags |= 0x10;
    }
    actor->collisionRadius = r.radius;
    // The cast drops const: actors of the same type share one list, so a write through this
    // pointer would change it for all of them.
    actor->collisionEntries = (uint8_t*)r.spheres;
    actor->collisionCount = r.count;
    actor->behaviourC = BehaviourTable[r.brain];
    if (body) {
        body->radius = r.radius;
        body->height = r.height;
        body->mass = r.push;
        if (r.flags & FB)
            body->flags |= BODY_BIG_CREATURE;
    }
    // Takes the first axis alone. For type 22, sized 3377, 2895, 3377, the reach scale is 3377.
    actor->reachScale = r.size[0];
    actor->comboTable = BlockDecisionTable;
    actor_SetJumpDefaults(actor);
    actor->launchExtra = -7404;
    // Set after actor_SetJumpDefaults, so these values stand whatever that call has written.
    if (actor->type == 9) {
        actor->fallSpeed = 179;
        actor->walkJumpSpeed = 192;
    } else if (actor->type == 75 || actor->type == 78) {
        actor->fallSpeed = 61;
    }
    // The floor shadow the loader spawns: the size a player's has.
    actor->auraTime = 48;
    if (r.flags & FA)
        actor->flags |= 0x2000;
    if (r.flags & FZ)
        hitzone_SetFlags(actor->slot, 0, 0x1000);
    if (r.zoneValue)
        hitzone_SetValue(actor->slot, 0, r.zoneValue);
    // Happens once per arming: the first type 46 set up in level 2 outside a 0x400 camera zone
    // uses up EnemySetupArm. The 0x80 bit it gets is the one that makes group attackers stop when
    // their target carries it.
    if (actor->type == 46 && LevelId == 2 && !(camera_CurrentZoneFlags() & 0x400) && EnemySetupArm) {
        actor->flags2 |= 0x80;
        if (model)
            model->displayFlags |= 0x10;
        EnemySetupArm = 0;
    }
}

// ---- group attacks ------------------------------------------------------------------

AiGroupRecord* ai_TakeGroupRecord(int32_t slot)
{
    // One record per actor slot; a slot outside the table gets null, which ai_ScriptGroupAttack
    // answers by returning 0.
    if (slot < 0 || slot >= AI_GROUP_RECORDS)
        return nullptr;
    AiGroupRecord* r = &ai_GroupRecords[slot];
    // A record still on this frame's group list keeps its place there (the
    // list is rebuilt every frame): clearing its link would cut the list.
    const bool listed = InList(r);
    // Saved before the wipe, because assigning an empty record clears the link too.
    AiGroupRecord* link = r->link;
    *r = AiGroupRecord{};
    if (listed)
        r->link = link;
    return r;
}

void ai_JoinGroupAttack(AiGroupRecord* record)
{
    // A record joins once a frame: appended twice it would close the list
    // on itself.
    if (record && !InList(record))
        list_Append(&ai_GroupList, record);
}

void ai_ClearGroupList()
{
    // Needed before each round of ai_CoordinateGroupAttack. With three attackers left on the count
    // from the last round, the best one of the new round would get rank 4 and hold back.
    ai_GroupHandled[0] = ai_GroupHandled[1] = 0;
    list_Init(&ai_GroupList);
}

// Returns 1 if the value is held by any slot, not just the caller's, and stores nothing then.
// Otherwise it records the value for the slot and returns 0. Only the low byte is compared, and
// after a reset the zeros in the table make 0 count as a repeat.
int32_t ai_PickNoRepeat(int32_t value, int32_t slot)
{
    for (uint8_t last : ai_LastAttacks)
        if (last == (uint8_t)value)
            return 1;
    if (slot >= 0 && slot < AI_GROUP_RECORDS)
        ai_LastAttacks[slot] = (uint8_t)value;
    return 0;
}

void ai_ResetGroupAttack()
{
    // Wiping the records also clears their links, so the list is emptied below as well; otherwise
    // its head could still point at a record that no longer leads on.
    for (AiGroupRecord& r : ai_GroupRecords)
        r = AiGroupRecord{};
    std::memset(ai_LastAttacks, 0, sizeof ai_LastAttacks);
    list_Init(&ai_GroupList);
}

// The first parameter chooses the target. A nonzero second one plays that move at once, outside
// the group; zero puts the enemy in the group for this frame. Returns 1 when a move started or the
// enemy joined, else 0.
int32_t ai_ScriptGroupAttack(AiBrain* brain, const int32_t* params)
{
    ActorRecord* a = brain ? brain->actor : nullptr;
    if (!a || !params)
        return 0;
    ai_SelectTarget(a, params[0]);
    ActorRecord* t = a->opponent;
    if (!t)
        return 0;
    if (t->flags2 & 0x80) {
        ai_Stop(a, 25);
        return 0;
    }
    if (params[1] != 0) {
        MoveRecord* m = AiMove(a, params[1]);
        if (!m)
            return 0;
        // Leaving the group drops the record, so a later join takes a wiped one and has its score
        // worked out afresh.
        brain->groupRecord = nullptr;
        Face(a, t);
        if (HiddenFromAttack(a))
            return 0;
        MarkShotMove(m);
        if (!anim_PlayIfBelowLevel(a, m, 25))
            return 0;
        a->flags &= ~0x20u;
        return 1;
    }
    // Taken once and then kept in the brain. Taking it on every call would wipe the score and the
    // refresh time.
    if (!brain->groupRecord)
        brain->groupRecord = ai_TakeGroupRecord(a->slot);
    AiGroupRecord* r = (AiGroupRecord*)brain->groupRecord;
    if (!r)
        return 0;
    // A new record has a refresh time of 0, so it is filled as soon as the clock is above 0. After
    // that the score holds for 0x7800 ticks, unless the target has flag 0x100, which renews it on
    // each call. In between, the points added for attacks made stay in it.
    if (GameClock > r->refreshTime || (t->flags & 0x100)) {
        r->refreshTime = GameClock + 0x7800;
        // The difference of the two angles is taken as it stands.
        const int32_t turn = actor_GetHeading(t) - actor_HeadingTo(t, a);
        const int32_t behind = turn > 1024 || turn < -1024 ? 4 : 0;
        // The lowest score goes first. At distance 800 the base is 50, and an attacker outside the
        // 1024 either way scores 54. From distance 4096 the score is at least 256 and the attacker
        // gets no turn.
        r->score = (int16_t)(behind + actor_Distance(a, t) / 16);
        r->attacker = a;
    }
    ai_JoinGroupAttack(r);
    return 1;
}

// Moves the attack positions, gives each listed attacker its nearest one, then runs the attackers
// in order of score. The order matters because ai_GroupAttackBehaviour ranks them by when they are
// called.
void ai_CoordinateGroupAttack()
{
    for (int32_t i = 0; i < 4; ++i) {
        ActorRecord* p = &actor_Slots[i / 2];
        const BodyRecord* b = body_OfActor(p);
        int32_t at[3] = {0, 0, 0};
        if (b) {
            // Two points per player, 256 to either side and offset by -85, turned by the player's
            // heading. Sine and cosine carry 12 fraction bits, hence the shift: with sine 0 and
            // cosine 4096 the offset stays 256, -85.
            const int32_t x = (i & 1) ? -256 : 256, z = -85;
            const int32_t h = b->angles[1];
            const int64_t s = math_Sin(h), c = math_Cos(h);
            at[0] = wrap_Add32(b->positionInt.x, (int32_t)((x * c + z * s) >> 12));
            at[1] = b->positionInt.y;
            at[2] = wrap_Add32(b->positionInt.z, (int32_t)((z * c - x * s) >> 12));
        }
        for (int k = 0; k < 3; ++k) {
            // The first time through, the position jumps to its goal, which leaves a difference of
            // 0 below. The flag is raised after the loop, so all four positions get this start.
            if (!ai_AttackPositionsSet)
                ai_AttackPositions[i][k] = at[k];
            const int16_t diff = wrap_To16(wrap_Sub32(at[k], ai_AttackPositions[i][k]));
            // Closes a sixteenth of the gap per call: 160 moves it by 10. The shift rounds down,
            // so a gap of 1 to 15 gives no step, while a negative gap still gives -1 and closes
            // fully.
            ai_AttackPositions[i][k] = wrap_Add32(ai_AttackPositions[i][k], diff >> 4);
        }
    }
    ai_AttackPositionsSet = 1;

    for (AiGroupRecord* r = (AiGroupRecord*)ai_GroupList.head; r; r = r->link) {
        r->done = 0;
        ActorRecord* a = r->attacker;
        if (!a)
            continue;
        // Both marks last for one round; rank 3 sets them again in ai_GroupAttackBehaviour if the
        // enemy is still circling.
        a->flags &= ~0x400000u;
        a->target = nullptr;
        int32_t at[3];
        BodyPoint(a, at);
        int64_t best = -1;
        for (int16_t i = 0; i < 4; ++i) {
            const int64_t d = DistanceSq(at, ai_AttackPositions[i]);
            // A best of -1 means none measured yet. On a tie the lower index stays.
            if (best < 0 || d < best) {
                best = d;
                r->position = i;
            }
        }
    }
    // Picks the lowest open score afresh on each pass instead of sorting, since a turn may raise a
    // score. On a tie the record nearer the list head goes first.
    for (;;) {
        AiGroupRecord* next = nullptr;
        for (AiGroupRecord* r = (AiGroupRecord*)ai_GroupList.head; r; r = r->link)
            if (!r->done && r->score < 256 && (!next || r->score < next->score))
                next = r;
        if (!next)
            break;
        // Marked before the attacker is tested, so a record without one is not picked again and
        // the loop comes to an end.
        next->done = 1;
        ActorRecord* a = next->attacker;
        if (!a)
            continue;
        if (a->opponent && (a->opponent->flags2 & 0x80))
            ai_Stop(a, 25);
        else
            ai_GroupAttackBehaviour(next);
    }
}

namespace {

// The other player when it plays, else a stop facing the target.
void GoForOther(ActorRecord* a, ActorRecord* t)
{
    // The caller has made sure that t is one of the two players, so the other one is simply the
    // other slot.
    ActorRecord* other = &actor_Slots[t == &actor_Slots[0] ? 1 : 0];
    if (Playing(other)) {
        a->opponent = other;
        ai_Approach(a, 2, 256);
        return;
    }
    ai_Stop(a, 22);
    Face(a, t);
}

// One turn for an attacker allowed to strike: close in, else carry on a running sequence, else
// wait out the delay, else choose a new attack. Each stage returns, so at most one of them acts
// per call.
void CloseAttack(AiGroupRecord* r, AiBrain* brain, ActorRecord* a, ActorRecord* t, int32_t d, int32_t walk,
                 int32_t reach)
{
    // Strikes from three quarters of the reach, in whole numbers: 192 for a reach of 256, 345 for
    // 460.
    if ((int64_t)d * 4 > (int64_t)reach * 3) {
        ai_Approach(a, walk, 256);
        return;
    }
    const uint8_t* data = (const uint8_t*)a->aiData;
    if (brain->sequenceActive) {
        const int32_t e = ai_SequenceElement(data, brain->sequenceEntry, brain->sequencePosition);
        MoveRecord* m = e ? AiMove(a, e) : nullptr;
        // An element past the move table ends the sequence as its end does.
        if (!m) {
            // The added point lets an attacker with an equal score go ahead until the next
            // refresh.
            brain->sequenceActive = brain->sequenceEntry = brain->sequencePosition = 0;
            r->score = (int16_t)(r->score + 1);
            return;
        }
        actor_TurnToward(a, actor_HeadingTo(a, t), 4);
        MarkShotMove(m);
        // Must follow MarkShotMove, which may have written 1 into the same bytes.
        if (e == 4)
            SetSlot(m, 6);
        // The position advances only when the move starts, so a refused element is tried again on
        // the next turn.
        if (anim_PlayIfPriorityAbove(a, m)) {
            if (a->type == 9)
                brain->counters[3] = wrap_Add32(brain->counters[3], 1);
            a->flags &= ~0x20u;
            brain->sequencePosition += 1;
            if (e == 4) {
                actor_Launch(a, a->fallSpeed, 1024);
                actor_Lift(a, 0);
            }
        }
        return;
    }
    // Falls by 1 a turn, or by 3 while the target is in one of the listed moves. A delay of 30
    // goes below zero after 31 turns, or after 11.
    brain->attackDelay = wrap_Sub32(brain->attackDelay, 1);
    const int32_t tm = t->currentMove;
    if (tm == 0 || tm == 1 || tm == 19 || tm == 20 || tm == 21)
        brain->attackDelay = wrap_Sub32(brain->attackDelay, 2);
    // Tested after the countdown, so the delay keeps running while the enemy is hidden.
    if (HiddenFromAttack(a))
        return;
    if ((a->type == 9 || a->type == 43) && a->staggerMeter > 200) {
        a->flags |= 0x20u;
        return;
    }
    // Still waiting: stand in move 0, 20 or 19. Flag 0x8000 overrides the rest, and 19 needs
    // health below a quarter, so below 25 of 100. ai_Move is called directly because AiMove would
    // add the base to numbers above 7.
    if (brain->attackDelay >= 0) {
        int32_t guard = 0;
        if (a->flags & 0x8000)
            guard = 0;
        else if (a->flags & 0x400000)
            guard = 20;
        else if (game_GetHealth(a->statRow) < game_GetMaxHealth(a->statRow) / 4)
            guard = 19;
        if (MoveRecord* m = ai_Move(a, guard))
            anim_PlayIfBelowLevel(a, m, 22);
        return;
    }
    const int64_t pick = ai_RandomPick(data, 12);
    // Comes to pick times setting over 4: a pick of 100 with setting 1 gives 25. It is set before
    // the move is tried, so a refused move costs a new wait.
    brain->attackDelay = (int32_t)(pick * 2 * ai_AttackDelaySetting() * 512 / 4096);
    int32_t attack = ai_RandomPick(data, 2);
    // One redraw at most. The second pick stands even if it repeats too, and it is not recorded.
    if (ai_PickNoRepeat(attack, a->slot))
        attack = ai_RandomPick(data, 2);
    // Zero stands for a sequence instead of a single move. Its first element is played below, so
    // the stored position already names the second.
    if (attack == 0) {
        brain->sequenceEntry = ai_RandomPick(data, 14);
        brain->sequencePosition = 0;
        attack = ai_SequenceElement(data, brain->sequenceEntry, 0);
        brain->sequencePosition = 1;
        brain->sequenceActive = 1;
    }
    MoveRecord* m = AiMove(a, attack);
    if (!m)
        return;
    Face(a, t);
    MarkShotMove(m);
    if (anim_PlayIfBelowLevel(a, m, 25)) {
        r->score = (int16_t)(r->score + 1);
        a->flags &= ~0x20u;
    }
}

}  // namespace

void ai_GroupAttackBehaviour(AiGroupRecord* record)
{
    ActorRecord* a = record ? record->attacker : nullptr;
    AiBrain* brain = a ? (AiBrain*)a->brain : nullptr;
    ActorRecord* t = a ? a->opponent : nullptr;
    // The player test also keeps the slot within the two counters of ai_GroupHandled.
    if (!brain || !IsPlayer(t))
        return;
    // Starts at 1 for each player. An attacker with flag 0x8000 strikes at any rank but still
    // takes up a number.
    const int32_t rank = ++ai_GroupHandled[t->slot];
    const int32_t d = actor_Distance(a, t);
    // 307.2: beyond it the attacker runs.
    int32_t walk = (t->flags & 0x100) || (int64_t)d * 5 > 1536 ? 2 : 1;
    if (walk == 1 && (a->flags & 0x400000) && !(a->flags & 0x8000))
        walk = 26;
    // Against the player driving the tank the reach grows to 460; a negative driver slot means
    // nobody drives.
    const int32_t reach = ai_TankDriverSlot >= 0 && ai_TankDriverSlot == t->slot ? 460 : 256;
    if (rank <= 2 || (a->flags & 0x8000)) {
        CloseAttack(record, brain, a, t, d, walk, reach);
        return;
    }
    // The fourth holds a ring: it comes closer beyond 512, plays move 21 facing the target inside
    // 256, and starts nothing new in between.
    if (rank == 4) {
        if (d > 512) {
            ai_Approach(a, walk, 256);
        } else if (d < 256) {
            if (MoveRecord* m = ai_Move(a, 21))
                anim_PlayIfBelowLevel(a, m, 22);
            Face(a, t);
            a->flags |= 0x20u;
        }
        return;
    }
    if (rank == 3) {
        if (d >= 384) {
            ai_Approach(a, walk, 256);
            return;
        }
        a->flags |= 0x400000u;
        a->target = t;
        // The mask keeps the index within the four positions.
        const int32_t* spot = ai_AttackPositions[record->position & 3];
        int32_t at[3];
        BodyPoint(a, at);
        // Within 85 of the position no walk is asked for. There, or when ai_WalkToPoint returns
        // nonzero, the third falls through and turns to the other player.
        if (DistanceSq(at, spot) > 85 * 85 && !ai_WalkToPoint(a, 26, spot, 32))
            return;
    }
    // Reached by ranks 5 and up, and by a third that is done with its walk.
    GoForOther(a, t);
}
