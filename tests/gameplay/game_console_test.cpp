/*
 * Drives the console's variable and position commands and the mover code through one shared
 * fixture. A command test hands words to a handler as the console would, then compares the printed
 * text and the game state that changed. The mover tests build a record and node chain by hand,
 * advance or evaluate it, and read the resulting times, states and actor matrices. All of it acts
 * on global tables, so the fixture prepares them before a test and clears the record, options and
 * chains afterwards.
 */
#include "actor.h"
#include "ai.h"
#include "body.h"
#include "console.h"
#include "game.h"
#include "game_console.h"
#include "levelfile.h"
#include "loader.h"
#include "matrix.h"
#include "host/save.h"
#include "support/levelfile.h"
#include "support/tempdir.h"
#include "win32/IO.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The lines the console printed since the last clear.
std::string Printed()
{
    // Entries 0 to currentLine are read in index order, which is print order only while the ring
    // has not wrapped since the clear. Empty entries are skipped, so a blank line does not show up
    // in an expected text.
    std::string out;
    for (int i = 0; i <= console_State.currentLine; ++i)
        if (console_State.ring[i][0])
            out += std::string(console_State.ring[i]) + "\n";
    return out;
}

class GameConsoleTest : public ::testing::Test {
protected:
    TempDir card;

    void SetUp() override
    {
        console_ClearRing();
        card_SetRoot(card.path().c_str());
        card_CurrentCard = 0;
        // The path is joined without a separator, so it must end in one. The tests also write
        // files here directly, and an ofstream does not create missing folders.
        std::filesystem::create_directories(card.path() + "memcard/0");
        game_Record = GameRecord{};
        game_Record.PlayerCount = 1;
        save_Options = save_DefaultOptions;
        LevelId = 1;
        actor_ResetObjects(0);
        actor_InitBodies(0);
        for (int p = 0; p < 2; ++p) {
            actor_Objects[p].index = p;
            actor_AttachBody(&actor_Objects[p]);
        }
    }
    void TearDown() override
    {
        card_SetRoot(nullptr);
        game_Record = GameRecord{};
        save_Options = save_DefaultOptions;
        LevelId = 0;
        // Chains point at node arrays local to a test, so they must not stay set once it has
        // returned.
        for (MoverChain& c : mover_Chains)
            c = MoverChain{};
    }

    // Runs a handler on the words (integers parsed as the console does).
    static std::string Command(ConsoleHandler h, std::vector<std::string> words)
    {
        console_ClearRing();
        std::vector<char*> argv;
        std::vector<int32_t> ints;
        // argv points into the by-value copies in words, which a handler may write to and which
        // live until the return. A word that is no number parses as 0.
        for (std::string& w : words) {
            argv.push_back(w.data());
            ints.push_back(std::atoi(w.c_str()));
        }
        argv.push_back(nullptr);
        ints.push_back(0);
        h((int32_t)words.size(), argv.data(), ints.data(), nullptr);
        return Printed();
    }
    std::string File(const std::string& name) const { return card.path() + "memcard/0/" + name; }
    static void Put(int p, int32_t x, int32_t y, int32_t z)
    {
        // The integer copy is derived from the float position, so the sync must follow the write;
        // the tests compare positionInt.
        body_Table[p].position = FloatVector{(float)x, (float)y, (float)z};
        actor_SyncBodyInts(&body_Table[p]);
    }
};

TEST_F(GameConsoleTest, NamesAreFoundWithoutRegardToCase)
{
    // Index 0 is a real variable, which is why a failed lookup gives -1. Passing that -1 on to
    // game_GetNamedVar reads 0 instead of indexing the table.
    EXPECT_EQ(NamedVarNames[GAME_NAMED_VARS], nullptr);
    EXPECT_EQ(game_FindNamedVar("nada_mod"), 0);
    EXPECT_EQ(game_FindNamedVar("stereo"), 21);
    EXPECT_EQ(game_FindNamedVar("LEVEL"), 6);
    EXPECT_EQ(game_FindNamedVar("ressize"), GAME_NAMED_VARS - 1);
    EXPECT_EQ(game_FindNamedVar("nope"), -1);
    EXPECT_EQ(game_FindNamedVar(""), -1);
    EXPECT_EQ(game_GetNamedVar(-1), 0);
    EXPECT_EQ(game_GetNamedVar(GAME_NAMED_VARS), 0);
}

