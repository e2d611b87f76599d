// Combos: the input string and its timers, the match against a written
// table with its windows, chains, locks and unlocks, and the preparation of
// a table.
#include "actor_control.h"
#include "combo.h"
#include "moves_fixture.h"
#include "roster.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// One letter for each face button, matching the lowercase letters that the input strings use. When
// several go down in one frame they are written in this order, so N | S reads "n+s" and never
// "s+n".
constexpr uint32_t N = PAD_TOP, S = PAD_BOTTOM, W = PAD_LEFT_FACE, E = PAD_RIGHT_FACE;

// Read is public because the case tables call it through a ComboTest& from inside lambdas, where
// protected access would not compile.
class ComboTest : public MovesFixture {
public:
    // One frame of control's combo steps, then the animation.
    int32_t Step(uint32_t pressed = 0, uint32_t held = 0)
    {
        // Word 0 holds what went down this frame and word 1 what is down. A press is added to the
        // second word, so callers needn't name a button twice.
        uint32_t pad[2] = {pressed, held | pressed};
        // Timers run before the match, so a button that becomes held long in this frame already
        // counts for a press in it. Bits 12 to 15 are masked out here, and the directions get
        // their longer limit of 12 from the next call.
        combo_UpdateHoldTimers(pad, a, 0xFFFF0FFFu, 3);
        combo_UpdateHoldTimers(pad, a, CONTROL_DIRECTIONS, 12);
        combo_ReadCombo(pad, a);
        int32_t r = combo_MatchInput(pad, a);
        // The animation moves after the match, so a move started above gets its first update in
        // the same frame. The clock goes last: everything in one frame sees one time.
        anim_UpdateAll();
        GameClock += TICKS_PER_FRAME;
        return r;
    }
    // The reading alone.
    void Read(uint32_t pressed, uint32_t held = 0)
    {
        // No match, animation or clock step follows, so the field can be inspected before a marker
        // is appended or the string is trimmed.
        uint32_t pad[2] = {pressed, held | pressed};
        combo_ReadCombo(pad, a);
    }
    void Idle(int frames, uint32_t held = 0)
    {
        for (int i = 0; i < frames; ++i)
            Step(0, held);
    }
    std::string Input() const { return a->comboString; }
};

// A press after `wait` frames in which `hold` is held.
struct Press {
    // A wait of w puts the press w + 1 frames after the one before it: {48, S} lands 49 frames
    // later.
    int wait;
    uint32_t pressed;
    // Held during the frame of the press only, while `hold` covers the wait before it. A button
    // held throughout has to be given in both.
    uint32_t held = 0;
    uint32_t hold = 0;
};

// Both flag masks default to 0, which checks nothing. A null setup is skipped.
struct MatchCase {
    const char* name;
    std::vector<ComboSpec> entries;
    std::vector<Press> presses;
    int after;  // frames after the last press
    std::function<void(ComboTest&)> setup;
    const char* input;
    // 0 means that no combo move started, unless the setup put another one in play.
    int move;  // the move playing at the end
    uint32_t flagsSet = 0;
    uint32_t flagsClear = 0;
};

// The flags can carry pad bits beside the COMBO_ ones. Entry("s", 22, N) starts move 22 only if N
// has been held long when S goes down.
ComboSpec Entry(const char* buttons, int move, uint32_t flags = 0)
{
    ComboSpec e;
    e.buttons = buttons;
    e.move = move;
    e.flags = flags;
    return e;
}

// A press before lo earns J if hi still lies ahead, and K if hi has passed too, as with 3 to 0. A
// press after hi earns K. With COMBO_CHAIN, the next press after a J starts the alternate move.
// The bounds are cut to 16 bits.
ComboSpec Windowed(const char* buttons, int move, int lo, int hi, int alternate = 0, uint32_t flags = 0)
{
    ComboSpec e = Entry(buttons, move, flags);
    e.windowMin = (int16_t)lo;
    e.windowMax = (int16_t)hi;
    e.alternate = alternate;
    return e;
}

// The length counts back from the move's lock end: presses are taken once the frame reaches
// lockEndFrame - lockWindow, and an earlier one turns the input into SERR.
ComboSpec Locking(const char* buttons, int move, int length)
{
    ComboSpec e = Entry(buttons, move, COMBO_LOCK_WINDOW);
    e.lockLength = (uint16_t)length;
    return e;
}

// The flag and the field go together. The required move must be playing and must have played for a
// while, otherwise the input gets a K.
ComboSpec Needs(const char* buttons, int move, int required)
{
    ComboSpec e = Entry(buttons, move, COMBO_NEEDS_MOVE);
    e.requiredMove = required;
    return e;
}

