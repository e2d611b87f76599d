// Actor control: the frame's pad pair of one actor turned into behaviour,
// the button layouts, the pause requests, move voices, the battle-mode
// toggle and the per-player sabre switches.
#include "actor_control.h"

#include "actor.h"
#include "actor_hit.h"
#include "ai.h"
#include "anim.h"
#include "body.h"
#include "camera.h"
#include "combo.h"
#include "force.h"
#include "frontend/effect.h"
#include "game.h"
#include "hitzone.h"
#include "host/pad.h"
#include "host/save.h"
#include "host/sound.h"
#include "model.h"
#include "roster.h"
#include "wHook.h"

#include <cmath>
#include <cstring>

// Rows are layouts and columns are roles. One bit may serve two roles, as 0x4 does in the first
// row.
const uint32_t ButtonRoleTable[CONTROL_LAYOUTS][CONTROL_ROLES] = {
    {0x400, 0x8, 0x20, 0x4, 0x4, 0x40},
    {0x400, 0x8, 0x40, 0x4, 0x1, 0x40},
    {0x400, 0x2, 0x4, 0x20, 0x8, 0x40},
    {0x400, 0x2, 0x8, 0x20, 0x4, 0x40},
    {0x400, 0x2, 0x4, 0x8, 0x20, 0x40},
};

// The pad chord is the whole held word; the keys are host key codes.
const uint32_t BattlePadChord = PAD_L2 | PAD_R2 | PAD_L1 | PAD_R1 | PAD_SELECT;
const uint8_t BattleKeyChord[5] = {'B', 'A', 'T', 'L', 'E'};
// The toggle is refused until GameClock has passed this value. It is shared by all actors.
uint32_t BattleToggleTime;

// Indexed by actor slot, so each player has separate switches and latches.
PowerupSwitchRecord PowerupSwitches[2];
const uint32_t PowerupPadChords[SWITCH_COUNT] = {
    PAD_SELECT | PAD_L1 | PAD_R1,  // many zones
    PAD_SELECT | PAD_L2 | PAD_R2,  // long sabre
    PAD_SELECT | PAD_L1 | PAD_L2,  // short sabre
};
const uint8_t PowerupKeyChords[SWITCH_COUNT][3] = {
    {'Z', 'N', 'S'},  // many zones
    {'L', 'N', 'G'},  // long sabre
    {'S', 'H', 'T'},  // short sabre
};