TEST_F(GameConsoleTest, CommandsSetStepAndToggleWithTheirTexts)
{
    // Rows share state and run in order. musicvol drops from 75 to 74, and the later dec help row
    // checks that asking for help left it there; the two music rows go from 0 to 1 and back.
    // Toggle answers two words with its help text rather than using the first.
    const struct {
        const char* what;
        ConsoleHandler handler;
        std::vector<std::string> words;
        const char* printed;
        const char* var;  // then read back
        int32_t value;
    } cases[] = {
        {"players clamped", game_SetCommand, {"players", "5"}, "Too high - clamped to 2\n", "players", 2},
        {"players too low", game_SetCommand, {"players", "0"}, "Too low - clamped to 1\n", "players", 1},
        {"ressize is never written", game_SetCommand, {"ressize", "100"}, "", "ressize", 0},
        {"no target", game_SetCommand, {"nada_mod", "1"}, "modVar[0].src == NULL!\n", "nada_mod", 0},
        {"shown as typed", game_SetCommand, {"LEVEL"}, "LEVEL = 1 (range 1 to 29)\n", "level", 1},
        {"unknown", game_SetCommand, {"nope", "3"}, "no such var: nope\n", "level", 1},
        {"usage", game_SetCommand, {}, "set - set console variables\nusage set [var] [value]\neg: set dimscreen 128\n",
         "level", 1},
        {"help", game_SetCommand, {"?"}, "SET - set variable values\nUsage: set [[variablename] value]\n", "level", 1},
        {"own 0..255", game_SetCommand, {"dimscreen", "300"}, "Too high - clamped to 255\n", "dimscreen", 255},
        {"rescue", game_SetCommand, {"rescue", "7"}, "", "rescue", 7},
        {"versus", game_SetCommand, {"versus", "1"}, "", "versus", 1},
        {"volume up", game_IncrementCommand, {"sfxvol"}, "Too high - clamped to 75\n", "sfxvol", 75},
        {"down", game_DecrementCommand, {"musicvol"}, "", "musicvol", 74},
        {"down past 0", game_DecrementCommand, {"aidam"}, "Too low - clamped to 0\n", "aidam", 0},
        {"inc help", game_IncrementCommand, {"?"}, "increment (inc)\nAdd 1 to a var!\nUsage: increment var\n",
         "sfxvol", 75},
        {"dec help", game_DecrementCommand, {}, "decrement (dec)\nSubtract 1 from a var!\nUsage: decrement var\n",
         "musicvol", 74},
        {"tog help", game_ToggleCommand, {"a", "b"}, "toggle (tog)\nSet var to 0 or MAX!\nUsage: toggle var\n",
         "level", 1},
        {"inc unknown", game_IncrementCommand, {"nope"}, "no such var: nope\n", "level", 1},
        {"music on", game_ToggleCommand, {"music"}, "", "music", 1},
        {"music off", game_ToggleCommand, {"music"}, "", "music", 0},
    };
    // The volumes start at their upper limit, so sfxvol goes to 76 and is clamped back to 75 with
    // a message.
    save_Options.effectsVolume = 75;
    save_Options.musicVolume = 75;
    save_Options.musicOn = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(Command(c.handler, c.words), c.printed) << c.what;
        EXPECT_EQ(game_GetNamedVar(game_FindNamedVar(c.var)), c.value) << c.what;
    }
    EXPECT_EQ(game_Record.PlayerCount, 1);
    EXPECT_EQ(game_Record.LevelCounter, 7);
    EXPECT_EQ(game_Record.VersusMode, 1);
    EXPECT_EQ(save_Options.effectsVolume, 75);
}

TEST_F(GameConsoleTest, ToggleAsksForTheMaximumOrZero)
{
    // Level 7 asks for 0, which is below the range.
    LevelId = 7;
    EXPECT_EQ(Command(game_ToggleCommand, {"level"}), "Too low - clamped to 1\n");
    EXPECT_EQ(LevelId, 1);
    // One byte, read back sign-extended.
    EXPECT_EQ(Command(game_SetCommand, {"obj", "1000"}), "");
    // 1000 is 0x3E8. The low byte 0xE8 is stored without a clamp message, so LevelId reads 232
    // unsigned, while the obj variable, which names the same byte, reads -24.
    EXPECT_EQ(LevelId, (uint8_t)(1000 & 0xff));
    EXPECT_EQ(game_GetNamedVar(game_FindNamedVar("obj")), (int8_t)(1000 & 0xff));
}

