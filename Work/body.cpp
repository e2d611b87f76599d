/*
 * Owns the table of physics bodies and the calls through which actors read and change their place,
 * heading and speed. An actor reaches its body through the links of its object record, so nearly
 * every call here first looks the body up and gives a neutral answer when there is none. Setters
 * write the float position, angles and input speed; the integer copies and the pose in the object
 * record follow later, or at once where a setter pushes them itself. Once a frame
 * actor_UpdateBodies rebuilds colliders, lets bodies think, moves them and publishes the resulting
 * poses.
 */
#include "body.h"

#include <cmath>
#include <cstring>

#include "ai.h"
#include "anim.h"
#include "camera.h"
#include "body_sweep.h"
#include "collide.h"
#include "game.h"
#include "host/registry.h"
#include "host/save.h"
#include "hitzone.h"
#include "level.h"
#include "levelfile.h"
#include "maths.h"
#include "matrix.h"
#include "model.h"
#include "vehicle.h"

BodyRecord body_Table[BODY_SLOTS];
// Zero-filled at start, and actor_Distance takes any entry of 0 or more as known, so
// actor_ResetDistanceCache has to run before the first distance is asked for.
float DistanceCache[BODY_SLOTS][BODY_SLOTS];
int32_t body_ColliderCount;

namespace {

// Takes any record whose first member is its object pointer, as BodyRecord's is; the void pointer
// is read as a pointer to that member.
BodyRecord* bodyOf(void* record)
{
    ObjectRecord* o = record ? *(ObjectRecord**)record : nullptr;
    return o ? (BodyRecord*)o->links[LINK_BODY] : nullptr;
}

ActorRecord* actorOf(const BodyRecord* b)
{
    return b && b->object ? (ActorRecord*)b->object->links[LINK_ACTOR] : nullptr;
}

// The heading setters obey the lock only while the level is live.
bool headingLocked(const BodyRecord* b) { return LevelLive && (b->flags & BODY_HEADING_LOCKED); }

// d wrapped to -2048..2047.
int32_t wrapAngle(int32_t d) { return ((d & 4095) ^ 2048) - 2048; }

void copyPose(BodyRecord* b, const int32_t* angles)
{
    // The angles are a parameter because actor_PostMove may publish the aim angles instead of the
    // body's own. A body taken without an object has nowhere to copy to.
    if (b->object)
        actor_SyncObjectPosition(b->object->index, angles, &b->position);
}

// A negative index means the first free slot; any other index names its slot outright, even one
// already in use, so each object index keeps its own body.
BodyRecord* chooseBody(int32_t index)
{
    if (index >= BODY_SLOTS)
        return nullptr;
    if (index >= 0) {
        BodyRecord* b = &body_Table[index];
        if (b->slot == -1)
            b->slot = index;
        return b;
    }
    for (int32_t i = 0; i < BODY_SLOTS; ++i)
        if (body_Table[i].slot == -1) {
            body_Table[i].slot = i;
            return &body_Table[i];
        }
    return nullptr;
}

// The body chosen, its collider freed and its state of the last level
// cleared.
BodyRecord* takeBody(int32_t index)
{
    BodyRecord* b = chooseBody(index);
    if (!b)
        return nullptr;
    // The slot may be one still in use, so its collider is freed before the body is handed out
    // again. Position, angles, radius and mass are left as they were.
    actor_FreeMeshCollider(b);
    b->flags = 0;
    b->hitPolygon = nullptr;
    b->bobTimer = 0;
    b->engineFactor = 0;
    b->modeTimer = 0;
    std::memset(b->modeVector, 0, sizeof b->modeVector);
    return b;
}

} // namespace

const int16_t* body_ColliderFaces(const MeshCollider* c, int32_t* count, int32_t* vertexCount)
{
    *count = 0;
    *vertexCount = 0;
    if (!c || !c->mesh || !c->vertices || !c->normals)
        return nullptr;
    // The mesh holds its face table as a registry index, not a pointer, and the lookup may yield
    // null. Both counts are still 0 on that path, so a caller looping over them does nothing.
    const int16_t* faces = (const int16_t*)host_IndexToPointer(c->mesh->faces, REG_MODEL_POLYGONS);
    if (!faces)
        return nullptr;
    *count = c->mesh->faceCount;
    *vertexCount = 3 * c->mesh->vertexCount;
    return faces;
}