namespace {

constexpr uint32_t kNoJumpFloor = 0x4000;
constexpr uint32_t kHoldChainFlags = ACTOR_CHAIN_PENDING | ACTOR_COMBO_LOCKOUT | ACTOR_COMBO_MATCHED;
constexpr int32_t kBehaviourAirborne = 6;
constexpr int32_t kBehaviourLedgeHang = 3;
constexpr int32_t kBehaviourMoveSparks = 4;
constexpr int32_t kBehaviourComboSet = 26;
constexpr uint32_t kToggleSpan = 7680;

// Actor flags that control reads or sets.
enum : uint32_t {
    F_AIRBORNE = 0x1,
    F_SIDE_STEP = 0x8,  // on the side-step moves' records
    F_BLOCKING = 0x20,
    F_RUNNING = 0x100,
    F_DYING = 0x200,
    F_DOWN = 0x400,
    F_NOT_HITTABLE = 0x800,
    F_BOSS = 0x2000,
    F_NO_BLOCK = 0x8000,
    F_DEAD = 0x40000,
    F_LOCKED_ON = 0x400000,
    F_GRAB_LEDGE = 0x4000000,
    F_HANGING = 0x40000000,
};

// Null when no table is loaded or n is outside 0 to moveCount - 1, so test the result before
// writing to the record.
MoveRecord* Move(ActorRecord* a, int32_t n)
{
    return a->moveTable && n >= 0 && n < a->moveCount ? &a->moveTable[n] : nullptr;
}

// The record of the move playing.
MoveRecord* CurrentMove(ActorRecord* a)
{
    // The animation player's own pointer goes first; the stored move number serves when it has
    // none.
    if (a->currentMoveSlot && *a->currentMoveSlot)
        return *a->currentMoveSlot;
    return Move(a, a->currentMove);
}

// Brings an angle difference, at 4096 units to the turn, into -2048 to 2047. For example 3000
// gives 5048 & 4095 = 952, then -1096, the shorter way round.
int32_t Wrap2048(int32_t r)
{
    return ((r + 2048) & 4095) - 2048;
}

bool PlayerSlot(const ActorRecord* a)
{
    return a->slot == 0 || a->slot == 1;
}

bool OnNoJumpFloor(ActorRecord* a)
{
    BodyRecord* b = body_OfActor(a);
    // Without a body or a floor polygon the answer is false, so a jump is not refused.
    if (!b || !b->floorPolygon)
        return false;
    const uint8_t* p = b->floorPolygon;
    uint32_t flags = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
    return (flags & kNoJumpFloor) != 0;
}

// The nearest live hostile actor (kind 2), or null.
ActorRecord* NearestHostile(ActorRecord* a)
{
    BodyRecord* body = actor_PickTarget(a, 2);
    // The pick is a body, so the actor is reached through the body's object and its actor link.
    ActorRecord* t = body && body->object ? (ActorRecord*)body->object->links[LINK_ACTOR] : nullptr;
    return t && actor_InPlay(t) ? t : nullptr;
}

bool Within(ActorRecord* a, ActorRecord* t, int32_t range)
{
    int32_t d = actor_Distance(a, t);
    // A negative distance counts as out of range.
    return d >= 0 && d <= range;
}

void Launch(ActorRecord* a, int32_t standing)
{
    // The jump values are chosen before launchSpeed and launchParam are read for the launch. The
    // behaviour installed here is then run by actor_Control on the following frames.
    actor_SetJumpParams(a, standing);
    a->behaviour = BehaviourTable[kBehaviourAirborne];
    actor_Launch(a, a->launchSpeed, a->launchParam);
    actor_Lift(a, 60);
}

// The strafe form of a lock-on move.
void Strafe(MoveRecord* m)
{
    if (!m)
        return;
    // These write into the move table's own record, so the settings remain after this play ends.
    m->setPlayModes(2, 2);
    m->clearWindows();
    m->setBlendValue(36);
}

// The run stop; true when it started.
bool RunStop(ActorRecord* a)
{
    MoveRecord* stop = Move(a, CTRL_MOVE_RUN_STOP);
    // On failure nothing on the actor has been changed here, and IdleBranch goes on to play the
    // idle instead.
    if (!stop || !anim_Play(a, stop))
        return false;
    a->recoveryTime = 0;
    stop->setBehaviourSlot(kBehaviourMoveSparks);
    a->flags &= ~F_LOCKED_ON;
    return true;
}

void PlayAtOnce(ActorRecord* a, int32_t n)
{
    // Motion is stopped only if the move started; a refused move leaves the actor's movement
    // alone.
    if (anim_Play(a, Move(a, n))) {
        a->recoveryTime = 0;
        actor_StopMotion(a);
    }
}

void IdleBranch(ActorRecord* a)
{
    int32_t idle = CTRL_MOVE_IDLE;
    // The lock-on idle takes precedence over the hurt one, which needs health of 25 or less.
    if (a->flags & F_LOCKED_ON)
        idle = CTRL_MOVE_LOCK_IDLE;
    else if (game_GetHealth(a->statRow) <= 25)
        idle = CTRL_MOVE_IDLE_HURT;
    if (a->currentMove == CTRL_MOVE_RUN) {
        // A run counted for more than 15 frames ends in the stop move; a shorter one, or a stop
        // that fails, cuts straight to the idle.
        if (a->runFrames > 15 && RunStop(a))
            return;
        PlayAtOnce(a, idle);
    }
    a->runFrames = 0;
    if (anim_PlayIfBelowLevel(a, Move(a, idle), 22)) {
        a->recoveryTime = 0;
        actor_StopMotion(a);
        a->currentMove = (int16_t)idle;
    }
    MoveRecord* cur = CurrentMove(a);
    if (cur && (cur->flags() & 0x1))
        a->flags &= ~ACTOR_ATTACKING;
    // The three combo flags fall together, but only when a chain is pending. A match or lockout
    // without one stays set.
    if (a->flags & ACTOR_CHAIN_PENDING)
        a->flags &= ~kHoldChainFlags;
}

void BlockBranch(ActorRecord* a)
{
    if (a->currentMove == CTRL_MOVE_RUN) {
        if (a->runFrames > 15 && LevelId != 13)
            RunStop(a);
        else
            PlayAtOnce(a, CTRL_MOVE_IDLE);
        // Blocking does not begin in the frame that ends a run: F_BLOCKING is set by a later call,
        // once the current move is no longer the run.
        return;
    }
    a->flags |= F_BLOCKING;
    MoveRecord* block = Move(a, CTRL_MOVE_BLOCK);
    if (!block)
        return;
    block->setFlags(block->flags() & ~(0x4000000u | 0x80000000u));
    block->setLinkLength(0);
    int16_t cur = a->currentMove;
    // With the button held this is reached frame after frame, and without the test the block would
    // be asked for again each time.
    if (cur == CTRL_MOVE_BLOCK || cur == 16 || cur == CTRL_MOVE_BLOCK_HOLD)
        return;
    if (anim_PlayIfPriorityAbove(a, block)) {
        a->flags &= ~ACTOR_ATTACKING;
        anim_QueueMove(a, Move(a, CTRL_MOVE_BLOCK_HOLD));
    }
}

// The stick angle in the camera's frame.
int32_t DesiredHeading(const ActorRecord* a)
{
    int32_t stick = a->slot == 0 ? 0 : 1;
    // The arc tangent covers -2048 to 2048, and the offsets and camera yaw are added without
    // wrapping. With yaw 0 and the stick at x 1, y 0 it gives 1024 + 2048 + 2048 = 5120, the same
    // direction as 1024. Compare headings through Wrap2048. Slots other than 0 read the second
    // stick.
    float h = std::atan2(pad_State.stickX[stick], pad_State.stickY[stick]) / 3.14159265f * 2048.0f + 2048.0f +
              (float)(2048 + camera_ControlYaw);
    return (int32_t)h;
}

// The modifier has opposite meanings: for slot 0 without a controller a direction runs and the
// modifier slows it to a walk, while slot 1 or a controller needs the modifier to run. Other slots
// never run without a controller in use.
bool Runs(const ActorRecord* a, uint32_t held)
{
    bool direction = (held & CONTROL_DIRECTIONS) != 0;
    bool modifier = (held & CONTROL_RUN) != 0;
    bool stick = pad_State.controllerInUse != 0;
    if (a->slot == 0 && !stick)
        return direction && !modifier;
    if (a->slot == 0 || a->slot == 1 || stick)
        return direction && modifier;
    return false;
}

void Walk(ActorRecord* a, int32_t desired)
{
    if (a->currentMove == CTRL_MOVE_RUN || a->currentMove == CTRL_MOVE_RUN_VARIANT) {
        // The run's priority is lowered first so that the idle can replace it. Walking itself
        // starts on a later frame.
        anim_LowerPriority(a, 15);
        IdleBranch(a);
        return;
    }
    if (a->flags & F_LOCKED_ON) {
        // More than 1535 either way means the stick points nearly backwards. Heading 0 with 1800
        // wanted gives -1800 and the turn move. The heading then snaps to the stick, unlike
        // RunLockedOn, which keeps facing the target.
        int32_t r = Wrap2048(actor_GetHeading(a) - desired);
        int32_t n = (r < -1535 || r > 1535) ? CTRL_MOVE_LOCK_TURN : CTRL_MOVE_LOCK_STEP;
        MoveRecord* m = Move(a, n);
        Strafe(m);
        actor_SetHeading(a, desired);
        // Asking again for the move already playing is avoided, so holding the stick does not
        // restart it.
        if (a->currentMove != n)
            anim_PlayIfPriorityAtLeast(a, m);
        return;
    }
    if (a->flags & ACTOR_ATTACKING)
        actor_TurnToward(a, desired, 2);
    else
        actor_SteerToward(a, desired, 2);
    MoveRecord* walk = Move(a, CTRL_MOVE_WALK);
    if (anim_PlayIfPriorityAbove(a, walk) && PlayerSlot(a))
        walk->setBlendValue(21);
}

void CountRun(ActorRecord* a, MoveRecord* m)
{
    if (anim_PlayIfPriorityAtLeast(a, m))
        a->runFrames = 0;
    // The frame that starts the move counts as 1, because the reset comes before the increment.
    // The run stop (over 15) and the dash attack (over 20) depend on this count.
    a->runFrames = (uint16_t)(a->runFrames + 1);
}

void RunLockedOn(ActorRecord* a, int32_t desired)
{
    // The stick selects a move here and does not turn the actor. Up to 384 either way keeps the
    // forward step, 385 to 1535 gives a side move: heading 0 with 1024 wanted gives -1024, the
    // left one.
    int32_t r = Wrap2048(actor_GetHeading(a) - desired);
    int32_t n = CTRL_MOVE_LOCK_STEP;
    if (r >= -1535 && r <= -385)
        n = CTRL_MOVE_SIDE_LEFT;
    else if (r >= 385 && r <= 1535)
        n = CTRL_MOVE_SIDE_RIGHT;
    else if (r >= 1536 || r < -1536)
        n = CTRL_MOVE_LOCK_BACK;
    MoveRecord* m = Move(a, n);
    if (m && (n == CTRL_MOVE_SIDE_LEFT || n == CTRL_MOVE_SIDE_RIGHT))
        m->setFlags(m->flags() | F_SIDE_STEP);
    if (n == CTRL_MOVE_LOCK_STEP)
        Strafe(m);
    actor_FaceActor(a, a->target);
    CountRun(a, m);
}

// True when an attack button started (or tried) a dash attack.
bool DashAttack(ActorRecord* a, uint32_t pressed)
{
    int16_t t = a->type;
    // Only types 0 to 8 and 17 have dash attacks, and only after more than 20 counted run frames.
    if (!((t >= 0 && t <= 8) || t == 17) || a->runFrames <= 20)
        return false;
    if (!(pressed & (0x10 | 0x40 | 0x80)))
        return false;
    if (ActorRecord* target = NearestHostile(a)) {
        int32_t off = actor_RelativeHeading(a, target);
        if (off > -2048 && off < 2048 && Within(a, target, 512))
            actor_FaceActor(a, target);
    }
    // 0x40 beats 0x80, which beats 0x10, so pressing the first two together plays move 92.
    int32_t n = (pressed & 0x40) ? 92 : (pressed & 0x80) ? 93 : 94;
    if (MoveRecord* m = Move(a, n)) {
        m->setLinkLength(n == 94 ? 14 : 15);
        anim_PlayIfPriorityAbove(a, m);
    }
    // RunFree returns on true, so the run is not counted in this frame even when the attack was
    // refused.
    a->flags &= ~F_RUNNING;
    return true;
}

void RunFree(ActorRecord* a, uint32_t pressed, uint32_t held, int32_t desired)
{
    int32_t n = CTRL_MOVE_RUN;
    // With the debug overlay on, holding the force button replaces the run with the walk move and
    // leaves the body's moveMode alone.
    if ((held & actor_RoleButton(ROLE_FORCE)) && save_Options.debugOverlay != 0) {
        n = CTRL_MOVE_WALK;
    } else if (BodyRecord* b = body_OfActor(a)) {
        b->moveMode = 0;
    }
    a->flags |= F_RUNNING;
    actor_SteerToward(a, desired, 2);
    if (DashAttack(a, pressed))
        return;
    if (pressed & CONTROL_JUMP) {
        if (OnNoJumpFloor(a))
            return;
        // Rounds the heading down to a multiple of 128, leaving 32 jump directions: 1000 becomes
        // 896.
        actor_SetHeading(a, actor_GetHeading(a) & 0xFFF & ~0x7F);
        if (anim_PlayIfBelowLevel(a, Move(a, CTRL_MOVE_JUMP), 30))
            Launch(a, 0);
        return;
    }
    CountRun(a, Move(a, n));
}

// Steps 3 and 5 of control: the brains' finish request and battle mode.
bool BattleToggle(ActorRecord* a, uint32_t held)
{
    bool keys = true;
    for (uint8_t k : BattleKeyChord)
        keys = keys && host_KeyDown(k);
    if (!(keys || held == BattlePadChord) || game_Record.PlayerCount != 2 || LevelId == 25 ||
        !(GameClock > BattleToggleTime))
        return false;
    game_Record.VersusMode = game_Record.VersusMode ? 0 : 1;
    // The keys are global and each controlled actor tests them, so this delay keeps a second actor
    // from undoing the toggle in the same frame. It also slows repeats while the chord is held.
    BattleToggleTime = GameClock + kToggleSpan;
    if (int32_t* at = actor_GetPosition(a))
        if (EffectObject* text =
                effect_SpawnFloatingText(game_Record.VersusMode ? "BRONTAL ON!" : "BRONTAL OFF!", at, nullptr, 0x100000))
            text->expiry = GameClock + 0x7FFFFFFFu;
    return true;
}

void MoveSounds(ActorRecord* a)
{
    MoveRecord* cur = CurrentMove(a);
    ModelInstance* model = a->object ? (ModelInstance*)a->object->links[LINK_MODEL] : nullptr;
    // A move that deals damage plays nothing from here.
    if (!cur || !model || cur->damage() != 0)
        return;
    char name[9];
    std::memcpy(name, cur->soundName(), 8);
    // The name field may fill all 8 bytes, so the terminator is added in the copy.
    name[8] = 0;
    // Clearing the lowest set bit each time plays the sound once per trigger: a mask of binary
    // 1010 plays it twice. actor_PlayVoice ignores the volume passed.
    for (uint32_t mask = model->triggerMask; mask; mask &= mask - 1)
        actor_PlayVoice(a->statRow, name, cur->soundVolume());
}

bool UsesPowers(const ActorRecord* a)
{
    if (a->type >= 0 && a->type <= 8)
        return true;
    // Beyond types 0 to 8, a type counts only while a player slot is using it.
    return PlayerSlot(a) && ai_PlayableEnemyUsesPowers(a->type);
}

} // namespace

