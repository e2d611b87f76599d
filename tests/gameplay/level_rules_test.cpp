// The story levels' rules: keep-out boxes, water zones, conveyor scrolls,
// the hangar's goal, the capital's and the palace's conditions and the guild
// ship's volley, with the draws and sounds recorded.
#include "actor.h"
#include "ai.h"
#include "anim.h"
#include "filesys.h"
#include "frontend/lang.h"
#include "frontend/ui_testing.h"
#include "host/save.h"
#include "support/debugfont.h"
#include "support/gamefonts.h"
#include "support/tempdir.h"
#include "body.h"
#include "game.h"
#include "heap.h"
#include "host/registry.h"
#include "level.h"
#include "levelfile.h"
#include "maths.h"
#include "powerup.h"
#include "support/printed_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Arguments of one recorded water draw. origin is the grid's first corner in world units, and
// columns and rows count the cells that run from it.
struct WaterDraw {
    int32_t origin[3];
    int32_t columns, rows;
    uint32_t colour;
    float amplitude;
    int32_t speed;
};
// One drawn beam piece, either a three-colour bolt or a one-colour glow. Both kinds share
// gSegments, so bolt tells a test which colours and width to expect.
struct Segment {
    FixedVec3 a, b;
    int32_t width;
    uint32_t colours[3];  // a glow segment has one
    bool bolt;
};
// positioned separates a sound played without a place from one played at the world's origin. In
// both cases the copied coordinates are zeros.
struct Played {
    std::string name;
    int32_t row;
    bool positioned;
    int32_t at[3];
};

// The rule hooks are plain function pointers with no user data, so the recorders can reach nothing
// but globals. SetUp empties the lists, and a test that counts the calls of one update clears them
// again itself.
std::vector<WaterDraw> gWater;
std::vector<Segment> gSegments;
std::vector<Played> gSounds;
struct Shown {
    std::string text;
    int32_t x, y;
    uint32_t colour;
};
std::vector<Shown> gTexts;

// Keeps the text as printed and the rectangle's top left corner. ChallengeTest::Shows later
// searches these entries by their text.
void RecordText(const UiTextCall& call)
{
    gTexts.push_back({PrintedText(call), call.rect.left, call.rect.top, call.colour});
}

void RecordWater(const int32_t o[3], int32_t c, int32_t r, uint32_t colour, float amplitude, int32_t speed)
{
    gWater.push_back({{o[0], o[1], o[2]}, c, r, colour, amplitude, speed});
}
void RecordBolt(uint32_t c1, uint32_t c2, uint32_t c3, const FixedVec3* a, const FixedVec3* b, int32_t, int32_t w)
{
    // Copies the end points by value, so the record does not depend on how long the caller's
    // vectors live. The unnamed parameter is left unrecorded.
    gSegments.push_back({*a, *b, w, {c1, c2, c3}, true});
}
void RecordGlow(const FixedVec3* a, const FixedVec3* b, int32_t w, uint32_t colour)
{
    // A glow fills the first colour alone and leaves the other two zero, so tests read colours[0]
    // for both kinds of segment.
    gSegments.push_back({*a, *b, w, {colour, 0, 0}, false});
}
uint16_t RecordSound(const int32_t* at, int32_t row, const char* name, int32_t)
{
    // A null position leaves the coordinates at zero, and the copy below is skipped for it.
    Played p{name, row, at != nullptr, {0, 0, 0}};
    if (at)
        std::memcpy(p.at, at, sizeof p.at);
    gSounds.push_back(p);
    return 1;
}

// Shared fixture. It swaps the drawing and sound hooks for recorders, gives the rules a zeroed
// level and builds two player actors. Much of the game's state is global and outlives a test, so
// SetUp sets what the rules read and TearDown puts back the hooks, options and paths.
class LevelRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order follows the members of level_RuleHooks: water, bolt, glow, sound.
        level_RuleHooks = {RecordWater, RecordBolt, RecordGlow, RecordSound};
        gWater.clear();
        gSegments.clear();
        gSounds.clear();
        gTexts.clear();
        // The prints measure with a real font: Noto Sans under each name.
        for (const GameFont& f : kGameFonts)
            ASSERT_TRUE(CopyFontAs(kNotoSansPath, dir.path() + "res/font", f.name));
        path_SetBaseForTesting(dir.path().c_str());
        // The options are saved before the lines below change them, since TearDown writes this
        // copy back.
        options = save_Options;
        // The challenge tests compare English texts such as "Objective Complete!", so the language
        // is fixed here and selected again below.
        save_Options.language = 0;
        save_Options.musicOn = 0;
        save_Options.width = 1920;
        save_Options.height = 1080;
        lang_SelectLanguage(0);
        // Fonts an earlier test may have left open are closed after the base path has moved, so
        // the next print works from the fonts copied into this test's folder.
        ui_CloseFontsForTesting();
        ui_TextRecorder = RecordText;
        std::memset(&level_Record, 0, sizeof level_Record);
        level_Data = &level_Record;
        LevelId = 0; // not the level another test left (the streets' rules refuse health)
        game_Record = GameRecord{};
        game_Record.PlayerCount = 1;
        std::memset(SecretBits, 0, sizeof SecretBits);
        level_TextureScroll[0] = level_TextureScroll[1] = 0.0f;
        // A start of 1000 whole seconds, at 15360 ticks each, leaves room for start times that lie
        // before the current clock.
        GameClock = 15360u * 1000u;
        // The heap and the object, slot and body tables must be set up before Make is called
        // below, because Make allocates from them.
        heap_Init();
        host_ClearPointerIndex();
        actor_ResetObjects(0);
        actor_InitSlots(0);
        actor_InitBodies(0);
        actor_ResetDistanceCache();
        // Both players exist although PlayerCount is 1. Health of 100 out of 200 lets a test see a
        // loss as well as a gain.
        for (int s = 0; s < 2; ++s) {
            players[s] = Make(s, (int16_t)s);
            game_SetMaxHealth(s, 200);
            game_SetHealth(s, 100);
        }
        // Every view plane passes everything.
        for (ViewPlane& p : ViewPlanes[0])
            p = ViewPlane{0, 0, 0, -1};
        LevelResetPulse = 1;
    }
    void TearDown() override
    {
        // Without this, rules run by later tests would go on writing into this file's lists.
        level_RuleHooks = level_HostRuleHooks;
        ui_TextRecorder = nullptr;
        ui_CloseFontsForTesting();
        path_SetBaseForTesting(nullptr);
        save_Options = options;
        game_Record = GameRecord{};
        std::memset(SecretBits, 0, sizeof SecretBits);
        level_Data = &level_Record;
    }
    // The hangar's timer from now: paused while the pulse changes twice
    // (one of the two resets the rule), so that a start time left by another
    // test's hangar, against a game clock set back since, neither counts nor
    // runs the timer out first.
    static void FreshHangar()
    {
        game_Record.OptionBits = OPTION_PAUSED;
        LevelResetPulse = 1;
        level_UpdateHangar();  // takes the start time
        LevelResetPulse = 0;
        level_UpdateHangar();  // the pulse's second change
        game_Record.OptionBits = 0;
    }
    // Builds an actor in dependency order: the object, its link to itself, its body, then the slot
    // that ties them to a type. Tests use the same n afterwards as index for body_Table and for
    // the health calls, as with 2 and 3 for the palace's escorts.
    static ActorRecord* Make(int32_t n, int16_t type)
    {
        ObjectRecord* o = actor_AllocObject(n);
        actor_AttachObject(o, o, LINK_SELF);
        actor_AttachBody(o);
        return actor_AllocSlot(o, type, nullptr);
    }
    // Sets the float, the whole-number and the previous position together, so a rule sees a body
    // at rest whichever it reads. The casts cut towards zero: -31000.75 becomes -31000.
    static void Place(int slot, float x, float y, float z)
    {
        BodyRecord& b = body_Table[slot];
        b.position = FloatVector{x, y, z};
        b.positionInt = FixedVec3L{(int32_t)x, (int32_t)y, (int32_t)z};
        b.prevPosition = b.position;
    }
    // Sets x and z and leaves the height at the zero from SetUp.
    static void Focus(int32_t x, int32_t z)
    {
        level_Record.cameraFocus[0] = x;
        level_Record.cameraFocus[2] = z;
    }
    // One frame is 256 ticks, so 60 frames make the 15360 ticks of a second.
    static void Frame(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            GameClock += 256;
    }
    ActorRecord* players[2] = {};
    TempDir dir;
    OptionsRecord options{};
};

