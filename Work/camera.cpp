/*
 * Works out where the view stands and which way it faces. camera_Frame dispatches on camera_Mode;
 * for the zone-driven modes camera_Update derives a focus from the players, picks a zone from the
 * floor under it and hands both to camera_ApplyZone, which writes goals into a CameraState and
 * places the sound listener. The current values either jump to those goals or are eased towards
 * them by camera_Smooth, which camera_GetView runs when CAM_GLIDE is set. So camera_Frame has to
 * come before camera_GetView for new goals to show in the same frame. Zones and focus are kept in
 * level_Data, the rest in camera_State and its neighbours.
 */
#include "camera.h"
#include "le.h"

#include <cstring>
#include <climits>
#include <cmath>
#include <cstdio>

#include "actor.h"
#include "body.h"
#include "body_sweep.h"
#include "collide.h"
#include "console.h"
#include "filesys.h"
#include "game.h"
#include "levelfile.h"
#include "maths.h"
#include "world.h"

namespace {
}  // namespace

// Reads each field at a fixed byte offset instead of copying the struct, so the layout in memory
// need not match the file. b must have 32 readable bytes.
void camera_DecodeZone(const uint8_t* b, CameraZone* z)
{
    z->flags = (uint32_t)le_S32(b);
    z->pitch = le_S16(b + 4);
    z->yHalf = le_S16(b + 6);
    z->yaw = le_S16(b + 8);
    z->yOffset = le_S16(b + 10);
    z->xHalf = le_S16(b + 12);
    z->xOffset = le_S16(b + 14);
    z->x = le_S32(b + 16);
    z->y = le_S32(b + 20);
    z->z = le_S32(b + 24);
    z->zHalf = le_S16(b + 28);
    z->zOffset = le_S16(b + 30);
}

CameraState camera_State;
int32_t camera_Mode;
// One-shot request: camera_Update then treats the zone as changed even if its number is the same,
// and clears the request.
int32_t camera_NewCamera;
int32_t camera_ShakeAmplitude;
// Runs 256, 250, 244 and so on down to -2, one step per camera_Frame; a shake is in progress while
// it is above 0.
int32_t camera_ShakeCountdown;
uint32_t camera_ShakeStart;
// Look-ahead offset carried from frame to frame. camera_ApplyZone pushes it along the players'
// motion and then shrinks it a little.
FixedVec3 camera_Lead;
int32_t camera_LeadAlignment;
int32_t camera_ControlYaw;
SoundListenerRecord SoundListener;
CameraChaseState camera_Chase;