int32_t actor_ButtonLayout()
{
    uint8_t layout = save_Options.controlScheme[0];
    // A stored value past the table falls back to layout 1, which keeps the lookup in
    // actor_RoleButton in range. Both players share the first scheme.
    return layout < CONTROL_LAYOUTS ? layout : 1;
}

uint32_t actor_RoleButton(int32_t role)
{
    // A zero mask matches no button, so callers can test the result without checking the role.
    if (role < 0 || role >= CONTROL_ROLES)
        return 0;
    return ButtonRoleTable[actor_ButtonLayout()][role];
}

// Runs one actor's frame as a chain of stages, any of which may end it: mode toggle, hits, ledge
// grab, installed behaviours, knock-down, brain, and last the pad. pad[0] holds the new presses
// and pad[1] the held buttons. A non-zero skip drops only the pad stage, so hits and behaviours
// still run.
void actor_Control(uint32_t* pad, ActorRecord* a, int32_t skip)
{
    if (!a || (a->flags & F_DEAD))
        return;
    if (a->slot >= 0 && a->slot < 2)
        actor_LockUpkeep(a);
    if (save_Options.debugOverlay != 0 && (pad[1] & 0x4) && (pad[1] & 0x8))
        if (int32_t* at = actor_GetPosition(a))
            ai_FinishBrainsNear(at, 1536);
    a->attackActive = 0;
    if (BattleToggle(a, pad[1]))
        return;
    MoveSounds(a);

    if (actor_TakeHit(a) != 0) {
        // A hit knocks the actor off a ledge; clearing the bits here also keeps the grab below
        // from starting.
        a->flags &= ~(F_GRAB_LEDGE | F_HANGING);
        a->attackActive = 1;
        if (a->aura)
            effect_ShowQuad(a->aura);
    }
    if (a->flags & F_GRAB_LEDGE) {
        // The airborne behaviour must not go on moving an actor that has caught a ledge. If the
        // grab move cannot start, control carries on below.
        a->behaviour = nullptr;
        a->flags &= ~F_AIRBORNE;
        MoveRecord* hang = Move(a, CTRL_MOVE_LEDGE_HANG);
        if (hang)
            hang->setBehaviourSlot(kBehaviourLedgeHang);
        if (anim_Play(a, Move(a, CTRL_MOVE_LEDGE_GRAB))) {
            anim_QueueMove(a, hang);
            a->attackActive = 1;
            return;
        }
    }
    // Holds the answer of whichever behaviour ran last, so behaviourB's replaces behaviour's. 1
    // means finished and removes it; -1 ends the frame unless the actor is dying. The pointer is
    // cleared after the call, so a behaviour that installs its successor in the same field must
    // not answer 1.
    int32_t last = 0;
    if (a->behaviour) {
        last = a->behaviour(pad, a);
        if (last == 1)
            a->behaviour = nullptr;
    }
    if (a->behaviourB) {
        last = a->behaviourB(pad, a);
        if (last == 1)
            a->behaviourB = nullptr;
    }
    if (last == -1 && !(a->flags & F_DYING))
        return;
    if ((a->flags & F_DOWN) && actor_KnockDown(pad, a) != 0)
        return;
    // Airborne, dying, down, grabbing a ledge or hanging: neither the brain nor the pad gets a
    // say.
    if (a->flags & 0x44000601u)
        return;
    if (a->behaviourC) {
        // 1 removes the brain and -1 keeps it, and both end the frame. Any other answer lets the
        // pad stage run too.
        int32_t r = a->behaviourC(pad, a);
        if (r == 1) {
            a->behaviourC = nullptr;
            return;
        }
        if (r == -1)
            return;
    }
    // The mask covers hanging, grabbing a ledge and not hittable.
    if (skip || game_Record.ActiveLevelId == 8 || (a->flags & 0x44000800u))
        return;

    combo_UpdateHoldTimers(pad, a, 0xFFFF0FFFu, 3);
    combo_UpdateHoldTimers(pad, a, CONTROL_DIRECTIONS, 12);
    if ((pad[1] & actor_RoleButton(ROLE_FORCE)) && UsesPowers(a) && force_ShouldFireCallback(pad, a) != 0)
        return;
    combo_ReadCombo(pad, a);
    actor_ToggleLockOn(pad, a);
    // F_RUNNING is still last frame's here, since it is cleared further down. Combos are therefore
    // not matched during a free run, where DashAttack handles the attack buttons.
    if (!(a->flags & (F_RUNNING | F_DOWN | F_NOT_HITTABLE)) && combo_MatchInput(pad, a) == 1) {
        if (ActorRecord* t = NearestHostile(a)) {
            // Types 6 and 7 turn to a hostile from up to 1280 away, the others from 512; a boss is
            // faced at any distance.
            int32_t range = (a->type == 6 || a->type == 7) ? 1280 : 512;
            if (Within(a, t, range) || (t->flags & F_BOSS))
                actor_FaceActor(a, t);
        }
        a->flags |= ACTOR_ATTACKING;
    }
    // A matched combo owns the frame, so blocking and movement are not considered.
    if (a->flags & ACTOR_COMBO_MATCHED)
        return;

    uint32_t pressed = pad[0], held = pad[1];
    // Rebuilt each frame: BlockBranch sets it again while the block applies.
    a->flags &= ~F_BLOCKING;
    uint32_t block = actor_RoleButton(ROLE_BLOCK);
    if ((held & block) || ((pressed & block) && !(a->flags & F_NO_BLOCK))) {
        BlockBranch(a);
        return;
    }
    int16_t cur = a->currentMove;
    // Lets whatever is chosen below replace the held block.
    if (cur == CTRL_MOVE_BLOCK_HOLD)
        anim_LowerPriority(a, 0);
    a->flags &= ~F_RUNNING;
    MoveRecord* curMove = CurrentMove(a);
    // These moves go to IdleBranch even with a direction held, so no walk or jump is tried from
    // them in this frame.
    if ((curMove && (curMove->flags() & 0x1000000)) || cur == 11 || cur == CTRL_MOVE_LOCK_BACK ||
        cur == CTRL_MOVE_SIDE_LEFT || cur == CTRL_MOVE_SIDE_RIGHT ||
        (cur >= CTRL_MOVE_DASH_FIRST && cur <= CTRL_MOVE_DASH_LAST)) {
        IdleBranch(a);
        return;
    }
    bool direction = (held & CONTROL_DIRECTIONS) != 0;
    if (!direction && !(pressed & CONTROL_JUMP)) {
        IdleBranch(a);
        return;
    }
    if (pressed & CONTROL_JUMP) {
        // On level 5 the players may jump from a floor that otherwise forbids it.
        if (OnNoJumpFloor(a) && !(PlayerSlot(a) && LevelId == 5))
            return;
        if (anim_PlayIfPriorityAbove(a, Move(a, CTRL_MOVE_JUMP))) {
            // A held direction selects the moving jump, none the standing one.
            Launch(a, direction ? 0 : 1);
            if (BodyRecord* b = body_OfActor(a))
                b->fallBackTime = 0;
            return;
        }
    }
    if (!direction && !(held & CONTROL_JUMP) && !(held & CONTROL_RUN)) {
        IdleBranch(a);
        return;
    }
    int32_t desired = DesiredHeading(a);
    if (!Runs(a, held)) {
        Walk(a, desired);
        return;
    }
    if (a->flags & F_LOCKED_ON)
        RunLockedOn(a, desired);
    else
        RunFree(a, pressed, held, desired);
}