// ---------------------------------------------------------------------------
// Keep-out boxes: both bodies every frame, one coordinate set.

TEST_F(LevelRulesTest, KeepOutBoxesSetOneCoordinate)
{
    // Each row gives a position before and after one update. Rows come in pairs around an edge: in
    // the marsh, height 4100 is inside the box and z goes from 8500 to 8100, while height 4079 is
    // below it and nothing moves. Rows with equal positions show that the rule leaves the body
    // alone.
    struct Case {
        const char* what;
        int level;
        int16_t zone;
        // Written into the zone numbered by zone, which is also made the current one. The desert's
        // box needs both to match: zone 10 with flags 26 moves the body, while zone 9 or flags 27
        // does not.
        uint32_t zoneFlags;
        float before[3];
        float after[3];
    } cases[] = {
        {"marsh, walked in", 2, 0, 0, {-31000, 4100, 8500}, {-31000, 4100, 8100}},
        {"marsh, below the box", 2, 0, 0, {-31000, 4079, 8500}, {-31000, 4079, 8500}},
        {"marsh, low x edge", 2, 0, 0, {-33000, 4300, 9000}, {-33000, 4300, 8100}},
        {"marsh, past the edge", 2, 0, 0, {-33001, 4200, 8500}, {-33001, 4200, 8500}},
        {"marsh, truncated", 2, 0, 0, {-31000.75f, 4100.5f, 8500}, {-31000, 4100, 8100}},
        {"guild ship, ceiling", 1, 0, 0, {12500, 3900, -9500}, {12500, 3500, -9500}},
        {"guild ship, under it", 1, 0, 0, {12500, 3499, -9500}, {12500, 3499, -9500}},
        {"palace", 4, 0, 0, {13300, 4500, -7000}, {13300, 4500, -7601}},
        {"palace, z edge", 4, 0, 0, {13600, 5000, -7602}, {13600, 5000, -7602}},
        {"desert, zone 10", 5, 10, 26, {-3000, 3500, -30000}, {-2228, 3500, -30000}},
        {"desert, zone 9", 5, 9, 26, {-3000, 3500, -30000}, {-3000, 3500, -30000}},
        {"desert, other flags", 5, 10, 27, {-3000, 3500, -30000}, {-3000, 3500, -30000}},
        {"desert, z edge", 5, 10, 26, {-2228, 3072, -29250}, {-2228, 3072, -29250}},
        {"first city", 6, 0, 0, {11000, 9500, -19535}, {11000, 9500, -17875}},
        {"first city, above", 6, 0, 0, {11500, 9501, -18000}, {11500, 9501, -18000}},
    };
    // Indexed by Case::level. Entries 0 and 3 are null, so a new row may not use those levels
    // without a handler added here.
    void (*handlers[7])() = {nullptr,           level_UpdateGuildShip, level_UpdateMarsh, nullptr,
                             level_UpdatePalace, level_UpdateDesert,   level_UpdateCity1};
    for (const Case& c : cases) {
        level_Record.currentZone = c.zone;
        level_Record.zones[c.zone].flags = c.zoneFlags;
        // The second body too, although one player plays.
        for (int s = 0; s < 2; ++s)
            Place(s, c.before[0], c.before[1], c.before[2]);
        handlers[c.level]();
        for (int s = 0; s < 2; ++s) {
            const FloatVector& p = body_Table[s].position;
            // Exact comparison works because the expected values are whole numbers. A moved body
            // takes its truncated coordinates, as in the marsh row where x goes from -31000.75 to
            // -31000 and z is set to 8100.
            EXPECT_EQ(p.x, c.after[0]) << c.what << " body " << s;
            EXPECT_EQ(p.y, c.after[1]) << c.what << " body " << s;
            EXPECT_EQ(p.z, c.after[2]) << c.what << " body " << s;
        }
        // The flags would otherwise stay in the level record, since the next row writes just its
        // own zone's.
        level_Record.zones[c.zone].flags = 0;
    }
}

// ---------------------------------------------------------------------------
// Water zones.

