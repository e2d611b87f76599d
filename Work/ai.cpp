// The AI controller: the level's enemy placements, the brain pool with its
// free and two alternating active lists, the per-frame update, releases and
// resets, wakes, the scripted warp, the radar and the "enemy" command.
#include "ai.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actor.h"
#include "anim.h"
#include "body.h"
#include "camera.h"
#include "console.h"
#include "effects.h"
#include "game.h"
#include "hitzone.h"
#include "level.h"
#include "levelfile.h"
#include "loader.h"
#include "maths.h"
#include "model.h"
#include "powerup.h"
#include "vehicle.h"
#include "wHook.h"
#include "world.h"
#include "frontend/effect.h"
#include "host/registry.h"
#include "host/save.h"
#include "host/sound.h"
#include "host/steam.h"

AiBrain ai_Brains[AI_BRAINS];
ListHeader ai_FreeList;
ListHeader ai_ActiveLists[2];
int32_t ai_ActiveIndex;
AiTimedCounter ai_TimedCounters[AI_TIMED_COUNTERS];
int32_t ai_TimerStep = 1;
int32_t ai_ReferencePoint[3];
int32_t ai_BrainsHandled;
int32_t ai_TankDriverSlot = -1;
AiWarpState ai_Warp = {{0, 0, 0}, 0, {0, 0, 0}, -1, 0, {0, 0, 0}};

// ---- the placement view ------------------------------------------------------------

