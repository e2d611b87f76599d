#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "actor.h"
#include "body.h"
#include "body_sweep.h"
#include "camera.h"
#include "filesys.h"
#include "game.h"
#include "levelfile.h"
#include "matrix.h"
#include "memory.h"
#include "support/camerafile.h"
#include "support/levelfile.h"
#include "world.h"

using namespace levelfile;

namespace {

constexpr int ROW = 2;

// Zones of the floor blocks: bits 24-30 of the block info word; view
// half-size in bits 17-21.
uint32_t blockInfo(int zone, int half) { return (uint32_t)zone << 24 | (uint32_t)half << 17; }

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        memory_UninstallAllForTesting();
        memory_Init();
        std::memset(&level_Record, 0, sizeof level_Record);
        std::memset(actor_Slots, 0, sizeof actor_Slots);
        std::memset(body_Table, 0, sizeof body_Table);
        for (int i = 0; i < ACTOR_SLOTS; ++i) actor_Slots[i].slot = body_Table[i].slot = -1;
        std::memset(&camera_State, 0, sizeof camera_State);
        camera_Mode = 0;
        camera_NewCamera = 0;
        camera_ShakeCountdown = 0;
        camera_Lead = FixedVec3{};
        ConfineBox = ConfineBoxRecord{};
        std::memset(SecretBits, 0, sizeof SecretBits);
        StreetsEndTrigger = 0;
        GameClock = 0;
        game_Record.ActiveLevelId = 3;
        game_Record.PlayerCount = 1;
        game_Record.ViewCellLimit = 32;
        world_ClearGrid();

        // Cells 5 and 6 of row 2: floors at 512 naming zones 1 and 2.
        GridBuilder g(4);
        uint32_t flat = g.plane(0, 511, 0);
        Piece p;
        p.polys.push_back(PiecePoly{flat, 1, 0, 3, 2});
        uint32_t piece = g.piece(p);
        g.block(5, ROW, 2, 8, blockInfo(1, 4), {Entry{piece}});
        g.block(6, ROW, 2, 8, blockInfo(2, 0), {Entry{piece}});
        g.block(30, ROW, 2, 8, blockInfo(3, 31), {Entry{piece}});
        LevelWriter lw;
        lw.grid(0, 0, 0, 0, g.build());
        image_.assign(lw.bytes().size() / 8 + 2, 0);
        std::memcpy(image_.data(), lw.bytes().data(), lw.bytes().size());
        ASSERT_NE(filesys_WalkLevel((uint8_t*)image_.data(), (uint32_t)lw.bytes().size()), nullptr);

        for (int i = 0; i < 2; ++i) {
            object_[i].links[LINK_BODY] = &body_Table[i];
            object_[i].links[LINK_ACTOR] = &actor_Slots[i];
            actor_Slots[i].object = &object_[i];
            actor_Slots[i].slot = i;
            body_Table[i].object = &object_[i];
            body_Table[i].slot = i;
        }
        level_Record.player1 = &actor_Slots[0];
        level_Record.player2 = &actor_Slots[1];
    }
    // Places player i in a cell of row ROW at height y.
    void place(int i, int column, int dx, int y, int dz)
    {
        BodyRecord& b = body_Table[i];
        b.positionInt = FixedVec3L{GridBuilder::cellX0(column) + dx, y, GridBuilder::cellZ0(ROW) + dz};
        b.position = FloatVector{(float)b.positionInt.x, (float)y, (float)b.positionInt.z};
    }
    std::vector<uint64_t> image_;
    ObjectRecord object_[2] = {};
};

CameraZone zone(uint32_t flags, int16_t pitch, int16_t yaw, int32_t x, int32_t y, int32_t z)
{
    CameraZone c{};
    c.flags = flags;
    c.pitch = pitch;
    c.yaw = yaw;
    c.x = x;
    c.y = y;
    c.z = z;
    return c;
}