TEST_F(LevelRulesTest, WaterZoneDrawsTwoSurfacesWithTheLevelsLook)
{
    const WaterZone zone{100, 10, 50, 0x0305};  // 5 wide, 3 deep
    // The focus in the zone's own cell.
    Focus(0x8000 - 100 * 256 + 10, (50 - 127) * 256 + 10);
    level_DrawWaterZones(&zone, 1, &level_WaterParams[3]);
    ASSERT_EQ(gWater.size(), 2u);
    // World x falls as the column grows: column 100 starts at 32768 - 25600 = 7168. Rows count
    // from 127, so row 50 lies at -77 x 256 = -19712. The focus above is 10 units inside this cell
    // on both axes.
    const int32_t x = 0x8000 - 100 * 256, z = (50 - 127) * 256;
    const WaterDraw& lower = gWater[0];
    // The zone's height of 10 counts in steps of 256, which gives 2560. The size word 0x0305 holds
    // the columns in its low byte and the rows in its high byte.
    EXPECT_EQ(std::vector<int32_t>(lower.origin, lower.origin + 3), (std::vector<int32_t>{x, 2560, z}));
    EXPECT_EQ(lower.columns, 5);
    EXPECT_EQ(lower.rows, 3);
    EXPECT_EQ(lower.colour, 0x64505080u);
    // The table's amplitude is divided by 128 on its way to the draw, so 200 arrives as 1.5625.
    EXPECT_FLOAT_EQ(lower.amplitude, 200.0f / 128.0f);
    EXPECT_EQ(lower.speed, 128);
    const WaterDraw& upper = gWater[1];
    // The second surface is shifted by half a cell, 128 units, along x and z and lies 8 units
    // higher than the first.
    EXPECT_EQ(std::vector<int32_t>(upper.origin, upper.origin + 3),
              (std::vector<int32_t>{x + 128, 2568, z + 128}));
    EXPECT_EQ(upper.colour, 0xC8408078u);
    EXPECT_FLOAT_EQ(upper.amplitude, 255.0f / 128.0f);
    EXPECT_EQ(upper.speed, 80);
}

TEST_F(LevelRulesTest, WaterZonesFarFromTheFocusOrOutOfViewAreSkipped)
{
    // Columns 94..101, rows 49..54.
    const WaterZone zone{100, 10, 50, 0x0305};
    // Places the focus in the middle of a cell. For column 100 this gives x = 33023 - 25600 - 128
    // = 7295, and (33023 - 7295) / 256 = 100.5, so rounding cannot move the focus into a
    // neighbouring cell.
    auto focusAtCell = [](int32_t column, int32_t row) { Focus(0x80FF - column * 256 - 128, row * 256 - 0x7F00 + 128); };
    // The limit is 12 cells beyond the range on each side, inclusive: 101 + 12 = 113 and 94 - 12 =
    // 82 for columns, 54 + 12 = 66 and 49 - 12 = 37 for rows. One cell more on either axis skips
    // the zone.
    struct Case {
        const char* what;
        int32_t column, row;
        bool drawn;
    } cases[] = {
        {"12 cells past the last column", 113, 50, true}, {"13 past it", 114, 50, false},
        {"12 before the first column", 82, 50, true},     {"13 before it", 81, 50, false},
        {"12 past the last row", 100, 66, true},          {"13 past it", 100, 67, false},
        {"12 before the first row", 100, 37, true},       {"13 before it", 100, 36, false},
    };
    for (const Case& c : cases) {
        gWater.clear();
        focusAtCell(c.column, c.row);
        level_DrawWaterZones(&zone, 1, &level_WaterParams[7]);
        // A drawn zone makes two calls, one for each surface, and a skipped zone makes none.
        EXPECT_EQ(gWater.size(), c.drawn ? 2u : 0u) << c.what;
    }

    // Behind the camera: every corner behind the near plane, the focus next
    // to the zone.
    focusAtCell(100, 50);
    const int32_t zoneFar = (54 - 127) * 256;  // the rectangle's far edge
    // The plane looks along z and sits one unit beyond the far edge: zoneFar is -73 x 256 = -18688
    // and the distance is -18687, so even the farthest corner falls short by one. The other planes
    // keep the zero normal from SetUp, which passes every point.
    ViewPlanes[0][0] = ViewPlane{0, 0, 1, (float)(zoneFar + 1)};
    gWater.clear();
    level_DrawWaterZones(&zone, 1, &level_WaterParams[7]);
    EXPECT_TRUE(gWater.empty());
    // One corner in front of it is enough.
    ViewPlanes[0][0] = ViewPlane{0, 0, 1, (float)zoneFar};
    level_DrawWaterZones(&zone, 1, &level_WaterParams[7]);
    EXPECT_EQ(gWater.size(), 2u);
}

// Runs the levels' own zone tables through their update functions, where the two tests above call
// the zone drawing directly.
TEST_F(LevelRulesTest, LevelWaterOfTheCapitalAndTheRuins)
{
    // The capital's seven zones all lie near column 15, row 26.
    Focus(0x80FF - 15 * 256, 26 * 256 - 0x7F00);
    level_UpdateCapital();
    // Seven zones with two surfaces each. The focus has to be within reach of all seven for the
    // count to hold.
    EXPECT_EQ(gWater.size(), 14u);
    EXPECT_NE(game_Record.OptionBits & OPTION_SHOW_COUNTER, 0u);

    // The ruins: the first zone (column 126, row 75), with both speeds
    // doubled; nothing while the focus stands in the dry box.
    gWater.clear();
    Focus(0x80FF - 126 * 256, 75 * 256 - 0x7F00);
    level_UpdateRuins();
    ASSERT_FALSE(gWater.empty());
    EXPECT_EQ(gWater[0].speed, 8);
    EXPECT_EQ(gWater[1].speed, 16);
    EXPECT_EQ(gWater[0].colour, 0x4B808040u);
    // Next to the last zones (column 235, row 53): inside the box's edge
    // nothing, just past it drawn.
    gWater.clear();
    // The box's z edge is exclusive: -15361 is still inside and suppresses the water, -15360 is
    // outside. The same x in both calls leaves z as the one difference.
    Focus(-30000, -15361);
    level_UpdateRuins();
    EXPECT_TRUE(gWater.empty());
    Focus(-30000, -15360);
    level_UpdateRuins();
    EXPECT_FALSE(gWater.empty());
}

// ---------------------------------------------------------------------------
// Conveyors.

