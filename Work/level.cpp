/*
 * Builds the frame's view matrix and culling planes from the camera, then draws and updates the
 * level in a fixed order, ending with the handler of the active level. level_EndFrame closes the
 * frame: it advances GameClock unless the game is paused and turns LevelLive on, which the next
 * level_FrameUpdate reads to decide what may run. The projection calls take no matrix, so they
 * depend on the view having been loaded into the registers earlier in the frame. The out-of-area
 * rule keeps its own timers per player and uses that same projection to find whether a body is on
 * screen.
 */
#include "level.h"

#include "actor.h"
#include "ai.h"
#include "anim.h"
#include "body.h"
#include "body_sweep.h"
#include "frontend/effect.h"
#include "frontend/front.h"
#include "game.h"
#include "host/save.h"
#include "host/sound.h"
#include "host/texture.h"
#include "levelfile.h"
#include "maths.h"
#include "matrix.h"
#include "powerup.h"
#include "stub.h"

#include <cstring>

uint32_t LevelFrameCounter;
int32_t LevelLive;
uint8_t LiveFrames;
int32_t LevelTicks;
int32_t FrameParity;
int32_t DesertNarrowView;
int32_t StreetsScrollPoint;

LevelViewRecord level_View;
TransformMatrix level_GridView;
ViewPlane ViewPlanes[2][LEVEL_VIEW_PLANES];
ScreenMarker level_FocusOnScreen;

