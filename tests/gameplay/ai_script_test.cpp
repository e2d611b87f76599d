// The AI script interpreter on scripts assembled by the fixture writer and
// read from a level file: flow, tests, brain state, level actions and the
// faults a script can carry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "actor.h"
#include "ai.h"
#include "ai_script.h"
#include "anim.h"
#include "body.h"
#include "body_sweep.h"
#include "filesys.h"
#include "frontend/effect.h"
#include "game.h"
#include "host/registry.h"
#include "host/save.h"
#include "levelfile.h"
#include "loader.h"
#include "memory.h"
#include "model.h"
#include "vehicle.h"
#include "support/aiscript.h"
#include "support/fresh_tables.h"
#include "support/level_tree.h"
#include "support/levelfile.h"
#include "support/tempdir.h"
#include "support/ai_level_test.h"

namespace {

using aiscript::F;
using aiscript::I;
using aiscript::Script;
using levelfile::PlacementSpec;

// Fixture for the script tests. A test builds a script, hands it to Brain() to get a spawned
// brain, sets up fields on it, and calls ai_RunScript directly, so each call is exactly one script
// run with no game loop in between.
class AiScriptTest : public AiLevelTest {
protected:
    // Also called by hand from the table loops, so it has to bring the level back to a start state
    // each time and not only once per test. The clock goes to 0 first because cases leave values
    // such as 1000 or 4096 in it.
    void SetUp() override
    {
        GameClock = 0;
        StartLevel();
        ai_Init();
        ai_StateRequest = 0;
        LoadActors();
    }