uint32_t EnemyPlacement::u32(uint32_t offset) const
{
    if (!fits(offset, 4))
        return 0;
    const uint8_t* p = bytes + offset;
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

uint32_t EnemyPlacement::u16(uint32_t offset) const
{
    if (!fits(offset, 2))
        return 0;
    return (uint32_t)bytes[offset] | (uint32_t)bytes[offset + 1] << 8;
}

void EnemyPlacement::put32(uint32_t offset, uint32_t v)
{
    if (!fits(offset, 4))
        return;
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = (uint8_t)(v >> (8 * i));
}

void EnemyPlacement::position(int32_t out[3]) const
{
    for (int i = 0; i < 3; ++i)
        out[i] = (int32_t)u32(172 + 4 * i);
}

void EnemyPlacement::setPosition(const int32_t p[3])
{
    for (int i = 0; i < 3; ++i)
        put32(172 + 4 * i, (uint32_t)p[i]);
}

void EnemyPlacement::name(char out[NAME_BYTES]) const
{
    std::memset(out, 0, NAME_BYTES);
    for (int i = 0; i < NAME_BYTES - 1 && fits(184 + i, 1) && bytes[184 + i]; ++i)
        out[i] = (char)bytes[184 + i];
}

int32_t EnemyPlacement::wakeCount() const
{
    int32_t n = (int32_t)u32(212);
    return n < 0 ? 0 : n > WAKE_ENTRIES ? WAKE_ENTRIES : n;
}

int32_t EnemyPlacement::waypointCount() const
{
    int32_t n = (int32_t)u32(232);
    int32_t room = length > 236 ? (int32_t)((length - 236) / 16) : 0;
    if (n > room)
        n = room;
    return n < 1 ? 1 : n;
}

bool EnemyPlacement::waypoint(int32_t i, int32_t out[3]) const
{
    out[0] = out[1] = out[2] = 0;
    if (i < 0 || i >= waypointCount() || !fits(236 + 16 * (uint32_t)i, 12))
        return false;
    for (int k = 0; k < 3; ++k)
        out[k] = (int32_t)u32(236 + 16 * i + 4 * k);
    return true;
}

void EnemyPlacement::setWaypointZ(int32_t i, int32_t z)
{
    if (i >= 0 && i < waypointCount())
        put32(236 + 16 * i + 8, (uint32_t)z);
}

EnemyPlacement ai_Placement(int32_t index)
{
    EnemyPlacement p;
    const LevelRecord* L = level_Data;
    if (!L || !L->enemyTable || index < 0 || index >= L->enemyCount)
        return p;
    p.bytes = L->enemyTable[index];
    p.length = L->enemyLengths ? L->enemyLengths[index] : 248;
    return p;
}

int32_t ai_PlacementCount()
{
    return level_Data && level_Data->enemyTable ? level_Data->enemyCount : 0;
}

// ---- what others read of a brain ---------------------------------------------------

namespace {

const AiBrain* brainOf(const void* brain) { return (const AiBrain*)brain; }

}  // namespace

uint8_t* ai_BrainPlacement(const void* brain) { return brain ? brainOf(brain)->placement.bytes : nullptr; }
uint32_t ai_BrainPlacementFlags(const void* brain) { return brain ? brainOf(brain)->placementFlags : 0; }
int32_t ai_BrainKind(const void* brain) { return brain ? brainOf(brain)->kind : 0; }
int32_t ai_BrainHealth(const void* brain) { return brain ? brainOf(brain)->health : 0; }
const char* ai_BrainName(const void* brain) { return brain ? brainOf(brain)->name : ""; }
int32_t ai_BrainScriptIndex(const void* brain) { return brain ? brainOf(brain)->scriptIndex : 0; }
int32_t ai_BrainDead(const void* brain) { return brain && brainOf(brain)->status == BRAIN_DEAD ? 1 : 0; }
void ai_BrainRequestFinish(void* brain)
{
    if (brain)
        ((AiBrain*)brain)->finishRequest = 1;
}
int32_t ai_BrainFinishRequested(const void* brain) { return brain ? brainOf(brain)->finishRequest : 0; }
void ai_BrainWalkTarget(const void* brain, int32_t out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = brain ? brainOf(brain)->walkTarget[i] : 0;
}

// ---- the controller ----------------------------------------------------------------

namespace {

constexpr uint32_t WOKEN = PLACEMENT_WOKEN;

bool secret(int32_t n) { return game_TestSecretBit(n) != 0; }

// |a - b| <= half on each axis, in 64 bits so that far points cannot wrap.
bool withinCube(const int32_t a[3], const int32_t b[3], int64_t half)
{
    for (int i = 0; i < 3; ++i) {
        int64_t d = (int64_t)a[i] - b[i];
        if (d < -half || d > half)
            return false;
    }
    return true;
}

bool outsideCube(const int32_t a[3], const int32_t b[3], int64_t half)
{
    for (int i = 0; i < 3; ++i) {
        int64_t d = (int64_t)a[i] - b[i];
        if (d < -half || d > half)
            return true;
    }
    return false;
}

void actorPosition(ActorRecord* a, int32_t out[3])
{
    const BodyRecord* b = body_OfActor(a);
    out[0] = b ? b->positionInt.x : 0;
    out[1] = b ? b->positionInt.y : 0;
    out[2] = b ? b->positionInt.z : 0;
}

// In the game, not gone, neither dying nor dead.
bool playerUsable(ActorRecord* a)
{
    return a && a->slot >= 0 && !actor_TestPartFlags(a, LINK_SELF, OBJECT_GONE) &&
           !(a->flags & (ACTOR_DYING | ACTOR_DEAD));
}

void chooseReferencePoint()
{
    const LevelRecord* L = level_Data;
    for (int i = 0; i < 3; ++i)
        ai_ReferencePoint[i] = L ? L->cameraFocus[i] : 0;
    if (!(camera_CurrentZoneFlags() & ZONE_CUTSCENE))
        return;
    for (int s = 0; s < 2; ++s)
        if (playerUsable(&actor_Slots[s]) && body_OfActor(&actor_Slots[s])) {
            actorPosition(&actor_Slots[s], ai_ReferencePoint);
            return;
        }
}

void scoreMarker(int32_t player)
{
    static const int16_t rise[3] = {0, 6, 0};
    if (const int32_t* at = hitzone_GetPosition(player, 8))
        effect_SpawnFloatingNumber(1, at, rise, 0x808080, 0);
}

void levelFlags()
{
    const int32_t level = LevelId;
    if (level == 3 || level == 9) {
        if (secret(0)) {
            steam_AwardTrophy(level == 3 ? 34 : 35);
            game_AddLevelCounter(1);
            game_ClearSecretBit(0);
            game_AddScore(0, 250);
            game_AddScore(1, 250);
        }
        ai_TankDriverSlot = -1;
    }
    if (secret(1)) {
        LevelComplete = 1;
        game_ClearSecretBit(1);
    }
    for (int32_t p = 0; p < 2; ++p)
        if (secret(47 + p)) {
            scoreMarker(p);
            game_ClearSecretBit(47 + p);
        }
    if (level == 13) {
        if (game_Record.PlayerCount == 1)
            game_SetSecretBit(49);
        else
            game_ClearSecretBit(49);
    }
}

void activatePlacements()
{
    const int32_t n = ai_PlacementCount();
    for (int32_t i = 0; i < n; ++i) {
        EnemyPlacement p = ai_Placement(i);
        const uint32_t flags = p.flags();
        if (!(flags & (PLACEMENT_ACTIVE | WOKEN)) || p.spawnState() != 0)
            continue;
        const int32_t half = p.activationHalfSize();
        bool spawn = half == 0;
        if (!spawn) {
            int32_t at[3];
            p.position(at);
            spawn = withinCube(ai_ReferencePoint, at, half);
        }
        if (LevelId == 15 && (i == 27 || i == 29) && ai_Placement(24).spawnState() != 0)
            spawn = true;
        if (spawn && ai_SpawnEnemy(p, i, -1))
            p.setSpawnState(1);
    }
}

// Release steps 1 and 2: the failed level of secret bit 24, the actor's
// trigger sounds.
void releaseCommon(AiBrain* brain)
{
    if (secret(24)) {
        game_Record.OptionBits |= OPTION_PLAYER1_DEAD | OPTION_PLAYER2_DEAD;
        pwrup_ForgetCheckpoint();
    }
    if (AnimPlayer* player = anim_PlayerOf(brain->actor))
        for (uint16_t& channel : player->triggerChannel) {
            if (channel)
                sound_StopChannel(channel);
            channel = 0;
        }
}

bool thinks(AiBrain* b, ActorRecord* a)
{
    constexpr uint32_t HELD = 0x1 | 0x400 | 0x800;
    if (a->type == 9 || a->type == 34 || a->type == 43) {
        if (a->flags & HELD)
            return false;
        ai_BlockDecision(a);
        return true;
    }
    if (a->currentMove == 3 || (a->flags & HELD))
        return false;
    return a->type == 10 || !ai_BlockDecision(a);
    (void)b;
}

}  // namespace

void ai_ResetScriptFlags()
{
    SecretBits[0] &= 0xfc;
    SecretBits[2] &= 0x03;
    for (int i = 3; i < GAME_SECRET_BYTES; ++i)
        SecretBits[i] = 0;
    std::memset(ai_TimedCounters, 0, sizeof ai_TimedCounters);
}

void ai_Init()
{
    ai_ResetScriptFlags();
    list_Init(&ai_FreeList);
    list_Init(&ai_ActiveLists[0]);
    list_Init(&ai_ActiveLists[1]);
    ai_ActiveIndex = 0;
    for (AiBrain& b : ai_Brains) {
        b = AiBrain{};
        list_Append(&ai_FreeList, &b);
    }
    for (int32_t i = 0; i < ai_PlacementCount(); ++i) {
        EnemyPlacement p = ai_Placement(i);
        p.setFlags(p.flags() & ~WOKEN);
        p.setSpawnState(0);
        p.setBrainIndex(-1);
    }
    ai_Warp.pending = 0;
    ai_Warp.placementIndex = -1;
}

AiBrain* ai_AllocBrain(EnemyPlacement placement)
{
    AiBrain* b = (AiBrain*)list_PopFront(&ai_FreeList);
    if (!b)
        return nullptr;
    *b = AiBrain{};
    b->placement = placement;
    b->scriptIndex = placement.defaultScript();
    b->kind = placement.kind();
    b->status = BRAIN_THINKING;
    b->placementFlags = placement.flags();
    placement.name(b->name);
    b->state = placement.initialState();
    for (int16_t& h : b->stateHistory)
        h = b->state;
    b->movementMode = placement.movementMode();
    b->health = placement.startHealth();
    b->travelSpeed = placement.travelSpeed();
    placement.position(b->position);
    const int32_t part = placement.param(4) / 5;
    b->dataPart = part >= 0 && part < AI_DATA_PARTS ? part : 0;
    placement.setBrainIndex(host_PointerToIndex(b, REG_AI_BRAIN));
    return b;
}

int32_t ai_SpawnEnemy(EnemyPlacement placement, int32_t index, int32_t script)
{
    if (!placement)
        return 0;
    if ((placement.flags() & PLACEMENT_SUPPRESSIBLE) && secret(17))
        return 0;
    AiBrain* b = ai_AllocBrain(placement);
    if (!b) {
        placement.setBrainIndex(-1);
        return 0;
    }
    if (script == -1)
        script = placement.defaultScript();
    b->placementIndex = index;
    b->scriptIndex = script;
    const LevelRecord* L = level_Data;
    b->script = L && L->aiTable && script >= 0 && script < L->aiCount ? L->aiTable[script] : nullptr;
    if (loader_CreateEnemy(b) > 0 && b->actor) {
        list_Append(&ai_ActiveLists[ai_ActiveIndex & 1], b);
        placement.setFlags(placement.flags() & ~WOKEN);
        return 1;
    }
    b->actor = nullptr;
    list_Append(&ai_FreeList, b);
    placement.setBrainIndex(-1);
    return 0;
}

void ai_ReleaseBrain(AiBrain* brain, int32_t killed)
{
    if (!brain)
        return;
    releaseCommon(brain);
    EnemyPlacement p = brain->placement;
    if (killed && !(p.flags() & PLACEMENT_RETURNS)) {
        p.setSpawnState(2);
        if (brain->kind != 4 && brain->kind != 5)
            actor_Remove(brain->actor);
        brain->finishRequest = 0;
        p.setBrainIndex(-1);
        for (int32_t i = 0; i < p.wakeCount(); ++i)
            ai_WakePlacement(p.wake(i));
        return;
    }
    p.setSpawnState(0);
    actor_Remove(brain->actor);
    p.setBrainIndex(-1);
}

void ai_Update()
{
    if (save_Options.debugOverlay == 3)
        ai_DrawRadar();
    ai_TimerStep = 1;
    chooseReferencePoint();
    for (AiTimedCounter& c : ai_TimedCounters)
        if ((int32_t)c.deadline > 0 && c.deadline < GameClock) {
            c.value = c.pending;
            c.deadline = 0;
        }
    for (int32_t& cooldown : MountCooldown)
        cooldown = cooldown > FrameDelta ? cooldown - FrameDelta : 0;
    levelFlags();
    activatePlacements();

    ai_ClearGroupList();
    ListHeader& current = ai_ActiveLists[ai_ActiveIndex & 1];
    ListHeader& next = ai_ActiveLists[(ai_ActiveIndex & 1) ^ 1];
    list_Init(&next);
    // The frame's brains are taken off the current list first: one that a
    // script spawns meanwhile lands there and first thinks next frame.
    ListHeader frame;
    list_Init(&frame);
    list_Splice(&frame, &current);
    int32_t handled = 0;
    while (AiBrain* b = (AiBrain*)list_PopFront(&frame)) {
        ++handled;
        ActorRecord* a = b->actor;
        if (a && b->finishRequest != 1 && a->type != 99) {
            b->health = game_GetHealth(a->statRow);
            if (b->health <= 0)
                b->status = BRAIN_DEAD;
            else if (thinks(b, a) && save_Options.aiDebugMode != 1 && b->status == BRAIN_THINKING)
                ai_RunScript(b);
        }
        if (a) {
            game_SetHealth(a->statRow, b->health);
            actorPosition(a, b->position);
        }
        if (LevelId == 6)
            ai_Placement(117).setParam(0, 10000);
        if (LevelId == 7 && b->placementIndex == 58 && a)
            if (BodyRecord* body = body_OfActor(a))
                if (body->positionInt.z > -14800)
                    actor_SetPosition(a, body->positionInt.x, body->positionInt.y, -14800);
        if (b->finishRequest) {
            ai_ReleaseBrain(b, 1);
            list_Append(&ai_FreeList, b);
            continue;
        }
        const int32_t leash = b->placement.leash();
        if (leash != 0 && outsideCube(b->position, ai_ReferencePoint, leash)) {
            releaseCommon(b);
            b->placement.setSpawnState(0);
            actor_Remove(a);
            b->placement.setBrainIndex(-1);
            list_Append(&ai_FreeList, b);
            continue;
        }
        list_Append(&next, b);
    }
    ai_BrainsHandled = handled;
    ai_CoordinateGroupAttack();
    list_Splice(&next, &current);
    ai_ActiveIndex = (ai_ActiveIndex & 1) ^ 1;
}

void ai_ResetLevel()
{
    for (ListHeader& list : ai_ActiveLists)
        while (AiBrain* b = (AiBrain*)list_PopFront(&list)) {
            ai_ReleaseBrain(b, 0);
            list_Append(&ai_FreeList, b);
        }
    for (int32_t i = 0; i < ai_PlacementCount(); ++i) {
        EnemyPlacement p = ai_Placement(i);
        p.setFlags(p.flags() & ~WOKEN);
        p.setSpawnState(0);
        p.setBrainIndex(-1);
    }
    SecretBits[0] &= 0xfe;
    SecretBits[2] &= 0x03;
    for (int i = 3; i < GAME_SECRET_BYTES; ++i)
        SecretBits[i] = 0;
}

void ai_WakePlacement(int32_t index)
{
    EnemyPlacement p = ai_Placement(index);
    if (p && !(p.flags() & (PLACEMENT_ACTIVE | WOKEN)))
        p.setFlags(p.flags() | WOKEN);
}

void ai_WakeFromFloor(uint8_t* floorBlock)
{
    const int64_t at = world_OffsetOf(floorBlock);
    if (at < 0)
        return;
    const BlockHead head{world_Word(at)};
    int64_t info = at + 1;
    if (head.extraWords() == 0) {
        const int64_t polygon = world_OffsetOf(world_ObjectPolygon(head.objectPolygon()));
        if (polygon < 0)
            return;
        info = polygon + 1;
    }
    if (!world_InArea(info))
        return;
    const int32_t trigger = (int32_t)((world_Word(info) >> 8) & 0xff);
    const LevelRecord* L = level_Data;
    if (trigger == 255 || !L || !L->triggerTable || trigger >= L->triggerCount)
        return;
    ai_WakePlacement(L->triggerTable[trigger]);
}

void ai_FinishBrainsNear(const int32_t point[3], int32_t halfSize)
{
    for (ListHeader& list : ai_ActiveLists)
        for (ListNode* n = (ListNode*)list.head; n; n = n->next) {
            AiBrain* b = (AiBrain*)n;
            ActorRecord* a = b->actor;
            if (!a || a->slot == 0 || a->slot == 1 || b->kind == 0 || b->kind == 3)
                continue;
            int32_t at[3];
            actorPosition(a, at);
            if (withinCube(at, point, halfSize))
                b->finishRequest = 1;
        }
}

int32_t ai_LinkedBrainId(int32_t placementIndex)
{
    const int32_t id = ai_Placement(placementIndex).brainIndex();
    switch (LevelId) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 12: case 13: case 15:
        return id;
    case 9:
        for (int32_t keep : {45, 46, 49, 52, 56, 58})
            if (placementIndex == keep)
                return id;
        break;
    default:
        break;
    }
    return id - 1;
}