namespace {

constexpr uint32_t PAUSED = 0x2000000;
constexpr uint32_t CAMERA_LIVE_FLAGS = 0x901;
constexpr int32_t CUTSCENE_ZONE = 0x400;

// Out-of-area limits in FrameDelta units: 240 frames, then 60 per warning.
constexpr int32_t FIRST_WARNING = 0x78000;
constexpr int32_t NEXT_WARNING = 0x1E000;
// The sixth warning kills instead of beeping. At 2048 units a frame that comes after 240 + 5 * 60
// = 540 frames off screen.
constexpr int32_t FATAL_WARNING = 6;
constexpr int32_t MARKER_ON_SCREEN = 112;

// The arrays are indexed by player slot, 0 or 1. pulse is the last reset pulse the rule has seen,
// and arrow is made at the first drawing and then kept.
struct OutOfAreaState {
    int32_t offScreenTime[2];
    int32_t warnings[2];
    int32_t pulse;
    MaterialHandle arrow;
};
OutOfAreaState g_outOfArea;

bool paused() { return (game_Record.OptionBits & PAUSED) != 0; }

// Animations, actors and the AI stand still while a live level is paused,
// except in its first two live frames.
bool frozen() { return paused() && LevelLive && LiveFrames >= 2; }

// The view matrix of a camera's angles and negated eye: the rotation turned
// half a turn about X, the eye rotated into the translation.
void buildView(const int16_t angles[3], const int16_t negEye[3], TransformMatrix* view, TransformMatrix* copy)
{
    const FixedVec3 a{angles[0], angles[1], angles[2], 0};
    const FixedVec3 half{2048, 0, 0, 0};
    TransformMatrix flip;
    math_MatrixFromAngles(&a, view);
    math_MatrixFromAngles(&half, &flip);
    math_MulMatrixInPlace(view, &flip);
    // The eye comes in already negated, so rotating it gives the translation directly: R * (p -
    // eye) = R * p + R * (-eye). The flip has to be in the matrix by now, or the translation would
    // be in other axes than the rotation.
    const FixedVec3 eye{negEye[0], negEye[1], negEye[2], 0};
    FixedVec3L t;
    math_RotateShortToInt(view, &eye, &t);
    if (copy)
        std::memcpy(copy->m, view->m, sizeof copy->m);
    math_SetTranslation(view, &t);
    if (copy)
        math_SetTranslation(copy, &t);
}

// Goes to the plane builder for the boundary planes, ViewPlanes[1]; the view's own planes use a
// fixed 115.
int32_t farPlanePercent()
{
    switch (game_Record.ActiveLevelId) {
    case 2: return 300;
    case 15: return 120;
    case 5: return DesertNarrowView ? 85 : 120;
    default: return 100;
    }
}

// The challenge arguments are seconds, kills and score, and a 0 switches that goal off: level 17
// has 35 seconds to reach 12500 points with no kill goal. Level ids without a case run no handler.
void runLevelHandler()
{
    switch (game_Record.ActiveLevelId) {
    case 1: level_UpdateGuildShip(); break;
    case 2: level_UpdateMarsh(); break;
    case 3: level_UpdateCapital(); break;
    case 4: level_UpdatePalace(); break;
    case 5: level_UpdateDesert(); break;
    case 6: level_UpdateCity1(); break;
    case 7: level_UpdateRuins(); break;
    case 9: level_UpdateHangar(); break;
    case 10: level_UpdateCore(); break;
    case 11: level_UpdateMini1(150, 21); break;
    case 12: level_UpdateMini2(); break;
    case 13: level_UpdateMini3(); break;
    case 14: level_UpdateChallenge(0, 100, 0); break;
    case 16: level_UpdateChallenge(0, 0, 10500); break;
    case 17: level_UpdateChallenge(35, 0, 12500); break;
    case 18: level_UpdateChallenge(50, 0, 0); break;
    case 19: level_UpdateChallenge(0, 15, 0); break;
    case 20: level_UpdateChallenge(55, 20, 0); break;
    case 21: level_UpdateChallenge(65, 20, 0); break;
    case 22: level_UpdateChallenge(185, 45, 0); break;
    case 25: level_UpdateArena(); break;
    default: break;
    }
}

// The screen-edge arrow at the clamped point p, pointing away from the
// screen centre towards the player.
void drawArrow(const ScreenMarker& p, uint32_t colour)
{
    OutOfAreaState& s = g_outOfArea;
    if (!s.arrow)
        s.arrow = host_CreateMaterialHandle(nullptr, MATERIAL_FRONT, 0);
    FixedVec3 d{wrap_To16(p.x - (int32_t)((uint32_t)save_Options.width / 2u)),
                wrap_To16(p.y - (int32_t)((uint32_t)save_Options.height / 2u)), 0, 0};
    FixedVec3 unit, dir;
    math_NormaliseShort(&d, &unit);
    math_ScaleShort(&unit, 32, &dir);
    const int32_t a = math_MulFixed(dir.x, 0x199A), b = math_MulFixed(dir.y, 0x199A);
    int32_t x[4], y[4];
    // Corners 0 and 3 lie at the far end of dir, a quarter of its length to either side, which is
    // what the swapped components do. a and b are dir.x and dir.y times one common factor, used
    // for the horizontal coordinates only.
    x[0] = p.x + a - b / 4;
    y[0] = p.y + dir.y + dir.x / 4;
    x[3] = p.x + a + b / 4;
    y[3] = p.y + dir.y - dir.x / 4;
    // The mean of the two corners and p makes the fourth vertex, which gives the quad its notch;
    // its colour 0 also has zero alpha, so the shape fades out there.
    x[1] = (x[0] + p.x + x[3]) / 3;
    y[1] = (y[0] + p.y + y[3]) / 3;
    x[2] = p.x;
    y[2] = p.y;
    const uint32_t colours[4] = {colour | 0xFF000000u, 0, math_BlendColourFixed(0xFFFFFF, colour, 600),
                                 colour | 0xFF000000u};
    host_BeginPrimitive(4, s.arrow);
    for (int i = 0; i < 4; ++i)
        host_SetVertex(i, (float)x[i], (float)y[i], 0.0001f, colours[i], 0.0f, 0.0f);
    host_EndPrimitive2D();
}

}  // namespace

// ---- the view --------------------------------------------------------------------------

void level_ResetView()
{
    level_View = LevelViewRecord{};
    level_View.objects = actor_Objects;
    camera_SetFlags(CAMERA_LIVE_FLAGS);
}

