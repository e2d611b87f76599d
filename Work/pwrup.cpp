// Power-ups and check points: the level's pick-ups from its power-up file,
// drawn spinning near the view and given to the player who touches them;
// check points, partner revival points and the warps; the level's timed
// effect emitters; the console command "power".
#include "powerup.h"

#include "actor.h"
#include "ai.h"
#include "body.h"
#include "camera.h"
#include "collide.h"
#include "console.h"
#include "effects.h"
#include "filesys.h"
#include "frontend/effect.h"
#include "frontend/lang.h"
#include "game.h"
#include "hitzone.h"
#include "host/pad.h"
#include "host/registry.h"
#include "host/sound.h"
#include "host/steam.h"
#include "host/texture.h"
#include "le.h"
#include "level.h"
#include "levelfile.h"
#include "loader.h"
#include "maths.h"
#include "matrix.h"
#include "memory.h"
#include "model.h"
#include "roster.h"
#include "wHook.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

// Loads a level's pick-up records into a fixed block of nodes and, once a frame, moves the nodes
// from the current list to the other, drawing those near the camera focus and applying the effect
// of one a player touches. A taken node stays on its list with a bit set in its kind, so
// pwrup_Reset can bring it back. Check points are ordinary nodes whose coordinates pwrup_Reset
// also copies into a numbered list; the warps and the last-check-point record index that list, so
// pwrup_Reset has to run after pwrup_LoadLevel before they match the new level. Model drawing and
// sounds go through pwrup_Hooks.
PowerupNode PowerupBlock[PWRUP_NODES];
int32_t PowerupCount;
ListHeader PowerupLists[2];
int32_t PowerupList;
int32_t PowerupSpin;
int32_t PowerupBob;
// Holds 1 or -1 and is only ever negated, so it has to start non-zero or the bob would stand
// still.
int32_t PowerupBobStep = 1;
int16_t CheckpointList[PWRUP_CHECKPOINTS][3];
// A count of 1 means an empty list, because entry 0 is reserved; the last valid entry is
// CheckpointCount - 1.
int32_t CheckpointCount = 1;
int32_t CheckpointCursor;
CheckpointRecord Checkpoint;
uint8_t CheckpointFlags[2];
// Filled by position, so the order here must follow the member order of PowerupHooks.
const PowerupHooks pwrup_HostHooks = {host_BeginPrimitive, host_SetVertex, host_EndPrimitive3D, sound_PlayAt};
PowerupHooks pwrup_Hooks = pwrup_HostHooks;