TEST_F(ComboTest, MatcherCaseTable)
{
    // The inner lambda copies n, because the argument of the outer call is gone by the time the
    // setup runs.
    auto playing = [](int n) { return [n](ComboTest& t) { anim_Play(t.a, t.M(n)); }; };
    // The unused parameter lets this serve directly as a setup as well as being called from the
    // longer ones.
    auto lockedCombos = [](ComboTest&) {
        for (int n = 0; n < 48; ++n)
            game_ClearCharacterComboBit(0, n);
    };
    // The ending of the expected input tells the outcome: "." for a match, "!" for a match whose
    // move was refused, J for an early press, K for a missed window or an unmet requirement, and
    // no mark where nothing matched. SERR replaces the input after a press outside the lock
    // window.
    const std::vector<MatchCase> cases = {
        {"two buttons in one frame, lowest first", {Entry("n+s", 5)}, {{0, N | S}}, 0, nullptr, "n+s.", 5,
         ACTOR_COMBO_MATCHED},
        {"force held puts f first", {Entry("fn", 6)}, {{0, N, PAD_L2}}, 0, nullptr, "fn.", 6},
        {"layout 0 takes L1 as the force button", {Entry("fn", 6)}, {{0, N, PAD_L1}}, 0,
         [](ComboTest&) { save_Options.controlScheme[0] = 0; }, "fn.", 6},
        // A started combo move plays at priority 30: the next one queues.
        {"chain n.n", {Entry("n", 7), Entry("n.n", 8, COMBO_QUEUE)}, {{0, N}, {2, N}}, 0, nullptr, "n.n.", 7,
         ACTOR_COMBO_MATCHED, ACTOR_CHAIN_PENDING},
        {"an interrupting second press is refused", {Entry("n", 7), Entry("n.n", 8)}, {{0, N}, {2, N}}, 0,
         nullptr, "n.n!", 7},
        {"an unmatched frame after a match marks the chain pending", {Entry("n", 7)}, {{0, N}}, 1, nullptr, "n.", 7,
         ACTOR_COMBO_MATCHED | ACTOR_CHAIN_PENDING},
        {"early press: J, then the alternate move",
         {Windowed("n", 7, 2, 6, 9, COMBO_CHAIN)}, {{1, N}, {2, N}}, 1, nullptr, "n.", 9},
        {"early press past the maximum: K", {Windowed("n", 7, 3, 0)}, {{2, N}}, 0, nullptr, "nK", 0},
        {"late press: K", {Windowed("n", 7, 0, 1)}, {{4, N}}, 0, nullptr, "nK", 0},
        {"press inside the window", {Windowed("n", 7, 1, 3)}, {{4, N}}, 0, nullptr, "n.", 7},
        {"J for one entry fails an equal later one", {Windowed("n", 7, 2, 6), Entry("n", 8)}, {{1, N}}, 0, nullptr,
         "nJ", 0},
        {"press outside the lock window: SERR", {Locking("n", 20, 3), Entry("n.s", 21)}, {{0, N}, {2, S}}, 0,
         nullptr, "SERR", 20, 0, ACTOR_LOCK_WINDOW_OPEN},
        {"combo end locks the input out", {Entry("n", 20, COMBO_END), Entry("n.s", 21)}, {{0, N}, {2, S}}, 0,
         nullptr, "n.", 20, ACTOR_COMBO_LOCKOUT},
        {"held long", {Entry("s", 22, N)}, {{8, S, N, N}}, 0, nullptr, "s.", 22},
        {"not held long enough", {Entry("s", 22, N)}, {{5, S, N, N}}, 0, nullptr, "s", 0},
        {"held long starts over priority 30", {Entry("s", 22, N)}, {{8, S, N, N}}, 0, playing(40), "s.", 22},
        {"priority 30 refuses the start: !", {Entry("s", 22)}, {{0, S}}, 0, playing(40), "s!", 40},
        {"required move playing long enough", {Needs("n", 23, 20)}, {{15, N}}, 0, playing(20), "n.", 23},
        {"required move too fresh: K", {Needs("n", 23, 20)}, {{1, N}}, 0, playing(20), "nK", 20},
        {"another move playing: K", {Needs("n", 23, 20)}, {{15, N}}, 0, playing(21), "nK", 21},
        {"chain tail taken when nothing matches", {Entry("s", 24, COMBO_CHAIN)}, {{0, N}, {0, S}}, 1, nullptr, "s.",
         24},
        {"chain marker", {Entry("n", COMBO_CHAIN_MARKER)}, {{0, N}}, 0, nullptr, "n.", 0, ACTOR_COMBO_MATCHED},
        {"a chain entry is skipped while a combo is pending", {Entry("n", 7), Entry("s", 9, COMBO_CHAIN)},
         {{0, N}, {0, S}}, 2, nullptr, "s", 7},
        {"press 49 frames later extends the input", {}, {{0, N}, {48, S}}, 0, nullptr, "ns", 0},
        {"press 50 frames later starts a new one", {}, {{0, N}, {49, S}}, 0, nullptr, "s", 0},
        {"locked combo on a story level", {Entry("n", 7)}, {{0, N}}, 0, lockedCombos, "n", 0},
        {"locked combo on bonus level 11",
         {Entry("n", 7)}, {{0, N}}, 0,
         [&](ComboTest& t) {
             lockedCombos(t);
             // The same bits are cleared as in the story level case, where the input stays "n" and
             // move 0 goes on. Here the level alone lets the entry through.
             game_Record.ActiveLevelId = 11;
         },
         "n.", 7},
        {"locked combo on bonus level 13",
         {Entry("n", 7)}, {{0, N}}, 0,
         [&](ComboTest& t) {
             lockedCombos(t);
             game_Record.ActiveLevelId = 13;
         },
         "n.", 7},
        {"locked combo in battle mode",
         {Entry("n", 7)}, {{0, N}}, 0,
         [&](ComboTest& t) {
             lockedCombos(t);
             game_Record.VersusMode = 1;
         },
         "n.", 7},
        {"an enemy type uses every entry",
         {Entry("n", 7)}, {{0, N}}, 0,
         [&](ComboTest& t) {
             lockedCombos(t);
             // The type changes after the table was prepared under the old one, so this shows the
             // match itself looking at the type.
             t.a->type = 9;
         },
         "n.", 7},
    };
    // One fixture object serves all the cases, so each starts with a Reset. The setup comes after
    // Table, which means locks cleared there act on an already prepared table.
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        Table(c.entries);
        if (c.setup)
            c.setup(*this);
        for (const Press& press : c.presses) {
            Idle(press.wait, press.hold);
            Step(press.pressed, press.held);
        }
        // Some results need a further frame without a press. In the chain tail case "ns" matches
        // nothing at first, and the "s" left of it is taken a frame later.
        Idle(c.after);
        EXPECT_EQ(Input(), c.input);
        EXPECT_EQ(a->currentMove, c.move);
        EXPECT_EQ(a->flags & c.flagsSet, c.flagsSet);
        EXPECT_EQ(a->flags & c.flagsClear, 0u);
    }
}