bool body_FaceInside(const int16_t face[4], int32_t vertexCount)
{
    // The 0x7fff of a triangle is a marker, not an index, and has to be left out of the range
    // test, which it could fail. Indices are signed, so negative ones are refused too.
    const int corners = face[3] == 0x7fff ? 3 : 4;
    for (int k = 0; k < corners; ++k)
        if (face[k] < 0 || face[k] >= vertexCount)
            return false;
    return true;
}

// ---- slots ---------------------------------------------------------------------------

void actor_InitBodies(int32_t first)
{
    for (int32_t i = first < 0 ? 0 : first; i < BODY_SLOTS; ++i) {
        BodyRecord& b = body_Table[i];
        std::memset(&b, 0, sizeof b);
        // Set after the clearing, since 0 would name a real slot and the body would count as in
        // use.
        b.slot = -1;
        // Seven letters and the terminator fill the 8-byte name exactly.
        std::memcpy(b.name, "PHYSICS", 8);
        b.radius = 54;
        b.mass = 2048;
        b.height = 220;
    }
    body_ColliderCount = 0;
}

BodyRecord* actor_AttachBody(ObjectRecord* object)
{
    if (!object)
        return nullptr;
    BodyRecord* b = takeBody(object->index);
    if (!b)
        return nullptr;
    // Linking comes before the pose copy, because copyPose does nothing for a body without an
    // object.
    actor_AttachObject(object, b, LINK_BODY);
    copyPose(b, b->angles);
    b->maxDrop = 65536;
    return b;
}

BodyRecord* actor_TakeBody(int32_t index)
{
    return takeBody(index);
}

void actor_ResetBody(int32_t n)
{
    if (n < 0 || n >= BODY_SLOTS)
        return;
    BodyRecord* b = &body_Table[n];
    // Clears bits 0 to 5 (the pose-copy flag and its source index), the thought, on-floor, pushed
    // and ledge flags, and 0x20000. BODY_HEADING_LOCKED and the lasting traits such as BODY_FLIES
    // stay set.
    b->flags &= ~(0x3fu | 0x4000u | 0x10000u | 0x20000u | 0x80000u | 0x100000u);
    b->moveMode = 0;
    const float p[3] = {b->position.x, b->position.y, b->position.z};
    // The probe starts from the present position, so the body lands on the ground found there; x
    // and z do not change.
    b->position.y = (float)collide_GroundProbeF(p, nullptr, b, 0);
    if (ActorRecord* a = actorOf(b))
        a->flags &= ~ACTOR_AIRBORNE;
    b->groundBody = nullptr;
    b->freeMoves = 0;
    b->wallPushTime = 0;
    b->contactTime = 0;
    b->fallBackTime = 0;
    b->ledgeState = 0;
    b->ridden = nullptr;
    b->splashGuard = 0;
    b->airVelocity = FloatVector{};
    // Runs after the new height is set, so that the object record receives the grounded pose.
    actor_PostMove(b);
    // The level-10 spinning blades of a two-player game keep their spin.
    const bool keepBlades = LevelId == 10 && game_Record.PlayerCount == 2;
    // This covers the whole table, not just body n: resetting one body also stops the mode timers
    // of the others.
    for (int32_t i = 0; i < BODY_SLOTS; ++i) {
        const ActorRecord* a = actorOf(&body_Table[i]);
        if (!(keepBlades && a && a->type == 76))
            body_Table[i].modeTimer = 0;
    }
}

void actor_ResetDistanceCache()
{
    for (auto& row : DistanceCache)
        for (float& d : row)
            d = -1.0f;
}

// ---- readers -------------------------------------------------------------------------

int32_t* actor_GetPosition(ActorRecord* actor)
{
    // Points into the body itself, so the values change with each actor_SyncBodyInts. Writing
    // through it does not move the body, as the next sync overwrites it from the float position.
    BodyRecord* b = body_OfActor(actor);
    return b ? reinterpret_cast<int32_t*>(&b->positionInt) : nullptr;
}