namespace {

constexpr int32_t kViewRange = 5120;
constexpr int32_t kTakeRange = 128;
constexpr int32_t kReviveRange = 1024;
constexpr int32_t kBobLimit = 24;
// At 32 of 4096 units a frame, a full turn takes 128 frames.
constexpr int32_t kSpinStep = 32;
constexpr int32_t kVisibleMargin = -64;
constexpr uint32_t kLabelColour = 0xAFF0F0F0u;
constexpr int32_t kTakeEffect = 21;
constexpr int32_t kReviveEffect = 42;
constexpr int32_t kTakeVibration = 12;
constexpr int32_t kSabrePowerTicks = 921600;
constexpr int32_t kUltimatePowerTicks = 230400;
constexpr int32_t kCheckpointScore = 50;
constexpr int32_t kEmitterRecordBytes = 16;
constexpr int32_t kEmitterKind = 13;
// Level 1 and 5 flags of a check point taken in a cutscene near this point.
constexpr int32_t kCutscenePoint[3] = {-22147, 7936, 2069};
constexpr int32_t kCutsceneRange = 256;
// Level 9 sends the cycling warp to one place.
constexpr int32_t kHangarWarp[3] = {14544, 9984, -23920};
// The heal on level 5 that sits off its ledge.
constexpr int16_t kDesertHealFrom[3] = {-3685, 3328, -29088};
constexpr int16_t kDesertHealTo[3] = {-1529, 3080, -28212};
// What a "???" pick-up becomes.
constexpr int32_t kRandomKinds[9] = {PWRUP_CHALLENGE, PWRUP_FORCE_PLUS, PWRUP_HEAL_PLUS, PWRUP_FORCE_PLUS,
                                     PWRUP_CHALLENGE, PWRUP_HEAL_PLUS,  PWRUP_FORCE_PLUS, PWRUP_HEAL_PLUS,
                                     PWRUP_CHALLENGE};
const int16_t kRise[3] = {0, 6, 0};

// Header fields of a pick-up model: its root part (record 1).
constexpr int32_t kRootPart = MODEL_FILE_PART_BYTES;
// These offsets include the root part's own offset, so they are added to the start of the model
// and not to the part.
constexpr int32_t kFaceCount = kRootPart + 44;
constexpr int32_t kPackedCount = kRootPart + 48;
constexpr int32_t kPackedBlock = kRootPart + ModelFilePart::BLOCK_C0;
constexpr int32_t kCornerCoordBlock = kRootPart + ModelFilePart::BLOCK_B128;
constexpr int32_t kCornerColourBlock = kRootPart + ModelFilePart::BLOCK_B16;
constexpr int32_t kFaceBlock = kRootPart + ModelFilePart::BLOCK_B8;
constexpr int32_t kMaterial = kRootPart + 72;

float F32(const uint8_t* p)
{
    // The bits are copied rather than read through a float pointer, which avoids alignment and
    // aliasing trouble with file bytes.
    const uint32_t w = le_U32(p);
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}

// Tests a cube around b, not a sphere, with the faces included: for range 128 a difference of 128
// on one axis passes and 129 fails.
bool Within(const int32_t a[3], const int32_t b[3], int32_t range)
{
    for (int i = 0; i < 3; ++i) {
        // Widened before subtracting, so coordinates far apart cannot overflow and look near.
        const int64_t d = (int64_t)a[i] - b[i];
        if (d < -range || d > range)
            return false;
    }
    return true;
}

void NodePoint(const PowerupNode* n, int32_t out[3])
{
    out[0] = n->x;
    out[1] = n->y;
    out[2] = n->z;
}

// Gives the kind whether or not the node was taken: 0x8005 and 5 both answer 5.
int32_t Kind(const PowerupNode* n) { return n->kind & ~PWRUP_TAKEN; }

int32_t LevelType() { return game_Record.ActiveLevelId; }

bool InCutscene() { return (camera_CurrentZoneFlags() & ZONE_CUTSCENE) != 0; }

void SpawnEffect(int32_t n, const int32_t point[3])
{
    int32_t count = 0;
    if (const uint8_t* elements = filesys_EffectElements(n, &count))
        effect_Spawn(elements, count, point, nullptr);
}

bool Visible(const int32_t point[3])
{
    const float p[3] = {(float)point[0], (float)point[1], (float)point[2]};
    return collide_FrustumMask(ViewPlanes[0], p, kVisibleMargin, nullptr) == 0;
}

// A player in play, or null.
ActorRecord* Player(int32_t n)
{
    ActorRecord* a = actor_GetSlot(n);
    return a && actor_InPlay(a) && body_OfActor(a) ? a : nullptr;
}

// The other player of a two-player game stands near the point and sees it:
// the fallen partner may come back there.
bool PartnerMayReturn(const int32_t point[3])
{
    // The slot check matters for the next step, where slot ^ 1 turns 0 into 1 and 1 into 0;
    // another slot number would not lead to the partner.
    if (game_Record.PlayerCount != 2 || !FallenPlayer || FallenPlayer->slot < 0 || FallenPlayer->slot > 1)
        return false;
    ActorRecord* other = Player(FallenPlayer->slot ^ 1);
    const int32_t* at = other ? actor_GetPosition(other) : nullptr;
    return at && Within(at, point, kReviveRange) && Visible(point);
}

void Revive(const int32_t point[3])
{
    const int16_t p[3] = {(int16_t)point[0], (int16_t)point[1], (int16_t)point[2]};
    // Kept before the respawn call, since a changed FallenPlayer afterwards is the sign that the
    // player came back. If it is unchanged, no effect is spawned.
    ActorRecord* fallen = FallenPlayer;
    actor_RespawnAtCheckpoint(p);
    if (fallen && FallenPlayer != fallen)
        if (int32_t* at = actor_GetPosition(fallen))
            SpawnEffect(kReviveEffect, at);
}

// Score with a rising number in the player's sabre colour, where its hits
// show theirs.
void Score(ActorRecord* a, int32_t points)
{
    // The score is added first and does not depend on the number being shown: with neither a
    // hit-zone position nor an actor position, the points still count.
    game_AddScore(a->statRow, points);
    const int32_t* at = hitzone_GetPosition(a->slot, 8);
    if (!at)
        at = actor_GetPosition(a);
    if (at)
        effect_SpawnFloatingNumber(points, at, kRise, roster_SabreColour((uint32_t)a->type), 0);
}

void Sound(ActorRecord* a, const char* name)
{
    if (int32_t* at = actor_GetPosition(a))
        pwrup_Hooks.playAt(at, 0, name, 0);
}

void CountTrophy(int32_t counter, int32_t award)
{
    // The counter and the trophy share one number. With an award of 5, the fifth call stores 5 and
    // awards; later calls keep counting and award again.
    const int32_t n = steam_GetTrophyCounter(counter) + 1;
    steam_SetTrophyCounter(counter, n);
    if (n >= award)
        steam_AwardTrophy(counter);
}

// A sabre power-up; one of each kind taken by player 0 in turn earns
// achievement 5, the counter remembering the last (+1 amp, -1 extender).
void SabrePower(ActorRecord* a, int32_t kind)
{
    game_SetPowerKind(a->statRow, kind);
    game_SetPowerTime(a->statRow, kSabrePowerTicks);
    Score(a, 100);
    Sound(a, "xsaberup");
    if (a->slot != 0)
        return;
    // The opposite sign in the counter means the last one taken was the other kind. Amp then
    // extender: the counter is 1, mine is -1, and 1 == -mine awards. Two amps compare 1 with -1
    // and award nothing. The counter is overwritten only after the test.
    const int32_t mine = kind == PWRUP_AMP ? 1 : -1;
    if (steam_GetTrophyCounter(5) == -mine)
        steam_AwardTrophy(5);
    steam_SetTrophyCounter(5, mine);
}

// Finds the list entry by exact coordinates, so two check points at one spot both answer the lower
// index. The result is -1 for a point not in the list, as happens to check points beyond the
// list's capacity.
int32_t CheckpointIndex(const int32_t point[3])
{
    for (int32_t i = 1; i < CheckpointCount && i < PWRUP_CHECKPOINTS; ++i)
        if (CheckpointList[i][0] == point[0] && CheckpointList[i][1] == point[1] && CheckpointList[i][2] == point[2])
            return i;
    return -1;
}

void TakeCheckpoint(ActorRecord* taker, const int32_t point[3])
{
    // The scores are copied before the 50 points are given out below, so the stored scores leave
    // out the bonus of this very check point. Both players get the same respawn point, whoever
    // touched it.
    Checkpoint.stored = 1;
    for (int p = 0; p < 2; ++p) {
        for (int i = 0; i < 3; ++i)
            Checkpoint.point[p][i] = (int16_t)point[i];
        Checkpoint.score[p] = game_GetScore(p);
    }
    Checkpoint.levelCounter = game_Record.LevelCounter;
    for (int p = 0; p < 2 && p < game_Record.PlayerCount; ++p)
        if (ActorRecord* a = actor_GetSlot(p); a && a->slot >= 0)
            Score(a, kCheckpointScore);
    Sound(taker, "xsecret");
    game_Record.CheckpointsTaken += 1;
    const int32_t level = LevelType();
    // An index is recorded only when the point was found and the level has a slot in the array.
    // The list holds indices up to 31, so the narrowing to int8_t loses nothing.
    const int32_t index = CheckpointIndex(point);
    if (level < PWRUP_LEVEL_TYPES && index > 0)
        game_Record.LastCheckpoint[level] = (int8_t)index;
    // The two branches exclude each other: a check point taken in a cutscene may set a level flag
    // but does not bring the partner back, and outside a cutscene the flags are left alone.
    if (InCutscene()) {
        if (Within(point, kCutscenePoint, kCutsceneRange)) {
            if (level == 1)
                CheckpointFlags[1] = 1;
            else if (level == 5)
                CheckpointFlags[0] = 1;
        }
    } else if (PartnerMayReturn(point)) {
        Revive(point);
    }
}

// What the kind gives the player who took it.
void Give(ActorRecord* a, int32_t kind, const int32_t point[3])
{
    // Health, force, charges and score go by the stat row, while the trophy count for heals goes
    // by the actor's slot, and only slot 0 counts.
    const int32_t row = a->statRow;
    switch (kind) {
    case PWRUP_HEAL:
    case PWRUP_HEAL_PLUS: {
        const int32_t amount = kind == PWRUP_HEAL ? 50 : 100;
        game_AddHealth(row, amount);
        Score(a, amount);
        Sound(a, "xsecret");
        if (a->slot == 0)
            CountTrophy(36, 5);
        break;
    }
    case PWRUP_FORCE:
    case PWRUP_FORCE_PLUS: {
        const int32_t amount = kind == PWRUP_FORCE ? 50 : 100;
        game_AddForce(row, amount);
        Score(a, amount);
        Sound(a, "xsecret");
        break;
    }
    case PWRUP_ITEM:
        game_AddCharges(row, 1);
        Score(a, 100);
        Sound(a, "xsecret");
        break;
    case PWRUP_CHECKPOINT:
        TakeCheckpoint(a, point);
        break;
    case PWRUP_POINTS:
    case PWRUP_POINTS_PLUS:
        Score(a, kind == PWRUP_POINTS ? 1000 : 2500);
        Sound(a, "xsecret");
        break;
    case PWRUP_AMP:
    case PWRUP_EXTENDER:
        SabrePower(a, kind);
        break;
    // Sets the amp directly instead of calling SabrePower, so it adds no score and leaves the amp
    // and extender counter alone. Its time is a quarter of the normal one, 230400 against 921600.
    case PWRUP_ULTIMATE:
        game_AddHealth(row, 200);
        game_AddForce(row, 200);
        game_AddCharges(row, 4);
        game_SetPowerKind(row, PWRUP_AMP);
        game_SetPowerTime(row, kUltimatePowerTicks);
        Sound(a, "xsaberup");
        Sound(a, "xsecret");
        break;
    case PWRUP_ARTIFACT: {
        const int32_t level = LevelType();
        // Levels 2, 5 and 7 set secret bits 13, 14 and 15; on other levels the artifact gives just
        // the points and the sound.
        if (level == 2 || level == 5 || level == 7)
            game_SetSecretBit(level == 2 ? 13 : level == 5 ? 14 : 15);
        Score(a, 50);
        Sound(a, "xsecret");
        break;
    }
    case PWRUP_CHALLENGE:
        // Half is taken with integer division and added as a negative amount: a health of 75 gives
        // -37, leaving the larger half to the player.
        game_AddHealth(row, -(game_GetHealth(row) / 2));
        game_AddForce(row, -(game_GetForce(row) / 2));
        Score(a, 1500);
        Sound(a, "xposion");
        break;
    case PWRUP_LIFE:
        // Below 9 the allowance grows by one; at 9 a counted death is taken back instead. At 9
        // with no deaths the player gets only the score.
        if (game_Record.LivesAllowance < 9)
            game_Record.LivesAllowance += 1;
        else if (game_Record.DeathCount > 0)
            game_Record.DeathCount -= 1;
        Score(a, 200);
        Sound(a, "xsecret");
        break;
    default:  // kind 13, and a revival point taken in a cutscene: nothing
        break;
    }
}

void Take(PowerupNode* n, ActorRecord* a, const int32_t point[3])
{
    n->kind |= PWRUP_TAKEN;
    int32_t kind = Kind(n);
    if (kind == PWRUP_RANDOM) {
        // Each of the three possible kinds fills three of the nine entries. The result is written
        // back to the node with the taken bit, for example 15 as 0x800F, so after pwrup_Reset the
        // node is a challenge and no longer a random one.
        kind = kRandomKinds[math_Rand() % 9];
        n->kind = (uint16_t)(kind | PWRUP_TAKEN);
    }
    if (a->type == 17 && kind != PWRUP_CHECKPOINT)
        hitzone_ClearFlags(a->slot, 7, 0x4u | 0x4000000u);
    SpawnEffect(kTakeEffect, point);
    // Uses the kind after the random choice, so the label names what the player really gets. Visit
    // lets no kind above 16 through, which keeps the index at 144 or below.
    const char* label = TextTable[PWRUP_LABEL_TEXT + kind];
    if (label)
        effect_SpawnFloatingText(label, point, kRise, kLabelColour);
    Give(a, kind, point);
    if (kind != PWRUP_CHECKPOINT)
        pad_StartVibration(a->slot, kTakeVibration);
}

// Player 0 is tested first and wins when both stand in range, so one pick-up goes to one player.
ActorRecord* Taker(const int32_t point[3])
{
    for (int p = 0; p < 2; ++p)
        if (ActorRecord* a = Player(p))
            if (const int32_t* at = actor_GetPosition(a); at && Within(at, point, kTakeRange))
                return a;
    return nullptr;
}

// Scales are 4.12 fixed point: 4096 is full size, 2048 half.
int32_t DrawScale(int32_t kind) { return kind == PWRUP_ITEM || kind == PWRUP_RANDOM ? 2048 : 4096; }

// Runs once per node and frame, with the cheap rejections first. A node that is already taken or
// out of view range returns before it affects the shared bob or looks for a player.
void Visit(PowerupNode* n, const int32_t centre[3], bool takeable)
{
    if (n->kind & PWRUP_TAKEN)
        return;
    int32_t point[3];
    NodePoint(n, point);
    if (!Within(point, centre, kViewRange))
        return;
    // The bob is shared and advances once for each near, untaken node, so it moves faster the more
    // of them there are. It turns after passing the limit: at 25 the step becomes -1 and the next
    // value is 24, so it stays within -25 to 25.
    PowerupBob += PowerupBobStep;
    if (PowerupBob > kBobLimit || PowerupBob < -kBobLimit)
        PowerupBobStep = -PowerupBobStep;
    const int32_t kind = Kind(n);
    // Kinds past the table have no model, label or effect: neither drawn
    // nor taken.
    if (kind >= PWRUP_KINDS)
        return;
    // The secret bit hides an artifact but does not stop it from being taken further down.
    if (kind != PWRUP_REVIVAL && !(kind == PWRUP_ARTIFACT && game_TestSecretBit(17))) {
        const int32_t at[3] = {point[0], point[1] + PowerupBob, point[2]};
        const int16_t angles[3] = {0, (int16_t)PowerupSpin, 0};
        pwrup_DrawModel(at, kind, angles, DrawScale(kind));
    }
    // Outside a cutscene a revival point ends here without being marked as taken, so it can serve
    // again. During a cutscene it goes on to the touch test like the other kinds.
    if (kind == PWRUP_REVIVAL && !InCutscene()) {
        if (PartnerMayReturn(point))
            Revive(point);
        return;
    }
    if (!takeable)
        return;
    if (ActorRecord* a = Taker(point))
        Take(n, a, point);
}

void RunEmitters(const int32_t centre[3])
{
    const LevelRecord* L = level_Data;
    if (!L || !L->teplRecords)
        return;
    for (int32_t i = 0; i < L->teplCount; ++i) {
        // A record holds the position in three 16-bit values, then the range, a kind byte, a delay
        // byte, a control word and the 32-bit time of the next change. That time is written back
        // into the level data, so it is the emitter's state between frames.
        uint8_t* e = L->teplRecords + (size_t)i * kEmitterRecordBytes;
        const int32_t at[3] = {le_S16(e), le_S16(e + 2), le_S16(e + 4)};
        if (!Within(at, centre, le_S16(e + 6)))
            continue;
        const uint16_t word = le_U16(e + 10);
        const uint32_t next = le_U32(e + 12);
        // A time of 0 means ready. Firing stores a future time; once the clock reaches it, the
        // other branch sets it back to 0 and a later pass fires again. Bit 0x4000 of the word
        // blocks both branches. Emitters out of range are skipped and keep their state.
        if (next == 0 && word <= 0x3FFF) {
            if (e[8] == kEmitterKind && e[9] != 0) {
                SpawnEffect(word & 0xFF, at);
                // The delay counts in steps of 512 clock units: a byte of 4 waits 2048.
                le_Put32(e + 12, GameClock + (uint32_t)e[9] * 512u);
            }
        } else if (GameClock >= next && !(word & 0x4000)) {
            le_Put32(e + 12, 0);
        }
    }
}

// Both players (the second only in a two-player game) at the point.
void PlacePlayers(const int32_t point[3])
{
    for (int p = 0; p < 2 && p < game_Record.PlayerCount; ++p)
        if (ActorRecord* a = actor_GetSlot(p); a && a->slot >= 0)
            actor_SetPosition(a, point[0], point[1], point[2]);
}

// Entry e of the list; 0 and entries never filled place nobody.
int32_t PlaceAt(int32_t e)
{
    if (e < 1 || e >= CheckpointCount || e >= PWRUP_CHECKPOINTS)
        return 0;
    const int32_t p[3] = {CheckpointList[e][0], CheckpointList[e][1], CheckpointList[e][2]};
    PlacePlayers(p);
    return 1;
}

int32_t WarpAfterLast(int32_t after)
{
    const int32_t level = LevelType();
    if (level >= PWRUP_LEVEL_TYPES)
        return 0;
    // With three check points the count is 4: last 3 plus 1 gives 4, held to 3. Without any the
    // count is 1, the entry becomes 0, and PlaceAt answers 0.
    int32_t e = game_Record.LastCheckpoint[level] + after;
    if (e > CheckpointCount - 1)
        e = CheckpointCount - 1;
    return PlaceAt(e);
}

// Every node, current list first.
template <class F> void ForEachNode(F f)
{
    // The exclusive-or gives the current list for l = 0 and the other for l = 1. The next pointer
    // is read after the callback, so a callback must not unlink or move its node.
    for (int l = 0; l < 2; ++l)
        for (auto* n = (PowerupNode*)PowerupLists[PowerupList ^ l].head; n; n = n->next)
            f(n);
}

// The points a kind is worth, and its group in the "points" listing (-1
// none).
struct KindValue {
    int32_t points;
    int32_t group;
};
// G_COUNT sizes the counter array in PrintPoints, so a new group belongs before it.
enum { G_HEALTH, G_FORCE, G_ITEM, G_SABRE, G_CHALLENGE, G_POINT, G_LIFE, G_COUNT };
// Repeats the scores that Give and TakeCheckpoint hand out; change them together or the listing
// drifts from play. A random pick-up counts as 0 until Take replaces its kind.
KindValue ValueOf(int32_t kind)
{
    switch (kind) {
    case PWRUP_HEAL: return {50, G_HEALTH};
    case PWRUP_HEAL_PLUS: return {100, G_HEALTH};
    case PWRUP_FORCE: return {50, G_FORCE};
    case PWRUP_FORCE_PLUS: return {100, G_FORCE};
    case PWRUP_ITEM: return {100, G_ITEM};
    case PWRUP_CHECKPOINT:
    case PWRUP_ARTIFACT: return {50, -1};
    case PWRUP_POINTS: return {1000, G_POINT};
    case PWRUP_POINTS_PLUS: return {2500, G_POINT};
    case PWRUP_AMP:
    case PWRUP_EXTENDER: return {100, G_SABRE};
    case PWRUP_CHALLENGE: return {1500, G_CHALLENGE};
    case PWRUP_LIFE: return {200, G_LIFE};
    default: return {0, -1};
    }
}

void PrintPoints()
{
    int32_t count = 0, points = 0, groups[G_COUNT] = {};
    ForEachNode([&](PowerupNode* n) {
        // The taken bit is stripped, so the listing covers the whole level and not just what is
        // left. Kinds worth nothing are left out of the count as well.
        const KindValue v = ValueOf(Kind(n));
        if (v.points == 0)
            return;
        ++count;
        points += v.points;
        if (v.group >= 0)
            ++groups[v.group];
    });
    console_Print("%d powerups for points: %d\n", count, points);
    console_Print("health    powerups %d\n", groups[G_HEALTH]);
    console_Print("force     powerups %d\n", groups[G_FORCE]);
    console_Print("item      powerups %d\n", groups[G_ITEM]);
    console_Print("sabre     powerups %d\n", groups[G_SABRE]);
    console_Print("challenge powerups %d\n", groups[G_CHALLENGE]);
    console_Print("point     powerups %d\n", groups[G_POINT]);
    console_Print("life      powerups %d\n", groups[G_LIFE]);
    int32_t enemies = 0;
    const int32_t enemyPoints = ai_PrintEnemyValues(&enemies);
    console_Print("%d enemies for points: %d\n", enemies, enemyPoints);
    console_Print("total points: %d\n", points + enemyPoints);
}

// A handle of the material table stored over the texture name, or null
// while the name is still text.
MaterialHandle ModelMaterial(const uint8_t* model)
{
    MaterialHandle h = nullptr;
    std::memcpy(&h, model + kMaterial, sizeof h);
    // The bytes may still be text, so they are compared as plain integers and never followed
    // before they prove to be the exact start of a slot inside the table.
    const uintptr_t at = (uintptr_t)h, first = (uintptr_t)&texture_MaterialTable[0];
    const uintptr_t end = (uintptr_t)&texture_MaterialTable[MATERIAL_SLOT_COUNT];
    return at >= first && at < end && (at - first) % sizeof(MaterialSlot) == 0 ? h : nullptr;
}

const uint8_t* Block(const uint8_t* model, int32_t field, uint32_t kind)
{
    // The model header has room for a 32-bit index only; the host registry turns it back into a
    // pointer.
    return (const uint8_t*)host_IndexToPointer((int32_t)le_U32(model + field), kind);
}

const uint8_t* LoadedModel(int32_t kind)
{
    if (kind < 0 || kind >= LOADER_POWERUP_COUNT)
        return nullptr;
    return (const uint8_t*)loader_PowerupModels[kind];
}

} // namespace

