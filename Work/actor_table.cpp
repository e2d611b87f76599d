// The actor table: the 20 slots, their allocation and release, the respawn
// rules and the per-frame actor update with its contact pass.
#include "actor.h"
#include "fatal.h"


#include <cstring>
#include <initializer_list>

#include "actor_control.h"
#include "actor_hit.h"
#include "ai.h"
#include "anim.h"
#include "body.h"
#include "body_sweep.h"
#include "camera.h"
#include "collide.h"
#include "combo.h"
#include "frontend/effect.h"
#include "frontend/front.h"
#include "frontend/ui.h"
#include "game.h"
#include "hitzone.h"
#include "host/dbgtext.h"
#include "host/pad.h"
#include "host/save.h"
#include "level.h"
#include "levelfile.h"
#include "maths.h"
#include "matrix.h"
#include "model.h"
#include "powerup.h"
#include "roster.h"
#include "shot.h"
#include "wHook.h"
#include "world.h"

namespace {
// The white picture among the front-end images.
constexpr int32_t FRONT_WHITE_IMAGE = 249;
} // namespace

ActorRecord actor_Slots[ACTOR_SLOTS];
uint32_t actor_PadPair[3];

namespace {

ActorRecord* firstFree()
{
    for (int32_t i = 0; i < ACTOR_SLOTS; i++)
        if (actor_Slots[i].slot == -1) {
            actor_Slots[i].slot = i;
            return &actor_Slots[i];
        }
    return nullptr;
}

// Slot `index` when it is free (the level's player pointers for 0 and 1),
// else the first free one; null when none is free.
ActorRecord* takeSlot(int32_t index)
{
    if (index >= 0 && index < ACTOR_SLOTS && actor_Slots[index].slot == -1) {
        ActorRecord* a = &actor_Slots[index];
        a->slot = index;
        if (index == 0)
            level_Record.player1 = a;
        if (index == 1)
            level_Record.player2 = a;
        return a;
    }
    return firstFree();
}

} // namespace

void actor_InitSlots(int32_t first)
{
    for (int32_t i = first < 0 ? 0 : first; i < ACTOR_SLOTS; i++) {
        ActorRecord& a = actor_Slots[i];
        std::memset(&a, 0, sizeof a);
        std::memcpy(a.name, "PLAYER", 7);
        a.slot = -1;
        a.stateWord = 0;
        a.comboCount = 48;
    }
}

ActorRecord* actor_AllocSlot(ObjectRecord* object, int32_t type, ActorSetupFn setup)
{
    ActorRecord* a = takeSlot(object ? object->index : -1);
    if (!a)
        fatal_Exit("actor_AllocSlot: no free actor slot for type %d (all %d in use)", type, ACTOR_SLOTS);
    AnimPlayer* player = nullptr;
    if (object) {
        actor_AttachObject(object, a, LINK_ACTOR);
        player = (AnimPlayer*)object->links[LINK_EXTRA];
    }
    if (player)
        a->currentMoveSlot = &player->currentMove;
    a->statRow = (int16_t)(object ? object->index : a->slot);
    a->type = (int16_t)type;
    a->healthDelta = 0;
    a->staggerMeter = 0;
    a->blockedTotal = 0;
    a->flags = 0;
    a->prevRawPressed = 0;
    a->prevRawHeld = 0;
    a->pressRepeatMask = 0;
    a->attackActive = 0;
    a->holdRepeatMask = 0xffffffffu;
    if (setup)
        setup(a);
    if (player)
        object->extraData = player->currentPose;
    return a;
}

ActorRecord* actor_AllocSlotByIndex(int32_t index)
{
    return takeSlot(index);
}

ActorRecord* actor_GetSlot(int32_t n)
{
    return n >= 0 && n < ACTOR_SLOTS ? &actor_Slots[n] : nullptr;
}

uint32_t* actor_GetSlotRepeatMasks(int32_t n)
{
    return n >= 0 && n < ACTOR_SLOTS ? &actor_Slots[n].pressRepeatMask : nullptr;
}