namespace {

constexpr int32_t ZONE_CUTSCENE_FLAG = 0x400;

inline uint8_t level() { return game_Record.ActiveLevelId; }

ActorRecord* player(int i) { return i == 0 ? level_Data->player1 : level_Data->player2; }

// A player without a body yields the origin, so callers get a defined point without testing for
// null.
void playerPosition(int i, int32_t out[3])
{
    const BodyRecord* b = body_OfActor(player(i));
    out[0] = b ? b->positionInt.x : 0;
    out[1] = b ? b->positionInt.y : 0;
    out[2] = b ? b->positionInt.z : 0;
}

inline int32_t clampI(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Eight flags to the byte, lowest bit first: bit 99 is bit 3 of SecretBits[12].
inline bool secretBit(int bit) { return (SecretBits[bit >> 3] >> (bit & 7)) & 1; }

// The camera zone a floor names: bits 24-30 of the block's info word, or of
// a free polygon's second word.
int32_t floorZone(const FloorHit& hit)
{
    BlockInfo info;
    return world_HitBlockInfo(hit, &info) ? info.cameraZone() : -1;
}

// -2048..2048 the short way round.
inline int32_t wrapAngle(int32_t d) { return ((d + 2048) & 4095) - 2048; }

// Makes the view jump: with current and goal values equal, camera_Smooth has nothing left to move.
// Flags and offset stay as they are.
void setCurrentFromGoals(CameraState* s)
{
    s->pitch = s->pitchGoal;
    s->yaw = s->yawGoal;
    s->distance = s->distanceGoal;
    for (int i = 0; i < 3; ++i) s->position[i] = s->positionGoal[i];
}

}  // namespace

// ---- per frame -------------------------------------------------------------------------

void camera_Frame()
{
    CameraState& s = camera_State;
    switch (camera_Mode) {
    case 0: case 1: case 2: case 5: case 6:
        camera_Update(camera_Mode);
        break;
    case 3: {
        int32_t a[3], b[3];
        playerPosition(0, a);
        playerPosition(1, b);
        int32_t dx = wrap_Sub32(a[0], b[0]), dz = wrap_Sub32(a[2], b[2]);
        if (dx == 0) dx = 1;
        int32_t at = math_Atan2(dz, dx);
        if (at != INT_MIN) {
            int32_t yaw = (at - 1024) & 0xfff;
            int32_t d = wrapAngle(yaw - s.yaw);
            // The line between the players can be viewed from either end. If the new yaw is more
            // than a quarter turn (1024 of 4096) away, the opposite one is taken, so the view does
            // not swing round when the players change sides. From s.yaw 100 to yaw 2200, d is
            // -1996, and the yaw becomes 152.
            if (d > 1024 || d < -1024) yaw = (yaw + 2048) & 0xfff;
            s.pitchGoal = -482;
            s.yawGoal = yaw;
            s.distanceGoal = 512;
            s.positionGoal[0] = wrap_To16(a[0]);
            s.positionGoal[1] = wrap_To16(a[1] + 256);
            s.positionGoal[2] = wrap_To16(a[2]);
            if (!(s.flags & CAM_GLIDE)) setCurrentFromGoals(&s);
        }
        break;
    }
    case 4:
        // The point is read through the pointer again on each call, so what it points at has to
        // outlive the timed view.
        if (GameClock < s.timedEnd && s.timedPoint) {
            for (int i = 0; i < 3; ++i) s.positionGoal[i] = wrap_To16(s.timedPoint[i]);
            s.distanceGoal = 512;
            if (!(s.flags & CAM_GLIDE)) {
                for (int i = 0; i < 3; ++i) s.position[i] = s.positionGoal[i];
                s.distance = s.distanceGoal;
            }
        } else {
            s.timedPoint = nullptr;
            // The switch has already been taken, so mode 1 first places the camera on the next
            // call.
            camera_Mode = 1;
        }
        break;
    default:
        break;
    }
    if (camera_ShakeCountdown > 0) {
        // 256 is the value camera_Shake stores, so this is the shake's first frame. Taking the
        // clock here starts the wave at sin(0), without a jolt.
        if (camera_ShakeCountdown == 256) camera_ShakeStart = GameClock;
        double wave = std::sin((double)(GameClock - camera_ShakeStart));
        // The integer division lowers the strength in steps: the factor is 8 at 256, 7 at 250 and
        // 0 below 32. Amplitude 10 at countdown 250 moves the view by at most 70 units.
        int32_t dy = math_TruncD(wave * (double)camera_ShakeAmplitude * (double)(camera_ShakeCountdown / 32));
        s.position[1] = wrap_To16(s.position[1] + dy);
        camera_ShakeCountdown -= 6;
    }
}

void camera_Update(int32_t mode)
{
    LevelRecord& L = *level_Data;
    int32_t a[3], b[3];
    // In modes 1 and 2 both points are the same player, so the averaging below gives that player's
    // own position. In the other modes a is player 1 and b player 2.
    playerPosition(mode == 2 ? 1 : 0, a);
    playerPosition(mode == 1 ? 0 : 1, b);
    int32_t focus[3];
    if (mode == 0) {
        const BodyRecord* b1 = body_OfActor(player(0));
        const BodyRecord* b2 = body_OfActor(player(1));
        int32_t g1 = b1 ? math_TruncF(b1->groundHeight) : 0, g2 = b2 ? math_TruncF(b2->groundHeight) : 0;
        int32_t l1 = wrap_Sub32(a[1], 512), l2 = wrap_Sub32(b[1], 512);
        focus[0] = wrap_Add32(a[0], b[0]) / 2;
        focus[2] = wrap_Add32(a[2], b[2]) / 2;
        // Each player adds his height and the higher of his ground and the point 512 below him.
        // The focus thus dips towards the ground in a jump, but no more than 256 below the average
        // height. Both players at 1000 over ground 0 give (488 + 488 + 2000) / 4 = 744.
        focus[1] = wrap_Add32(wrap_Add32(g1 > l1 ? g1 : l1, g2 > l2 ? g2 : l2), wrap_Add32(a[1], b[1])) / 4;
    } else {
        for (int i = 0; i < 3; ++i) focus[i] = wrap_Mul32(wrap_Add32(a[i], b[i]), 2048) / 4096;
    }
    if (mode == 5) {
        for (int i = 0; i < 2; ++i) {
            if (!actor_InPlay(player(i))) continue;
            // Writes straight into L.cameraFocus: with nobody in play the previous focus stays,
            // and with both in play player 2 is written last and wins.
            playerPosition(i, L.cameraFocus);
        }
        for (int i = 0; i < 3; ++i) focus[i] = L.cameraFocus[i];
    }
    if (level() == 12)
        for (int i = 0; i < 3; ++i) focus[i] = FixedCameraTarget[i];

    FloorHit hit{};
    int32_t probe[3] = {focus[0], wrap_Add32(focus[1], 256), focus[2]};
    int32_t h = collide_GroundProbe(probe, nullptr, &hit, PROBE_GRID_ONLY);
    int32_t zone = L.currentZone;
    int32_t fz = floorZone(hit);
    // The floor's zone counts only while the focus is less than 64 above it. Higher up, or over a
    // floor that names no zone, the current zone is kept.
    if (hit.block && fz >= 0 && wrap_Sub32(focus[1], h) < 64) zone = fz;
    camera_State.zone = zone;
    // 0 means nothing is forced. camera_State.zone is stored before this step, so it does not show
    // the forced zone.
    if (L.forcedZone > 0) zone = L.forcedZone;
    if (level() == 2 && zone == 9) zone = 10;
    zone = clampI(zone, 0, CAMERA_ZONE_COUNT - 1);

    bool changed = false;
    if (zone != L.currentZone || camera_NewCamera) {
        camera_NewCamera = 0;
        int32_t q1[3], q2[3];
        playerPosition(0, q1);
        playerPosition(1, q2);
        // Zone 15 of level 10 is held off until both players are at 9600 or higher. A player
        // without a body counts as height 0 and so holds it off too.
        bool refused = level() == 10 && zone == 15 && (q1[1] < 9600 || q2[1] < 9600);
        if (!refused) {
            L.currentZone = (int16_t)zone;
            changed = true;
        }
    }
    // Set after the probe, so in mode 6 the zone still follows the players while the view is built
    // round the fixed target.
    if (mode == 6)
        for (int i = 0; i < 3; ++i) focus[i] = FixedCameraTarget[i];
    for (int i = 0; i < 3; ++i) L.cameraFocus[i] = focus[i];
    camera_ApplyZone(mode, &camera_State, &L.zones[L.currentZone], changed, focus, true);
}

// Turns a zone and a focus into goals for st. With live false the look-ahead is left alone, but
// camera_ControlYaw, SoundListener and, for a cutscene zone, L.cameraFocus are still written, so a
// call for another state has effects outside it.
int32_t camera_ApplyZone(int32_t mode, CameraState* st, const CameraZone* z, bool changed, const int32_t focusIn[3],
                         bool live)
{
    LevelRecord& L = *level_Data;
    const ConfineBoxRecord& box = ConfineBox;
    int32_t focus[3] = {focusIn[0], focusIn[1], focusIn[2]};
    int32_t pitchGoal = z->pitch + 28, yawGoal = z->yaw;
    camera_ControlYaw = -yawGoal;
    if (live) {
        FixedVec3 dir{wrap_To16(math_Sin(yawGoal)), 0, wrap_To16(math_Cos(yawGoal)), 0};
        // This is still the lead of the previous call. A positive alignment lengthens the
        // look-ahead further down.
        FixedVec3 lead = camera_Lead, unit{};
        math_NormaliseShort(&lead, &unit);
        camera_LeadAlignment = math_DotShort(&dir, &unit);
    }
    int32_t p[3];
    if (z->flags & ZONE_CUTSCENE) {
        L.cameraFocus[0] = z->x;
        L.cameraFocus[1] = z->y;
        L.cameraFocus[2] = z->z;
        p[0] = wrap_Add32(z->x, z->xHalf);
        p[1] = wrap_Add32(z->y, z->xOffset);
        p[2] = wrap_Add32(z->z, z->zHalf);
    } else {
        if (mode == 6)
            for (int i = 0; i < 3; ++i) focus[i] = FixedCameraTarget[i];
        bool boxBare = (mode >= 0 && mode <= 2) && box.cameraHeld();
        // With a clamp or the Y rule the zone's x, y and z are the centre of a range and not an
        // offset, so the focus goes in unshifted and is limited later.
        p[1] = (z->flags & ZONE_Y_RULE) ? focus[1] : wrap_Add32(focus[1], z->y);
        p[0] = (z->flags & ZONE_CLAMP_X) || boxBare ? focus[0] : wrap_Add32(focus[0], z->x);
        p[2] = (z->flags & ZONE_CLAMP_Z) || boxBare ? focus[2] : wrap_Add32(focus[2], z->z);
        if (mode == 6 && level() == 12) {
            switch (L.currentZone) {
            case 16: p[0] += 1280; p[1] -= 192; p[2] += 256; break;
            case 17: pitchGoal += 160; p[1] += 256; p[0] += 1280; break;
            case 23: p[1] += 128; p[2] += 512; break;
            default: p[0] += 1280; p[1] -= 64; p[2] += 256; break;
            }
        }
        if (mode == 5) {
            pitchGoal = 512;
            yawGoal = 1024;
            if (LevelResetPulse != camera_Chase.marker) {
                camera_Chase = CameraChaseState{};
                camera_Chase.marker = LevelResetPulse;
                LevelResetPulse = 0;
            }
            int32_t mx = INT_MIN;
            for (int i = 0; i < 2; ++i) {
                if (!actor_Present(player(i))) continue;
                int32_t q[3];
                playerPosition(i, q);
                if (q[0] > mx) mx = q[0];
            }
            p[0] = wrap_Add32(mx, 668);
            p[1] = wrap_Add32(focus[1], game_Record.PlayerCount == 2 ? 1256 : 1232);
            // Rounds the row to a multiple of 16, so z moves in steps of 4096 instead of following
            // the players closely. Focus z 0 gives row 127, R 128 and a camera z of 384, as does
            // any focus z from -1920 to 2175.
            int32_t R = ((wrap_Add32(focus[2], 0x7f80) >> 8) + 8) & ~15;
            p[2] = wrap_To16(wrap_Mul32(R - 127, 256)) + 128;
            // With this bit set the camera stops following the players: x drops by 18 a call from
            // where it was, and the pitch sinks from 508 by 2 a call until it reaches 320.
            if (secretBit(99)) {
                if (!camera_Chase.started) {
                    camera_Chase.started = 1;
                    camera_Chase.heldX = p[0];
                    camera_Chase.heldPitch = 512 - 4;
                } else {
                    if (camera_Chase.heldPitch > 320) camera_Chase.heldPitch -= 2;
                    camera_Chase.heldX -= 18;
                }
                p[0] = camera_Chase.heldX;
                pitchGoal = camera_Chase.heldPitch;
            }
        }
        // Look-ahead from the players' motion.
        int32_t step = FrameDelta;
        if (live && step && level() != 12 && mode != 5) {
            // k1 is the share of the lead kept and k2 the strength of the push. At step 4096 they
            // are 3700 and 586. With no alignment bonus, len 64 along x gives s = 64 * 586 / 256 =
            // 146, and a lead starting at 0 becomes 146 * 3700 / 4096 = 131. The decay also runs
            // without motion, so the lead drains away once the players stop.
            int32_t k1 = 4096 - 396 * step / 4096;
            int32_t k2 = 586 * step / 4096;
            if (camera_LeadAlignment > 0) k2 += camera_LeadAlignment / 16;
            const BodyRecord* b1 = body_OfActor(player(mode == 2 ? 1 : 0));
            const BodyRecord* b2 = body_OfActor(player(1));
            FixedVec3 v{};
            if (b1) v = FixedVec3{wrap_To16(math_TruncF(b1->moveVector.x)), wrap_To16(math_TruncF(b1->moveVector.y)),
                                  wrap_To16(math_TruncF(b1->moveVector.z)), 0};
            if (mode == 0 && b1 && b2) {
                v.x = wrap_To16((math_TruncF(b1->moveVector.x) + math_TruncF(b2->moveVector.x)) / 2);
                v.y = wrap_To16((math_TruncF(b1->moveVector.y) + math_TruncF(b2->moveVector.y)) / 2);
                v.z = wrap_To16((math_TruncF(b1->moveVector.z) + math_TruncF(b2->moveVector.z)) / 2);
            }
            FixedVec3 u{};
            int32_t len = math_NormaliseShort(&v, &u);
            u.y = 0;
            int32_t s = wrap_Mul32(len, k2) / (256 * step / 4096);
            u.x = wrap_To16(wrap_Mul32(u.x, s) >> 12);
            u.z = wrap_To16(wrap_Mul32(u.z, s) / 4096);
            if (len != 0) {
                camera_Lead.x = wrap_To16(camera_Lead.x + u.x);
                camera_Lead.z = wrap_To16(camera_Lead.z + u.z);
                camera_Lead.y = 0;
            }
            camera_Lead.x = wrap_To16(wrap_Mul32(camera_Lead.x, k1) / 4096);
            camera_Lead.z = wrap_To16(wrap_Mul32(camera_Lead.z, k1) / 4096);
            p[0] = wrap_Add32(p[0], camera_Lead.x);
            p[2] = wrap_Add32(p[2], camera_Lead.z);
        }
        // Clamps.
        if (box.cameraHeld()) {
            // A half-size of 0 leaves the axis free; it does not pin it to the centre.
            if (box.halfX != 0)
                p[0] = clampI(p[0], z->x + box.centreX - box.halfX, z->x + box.centreX + box.halfX);
            if (z->flags & ZONE_Y_RULE) p[1] = clampI(p[1] + z->yOffset, z->y - z->yHalf, z->y + z->yHalf);
            if (box.halfZ != 0)
                p[2] = clampI(p[2], z->z + box.centreZ - box.halfZ, z->z + box.centreZ + box.halfZ);
        } else if (mode != 5 && level() != 12) {
            if (z->flags & ZONE_CLAMP_X) {
                int32_t v = p[0] + z->xOffset;
                // A free side uses v as its own bound, so the clamp cannot act there. With x 1000,
                // xHalf 200 and v 1500 the result is 1200, or 1500 if ZONE_FREE_X_HIGH is set.
                int32_t lo = (z->flags & ZONE_FREE_X_LOW) ? v : z->x - z->xHalf;
                int32_t hi = (z->flags & ZONE_FREE_X_HIGH) ? v : z->x + z->xHalf;
                p[0] = clampI(v, lo, hi);
            }
            if (z->flags & ZONE_Y_RULE) p[1] = clampI(p[1] + z->yOffset, z->y - z->yHalf, z->y + z->yHalf);
            if (z->flags & ZONE_CLAMP_Z) {
                int32_t v = p[2] + z->zOffset;
                int32_t lo = (z->flags & ZONE_FREE_Z_LOW) ? v : z->z - z->zHalf;
                int32_t hi = (z->flags & ZONE_FREE_Z_HIGH) ? v : z->z + z->zHalf;
                p[2] = clampI(v, lo, hi);
            }
        }
    }
    if (z->flags & ZONE_AIM) {
        // Comes after the clamps because the heading depends on where the eye has ended up. The
        // control yaw has to follow, or steering would no longer match the view.
        yawGoal = math_Atan2(wrap_To16(p[0] - focus[0]), wrap_To16(p[2] - focus[2])) & 0xfff;
        camera_ControlYaw = -yawGoal;
    }
    if (level() == 25) {
        int32_t q1[3], q2[3];
        playerPosition(0, q1);
        playerPosition(1, q2);
        // Backs off along x as the players separate: a midpoint of 5000 and a distance of 1000
        // give 6256, within the limits of 6200 and 6800.
        p[0] = clampI(wrap_Add32(q1[0], q2[0]) / 2 + actor_Distance(player(0), player(1)) + 256, 6200, 6800);
    } else if (level() == 1 && pitchGoal == 348 && yawGoal == 2048 && p[0] >= -12900 && p[0] <= -12030 &&
               p[1] >= 5500 && p[1] <= 6500 && p[2] >= -11165 && p[2] <= -10100) {
        if (p[1] > 5568) p[1] = 5568;
    }
    // The goals are stored in 16 bits. A lower bound of -32767 instead of -32768 also lets
    // camera_GetView negate them without wrapping.
    for (int i = 0; i < 3; ++i) p[i] = clampI(p[i], -32767, 32767);

    // Without a snap only the goals change here, and the current values wait for camera_Smooth. A
    // cut needs both a zone change and ZONE_CUT.
    bool snap = mode == 5 || (changed && (z->flags & ZONE_CUT)) || !(st->flags & CAM_INITIALISED) || level() == 12;
    st->pitchGoal = pitchGoal;
    st->yawGoal = yawGoal;
    st->distanceGoal = 0;
    for (int i = 0; i < 3; ++i) st->positionGoal[i] = (int16_t)p[i];
    if (snap) {
        setCurrentFromGoals(st);
        st->flags |= CAM_INITIALISED;
    }
    // The listener stands at the eye and faces the heading.
    int32_t eye[3];
    for (int i = 0; i < 3; ++i)
        eye[i] = (st->flags & CAM_LOOK_AT) ? st->position[i] - st->offset[i] : st->position[i];
    SoundListener.x = wrap_To16(eye[0]);
    SoundListener.y = wrap_To16(eye[1]);
    SoundListener.z = wrap_To16(eye[2]);
    // Position comes from the current values but heading from the goal, so during a glide the
    // listener turns ahead of the view.
    SoundListener.negSin = -math_Sin(yawGoal);
    SoundListener.negCos = -math_Cos(yawGoal);
    return 1;
}

void camera_Smooth()
{
    CameraState& s = camera_State;
    int32_t step = FrameDelta ? FrameDelta : 1;
    auto turn = [&](int32_t& cur, int32_t goal) {
        int32_t d = wrapAngle(goal - cur);
        // A gap of 160 closes by 10 at FrameDelta 4096. Within 16 units half the gap is taken,
        // because a sixteenth would mostly truncate to 0; a last gap of 1 stays.
        int32_t move = (d > 16 || d < -16) ? (d / 16) * step / 4096 : d / 2;
        cur = (cur + move) & 0xfff;
    };
    turn(s.pitch, s.pitchGoal);
    turn(s.yaw, s.yawGoal);
    s.distance += ((s.distanceGoal - s.distance) / 16) * step / 4096;
    int32_t cap = 32 * step / 4096;
    for (int i = 0; i < 3; ++i) {
        int32_t d = s.positionGoal[i] - s.position[i];
        // Constant speed instead of easing: up to 32 units per axis at FrameDelta 4096, and no
        // move once the gap is within one step.
        if (s.flags & CAM_LIMIT_STEP) {
            if (d > cap) s.position[i] = wrap_To16(s.position[i] + cap);
            else if (d < -cap) s.position[i] = wrap_To16(s.position[i] - cap);
        } else {
            s.position[i] = wrap_To16(s.position[i] + (d / 16) * step / 4096);
        }
    }
}

// Not a plain getter: it masks pitch and distance in st, and with CAM_GLIDE each call advances
// camera_State by one smoothing step, so calling it twice in a frame doubles the glide speed. With
// neither eye flag set the view is all zero.
void camera_GetView(CameraState* st, CameraView* view)
{
    st->pitch &= 0xffe;
    st->distance &= 0x7fff;
    if (st->flags & CAM_GLIDE) camera_Smooth();
    *view = CameraView{};
    if (st->flags & CAM_LOOK_AT) {
        view->pitch = wrap_To16(math_Atan2(st->distance, st->offset[1] + 1) + 1024);
        view->yaw = wrap_To16(math_Atan2(-st->offset[0], st->offset[2] + 1) - 2048);
        for (int i = 0; i < 3; ++i) view->negEye[i] = wrap_To16(st->offset[i] - st->position[i]);
    } else if (st->flags & CAM_FIXED_EYE) {
        view->pitch = wrap_To16(st->pitch);
        view->yaw = wrap_To16(st->yaw);
        for (int i = 0; i < 3; ++i) view->negEye[i] = wrap_To16(-st->position[i]);
        view->goalPitch = wrap_To16(st->pitchGoal);
        view->goalYaw = wrap_To16(st->yawGoal);
        for (int i = 0; i < 3; ++i) view->negGoal[i] = wrap_To16(-st->positionGoal[i]);
    }
}

// The arrays are copies, but the returned pointer is the live state, so writing through it moves
// the camera.
CameraState* camera_GetOrbit(int32_t angles[3], int16_t position[3])
{
    angles[0] = camera_State.pitch;
    angles[1] = camera_State.yaw;
    angles[2] = camera_State.distance;
    for (int i = 0; i < 3; ++i) position[i] = camera_State.position[i];
    return &camera_State;
}

void camera_GetEye(int32_t eye[3])
{
    const CameraState& s = camera_State;
    if (s.flags & CAM_LOOK_AT) {
        for (int i = 0; i < 3; ++i) eye[i] = s.position[i] - s.offset[i];
    } else if (s.flags & CAM_FIXED_EYE) {
        for (int i = 0; i < 3; ++i) eye[i] = s.position[i];
    }
}

void camera_GetEyeForHost(int32_t eye[3]) { camera_GetEye(eye); }
int32_t camera_GetZone() { return camera_State.zone; }
int32_t camera_GetMode() { return camera_Mode; }
uint32_t camera_GetFlags() { return camera_State.flags; }
void camera_SetMode(int32_t mode) { camera_Mode = mode; }
void camera_SetFlags(uint32_t flags) { camera_State.flags = flags; }

int32_t camera_CurrentZoneFlags()
{
    int32_t z = level_Data->currentZone;
    if (z < 0 || z >= CAMERA_ZONE_COUNT) return 0;
    return (int32_t)level_Data->zones[z].flags;
}

// Calling this during a shake starts it again at full strength, since 256 also makes camera_Frame
// take a new start time.
void camera_Shake(int32_t amplitude)
{
    camera_ShakeAmplitude = amplitude;
    camera_ShakeCountdown = 256;
}

// Stores the goals as both current and goal values, so the record describes a camera at rest where
// this one is heading. The other fields of r are left as they were.
void camera_SaveState(CameraState* r)
{
    const CameraState& g = camera_State;
    int32_t pitch = g.pitchGoal, yaw = g.yawGoal, distance = g.distanceGoal;
    int16_t pos[3] = {g.positionGoal[0], g.positionGoal[1], g.positionGoal[2]};
    r->pitch = r->pitchGoal = pitch;
    r->yaw = r->yawGoal = yaw;
    r->distance = r->distanceGoal = distance;
    for (int i = 0; i < 3; ++i) r->position[i] = r->positionGoal[i] = pos[i];
}

void camera_ResetLevel()
{
    LevelRecord& L = *level_Data;
    std::memcpy(L.zones, L.savedZones, sizeof L.zones);
    // Together with camera_NewCamera below, this makes the next zone update count as a change and
    // jump to its goals instead of gliding in from the old place.
    camera_State.flags &= ~CAM_INITIALISED;
    ConfineBox = ConfineBoxRecord{};
    if (level() == 14) ConfineBox = ConfineBoxRecord{15104, 0, -20480, 1280, 1484, 0};
    L.forcedZone = 0;
    camera_NewCamera = 1;
    if (game_Record.PlayerCount == 2) {
        bool p1 = actor_InPlay(player(0)), p2 = actor_InPlay(player(1));
        // Follows whoever is in play; with nobody in play the mode stays as it is.
        int32_t mode = p1 && p2 ? 0 : p1 ? 1 : p2 ? 2 : camera_Mode;
        if (mode != camera_Mode) {
            camera_Mode = mode;
            camera_Frame();
        }
    }
}

// Sets the end time but not timedPoint, which mode 4 also needs: with a null point camera_Frame
// falls back to mode 1. A delay of 4 lasts 2048 clock units.
void camera_SetTimed(int32_t mode, int32_t, int32_t delay)
{
    camera_Mode = mode;
    camera_State.timedEnd = GameClock + (uint32_t)delay * 512u;
}

// Edits the level's working copy, so nudges add up until camera_ResetLevel restores the saved
// zones. Setting a clamp flag also changes the meaning of the zone's x or z from offset to clamp
// centre.
void camera_NudgeZone(int32_t dx, int32_t dz)
{
    int32_t zi = level_Data->currentZone;
    if (zi < 0 || zi >= CAMERA_ZONE_COUNT) return;
    CameraZone& z = level_Data->zones[zi];
    if (dx != 0) z.flags |= ZONE_CLAMP_X;
    if (dz != 0) z.flags |= ZONE_CLAMP_Z;
    z.xOffset = wrap_To16(z.xOffset + dx);
    z.zOffset = wrap_To16(z.zOffset + dz);
}

int32_t camera_ConsoleCommand(int32_t argc, char** argv, int32_t* ints, float*)
{
    if (argc == 2 && argv && argv[0] && ints) {
        if (std::strcmp(argv[0], "shake") == 0) {
            camera_Shake(ints[1]);
            return 0;
        }
        if (std::strcmp(argv[0], "set") == 0) {
            // Limited to a valid zone number. 0 releases the camera, since camera_Update obeys
            // only values above 0.
            level_Data->forcedZone = (int16_t)clampI(ints[1], 0, CAMERA_ZONE_COUNT - 1);
            return 0;
        }
    }
    console_Print("cameras\n");
    console_Print("\tshake amp - shake the screen, amplitude\n");
    console_Print("\tset n     - force camera(0=normal)\n");
    return 0;
}

double camera_Lerp(double a, double b, double t) { return (1.0 - t) * a + t * b; }

// Maps a from the range b..c onto d..e: 5 in 0..10 onto 100..200 gives 100 + 100 * 5 / 10 = 150.
// An empty source range returns d, which avoids dividing by 0. The product is formed first and
// wraps at 32 bits.
int32_t camera_MapRange(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e)
{
    if (c == b) return d;
    return wrap_Add32(d, wrap_Div32(wrap_Mul32(wrap_Sub32(e, d), wrap_Sub32(a, b)), wrap_Sub32(c, b)));
}

int32_t camera_MapRangeClamped(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e)
{
    if (d == e) return d;
    int32_t v = camera_MapRange(a, b, c, d, e);
    // The target range may run downwards, so the bounds are swapped when d is the larger.
    return d < e ? clampI(v, d, e) : clampI(v, e, d);
}

double camera_MapRangeF(double a, double b, double c, double d, double e)
{
    if (c == b) return d;
    return d + (e - d) * (a - b) / (c - b);
}

int32_t camera_BlendShort(int16_t a, int16_t b) { return math_TruncD((double)a + (double)(b - a) * (double)b); }