AiBrain* ai_LinkedBrain(const AiBrain* brain, int32_t link)
{
    if (!brain || link < 0 || link >= EnemyPlacement::LINKS)
        return nullptr;
    const int32_t index = brain->placement.link(link);
    if (!ai_Placement(index))
        return nullptr;
    AiBrain* b = (AiBrain*)host_IndexToPointer(ai_LinkedBrainId(index), REG_AI_BRAIN);
    // Only a brain of the pool counts.
    return b >= ai_Brains && b < ai_Brains + AI_BRAINS ? b : nullptr;
}

ActorRecord* ai_LinkedActor(const AiBrain* brain, int32_t link)
{
    AiBrain* b = ai_LinkedBrain(brain, link);
    return b ? b->actor : nullptr;
}

// ---- the warp ----------------------------------------------------------------------

void ai_LevelHooks()
{
    AiWarpState& w = ai_Warp;
    if (!w.pending || w.placementIndex == -1)
        return;
    int32_t mode = 0;
    if (LevelId == 8) {
        if (w.offset[0] == 61568)
            w.offset[0] = 61068;
        mode = 5;
    } else if (LevelId == 9) {
        w.offset[0] -= 250;
    }
    for (ListHeader& list : ai_ActiveLists)
        for (ListNode* n = (ListNode*)list.head; n; n = n->next) {
            AiBrain* b = (AiBrain*)n;
            if (b->placementIndex == w.placementIndex || !b->actor)
                continue;
            BodyRecord* body = body_OfActor(b->actor);
            if (!body)
                continue;
            int32_t at[3] = {body->positionInt.x, body->positionInt.y, body->positionInt.z};
            if (!withinCube(at, w.source, w.halfSize))
                continue;
            for (int i = 0; i < 3; ++i) {
                at[i] = wrap_Add32(at[i], w.offset[i]);
                b->position[i] = wrap_Add32(b->position[i], w.offset[i]);
            }
            actor_SetPosition(b->actor, at[0], at[1], at[2]);
            if (b->actor->object) {
                const int32_t angles[3] = {body->angles[0], body->angles[1], body->angles[2]};
                actor_SyncObjectPositionInt(b->actor->object->index, angles, at);
            }
        }
    auto movePlayer = [&](int32_t s) {
        ActorRecord* a = &actor_Slots[s];
        if (BodyRecord* body = body_OfActor(a))
            actor_SetPosition(a, wrap_Add32(body->positionInt.x, w.offset[0]),
                              wrap_Add32(body->positionInt.y, w.offset[1]),
                              wrap_Add32(body->positionInt.z, w.offset[2]));
    };
    const bool gone1 = actor_TestPartFlags(&actor_Slots[1], LINK_SELF, OBJECT_GONE) || actor_Slots[1].slot < 0;
    const bool gone0 = actor_TestPartFlags(&actor_Slots[0], LINK_SELF, OBJECT_GONE) || actor_Slots[0].slot < 0;
    if (gone1) {
        movePlayer(0);
        camera_Update(mode ? mode : 1);
    } else if (gone0) {
        movePlayer(1);
        camera_Update(mode ? mode : 2);
    } else {
        movePlayer(0);
        movePlayer(1);
        camera_Update(mode);
    }
    for (int i = 0; i < 3; ++i) {
        camera_State.positionGoal[i] = wrap_To16(camera_State.positionGoal[i] + w.offset[i]);
        camera_State.position[i] = wrap_To16(camera_State.position[i] + w.offset[i]);
    }
    w.pending = 0;
    w.placementIndex = -1;
}