int32_t actor_QueryZero(int32_t)
{
    return 0;
}

// ---- release and removal ---------------------------------------------------------

namespace {

// The timed state of a stat row: charges, power kind and its end.
void clearTimedState(int32_t row)
{
    if (row < 0 || row >= GAME_STAT_ROWS)
        return;
    StatRow& r = game_Record.StatRows[row];
    r.Charges = 0;
    r.PowerKind = 0;
    r.PowerEndTime = 0;
}

void killAura(ActorRecord* a)
{
    // A killed effect is not kept: a later release or respawn would use it.
    if (a->aura)
        effect_Kill(a->aura);
    a->aura = nullptr;
}

ModelInstance* modelOf(const ActorRecord* a)
{
    return a->object ? (ModelInstance*)a->object->links[LINK_MODEL] : nullptr;
}

} // namespace

void actor_Release(ActorRecord* actor)
{
    if (!actor)
        return;
    clearTimedState(actor->statRow);
    if (actor->heldEffect)
        actor->heldEffect->expiry = 0;
    actor->heldEffect = nullptr;
    killAura(actor);
}

void* actor_Remove(ActorRecord* actor)
{
    if (!actor)
        return nullptr;
    if (actor->slot < 0)
        return actor->brain;
    actor_Slots[0].opponent = &actor_Slots[1];
    actor_Slots[1].opponent = &actor_Slots[0];
    actor->flags = ACTOR_REMOVED;
    if (actor->brain)
        ai_BrainRequestFinish(actor->brain);
    killAura(actor);
    actor_FreeObject(actor);
    return nullptr;
}

void actor_ResetCombatState(int32_t slot)
{
    ActorRecord* a = actor_GetSlot(slot);
    if (!a)
        return;
    a->healthDelta = 0;
    a->staggerMeter = 0;
    a->blockedTotal = 0;
    a->hitByPlayers = 0;
    a->recoveryTime = 0;
    a->contactCount = 0;
    a->contactClass = 0;
    a->hitShotType = nullptr;
    a->prevRawPressed = 0;
    a->prevRawHeld = 0;
    a->attackActive = 0;
    a->runFrames = 0;
    a->actionTimer = 0;
    a->flags = 0;
    if (ModelInstance* m = modelOf(a))
        m->displayFlags &= ~MODEL_NOT_DRAWN;
    combo_ResetInput((int32_t)GameClock, a);
}

// ---- respawn ---------------------------------------------------------------------

// Every level's player starts: cell column, row and height of player 0, a
// spare, then player 1's. One start for every level: cells (128, 2) and
// (127, 2) at height 2.
// Bonus level 14 keeps the players inside its confinement box (centre
// x 15104, z -20480, set at the level start), so its players start there: a start
// outside it would leave every move away refused.
// The arena's camera holds the eye at x 6200 to 6800, the distance between the
// fighters and 256 beyond their middle: they start in column 106 (x 5632), two
// rows apart, player 1 facing player 2 across them, both seen side by side.
// The guild ship's fighters start at height 17, two columns towards +x, so
// that its beams cross their hall a little above its floor and off to the
// side of the way from the start to the far end.
// The marsh (2), the palace (4) and the first city-planet (6) start where
// their keep-out boxes stand on the way: the marsh's box 560 to the -x side
// and 932 ahead (x -29440, y 4096, z 7168), the palace's 712 to the +x side
// and 591 ahead (x 12288, y 4608, z -8192), the city-planet's across the
// start and 211 behind it (x 11520, y 8960, z -17664).
// The capital starts beside its water (the pools of columns 22 to 25 at
// height 10, two rows ahead), the desert at height 13 inside its keep-out
// box's height, with the box's edge (x -2228) a few cells to -x, and the
// ruins at height 11 before its pools of rows 74 to 85.
// The streets' chase camera looks down the middle of the 16-row band the
// players are in (bands centred on rows 0, 16, 32...); band 0 lies on the
// grid's edge, with no street on its near side, so the streets start in row
// 32, the middle of the first street's band.
// The core's players start at height 10 in the middle of its maze's rows,
// in columns 61 (x 17152) and 60 beside its gates, so that the way on along
// +z runs through the maze's region.
const int16_t PlayerSpawnTable[26][8] = {
#define START {128, 2, 2, 0, 127, 2, 2, 0}
    START, {126, 2, 17, 0, 125, 2, 17, 0}, {243, 155, 16, 0, 242, 155, 16, 0}, {26, 20, 10, 0, 25, 20, 10, 0}, {80, 95, 18, 0, 79, 95, 18, 0},
    {134, 2, 13, 0, 133, 2, 13, 0}, {83, 58, 35, 0, 82, 58, 35, 0}, {128, 72, 11, 0, 127, 72, 11, 0},
    {128, 32, 2, 0, 127, 32, 2, 0}, START, {61, 57, 10, 0, 60, 57, 10, 0}, START,
    START, START, {69, 47, 2, 0, 70, 47, 2, 0}, START, START, START, START, START, START, START, START, START,
    START, {106, 6, 2, 0, 106, 4, 2, 0},
#undef START
};