int32_t actor_Distance(ActorRecord* a, ActorRecord* b)
{
    if (!a || !b || a->slot < 0 || b->slot < 0 || a->slot >= BODY_SLOTS || b->slot >= BODY_SLOTS)
        return -1;
    const BodyRecord* p = body_OfActor(a);
    const BodyRecord* q = body_OfActor(b);
    if (!p || !q)
        return -1;
    // Only the half of the table with the lower slot first is used, so the order of the two actors
    // does not matter.
    const int32_t i = a->slot < b->slot ? a->slot : b->slot, j = a->slot < b->slot ? b->slot : a->slot;
    if (DistanceCache[i][j] >= 0.0f)
        return math_TruncF(DistanceCache[i][j]);
    // Far-apart actors must not overflow the sum of squares: 128 bits hold it.
    const int64_t d[3] = {(int64_t)q->positionInt.x - p->positionInt.x, (int64_t)q->positionInt.y - p->positionInt.y,
                          (int64_t)q->positionInt.z - p->positionInt.z};
    unsigned __int128 sum = 0;
    for (int64_t v : d)
        sum += (unsigned __int128)((__int128)v * v);
    // The double root is only an estimate, since a double cannot hold every such sum exactly. The
    // two loops then settle r on the whole root rounded down: differences of 1, 1 and 1 give a sum
    // of 3 and a distance of 1.
    uint64_t r = (uint64_t)std::sqrt((double)sum);
    while (r > 0 && (unsigned __int128)r * r > sum)
        --r;
    while ((unsigned __int128)(r + 1) * (r + 1) <= sum)
        ++r;
    // Each axis can differ by almost 2^32, so the root may exceed 32 bits signed and is capped.
    return r > (uint64_t)INT32_MAX ? INT32_MAX : (int32_t)r;
}

int32_t actor_HeadingTo(ActorRecord* a, ActorRecord* b)
{
    const BodyRecord* p = body_OfActor(a);
    const BodyRecord* q = body_OfActor(b);
    if (!p || !q)
        return 0;
    // The wrapping subtraction keeps far-apart coordinates from overflowing, and the mask brings
    // the result to 0..4095, a full turn being 4096. The 0 returned for a missing body looks the
    // same as a real heading of 0.
    return math_Atan2(wrap_Sub32(q->positionInt.x, p->positionInt.x), wrap_Sub32(q->positionInt.z, p->positionInt.z)) &
           4095;
}

int32_t actor_RelativeHeading(ActorRecord* a, ActorRecord* b)
{
    // The difference is not brought to the short way round: heading 100 with the target at 4000
    // gives -3900, where wrapAngle would give 196.
    return wrap_Sub32(actor_GetHeading(a), actor_HeadingTo(a, b));
}

int32_t actor_GetHeading(ActorRecord* actor)
{
    const BodyRecord* b = body_OfActor(actor);
    return b ? b->angles[1] : 0;
}

FloatVector* actor_GetMoveVector(ActorRecord* actor)
{
    BodyRecord* b = body_OfActor(actor);
    return b ? &b->moveVector : nullptr;
}

uint8_t* actor_GetFloorPolygon(ActorRecord* actor)
{
    BodyRecord* b = body_OfActor(actor);
    // Gives the polygon stood on, not the body's floorPolygon, which belongs to the last probe.
    return b ? b->groundPolygon : nullptr;
}

namespace {
// The nearest live actor of slots 2..19 of the placement kind, or null.
ActorRecord* nearestOfKind(ActorRecord* actor, int32_t kind, int32_t* distance)
{
    ActorRecord* best = nullptr;
    *distance = 131070;
    for (int32_t s = 2; s < BODY_SLOTS; ++s) {
        ActorRecord* other = &actor_Slots[s];
        if (other == actor || !body_Live(body_Table[s]) || !other->brain || ai_BrainKind(other->brain) != kind)
            continue;
        int32_t d = actor_Distance(actor, other);
        // The strict comparison lets the lower slot win a tie, and leaves out anything 131070 or
        // farther away.
        if (d < *distance) {
            *distance = d;
            best = other;
        }
    }
    return best;
}
} // namespace

int32_t actor_NearestOfKind(ActorRecord* actor, int32_t kind)
{
    int32_t d;
    nearestOfKind(actor, kind, &d);
    return d;
}

BodyRecord* actor_FindNearestOfKind(ActorRecord* actor, int32_t kind)
{
    int32_t d;
    ActorRecord* a = nearestOfKind(actor, kind, &d);
    // The lower bound also turns away the -1 that actor_Distance gives when a body or slot is
    // lacking.
    return a && d >= 1 && d <= 8191 ? body_OfActor(a) : nullptr;
}