void ai_PlacePlayersAtWarpPoint()
{
    const bool two = game_Record.PlayerCount == 2;
    const int32_t* p = ai_Warp.warpPoint;
    actor_SetPosition(&actor_Slots[0], p[0] + 500, p[1], p[2] + (two ? 100 : 0));
    actor_SetPosition(&actor_Slots[1], p[0] + 500, p[1], p[2] + (two ? -100 : -200));
    camera_State.flags &= ~CAM_INITIALISED;
}

// ---- the radar ---------------------------------------------------------------------

void ai_DrawRadar()
{
    if (LevelId == 0)
        return;
    MaterialHandle m = filesys_PlainEffectMaterials[0];
    if (!m)
        return;
    int32_t width = 640, height = 480;
    host_GetWindowSize(&width, &height);
    const float sx = width / 640.0f, sy = height / 480.0f;
    auto mark = [&](float x, float y, float w, float h, uint32_t colour) {
        ScreenRect r{(int32_t)(x * sx), (int32_t)(y * sy), (int32_t)((x + w) * sx), (int32_t)((y + h) * sy)};
        host_DrawMaterialRect(m, &r, nullptr, colour, 0.0001f);
    };
    const float px = 284, py = 31, pw = 71, ph = 106;
    mark(px, py, pw, ph, 0x9f000000);
    const float cx = px + pw / 2, cy = py + ph / 2, mw = pw / 50, mh = ph / 50;
    mark(cx - mw / 2, cy - mh / 2, mw, mh, 0xffffffff);
    const int32_t turn = 2048 - camera_State.yaw;
    const int32_t s = math_Sin(turn), c = math_Cos(turn);
    for (ListHeader& list : ai_ActiveLists)
        for (ListNode* n = (ListNode*)list.head; n; n = n->next) {
            AiBrain* b = (AiBrain*)n;
            if (b->status != BRAIN_THINKING || (b->kind != 2 && b->kind != 3) || !b->actor)
                continue;
            int32_t at[3];
            actorPosition(b->actor, at);
            if (!withinCube(at, ai_ReferencePoint, 3072))
                continue;
            const int64_t dx = (int64_t)at[0] - ai_ReferencePoint[0], dz = (int64_t)at[2] - ai_ReferencePoint[2];
            const float rx = (float)((dx * c - dz * s) / 4096) / 64.0f;
            const float rz = (float)((dx * s + dz * c) / 4096) / 64.0f;
            mark(cx - rx - mw / 2, cy - rz - mh / 2, mw, mh, b->kind == 3 ? 0xff20ff20 : 0xff2020ff);
        }
}

