// The motion and combo editor on an actor of five moves, driven by injected
// keys and pad buttons: the move step and its repeat, the pages and their
// bounds, the combo page's move request and the node page's zone offsets.
#include "tools/moveedit.h"

#include "actor.h"
#include "anim.h"
#include "combo.h"
#include "effects.h"
#include "game.h"
#include "hitzone.h"
#include "host/save.h"
#include "host/sound.h"
#include "model.h"
#include "support/anim_files.h"
#include "support/anim_set_test.h"
#include "support/fresh_tables.h"
#include "support/combo_files.h"
#include "support/editor_input.h"
#include "tools/effedit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

MotionEditorState& S = moveedit_State;

// Every test gets a rebuilt actor, animation set, zone table and editor state, because SetUp fills
// these globals again each time. Frame runs one editor frame, and the tests then read the result
// from the editor state and from the bytes of the move records.
class MotionEditorTest : public AnimSetTest {
protected:
    static constexpr int kMoves = 5;
    Bytes combos;
    ActorRecord* a = &actor_Slots[0];
    AnimPlayer* p = nullptr;
    std::unique_ptr<EditorInput> in;
    ModelPart zones[MOVEEDIT_NODES + 2] = {};

    void SetUp() override
    {
        AnimSetSpec spec;
        spec.boneCount = 1;
        spec.anims = {CountingAnim(4), CountingAnim(30)};
        // Moves 0 to 4 get priorities 1, 10, 10, 10 and 30. Move 0 alone loops and serves as the
        // resting move, and move 4 stands above the rest for the test of a playing move.
        for (int i = 0; i < kMoves; ++i) {
            MoveSpec m;
            m.moveNumber = (uint16_t)i;
            m.anim = i == 0 ? 0 : 1;
            m.priority = i == 0 ? 1 : i == 4 ? 30 : 10;
            m.flags = i == 0 ? MOVE_LOOP : 0;
            spec.moves.push_back(m);
        }
        ASSERT_EQ(InstallSet(WriteAnimSet(spec)), 1);

        // The wipe has to come before AttachSlot0, or it would erase the player that the slot has
        // just been given.
        std::memset(actor_Objects, 0, sizeof actor_Objects);
        std::memset(actor_Slots, 0, sizeof actor_Slots);
        game_Record = GameRecord{};
        p = AttachSlot0(&actor_Objects[0], a, kMoves);
        ASSERT_NE(p, nullptr);
        // The last move's name fills its bytes to the record's end.
        std::memset(a->moveTable[4].bytes + 68, 'Z', 32);
        // Six bytes copy the closing zero too, so this name ends early, unlike the one above,
        // which runs from byte 68 to 100 with no zero.
        std::memcpy(a->moveTable[3].bytes + 68, "SLASH", 6);
        anim_Play(a, &a->moveTable[0]);

        combos = WriteCombos({{.buttons = "AB", .move = 2},
                              {.buttons = "ABC", .move = 3, .flags = COMBO_SECOND_SET, .windowMax = 24}});
        // The actor only points into combos, so the buffer is a member of the fixture and lives as
        // long as the test.
        a->comboTable = combos.data();
        a->comboCount = 2;

        hitzone_ClearAll();
        // The table holds pointers to the fixture's own zones, which is why TearDown clears it
        // before they go away.
        for (int i = 0; i < MOVEEDIT_NODES; i++) {
            zones[i].partId = 0x3000 | i;
            HitZoneTable[0][i] = &zones[i];
        }
        filesys_EffectCount = EFFECT_FILE_COUNT;
        in = std::make_unique<EditorInput>();
        moveedit_ResetForTesting();
        effedit_ResetForTesting();
        // A reset leaves the move at 65, which five moves do not have, so most tests need a valid
        // one set here.
        S.move = 1;
        Frame();  // arms the pad
    }
    void TearDown() override
    {
        in.reset();
        hitzone_ClearAll();
        moveedit_ResetForTesting();
        AnimSetTest::TearDown();
    }