// Picks the nearest living target within range, height and angle. Distance and facing are taken
// from self, but height and direction are measured from the given point. With playersOnly the
// search covers slots 0 and 1; otherwise it covers the later slots, and only those whose brain is
// of kind 2.
ActorRecord* actor_FindTargetInFront(const int32_t point[3], ActorRecord* self, int32_t range, int32_t maxAngle,
                                     int32_t maxHeight, int32_t playersOnly)
{
    const int32_t from = playersOnly ? 0 : 2, to = playersOnly ? 2 : ACTOR_SLOTS;
    ActorRecord* best = nullptr;
    int32_t bestDistance = INT32_MAX;
    for (int32_t s = from; s < to; ++s) {
        ActorRecord* t = &actor_Slots[s];
        if (t == self || !actor_Present(t) || game_GetHealth(t->statRow) <= 0)
            continue;
        if (!playersOnly && (!t->brain || ai_BrainKind(t->brain) != 2))
            continue;
        const BodyRecord* b = body_OfActor(t);
        if (!b)
            continue;
        int32_t d = actor_Distance(self, t);
        // The range counts in steps of 256 units: 4 admits distances up to 1023. The product is
        // taken in 64 bits so a large range cannot overflow.
        if ((int64_t)d >= (int64_t)range * 256)
            continue;
        int64_t dy = (int64_t)b->positionInt.y - point[1];
        if (dy < -(int64_t)maxHeight || dy > maxHeight)
            continue;
        int32_t toward = math_Atan2(wrap_Sub32(b->positionInt.x, point[0]), wrap_Sub32(b->positionInt.z, point[2]));
        // Signed offset from self's heading by the short way: a target at 4000 seen from heading
        // 100 is -196, not 3900. A maxAngle of 512 thus allows 45 degrees to either side.
        int32_t off = wrapAngle(wrap_Sub32(toward, actor_GetHeading(self)));
        if ((off < 0 ? -off : off) >= maxAngle)
            continue;
        // Targets 16 units away or nearer are passed over, and with them the -1 of a failed
        // distance.
        if (d > 16 && d < bestDistance) {
            bestDistance = d;
            best = t;
        }
    }
    return best;
}

// Meant to be called repeatedly with the same mask: each call returns one more body and marks it,
// until null ends the walk. Actors that are skipped or outside get no bit, so they are tested
// again on the next call.
BodyRecord* actor_FindBodyInCube(const int32_t point[3], uint32_t* mask, int32_t halfSize)
{
    for (int32_t s = 0; s < ACTOR_SLOTS; ++s) {
        if (*mask & (1u << s))
            continue;
        ActorRecord* a = &actor_Slots[s];
        if (!actor_Present(a) || a->type == 72 || (s < 2 && (a->flags & ACTOR_OUT_OF_PLAY)))
            continue;
        BodyRecord* b = body_OfActor(a);
        if (!b)
            continue;
        const int32_t p[3] = {b->positionInt.x, b->positionInt.y, b->positionInt.z};
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            int64_t d = (int64_t)p[k] - point[k];
            // The faces of the cube count as inside, and the 64-bit difference holds for
            // coordinates at opposite ends of the range.
            if (d < -(int64_t)halfSize || d > halfSize)
                inside = false;
        }
        if (inside) {
            *mask |= 1u << s;
            return b;
        }
    }
    return nullptr;
}

const int32_t* actor_DebugZonePosition(BodyRecord* body)
{
    if (!body || !LevelLive || !save_Options.aiDebugMode || body->slot < 0)
        return nullptr;
    ModelPart* zone = hitzone_Get(body->slot, 8);
    if (!zone)
        zone = hitzone_Get(body->slot, 0);
    return zone ? zone->worldPosition : nullptr;
}

// ---- writers -------------------------------------------------------------------------

void actor_SetPosition(ActorRecord* actor, int32_t x, int32_t y, int32_t z)
{
    BodyRecord* b = body_OfActor(actor);
    if (!b)
        return;
    b->position = FloatVector{(float)x, (float)y, (float)z};
    // The previous position moves along, so the jump does not look like a stretch travelled in one
    // frame.
    b->prevPosition = b->position;
    // Done at once because distances and headings are worked out from the integer position, which
    // would otherwise still show the old place.
    actor_SyncBodyInts(b);
    copyPose(b, b->angles);
}