// ---- the console -------------------------------------------------------------------

// The console hands over the words after the command's name, each with its
// number in ints at the same index.
int32_t ai_ConsoleCommand(int32_t argc, char** argv, int32_t* ints, float*)
{
    const char* word = argc > 0 && argv && argv[0] ? argv[0] : "";
    auto number = [&](int32_t i) { return ints && i < argc ? ints[i] : 0; };
    if (!std::strcmp(word, "list")) {
        for (ListHeader& list : ai_ActiveLists)
            for (ListNode* n = (ListNode*)list.head; n; n = n->next) {
                AiBrain* b = (AiBrain*)n;
                if (b->status != BRAIN_THINKING)
                    continue;
                console_Print("%s(%d) ai%d lvl%x\t", b->name, b->placementIndex, b->scriptIndex, b->dataPart);
                ActorRecord* a = b->actor;
                const ModelInstance* m = a && a->object ? (const ModelInstance*)a->object->links[LINK_MODEL] : nullptr;
                console_Print("%s %s(%d)\n", m ? m->name : "", a ? loader_GetModelName(a->type) : "",
                              a ? a->slot : -1);
            }
        return 0;
    }
    if (!std::strcmp(word, "getplayerpos")) {
        const int32_t* p = level_Data ? level_Data->player1Pos : nullptr;
        const int32_t x = p ? p[0] : 0, y = p ? p[1] : 0, z = p ? p[2] : 0;
        console_Print("loc %d,%d,%d\n", wrap_Sub32(0x80ff, x) >> 8, y >> 8, wrap_Add32(z, 0x7f00) >> 8);
        return 0;
    }
    if (!std::strcmp(word, "flags")) {
        const char* op = argc > 1 && argv[1] ? argv[1] : "";
        const int32_t bit = number(2);
        const bool inRange = argc > 2 && bit >= 0 && bit < 128;
        if (argc == 1) {
            for (int32_t i = 0; i < 128; ++i)
                if (game_TestSecretBit(i))
                    console_Print("bit %d set\n", i);
        } else if (!std::strcmp(op, "set") && inRange) {
            game_SetSecretBit(bit);
            console_Print("bit %d set\n", bit);
        } else if (!std::strcmp(op, "clr") && inRange) {
            game_ClearSecretBit(bit);
            console_Print("bit %d clr\n", bit);
        } else {
            console_Print("enemy\n");
        }
        return 0;
    }
    if (!std::strcmp(word, "active") && argc >= 5 && ai_PlacementCount() > 0) {
        const int32_t last = ai_PlacementCount() - 1;
        const int32_t i = number(1) < 0 ? 0 : number(1) > last ? last : number(1);
        EnemyPlacement p = ai_Placement(i);
        if (argc >= 6)
            p.setDefaultScript(number(5));
        const int32_t at[3] = {wrap_Sub32(0x8000, wrap_Mul32(256, number(2))), wrap_Mul32(256, number(3)),
                               wrap_Mul32(256, wrap_Sub32(number(4), 127))};
        p.setPosition(at);
        p.setSpawnState(0);
        p.setFlags(p.flags() | WOKEN);
        return 0;
    }
    console_Print("enemy\n");
    return 0;
}

int32_t ai_PrintEnemyValues(int32_t* count)
{
    int32_t sum = 0, placed = 0;
    for (int32_t k = 0; k < LOADER_LEVEL_ENEMY_TYPES; ++k) {
        // The entry's third word is its point value; the loader leaves it 0.
        const int32_t value = loader_EnemyTypes[k].spare;
        if (value <= 0)
            continue;
        int32_t n = 0;
        for (int32_t i = 0; i < ai_PlacementCount(); ++i)
            if (ai_Placement(i).enemyKind() == k)
                ++n;
        console_Print("%d\t%s's\t%d each\n", n, loader_GetModelName(loader_EnemyTypes[k].model), value);
        sum += value;
        placed += n;
    }
    if (count)
        *count = placed;
    return sum;
}