int32_t actor_ReadPauseButtons(uint32_t* pad, ActorRecord* a)
{
    if (!a)
        return 0;
    int32_t p = a->statRow;
    if (p < 0 || p > 1)
        return 0;
    if (pad[1] & PAD_SELECT) {
        // The option bits are shifted by player: 0x200000 and 0x1000 for player 0, 0x400000 and
        // 0x2000 for player 1. With SELECT down a held START is enough; otherwise START must be
        // newly pressed.
        game_SetOptionBits(0x200000u << p);
        if (pad[1] & PAD_START)
            game_SetOptionBits(0x1000u << p);
    } else if ((pad[0] & PAD_START) || (p == 0 && host_KeyPressed(32))) {
        game_SetOptionBits(0x1000u << p);
    }
    return 0;
}

void actor_PlayVoice(int32_t player, const char* name, int32_t)
{
    // The upper bound protects the body table, whose position is used for the sound below.
    if (!name || !name[0] || name[0] == '0' || player < 0 || player >= BODY_SLOTS)
        return;
    char text[9];
    std::strncpy(text, name, 8);
    // strncpy adds no terminator when the name is 8 characters or longer.
    text[8] = 0;
    // Players 0 and 1 get rows 1 and 2; everyone else shares row 3.
    int32_t row = player + 1 < 3 ? player + 1 : 3;
    sound_PlayAt(&body_Table[player].positionInt.x, row, text, 0);
}