void actor_SetHeading(ActorRecord* actor, int32_t heading)
{
    BodyRecord* b = body_OfActor(actor);
    if (b && !headingLocked(b))
        b->angles[1] = heading;
}

void actor_TurnBy(void* record, int32_t angle)
{
    BodyRecord* b = bodyOf(record);
    if (!b || headingLocked(b))
        return;
    // Kept within one turn: 4000 turned by 200 becomes 104.
    b->angles[1] = wrap_Add32(b->angles[1], angle) & 4095;
    b->flags |= BODY_TURNED;
    actor_SyncBodyInts(b);
    copyPose(b, b->angles);
}

void actor_FaceActor(ActorRecord* a, ActorRecord* b)
{
    BodyRecord* p = body_OfActor(a);
    if (p && !headingLocked(p))
        p->angles[1] = actor_HeadingTo(a, b);
}

void actor_SetAimHeading(ActorRecord* a, ActorRecord* b)
{
    // Changes only the aim angles, so the heading lock is not asked; actor_PostMove shows them
    // while the actor holds its aim pose.
    if (BodyRecord* p = body_OfActor(a))
        p->aimAngles[1] = actor_HeadingTo(a, b);
}

void actor_StopMotion(void* record)
{
    // Clears the speed the body gives itself; airVelocity and the current moveVector are
    // untouched.
    if (BodyRecord* b = bodyOf(record))
        b->inputSpeed = FloatVector{};
}

void actor_SetLocalSpeed(ActorRecord* actor, float x, float y, float z)
{
    if (BodyRecord* b = body_OfActor(actor))
        b->inputSpeed = FloatVector{x, y, z};
}

void actor_SetMoveSpeed(ActorRecord* actor, int32_t speed, int32_t brake)
{
    BodyRecord* b = body_OfActor(actor);
    if (!b)
        return;
    b->inputSpeed.z = (float)speed;
    // Sideways speed is dropped so the body goes straight ahead, while the vertical part is kept.
    b->inputSpeed.x = 0.0f;
    b->brakeStep = brake < 0 ? 0.0f : (float)brake;
}

void actor_SwapSpeeds(ActorRecord* actor)
{
    BodyRecord* b = body_OfActor(actor);
    if (!b)
        return;
    const float x = b->inputSpeed.x;
    b->inputSpeed.x = b->inputSpeed.z;
    // Only the old sideways speed loses its fraction on the way: 2.7 sideways becomes 2 forward,
    // whereas the forward speed crosses over unchanged.
    b->inputSpeed.z = (float)math_TruncF(x);
}

void actor_PushSpeed(ActorRecord* actor, int32_t speed, int32_t brake, int32_t away)
{
    BodyRecord* b = body_OfActor(actor);
    if (!b || headingLocked(b))
        return;
    // Zero turns the actor to its opponent and adds to the forward speed; any other value backs it
    // off along its present heading without turning. Both add to the speed already there, so
    // repeated pushes build up.
    if (away == 0) {
        b->angles[1] = actor_HeadingTo(actor, actor->opponent);
        b->inputSpeed.z += (float)speed;
    } else {
        b->inputSpeed.z -= (float)speed;
    }
    b->brakeStep = brake < 0 ? 0.0f : (float)brake;
}

void actor_Lift(ActorRecord* actor, int32_t dy)
{
    BodyRecord* b = body_OfActor(actor);
    if (!b || !actor_Present(actor) || (actor->flags & ACTOR_BOSS))
        return;
    const int32_t n = actor->object->index;
    actor_GetObjectPositionF(n, &b->position, &b->prevPosition);
    const ModelInstance* m = (const ModelInstance*)actor->object->links[LINK_MODEL];
    // While the model is drawn, the height comes from hit zone 0 and dy is ignored; dy counts only
    // when there is no such zone to read.
    const ModelPart* zone = m && (m->displayFlags & MODEL_DRAWN) ? hitzone_Get(actor->slot, 0) : nullptr;
    if (zone)
        b->position.y = (float)zone->worldPosition[1];
    else
        b->position.y += (float)dy;
    copyPose(b, b->angles);
}

namespace {
// The turning rules the two steering writers share: nothing while the
// heading is held still by the level.
bool steeringHeld(const BodyRecord* b)
{
    // Besides the lock, this holds bodies that copy another's pose, those marked BODY_NO_SNAP and
    // those in hover mode.
    return LevelLive && ((b->flags & (BODY_HEADING_LOCKED | BODY_NO_SNAP | BODY_COPY_POSE)) || b->moveMode == 1);
}
} // namespace