// The second index of ComboUseCounts is the entry's place in the table, so S, the second entry,
// counts in column 1. The move it starts carries the same index.
TEST_F(ComboTest, AStartCountsItsUseAndMarksTheMove)
{
    Table({Entry("n", 7), Entry("s", 8)});
    EXPECT_EQ(Step(S), 1);
    EXPECT_EQ(ComboUseCounts[0][1], 1);
    EXPECT_EQ(M(8)->comboIndex(), 1);
    EXPECT_EQ(a->earlyPressTime, 0u);
    EXPECT_EQ(a->lastDirection, 0u);
    // Player 2 counts in its own row; other slots count nowhere.
    a->slot = 1;
    // Without going back to move 0 and an empty input, the next press would be appended to "s."
    // and meet a move playing at priority 30.
    anim_Play(a, M(0));
    combo_ResetInput((int32_t)GameClock, a);
    Step(N);
    EXPECT_EQ(ComboUseCounts[1][0], 1);
    a->slot = 5;
    anim_Play(a, M(0));
    combo_ResetInput((int32_t)GameClock, a);
    Step(N);
    EXPECT_EQ(ComboUseCounts[0][0], 0);
    EXPECT_EQ(ComboUseCounts[1][0], 1);
}

// followUp is an index into the table. Entry 0 points at entry 1, whose move 25 receives the lock
// length 7 as its link length, even though move 20 itself is only queued.
TEST_F(ComboTest, AQueuedStartLinksItsFollowUp)
{
    ComboSpec first = Entry("s", 20, COMBO_QUEUE | COMBO_LOCK_WINDOW);
    first.followUp = 1;
    first.lockLength = 7;
    ComboSpec broken = Entry("w", 20, COMBO_QUEUE);
    broken.followUp = 47;  // past the table
    Table({first, Entry("s.n", 25), broken});
    anim_Play(a, M(21));
    EXPECT_EQ(Step(S), 1);
    EXPECT_EQ(Input(), "s.");
    EXPECT_EQ(a->currentMove, 21);  // queued behind it
    EXPECT_EQ(M(25)->linkLength(), 7);
    EXPECT_EQ(a->lockWindow, 7);
    // With a window of 7 this opens at frame 23.
    EXPECT_EQ(a->lockEndFrame, 30);
    EXPECT_TRUE(a->flags & ACTOR_LOCK_WINDOW_OPEN);

    Reset();
    Table({broken});
    anim_Play(a, M(21));
    // A copy of the whole move table, to show that a follow-up index of 47 in a table of one entry
    // writes into no move.
    Bytes before(a->moveTable[0].bytes, a->moveTable[0].bytes + kMoves * ANIM_MOVE_BYTES);
    EXPECT_EQ(Step(W), 1);
    EXPECT_EQ(Input(), "w.");
    // The start marks its own move with the entry's index. Setting that to 0 takes the expected
    // write out of the comparison below.
    M(20)->setComboIndex(0);
    EXPECT_EQ(Bytes(a->moveTable[0].bytes, a->moveTable[0].bytes + kMoves * ANIM_MOVE_BYTES), before);
}

