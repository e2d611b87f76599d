/*
 * Condenses the game's state into one 64-bit number and stores it as a small text file, so that
 * two replays can be compared by a single value. Globals, object tables, menu state and effect
 * lists are fed in a fixed order to a running hash. Links between records go in as slots or
 * indices, since addresses may differ from run to run. The order and choice of the fields are part
 * of the result: changing either makes earlier digests incomparable.
 */
#include "support/replay_digest.h"

#include <filesystem>
#include <fstream>

#include "actor.h"
#include "actor_hit.h"
#include "anim.h"
#include "body.h"
#include "body_sweep.h"
#include "camera.h"
#include "combo.h"
#include "effects.h"
#include "frontend/effect.h"
#include "frontend/front.h"
#include "frontend/gfx.h"
#include "frontend/menu.h"
#include "frontend/screens.h"
#include "frontend/ui.h"
#include "game.h"
#include "host/save.h"
#include "level.h"
#include "maths.h"
#include "matrix.h"
#include "model.h"
#include "powerup.h"
#include "roster.h"
#include "wHook.h"

namespace {

// FNV-1a over the bytes fed to it.
struct Digest {
    uint64_t h = 1469598103934665603ull;
    template <class T>
    void add(const T& v)
    {
        // Hashes the value as it lies in memory. An array passed by reference keeps its type, so
        // `sizeof v` covers all its elements. A pointer would contribute its address, so links
        // have to be translated first.
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        // Xor before multiply makes the result depend on the order of the bytes; the unsigned
        // product simply wraps at 64 bits.
        for (size_t i = 0; i < sizeof v; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    }
};

// A record's slot, or -2 for none.
template <class R>
int32_t SlotOf(const R* r)
{
    // A null link still feeds a value, so losing a link changes the digest.
    return r ? r->slot : -2;
}
// The same for objects, which are known by `index` instead of `slot`.
int32_t IndexOf(const ObjectRecord* o) { return o ? o->index : -2; }

// The effect lists: every object, ring record and quad in list order.
void EffectsDigest(Digest& d)
{
    // The selectors go in first, as they decide which object list and which quad list are walked
    // below.
    d.add(EffectObjectList);
    d.add(EffectQuadList);
    for (auto* n = (EffectNode*)EffectObjectLists[EffectObjectList].head; n; n = n->next) {
        // Fed for both kinds of node, before they part ways.
        d.add(n->index);
        // Rings share the list with ordinary objects but have other fields. The `continue` keeps
        // them from reaching the cast below, which holds only for the rest.
        if (const EffectRingRecord* r = effect_AsRing(n)) {
            d.add(r->angles);
            d.add(r->position);
            d.add(r->brightness);
            d.add(r->innerRadius);
            d.add(r->outerRadius);
            d.add(r->innerHeight);
            d.add(r->outerHeight);
            d.add(r->expiry);
            continue;
        }
        const EffectObject* o = static_cast<const EffectObject*>(n);
        d.add(o->position);
        d.add(o->velocity);
        d.add(o->angles);
        d.add(o->age);
        d.add(o->delay);
        d.add(o->flags);
        d.add(o->scale);
        d.add(o->alpha);
        d.add(o->kind);
        d.add(o->expiry);
    }
    // Walks just the selected quad list; a change in its order changes the digest as much as a
    // change in its contents.
    for (auto* q = (EffectQuad*)EffectQuadLists[EffectQuadList].head; q; q = q->next) {
        d.add(q->flags);
        d.add(q->vertices);
        d.add(q->centre);
        d.add(q->colourIndex);
    }
}
} // namespace

uint64_t ReplayTablesDigest()
{
    // Each call starts a fresh hash, so the result depends on the present state alone and not on
    // earlier calls.
    Digest d;
    d.add(game_Record);
    d.add(SecretBits);
    d.add(UnlockFlags);
    d.add(CharacterProgress);
    d.add(ComboUseCounts);
    d.add(GameClock);
    // With the random state included, a run that draws one number more or less can be told apart
    // even before anything visible differs.
    d.add(math_RandState);
    d.add(LevelId);
    d.add(LevelFrameCounter);
    d.add(LevelLive);
    d.add(LiveFrames);
    d.add(LevelTicks);
    d.add(FrameParity);
    d.add(LevelResetPulse);
    d.add(BrainResetPulse);
    // Members are picked singly here, which leaves the rest of the view out of the comparison.
    d.add(level_View.camera);
    d.add(level_View.matrix);
    d.add(level_View.cameraMode);
    d.add(ViewRegisters);
    d.add(InputClearCountdown);
    // Points at a record, so its slot stands in for it.
    d.add(SlotOf(FallenPlayer));
    d.add(CarriedScore);
    d.add(LevelComplete);
    d.add(EnemySetupArm);
    d.add(ConfineBox);
    d.add(camera_NewCamera);
    d.add(LevelLoopChannels);
    d.add(game_Hud.textLevel);
    d.add(game_Hud.spriteLevel);
    d.add(HudModeTimer);
    d.add(game_Hud.lifeFade);
    d.add(game_Hud.panelElementFade);
    d.add(game_Hud.blink);
    // Every object is fed, whether in use or not, so stale contents count as well.
    for (const ObjectRecord& o : actor_Objects) {
        d.add(o.flagWord);
        d.add(o.index);
        // The links are untyped; each is cast to the record its position stands for before its
        // slot or index is read.
        d.add(IndexOf((const ObjectRecord*)o.links[LINK_SELF]));
        d.add(SlotOf((const ModelInstance*)o.links[LINK_MODEL]));
        d.add(SlotOf((const BodyRecord*)o.links[LINK_BODY]));
        d.add(SlotOf((const ActorRecord*)o.links[LINK_ACTOR]));
        d.add(o.angles);
        d.add(o.shortPosition);
        d.add(o.position);
    }
    for (const ActorRecord& a : actor_Slots) {
        d.add(a.stateWord);
        d.add(a.slot);
        d.add(a.name);
        d.add(a.pressRepeatMask);
        d.add(a.holdRepeatMask);
        d.add(a.prevRawPressed);
        d.add(a.prevRawHeld);
        d.add(a.padPressed);
        d.add(a.padHeld);
        d.add(a.statRow);
        d.add(a.type);
        d.add(a.healthDelta);
        d.add(a.staggerMeter);
        d.add(a.blockedTotal);
        d.add(a.hitByPlayers);
        d.add(a.recoveryTime);
        d.add(a.contactCount);
        d.add(a.contactClass);
        d.add(a.flags);
        d.add(a.flags2);
        d.add(a.launchSpeed);
        d.add(a.launchParam);
        d.add(a.actionTimer);
        d.add(a.moveCount);
        d.add(a.comboCount);
        d.add(a.moveBase);
        d.add(a.currentMove);
        d.add(a.previousMove);
        d.add(a.attackActive);
        d.add(a.runFrames);
        d.add(a.followUp);
        d.add(a.comboString);
        // Opponent and attacker are reduced to slots in the same way, with -2 for none.
        d.add(a.opponent ? a.opponent->slot : -2);
        d.add(a.attacker ? a.attacker->slot : -2);
        d.add(IndexOf(a.object));
        d.add(SlotOf(a.target));
    }
    for (const BodyRecord& b : body_Table) {
        d.add(IndexOf(b.object));
        d.add(SlotOf(b.groundBody));
        d.add(SlotOf(b.ridden));
        d.add(b.linkWord);
        d.add(b.slot);
        d.add(b.name);
        d.add(b.angles);
        d.add(b.aimAngles);
        d.add(b.position);
        d.add(b.prevPosition);
        d.add(b.angles16);
        d.add(b.position16);
        d.add(b.velocity16);
        d.add(b.positionInt);
        d.add(b.inputSpeed);
        d.add(b.frameSpeed);
        d.add(b.airVelocity);
        d.add(b.moveVector);
        d.add(b.brakeStep);
        d.add(b.moveMode);
        d.add(b.radius);
        d.add(b.mass);
        d.add(b.height);
        d.add(b.groundHeight);
        d.add(b.lastGround);
        d.add(b.flags);
        d.add(b.maxDrop);
        d.add(b.modeTimer);
        // Only whether there is a polygon or a collider is recorded, as these pointers have no
        // index fed in their place.
        d.add(b.groundPolygon != nullptr);
        d.add(b.meshCollider != nullptr);
    }
    for (const ModelInstance& m : model_Slots) {
        d.add(m.linkWord);
        d.add(m.slot);
        d.add(m.displayFlags);
        d.add(m.triggerMask);
        d.add(m.touchedParts);
        d.add(m.viewMask);
        // The count is fed whole, although the loop below may stop earlier.
        d.add(m.partCount);
        // The parts as the body drawing posed them.
        for (int32_t i = 0; i < m.partCount && i < MODEL_MAX_PARTS; ++i) {
            // Reached for the parts below both `partCount` and MODEL_MAX_PARTS, so a larger count
            // does not carry the loop past that limit.
            const ModelPart& p = m.parts[i];
            d.add(p.worldPosition);
            d.add(p.motion);
            d.add(p.angles);
            d.add(p.flags);
        }
    }
    d.add(body_MeshCount);
    d.add(DistanceCache);
    // Of each power-up only the kind is compared, not its other members.
    for (const PowerupNode& n : PowerupBlock)
        d.add(n.kind);
    d.add(Checkpoint);
    d.add(CheckpointCount);
    d.add(actor_PadPair);
    d.add(actor_HitStats);
    d.add(body_ColliderCount);
    // Playback position and speed are covered for every player, so a drift in animation timing
    // shows even if the poses happen to agree.
    for (const AnimPlayer& p : anim_Players) {
        d.add(p.index);
        d.add(p.frame);
        d.add(p.accumulator);
        d.add(p.speed);
        d.add(p.priority);
        d.add(p.flags);
    }
    const CameraState& s = camera_State;
    d.add(s.flags);
    d.add(s.offset);
    d.add(s.pitch);
    d.add(s.yaw);
    d.add(s.distance);
    d.add(s.position);
    d.add(s.zone);
    d.add(camera_Mode);
    // The front end's state follows the level's, so differences in menus count as well.
    d.add(front_Ring);
    d.add(front_Input);
    d.add(front_Menu.itemCount);
    d.add(front_Menu.repeatDelay);
    d.add(front_RequestedPlayerCount);
    d.add(front_VersusHumans);
    d.add(front_CreditsCycle);
    d.add(front_PlayerLock);
    d.add(save_Options);
    // The 2D layer: the UI scales the passes stored, brightness, loading
    // progress and the draw buffers' stored background colour.
    d.add(UiScale);
    d.add(UiScale169);
    d.add(UiBrightness);
    d.add(LoadProgress);
    // Just the background is taken from each buffer; the rest of the draw environment stays out.
    for (const DrawBuffer& b : gfx_DrawBuffers)
        d.add(b.draw.background);
    // Comes last and continues the same hash, so its lists extend the sequence of bytes fed above.
    EffectsDigest(d);
    return d.h;
}

bool WriteReplayDigest(const std::string& name, uint64_t digest)
{
    // With an error code the call does not throw. Its result is not looked at: without the folder
    // the file below fails to open, and that gives the false return.
    std::error_code ec;
    std::filesystem::create_directories("replay", ec);
    std::ofstream out("replay/" + name + ".digest");
    // Plain hexadecimal without prefix or leading zeros: 255 is written as "ff". Opening the
    // stream has already emptied an older file of that name.
    out << std::hex << digest << "\n";
    return (bool)out;
}