TEST_F(GameConsoleTest, PositionsSavedAndLoadedByteForByte)
{
    Put(0, 100, -200, 0x123456);
    Put(1, -1, 512, 7);
    body_Table[0].groundBody = &body_Table[1];  // the record's fourth word: a pointer, written as 0
    game_SavePlayerPositions("spot");
    body_Table[0].groundBody = nullptr;
    std::ifstream f(File("spot.wpp"), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Two records of 16 bytes, player 0 first: x, y, z and a zero word, little-endian. -200 is
    // 0xFFFFFF38, so its bytes run 38 ff ff ff; player 1's 512 is 0x200, hence 0, 2, 0, 0.
    const std::vector<uint8_t> expect = {
        100, 0, 0, 0, 0x38, 0xff, 0xff, 0xff, 0x56, 0x34, 0x12, 0, 0, 0, 0, 0,
        0xff, 0xff, 0xff, 0xff, 0, 2, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0,
    };
    EXPECT_EQ(bytes, expect);
    Put(0, 0, 0, 0);
    Put(1, 0, 0, 0);
    Command(game_LoadPosCommand, {"spot"});
    EXPECT_EQ(body_Table[0].positionInt.x, 100);
    EXPECT_EQ(body_Table[0].positionInt.y, -200);
    EXPECT_EQ(body_Table[1].positionInt.x, -1);
    EXPECT_EQ(body_Table[1].positionInt.y, 512);
    EXPECT_EQ(body_Table[1].positionInt.z, 7);
    EXPECT_EQ(actor_Objects[1].shortPosition[1], 512);
    // Without a name: the level's short name.
    Command(game_SavePosCommand, {});
    EXPECT_TRUE(std::filesystem::exists(File(std::string(loader_GetLevelName()) + ".wpp")));
}

TEST_F(GameConsoleTest, ShortOrMissingPositionFilesMoveNobody)
{
    Put(0, 10, 20, 30);
    {
        std::ofstream f(File("short.wpp"), std::ios::binary);
        // One byte less than the 32 of two records. The filler is non-zero, so a partial load
        // would move player 0 away from 10, 20, 30.
        const std::string bytes(31, '\x01');
        f << bytes;
    }
    // The 31 bytes are refused and their block freed (the sanitizer build
    // checks the leak).
    EXPECT_NE(Command(game_LoadPosCommand, {"short"}).find("Error loading short.wpp\n"), std::string::npos);
    EXPECT_EQ(body_Table[0].positionInt.x, 10);
    EXPECT_NE(Command(game_LoadPosCommand, {"gone"}).find("Error loading gone.wpp\n"), std::string::npos);
    EXPECT_EQ(body_Table[0].positionInt.z, 30);
    EXPECT_FALSE(game_PositionsFromBytes(nullptr, 32));
}

TEST_F(GameConsoleTest, PositionCommandsHelp)
{
    EXPECT_EQ(Command(game_SavePosCommand, {"?"}),
              "savepos - save the players' positions\nusage: savepos filename (.wpp will be appended)\n");
    EXPECT_EQ(Command(game_LoadPosCommand, {"a", "b"}),
              "loadpos - load the players' positions\nusage: loadpos filename\n");
    EXPECT_FALSE(std::filesystem::exists(File("a.wpp")));
}

TEST_F(GameConsoleTest, MoverKindsOverFrames)
{
    // Steps of speed / 2 a frame on a track 1,000 long; holds a little over
    // two frames.
    const struct {
        // The rows show how the states run. Kind 2: 1 forward, 2 waiting at the end, 3 going back,
        // 0 at rest. Kind 6 stays put in 3; it goes back in 4, then waits at the start in 5 before
        // 0. Kind 0 wraps past the end, 1,200 giving 200, yet exactly 1,000 stays 1,000.
        const char* what;
        int32_t kind, state, time, speed;
        // Kind 2 at speed 600 moves 300 a frame. Frame 4 would reach 1,200, is held at 1,000 and
        // counts the extra 200, two thirds of a frame, towards the wait. After frame 6 that makes
        // about 2.67 frames, past the hold, so state 3 begins; without the overshoot it would
        // still be waiting. Frames 7 to 10 then go 700, 400, 100, 0.
        int frames;
        int32_t expectTime, expectState, cleared;
    } cases[] = {
        {"0 loops", 0, 0, 0, 200, 12, 200, 0, 9},
        {"0 from the end exactly", 0, 0, 0, 200, 10, 1000, 0, 9},
        {"0 backward stops at 0", 0, 0, 100, -400, 1, 0, 0, 9},
        {"1 runs until its hold time", 1, 0, 0, 200, 3, 300, 2, 9},
        {"2 forward to the end", 2, 1, 0, 600, 4, 1000, 2, 9},
        {"2 waits, the overshoot counted", 2, 1, 0, 600, 6, 1000, 3, 9},
        {"2 back to the start", 2, 1, 0, 600, 10, 0, 0, 9},
        {"2 at rest", 2, 0, 500, 600, 1, 0, 0, 9},
        {"3 stops at the end", 3, 1, 0, 600, 6, 1000, 2, 0},
        {"4 stops a step short", 4, 1, 0, 600, 6, 900, 2, 9},
        {"5 runs to the end", 5, 1, 0, 600, 6, 1000, 2, 0},
        {"5 at rest", 5, 0, 700, 600, 1, 0, 0, 9},
        {"6 forward", 6, 1, 0, 600, 4, 1000, 2, 9},
        {"6 waits then stays", 6, 1, 0, 600, 8, 1000, 3, 9},
        {"6 backward", 6, 4, 1000, 600, 4, 0, 5, 9},
        {"6 waits at the start", 6, 4, 1000, 600, 7, 0, 0, 9},
        {"7 holds the start", 7, 1, 500, 600, 1, 0, 1, 9},
    };
    for (const auto& c : cases) {
        MoverRecord m{};
        m.kind = c.kind;
        m.state = c.state;
        m.time = c.time;
        m.speed = c.speed;
        m.holdTime = 4196;
        m.trackLength = 1000;
        // A marker: only the kind 3 and kind 5 rows that reach the end turn it to 0.
        m.clearedOnStop = 9;
        m.nodeChain = -1;
        for (int f = 0; f < c.frames; ++f)
            mover_Advance(&m);
        EXPECT_EQ(m.time, c.expectTime) << c.what;
        EXPECT_EQ(m.state, c.expectState) << c.what;
        EXPECT_EQ(m.clearedOnStop, c.cleared) << c.what;
        EXPECT_EQ(m.lastStep, FrameDelta) << c.what;
    }
    // A track of no length holds the start rather than spinning.
    MoverRecord m{};
    m.speed = 200;
    m.nodeChain = -1;
    mover_Advance(&m);
    EXPECT_EQ(m.time, 0);
}

TEST_F(GameConsoleTest, NodeChainInterpolatesKeysRelativeToTheParent)
{
    const MoverKey rootKeys[] = {{0, 0, {0, 0, 0}, {0, 0, 0}}, {1000, 0, {1000, 2000, -400}, {0, 1024, 0}}};
    const MoverKey childKeys[] = {{0, 0, {10, 0, 0}, {0, 0, 0}}};
    const MoverKey otherKeys[] = {{0, 0, {5, 5, 5}, {0, 0, 0}}};
    // Fields in order: the model, the parent, the first child, the next sibling, the keys and
    // their count; -1 means no link.
    const MoverNode nodes[] = {
        {0, -1, 1, -1, rootKeys, 2},
        {1, 0, -1, 2, childKeys, 1},
        {7, -1, -1, -1, otherKeys, 1},  // beyond the mover's models
    };
    mover_Chains[3] = MoverChain{nodes, 3};
    MoverRecord m{};
    m.nodeChain = 3;
    m.modelCount = 2;
    // A quarter of the way from the key at 0 to the key at 1000: the position 1000, 2000, -400
    // gives 250, 500, -100, and the angle 1024 gives the 256 used for the expected matrix below.
    m.time = 250;
    mover_EvalNodeChain(&m);
    const TransformMatrix& root = actor_Objects[0].rootMatrix;
    EXPECT_EQ(root.t[0], 250);
    EXPECT_EQ(root.t[1], 500);
    EXPECT_EQ(root.t[2], -100);
    TransformMatrix expect{};
    const FixedVec3 a{0, 256, 0, 0};
    math_MatrixFromAnglesXYZ(&a, &expect);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(root.m[i][j], expect.m[i][j]) << i << j;
    // The child stands 10 along the root's rotated x.
    FixedVec3L local{10, 0, 0}, world{};
    math_RotateInt(&root, &local, &world);
    EXPECT_EQ(actor_Objects[1].rootMatrix.t[0], world.x);
    EXPECT_EQ(actor_Objects[1].rootMatrix.t[2], world.z);
    // Model 7 is not below the modelCount of 2, so its node poses nothing.
    EXPECT_EQ(actor_Objects[7].rootMatrix.t[0], 0);
    // At a key's time, and past the last, the key as it stands.
    for (int32_t t : {1000, 5000}) {
        m.time = t;
        mover_EvalNodeChain(&m);
        EXPECT_EQ(root.t[1], 2000) << t;
    }
}

TEST_F(GameConsoleTest, NodeChainDeeperThanTheStackDropsTheRest)
{
    const MoverKey key[] = {{0, 0, {1, 2, 3}, {0, 0, 0}}};
    for (int depth : {32, 33}) {
        std::vector<MoverNode> nodes;
        // The last node alone poses model 5, so actor 5's matrix tells whether the walk got to the
        // end of the chain. No node names a parent, so the key's z arrives as 3 instead of adding
        // up over the depth.
        for (int i = 0; i < depth; ++i)
            nodes.push_back({i < depth - 1 ? 0 : 5, -1, i + 1 < depth ? i + 1 : -1, -1, key, 1});
        mover_Chains[0] = MoverChain{nodes.data(), depth};
        // Cleared because the first depth leaves a 3 here that would hide a dropped node in the
        // second.
        actor_Objects[5].rootMatrix = TransformMatrix{};
        mover_StackOverflow = 0;
        MoverRecord m{};
        m.modelCount = 20;
        mover_EvalNodeChain(&m);
        EXPECT_EQ(mover_StackOverflow, depth > MOVER_STACK ? 1 : 0) << depth;
        EXPECT_EQ(actor_Objects[5].rootMatrix.t[2], depth > MOVER_STACK ? 0 : 3) << depth;
    }
    // Links that loop end the walk.
    const MoverNode loop[] = {{0, -1, 1, -1, key, 1}, {1, -1, -1, 1, key, 1}};
    // Node 1 names itself as its sibling. The call must return, with model 1 still posed from its
    // key.
    mover_Chains[0] = MoverChain{loop, 2};
    MoverRecord m{};
    m.modelCount = 20;
    mover_EvalNodeChain(&m);
    EXPECT_EQ(actor_Objects[1].rootMatrix.t[0], 1);
}

TEST_F(GameConsoleTest, FlaggedKeyWakesThePlacement)
{
    levelfile::PlacementSpec p;
    p.flags = 0;
    p.waypoints = {{0, 0, 0}};
    levelfile::LevelWriter w;
    w.enemies({levelfile::placementRecord(p)});
    const levelfile::Bytes& bytes = w.bytes();
    // Held as 64-bit words so that the image is 8-byte aligned. The byte size is rounded up to
    // whole words and one spare zero word follows: 20 bytes take 3 + 1.
    std::vector<uint64_t> image((bytes.size() + 7) / 8 + 1, 0);
    std::memcpy(image.data(), bytes.data(), bytes.size());
    ASSERT_NE(filesys_WalkLevel((uint8_t*)image.data(), (uint32_t)bytes.size()), nullptr);
    ai_Init();
    const MoverKey keys[] = {{0, 0, {0, 0, 0}, {0, 0, 0}}, {100, MOVER_KEY_WAKES, {0, 0, 0}, {0, 0, 0}}};
    const MoverNode node[] = {{0, -1, -1, -1, keys, 2}};
    mover_Chains[1] = MoverChain{node, 1};
    MoverRecord m{};
    m.nodeChain = 1;
    m.modelCount = 1;
    m.placement = 0;
    // Time 50 lies between the keys, where the flagged key must not act yet; it does at its own
    // time, 100.
    m.time = 50;
    mover_EvalNodeChain(&m);
    EXPECT_FALSE(ai_Placement(0).flags() & PLACEMENT_WOKEN);
    m.time = 100;
    mover_EvalNodeChain(&m);
    EXPECT_TRUE(ai_Placement(0).flags() & PLACEMENT_WOKEN);
    // The image is local to this test, so level_Record is wiped before it goes away.
    std::memset(&level_Record, 0, sizeof level_Record);
}

}  // namespace