namespace {

bool levelIn(std::initializer_list<int> ids)
{
    for (int id : ids)
        if (game_Record.ActiveLevelId == id)
            return true;
    return false;
}

void groundUnder(BodyRecord* b)
{
    const float p[3] = {b->position.x, b->position.y, b->position.z};
    b->groundHeight = (float)collide_GroundProbeF(p, nullptr, b, 0);
}

// Position, score and level counter of player n (0 or 1) at a respawn.
void placePlayer(ActorRecord* a, int32_t n)
{
    int32_t x, y, z;
    if (Checkpoint.stored) {
        x = Checkpoint.point[n][0];
        y = Checkpoint.point[n][1];
        z = Checkpoint.point[n][2];
        game_Record.StatRows[n].Score = Checkpoint.score[n];
        game_Record.LevelCounter = Checkpoint.levelCounter;
    } else if (LevelId < 26) {
        const int16_t* s = PlayerSpawnTable[LevelId] + 4 * n;
        x = 32768 - 256 * s[0];
        y = 256 * s[2];
        z = 256 * (s[1] - 127);
        game_Record.StatRows[n].Score = LevelId == 15 ? CarriedScore[n] : 0;
        game_Record.LevelCounter = 0;
    } else {
        const int32_t* cell = level_Data->startPos;  // column, height, row
        const int64_t c = cell[0], h = cell[1], r = cell[2];
        x = (int32_t)((n == 0 ? 32768 : 32512) - 256 * c);
        y = (int32_t)(256 * h);
        z = (int32_t)(256 * (r - (n == 0 ? 127 : 126)));
    }
    if (n == 0 && game_Record.ActiveLevelId == 20) {
        x = wrap_Add32(x, 128);
        z = wrap_Add32(z, 128);
    }
    actor_SetPosition(a, x, y, z);
}

void startHealthAndForce(ActorRecord* a)
{
    int32_t health = 200, force = 200;
    if (a->type >= 0 && a->type < 10 && game_Record.VersusMode == 0) {
        health = game_Record.CharMaxHealth[a->type];
        force = game_Record.CharMaxForce[a->type];
    }
    game_SetMaxHealth(a->statRow, health);
    game_SetHealth(a->statRow, health);
    game_SetMaxForce(a->statRow, force);
    game_SetForce(a->statRow, force);
}

void giveAura(ActorRecord* a)
{
    if (!a->aura)
        a->aura = effect_SpawnActorAura(a->slot, 48);
}

void respawnPlayer0(ActorRecord* a, BodyRecord* b)
{
    placePlayer(a, 0);
    if (levelIn({1, 5, 10, 11, 13, 14, 20, 25}))
        actor_SetHeading(a, 2048);
    else if (levelIn({9, 16, 17, 18, 19}))
        actor_SetHeading(a, 1024);
    else if (levelIn({3, 6, 7}))
        actor_SetHeading(a, 3072);
    groundUnder(b);
    startHealthAndForce(a);
    a->object->flagWord &= ~OBJECT_GONE;
    a->flags2 &= ~0x80u;
    if (ModelInstance* m = modelOf(a))
        m->displayFlags &= ~MODEL_NOT_DRAWN;
    giveAura(a);
}

void respawnPlayer1(ActorRecord* a, BodyRecord* b)
{
    placePlayer(a, 1);
    if (levelIn({1, 5, 10, 11, 13, 14}))
        actor_SetHeading(a, 2048);
    else if (levelIn({9}))
        actor_SetHeading(a, 1024);
    else if (levelIn({3, 6, 7}))
        actor_SetHeading(a, 3072);
    groundUnder(b);
    startHealthAndForce(a);
    // In a one-player game the second player stays gone.
    if (game_Record.PlayerCount == 2) {
        a->object->flagWord &= ~OBJECT_GONE;
        giveAura(a);
    }
}

void respawnEnemy(ActorRecord* a, BodyRecord* b)
{
    // An actor without a brain has no placement to go back to: it stays.
    const uint8_t* p = a->brain ? ai_BrainPlacement(a->brain) : nullptr;
    if (!p)
        return;
    auto word = [p](int32_t at) {
        return (int32_t)((uint32_t)p[at] | (uint32_t)p[at + 1] << 8 | (uint32_t)p[at + 2] << 16 |
                         (uint32_t)p[at + 3] << 24);
    };
    actor_SetPosition(a, word(172), word(176), word(180));
    actor_SetHeading(a, word(36));
    groundUnder(b);
    const int32_t health = ai_BrainHealth(a->brain);
    game_SetMaxHealth(a->statRow, health);
    game_SetHealth(a->statRow, health);
}

} // namespace