// ---- loading and resetting ------------------------------------------------------

void pwrup_LoadLevel()
{
    // The lists are emptied before the block is cleared, because their nodes live in that block.
    // Everything is reset before the file is looked for, so a failed load leaves an empty level
    // and not the previous one's pick-ups.
    list_Init(&PowerupLists[0]);
    list_Init(&PowerupLists[1]);
    PowerupList = 0;
    PowerupCount = 0;
    game_Record.CheckpointsTaken = 0;
    std::memset(PowerupBlock, 0, sizeof PowerupBlock);
    const char* path = path_ResourceExt(loader_GetLevelName(), 15, "pwr");
    int32_t size = 0;
    const uint8_t* file = path ? (const uint8_t*)filesys_LoadFilePool(path, &size, MEMORY_POOL_LARGE) : nullptr;
    if (!file || size <= 0)
        return;
    // Whole records only; the block holds 128.
    const int32_t records = size / PWRUP_RECORD_BYTES;
    // A file of 1550 bytes has 129 whole records and 2 spare bytes; 128 are kept and one is
    // reported as ignored.
    const int32_t kept = records < PWRUP_NODES ? records : PWRUP_NODES;
    if (records > kept)
        console_Print("pwrup_LoadLevel: %d records past %d ignored\n", records - kept, PWRUP_NODES);
    for (int32_t i = 0; i < kept; ++i) {
        const uint8_t* r = file + (size_t)i * PWRUP_RECORD_BYTES;
        PowerupNode& n = PowerupBlock[i];
        // The first four bytes of a record are not read. The values are copied, so the nodes do
        // not point into the file's memory.
        n.x = le_S16(r + 4);
        n.y = le_S16(r + 6);
        n.z = le_S16(r + 8);
        n.kind = le_U16(r + 10);
        list_Append(&PowerupLists[PowerupList], &n);
    }
    PowerupCount = kept;
}