// Applies the current switches first and reads the chords afterwards, so a switch flipped now
// takes effect on the next call. The sizes are set absolutely each time, which makes repeated
// calls harmless.
void actor_PowerupCheats(ActorRecord* a)
{
    if (!a || a->slot < 0 || a->slot > 1)
        return;
    int32_t p = a->slot;
    PowerupSwitchRecord& s = PowerupSwitches[p];
    hitzone_SetSizes(p, 8, s.on[SWITCH_LONG_SABRE] ? 20000 : 4000);
    hitzone_SetFlags(p, 8, 0x400000);
    ModelInstance* model = a->object ? (ModelInstance*)a->object->links[LINK_MODEL] : nullptr;
    if (s.on[SWITCH_SHORT_SABRE]) {
        if (model)
            model->scale[0] = model->scale[1] = model->scale[2] = 1280;
        a->reachScale = 1277;
        // Scaled from its normal value: a value shrunk again every frame
        // would be gone within three frames.
        a->collisionRadius = (int16_t)(20 * 1277 / 4096);
    } else {
        if (model)
            model->scale[0] = model->scale[1] = model->scale[2] = 1930;
        a->reachScale = 1930;
        a->collisionRadius = 20;
    }
    static const int32_t kZones[8] = {2, 5, 10, 14, 3, 6, 11, 15};
    for (int32_t i = 0; i < 8; ++i) {
        if (s.on[SWITCH_MANY_ZONES]) {
            // The first four zones in the list get 5500, the last four 6200.
            hitzone_SetSizes(p, kZones[i], i < 4 ? 5500 : 6200);
            hitzone_SetFlags(p, kZones[i], 0x400000);
        } else {
            hitzone_ClearFlags(p, kZones[i], 0x400000);
        }
    }
    uint32_t held = a->padHeld;
    // Player 0 on the keyboard skips the pad chords; player 1 is always checked for them.
    if (p == 1 || !pad_UsingKeyboard()) {
        for (int32_t k = 0; k < SWITCH_COUNT; ++k) {
            if (held != PowerupPadChords[k]) {
                s.padLatch[k] = 0;
                continue;
            }
            // The latch allows one flip per hold. The held word must match exactly, so an extra
            // button releases the latch and letting go of it flips the switch again.
            if (!s.padLatch[k])
                s.on[k] = s.on[k] ? 0 : 1;
            for (int32_t j = 0; j < SWITCH_COUNT; ++j)
                s.padLatch[j] = j == k ? 1 : 0;
        }
    }
    if (p == 0) {
        for (int32_t k = 0; k < SWITCH_COUNT; ++k) {
            bool down = host_KeyDown(PowerupKeyChords[k][0]) && host_KeyDown(PowerupKeyChords[k][1]) &&
                        host_KeyDown(PowerupKeyChords[k][2]);
            if (down && !s.keyLatch[k])
                s.on[k] = s.on[k] ? 0 : 1;
            // Letting go of any one of the three keys rearms the switch.
            s.keyLatch[k] = down ? 1 : 0;
        }
    }
}

void actor_ClearControlInput(ActorRecord* a)
{
    if (!a)
        return;
    // Only the timers and input times are cleared; the combo string and the stored pad words stay.
    std::memset(a->holdTimers, 0, sizeof a->holdTimers);
    a->lastInputTime = 0;
    a->previousInputTime = 0;
    a->inputInterval = 0;
}

void actor_ClampInt(int32_t* value, int32_t minimum, int32_t maximum)
{
    if (*value < minimum)
        *value = minimum;
    // Tested last, so the maximum wins if the bounds are crossed: 5 with minimum 10 and maximum 3
    // ends as 3.
    if (*value > maximum)
        *value = maximum;
}