void actor_Respawn(ActorRecord* a)
{
    if (!a || a->slot < 0)
        return;
    BodyRecord* b = body_OfActor(a);
    clearTimedState(a->statRow);
    if (b && a->object) {
        if (a->slot == 0)
            respawnPlayer0(a, b);
        else if (a->slot == 1)
            respawnPlayer1(a, b);
        else
            respawnEnemy(a, b);
    }
    a->flags &= ACTOR_REMOVED | ACTOR_BOSS;
    a->flags2 = 0;
    a->statRow = (int16_t)a->slot;
    a->healthDelta = 0;
    a->staggerMeter = 0;
    a->blockedTotal = 0;
    a->hitByPlayers = 0;
    a->recoveryTime = 0;
    a->prevRawPressed = 0;
    a->prevRawHeld = 0;
    a->lastInputTime = 0;
    std::memset(a->holdTimers, 0, sizeof a->holdTimers);
    a->lockWindow = 0;
    a->behaviour = nullptr;
    a->behaviourB = nullptr;
    a->followUp = 0;
    a->attackActive = 0;
    a->launchSpeed = 0;
    a->launchParam = 0;
    actor_StopMotion(a);
    a->moveBase = 0;
    if (AnimPlayer* p = anim_PlayerOf(a)) {
        anim_FlushQueue(a);
        if (a->moveTable && a->moveCount > 0) {
            anim_Queue(p, &a->moveTable[0], 1);
            anim_NextQueued(p, 0);
        }
    }
    if (a->type == 3 && actor_Present(a) && !(a->flags & ACTOR_OUT_OF_PLAY)) {
        if (ModelInstance* m = modelOf(a))
            m->displayFlags &= ~MODEL_NOT_DRAWN;
    }
    if (a->type == 30)
        for (int32_t zone : {2, 5})
            hitzone_ClearFlags(a->slot, zone, 0x4000000u);
    if (b)
        actor_PostMove(b);
}