void pwrup_Reset()
{
    CheckpointCount = 1;
    ForEachNode([](PowerupNode* n) {
        // The bit has to go before the comparisons: a taken check point has kind 0x8005 and would
        // otherwise be missed by the list. Entries 1 to 31 are filled, and further check points
        // stay as pick-ups without a number.
        n->kind &= (uint16_t)~PWRUP_TAKEN;
        if (n->kind == PWRUP_CHECKPOINT && CheckpointCount < PWRUP_CHECKPOINTS) {
            CheckpointList[CheckpointCount][0] = n->x;
            CheckpointList[CheckpointCount][1] = n->y;
            CheckpointList[CheckpointCount][2] = n->z;
            ++CheckpointCount;
        }
        // Moving the heal is harmless to repeat, since after the first reset its coordinates no
        // longer match.
        if (LevelType() == 5 && n->kind == PWRUP_HEAL && n->x == kDesertHealFrom[0] && n->y == kDesertHealFrom[1] &&
            n->z == kDesertHealFrom[2]) {
            n->x = kDesertHealTo[0];
            n->y = kDesertHealTo[1];
            n->z = kDesertHealTo[2];
        }
    });
}

void pwrup_ForgetCheckpoint()
{
    // The points and the level counter stay as they were; the cleared flag marks the record as
    // empty.
    Checkpoint.stored = 0;
    Checkpoint.score[0] = Checkpoint.score[1] = 0;
}