TEST_F(ComboTest, ThePressInsideTheLockWindowGoesOn)
{
    Table({Locking("n", 20, 20), Entry("n.s", 21, COMBO_QUEUE)});
    Step(N);
    // The loop below waits for a frame of this move, and if another one were playing it might
    // never end.
    ASSERT_EQ(a->currentMove, 20);
    // Frames before the window refuse nothing while nothing is pressed; the
    // press lands inside the last 20 frames of the move.
    while (Frame() < a->lockEndFrame - a->lockWindow)
        Step();
    EXPECT_EQ(Input(), "n.");
    Step(S);
    EXPECT_EQ(Input(), "n.s.");
    // Move 21 waits behind move 20, so the evidence is in the queue and currentMove would not show
    // it. The assertion guards the dereference that follows.
    ASSERT_NE(p->queue.head, nullptr);
    EXPECT_EQ(((AnimQueueEntry*)p->queue.head)->move, M(21));
}

TEST_F(ComboTest, OutsideTheWindowTimeMovesOnAndNothingIsAppended)
{
    // A window of 2 covers only the end of the move, so the frame right after the start lies
    // outside it.
    Table({Locking("n", 20, 2)});
    Step(N);
    uint32_t last = a->lastInputTime;
    // Planted by hand, so that its clearing is seen without a real direction press, which would
    // close the window.
    a->lastDirection = PAD_UP;
    Step();
    EXPECT_EQ(a->lastInputTime, last + 512);
    EXPECT_EQ(a->lastDirection, 0u);
    EXPECT_TRUE(a->flags & ACTOR_LOCK_WINDOW_OPEN);  // only a press closes it
}

TEST_F(ComboTest, TheInputKeepsItsLast24AfterAnUnmatchedFrame)
{
    Table({Entry("zz", 7)});
    std::strcpy(a->comboString, "abcdefghijklmnopqrstuvwxy");  // 25
    // The match is called without a pad and works on the string alone. "zz" cannot match, so the
    // 25 characters lose their oldest, the "a".
    EXPECT_EQ(combo_MatchInput(nullptr, a), 0);
    EXPECT_EQ(Input(), "bcdefghijklmnopqrstuvwxy");
}