void actor_TurnToward(ActorRecord* actor, int32_t heading, int32_t divisor)
{
    BodyRecord* b = body_OfActor(actor);
    // A body without forward speed does not turn here; actor_SteerToward has no such condition.
    if (!b || steeringHeld(b) || b->inputSpeed.z == 0.0f || anim_InCancelWindow(actor))
        return;
    // Present minus wanted heading, so the step is subtracted. From 100 toward 4000 this is 196;
    // with a divisor of 4 the step is 49 before FrameDelta scales it, taking the body down through
    // 0 by the short way. Whole division gives 0 once the gap is smaller than the divisor, so the
    // heading may settle just beside the target.
    const int32_t d = wrapAngle(wrap_Sub32(b->angles[1], heading));
    if (d == 0)
        return;
    // A divisor below 1 turns the whole way rather than divide by zero.
    const int32_t step = divisor < 1 ? d : d / divisor;
    b->angles[1] = wrap_Sub32(b->angles[1], math_MulFixed(step, FrameDelta));
    b->flags |= BODY_TURNED;
}

void actor_SeparatePlayers(int32_t n, const int32_t offset[3])
{
    if (n < 0 || n > 1)
        return;
    BodyRecord* self = body_OfActor(&actor_Slots[n]);
    // n ^ 1 swaps 0 and 1, which is why n is limited to the two players.
    BodyRecord* other = body_OfActor(&actor_Slots[n ^ 1]);
    if (!self || !other)
        return;
    // Uses the 16-bit angles, which are as fresh as the last actor_SyncBodyInts, not a heading set
    // since then.
    FixedVec3 angles{self->angles16[0], self->angles16[1], self->angles16[2], 0};
    TransformMatrix m{};
    math_MatrixFromAngles(&angles, &m);
    const FixedVec3L o{offset[0], offset[1], offset[2]};
    FixedVec3L turned{};
    math_RotateInt(&m, &o, &turned);
    // The offset is in player n's own frame: it is turned by that player's angles and added to
    // that position. Only the other player is moved.
    other->position = FloatVector{self->position.x + (float)turned.x, self->position.y + (float)turned.y,
                                  self->position.z + (float)turned.z};
    self->inputSpeed = FloatVector{};
    other->inputSpeed = FloatVector{};
    copyPose(self, self->angles);
    copyPose(other, other->angles);
}

void actor_SteerToward(ActorRecord* actor, int32_t heading, int32_t divisor)
{
    BodyRecord* b = body_OfActor(actor);
    if (!b || steeringHeld(b) || anim_InCancelWindow(actor) || (actor->flags & (ACTOR_HANGING | ACTOR_GRAB_LEDGE)))
        return;
    const int32_t d = wrapAngle(wrap_Sub32(b->angles[1], heading));
    if (d == 0)
        return;
    const int32_t size = d < 0 ? -d : d;
    int32_t step = 0;
    bool reach = false;
    // Homing bodies turn by a fixed amount at most, 12 for types 67 to 69 and 96 for the rest, and
    // take the heading exactly once the gap is within it.
    if (b->moveMode == 2 || b->moveMode == 3) {
        const int32_t most = actor->type >= 67 && actor->type <= 69 ? 12 : 96;
        if (size > most)
            step = d > 0 ? -most : most;
        else
            reach = true;
    } else if (!(b->flags & BODY_STEER_STEPS)) {
        // Only gaps of 64 to 1984 are eased: 1000 with a divisor of 8 gives a step of -125.
        // Smaller ones snap to the heading, and so do those within 64 of a half turn, making an
        // about-face immediate.
        if (size >= 64 && size <= 1984)
            step = divisor < 1 ? -d : -(d / divisor);
        else
            reach = true;
    } else {
        if (size > 8)
            step = d > 0 ? -8 : 8;
        else
            reach = true;
    }
    // Reaching sets the heading outright, so it does not hover around the target; only partial
    // steps are scaled by FrameDelta.
    if (reach)
        b->angles[1] = heading;
    else
        b->angles[1] = wrap_Add32(b->angles[1], math_MulFixed(step, FrameDelta));
    b->flags |= BODY_TURNED;
}

// ---- the frame -----------------------------------------------------------------------