int32_t pwrup_LastCheckpoint()
{
    const int32_t level = LevelType();
    return level < PWRUP_LEVEL_TYPES ? game_Record.LastCheckpoint[level] : 0;
}

// ---- the frame ------------------------------------------------------------------

void pwrup_Update()
{
    // The mask wraps the angle without a jump: 4064 + 32 becomes 0.
    PowerupSpin = (PowerupSpin + kSpinStep) & (ANGLE_TURN - 1);
    // Tuning byte 5 at 0 keeps the pick-ups out of reach; play runs with 8.
    const bool takeable = game_Record.DifficultyTuning[5] != 0;
    static const int32_t kOrigin[3] = {0, 0, 0};
    const int32_t* centre = level_Data ? level_Data->cameraFocus : kOrigin;
    ListHeader& from = PowerupLists[PowerupList];
    ListHeader& to = PowerupLists[PowerupList ^ 1];
    // A node has a single next pointer, so it must leave one list before joining the other. Taken
    // nodes are moved too, or pwrup_Reset could not find them later. Moving front to back keeps
    // the file order, and with it the check-point numbers.
    while (auto* n = (PowerupNode*)list_PopFront(&from)) {
        list_Append(&to, n);
        Visit(n, centre, takeable);
    }
    PowerupList ^= 1;
    RunEmitters(centre);
}