TEST_F(LevelRulesTest, ConveyorOffsetsStepAndWrapUnlessPaused)
{
    // A value other than zero, so that the check for 0 below proves that the guild ship's rule
    // writes the second offset too.
    level_TextureScroll[1] = 0.5f;
    for (int i = 0; i < 10; ++i)
        level_UpdateGuildShip();
    // 3 - 10 x 0.041, accumulated in floats.
    float expect = 0.0f;
    // Repeats the subtraction and the wrap by 3 in the same float steps as the rule. The rounding
    // of ten small steps differs slightly from 3 - 0.41 worked out at once, hence the looser check
    // against 2.59.
    for (int i = 0; i < 10; ++i) {
        expect -= 0.041f;
        while (expect < 0.0f)
            expect += 3.0f;
    }
    EXPECT_FLOAT_EQ(level_TextureScroll[0], expect);
    EXPECT_NEAR(level_TextureScroll[0], 2.59f, 1e-4);
    EXPECT_EQ(level_TextureScroll[1], 0.0f);
    game_Record.OptionBits |= OPTION_PAUSED;
    level_UpdateGuildShip();
    EXPECT_FLOAT_EQ(level_TextureScroll[0], expect);

    game_Record.OptionBits = 0;
    // Both offsets start below one step, so a single update has to wrap them by 1. The first goes
    // 0.003 - 0.006 + 1 = 0.997, the second 0.005 - 0.010 + 1 = 0.995.
    level_TextureScroll[0] = 0.003f;
    level_TextureScroll[1] = 0.005f;
    level_UpdateHangar();
    EXPECT_NEAR(level_TextureScroll[0], 0.997f, 1e-6);
    EXPECT_NEAR(level_TextureScroll[1], 0.995f, 1e-6);
    game_Record.OptionBits |= OPTION_PAUSED;
    level_UpdateHangar();
    EXPECT_NEAR(level_TextureScroll[0], 0.997f, 1e-6);
}

// ---------------------------------------------------------------------------
// The hangar's 400 seconds.

TEST_F(LevelRulesTest, HangarEndsOnTwoTargetsOrTheTime)
{
    // Two targets or 400 seconds end the level, and the counter then decides: five or more wins,
    // fewer loses. With one target at second 399 neither end has come, so neither bit may be set.
    struct Case {
        const char* what;
        int32_t targets, counter;
        uint32_t seconds;
        bool won, failed;
    } cases[] = {
        {"two targets, five counted", 2, 5, 0, true, false},
        {"two targets, four counted", 2, 4, 0, false, true},
        {"one target, time left", 1, 5, 399, false, false},
        {"time up, five counted", 0, 5, 400, true, false},
        {"time up, none counted", 0, 0, 400, false, true},
    };
    for (const Case& c : cases) {
        std::memset(SecretBits, 0, sizeof SecretBits);
        // Each row needs a fresh start time, because the clock runs on from row to row and the
        // seconds are added to it.
        FreshHangar();
        level_HangarTargets = c.targets;
        game_Record.LevelCounter = c.counter;
        GameClock += c.seconds * 15360u;
        level_UpdateHangar();
        // Secret bit 1 marks the level as won and bit 24 as failed. A failure also sets both
        // option bits of 0x60.
        EXPECT_EQ(game_TestSecretBit(1) != 0, c.won) << c.what;
        EXPECT_EQ(game_TestSecretBit(24) != 0, c.failed) << c.what;
        EXPECT_EQ((game_Record.OptionBits & 0x60) == 0x60, c.failed) << c.what;
    }
}

TEST_F(LevelRulesTest, HangarSecretBit50AndTheBeeps)
{
    FreshHangar();
    level_UpdateHangar();
    game_Record.LevelCounter = 6;
    // One target keeps the level from ending, so the counter alone decides bit 50: six sets it
    // and, once it is cleared, five does not set it again.
    level_HangarTargets = 1;
    level_UpdateHangar();
    EXPECT_TRUE(game_TestSecretBit(50));
    game_ClearSecretBit(50);
    game_Record.LevelCounter = 5;
    level_UpdateHangar();
    EXPECT_FALSE(game_TestSecretBit(50));

    // Seconds 1..21 beep at 390 and 380 left; 390..399 every second.
    level_HangarTargets = 0;
    gSounds.clear();
    // 21 seconds of frames leave 379 of the 400. In that stretch just 390 and 380 are multiples of
    // ten, which makes two beeps.
    for (int f = 0; f < 60 * 21; ++f) {
        Frame();
        level_UpdateHangar();
    }
    EXPECT_EQ(gSounds.size(), 2u);
    gSounds.clear();
    // Second 21 plus 368 is 389. The 600 frames that follow reach seconds 390 to 399, with 10 down
    // to 1 left, and each of them beeps once.
    GameClock += 15360u * 368;  // to 10 left
    for (int f = 0; f < 60 * 10; ++f) {
        Frame();
        level_UpdateHangar();
    }
    ASSERT_EQ(gSounds.size(), 10u);
    EXPECT_EQ(gSounds[0].name, "xtimerbp");
    EXPECT_EQ(gSounds[0].row, 3);
}

// ---------------------------------------------------------------------------
// The capital and the palace.

TEST_F(LevelRulesTest, CapitalFailsOnBit70WithFewerThanSevenCounted)
{
    // Seven is the smallest count that passes. A failure uses up bit 70 and sets the counter back
    // to 0; a pass or a pause leaves both as they were.
    struct Case {
        int32_t counter;
        bool paused, fails;
    } cases[] = {{6, false, true}, {0, false, true}, {7, false, false}, {6, true, false}};
    for (const Case& c : cases) {
        std::memset(SecretBits, 0, sizeof SecretBits);
        game_Record.OptionBits = c.paused ? OPTION_PAUSED : 0;
        game_Record.LevelCounter = c.counter;
        game_SetSecretBit(70);
        level_UpdateCapital();
        EXPECT_EQ(game_TestSecretBit(24) != 0, c.fails) << c.counter;
        EXPECT_EQ(game_TestSecretBit(70) == 0, c.fails) << c.counter;
        EXPECT_EQ((game_Record.OptionBits & 0x60) == 0x60, c.fails) << c.counter;
        EXPECT_EQ(game_Record.LevelCounter, c.fails ? 0 : c.counter);
    }
}

// Adds an enemy list just long enough for placements 163 and 164, the two escorts the palace's
// rule looks up by number. Their actors take slots 2 and 3, after the players.
class PalaceTest : public LevelRulesTest {
protected:
    static constexpr int kPlacements = 165;
    std::vector<std::array<uint8_t, 248>> records = std::vector<std::array<uint8_t, 248>>(kPlacements);
    std::vector<uint8_t*> table;
    std::vector<uint32_t> lengths = std::vector<uint32_t>(kPlacements, 248);
    ActorRecord* escorts[2] = {};