void actor_RespawnAll()
{
    for (ActorRecord& a : actor_Slots)
        actor_Respawn(&a);
    if (LevelId == 8) {
        LevelFrameCounter = 0;
        actor_ResetBody(0);
        actor_ResetBody(1);
        StreetsEndTrigger = 0;
        actor_ClearCollisionResult();
        for (BodyRecord& b : body_Table)
            b.contactTime = 0;
    }
    LevelLive = 0;
}

namespace {

// The rules both partner respawns share; the fallen player, or null.
ActorRecord* fallenToRespawn()
{
    const LevelRecord& L = *level_Data;
    const int32_t zone = L.currentZone;
    if (zone >= 0 && zone < CAMERA_ZONE_COUNT && (L.zones[zone].flags & 0x400))
        return nullptr;
    if (game_Record.DeathCount == game_Record.LivesAllowance || !FallenPlayer || game_Record.PlayerCount != 2)
        return nullptr;
    return FallenPlayer;
}

void bringBack(ActorRecord* fallen, const int32_t at[3])
{
    const int32_t row = fallen->statRow;
    const int32_t score = game_GetScore(row), counter = game_Record.LevelCounter;
    actor_Respawn(fallen);
    if (row >= 0 && row < GAME_STAT_ROWS)
        game_Record.StatRows[row].Score = score;
    game_Record.LevelCounter = counter;
    actor_SetPosition(fallen, at[0], at[1], at[2]);
    BodyRecord* b = body_OfActor(fallen);
    if (b)
        groundUnder(b);
    giveAura(fallen);
    camera_SetMode(0);
    if (b) {
        const FixedVec3 from{b->position16[0], b->position16[1], b->position16[2], 0};
        if (Projectile* flash = shot_Alloc(25))
            shot_Fire(flash, fallen, &from, &from, nullptr);
    }
    actor_ResetBody(fallen->slot);
    anim_ResetPlayer(fallen->slot);
    actor_ResetCombatState(fallen->slot);
    FallenPlayer = nullptr;
}

} // namespace

void actor_RespawnFromBrain()
{
    ActorRecord* fallen = fallenToRespawn();
    if (!fallen || fallen->slot < 0 || fallen->slot > 1)
        return;
    ActorRecord* partner = &actor_Slots[fallen->slot ^ 1];
    const BodyRecord* pb = body_OfActor(partner);
    if (!pb || pb->moveMode == 4 || (partner->flags & ACTOR_AIRBORNE))
        return;
    const int32_t at[3] = {math_TruncF(pb->position.x), math_TruncF(pb->position.y), math_TruncF(pb->position.z)};
    bringBack(fallen, at);
}

void actor_RespawnAtCheckpoint(const int16_t point[3])
{
    ActorRecord* fallen = fallenToRespawn();
    if (!fallen || !point)
        return;
    const int32_t at[3] = {point[0], point[1], point[2]};
    bringBack(fallen, at);
}

// ---- the frame -------------------------------------------------------------------