// ---- warps ------------------------------------------------------------------------

int32_t pwrup_WarpToCurrentCheckpoint() { return WarpAfterLast(0); }

// Where no check point is recorded for the level, the last one is 0 and this goes to entry 1.
int32_t pwrup_WarpToNextCheckpointAfter() { return WarpAfterLast(1); }

void pwrup_WarpToNextCheckpoint()
{
    // With a count of 4, cursor 3 gives 4 % 4 = 0, which is raised to 1, so the cycle skips the
    // reserved entry.
    int32_t c = CheckpointCount > 0 ? (CheckpointCursor + 1) % CheckpointCount : 0;
    if (c < 1)
        c = 1;
    if (c > CheckpointCount - 1)
        c = CheckpointCount - 1;
    // Stored before the level 9 case, so the cursor advances there as well although the
    // destination is fixed.
    CheckpointCursor = c;
    if (LevelType() == 9) {
        PlacePlayers(kHangarWarp);
        return;
    }
    // Without a check point the cursor rests on entry 0, which places nobody.
    PlaceAt(c);
}

// ---- the pick-up models ------------------------------------------------------------

void pwrup_BrightenColour(uint8_t* rgb, int32_t floor)
{
    if (!rgb)
        return;
    for (int i = 0; i < 3; ++i) {
        // Computed in 32 bits so the sum cannot wrap: 240 becomes 272 and is held to 255, while 10
        // becomes 42 and is lifted to a floor of 64.
        int32_t v = rgb[i] + 32;
        if (v < floor)
            v = floor;
        rgb[i] = (uint8_t)(v > 255 ? 255 : v);
    }
}