    void SetUp() override
    {
        // The base must run first: it zeroes the level record, which would wipe the table pointers
        // set below, and it makes slots 0 and 1 before the escorts.
        LevelRulesTest::SetUp();
        for (auto& r : records) {
            r.fill(0);
            table.push_back(r.data());
        }
        // Taken after the loop, because push_back may move the table's storage while it grows. The
        // records themselves have a fixed count, so the pointers to them stay valid.
        level_Record.enemyTable = table.data();
        level_Record.enemyLengths = lengths.data();
        level_Record.enemyCount = kPlacements;
        // Placements 163 and 164 spawned, each bound to a brain.
        for (int k = 0; k < 2; ++k) {
            escorts[k] = Make(2 + k, 10);
            game_SetMaxHealth(2 + k, 200);
            game_SetHealth(2 + k, 100);
            AiBrain& b = ai_Brains[k];
            b = AiBrain{};
            b.actor = escorts[k];
            // The placement acts as a view on its 248-byte record, so the setters write into
            // records even though p is a local.
            EnemyPlacement p = ai_Placement(163 + k);
            p.setSpawnState(1);
            p.setBrainIndex(host_PointerToIndex(&b, REG_AI_BRAIN));
        }
        // With player 1 at the origin, an escort placed at z = 750 is exactly 750 away.
        Place(0, 0, 0, 0);
    }
};

TEST_F(PalaceTest, EscortsFarFromPlayerOnePastTheLineDie)
{
    // An escort dies when its brain's x has reached -8500, it is at least 750 from player 1 and it
    // is spawned. Each of the other rows breaks one condition: x one unit short, distance 749, or
    // no spawn state.
    struct Case {
        const char* what;
        int32_t brainX;
        float distance;
        int32_t spawnState;
        bool dies;
    } cases[] = {
        {"past the line, far", -8500, 750, 1, true},
        {"before the line", -8501, 2000, 1, false},
        {"near player 1", 0, 749, 1, false},
        {"not spawned", 0, 2000, 0, false},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < 2; ++k) {
            game_SetHealth(2 + k, 100);
            // The line is tested on the brain's position and the distance on the body's, so the
            // two are set separately and need not agree.
            ai_Brains[k].position[0] = c.brainX;
            Place(2 + k, 0, 0, c.distance);
            ai_Placement(163 + k).setSpawnState(c.spawnState);
        }
        // The bodies have just been moved by hand, so distances kept from the row before must not
        // be used again.
        actor_ResetDistanceCache();
        level_UpdatePalace();
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(game_GetHealth(2 + k), c.dies ? 0 : 100) << c.what;
    }
}

TEST_F(PalaceTest, ShortPlacementListsAndMissingBrainsAreSkipped)
{
    ai_Brains[0].position[0] = 0;
    Place(2, 0, 0, 5000);
    Place(3, 0, 0, 5000);
    // Placement 164 names no brain; 163 lies past a list of 100.
    ai_Placement(164).setBrainIndex(0);
    // With a count of 164 the last valid index is 163, so the first escort is still handled and
    // dies. With 100 below, both numbers are past the end and the health restored in between
    // stays.
    level_Record.enemyCount = 164;
    level_UpdatePalace();
    EXPECT_EQ(game_GetHealth(2), 0);
    game_SetHealth(2, 100);
    level_Record.enemyCount = 100;
    level_UpdatePalace();
    EXPECT_EQ(game_GetHealth(2), 100);
    EXPECT_EQ(game_GetHealth(3), 100);
}

// ---------------------------------------------------------------------------
// The guild ship's volley.

bool IsVolley(const Segment& s) { return s.a.y == 4405; }

// Runs four full periods of 97 calls, so the comparison of each call with the one 97 later covers
// three repeats.
TEST_F(LevelRulesTest, VolleyIsLive32CallsOfEach97)
{
    // A fixed seed makes the run repeatable.
    math_SeedRand(1234);
    Place(0, 0, 0, 0);
    Place(1, 0, 0, 0);
    std::vector<int> live;
    // Holds exactly one entry per call, so its size equals call until this call's width has been
    // found. The code below uses that as its test for a missing entry.
    std::vector<int32_t> widths;  // the strip width of every call
    for (int call = 0; call < 4 * 97; ++call) {
        gSegments.clear();
        level_BeamVolley();
        bool on = false;
        for (const Segment& s : gSegments) {
            // The first glow outside the volley gives the strip width directly. If there is none,
            // a volley glow serves instead, being 32 wider than the strip.
            if (!s.bolt && !IsVolley(s)) {
                widths.push_back(s.width);
                break;
            }
        }
        for (const Segment& s : gSegments)
            if (IsVolley(s)) {
                on = true;
                if (s.bolt) {
                    EXPECT_EQ(s.width, 8);
                    EXPECT_EQ(s.colours[0], 0xC0FFFFFFu);
                    EXPECT_EQ(s.colours[1], 0xC0FF8020u);
                    // The bolts start at x = -1918 plus a multiple of 512, for example -1406 for
                    // the next one up.
                    EXPECT_EQ((s.a.x + 1918) % 512, 0);
                    EXPECT_EQ(s.b.z, -27490);
                } else {
                    EXPECT_EQ(s.colours[0], 0xC0FF4020u);
                    if (widths.size() == (size_t)call)
                        widths.push_back(s.width - 32);
                }
            }
        if (widths.size() == (size_t)call)
            widths.push_back(-1);  // neither beam drawn
        live.push_back(on);
    }
    // One run of 32 live calls in every 97.
    for (int i = 0; i + 97 < (int)live.size(); ++i)
        EXPECT_EQ(live[i], live[i + 97]) << i;
    int starts = 0, count = 0;
    for (int i = 0; i < 97; ++i) {
        count += live[i];
        // Counts the calls where the volley turns on. (i + 96) % 97 is the call before i, with 96
        // standing before 0, so a run that crosses the end of the period still counts as one
        // start.
        starts += live[i] && !live[(i + 96) % 97];
    }
    EXPECT_EQ(count, 32);
    EXPECT_EQ(starts, 1);
    // The strip width moves one a call and turns only at 57 and 71.
    std::vector<int32_t> known;
    // Calls without a width are marked -1, and a step is checked where both neighbours are known.
    // The width climbs to 71 and falls back to 57 by one a call.
    for (size_t i = 1; i < widths.size(); ++i)
        if (widths[i] >= 0 && widths[i - 1] >= 0) {
            EXPECT_EQ(std::abs(widths[i] - widths[i - 1]), 1) << i;
            known.push_back(widths[i]);
        }
    ASSERT_FALSE(known.empty());
    EXPECT_EQ(*std::min_element(known.begin(), known.end()), 57);
    EXPECT_EQ(*std::max_element(known.begin(), known.end()), 71);
}