TEST(CameraZoneFile, RecordsDecodeFieldByField)
{
    CameraZone a = zone(ZONE_CUT | ZONE_AIM, 100, -200, 70000, -5, 123456);
    a.yHalf = 3;
    a.yOffset = -4;
    a.xHalf = -7;
    a.xOffset = 8;
    a.zHalf = 9;
    a.zOffset = -31;
    std::vector<uint8_t> f = camerafile::file({zone(0, 0, 0, 0, 0, 0), a}, 64);
    EXPECT_EQ(f[32 + 16], 0x70);  // x, little-endian at byte 16 of the record
    EXPECT_EQ(f[32 + 18], 0x01);
    CameraZone b;
    camera_DecodeZone(f.data() + 32, &b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

TEST_F(CameraTest, RestartRestoresZonesAndResetsTheCamera)
{
    level_Record.savedZones[4] = zone(ZONE_CUT, 10, 20, 30, 40, 50);
    level_Record.zones[4].x = -1;
    level_Record.forcedZone = 9;
    camera_State.flags = 0x1901;
    game_Record.ActiveLevelId = 14;
    camera_ResetLevel();
    EXPECT_EQ(level_Record.zones[4].x, 30);
    EXPECT_EQ(level_Record.forcedZone, 0);
    EXPECT_EQ(camera_State.flags, 0x901u);
    EXPECT_EQ(camera_NewCamera, 1);
    EXPECT_EQ(ConfineBox.centreX, 15104);
    EXPECT_EQ(ConfineBox.centreZ, -20480);
    EXPECT_EQ(ConfineBox.halfX, 1280);
    EXPECT_EQ(ConfineBox.halfZ, 1484);
    EXPECT_FALSE(ConfineBox.cameraHeld());
    EXPECT_TRUE(ConfineBox.active()) << "its walls keep the players in";
    // Two players: the mode follows who is in play.
    game_Record.PlayerCount = 2;
    game_Record.ActiveLevelId = 3;
    actor_Slots[1].flags = ACTOR_DEAD;
    camera_ResetLevel();
    EXPECT_EQ(camera_Mode, 1);
    actor_Slots[1].flags = 0;
    camera_ResetLevel();
    EXPECT_EQ(camera_Mode, 0);
}

TEST_F(CameraTest, GlideSteps)
{
    struct Turn {
        int32_t current, goal, after;
    } turns[] = {
        {100, 116, 108},    // 16 away: half the difference
        {100, 117, 100},    // 17 away: a sixteenth times the step, toward zero
        {100, 420, 110},    // (320 / 16) * 2048 / 4096
        {4000, 100, 4006},  // the short way over 4096
        {100, 4000, 94},
    };
    for (const Turn& t : turns) {
        camera_State = CameraState{};
        camera_State.pitch = camera_State.yaw = t.current;
        camera_State.pitchGoal = camera_State.yawGoal = t.goal;
        camera_Smooth();
        EXPECT_EQ(camera_State.pitch, t.after) << t.current << " -> " << t.goal;
        EXPECT_EQ(camera_State.yaw, t.after);
    }
    struct Move {
        bool limit;
        int16_t current, goal, after;
    } moves[] = {
        {true, 0, 16, 0}, {true, 0, 17, 16}, {true, 0, -100, -16}, {false, 0, 100, 3}, {false, 0, -100, -3},
    };
    for (const Move& m : moves) {
        camera_State = CameraState{};
        camera_State.flags = m.limit ? (uint32_t)CAM_LIMIT_STEP : 0u;
        camera_State.position[0] = m.current;
        camera_State.positionGoal[0] = m.goal;
        camera_Smooth();
        EXPECT_EQ(camera_State.position[0], m.after) << m.goal;
    }
}

TEST_F(CameraTest, FollowsABodyThroughTwoZones)
{
    level_Record.zones[1] = zone(0, 100, 0, 0, 300, -500);
    level_Record.zones[2] = zone(ZONE_CUT, 200, 1024, 0, 400, -600);
    camera_State.flags = 0x901;
    camera_Mode = 1;
    place(0, 5, 100, 520, 100);
    camera_Frame();
    const FixedVec3L& p = body_Table[0].positionInt;
    EXPECT_EQ(level_Record.currentZone, 1);
    EXPECT_EQ(camera_GetZone(), 1);
    // Not yet initialised: the first frame snaps to the goals.
    EXPECT_EQ(camera_State.position[0], (int16_t)p.x);
    EXPECT_EQ(camera_State.position[1], 520 + 300);
    EXPECT_EQ(camera_State.position[2], (int16_t)(p.z - 500));
    EXPECT_EQ(camera_State.pitch, 128);
    EXPECT_EQ(camera_ControlYaw, 0);
    // The listener at the eye, facing yaw 0.
    EXPECT_EQ(SoundListener.y, 820);
    EXPECT_EQ(SoundListener.negSin, 0);
    EXPECT_EQ(SoundListener.negCos, -4096);

    // Into zone 2, a cut zone: snaps on the frame of the change.
    place(0, 6, 100, 520, 100);
    camera_Frame();
    EXPECT_EQ(level_Record.currentZone, 2);
    EXPECT_EQ(camera_State.position[1], 520 + 400);
    EXPECT_EQ(camera_State.yaw, 1024);
    EXPECT_EQ(SoundListener.negSin, -4095);
    EXPECT_EQ(SoundListener.negCos, 0);
    // Next frame in the same zone: goals only.
    place(0, 6, 100, 600, 100);
    camera_Frame();
    EXPECT_EQ(camera_State.positionGoal[1], 600 + 400);
    EXPECT_EQ(camera_State.position[1], 520 + 400);

    // A floor more than 63 below the focus keeps the zone.
    place(0, 5, 100, 600, 100);
    camera_Frame();
    EXPECT_EQ(level_Record.currentZone, 2);
    EXPECT_EQ(camera_GetZone(), 2);

    // A forced zone wins until it is set back to 0.
    place(0, 5, 100, 520, 100);
    char shake[] = "set", num[] = "2";
    char* words[2] = {shake, num};
    int32_t ints[2] = {0, 2};
    float floats[2] = {0, 2};
    camera_ConsoleCommand(2, words, ints, floats);
    EXPECT_EQ(level_Record.forcedZone, 2);
    camera_Frame();
    EXPECT_EQ(level_Record.currentZone, 2);
    ints[1] = 0;
    camera_ConsoleCommand(2, words, ints, floats);
    camera_Frame();
    EXPECT_EQ(level_Record.currentZone, 1);

    // Mode 3: player 1 facing player 2, gliding toward the new goals.
    place(1, 6, 100, 520, 100);
    camera_SetMode(3);
    camera_Frame();
    EXPECT_EQ(camera_State.pitchGoal, -482);
    EXPECT_EQ(camera_State.distanceGoal, 512);
    EXPECT_EQ(camera_State.positionGoal[1], 520 + 256);
    EXPECT_EQ(camera_State.position[1], 520 + 400);  // gliding: the current stays
    // atan2(0, 256) = 0 gives (0 - 1024) & 4095 = 3072, which lies 2048 from
    // the current yaw 1024: it turns by 2048.
    EXPECT_EQ(camera_State.yawGoal, 1024);
}

TEST_F(CameraTest, ZoneRulesOfSomeLevels)
{
    level_Record.zones[1] = zone(0, 0, 0, 0, 0, 0);
    level_Record.zones[15] = zone(0, 0, 0, 0, 0, 0);
    camera_Mode = 1;
    place(0, 5, 100, 520, 100);
    // Level 10: zone 15 is not taken while a player is below 9600.
    game_Record.ActiveLevelId = 10;
    level_Record.forcedZone = 15;
    level_Record.currentZone = 1;
    camera_Frame();
    EXPECT_EQ(level_Record.currentZone, 1);
    place(0, 5, 100, 9700, 100);
    place(1, 5, 100, 9700, 100);
    camera_Frame();
    EXPECT_EQ(level_Record.currentZone, 15);
    // Level 2: zone 9 counts as 10.
    game_Record.ActiveLevelId = 2;
    level_Record.forcedZone = 9;
    camera_Frame();
    EXPECT_EQ(level_Record.currentZone, 10);
    // X clamp with a free upper bound, and the Y rule.
    game_Record.ActiveLevelId = 3;
    level_Record.forcedZone = 0;
    CameraZone c = zone(ZONE_CLAMP_X | ZONE_FREE_X_HIGH | ZONE_Y_RULE, 0, 0, 0, 700, 0);
    c.xHalf = 100;
    c.xOffset = 0;
    c.yHalf = 50;
    c.yOffset = 10;
    int32_t focus[3] = {-500, 600, 0};
    camera_State.flags = CAM_INITIALISED;
    camera_ApplyZone(1, &camera_State, &c, false, focus, false);
    EXPECT_EQ(camera_State.positionGoal[0], -100);  // raised to the lower bound
    EXPECT_EQ(camera_State.positionGoal[1], 650);   // 610 raised to 700 - 50
    focus[0] = 5000;
    camera_ApplyZone(1, &camera_State, &c, false, focus, false);
    EXPECT_EQ(camera_State.positionGoal[0], 5000);  // no upper bound
}

TEST_F(CameraTest, LookAheadLeadsTheMovingBody)
{
    // At the fixed step: k1 = 4096 - 198 = 3898, k2 = 293; a body moving
    // 20 units a frame along x gives s = 20 x 293 / 128 = 45 each frame.
    level_Record.zones[1] = zone(0, 0, 0, 0, 300, -500);
    camera_State.flags = 0x901;
    struct Case {
        const char* what;
        int mode;
        float motion0, motion1;
        std::vector<int> leads;  // the goal's lead over the focus, frame by frame
    } cases[] = {
        {"player 1 moving", 1, 20.0f, 0.0f, {42, 82}},
        {"player 2 moving, mode 2", 2, 0.0f, 20.0f, {42, 82}},
        {"mode 1 follows player 1 only", 1, 0.0f, 20.0f, {0, 0}},
        {"mode 0: opposite motions cancel", 0, 20.0f, -20.0f, {0, 0}},
        {"mode 0: the average", 0, 20.0f, 20.0f, {42, 82}},
    };
    for (const Case& c : cases) {
        camera_Lead = FixedVec3{};
        camera_LeadAlignment = 0;
        camera_Mode = c.mode;
        game_Record.PlayerCount = c.mode == 1 ? 1 : 2;
        place(0, 5, 100, 520, 100);
        place(1, 5, 100, 520, 100);
        body_Table[0].groundHeight = body_Table[1].groundHeight = 512.0f;
        body_Table[0].moveVector = FloatVector{c.motion0, 0.0f, 0.0f};
        body_Table[1].moveVector = FloatVector{c.motion1, 0.0f, 0.0f};
        std::vector<int> leads;
        for (size_t f = 0; f < c.leads.size(); ++f) {
            camera_Frame();
            leads.push_back(camera_State.positionGoal[0] - level_Record.cameraFocus[0]);
        }
        EXPECT_EQ(leads, c.leads) << c.what;
        EXPECT_EQ(camera_State.positionGoal[2], level_Record.cameraFocus[2] - 500) << c.what;
    }
    // Standing still, the lead dies away by k1 each frame.
    body_Table[0].moveVector = body_Table[1].moveVector = FloatVector{};
    camera_Frame();
    EXPECT_EQ(camera_State.positionGoal[0] - level_Record.cameraFocus[0], 82 * 3898 / 4096);
}

TEST_F(CameraTest, TimedViewHoldsItsPointUntilItsEnd)
{
    int32_t point[3] = {1000, 0x12345, -2000};  // the low 16 bits count
    struct Case {
        bool glide;
        int16_t positionY;  // after the first frame
    } cases[] = {{true, 77}, {false, 0x2345}};
    for (const Case& c : cases) {
        camera_State = CameraState{};
        camera_State.flags = c.glide ? (uint32_t)CAM_GLIDE : 0u;
        camera_State.position[1] = 77;
        camera_State.pitchGoal = 33;
        GameClock = 1000;
        camera_SetTimed(4, 0, 10);
        EXPECT_EQ(camera_Mode, 4);
        EXPECT_EQ(camera_State.timedEnd, 1000u + 5120u);
        camera_State.timedPoint = point;
        camera_Frame();
        EXPECT_EQ(camera_State.positionGoal[0], 1000);
        EXPECT_EQ(camera_State.positionGoal[1], 0x2345);
        EXPECT_EQ(camera_State.distanceGoal, 512);
        EXPECT_EQ(camera_State.pitchGoal, 33);  // the angles are left alone
        EXPECT_EQ(camera_State.position[1], c.positionY);
        GameClock = 1000 + 5120 - 1;
        camera_Frame();
        EXPECT_EQ(camera_Mode, 4);
        GameClock = 1000 + 5120;
        camera_Frame();
        EXPECT_EQ(camera_Mode, 1);
        EXPECT_EQ(camera_State.timedPoint, nullptr);
    }
    // No point stored: back to following player 1 at once.
    camera_SetTimed(4, 0, 10);
    camera_State.timedPoint = nullptr;
    camera_Frame();
    EXPECT_EQ(camera_Mode, 1);
}

TEST_F(CameraTest, StreetsChaseHoldsItsXOnceTheEndIsReached)
{
    // A clamping zone: the chase ignores the zone's clamps and the motion.
    CameraZone clamp = zone(ZONE_CLAMP_X | ZONE_CLAMP_Z, 0, 0, 0, 0, 0);
    level_Record.zones[1] = clamp;
    camera_State.flags = 0x901;
    camera_Mode = 5;
    actor_Slots[1].flags = ACTOR_DEAD;  // the focus follows the players in play
    place(0, 5, 100, 520, 100);
    body_Table[0].moveVector = FloatVector{50.0f, 0.0f, 0.0f};
    const int32_t x = body_Table[0].positionInt.x;
    camera_Frame();
    EXPECT_EQ(camera_State.pitchGoal, 512);
    EXPECT_EQ(camera_State.yawGoal, 1024);
    EXPECT_EQ(camera_State.positionGoal[0], x + 668);
    EXPECT_EQ(camera_State.positionGoal[1], 520 + 1232);
    EXPECT_EQ(camera_State.positionGoal[2], -32384);  // the middle of the row band
    EXPECT_EQ(camera_State.position[0], x + 668);     // the chase always snaps

    // The end of the streets: the first frame holds x, later frames pull it
    // back by 18 and lower the pitch by 2 down to 320.
    SecretBits[99 >> 3] |= 1u << (99 & 7);
    std::vector<int> xs, pitches;
    for (int f = 0; f < 100; ++f) {
        place(0, 5, 100 + f, 520, 100);
        camera_Frame();
        xs.push_back(camera_State.positionGoal[0]);
        pitches.push_back(camera_State.pitchGoal);
    }
    EXPECT_EQ(xs[0], x + 668);
    EXPECT_EQ(xs[1], x + 668 - 18);
    EXPECT_EQ(xs[50], x + 668 - 50 * 18);
    EXPECT_EQ(pitches[0], 508);
    EXPECT_EQ(pitches[1], 506);
    EXPECT_EQ(pitches[93], 322);
    EXPECT_EQ(pitches[94], 320);
    EXPECT_EQ(pitches[99], 320);
    // A restart resets the chase and clears the marker: held again from
    // where the player is.
    LevelResetPulse = 1;
    place(0, 5, 10, 520, 100);
    camera_Frame();
    EXPECT_EQ(LevelResetPulse, 0);
    EXPECT_EQ(camera_State.positionGoal[0], body_Table[0].positionInt.x + 668);
    EXPECT_EQ(camera_State.pitchGoal, 508);
}

TEST_F(CameraTest, ScriptedBoxClampsTheGoal)
{
    CameraZone z = zone(0, 0, 0, 50, 300, -400);
    ConfineBox = ConfineBoxRecord{1000, 0, -2000, 100, 0, 1};
    struct Case {
        const char* what;
        int mode;
        int32_t focusX, focusZ;
        int32_t goalX, goalZ;
    } cases[] = {
        // Modes 0-2 take the bare focus; x within 50 + 1000 +- 100, and z
        // free with a half-range of 0.
        {"beyond the box", 1, 5000, 700, 1150, 700},
        {"before the box", 0, -5000, 700, 950, 700},
        {"inside", 2, 1000, 700, 1000, 700},
        // Mode 3 keeps the zone's offsets and is clamped all the same.
        {"mode 3", 3, 5000, 700, 1150, 300},
    };
    for (const Case& c : cases) {
        int32_t focus[3] = {c.focusX, 600, c.focusZ};
        camera_State.flags = CAM_INITIALISED;
        camera_ApplyZone(c.mode, &camera_State, &z, false, focus, false);
        EXPECT_EQ(camera_State.positionGoal[0], c.goalX) << c.what;
        EXPECT_EQ(camera_State.positionGoal[1], 600 + 300) << c.what;
        EXPECT_EQ(camera_State.positionGoal[2], c.goalZ) << c.what;
    }
    // A z half-range clamps z too; an inactive box clamps nothing.
    ConfineBox.halfZ = 10;
    int32_t focus[3] = {0, 600, 700};
    camera_ApplyZone(1, &camera_State, &z, false, focus, false);
    EXPECT_EQ(camera_State.positionGoal[2], -400 - 2000 + 10);
    ConfineBox.off = 0;
    camera_ApplyZone(1, &camera_State, &z, false, focus, false);
    EXPECT_EQ(camera_State.positionGoal[0], 50);
    EXPECT_EQ(camera_State.positionGoal[2], 300);
}

TEST_F(CameraTest, ShakeDecays)
{
    camera_Mode = 7;  // only the shake runs
    camera_State.position[1] = 1000;
    camera_Shake(0);
    for (int i = 0; i < 50; ++i) {
        camera_Frame();
        GameClock += 256;
    }
    EXPECT_EQ(camera_State.position[1], 1000);  // amplitude 0 changes nothing

    GameClock = 5000;
    camera_Shake(40);
    int frames = 0;
    int32_t expect = 1000;
    for (int i = 0; i < 50; ++i) {
        int32_t before = camera_ShakeCountdown;
        if (before > 0) {
            ++frames;
            expect += (int32_t)(std::sin((double)(256 * i)) * 40.0 * (double)(before / 32));
        }
        camera_Frame();
        EXPECT_EQ(camera_State.position[1], (int16_t)expect) << i;
        GameClock += 256;
    }
    EXPECT_EQ(frames, 43);
    char word[] = "shake", num[] = "9";
    char* words[2] = {word, num};
    int32_t ints[2] = {0, 9};
    float floats[2] = {0, 9};
    camera_ConsoleCommand(2, words, ints, floats);
    EXPECT_EQ(camera_ShakeAmplitude, 9);
    EXPECT_EQ(camera_ShakeCountdown, 256);
}

TEST_F(CameraTest, ViewWindowAndViewMatrix)
{
    camera_State.flags = CAM_FIXED_EYE;
    camera_State.position[0] = 1000;
    camera_State.position[1] = 200;
    camera_State.position[2] = -3000;
    TransformMatrix cam;
    util_IdentityMatrix(&cam);
    place(0, 5, 100, 520, 100);
    int32_t probe[3] = {body_Table[0].positionInt.x, 600, body_Table[0].positionInt.z};
    level_Record.cameraFocus[0] = probe[0];
    level_Record.cameraFocus[1] = 520;
    level_Record.cameraFocus[2] = probe[2];
    // The player stands on the zone-1 floor, half-size 4.
    FloorHit hit{};
    world_FloorHeight(world_Grid.PolygonFlags, probe, -32000, &hit);
    body_Table[0].groundBlock = hit.block;
    body_Table[0].groundGroup = hit.entry;
    body_Table[0].groundPolygon = hit.polygon;
    int32_t col = (0x80ff - probe[0]) >> 8, row = (probe[2] + 0x7f00) >> 8;
    world_UpdateView(&cam);
    EXPECT_EQ(world_ViewWindow.firstColumn, col - 4);
    EXPECT_EQ(world_ViewWindow.lastColumn, col + 4 + 1);
    EXPECT_EQ(world_ViewWindow.firstRow, row - 4);
    EXPECT_EQ(world_ViewWindow.lastRow, row + 4 + 1);
    // Level 3's origin (1.0, -0.5, 0): the eye moves by (-256, -256, 0).
    EXPECT_EQ(world_ViewMatrix.m[0][0], -1.0f);
    EXPECT_EQ(world_ViewMatrix.t[0], -(1000 - 256));
    EXPECT_EQ(world_ViewMatrix.t[1], -(200 - 256));
    EXPECT_EQ(world_ViewMatrix.t[2], 3000);
    EXPECT_EQ(FloatRegisters.t[2], 3000.0f);
    EXPECT_EQ(world_CurrentView, &cam);

    // A wide floor: the window is cut to the draw radius around its middle.
    place(0, 30, 100, 520, 100);
    probe[0] = body_Table[0].positionInt.x;
    level_Record.cameraFocus[0] = probe[0];
    world_FloorHeight(world_Grid.PolygonFlags, probe, -32000, &hit);
    body_Table[0].groundBlock = hit.block;
    body_Table[0].groundGroup = hit.entry;
    body_Table[0].groundPolygon = hit.polygon;
    game_Record.ViewCellLimit = 10;
    world_UpdateView(&cam);
    // Columns -1..62 (after the + 1): middle 30; rows -29..34: middle 2.
    EXPECT_EQ(world_ViewWindow.firstColumn, 20);
    EXPECT_EQ(world_ViewWindow.lastColumn, 40);
    EXPECT_EQ(world_ViewWindow.firstRow, -8);
    EXPECT_EQ(world_ViewWindow.lastRow, 12);

    // A cutscene zone over empty cells: half-size 16 around the zone point.
    game_Record.ViewCellLimit = 32;
    level_Record.currentZone = 7;
    level_Record.zones[7] = zone(ZONE_CUTSCENE, 0, 0, GridBuilder::cellX0(40) + 5, 0, GridBuilder::cellZ0(1) + 5);
    world_UpdateView(&cam);
    EXPECT_EQ(world_ViewWindow.firstColumn, 40 - 16);
    EXPECT_EQ(world_ViewWindow.lastColumn, 40 + 16 + 1);
    EXPECT_EQ(world_ViewWindow.firstRow, 1 - 16);
}

TEST_F(CameraTest, StreetsViewBandsAndEndTrigger)
{
    game_Record.ActiveLevelId = 8;
    TransformMatrix cam;
    util_IdentityMatrix(&cam);
    StreetsScrollPoint = GridBuilder::cellX0(60);
    struct Case {
        int32_t row, first;
    } cases[] = {{10, 25}, {47, 25}, {48, 57}, {100, 89}, {200, 121}};
    for (const Case& c : cases) {
        level_Record.cameraFocus[2] = GridBuilder::cellZ0(c.row) + 5;
        world_UpdateView(&cam);
        EXPECT_EQ(world_ViewWindow.firstRow, c.first) << c.row;
        EXPECT_EQ(world_ViewWindow.lastRow, c.first + 15) << c.row;
        EXPECT_EQ(world_ViewWindow.firstColumn, 60);
        EXPECT_EQ(world_ViewWindow.lastColumn, 108);
    }
    EXPECT_EQ(SecretBits[12], 0);
    // The end zone: height level 15 to 19, column above 76, row 119 to 137.
    level_Record.cameraFocus[0] = GridBuilder::cellX0(80) + 5;
    level_Record.cameraFocus[1] = 16 * 256;
    level_Record.cameraFocus[2] = GridBuilder::cellZ0(120) + 5;
    world_UpdateView(&cam);
    EXPECT_EQ(StreetsEndTrigger, 1);
    EXPECT_EQ(SecretBits[12], 8);
    EXPECT_EQ(world_ViewWindow.firstRow, 121 - 5);
    EXPECT_EQ(world_ViewWindow.lastRow, 136 + 5);
}

}  // namespace