// Changes the loaded model's colours in place, so a second call on the same model brightens it by
// another 32.
void pwrup_BrightenModel(int32_t kind)
{
    const uint8_t* model = LoadedModel(kind);
    if (!model)
        return;
    auto* colours = (uint8_t*)Block(model, kCornerColourBlock, REG_MODEL_TABLE3);
    const int32_t faces = (int32_t)le_U32(model + kFaceCount);
    if (!colours || faces <= 0)
        return;
    const int32_t floor = kind == PWRUP_ITEM || kind == PWRUP_CHALLENGE ? 160 : 64;
    // A face has 16 bytes of colours, four for each corner; the fourth byte of a corner is left
    // untouched.
    for (int32_t f = 0; f < faces; ++f)
        for (int k = 0; k < 4; ++k)
            pwrup_BrightenColour(colours + 16 * (size_t)f + 4 * k, floor);
}

void pwrup_DrawModel(const int32_t position[3], int32_t kind, const int16_t angles[3], int32_t scale)
{
    const uint8_t* model = LoadedModel(kind);
    if (!model || !position || !angles)
        return;
    MaterialHandle material = ModelMaterial(model);
    const int32_t faceCount = (int32_t)le_U32(model + kFaceCount);
    const int32_t packedCount = (int32_t)le_U32(model + kPackedCount);
    const uint8_t* packed = Block(model, kPackedBlock, REG_MODEL_TABLE0);
    const uint8_t* faces = Block(model, kFaceBlock, REG_MODEL_POLYGONS);
    const uint8_t* coords = Block(model, kCornerCoordBlock, REG_MODEL_TABLE2);
    const uint8_t* colours = Block(model, kCornerColourBlock, REG_MODEL_TABLE3);
    // Texture coordinates and colours are optional and not tested here: without them the corners
    // get 0, 0 and opaque white.
    if (!material || !packed || !faces || faceCount <= 0 || packedCount <= 0)
        return;

    // The model's own turn and scale, then the frame's view.
    TransformMatrix own, view = ViewRegisters, both{};
    const FixedVec3 a{angles[0], angles[1], angles[2], 0};
    math_MatrixFromAngles(&a, &own);
    const FixedVec3L s{scale, scale, scale};
    math_ScaleMatrix(&own, &s);
    // The product supplies the turn and scale only. The position is turned by the view alone and
    // then shifted by the view's translation, so the model's own turn and scale do not move it.
    math_MulMatrixTo(&view, &own, &both.m[0][0]);
    const FixedVec3L at{position[0], position[1], position[2]};
    FixedVec3L moved;
    math_RotateInt(&view, &at, &moved);
    both.t[0] = wrap_Add32(moved.x, view.t[0]);
    both.t[1] = wrap_Add32(moved.y, view.t[1]);
    both.t[2] = wrap_Add32(moved.z, view.t[2]);

    // Vertices come in threes; words the block does not hold read as 0.
    static std::vector<uint32_t> words;
    static std::vector<FloatVector> vertices;
    // Rounds up to a multiple of three: 7 packed words give 9, the last two staying 0. Face
    // indices are later checked against this rounded total.
    const int32_t total = 3 * (packedCount / 3 + (packedCount % 3 != 0));
    words.assign((size_t)total, 0);
    for (int32_t j = 0; j < packedCount; ++j)
        words[(size_t)j] = le_U32(packed + 4 * (size_t)j);
    vertices.resize((size_t)total);
    // The push and pop put back the matrix that was loaded before, so later drawing is not
    // affected by this model.
    gte_PushMatrix();
    gte_LoadMatrix(&both);
    gte_XformPackedToFloat(words.data(), total, vertices.data());
    gte_PopMatrix();

    for (int32_t f = 0; f < faceCount; ++f) {
        int32_t index[4];
        for (int k = 0; k < 4; ++k)
            index[k] = le_S16(faces + 8 * (size_t)f + 2 * k);
        // A fourth index of 0x7fff marks a triangle; other faces have four corners.
        const int32_t corners = index[3] == 0x7fff ? 3 : 4;
        // One index outside the vertices drops the whole face, before a primitive has been opened
        // for it.
        bool inside = true;
        for (int k = 0; k < corners; ++k)
            inside = inside && index[k] >= 0 && index[k] < total;
        if (!inside)
            continue;
        pwrup_Hooks.beginPrimitive(corners, material);
        for (int k = 0; k < corners; ++k) {
            const FloatVector& p = vertices[(size_t)index[k]];
            // Each face takes 128 bytes of this block, but only the first 8 bytes per corner, two
            // floats, are used.
            const float u = coords ? F32(coords + 128 * (size_t)f + 8 * k) : 0.0f;
            const float v = coords ? F32(coords + 128 * (size_t)f + 8 * k + 4) : 0.0f;
            uint32_t colour = 0xFFFFFFFFu;
            if (colours) {
                const uint8_t* rgb = colours + 16 * (size_t)f + 4 * k;
                // Packs red, green and blue under a full alpha: bytes 0x10, 0x20, 0x30 give
                // 0xFF102030.
                colour = 0xFF000000u | (uint32_t)rgb[0] << 16 | (uint32_t)rgb[1] << 8 | rgb[2];
            }
            pwrup_Hooks.setVertex(k, p.x, p.y, p.z, colour, u, v);
        }
        pwrup_Hooks.endPrimitive3D();
    }
}