namespace {

bool objectGone(const ActorRecord& a) { return a.object && (a.object->flagWord & OBJECT_GONE); }

const char* modelName(const ActorRecord* a)
{
    const ModelInstance* m = a ? modelOf(a) : nullptr;
    return m ? m->name : "none";
}

// Sprites take red in the low byte.
uint32_t spriteColour(uint32_t argb)
{
    return (argb & 0xff00ff00u) | (argb & 0xffu) << 16 | (argb >> 16 & 0xffu);
}

void hitMeter(int32_t n, const ActorRecord& a)
{
    float& meter = actor_HitStats[n].guardPressure;
    if (!(meter > 0.0f))
        return;
    int32_t limit = 128;
    if (a.type >= 0 && a.type < GAME_PLAYER_CHARACTERS)
        limit = 128 + 5 * (CharacterProgress[a.type].rewardLevels >> 4);
    int32_t weight = math_TruncF(meter);
    weight = (weight < limit ? weight : limit) * 2;
    weight = weight < 0 ? 0 : weight > 255 ? 255 : weight;
    const uint32_t colour = math_BlendColour(0x7ffc0000u, 0x7ffcfc00u, weight);
    const uint8_t layout = save_Options.hudMode;
    if (layout == 1 || layout == 2) {
        float x = 48, y = 36, w = 480, h = 204;
        ui_AnchorRect(&x, &y, &w, &h, n == 0 ? 0 : 2);
        float px = layout == 1 ? (n == 0 ? 2.0f : 480.0f) : (n == 0 ? 163.0f : 317.0f), py = 91;
        ui_ScaleOffset(&px, &py, x, y);
        const float length = meter * UiScale, height = 12.0f * UiScale + 1.0f;
        const float left = n == 0 ? px : px - length, right = n == 0 ? px + length : px;
        const ScreenRect dst{math_TruncF(left), math_TruncF(py), math_TruncF(right), math_TruncF(py + height)};
        if (MaterialHandle white = FrontImageTable[FRONT_WHITE_IMAGE])
            host_DrawMaterialRect(white, &dst, nullptr, spriteColour(colour), 0.0f);
    }
    if (FrameDelta != 0) {
        meter -= 0.25f;
        if (!(a.flags & ACTOR_SLOW_METER))
            meter -= 0.5f;
    }
}

void debugLabel(const ActorRecord& a, const BodyRecord* b)
{
    const uint8_t mode = save_Options.aiDebugMode;
    if (mode < 2 || !b)
        return;
    const int16_t x = b->position16[0], y = b->position16[1], z = b->position16[2];
    if (a.brain && mode == 2)
        dbgtext_WorldPrintf(x, y, z, "%d-%s ai %d\nt-%s\n%s %s %s %s", a.slot, ai_BrainName(a.brain),
                            ai_BrainScriptIndex(a.brain), modelName(a.opponent), a.flags & ACTOR_AIRBORNE ? "AIR" : "",
                            a.flags2 & ACTOR2_IMMORTAL ? "IMMORTAL" : "", a.flags & ACTOR_BOSS ? "BOSS" : "",
                            a.flags & ACTOR_LANDED ? "LAND" : "");
    else if (mode == 2)
        dbgtext_WorldPrintf(x, y, z, "%d-%s %s", a.slot, modelName(&a), a.flags & ACTOR_AIRBORNE ? "AIR" : "");
    else if (a.brain)
        dbgtext_WorldPrintf(x, y, z, "%d-%s", a.slot, ai_BrainName(a.brain));
}

} // namespace