void level_BuildCameraMatrices(LevelViewRecord* r)
{
    if (!r)
        return;
    const CameraView& c = r->camera;
    const int16_t angles[3] = {c.pitch, c.yaw, c.roll}, goal[3] = {c.goalPitch, c.goalYaw, c.goalRoll};
    buildView(angles, c.negEye, &r->matrix, &r->matrixCopy);
    gte_LoadMatrix(&r->matrix);
    buildView(goal, c.negGoal, &r->goalMatrix, nullptr);
}

void level_ProjectPoint(const FixedVec3* point, ScreenMarker* out)
{
    uint32_t word = 0;
    math_ProjectShortBatch(point, &word, 1);
    // The word packs x in its low half and y in its high half. The signed casts keep points beyond
    // the left or top edge negative: 0xFFF0 becomes -16.
    out->x = (int16_t)(uint16_t)(word & 0xffffu);
    out->y = (int16_t)(uint16_t)(word >> 16);
}

TransformMatrix* level_GetViewMatrix() { return &level_View.matrix; }
TransformMatrix* level_GetViewMatrixCopy() { return &level_View.matrixCopy; }
int16_t* level_GetEye() { return level_View.camera.negEye; }

// ---- one level frame ---------------------------------------------------------------------

bool level_TakeResetPulse(int32_t& copy)
{
    if (LevelResetPulse == copy)
        return false;
    // The copy keeps the old pulse while the shared one goes to 0, so the next call finds a
    // difference again. A pulse of 1 with a copy of 0 answers true twice, the copy going 0, 1, 0,
    // and then false; a caller's reset must bear being repeated.
    copy = LevelResetPulse;
    LevelResetPulse = 0;
    return true;
}

void level_FrameUpdate()
{
    LevelFrameCounter += 1;
    // The division truncates: a delta of 2048 adds 1, 4096 adds 2 and anything below 2048 adds
    // nothing.
    LevelTicks = wrap_Add32(LevelTicks, FrameDelta / 2048);

    if (!LevelLive)
        camera_SetFlags(camera_GetFlags() & ~CAM_INITIALISED);
    camera_GetView(&camera_State, &level_View.camera);
    level_View.cameraMode = camera_GetMode();

    LevelViewRecord& v = level_View;
    const int16_t angles[3] = {v.camera.pitch, v.camera.yaw, v.camera.roll};
    buildView(angles, v.camera.negEye, &v.matrix, &v.matrixCopy);
    // Loaded before any drawing, because level_ProjectPoint and others like it read the view from
    // the registers.
    ViewRegisters = v.matrix;
    gte_SetRotMatrix(&v.matrix);
    gte_SetTransMatrix(&v.matrix);

    world_MakeViewMatrix(&v.matrix, &level_GridView);
    int32_t eye[3] = {0, 0, 0};
    camera_GetEye(eye);
    // The plane builder reads its rows in the grid-space layout; fed the
    // plain view matrix its side planes meet at the eye's focus line and
    // fence the players in where they stand.
    actor_BuildFrustumPlanes(&level_GridView, ViewPlanes[0], eye, 115, 320, 180);
    actor_BuildFrustumPlanes(&level_GridView, ViewPlanes[1], eye, farPlanePercent(), 320, 180);
    // Cleared once farPlanePercent has read it, so a request holds for one build of the planes and
    // has to be made again for the next.
    DesertNarrowView = 0;

    if (!frozen())
        anim_UpdateAll();
    game_DrawHud();
    // The push and pop pairs bring the view back after the world and the bodies are drawn, so the
    // sabres and the focus projection below start from it. Bodies are drawn before the actors and
    // bodies are updated, so those movements show in the next frame.
    gte_PushMatrix();
    world_UpdateView(&v.matrix);
    gte_PopMatrix();
    gte_PushMatrix();
    body_DrawAll();
    gte_PopMatrix();
    actor_DrawSabres();
    if (!frozen())
        actor_UpdateAll();
    pwrup_Update();
    effect_FrameUpdate(&v.matrix);
    if (!frozen())
        ai_Update();

    const int32_t* f = level_Data->cameraFocus;
    const FixedVec3 focus{wrap_To16(f[0]), wrap_To16(f[1]), wrap_To16(f[2]), 0};
    level_ProjectPoint(&focus, &level_FocusOnScreen);

    // Three cases: the first two live frames update the bodies even when paused and count
    // themselves; later ones do so unless paused; a paused live level only runs the hook. A level
    // not yet live takes the second branch, paused or not.
    if (LevelLive && LiveFrames < 2) {
        LiveFrames += 1;
        actor_UpdateBodies();
    } else if (!(paused() && LevelLive)) {
        actor_UpdateBodies();
    } else {
        stub_PauseHook();
    }
    // Runs while paused too, so a handler that must stand still has to test for the pause itself.
    runLevelHandler();
}