    // Keys are injected before the editor runs and the frame is closed after it. The pad words
    // passed in stay zero: the buttons of these tests come from in->Pad, which holds them until it
    // is called again.
    void Frame(std::initializer_list<uint32_t> keys = {})
    {
        for (uint32_t k : keys)
            in->Press(k);
        const uint32_t pad[2] = {0, 0};
        moveedit_Main(pad, a);
        in->EndFrame();
    }
    uint8_t* Bytes_(int move) { return a->moveTable[move].bytes; }
    // Measured on the selected move, so S.move must be below kMoves when this is called.
    int32_t MoveLength()
    {
        int32_t start = 0, end = 0;
        anim_GetMoveFrames(a, &a->moveTable[S.move], &start, &end);
        return end - start;
    }
};

// Joins two bytes, low byte first, and keeps the sign: FF FF gives -1.
int16_t I16(const uint8_t* p)
{
    return (int16_t)(uint16_t)(p[0] | p[1] << 8);
}

TEST_F(MotionEditorTest, TheFirstMoveOutsideTheTableIsHeldByTabAndEscapeCloses)
{
    // This undoes the move 1 that SetUp chose, to start from the editor's own default.
    moveedit_ResetForTesting();
    EXPECT_EQ(S.move, 65);
    Frame();  // move 65 of five: nothing is read
    EXPECT_EQ(game_Record.HudHide, 1);
    Frame({EDKEY_TAB});
    EXPECT_EQ(S.move, 4);
    in->Shift(true);
    // Four steps lead from move 4 to move 0. The other two must be held there and not wrap to the
    // end.
    for (int i = 0; i < 6; i++)
        Frame({EDKEY_TAB});
    in->Shift(false);
    EXPECT_EQ(S.move, 0);

    // Closing must clear bit 0x4000 alone. Bit 0 is set as well to show that other options
    // survive.
    game_Record.OptionBits = 0x4001;
    Frame({EDKEY_ESCAPE});
    EXPECT_EQ(game_Record.HudHide, 0);
    EXPECT_EQ(game_Record.OptionBits, 0x1u);
}

TEST_F(MotionEditorTest, HeldTabStepsOnceThenTwoMovesAFrameFromTheEighthFrame)
{
    S.move = 0;
    in->Hold(EDKEY_TAB);
    std::vector<int> moves;
    Frame({EDKEY_TAB});
    moves.push_back(S.move);
    // Frames 2 to 7 leave the move at 1 and frame 8 steps to 3. Frame 9 would reach 5 but is held
    // at 4, the last move.
    for (int f = 2; f <= 9; f++) {
        Frame();
        moves.push_back(S.move);
    }
    in->Hold(EDKEY_TAB, false);
    Frame();
    EXPECT_EQ(S.tabTimer, 0);
    EXPECT_EQ(moves, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 3, 4}));
}

TEST_F(MotionEditorTest, PagesWrapAndThePanelGrowsAgainAfterEachChange)
{
    // The node page is the last one, so one page down has to come round to the first, and a page
    // up from there has to lead back.
    S.page = MOVEEDIT_NODE;
    Frame({EDKEY_PAGE_DOWN});
    EXPECT_EQ(S.page, MOVEEDIT_BASIC);
    EXPECT_EQ(S.panel, 10);
    for (int i = 0; i < 14; i++)
        Frame();
    EXPECT_EQ(S.panel, 120);
    Frame({EDKEY_PAGE_UP});
    EXPECT_EQ(S.page, MOVEEDIT_NODE);
    EXPECT_EQ(S.panel, 10);
}