    // The placements and script records as a level file, read, then a level
    // start.
    void Level(const std::vector<PlacementSpec>& placements, const std::vector<Bytes>& scripts)
    {
        // ASSERT_TRUE can only be used in a function returning void, which is why this helper
        // returns nothing and Brain() is the one that reports a failed spawn.
        ASSERT_TRUE(WalkPlacements(images, placements, scripts));
        // Run again after the read, since SetUp's ai_Init came before these placements and scripts
        // were in the level.
        ai_Init();
    }
    // Placement 0 with script 0, spawned.
    AiBrain* Brain(const Bytes& script, PlacementSpec p = PlacementSpec{})
    {
        // p is taken by value, so the flags and this parameter word can be overwritten here
        // without touching the caller's spec; whatever flags a caller sets are lost, while fields
        // like initialState pass through.
        p.flags = PLACEMENT_ACTIVE;
        p.params[2] = 2;
        Level({p}, {script});
        if (!ai_SpawnEnemy(ai_Placement(0), 0, 0))
            return nullptr;
        // The placement holds an index, not a pointer. It must be turned back through the brain
        // registry, and only after a successful spawn.
        return (AiBrain*)host_IndexToPointer(ai_Placement(0).brainIndex(), REG_AI_BRAIN);
    }
};

// One table row. The loops build the script, spawn its brain, call before, run the script runs
// times and then call check. Rows are brace-initialised by position, so the field order cannot
// change without changing every table.
struct Case {
    const char* what;
    Script script;
    // Called after the spawn, so values it writes to the brain, the clock or the level are not
    // overwritten by spawning and are what the first run sees.
    std::function<void(AiBrain*)> before;
    int runs;
    // May run the script further itself, as the counter and the two-case switch rows do to look at
    // the state between runs.
    std::function<void(AiBrain*)> check;
};

// Takes the unused brain so that it fits both the before and the check slot.
void Nothing(AiBrain*) {}

// Each row is a small script whose effect can be seen in a counter or a field. Rows share one test
// body, so a row must not rely on what an earlier one left behind.
TEST_F(AiScriptTest, OpcodesChangeTheBrainAsTheirNodesSay)
{
    // In node() the first link name is followed when the node yields true, the second when it
    // yields false, and an empty name ends the run. Nodes such as 515, 1029 and 1024 go on at the
    // false link, so the steps chained after them sit in the second name.
    const Case cases[] = {
        {"a counter raised each run sets its bit on the third run",
         Script().node("start", 515, {I(0)}, "", "cmp").node("cmp", 257, {I(0), I(1), I(3)}, "set").node("set", 1552, {I(60), I(1)}),
         Nothing, 2,
         [](AiBrain* b) {
             // Two runs have raised the counter to 2, and 2 >= 3 fails, so the bit is still clear.
             // The extra run below makes it 3 >= 3, which takes the true link to the node that
             // sets bit 60.
             EXPECT_EQ(b->counters[0], 2);
             EXPECT_EQ(game_TestSecretBit(60), 0u);
             ai_RunScript(b);
             EXPECT_NE(game_TestSecretBit(60), 0u);
         }},
        {"an entry at the end of the block does nothing",
         Script().node("start", 512, {}, "inc", "inc").node("inc", 515, {I(0)}), Nothing, 3,
         [](AiBrain* b) { EXPECT_EQ(b->counters[0], 0); }},
        {"a push of the current state pushes nothing",
         Script().node("start", 1024, {I(4)}), [](AiBrain* b) { b->state = 4; }, 1,
         [](AiBrain* b) {
             // The state is set to 4 beforehand, the same value the script pushes. Were it
             // recorded anyway, a script pushing its state each run would fill the history with
             // copies.
             EXPECT_EQ(b->state, 4);
             EXPECT_EQ(b->historyDepth, 0);
         }},
        {"a push then another keeps the history newest first",
         Script().node("start", 1024, {I(1)}, "", "two").node("two", 1024, {I(2)}), Nothing, 1,
         [](AiBrain* b) {
             // The brain starts in state 7. Pushing 1 moves 7 into slot 0; pushing 2 moves 7 on to
             // slot 1 and puts 1 in slot 0, leaving 2 as the state and a depth of 2.
             EXPECT_EQ(b->state, 2);
             EXPECT_EQ(b->stateHistory[0], 1);
             EXPECT_EQ(b->stateHistory[1], 7);
             EXPECT_EQ(b->historyDepth, 2);
         }},
        {"a pop with no history restores the initial state into the deepest slot",
         Script().node("start", 1025), [](AiBrain* b) {
             // The depth stays 0 while the slots hold 3, so the pop is made with nothing counted
             // as pushed and still has a recognisable value to take.
             b->state = 5;
             b->stateHistory[0] = b->stateHistory[1] = b->stateHistory[2] = 3;
         }, 1,
         [](AiBrain* b) {
             // The pop takes slot 0 whatever the depth says, so state 5 is replaced by 3.
             EXPECT_EQ(b->state, 3);
             EXPECT_EQ(b->stateHistory[2], 7);  // the placement's initial state
             // The depth is not held at 0: a pop beyond the pushes takes it to -1, and code
             // reading it has to expect a negative value.
             EXPECT_EQ(b->historyDepth, -1);
         }},
        {"a restart in state 2 continues in the third header's body",
         Script("go").node("go", 262, {}, "", "h0").header("h0", "b0", "h1").header("h1", "b1", "h2").header("h2", "b2")
             .node("b0", 1029, {I(0), I(10)}).node("b1", 1029, {I(0), I(11)})
             .node("b2", 1029, {I(0), I(12)}),
         [](AiBrain* b) { b->state = 2; }, 1,
         [](AiBrain* b) { EXPECT_EQ(b->counters[0], 12); }},
        {"health 0 asks for the finish",
         Script().node("start", 1036, {I(0), I(0)}), Nothing, 1,
         [](AiBrain* b) { EXPECT_EQ(b->finishRequest, 1); }},
        {"health ops set, add and subtract",
         Script().node("start", 1036, {I(0), I(40)}, "", "add").node("add", 1036, {I(1), I(5)}, "", "sub")
             .node("sub", 1036, {I(2), I(3)}), Nothing, 1,
         [](AiBrain* b) { EXPECT_EQ(b->health, 42); }},
        {"a timed counter with a deadline is left alone",
         Script().node("start", 525, {I(1), I(9), F(4096.0f)}), [](AiBrain*) {
             // Value 3 with a deadline of 777 already running. The script asks for 9, and neither
             // field may move while that deadline is set.
             ai_TimedCounters[1] = AiTimedCounter{3, 0, 777};
         }, 1,
         [](AiBrain*) {
             EXPECT_EQ(ai_TimedCounters[1].value, 3);
             EXPECT_EQ(ai_TimedCounters[1].deadline, 777u);
         }},
        {"a timed counter without a deadline takes the value until the deadline",
         Script().node("start", 525, {I(1), I(9), F(4096.0f)}), [](AiBrain*) {
             // A deadline of 0 marks the counter as free. The clock is set to 1000 so that a
             // deadline counted from now differs from the bare duration of 4096.
             ai_TimedCounters[1] = AiTimedCounter{3, 0, 0};
             GameClock = 1000;
         }, 1,
         [](AiBrain*) {
             EXPECT_EQ(ai_TimedCounters[1].value, 9);
             // The displaced value 3 is kept here while 9 stands in its place, and the deadline
             // becomes 1000 + 4096 = 5096.
             EXPECT_EQ(ai_TimedCounters[1].pending, 3);
             EXPECT_EQ(ai_TimedCounters[1].deadline, 5096u);
         }},
        {"a switch on a counter takes the matching case",
         Script().node("start", 261, {I(2)}, "c5", "miss").caseNode("c5", 5, "five", "c7").caseNode("c7", 7, "seven")
             .node("five", 1029, {I(1), I(50)}).node("seven", 1029, {I(1), I(70)}).node("miss", 1029, {I(1), I(-1)}),
         [](AiBrain* b) { b->counters[2] = 7; }, 1,
         [](AiBrain* b) { EXPECT_EQ(b->counters[1], 70); }},
        {"a switch with no matching case goes on at its false link",
         Script().node("start", 261, {I(2)}, "c5", "miss").caseNode("c5", 5, "five").node("five", 1029, {I(1), I(50)})
             .node("miss", 1029, {I(1), I(-1)}),
         Nothing, 1, [](AiBrain* b) { EXPECT_EQ(b->counters[1], -1); }},
        {"switch mode 5 over one case always picks it",
         Script().node("start", 261, {I(5)}, "c", "").caseNode("c", 0, "inc").node("inc", 515, {I(1)}), Nothing, 4,
         [](AiBrain* b) { EXPECT_EQ(b->counters[1], 4); }},
        {"switch mode 5 over two cases alternates",
         Script().node("start", 261, {I(5)}, "a").caseNode("a", 0, "inca", "b").caseNode("b", 0, "incb")
             .node("inca", 1029, {I(1), I(1)}, "", "").node("incb", 1029, {I(1), I(2)}),
         Nothing, 1,
         [](AiBrain* b) {
             // Which case comes first is not fixed, so only the change from run to run is checked.
             // The two cases write 1 and 2 to the counter, so a repeated pick would leave it equal
             // to last.
             int32_t last = b->counters[1];
             for (int i = 0; i < 6; ++i) {
                 ai_RunScript(b);
                 EXPECT_NE(b->counters[1], last);
                 last = b->counters[1];
             }
         }},
        {"switch mode 6 visits the cases in turn",
         Script().node("start", 261, {I(6)}, "a").caseNode("a", 0, "inca", "b").caseNode("b", 0, "incb")
             .node("inca", 515, {I(1)}).node("incb", 515, {I(2)}),
         Nothing, 5,
         [](AiBrain* b) {
             // Five runs go a, b, a, b, a, which gives 3 and 2. The position in the chain
             // therefore has to survive from one run to the next.
             EXPECT_EQ(b->counters[1], 3);
             EXPECT_EQ(b->counters[2], 2);
         }},
        {"a jump goes on at its target's false link",
         Script().jump("start", "t").node("t", 515, {I(0)}, "", "after").node("after", 515, {I(3)}), Nothing, 1,
         [](AiBrain* b) {
             // The target node itself is not executed, or counter 0 would be 1; only its false
             // link is used, which leads to the node raising counter 3.
             EXPECT_EQ(b->counters[0], 0);
             EXPECT_EQ(b->counters[3], 1);
         }},
        {"var ops on a counter, random ones within 1..n",
         Script().node("start", 1042, {I(0), I(3), I(6)}, "", "b").node("b", 1042, {I(1), I(3), I(-1)}, "", "c")
             .node("c", 1042, {I(2), I(4), I(0)}),
         [](AiBrain* b) { b->counters[2] = 8; }, 1,
         [](AiBrain* b) {
             // Op 3 replaces the counter with a random number from 1 to its operand, here 6, so
             // only the range can be checked. With operand -1 there is no such range and the
             // result is 0, while op 4 with operand 0 leaves the 8 as it was.
             EXPECT_GE(b->counters[0], 1);
             EXPECT_LE(b->counters[0], 6);
             EXPECT_EQ(b->counters[1], 0);
             EXPECT_EQ(b->counters[2], 8);
         }},
        {"the timer mark and a clock comparison",
         Script().node("start", 1039, {}, "", "cmp").node("cmp", 265, {I(1), F(0.0f)}, "yes").node("yes", 515, {I(4)}),
         [](AiBrain*) { GameClock = 4096; }, 1,
         [](AiBrain* b) {
             // The mark takes the clock as it stands, 4096. The comparison that follows uses code
             // 1 against 0.0, and that code also passes on equality.
             EXPECT_EQ(b->timerMark, 4096u);
             EXPECT_EQ(b->counters[4], 1);
         }},
        {"a health comparison",
         Script().node("start", 266, {I(5), I(50)}, "low", "high").node("low", 515, {I(0)}).node("high", 515, {I(1)}),
         [](AiBrain* b) { b->health = 20; }, 1, [](AiBrain* b) { EXPECT_EQ(b->counters[0], 1); }},
        {"movement mode 4 flies",
         Script().node("start", 1033, {I(4)}), Nothing, 1,
         [](AiBrain* b) {
             // The script's mode number and the body's are separate numberings: mode 4 in the
             // brain becomes 3 in the body, along with the flying flag.
             EXPECT_EQ(b->movementMode, 4);
             EXPECT_EQ(body_OfActor(b->actor)->moveMode, 3);
             EXPECT_TRUE(body_OfActor(b->actor)->flags & BODY_FLIES);
         }},
        {"the camera cut forces the zone and freezes both players",
         Script().node("start", 1540, {I(12), I(1)}), Nothing, 1,
         [](AiBrain*) {
             EXPECT_EQ(level_Data->forcedZone, 12);
             EXPECT_TRUE(actor_Slots[0].flags & ACTOR_DISCARD_PADS);
             EXPECT_EQ(game_Record.HudHide, 1);
         }},
        {"level action 2 sets the AI-driven flag",
         Script().node("start", 1542, {I(2), I(1), F(0.0f)}), Nothing, 1,
         [](AiBrain* b) { EXPECT_TRUE(b->actor->flags2 & 0x10); }},
        {"the script switches to another of the level's scripts",
         Script().node("start", 1029, {I(0), I(5)}, "", "sw").node("sw", 1551, {I(0), I(0)}, "", "after")
             .node("after", 515, {I(1)}),
         Nothing, 1,
         [](AiBrain* b) {
             // The script wrote 5 here just before switching, so 0 can only come from the switch
             // starting the brain's counters afresh. The node after the switch belongs to the old
             // script and must not run.
             EXPECT_EQ(b->counters[0], 0);  // cleared by the switch
             EXPECT_EQ(b->counters[1], 0);  // the run ended
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The test framework calls SetUp once per test, not per row, so each row starts the level
        // again itself.
        SetUp();
        PlacementSpec p;
        p.initialState = 7;
        AiBrain* b = Brain(c.script.build(), p);
        // Leaves the whole test, not just this row, because before, the run and check would all
        // dereference the brain.
        ASSERT_NE(b, nullptr);
        c.before(b);
        for (int i = 0; i < c.runs; ++i)
            ai_RunScript(b);
        c.check(b);
    }
}

// Scripts that would hang the frame, overrun a table or read past their
// record do nothing harmful and end.
TEST_F(AiScriptTest, FaultyScriptsEndTheirRun)
{
    // Most of these scripts route a wrong result to a node named bad and the right one to ok, each
    // raising its own counter. The cycle row counts node visits: one self-linked node raises
    // counter 0 once per visit, so it ends up equal to AI_SCRIPT_BUDGET.
    const Case cases[] = {
        {"a link cycle ends at the budget",
         Script().node("start", 515, {I(0)}, "", "start"), Nothing, 1,
         [](AiBrain* b) { EXPECT_EQ(b->counters[0], AI_SCRIPT_BUDGET); }},
        {"restarts through a state body that restarts end",
         Script("h0").header("h0", "again").node("again", 262), Nothing, 1, Nothing},
        {"a cyclic case chain ends",
         Script().node("start", 261, {I(0)}, "a").caseNode("a", 1, "x", "b").caseNode("b", 2, "x", "a")
             .node("x", 515, {I(1)}), Nothing, 1, [](AiBrain* b) { EXPECT_EQ(b->counters[1], 0); }},
        {"secret bits past the 128 are neither set nor tested",
         Script().node("start", 1552, {I(128), I(1)}, "", "t").node("t", 1538, {I(-1)}, "bad", "ok")
             .node("bad", 515, {I(0)}).node("ok", 515, {I(1)}),
         Nothing, 1,
         [](AiBrain* b) {
             // Testing bit -1 has to yield false, which leads to ok. The byte loop then shows that
             // setting bit 128 did not spill into the table either.
             EXPECT_EQ(b->counters[1], 1);
             for (uint8_t byte : SecretBits)
                 EXPECT_EQ(byte, 0);
         }},
        {"a state past the pick memory makes the switch yield false",
         Script().node("start", 261, {I(6)}, "a", "miss").caseNode("a", 0, "x").node("x", 515, {I(0)})
             .node("miss", 515, {I(1)}),
         [](AiBrain* b) { b->state = 20; }, 1, [](AiBrain* b) { EXPECT_EQ(b->counters[1], 1); }},
        {"counter indices outside 0..4 do nothing",
         Script().node("start", 515, {I(5)}, "", "c").node("c", 257, {I(-1), I(0), I(0)}, "bad", "ok")
             .node("bad", 515, {I(0)}).node("ok", 1029, {I(9), I(1)}),
         Nothing, 1,
         [](AiBrain* b) {
             // The comparison on counter -1 is 0 == 0 and would hold if a bad index simply read as
             // 0, so it must yield false by itself. Otherwise bad would raise counter 0 and be
             // caught here.
             for (int32_t c : b->counters)
                 EXPECT_EQ(c, 0);
         }},
        {"a distance code naming a placement word past the sixteen yields false",
         Script().node("start", 263, {I(1), I(16), F(1.0f)}, "bad", "ok").node("bad", 515, {I(0)}).node("ok", 515, {I(1)}),
         Nothing, 1, [](AiBrain* b) { EXPECT_EQ(b->counters[1], 1); }},
        {"a link naming no placement leaves the level as it was",
         Script().node("start", 1551, {I(12), I(0)}, "", "b").node("b", 1543, {I(0), I(40)}, "", "ok")
             .node("ok", 515, {I(1)}),
         Nothing, 1, [](AiBrain* b) { EXPECT_EQ(b->counters[1], 1); }},
        {"an animation, zone, emitter, effect or text out of range changes nothing and yields true",
         Script().node("start", 1542, {I(6), I(70000), F(0.0f)}, "s", "bad").node("s", 1542, {I(7), I(-1), F(0.0f)}, "z", "bad")
             .node("z", 1542, {I(8), I(256), F(0.0f)}, "e", "bad").node("e", 1542, {I(1), I(3), F(1.0f)}, "f", "bad")
             .node("f", 1542, {I(3), I(9999), F(0.0f)}, "m", "bad").node("m", 1542, {I(22), I(600), F(0.0f)}, "ok", "bad")
             .node("bad", 515, {I(0)}).node("ok", 515, {I(1)}),
         [](AiBrain* b) {
             // The two moves get distinct non-zero values first, so that a write made for
             // animation 70000 or -1 would show up as a change.
             ai_Move(b->actor, 0)->bytes[6] = 2;
             ai_Move(b->actor, 6)->bytes[6] = 3;
         },
         1,
         [](AiBrain* b) {
             // Every action in the chain has bad as its false link, so a single one yielding false
             // would raise this counter and stop short of ok.
             EXPECT_EQ(b->counters[0], 0);
             EXPECT_EQ(b->counters[1], 1);
             EXPECT_EQ(ai_Move(b->actor, 0)->bytes[6], 2);
             EXPECT_EQ(ai_Move(b->actor, 6)->bytes[6], 3);
             // The zone is the one value here that is written: 256 is brought down to 255 instead
             // of being ignored.
             EXPECT_EQ(level_Data->forcedZone, 255) << "the last zone the camera has";
         }},
        {"a waypoint past the path is not taken",
         Script().node("start", 1040, {I(5)}), [](AiBrain* b) { b->waypointIndex = 0; }, 1,
         [](AiBrain* b) { EXPECT_EQ(b->waypointIndex, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed per row because these scripts aim at level-wide tables such as the secret bits
        // and the forced zone.
        SetUp();
        AiBrain* b = Brain(c.script.build());
        ASSERT_NE(b, nullptr);
        c.before(b);
        for (int i = 0; i < c.runs; ++i)
            ai_RunScript(b);
        c.check(b);
    }
}

// A layout that reaches past its record keeps its script: the nodes past
// the record are missing (a link to one ends the run) and parameter words
// past it read 0, while the rest of the script runs.
TEST_F(AiScriptTest, ABadLayoutIsReadWithinItsRecord)
{
    // Counter 1 := 5, counter 1 := 9, counter 0 += 1.
    const Bytes good = Script()
                           .node("start", 1029, {I(1), I(5)}, "", "second")
                           .node("second", 1029, {I(1), I(9)}, "", "inc")
                           .node("inc", 515, {I(0)})
                           .build();
    // A record is a 32-byte header, 12 bytes per node slot, then the parameter words. The three
    // nodes take four slots, with "second" in slot 2. Parameter words are numbered from the end of
    // the slots, so this is the number of the last whole word inside the record.
    const uint32_t nodeSlots = 4, lastWord = (uint32_t)(good.size() - 32 - 12 * nodeSlots) / 4 - 1;
    struct Bad {
        const char* what;
        // Changes a copy of the good record in place. Within a node slot, offset 4 holds the false
        // link in the low half and the opcode in the high half, and offset 8 holds the number of
        // its first parameter word.
        std::function<void(Bytes&)> spoil;
        // Expected counters after one run. They tell how far the script came: counter 1 is 5 after
        // the first node and 9 after the second, and counter 0 is 1 only if the third was reached.
        int32_t counter0, counter1;
    } bads[] = {
        {"as written", [](Bytes&) {}, 1, 9},
        {"a node's second word past the record reads 0",
         [&](Bytes& r) {
             // The second node is pointed at the last word, so it still reads counter 1 from
             // there, but its value lies past the record and reads 0. Counter 1 goes from 5 to 0
             // and the third node still runs. With word 1000 both read 0, so the node clears
             // counter 0 instead and counter 1 keeps its 5.
             levelfile::set32(r, r.size() - 4, 1);  // its first word: counter 1
             levelfile::set32(r, 32 + 12 * 2 + 8, lastWord);
         },
         1, 0},
        {"a node's words far past the record",
         [](Bytes& r) { levelfile::set32(r, 32 + 12 * 2 + 8, 1000); }, 1, 5},
        {"a node count past the record: a link there ends the run",
         [](Bytes& r) {
             // With a count of 400, node 300 is within the declared count but outside the record,
             // so a check against the count alone would not stop the link. The run ends after the
             // second node, which has already written 9.
             levelfile::set32(r, 0, 400);
             levelfile::set32(r, 4, 400 - 4);
             levelfile::set32(r, 32 + 12 * 2 + 4, 300 | 1029u << 16);  // the second node's false link
         },
         0, 9},
        {"a negative node count runs nothing", [](Bytes& r) { levelfile::set32(r, 0, (uint32_t)-1); }, 0, 0},
    };
    for (const Bad& bad : bads) {
        SCOPED_TRACE(bad.what);
        SetUp();
        // A fresh copy for each row, so that one row's damage does not carry over into the next.
        Bytes r = good;
        bad.spoil(r);
        AiBrain* b = Brain(r);
        ASSERT_NE(b, nullptr);
        // The loaded level keeps the record's length beside the script, and that length, not the
        // counts inside the record, is what the reads can be bounded by.
        EXPECT_EQ(level_Data->aiLengths[0], (uint32_t)r.size());
        ai_RunScript(b);
        EXPECT_EQ(b->counters[0], bad.counter0);
        EXPECT_EQ(b->counters[1], bad.counter1);
    }
}

// Two placements: 0 runs the script, its link 0 names placement 1 (asleep
// until the script starts it).
TEST_F(AiScriptTest, LinkedPlacementsStartAndAreMeasured)
{
    PlacementSpec self, other;
    self.flags = PLACEMENT_ACTIVE;
    self.params[2] = 2;
    // Script parameters name link 0, not a placement number; this entry turns it into placement 1.
    self.links[0] = 1;
    self.waypoints = {{0, 0, 0}};
    // Has no PLACEMENT_ACTIVE flag, so it is the script's first node that brings it up. The two
    // waypoints lie 1000 apart along z, which the distance nodes then measure.
    other.params[2] = 2;
    other.waypoints = {{0, 0, 1000}};
    // The path is start, near, far, face, ok. The first distance node must yield false and the
    // second true, both with code 4, greater than, against 3.0; a wrong answer at any of the tests
    // ends at bad, which raises counter 1.
    const Bytes script = Script()
                             .node("start", 1551, {I(0), I(1)}, "", "near")
                             .node("near", 263, {I(4), I(5), F(3.0f)}, "bad", "far")
                             .node("far", 263, {I(4), I(1), F(3.0f)}, "face", "bad")
                             .node("face", 256, {I(9), I(0), I(0)}, "ok", "bad")
                             .node("ok", 515, {I(0)})
                             .node("bad", 515, {I(1)})
                             .build();
    const Bytes idle = Script().node("start", 512).build();
    Level({self, other}, {script, idle});
    ASSERT_EQ(ai_SpawnEnemy(ai_Placement(0), 0, 0), 1);
    AiBrain* b = (AiBrain*)host_IndexToPointer(ai_Placement(0).brainIndex(), REG_AI_BRAIN);
    ASSERT_NE(b, nullptr);
    // Done right before the run so that the distance nodes do not answer from distances kept from
    // earlier.
    actor_ResetDistanceCache();
    ai_RunScript(b);
    EXPECT_EQ(ai_Placement(1).spawnState(), 1);
    AiBrain* linked = ai_LinkedBrain(b, 0);
    ASSERT_NE(linked, nullptr);
    // Script 1 comes from the second parameter of the 1551 node, as the placement spec here names
    // no script of its own.
    EXPECT_EQ(linked->scriptIndex, 1);
    EXPECT_EQ(b->counters[0], 1);
    EXPECT_EQ(b->counters[1], 0);
    EXPECT_EQ(b->actor->opponent, linked->actor);
}

// One script offers the linked placement as a ride, and the same offer is run with that
// placement's actor as a tank and then as a platform. What boarding writes differs by actor type,
// so the checks branch on it.
TEST_F(AiScriptTest, PlayersBoardTheTankAndThePlatform)
{
    struct Vehicle {
        const char* what;
        int16_t type;
    } vehicles[] = {{"tank", 35}, {"platform", 23}};
    for (const Vehicle& v : vehicles) {
        SCOPED_TRACE(v.what);
        SetUp();
        PlacementSpec self, ride;
        self.flags = PLACEMENT_ACTIVE;
        self.links[0] = 1;
        self.waypoints = {{0, 0, 0}};
        ride.flags = PLACEMENT_ACTIVE;
        // The player is put at (100, 0, 50) below, 50 away from this point, so that it stands
        // close to the vehicle when the offer is made.
        ride.waypoints = {{100, 0, 0}};
        const Bytes offer = Script().node("start", 1543, {I(0), I(0)}).build();
        const Bytes idle = Script().node("start", 512).build();
        // Gives the vehicle the idle script, so only placement 0 makes the offer.
        ride.script = 1;
        Level({self, ride}, {offer, idle});
        ASSERT_EQ(ai_SpawnEnemy(ai_Placement(0), 0, 0), 1);
        ASSERT_EQ(ai_SpawnEnemy(ai_Placement(1), 1, 1), 1);
        AiBrain* b = (AiBrain*)host_IndexToPointer(ai_Placement(0).brainIndex(), REG_AI_BRAIN);
        AiBrain* vb = (AiBrain*)host_IndexToPointer(ai_Placement(1).brainIndex(), REG_AI_BRAIN);
        ASSERT_TRUE(b && vb && vb->actor);
        // The type is replaced after the spawn and before the run, so the vehicle comes up as an
        // ordinary enemy and only the boarding code sees it as a tank or platform.
        vb->actor->type = v.type;
        ActorRecord* p = &actor_Slots[0];
        actor_SetPosition(p, 100, 0, 50);
        p->flags |= 0x1;
        // Has to come before the run: boarding puts an entry of this table into the vehicle's
        // behaviourC, and the checks compare with entries 30 and 31.
        game_FillBehaviourTable();
        // Seats and riders are globals that outlive a pass of the loop, so both are emptied to
        // keep the tank's player from counting as already aboard for the platform.
        std::memset(TankSeats, 0, sizeof TankSeats);
        std::memset(PlatformRider, 0, sizeof PlatformRider);
        ai_RunScript(b);
        if (v.type == 35) {
            EXPECT_EQ(TankSeats[0], p);
            EXPECT_TRUE(p->flags & 0x80);
            EXPECT_EQ(vb->health, 254);
            EXPECT_EQ(vb->actor->behaviourC, BehaviourTable[30]);
            // The low five bits of the player's body flags carry the slot of the vehicle it sits
            // in; the other bits have their own meaning and are masked off.
            EXPECT_EQ(body_OfActor(p)->flags & 0x1f, (uint32_t)vb->actor->slot);
            EXPECT_EQ(ai_TankDriverSlot, vb->actor->slot);
        } else {
            // The slot is stored plus one, so that 0 can mean no rider even when the vehicle is in
            // slot 0.
            EXPECT_EQ(PlatformRider[0], vb->actor->slot + 1);
            EXPECT_EQ(vb->health, 255);
            EXPECT_EQ(vb->actor->behaviourC, BehaviourTable[31]);
            EXPECT_TRUE(body_OfActor(vb->actor)->flags & BODY_HEADING_LOCKED);
        }
        // Bit 26 is set for both kinds of vehicle, so it stands outside the branch.
        EXPECT_TRUE(vb->placementFlags & (1u << 26));
    }
}

TEST_F(AiScriptTest, LevelActionsWriteTheLevelsState)
{
    // Opcode 1542 takes an action number, an integer argument and a float. The rows go through the
    // actions by number, and two other opcodes that write level state, 524 and 1552, are mixed in.
    const Case cases[] = {
        {"a warp to placement 0 from the actor", Script().node("start", 1542, {I(0), I(0), F(2.0f)}), Nothing, 1,
         [](AiBrain* b) {
             EXPECT_EQ(ai_Warp.pending, 1);
             // The float argument is scaled by 256 into an integer: 2.0 gives 512. The camera hold
             // further down turns its time of 2.0 into 512 in the same way.
             EXPECT_EQ(ai_Warp.halfSize, 512);
             EXPECT_EQ(ai_Warp.placementIndex, b->placementIndex);
         }},
        {"a forced zone, negative becomes 0",
         Script().node("start", 1542, {I(8), I(9), F(0.0f)}, "neg").node("neg", 1542, {I(8), I(-4), F(0.0f)}, "inc")
             .node("inc", 515, {I(0)}),
         Nothing, 1,
         [](AiBrain* b) {
             // The first action forces zone 9 and the second asks for -4. Ending at 0 shows that
             // the second one was carried out with its value raised to 0, not dropped, and counter
             // 0 shows that it yielded true.
             EXPECT_EQ(level_Data->forcedZone, 0);
             EXPECT_EQ(b->counters[0], 1);
         }},
        {"the heading lock toggles", Script().node("start", 1542, {I(12), I(1), F(0.0f)}), Nothing, 1,
         [](AiBrain* b) { EXPECT_TRUE(body_OfActor(b->actor)->flags & BODY_HEADING_LOCKED); }},
        {"a camera hold of time 0 clears the box and forces zone -1",
         Script().node("start", 1542, {I(19), I(0), F(0.0f)}), [](AiBrain*) { ConfineBox.off = 1; }, 1,
         [](AiBrain*) {
             EXPECT_FALSE(ConfineBox.cameraHeld());
             // Releasing the hold stores -1 itself, unlike action 8, which turns a negative zone
             // into 0.
             EXPECT_EQ(level_Data->forcedZone, -1);
         }},
        {"a camera hold with a time takes the actor's point and the current zone",
         Script().node("start", 1542, {I(15), I(0), F(2.0f)}), [](AiBrain*) { level_Data->currentZone = 6; }, 1,
         [](AiBrain* b) {
             // The hold pins the view where things are: the point comes from the actor's body and
             // the forced zone from the current zone, set to 6 beforehand.
             EXPECT_EQ(ai_CameraHold.time[1], 512);
             EXPECT_EQ(ai_CameraHold.point[2], body_OfActor(b->actor)->positionInt.z);
             EXPECT_EQ(level_Data->forcedZone, 6);
         }},
        {"the zone flags toggle", Script().node("start", 524, {I(-1)}),
         [](AiBrain*) { level_Data->currentZone = 3; level_Data->zones[3].flags = 0x20; }, 1,
         [](AiBrain*) { EXPECT_EQ(level_Data->zones[3].flags, 0x1c0u); }},
        {"a player's control comes back", Script().node("start", 1542, {I(23), I(0), F(0.0f)}),
         [](AiBrain*) { actor_Slots[0].flags |= ACTOR_DISCARD_PADS; }, 1,
         [](AiBrain*) { EXPECT_FALSE(actor_Slots[0].flags & ACTOR_DISCARD_PADS); }},
        {"bit 99 cannot be set on level 8", Script().node("start", 1552, {I(99), I(1)}), [](AiBrain*) { LevelId = 8; }, 1,
         [](AiBrain*) { EXPECT_EQ(game_TestSecretBit(99), 0u); }},
        {"unknown modes yield false",
         Script().node("start", 1542, {I(24), I(0), F(0.0f)}, "bad", "ok").node("bad", 515, {I(0)}).node("ok", 515, {I(1)}),
         Nothing, 1, [](AiBrain* b) { EXPECT_EQ(b->counters[1], 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        AiBrain* b = Brain(c.script.build());
        ASSERT_NE(b, nullptr);
        c.before(b);
        for (int i = 0; i < c.runs; ++i)
            ai_RunScript(b);
        c.check(b);
    }
}

// Calls the comparison and arithmetic helpers directly, without a level or a brain, to pin their
// results at the edges.
TEST(AiScriptCompare, CodesAndUnorderedFloats)
{
    struct C {
        // Codes 0 to 5 cover equality, the orderings and inequality; -1 and 6 lie outside and must
        // give 0, even for equal operands as in the last row.
        int32_t a, code, b, want;
    } ints[] = {{3, 0, 3, 1}, {3, 1, 3, 1}, {2, 1, 3, 0}, {2, 2, 3, 1}, {2, 3, 3, 1},
                {4, 4, 3, 1}, {3, 4, 3, 0}, {2, 5, 3, 1}, {2, 6, 3, 0}, {2, -1, 2, 0}};
    for (const C& c : ints)
        EXPECT_EQ(ai_CompareInt(c.a, c.code, c.b), c.want) << c.a << " " << c.code << " " << c.b;
    // Comparing with NaN is false for every operator except not-equal, so code 3 is the only one
    // that yields 1. Writing one comparison as the negation of another would break this.
    const float nan = std::nanf("");
    for (int32_t code = 0; code < 6; ++code)
        EXPECT_EQ(ai_CompareFloat(nan, code, 1.0f), code == 3 ? 1 : 0) << code;
    // An unknown op leaves the value alone. The next two lines are the bounds at which a random or
    // dividing op has nothing to work with: op 3 with 0 gives 0, op 4 with -1 keeps the 7.
    EXPECT_EQ(ai_ScriptVarOp(7, 9, 3), 7);
    EXPECT_EQ(ai_ScriptVarOp(7, 3, 0), 0);
    EXPECT_EQ(ai_ScriptVarOp(7, 4, -1), 7);
    // Adding past the top wraps round to the lowest value. Plain signed overflow is undefined in
    // C++, so the sum cannot be left to ordinary int addition.
    EXPECT_EQ(ai_ScriptVarOp(INT32_MAX, 1, 1), INT32_MIN);
}

}  // namespace