void level_EndFrame()
{
    // A frame of 2048 units adds 2048 * 512 / 4096 = 256, so 60 such frames make 15360, the second
    // the challenge rules count in.
    if (!paused())
        GameClock += (uint32_t)(FrameDelta * 512 / 4096);
    FrameParity ^= 1;
    // Counting from 0, the second update makes this 2, so the flag comes on at the end of that
    // frame and the third is the first to run with it.
    if (LevelFrameCounter > 1)
        LevelLive = 1;
    const uint8_t* c = level_Data->backgroundColour;
    gfx_SetBackgroundColour(c[0] / 4, c[1] / 4, c[2] / 4);
}

// ---- the out-of-area rule ---------------------------------------------------------------

void level_OutOfAreaRule(BodyRecord* body, uint32_t colour)
{
    OutOfAreaState& s = g_outOfArea;
    if (game_Record.ActiveLevelId == 0 || !LevelLive || !body || !body->object)
        return;
    ActorRecord* actor = (ActorRecord*)body->object->links[LINK_ACTOR];
    if (!actor_InPlay(actor))
        return;
    const int32_t player = actor->slot;
    // The state arrays have two entries, so other actors must leave before they are indexed.
    if (player > 1)
        return;

    if (LevelResetPulse != s.pulse) {
        s.pulse = LevelResetPulse;
        LevelResetPulse = 0;
        for (int i = 0; i < 2; ++i)
            s.offScreenTime[i] = s.warnings[i] = 0;
    }

    const FixedVec3 at{wrap_To16(body->positionInt.x), wrap_To16(body->positionInt.y + 96),
                       wrap_To16(body->positionInt.z), 0};
    ScreenMarker p;
    level_ProjectPoint(&at, &p);
    // The call also moves p to the screen edge, where the arrow is drawn later. Coming back on
    // screen clears the warnings as well as the time, so the next absence gets the full 240 frames
    // again.
    if (host_ClampScreenMarker(&p) >= MARKER_ON_SCREEN) {
        s.offScreenTime[player] = s.warnings[player] = 0;
        return;
    }

    // In such a zone the time restarts every frame, so a usual delta of 2048 never reaches a
    // limit; the warnings already given are kept, and no arrow is drawn.
    const bool cutscene = (camera_CurrentZoneFlags() & CUTSCENE_ZONE) != 0;
    if (cutscene)
        s.offScreenTime[player] = 0;
    s.offScreenTime[player] += FrameDelta;
    const int32_t limit = s.warnings[player] == 0 ? FIRST_WARNING : NEXT_WARNING;
    // Level 12 gets the arrow but neither warnings nor death.
    if (game_Record.ActiveLevelId != 12 && s.offScreenTime[player] >= limit) {
        s.offScreenTime[player] = 0;
        s.warnings[player] += 1;
        if (s.warnings[player] < FATAL_WARNING) {
            const int32_t where[3] = {body->positionInt.x, body->positionInt.y, body->positionInt.z};
            sound_PlayAt(where, 3, "xpointbp", 0);
        } else {
            // The warnings stay at 6 or more, so a player still in play and off screen loses
            // another 255 after the next 60 frames.
            level_KillPlayer(actor, -255);
        }
        colour = 0xFFFFFF;
    }
    if (!cutscene)
        drawArrow(p, colour);
}