void actor_UpdateAll()
{
    actor_ContactPass();
    gte_PushMatrix();
    if (game_Record.PlayerCount == 2 && !objectGone(actor_Slots[0]) && !objectGone(actor_Slots[1]))
        game_SetSecretBit(16);
    else
        game_ClearSecretBit(16);
    if (save_Options.debugOverlay == 1)
        roster_DrawCombosUsed(1);
    for (int32_t s = 0; s < ACTOR_SLOTS; ++s) {
        ActorRecord& a = actor_Slots[s];
        if (a.slot == -1 || (a.stateWord & ACTOR_STATE_INACTIVE))
            continue;
        BodyRecord* b = body_OfActor(&a);
        a.contactClass = s < 2 ? 2 : 20;
        if (s < 2 && b && b->groundBlock)
            ai_WakeFromFloor(b->groundBlock);
        if (!objectGone(a) && !(a.flags2 & ACTOR2_BARS_HIDDEN) && !(a.flags & ACTOR_NO_CONTROL) &&
            !(b && (b->flags & BODY_COPY_POSE)) && game_GetMaxHealth(a.statRow) != 255 && b) {
            const int32_t at[3] = {b->positionInt.x, b->positionInt.y, b->positionInt.z};
            actor_DrawHealthBar(&a, at);
        }
        debugLabel(a, b);
        int32_t skip = 0;
        if (s < 2 && !a.brain) {
            uint32_t pressed = 0, held = 0;
            if (game_Record.ActiveLevelId != 0) {
                pressed = pad_ReadButtonsMasked(s, a.pressRepeatMask, &a.prevRawPressed);
                held = pad_ReadButtonsMasked(s, a.holdRepeatMask, &a.prevRawHeld);
            }
            // Each player keeps its own words; a steered actor reads them.
            a.padPressed = pressed;
            a.padHeld = held;
            actor_PadPair[0] = pressed;
            actor_PadPair[1] = held;
            if (s == 0)
                actor_PadPair[2] = held;
            hitMeter(s, a);
            actor_ReadPauseButtons(actor_PadPair, &a);
            if (a.flags & ACTOR_DISCARD_PADS) {
                actor_PadPair[0] = actor_PadPair[1] = 0;
                a.padPressed = a.padHeld = 0;
            }
        } else if (a.brain) {
            const uint32_t placement = ai_BrainPlacementFlags(a.brain);
            if (!(placement & (PLACEMENT_STEERED_BY_PLAYER0 | PLACEMENT_STEERED_BY_PLAYER1))) {
                actor_PadPair[0] = actor_PadPair[1] = 0;
                skip = 1;
            } else {
                const ActorRecord& steering = actor_Slots[placement & PLACEMENT_STEERED_BY_PLAYER0 ? 0 : 1];
                actor_PadPair[0] = steering.padPressed;
                actor_PadPair[1] = steering.padHeld;
            }
        }
        if (!(a.flags & ACTOR_NO_CONTROL))
            actor_Control(actor_PadPair, &a, skip);
    }
    gte_PopMatrix();
}

void actor_ContactPass()
{
    for (int32_t A = 0; A < ACTOR_SLOTS; ++A) {
        ActorRecord& a = actor_Slots[A];
        if (a.slot == -1 || (a.flags & 0x602u))
            continue;
        if (!((a.object && (a.object->flagWord & OBJECT_CONTACT)) || (a.flags2 & ACTOR2_CONTACT_LIVE)))
            continue;
        if (a.object)
            a.object->flagWord &= ~OBJECT_CONTACT;
        for (int32_t T = 0; T < ACTOR_SLOTS; ++T) {
            ActorRecord& t = actor_Slots[T];
            if (T == A || t.slot == -1 || (t.flags & 0x602u))
                continue;
            if (A + T == 1 && !game_Record.VersusMode)
                continue;
            const bool kind3 = (a.brain && ai_BrainKind(a.brain) == 3) || (t.brain && ai_BrainKind(t.brain) == 3);
            if (!(T < 2 || A < 2 || a.type == 35 || kind3))
                continue;
            if (objectGone(t) || t.collisionCount == 0)
                continue;
            if (!(actor_Distance(&a, &t) < 512 || ((a.flags | t.flags) & ACTOR_BOSS)))
                continue;
            if (int32_t n = hitzone_SweepActor(&a, &t)) {
                a.opponent = &t;
                t.contactCount = (uint8_t)(t.contactCount + n);
                t.opponent = &a;
                t.attacker = &a;
            }
        }
    }
}

void actor_DrawComboString(ActorRecord* actor)
{
    if (!actor)
        return;
    const size_t length = strnlen(actor->comboString, sizeof actor->comboString);
    char shown[sizeof actor->comboString + 1];
    size_t n = 0;
    for (size_t i = length > 16 ? length - 16 : 0; i < length; ++i) {
        const char c = actor->comboString[i];
        if (c == 'L' || c == 'M' || c == 'R' || c == 'S')
            continue;
        shown[n++] = (c == 'e' || c == 'f' || c == 'n' || c == 's' || c == 'w') ? (char)(c - 'a' + 'A') : c;
    }
    shown[n] = 0;
    ui_PrintScaled(0, 255, 0, 20, 182, 1.0f, 0, "%s", shown);
    ui_PrintScaled(0, 255, 0, 20, 200, 1.0f, 0, "%.*s", (int)sizeof actor->heldNames, actor->heldNames);
}