void actor_UpdateBodies()
{
    if (!LevelLive)
        return;
    gte_PushMatrix();
    // Colliders are rebuilt before any body thinks or moves, so both passes work with this frame's
    // meshes.
    actor_UpdateMeshColliders();
    float height = 0.0f;
    // The height is the last ground of the player or players followed, the mean of both in mode 0;
    // it stays 0 in any other mode.
    switch (camera_GetMode()) {
    case 0: height = (body_Table[0].lastGround + body_Table[1].lastGround) / 2.0f; break;
    case 1: height = body_Table[0].lastGround; break;
    case 2: height = body_Table[1].lastGround; break;
    default: break;
    }
    actor_UpdateBoundaryPlanes(height, ViewPlanes[1], BoundaryPlanes);
    // The flags are cleared in a pass of their own. Clearing them inside the thinking loop would
    // wipe the mark of a body already thought for its rider, and it would think twice.
    for (BodyRecord& b : body_Table)
        if (body_Live(b))
            b.flags &= ~(BODY_THOUGHT | BODY_PUSHED | BODY_FRAME_FLAG);
    // A ridden body may have been thought already, for its rider.
    for (BodyRecord& b : body_Table)
        if (body_Live(b) && !(b.flags & BODY_THOUGHT))
            actor_Think(&b);
    // A pause stops only the moving, and only from live frame 2 on; thinking and the pose copy
    // still run.
    if (!((game_Record.OptionBits & OPTION_PAUSED) && LiveFrames >= 2))
        for (BodyRecord& b : body_Table)
            if (body_Live(b))
                actor_Move(&b);
    // Rider poses are copied after all bodies have moved and before actor_PostMove publishes the
    // poses.
    vehicle_CopyRiderPose(0);
    vehicle_CopyRiderPose(1);
    for (BodyRecord& b : body_Table)
        if (body_Live(b))
            actor_PostMove(&b);
    const FixedVec3L& p1 = body_Table[0].positionInt;
    const FixedVec3L& p2 = body_Table[1].positionInt;
    level_Data->player1Pos[0] = p1.x;
    level_Data->player1Pos[1] = p1.y;
    level_Data->player1Pos[2] = p1.z;
    level_Data->player2Pos[0] = p2.x;
    level_Data->player2Pos[1] = p2.y;
    level_Data->player2Pos[2] = p2.z;
    gte_PopMatrix();
    vehicle_StreetsEnding();
}

void actor_PostMove(BodyRecord* body)
{
    if (!body)
        return;
    ActorRecord* a = actorOf(body);
    // The lock-on turn is left out in the air, under either of two further actor flags, or with
    // the heading locked. Unlike headingLocked, this test heeds the lock even when the level is
    // not live.
    if (a && (a->flags & ACTOR_LOCKED_ON) && !(a->flags & (ACTOR_AIRBORNE | 0x100u | 0x400u)) &&
        !(body->flags & BODY_HEADING_LOCKED))
        body->angles[1] = actor_HeadingTo(a, a->target);
    // Compares the whole group of bits, so the aim angles are used only when the aim pose is set
    // and none of the others in the mask are.
    const bool aim = a && (a->flags & 0x80501u) == ACTOR_AIM_POSE;
    copyPose(body, aim ? body->aimAngles : body->angles);
    // From 512 above the ground the old value is kept, so a high jump or a drop over a deep gap
    // does not at once shift the height actor_UpdateBodies takes for the camera modes.
    if (body->position.y - body->groundHeight < 512.0f)
        body->lastGround = body->groundHeight;
}

void actor_SyncBodyInts(BodyRecord* body)
{
    if (!body)
        return;
    const float p[3] = {body->position.x, body->position.y, body->position.z};
    const float v[3] = {body->moveVector.x, body->moveVector.y, body->moveVector.z};
    int32_t* ints[3] = {&body->positionInt.x, &body->positionInt.y, &body->positionInt.z};
    for (int k = 0; k < 3; ++k) {
        body->angles16[k] = wrap_To16(body->angles[k]);
        *ints[k] = math_TruncF(p[k]);
        // The 16-bit copies keep just the low bits: a coordinate of 40000 is stored as -25536.
        // Readers that need the full range have to use positionInt.
        body->position16[k] = wrap_To16(*ints[k]);
        body->velocity16[k] = wrap_To16(math_TruncF(v[k]));
    }
}