// ---- the console command and the routines nothing calls -----------------------------

int32_t pwrup_ConsoleCommand(int32_t argc, char** argv, int32_t* ints, float*)
{
    const char* word = argc >= 1 && argv && argv[0] ? argv[0] : "";
    const char* arg = argc >= 2 && argv[1] ? argv[1] : nullptr;
    const int32_t n = argc >= 2 && ints ? ints[1] : 0;
    if (strcasecmp(word, "pants") == 0) {
        // D sets bits 16 to 23 and V clears all flags. Otherwise the number picks one bit, held to
        // 0 to 31 because a larger shift is undefined; 40 sets bit 31, and no argument sets bit 0.
        const int c = arg ? std::toupper((unsigned char)arg[0]) : 0;
        if (c == 'D')
            UnlockFlags |= 0xFF0000u;
        else if (c == 'V')
            UnlockFlags = 0;
        else
            UnlockFlags |= 1u << (n > 31 ? 31 : n < 0 ? 0 : n);
    } else if (strcasecmp(word, "bank") == 0) {
    } else if (strcasecmp(word, "sound") == 0) {
        if (arg)
            if (ActorRecord* a = actor_GetSlot(0))
                Sound(a, arg);
    } else if (strcasecmp(word, "check") == 0) {
        // A missing, zero or negative number means the first check point, and one too high means
        // the last. On a level without check points this ends at 0, and PlaceAt moves nobody.
        int32_t e = n > 0 ? n : 1;
        if (e > CheckpointCount - 1)
            e = CheckpointCount - 1;
        PlaceAt(e);
    } else if (strcasecmp(word, "lastcheck") == 0) {
        console_Print("last check point id = %d\n", pwrup_LastCheckpoint());
    } else if (strcasecmp(word, "points") == 0) {
        PrintPoints();
    } else {
        console_Print("power:\n");
        console_Print("\tcheck x - jump to check point (1-n)\n");
        console_Print("\tpoints  - display points avail on level\n");
    }
    return 0;
}

void pwrup_CheckpointBonus()
{
    // The count includes the reserved entry, hence the -1: a count of 6 with 3 taken leaves 2, and
    // each player gets 300.
    const int32_t bonus = (CheckpointCount - 1 - game_Record.CheckpointsTaken) * 150;
    for (int p = 0; p < 2; ++p)
        game_AddScore(p, bonus);
}

int32_t pwrup_CountCheckpoints()
{
    int32_t count = 0;
    ForEachNode([&](PowerupNode* n) {
        // Counting has a side effect: every taken pick-up becomes available again. Unlike
        // pwrup_Reset it leaves the check-point list alone, and its result is not limited to the
        // list's 31 entries.
        n->kind &= (uint16_t)~PWRUP_TAKEN;
        if (n->kind == PWRUP_CHECKPOINT)
            ++count;
    });
    return count;
}

int32_t pwrup_NoOp() { return -1; }