TEST_F(MotionEditorTest, FieldPagesStepTheSelectedFieldWithinItsBounds)
{
    // A case writes before into the record at offset at, runs one frame with the key and a second
    // without it. The two results differ where a step leaves the range: a DMG of 0 stepped down
    // wraps to 255 in its byte, and the next frame brings it to 127.
    struct Case {
        const char* name;
        int page, column, at, bytes;  // bytes: 1 signed, -1 unsigned, 2, 4
        int32_t before;
        uint32_t key;
        int32_t after, next;  // after this frame, after one more without a key
    };
    const uint32_t U = EDKEY_UP, D = EDKEY_DOWN;
    const Case cases[] = {
        {"SPD by 128", MOVEEDIT_BASIC, 1, 50, 2, 0, U, 128, 128},
        {"SPD at -1", MOVEEDIT_BASIC, 1, 50, 2, -1, D, -1, -1},
        {"ACC at 127", MOVEEDIT_BASIC, 4, 56, 2, 127, U, 127, 127},
        {"ACC at -64", MOVEEDIT_BASIC, 4, 56, 2, -64, D, -64, -64},
        {"TWNO at 32", MOVEEDIT_BASIC, 6, 9, -1, 40, 0, 32, 32},
        {"LOOP bit", MOVEEDIT_FLAGS, 4, 0, 4, 0, U, (int32_t)0x80000000, (int32_t)0x80000000},
        {"HOLD bit off", MOVEEDIT_FLAGS, 0, 0, 4, 0x4000001, D, 1, 1},
        {"DMG below 0", MOVEEDIT_COMBAT, 0, 24, -1, 0, D, 255, 127},
        {"RCT at 65", MOVEEDIT_COMBAT, 2, 26, -1, 65, U, 65, 65},
        {"FTL below 0", MOVEEDIT_COMBAT, 3, 27, -1, 0, D, 255, 65},
        {"RCL by 4", MOVEEDIT_COMBAT, 4, 58, 2, 510, U, 512, 512},
        {"LCK", MOVEEDIT_MECHANICS, 0, 13, -1, 255, U, 255, 255},
        {"FAC by 512", MOVEEDIT_MECHANICS, 2, 18, 2, 1536, U, 2048, 2048},
        {"FX1 up to the effect count", MOVEEDIT_EFFECTS, 0, 46, 1, 83, U, 84, 84},
        {"FX2 at none", MOVEEDIT_EFFECTS, 2, 48, 1, -1, D, -1, -1},
        {"SDD at 60", MOVEEDIT_EFFECTS, 5, 44, 1, 60, U, 60, 60},
    };
    for (const Case& c : cases) {
        // The reset drops the column and key state of the case before. The bytes of move 1 are not
        // put back, so each case writes its own field first.
        moveedit_ResetForTesting();
        S.move = 1;
        S.page = c.page;
        // The array is indexed by page, so the five field pages must be numbered 0 to 4 in this
        // order.
        int32_t* columns[5] = {&S.basicColumn, &S.flagColumn, &S.combatColumn, &S.mechanicsColumn,
                               &S.effectsColumn};
        *columns[c.page] = c.column;
        uint8_t* b = Bytes_(1) + c.at;
        auto read = [&] {
            return c.bytes == 1    ? (int32_t)(int8_t)b[0]
                   : c.bytes == -1 ? (int32_t)b[0]
                   : c.bytes == 2  ? (int32_t)I16(b)
                                   : (int32_t)((uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 |
                                               (uint32_t)b[3] << 24);
        };
        // Stores the start value low byte first, in the order read puts it together again:
        // 0x4000001 becomes 01 00 00 04. Both one-byte kinds write a single byte.
        for (int i = 0; i < (c.bytes < 0 ? 1 : c.bytes); i++)
            b[i] = (uint8_t)((uint32_t)c.before >> (8 * i));
        if (c.key)
            Frame({c.key});
        else
            Frame();
        EXPECT_EQ(read(), c.after) << c.name;
        Frame();
        EXPECT_EQ(read(), c.next) << c.name;
    }

    // The freeze columns are held to the move's length.
    moveedit_ResetForTesting();
    S.move = 1;
    S.basicColumn = 7;
    Bytes_(1)[14] = 100;
    Frame();
    EXPECT_EQ(Bytes_(1)[14], MoveLength());
    // Without this check a length of 0 would let the test above pass on an empty move.
    EXPECT_GT(MoveLength(), 0);

    // Selecting SD1 names sound 0 of the bank, or "0" when there is none.
    moveedit_ResetForTesting();
    S.move = 1;
    S.page = MOVEEDIT_EFFECTS;
    S.effectsColumn = 4;
    Frame({EDKEY_UP});
    EXPECT_EQ(Bytes_(1)[28], sound_GetSoundName(0, 0) ? (uint8_t)sound_GetSoundName(0, 0)[0] : (uint8_t)'0');
}

TEST_F(MotionEditorTest, ComboPageEditsTheEntryAndAsksForItsMove)
{
    S.page = MOVEEDIT_COMBO;
    S.comboLine = 1;
    // The entry starts at move 2, so three presses reach 5 and the fourth has to change nothing.
    Frame({EDKEY_UP});
    Frame({EDKEY_UP});
    Frame({EDKEY_UP});
    Frame({EDKEY_UP});
    EXPECT_EQ(combo_Entry(a, 0)->move(), kMoves);  // held at the move count
    Frame({EDKEY_RIGHT});  // line 2: the key-down window minimum
    Frame({EDKEY_DOWN});
    EXPECT_EQ(combo_Entry(a, 0)->windowMin(), 0);
    Frame({EDKEY_LEFT});
    Frame({EDKEY_LEFT});  // line 0
    Frame({EDKEY_UP});
    EXPECT_TRUE(combo_Entry(a, 0)->flags() & COMBO_SECOND_SET);
    Frame({EDKEY_UP});
    EXPECT_FALSE(combo_Entry(a, 0)->flags() & COMBO_SECOND_SET);

    // Combos past the table are never read.
    in->Shift(true);
    // One step back from combo 0 comes round to 23, though this actor's table holds two entries.
    Frame({EDKEY_TAB});
    in->Shift(false);
    EXPECT_EQ(S.combo, 23);
    Frame({EDKEY_UP, EDKEY_RETURN});
    EXPECT_EQ(S.page, MOVEEDIT_COMBO);

    // Combo 1 asks for move 3 and carries the second-set flag, so the request must select bank 1
    // as well as the move.
    S.combo = 1;
    S.comboLine = 4;
    Frame({EDKEY_RETURN});
    EXPECT_EQ(S.page, MOVEEDIT_BASIC);
    EXPECT_EQ(S.bank, 1);
    EXPECT_EQ(S.move, 3);
}

TEST_F(MotionEditorTest, NodePageMovesTheSelectedZoneAndHoldsTheIdlePose)
{
    S.page = MOVEEDIT_NODE;
    S.zone[0] = 17;
    in->Pad(PAD_LEFT_FACE);
    Frame();
    // The button is released for a frame, so that the next press counts as a new one.
    in->Pad(0);
    Frame();
    EXPECT_EQ(S.zone[0], 0);
    in->Pad(PAD_RIGHT_FACE);
    Frame();
    in->Pad(0);
    EXPECT_EQ(S.zone[0], 17);

    // The buttons stay down for two frames, so 64 is the sum of two steps. Each of the three
    // directions turns a different angle.
    in->Pad(PAD_RIGHT | PAD_LEFT | PAD_UP | PAD_R1);
    Frame();
    Frame();
    in->Pad(0);
    EXPECT_EQ(zones[17].restAngles[0], 64);
    EXPECT_EQ(zones[17].restAngles[1], -64);
    EXPECT_EQ(zones[17].restAngles[2], 64);
    // The flag is checked on zone 16, which is not selected, so the mark must reach more than the
    // edited zone.
    EXPECT_TRUE(zones[16].flags & ZONE_OFFSET_SET);
    EXPECT_EQ(a->currentMove, 0);

    in->Pad(PAD_TOP);
    Frame();
    in->Pad(0);
    EXPECT_EQ(zones[17].restAngles[0], 0);

    // Actors from stat row 4 share one selection.
    a->statRow = 6;
    in->Pad(PAD_LEFT_FACE);
    Frame();
    in->Pad(0);
    // Row 6 uses entry 4, which goes from 0 to 1, while the choice made under row 0 stays at 17.
    EXPECT_EQ(S.zone[4], 1);
    EXPECT_EQ(S.zone[0], 17);
}

TEST_F(MotionEditorTest, SpacePlaysTheMoveAndAPlayingMoveGivesWayToTheRestingMove)
{
    S.move = 4;  // priority 30
    Frame({EDKEY_SPACE});
    EXPECT_EQ(p->currentMove, &a->moveTable[4]);
    EXPECT_GT(anim_GetPriority(a), 22u);
    // Move 4 has priority 30, so the editor must refuse the step until space has brought back move
    // 0.
    Frame({EDKEY_TAB});
    EXPECT_EQ(S.move, 4);  // no step while it plays
    Frame({EDKEY_SPACE});
    EXPECT_EQ(p->currentMove, &a->moveTable[0]);
}

} // namespace