// Every write stays within the 31 characters of the field.
TEST_F(ComboTest, WritesStayInsideTheInputField)
{
    struct Row {
        const char* name;
        std::string before;
        std::function<void(ComboTest&)> act;
        std::string after;
    };
    // The lock is set by hand: a window of 1 ending at frame 500 opens at 499, far past the
    // current frame, so the press is refused. SERR takes the place of the last four characters, or
    // of the whole input if it is shorter.
    auto refuse = [](ComboTest& t) {
        t.a->flags |= ACTOR_LOCK_WINDOW_OPEN;
        t.a->lockWindow = 1;
        t.a->lockEndFrame = 500;
        t.Read(N);
    };
    // 31 characters and the end byte fill the field exactly. At 30 the press N | S would add
    // "n+s", but there is room for one character only.
    const std::string s30(30, 'e'), s31(31, 'e');
    const std::vector<Row> rows = {
        {"a press at 30 is cut to 31", s30, [](ComboTest& t) { t.Read(N | S); }, s30 + "n"},
        {"a press at 31 adds nothing", s31, [](ComboTest& t) { t.Read(N); }, s31},
        {"a marker at 31: the oldest makes room", s30 + "n",
         [](ComboTest& t) {
             // The entry equals the full 31-character input. Appending "." drops the first "e",
             // leaving 29 of them, the "n" and the mark.
             t.Table({Entry((std::string(30, 'e') + "n").c_str(), 7)});
             EXPECT_EQ(combo_MatchInput(nullptr, t.a), 1);
         },
         std::string(29, 'e') + "n."},
        {"SERR at 31", s31, refuse, std::string(27, 'e') + "SERR"},
        {"SERR at 2", "ns", refuse, "SERR"},
        {"SERR on one character", "n", refuse, "SERR"},
        {"SERR on none", "", refuse, "SERR"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Reset();
        std::memcpy(a->comboString, r.before.c_str(), r.before.size() + 1);
        r.act(*this);
        EXPECT_EQ(Input(), r.after);
    }
    // Markers on a full input never reach the byte after the field.
    Reset();
    const std::string full = std::string(30, 'e') + "!";
    Table({Entry(full.c_str(), 7)});
    for (int i = 0; i < 3; ++i) {
        std::memcpy(a->comboString, full.c_str(), full.size() + 1);
        // The round before left move 7 playing, which would refuse the new start and give "!" in
        // place of ".".
        anim_Play(a, M(0));
        // heldNames begins right after the input field, so its first byte serves as a sentinel for
        // a write one past the end.
        a->heldNames[0] = 'Z';
        combo_MatchInput(nullptr, a);
        EXPECT_EQ(a->heldNames[0], 'Z');
        EXPECT_EQ(Input(), std::string(29, 'e') + "!.");
    }
}

TEST_F(ComboTest, HoldTimersSetHeldLongAndReleasedBits)
{
    // The pressed word stays 0: the timers work from the held word alone.
    uint32_t held[2] = {0, N | PAD_UP};
    combo_UpdateHoldTimers(held, a, 0xFFFF0FFFu, 3);
    combo_UpdateHoldTimers(held, a, CONTROL_DIRECTIONS, 12);
    EXPECT_EQ(a->holdTimers[4], GameClock);
    EXPECT_EQ(a->holdTimers[12], GameClock);
    // Buttons: more than 3 x 512 ticks; directions more than 12 x 512.
    GameClock += 3 * 512;
    // Exactly 1,536 ticks is not yet long. The one tick added next makes the difference.
    combo_UpdateHoldTimers(held, a, 0xFFFF0FFFu, 3);
    EXPECT_EQ(a->heldLongBits, 0u);
    GameClock += 1;
    combo_UpdateHoldTimers(held, a, 0xFFFF0FFFu, 3);
    combo_UpdateHoldTimers(held, a, CONTROL_DIRECTIONS, 12);
    EXPECT_EQ(a->heldLongBits, N);
    // 1,536 + 1 + 4,608 makes 6,145 ticks, one more than the 6,144 a direction needs.
    GameClock += 9 * 512;
    combo_UpdateHoldTimers(held, a, CONTROL_DIRECTIONS, 12);
    EXPECT_EQ(a->heldLongBits, N | PAD_UP);
    uint32_t none[2] = {0, 0};
    // Only the button mask is updated with nothing held, so N is released while PAD_UP keeps its
    // timer and its held-long bit for the checks after the reset. The released bit lasts for one
    // update.
    combo_UpdateHoldTimers(none, a, 0xFFFF0FFFu, 3);
    EXPECT_EQ(a->releasedBits, N);
    EXPECT_EQ(a->holdTimers[4], 0u);
    combo_UpdateHoldTimers(none, a, 0xFFFF0FFFu, 3);
    EXPECT_EQ(a->releasedBits, 0u);
    // A reset forgets held-long for buttons up and every released bit.
    a->releasedBits = N;
    combo_ResetInput((int32_t)GameClock, a);
    EXPECT_EQ(a->heldLongBits, (uint32_t)PAD_UP);
    EXPECT_EQ(a->releasedBits, 0u);
    // PAD_DOWN has no running timer, so the answer comes from PAD_UP. An empty mask or a bit above
    // the low 16 gives 0.
    EXPECT_EQ(combo_TimeSinceFirstHeld(a->holdTimers, PAD_UP | PAD_DOWN), GameClock - a->holdTimers[12]);
    EXPECT_EQ(combo_TimeSinceFirstHeld(a->holdTimers, 0), 0u);
    EXPECT_EQ(combo_TimeSinceFirstHeld(a->holdTimers, 0x10000), 0u);
}

TEST_F(ComboTest, ResetClearsTheInputAndPendsAMatchedChain)
{
    std::strcpy(a->comboString, "n.s");
    a->earlyPressTime = 5;
    a->lastDirection = PAD_UP;
    a->lockWindow = 3;
    // Assigned whole, so the last check can compare the entire word: the lock flag goes, the match
    // stays and the pending flag joins it.
    a->flags = ACTOR_LOCK_WINDOW_OPEN | ACTOR_COMBO_MATCHED;
    combo_ResetInput(777, a);
    EXPECT_EQ(Input(), "");
    EXPECT_EQ(a->previousInputTime, 777u);
    EXPECT_EQ(a->lastInputTime, 777u);
    // The interval takes the given time as it is, not a difference between two times.
    EXPECT_EQ(a->inputInterval, 777u);
    EXPECT_EQ(a->earlyPressTime, 0u);
    EXPECT_EQ(a->lastDirection, 0u);
    EXPECT_EQ(a->lockWindow, 0);
    EXPECT_EQ(a->flags, ACTOR_COMBO_MATCHED | ACTOR_CHAIN_PENDING);
}

TEST_F(ComboTest, ReadingKeepsNamesDirectionAndInterval)
{
    // With no entries nothing can match, so no marker gets mixed into the strings below.
    Table({});
    Step(N | PAD_UP, S | W);
    EXPECT_EQ(Input(), "n+");
    EXPECT_STREQ(a->heldNames, "n+s+w");
    // The whole pressed word is kept, with the button that went down beside the direction.
    EXPECT_EQ(a->lastDirection, (uint32_t)(N | PAD_UP));
    EXPECT_EQ(a->inputInterval, 0u);
    Idle(3);
    EXPECT_STREQ(a->heldNames, "");
    Step(E);
    EXPECT_EQ(Input(), "n+e");
    // A frame is 256 clock ticks, and the press comes after three idle frames, so four steps lie
    // between the inputs.
    EXPECT_EQ(a->inputInterval, 4u * 256);
    EXPECT_EQ(a->lastDirection, (uint32_t)(N | PAD_UP));  // kept: no direction in the press
    // The eighth idle frame is at 2,048 ticks, which is not yet more than the limit. The ninth, at
    // 2,304, clears the direction and leaves the string alone.
    Idle(9);
    EXPECT_EQ(a->lastDirection, 0u);  // more than 2,048 ticks without input
    EXPECT_EQ(Input(), "n+e");
}

TEST_F(ComboTest, UtilitiesOfTimeAndBits)
{
    GameClock = 1000;
    EXPECT_EQ(actor_TimeSince(400), 600u);
    // The result is the clock itself, not the time passed, once more than the duration has gone
    // by. From 995 exactly 5 ticks have passed, giving 0; from 994 it is 6, giving 1000.
    EXPECT_EQ(actor_TimerElapsed(0, 5), 1000u);
    EXPECT_EQ(actor_TimerElapsed(995, 5), 0u);
    EXPECT_EQ(actor_TimerElapsed(994, 5), 1000u);
    EXPECT_EQ(actor_TimerElapsed(2000, 5), 1000u);  // unsigned: a start ahead has long passed
    // Bits are numbered from 1, which leaves 0 to mean that none is set: 0x0C has bits 3 and 4 and
    // gives 3.
    EXPECT_EQ(actor_LowestBitNumber(0), 0);
    EXPECT_EQ(actor_LowestBitNumber(0x8000), 16);
    EXPECT_EQ(actor_LowestBitNumber(0x0C), 3);
    EXPECT_EQ(actor_LowestBitNumber32(0x80000000u), 32);
    EXPECT_EQ(actor_LowestBitNumber32(1), 1);
}

TEST_F(ComboTest, ChainTailOfTheOlderForm)
{
    Table({Entry("s", 7, COMBO_CHAIN), Entry("w", 8)});
    std::strcpy(a->comboString, "n.n");
    // A return of 1 does not prove that a tail was found, since a short input returns it
    // untouched. From six characters on, the last one must name a chain entry, and the input is
    // then cut down to it.
    EXPECT_EQ(combo_MatchChainTail(nullptr, a), 1);  // shorter than 6
    EXPECT_EQ(Input(), "n.n");
    std::strcpy(a->comboString, "n.n.ns");
    EXPECT_EQ(combo_MatchChainTail(nullptr, a), 1);
    EXPECT_EQ(Input(), "s");
    std::strcpy(a->comboString, "n.n.nw");  // w is no chain entry
    EXPECT_EQ(combo_MatchChainTail(nullptr, a), 0);
    EXPECT_EQ(Input(), "n.n.nw");
}

// ---------------------------------------------------------------------------
// Preparation.

TEST_F(ComboTest, PrepareWritesLengthsAndClassesAndTheTier)
{
    std::vector<ComboSpec> entries;
    // The strings of each length stand in ascending order, as preparation demands. In the class,
    // "+" and "." do not count: "n.s" is 2 and "s.s.s" is 3. A lone "e" is 0, and the force letter
    // lifts "fn" to 6.
    for (const char* s : {"e", "n", "w", "n+w", "n.s", "fn", "nnnn", "s.s.s", "nswnswnswnswnswnsw"}) {
        ComboSpec e = Entry(s, 1);
        e.length = 99;  // the file's value is not used
        entries.push_back(e);
    }
    Table(entries);
    const int classes[] = {0, 1, 1, 2, 2, 6, 4, 3, 18};
    for (int i = 0; i < (int)entries.size(); ++i) {
        SCOPED_TRACE(entries[i].buttons);
        EXPECT_EQ(combo_Entry(a, i)->length(), (int16_t)entries[i].buttons.size());
        EXPECT_EQ(combo_Entry(a, i)->comboClass(), classes[i]);
    }
    // Character 0 with every bit: one entry of class 4 -> tier 4.
    EXPECT_EQ(ComboUnlockTier[0], 4);
    EXPECT_EQ(combo_IsUnlocked(0, 6), 1);  // class 4
    // Its bit is set like the others, but class 6 lies above tier 4, so the bit alone does not
    // unlock an entry.
    EXPECT_EQ(combo_IsUnlocked(0, 5), 0);  // class 6
    EXPECT_EQ(combo_IsUnlocked(0, 8), 0);
    EXPECT_EQ(combo_IsUnlocked(0, 48), 0);
    EXPECT_EQ(combo_IsUnlocked(-1, 0), 0);
    EXPECT_EQ(combo_IsUnlocked(20, 0), 0);
}

TEST_F(ComboTest, TierByCharacterAndUnlockedClassCounts)
{
    // Class 3 and class 4 strings: four of each.
    std::vector<ComboSpec> entries;
    // Entries 0 to 3 are of class 3 and entries 4 to 7 of class 4, which is why the second group
    // of bits below starts at 4.
    for (const char* s : {"nnn", "nns", "nnw", "nsn", "nnnn", "nnns", "nnnw", "nnsn"})
        entries.push_back(Entry(s, 1));
    struct Row {
        int type;
        int unlocked3, unlocked4;
        int tier;
    };
    // The tier is the highest class open to the character, and the count that raises it to 6
    // differs by type. Type 0 goes from 4 to 6 with its third class 4 string, type 2 from 3 to 6
    // with its third of class 3. Types 6, 7, 9 and 30 stay at 0 with everything unlocked.
    const Row rows[] = {
        {0, 4, 2, 4}, {0, 4, 3, 6}, {5, 0, 2, 4}, {5, 0, 4, 6}, {2, 2, 0, 3}, {2, 3, 0, 6},
        {3, 4, 4, 3}, {1, 3, 4, 3}, {1, 4, 0, 6}, {4, 4, 0, 6}, {8, 3, 0, 3}, {6, 4, 4, 0},
        {7, 4, 4, 0}, {9, 4, 4, 0}, {30, 4, 4, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "type " << r.type << " " << r.unlocked3 << "/" << r.unlocked4);
        Reset();
        // Type and bits must be in place before Table, because preparing the table is what works
        // out the tier.
        a->type = (int16_t)r.type;
        for (int n = 0; n < 48; ++n)
            game_ClearCharacterComboBit(r.type, n);
        for (int n = 0; n < r.unlocked3; ++n)
            game_SetCharacterComboBit(r.type, n);
        for (int n = 0; n < r.unlocked4; ++n)
            game_SetCharacterComboBit(r.type, 4 + n);
        Table(entries);
        EXPECT_EQ(ComboUnlockTier[0], r.tier);
    }
    // Type 3 needs six of class 3.
    Reset();
    a->type = 3;
    std::vector<ComboSpec> six;
    for (const char* s : {"nnn", "nns", "nnw", "nsn", "nss", "nsw"})
        six.push_back(Entry(s, 1));
    for (int n = 0; n < 6; ++n)
        game_SetCharacterComboBit(3, n);
    Table(six);
    EXPECT_EQ(ComboUnlockTier[0], 6);
}

TEST_F(ComboTest, ALongClassCountsAsTheHighest)
{
    // 18 letters: the class is kept, the count goes to the last class.
    a->type = 0;
    Table({Entry("nswnswnswnswnswnsw", 1)});
    EXPECT_EQ(combo_Entry(a, 0)->comboClass(), 18);
    EXPECT_EQ(ComboUnlockTier[0], 4);
}

// For a player character the second set lies 59 moves further on: 10 becomes 69 and 200 becomes
// 259. The chain marker is no move number and is not shifted.
TEST_F(ComboTest, SecondMoveSetAndBadMoves)
{
    ComboSpec second = Entry("n", 10, COMBO_SECOND_SET);
    ComboSpec past = Entry("s", 200, COMBO_SECOND_SET);       // 259: no such move
    ComboSpec marker = Entry("w", COMBO_CHAIN_MARKER, COMBO_SECOND_SET);
    ComboSpec outside = Entry("e", kMoves);
    Table({outside, second, past, marker});
    EXPECT_EQ(combo_EntryMove(a, combo_Entry(a, 1)), 69);
    EXPECT_EQ(combo_EntryMove(a, combo_Entry(a, 2)), 259);
    EXPECT_EQ(combo_EntryMove(a, combo_Entry(a, 3)), COMBO_CHAIN_MARKER);
    // Preparing again (the move list does every frame) moves nothing further.
    combo_PrepareTable(a);
    combo_PrepareTable(a);
    // The stored number stays 10, since the shift is applied when the move is looked up. Were it
    // written back, each preparation would add another 59.
    EXPECT_EQ(combo_Entry(a, 1)->move(), 10);
    EXPECT_EQ(combo_EntryMove(a, combo_Entry(a, 1)), 69);
    Step(N);
    EXPECT_EQ(a->currentMove, 69);
    struct Row {
        uint32_t press;
        const char* input;
    };
    // All three count as matches and return 1. The two moves outside the table are refused with
    // "!", while the marker is accepted without starting anything.
    for (const Row& r : {Row{S, "s!"}, Row{E, "e!"}, Row{W, "w."}}) {
        SCOPED_TRACE(r.input);
        Reset();
        Table({outside, second, past, marker});
        EXPECT_EQ(Step(r.press), 1);
        EXPECT_EQ(Input(), r.input);
        EXPECT_EQ(a->currentMove, 0);
    }
    // Enemy types keep the first set.
    Reset();
    a->type = 9;
    Table({second});
    EXPECT_EQ(combo_EntryMove(a, combo_Entry(a, 0)), 10);
}

TEST_F(ComboTest, AnAlternateMovePastTheTableNeverStarts)
{
    // The same presses as in the case of the early press with alternate move 9, which ends in
    // "n.". Here 250 is no move, so the start is refused.
    Table({Windowed("n", 7, 2, 6, 250, COMBO_CHAIN)});
    Idle(1);
    Step(N);
    Idle(2);
    Step(N);
    Step();
    EXPECT_EQ(Input(), "n!");
    EXPECT_EQ(a->currentMove, 0);
}

TEST_F(ComboTest, AStringWithoutItsEndByteIsReadTo31)
{
    ComboSpec full = Entry("", 7);
    // 32 letters fill the stored string and leave no room for an end byte, so the length has to
    // come from the limit of 31.
    full.buttons = std::string(32, 'n');
    Table({full});
    EXPECT_EQ(combo_Entry(a, 0)->length(), 31);
    std::string in(31, 'n');
    std::strcpy(a->comboString, in.c_str());
    EXPECT_EQ(combo_MatchInput(nullptr, a), 1);
    EXPECT_EQ(a->currentMove, 7);
}

TEST_F(ComboTest, OrderCheck)
{
    struct Row {
        std::vector<const char*> strings;
        int bad;
    };
    const Row rows[] = {
        {{"n", "s", "w", "nn", "ns", "n.s"}, -1},
        {{"s", "n"}, 1},
        {{"nn", "n"}, -1},  // only strings of one length are compared
        {{"n", "n"}, -1},
        {{"n", "nn", "s", "ss", "sn"}, 4},
        {{}, -1},
    };
    for (const Row& r : rows) {
        std::vector<ComboSpec> entries;
        for (const char* s : r.strings)
            entries.push_back(Entry(s, 1));
        // The table is attached by hand because Table would also prepare it, and preparation ends
        // the process on a bad order. The bytes stay in the fixture's member, since the actor only
        // points at them.
        table = WriteCombos(entries);
        a->comboTable = table.data();
        a->comboCount = (int16_t)entries.size();
        // The result is the index of the entry that breaks the order, or -1. In the fifth row "sn"
        // at 4 comes after "ss"; equal strings pass.
        EXPECT_EQ(combo_CheckOrder(a), r.bad);
    }
}

TEST_F(ComboTest, AnUnsortedTableEndsTheProcess)
{
    table = WriteCombos({Entry("s", 1), Entry("n", 1)});
    a->comboTable = table.data();
    a->comboCount = 2;
    // The call runs in a child process, so its exit does not end the test run. The text is looked
    // for in what the child writes to stderr.
    EXPECT_EXIT(combo_PrepareTable(a), ::testing::ExitedWithCode(1), "entry 1 is out of order");
}

TEST_F(ComboTest, WholeEntriesOnlyAndNoTable)
{
    a->comboTable = nullptr;
    // A count without a table must not be believed: preparing and matching both have to get by
    // without reading an entry.
    a->comboCount = 48;
    combo_PrepareTable(a);
    std::strcpy(a->comboString, "n");
    EXPECT_EQ(combo_MatchInput(nullptr, a), 0);
    EXPECT_EQ(combo_EntryCount(a), 0);
    Table({Entry("n", 7)});
    a->comboCount = 60;  // more than a table holds
    EXPECT_EQ(combo_EntryCount(a), 48);
}

} // namespace