TEST_F(LevelRulesTest, SparkBeamsReloadAndSparkOnTheCrossing)
{
    math_SeedRand(99);
    // The first spark beam's state per call.
    std::vector<int> on;
    int sparks = 0;
    // 3000 calls hold many dark and lit runs, enough for differing reload lengths to turn up.
    for (int call = 0; call < 3000; ++call) {
        gSegments.clear();
        gSounds.clear();
        level_BeamVolley();
        bool live = false;
        for (const Segment& s : gSegments)
            if (!IsVolley(s) && s.a.x == -1920)
                live = true;
        for (const Played& p : gSounds) {
            EXPECT_EQ(p.name, "smspark");
            EXPECT_EQ(p.row, 3);
            // The x of -1920 picks out the first spark beam, as in the segment loop above. Sparks
            // of other beams are checked for name and row but not counted.
            if (p.at[0] == -1920) {
                EXPECT_TRUE(live);
                EXPECT_EQ(p.at[1], 4423);
                EXPECT_EQ(p.at[2], -27442);
                ++sparks;
            }
        }
        on.push_back(live);
    }
    // Runs of equal state: dark 11..42 calls (a reload of 80..143 x 2048,
    // two FrameDelta a call), lit exactly 30.
    std::vector<std::pair<int, int>> runs;
    // Groups equal neighbours into (state, length) pairs: dark, dark, lit, lit, lit gives (0, 2)
    // and (1, 3).
    for (size_t i = 0; i < on.size();) {
        size_t j = i;
        while (j < on.size() && on[j] == on[i])
            ++j;
        runs.push_back({on[i], (int)(j - i)});
        i = j;
    }
    runs.pop_back();  // cut by the end of the loop
    // shortest starts above the allowed 42 and longest below the allowed 11, so the first dark run
    // replaces both.
    int shortest = 99, longest = 0, lit = 0;
    for (const auto& [state, length] : runs)
        if (state) {
            EXPECT_EQ(length, 30);
            ++lit;
        } else {
            EXPECT_GE(length, 11);
            EXPECT_LE(length, 42);
            shortest = std::min(shortest, length);
            longest = std::max(longest, length);
        }
    // Proves that the reload is drawn anew and not constant.
    EXPECT_LT(shortest, longest);
    // Each full lit run sparks once. The run removed above may have been lit and have sparked
    // already, which allows one more.
    EXPECT_GE(sparks, lit);
    EXPECT_LE(sparks, lit + 1);
}

TEST_F(LevelRulesTest, PlayerOnASparkBeamLosesTwenty)
{
    math_SeedRand(5);
    // The volley ends at z = -27490 and the player stands at -27600, so the loss of health can
    // come from the spark beam alone. Player 2 is far off in x and must keep 100.
    Place(0, -1920, 4423, -27600);  // beyond the volley's end
    Place(1, 5000, 0, 0);
    bool hit = false;
    // The dark time is at most 42 calls, so 60 are enough to see the beam. The loop stops at the
    // first lit call, before a second hit could take the health below 80.
    for (int call = 0; call < 60 && !hit; ++call) {
        gSegments.clear();
        level_BeamVolley();
        for (const Segment& s : gSegments)
            if (!IsVolley(s) && s.a.x == -1920) {
                hit = true;
                EXPECT_EQ(s.colours[0], 0xC0FFFFFFu);
            }
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(game_GetHealth(0), 80);
    EXPECT_EQ(game_GetHealth(1), 100);
}

// ---------------------------------------------------------------------------
// The challenges, bonus levels and the arena, frame by frame.

class ChallengeTest : public LevelRulesTest {
protected:
    // Starting on a whole second makes f / 60 the seconds elapsed at frame f.
    static constexpr uint32_t kStart = 15360u * 2000u;  // a whole second

    // What a run produced, with -1 for an event that did not happen.
    struct Outcome {
        int wonFrame = -1;     // secret bit 1 first set
        int failedFrame = -1;  // secret bit 24 first set
        int overFrame = -1;    // GameOverFlag first set
        // Frames of each message up to the first outcome.
        int completeShown = 0, failedShown = 0, watchShown = 0;
        int secrets = 0;             // "xsecret" plays
        std::vector<int> beepLefts;  // the seconds left at each beep
    };
    std::string watch;  // a further text to count

    // Primes the rule with a new pulse one frame early, so that frame 0 is
    // the start; then runs the frames, calling `each` before the rule (it
    // sees the texts of the frame before).
    template <class Rule, class Each>
    Outcome Run(Rule rule, int frames, int32_t limit, Each each)
    {
        // limit does not reach the rule; it just turns the frame of a beep into seconds left. With
        // 35, a beep at frame 300 is noted as 35 - 5 = 30.
        Outcome o;
        LevelResetPulse = 1;
        GameClock = kStart - 256;
        rule();
        for (int f = 0; f < frames; ++f) {
            GameClock = kStart + 256u * (uint32_t)f;
            each(f);
            gTexts.clear();
            gSounds.clear();
            rule();
            // Texts are counted before this frame's outcome is stored, so the frame that ends the
            // level still counts and later ones do not.
            if (o.wonFrame < 0 && o.failedFrame < 0) {
                o.completeShown += Shows("Objective Complete!");
                o.failedShown += Shows("Objective Failed!");
                o.watchShown += !watch.empty() && Shows(watch);
            }
            // The first outcome ends the level in play.
            if (o.wonFrame < 0 && o.failedFrame < 0) {
                if (game_TestSecretBit(1))
                    o.wonFrame = f;
                else if (game_TestSecretBit(24))
                    o.failedFrame = f;
            }
            if (o.overFrame < 0 && game_Record.GameOverFlag)
                o.overFrame = f;
            for (const Played& p : gSounds) {
                if (p.name == "xtimerbp")
                    o.beepLefts.push_back(limit - f / 60);
                o.secrets += p.name == "xsecret";
            }
        }
        return o;
    }
    static bool Shows(const std::string& text)
    {
        for (const Shown& t : gTexts)
            if (t.text == text)
                return true;
        return false;
    }
    // Resets what the challenge rules leave behind between runs. PlayerCount, GameOverFlag and
    // player 2's score are not touched, so tests that change them must set them again.
    void Clear()
    {
        std::memset(SecretBits, 0, sizeof SecretBits);
        game_Record.OptionBits = 0;
        game_Record.StatRows[0].Score = 0;
        KillCounter = 0;
        UnlockFlags = 0;
    }
};

TEST_F(ChallengeTest, TimedChallengesCaseTable)
{
    // A 0 for seconds, kills or score leaves that condition out. An outcome follows its cause by
    // 255 frames: 12,500 points at frame 1800 win at 2055. In the third row the points come at
    // frame 2110, ten frames after the time ran out at 2100, and no longer help.
    struct Case {
        const char* what;
        int level;
        int32_t seconds, kills, score;
        int scoreFrame, killFrame;  // when the goal is reached, -1 never
        int wonFrame, failedFrame;
    } cases[] = {
        {"17: 12,500 points at 30 s", 17, 35, 0, 12500, 30 * 60, -1, 30 * 60 + 255, -1},
        {"17: time out at 35 s", 17, 35, 0, 12500, -1, -1, -1, 35 * 60 + 255},
        {"17: the points after the time", 17, 35, 0, 12500, 35 * 60 + 10, -1, -1, 35 * 60 + 255},
        {"19: the 15th kill", 19, 0, 15, 0, -1, 100, 100 + 255, -1},
        {"20: kills before the time", 20, 55, 20, 0, -1, 50 * 60, 50 * 60 + 255, -1},
        {"20: too few kills", 20, 55, 20, 0, -1, -1, -1, 55 * 60 + 255},
        {"16: the score goal alone", 16, 0, 0, 10500, 10, -1, 10 + 255, -1},
    };
    for (const Case& c : cases) {
        Clear();
        game_Record.ActiveLevelId = (uint8_t)c.level;
        // 3600 frames cover the latest outcome in the table, 55 x 60 + 255 = 3555.
        const Outcome o = Run([&] { level_UpdateChallenge(c.seconds, c.kills, c.score); }, 60 * 60, c.seconds,
                              [&](int f) {
                                  if (f == c.scoreFrame)
                                      game_Record.StatRows[0].Score = c.score;
                                  if (f == c.killFrame)
                                      KillCounter = c.kills;
                              });
        EXPECT_EQ(o.wonFrame, c.wonFrame) << c.what;
        EXPECT_EQ(o.failedFrame, c.failedFrame) << c.what;
        EXPECT_EQ(o.completeShown, c.wonFrame < 0 ? 0 : 254) << c.what;
        EXPECT_EQ(o.failedShown, c.failedFrame < 0 ? 0 : 254) << c.what;
        if (c.failedFrame >= 0)
            EXPECT_EQ(game_Record.OptionBits & 0x60, 0x60u) << c.what;
    }
}

TEST_F(ChallengeTest, BeepsEveryTenSecondsThenEverySecond)
{
    Clear();
    game_Record.ActiveLevelId = 17;
    // The extra frame is number 2100, the first of second 35, where the last beep sounds with 0
    // left.
    const Outcome o = Run([] { level_UpdateChallenge(35, 0, 12500); }, 35 * 60 + 1, 35, [](int) {});
    EXPECT_EQ(o.beepLefts, (std::vector<int>{30, 20, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
}

TEST_F(ChallengeTest, KillsLeftShownAndTheUltimateSabreOnlyOnLevel14)
{
    for (int level : {14, 19}) {
        Clear();
        game_Record.ActiveLevelId = (uint8_t)level;
        bool enemiesLeft = false;
        // At f == 2 the texts are still those of frame 1, when two of 100 kills were made: 98
        // left, printed with three digits. The goal is then reached at frame 10.
        const Outcome o = Run([] { level_UpdateChallenge(0, 100, 0); }, 300, 0, [&](int f) {
            if (f == 2)
                enemiesLeft = Shows("Enemies Left") && Shows("098");
            KillCounter = f < 10 ? 2 : 100;
        });
        EXPECT_TRUE(enemiesLeft) << level;
        EXPECT_EQ(o.wonFrame, 10 + 255) << level;
        // Both levels are won the same way, so the level number alone explains why bit 0x100 is
        // set for 14 and not for 19.
        EXPECT_EQ(UnlockFlags & 0x100, level == 14 ? 0x100u : 0u) << level;
    }
    // The immortal flag is held while the message shows.
    Clear();
    // The goal is met at once and the run stops after 20 frames, in the middle of the message,
    // where the flag must be set.
    Run([] { level_UpdateChallenge(0, 1, 0); }, 20, 0, [](int) { KillCounter = 1; });
    EXPECT_NE(actor_Slots[0].flags2 & ACTOR2_IMMORTAL, 0u);
    // 257 frames are numbered 0 to 256, so the win falls on the last one and the flag must already
    // be gone by then.
    const Outcome o = Run([] { level_UpdateChallenge(0, 1, 0); }, 257, 0, [](int) { KillCounter = 1; });
    EXPECT_EQ(o.wonFrame, 256);
    EXPECT_EQ(actor_Slots[0].flags2 & ACTOR2_IMMORTAL, 0u);
}

TEST_F(ChallengeTest, ScriptedObjectiveWinsAndDebugOverlayOrPauseHoldsTheRule)
{
    Clear();
    game_Record.ActiveLevelId = 18;
    Outcome o = Run([] { level_UpdateChallenge(50, 0, 0); }, 400, 50, [](int f) {
        // Secret bit 25 stands in for kills or points here: both goals are 0, and the win follows
        // 255 frames after the bit is set.
        if (f == 5)
            game_SetSecretBit(25);
    });
    EXPECT_EQ(o.wonFrame, 5 + 255);

    Clear();
    save_Options.debugOverlay = 1;
    // With a limit of 1 second the failure would come at frame 60 + 255 = 315, well within the 400
    // frames, so its absence shows that the rule is held.
    o = Run([] { level_UpdateChallenge(1, 0, 0); }, 400, 1, [](int) {});
    EXPECT_EQ(o.failedFrame, -1);
    save_Options.debugOverlay = 0;
    Clear();
    game_Record.OptionBits = OPTION_PAUSED;
    o = Run([] { level_UpdateChallenge(1, 0, 0); }, 400, 1, [](int) {});
    EXPECT_EQ(o.failedFrame, -1);
    EXPECT_TRUE(o.beepLefts.empty());
}

TEST_F(ChallengeTest, BonusLevelRules)
{
    // 11: 21 kills in 150 s, no kill text, no sabre.
    Clear();
    game_Record.ActiveLevelId = 11;
    bool killText = false;
    Outcome o = Run([] { level_UpdateMini1(150, 21); }, 400, 150, [&](int f) {
        killText = killText || Shows("Enemies Left");
        KillCounter = f < 20 ? 3 : 21;
    });
    EXPECT_FALSE(killText);
    EXPECT_EQ(o.wonFrame, 20 + 255);
    EXPECT_EQ(UnlockFlags & 0x100, 0u);

    // 12: lost after 200 seconds; the player labels shown.
    Clear();
    bool labels = false;
    o = Run(level_UpdateMini2, 202 * 60, 0, [&](int f) {
        if (f == 2)
            labels = Shows("Player 1") && Shows("Player 2");
    });
    EXPECT_TRUE(labels);
    // The loss falls on the first frame of second 201, and 202 seconds of frames are enough to
    // reach it.
    EXPECT_EQ(o.failedFrame, 201 * 60);
    EXPECT_EQ(game_Record.OptionBits & 0x60, 0x60u);
}

TEST_F(ChallengeTest, BonusThirteenCountsSecretsToThree)
{
    // Bit 47 scores for the first side and bit 48 for the second. With one player, three scores by
    // the second side are a loss after 30 frames; with two players they are a win after the usual
    // 255.
    struct Case {
        const char* what;
        int players, bit;
        int wonFrame, failedFrame;
    } cases[] = {
        {"one player scores three", 1, 47, 2 + 255, -1},
        {"one player, the other side scores", 1, 48, -1, 2 + 30},
        {"two players, the second scores", 2, 48, 2 + 255, -1},
    };
    for (const Case& c : cases) {
        Clear();
        game_Record.PlayerCount = (uint8_t)c.players;
        const Outcome o = Run(level_UpdateMini3, 400, 90, [&](int f) {
            // The bit is cleared and set again in frames 0 to 2, so each of them scores once. The
            // third score falls on frame 2, which the expected frames start from.
            game_ClearSecretBit(c.bit);
            if (f < 3)
                game_SetSecretBit(c.bit);
        });
        EXPECT_EQ(o.secrets, 3) << c.what;
        EXPECT_EQ(o.wonFrame, c.wonFrame) << c.what;
        EXPECT_EQ(o.failedFrame, c.failedFrame) << c.what;
        EXPECT_EQ(o.failedShown, c.failedFrame < 0 ? 0 : 29) << c.what;
    }
    // Time out after 89 seconds; the second move's travel forced to 12.
    Clear();
    std::vector<MoveRecord> moves(2);
    for (MoveRecord& m : moves)
        std::memset(m.bytes, 0, sizeof m.bytes);
    // The slot borrows the local vector's storage. The pointer and count are cleared after the run
    // because actor_Slots outlives this test.
    actor_Slots[0].moveTable = moves.data();
    actor_Slots[0].moveCount = 2;
    // PlayerCount is still 2 from the last row, as Clear does not reset it.
    const Outcome o = Run(level_UpdateMini3, 91 * 60, 90, [](int) {});
    actor_Slots[0].moveTable = nullptr;
    actor_Slots[0].moveCount = 0;
    EXPECT_EQ(moves[1].blendValue(), 12);
    EXPECT_EQ(moves[0].blendValue(), 0);
    EXPECT_EQ(o.wonFrame, -1);
    // This is 59: the message shows from frame 5401 up to the last frame, 5459. Run stops counting
    // at an outcome, so none can have come before that last frame.
    EXPECT_EQ(o.failedShown, 91 * 60 - 90 * 60 - 1);
    EXPECT_EQ(o.beepLefts.front(), 90);
}

TEST_F(ChallengeTest, ArenaShowsTheWinnerThenEndsTheMatch)
{
    struct Case {
        int32_t score0, score1;
        const char* shown;
    } cases[] = {{100, 100, "DRAW!!!"}, {200, 100, "PLAYER 1 WINS!"}, {0, 50, "PLAYER 2 WINS!"}};
    for (const Case& c : cases) {
        Clear();
        game_Record.GameOverFlag = 0;
        game_Record.LivesAllowance = 3;
        game_Record.DeathCount = 2;
        game_Record.StatRows[0].Score = c.score0;
        game_Record.StatRows[1].Score = c.score1;
        // Set to a real slot so that the null check after the run proves that the rule cleared it.
        FallenPlayer = &actor_Slots[0];
        watch = c.shown;
        const Outcome o = Run(level_UpdateArena, 300, 0, [](int f) {
            // The third death uses up the allowance of 3. The winner's text follows, and
            // GameOverFlag is set at frame 265.
            if (f == 10)
                game_Record.DeathCount = 3;
        });
        EXPECT_EQ(o.watchShown, 254) << c.shown;
        EXPECT_EQ(o.overFrame, 10 + 255) << c.shown;
        EXPECT_EQ(FallenPlayer, nullptr);
    }
    // A player out of play keeps the other's bars full, never past their
    // ends.
    Clear();
    game_Record.DeathCount = 0;
    const int32_t health0 = game_GetHealth(0);
    // Player 2 is well below both limits, at 30 of 120 health and 5 of 80 force, so a single
    // update has to fill both exactly to their ends.
    game_SetMaxHealth(1, 120);
    game_SetHealth(1, 30);
    game_SetMaxForce(1, 80);
    game_SetForce(1, 5);
    // Marks player 1 as out of play for one update. The flag is taken off again before the checks,
    // and player 1's own health must not have changed.
    actor_Slots[0].flags |= ACTOR_DEAD;
    level_UpdateArena();
    actor_Slots[0].flags &= ~ACTOR_DEAD;
    EXPECT_EQ(game_GetHealth(1), 120);
    EXPECT_EQ(game_GetMaxHealth(1), 120);
    EXPECT_EQ(game_GetForce(1), 80);
    EXPECT_EQ(game_GetForceBarLength(1), game_GetMaxForceBarLength(1));
    EXPECT_EQ(game_GetHealth(0), health0);
}

} // namespace
