// The effect editor driven by injected keys and pad buttons: the first
// frame's copy, the effect list, the save screen and its files, the
// component editor's buffer, and the field pages' steps, bounds and wraps.
#include "tools/effedit.h"

#include "actor.h"
#include "effects.h"
#include "filesys.h"
#include "frontend/effect.h"
#include "game.h"
#include "heap.h"
#include "hitzone.h"
#include "host/save.h"
#include "host/texture.h"
#include "levelfile.h"
#include "maths.h"
#include "memory.h"
#include "model.h"
#include "shot.h"
#include "support/editor_input.h"
#include "support/effect_files.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the effect editor frame by frame and checks its state, the shared effect tables and the
// files it writes. The fixture gives each test a temporary resource folder and fresh materials;
// Load fills the definition table from files, and Frame presses keys, dispatches once and ends the
// input frame. The tests also write straight into the editor's state through this reference to
// reach a page or slot without the keys leading there. Shift, Ctrl and the pad stay held over
// several frames until a test releases them.
EffectEditorState& S = effedit_State;

// Reads a signed 16-bit value stored low byte first: the bytes E0 FF give 0xFFE0, which is -32.
int16_t I16(const uint8_t* p)
{
    return (int16_t)(uint16_t)(p[0] | p[1] << 8);
}

class EffectEditorTest : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<EditorInput> in;
    MaterialSlot slots[EFFECT_MATERIAL_COUNT];
    // The global material pointers as they were before SetUp, put back by TearDown.
    MaterialHandle savedMaterials[EFFECT_MATERIAL_COUNT];

    void SetUp() override
    {
        memory_UninstallAllForTesting();
        memory_Init();
        // The base path must be set before anything is loaded or saved, so that res/effects is
        // looked up in the temporary folder. mkdir makes one level at a time, hence res first.
        path_SetBaseForTesting(dir.path().c_str());
        mkdir((dir.path() + "res").c_str(), 0777);
        mkdir((dir.path() + "res/effects").c_str(), 0777);
        heap_Init();
        effect_ResetLists();
        in = std::make_unique<EditorInput>();
        save_Options.effectSwitches = 0;
        game_Record.OptionBits = 0;
        effedit_ResetForTesting();
        std::memcpy(savedMaterials, filesys_EffectMaterials, sizeof savedMaterials);
        // Each material gets its own slot, so a test can tell by the pointer alone which material
        // a quad was given.
        for (int i = 0; i < EFFECT_MATERIAL_COUNT; i++) {
            slots[i] = MaterialSlot{};
            filesys_EffectMaterials[i] = &slots[i];
        }
        // A known place for player 1, from which the particle page takes its test point.
        level_Data->player1Pos[0] = 100;
        level_Data->player1Pos[1] = 200;
        level_Data->player1Pos[2] = 300;
        std::memset(filesys_ParticleTable, 0, sizeof filesys_ParticleTable);
        std::memset(filesys_ProjectileTable, 0, sizeof filesys_ProjectileTable);
    }
    void TearDown() override
    {
        in.reset();
        effedit_ResetForTesting();
        // The slots end with the fixture, so the global table must stop pointing at them here.
        std::memcpy(filesys_EffectMaterials, savedMaterials, sizeof savedMaterials);
        // The entries may point into the editor's copy area or at loaded files, and must not carry
        // over to the next test.
        std::memset(filesys_EffectTable, 0, sizeof filesys_EffectTable);
        std::memset(level_Data->player1Pos, 0, sizeof level_Data->player1Pos);
        path_SetBaseForTesting(nullptr);
    }

    // The folder's path already ends in a slash, so the parts are simply joined.
    std::string EffectPath(const std::string& name) const { return dir.path() + "res/effects/" + name; }
    void Put(const std::string& name, const Bytes& b) const { dir.write("res/effects/" + name, b.data(), b.size()); }
    // Definitions by number, every other one missing; then the start-up load.
    void Load(const std::map<int, Bytes>& files)
    {
        for (const auto& [n, b] : files)
            Put("f" + std::to_string(n) + ".eff", b);
        filesys_LoadEffects();
    }

    // One frame of the editor with these keys pressed.
    void Frame(std::initializer_list<uint32_t> keys = {})
    {
        for (uint32_t k : keys)
            in->Press(k);
        effedit_Dispatch();
        in->EndFrame();
    }
};

// One 52-byte sprite element; fields not named here keep the defaults of SpriteElement.
Bytes Sprite(int material, int16_t colour = 0)
{
    return SpriteElement({.material = material, .colour = colour});
}

TEST_F(EffectEditorTest, FirstFrameCopiesEveryLoadedDefinitionButSkipsMissingOnes)
{
    std::vector<Bytes> sixteen;
    for (int i = 0; i < 16; i++)
        sixteen.push_back(Sprite(i));
    Load({{0, WriteEffectFile({Sprite(3), Sprite(4)})},
          {2, WriteEffectFile({}, 0)},
          {3, WriteEffectFile(sixteen)},
          {83, WriteEffectFile({Sprite(9)})}});
    // Both are taken before the first frame, because that frame points the table entries at the
    // editor's copies.
    const uint8_t* last = filesys_EffectTable[83].file;
    // Elements start after a four-byte header and take 52 bytes each, so sixteen of them are 832
    // bytes.
    Bytes before(filesys_EffectTable[3].file + 4, filesys_EffectTable[3].file + 4 + 16 * 52);

    Frame();
    EXPECT_TRUE(game_Record.OptionBits & 0x800);
    EXPECT_EQ(filesys_EffectTable[0].file, S.copyArea[0]);
    int32_t n = 0;
    const uint8_t* e = filesys_EffectElements(0, &n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(Bytes(e, e + 52), Sprite(3));
    EXPECT_EQ(Bytes(e + 52, e + 104), Sprite(4));
    EXPECT_EQ(filesys_EffectTable[1].file, nullptr);  // missing: left alone
    EXPECT_EQ(filesys_EffectTable[2].count, 0);
    e = filesys_EffectElements(3, &n);
    ASSERT_EQ(n, 16);  // the copy keeps the sixteenth element
    EXPECT_EQ(Bytes(e, e + 16 * 52), before);
    EXPECT_EQ(filesys_EffectTable[83].file, last);  // the last is never copied

    // Later frames copy nothing again.
    S.copyArea[0][4 + 1] = 7;
    // The byte set to 7 is the first element's material, 3 in the file. Copying again would bring
    // the 3 back.
    Frame();
    EXPECT_EQ(filesys_EffectElements(0, &n)[1], 7);
}

TEST_F(EffectEditorTest, ListWrapsAndSpaceSpawnsTheSelectedEffect)
{
    // Only the first and last definitions exist. The last has two elements, so the number of
    // objects spawned shows which effect was used.
    Load({{0, WriteEffectFile({Sprite(1)})}, {83, WriteEffectFile({Sprite(2), Sprite(5)})}});
    Frame({EDKEY_LEFT});
    EXPECT_EQ(S.selected, 83);
    EXPECT_EQ(S.fileNumber, 83);
    Frame({EDKEY_SPACE});
    int objects = 0;
    for (auto* node = (EffectNode*)EffectObjectLists[EffectObjectList].head; node; node = node->next)
        objects++;
    EXPECT_EQ(objects, 2);
    Frame({EDKEY_RIGHT});
    EXPECT_EQ(S.selected, 0);
    // Return copies the selected effect into the edit buffer, one element to a slot. A first byte
    // of 0 marks a slot as empty, as the second must be here.
    Frame({EDKEY_RETURN});
    EXPECT_EQ(S.page, EFFEDIT_COMPONENTS);
    EXPECT_EQ(Bytes(S.buffer[0], S.buffer[0] + 52), Sprite(1));
    EXPECT_EQ(S.buffer[1][0], 0);
}

TEST_F(EffectEditorTest, TooLongAnEffectCannotBeEditedFromTheList)
{
    // Sixteen elements load and are kept by the copy, but are too many for the edit buffer, so
    // neither Return nor the save key leaves the list.
    std::vector<Bytes> sixteen(16, Sprite(1));
    Load({{0, WriteEffectFile(sixteen)}});
    Frame({EDKEY_RETURN});
    EXPECT_EQ(S.page, EFFEDIT_LIST);
    Frame({EDKEY_CTRL_S});
    EXPECT_EQ(S.saveScreen, 0);
}

TEST_F(EffectEditorTest, SavedBufferHoldsItsNonEmptySlotsInOrderAndReloadsAsTheSameDefinition)
{
    Load({});
    S.page = EFFEDIT_COMPONENTS;
    const Bytes a = Sprite(3, 5), b = RingElement({.material = 7, .life = 512}), c = EmbedElement({.definition = 2});
    // Slots 0, 3 and 7 leave gaps on purpose: the file must close them up and keep the order.
    std::memcpy(S.buffer[0], a.data(), 52);
    std::memcpy(S.buffer[3], b.data(), 52);
    std::memcpy(S.buffer[7], c.data(), 52);
    S.fileNumber = 255;
    in->Ctrl(true);
    Frame({EDKEY_CTRL_S});
    in->Ctrl(false);
    EXPECT_EQ(S.saveScreen, 1);
    Frame({EDKEY_RIGHT});  // 255 wraps to 0
    Frame({EDKEY_RIGHT});
    EXPECT_EQ(S.fileNumber, 1);
    // On the save screen Down writes the file and Up reads it; both close the screen.
    Frame({EDKEY_DOWN});
    EXPECT_EQ(S.saveScreen, 0);
    const std::string file = ReadWholeFile(EffectPath("f1.eff"));
    // The four header bytes and three elements of 52 make 160.
    ASSERT_EQ(file.size(), 160u);
    EXPECT_EQ(Bytes(file.begin(), file.end()), WriteEffectFile({a, b, c}));

    filesys_LoadEffects();
    int32_t n = 0;
    const uint8_t* e = filesys_EffectElements(1, &n);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(Bytes(e, e + 156), Bytes(file.begin() + 4, file.end()));

    // Loading reads nothing through the hook: the buffer ends up empty.
    in->Ctrl(true);
    Frame({EDKEY_CTRL_S});
    in->Ctrl(false);
    Frame({EDKEY_UP});
    EXPECT_EQ(effedit_CountSlots(), 0);
}

TEST_F(EffectEditorTest, ControlAWritesEveryEffectAndStopsAtTheFirstFailure)
{
    // Definition 2 claims nine elements but holds one, so it loads with a count of 1.
    Load({{0, WriteEffectFile({Sprite(1), Sprite(2)})}, {1, WriteEffectFile({Sprite(3)})},
          {2, WriteEffectFile({Sprite(4)}, 9)}});
    // Read before the saves, to show later that the failed one left this file unchanged. The files
    // f0 and f2 are then removed, so finding them again proves they were written.
    const std::string oldOne = ReadWholeFile(EffectPath("f1.eff"));
    ::remove(EffectPath("f0.eff").c_str());
    ::remove(EffectPath("f2.eff").c_str());
    // f1 cannot be replaced: its temporary name is taken by a folder.
    mkdir(EffectPath("f1.eff.tmp").c_str(), 0777);
    Frame({EDKEY_CTRL_A});
    EXPECT_EQ(ReadWholeFile(EffectPath("f0.eff")).size(), 4u + 2 * 52);
    EXPECT_EQ(ReadWholeFile(EffectPath("f1.eff")), oldOne);
    // The files are written in number order, so the failure at f1 keeps f2 from being reached. A
    // file that does not exist reads as an empty string.
    EXPECT_EQ(ReadWholeFile(EffectPath("f2.eff")), "");

    ::rmdir(EffectPath("f1.eff.tmp").c_str());
    // With the folder gone nothing stops the run, and f2 comes out as 4 + 52 = 56 bytes.
    Frame({EDKEY_CTRL_A});
    // A count beyond what the file held is written as the loaded count.
    EXPECT_EQ(ReadWholeFile(EffectPath("f2.eff")).size(), 4u + 52);
    EXPECT_EQ(ReadWholeFile(EffectPath("f3.eff")), "");  // missing definitions stay missing
}

TEST_F(EffectEditorTest, BufferCopyPasteClearAndTypeBounds)
{
    Load({});
    S.page = EFFEDIT_COMPONENTS;
    const Bytes ring = RingElement({.material = 4});
    std::memcpy(S.buffer[2], ring.data(), 52);
    S.slot = 2;
    in->Ctrl(true);
    Frame({EDKEY_CTRL_C});
    in->Ctrl(false);
    // Tab moves one slot on, from 2 to 5, and what was copied survives the moves.
    for (int i = 0; i < 3; i++)
        Frame({EDKEY_TAB});
    EXPECT_EQ(S.slot, 5);
    in->Ctrl(true);
    Frame({EDKEY_CTRL_V});
    EXPECT_EQ(Bytes(S.buffer[5], S.buffer[5] + 52), ring);
    Frame({EDKEY_CTRL_X});
    in->Ctrl(false);
    EXPECT_EQ(Bytes(S.buffer[5], S.buffer[5] + 52), Bytes(52, 0));

    // The cleared slot has kind 0, the lowest, so Down must leave it there rather than wrap.
    Frame({EDKEY_DOWN});
    EXPECT_EQ(S.buffer[5][0], 0);
    // One press more than is needed to reach the ring kind, to show that the kind is held at the
    // top.
    for (int i = 0; i < 5; i++)
        Frame({EDKEY_UP});
    EXPECT_EQ(S.buffer[5][0], EFFECT_RING);

    in->Shift(true);
    // Slot 5 needs five steps back to reach 0; the last two must have no effect.
    for (int i = 0; i < 7; i++)
        Frame({EDKEY_TAB});
    in->Shift(false);
    EXPECT_EQ(S.slot, 0);  // held at slot 0
}

TEST_F(EffectEditorTest, SlotStripQuadsFollowTheSpriteSlotsAndClosingFinishesThem)
{
    Load({});
    S.page = EFFEDIT_COMPONENTS;
    // Material numbers run from 0 to 49, so 50 is one past the end and must give a quad without a
    // material.
    const Bytes last = Sprite(50, 40), first = Sprite(2, 3);
    std::memcpy(S.buffer[0], first.data(), 52);
    std::memcpy(S.buffer[1], last.data(), 52);
    Frame();
    ASSERT_NE(S.slotQuads[0], nullptr);
    ASSERT_NE(S.slotQuads[1], nullptr);
    ASSERT_NE(S.previewQuad, nullptr);
    EXPECT_EQ(S.slotQuads[0]->material, filesys_EffectMaterials[2]);
    EXPECT_EQ(S.slotQuads[1]->material, nullptr);  // sprite 50 of 50 materials: nothing drawn
    EXPECT_EQ(S.slotQuads[1]->colourIndex, 40);
    EXPECT_EQ(S.previewQuad->vertices[3].x, 112.0f);

    // An emptied slot finishes its quad and forgets it.
    EffectQuad* q = S.slotQuads[1];
    S.buffer[1][0] = 0;
    Frame();
    EXPECT_TRUE(q->flags & QUAD_FINISHED);
    EXPECT_EQ(S.slotQuads[1], nullptr);

    EffectQuad* preview = S.previewQuad;
    Frame({EDKEY_ESCAPE});
    EXPECT_EQ(S.page, EFFEDIT_CLOSED);
    // Closing clears both bits, including 0x800, which the first frame sets.
    EXPECT_EQ(game_Record.OptionBits & 0x800800u, 0u);
    EXPECT_TRUE(preview->flags & QUAD_FINISHED);
    EXPECT_EQ(S.previewQuad, nullptr);
    EXPECT_EQ(S.slotQuads[0], nullptr);
    Frame({EDKEY_F1 + 1});
    EXPECT_EQ(S.page, EFFEDIT_COMPONENTS);
}

// ---- field pages ------------------------------------------------------------------

struct Step {
    const char* name;
    int type;         // the slot's element kind; -1 the particle table, -2 the projectile table
    int row, column;  // the page's cursor
    // The offset is counted from the start of the record. The sign of bytes matters only to Read,
    // which turns the byte 0x80 into -128 for 1 and 128 for -1.
    int at, bytes;    // the field (bytes 1 signed byte, -1 unsigned, 2, 4)
    int32_t before;
    uint32_t key;
    bool shift;
    int32_t after;
};

// Takes the low byte first. In the four-byte case each byte is widened to unsigned before the
// shift, so a top byte of 0x80 or more does not overflow an int.
int32_t Read(const uint8_t* r, int at, int bytes)
{
    switch (bytes) {
    case 1: return (int8_t)r[at];
    case -1: return r[at];
    case 2: return I16(r + at);
    default: return (int32_t)((uint32_t)r[at] | (uint32_t)r[at + 1] << 8 | (uint32_t)r[at + 2] << 16 |
                              (uint32_t)r[at + 3] << 24);
    }
}

// Stores the low byte first and touches only the bytes of the field: -32 in two bytes becomes E0
// FF. A size of -1 writes one byte, as 1 does.
void Write(uint8_t* r, int at, int bytes, int32_t v)
{
    for (int i = 0; i < (bytes < 0 ? -bytes : bytes); i++)
        r[at + i] = (uint8_t)((uint32_t)v >> (8 * i));
}

TEST_F(EffectEditorTest, FieldPagesStepHoldAndWrapTheFieldUnderTheCursor)
{
    const uint32_t U = EDKEY_UP, D = EDKEY_DOWN;
    // Each row gives a value, one key press and the result. The VY step depends on the size of the
    // value: 300 goes to 428 in a step of 128, while 200 goes to 201, or to 208 with shift. MODE
    // is the top two bits of a byte, so 0x41 becomes 0x81 and the low bits stay. Limits cut a step
    // short, as with the ring's life, where 230000 stops at 230400. Some fields wrap instead: 127
    // in a signed byte goes to -128.
    const Step steps[] = {
        {"SCL shift up", 1, 1, 4, 28, 2, 4096, U, true, 4352},
        {"typ held at 50", 1, 0, 0, 1, -1, 50, U, false, 50},
        {"rx step 32", 1, 0, 1, 36, 2, 0, D, false, -32},
        {"BRT held at 0", 1, 1, 0, 20, 2, 0, D, false, 0},
        {"VY fast", 1, 2, 1, 6, 2, 300, U, false, 428},
        {"VY fast downward", 1, 2, 1, 6, 2, -300, D, false, -428},
        {"VY slow", 1, 2, 1, 6, 2, 200, U, false, 201},
        {"VY slow shift", 1, 2, 1, 6, 2, 200, U, true, 208},
        {"CT held at 191", 1, 2, 6, 10, 2, 191, U, false, 191},
        {"FLPA toggles", 1, 3, 0, 48, 4, 0x100, U, false, 0x101},
        {"SHRD toggles off", 1, 3, 5, 48, 4, 0x21, D, false, 0x01},
        {"MODE held at 3", 1, 3, 6, 48, 4, 0xC1, U, false, 0xC1},
        {"MODE up", 1, 3, 6, 48, 4, 0x41, U, false, 0x81},
        {"particle typ at 64", 2, 0, 0, 1, -1, 64, U, false, 64},
        {"particle idx at 0", 2, 0, 2, 14, 2, 0, D, false, 0},
        {"particle loc back to 0", 2, 0, 1, 12, 2, 0, U, false, 0},
        {"particle dly free", 2, 0, 3, 2, 2, -5, D, false, -6},
        {"embed typ at the last effect", 3, 0, 0, 1, -1, 83, U, false, 83},
        {"embed offz at 512", 3, 0, 5, 44, 2, 512, U, false, 512},
        {"embed SHAK", 3, 1, 2, 48, 4, 0, U, false, 4},
        {"embed rotz step 64", 3, 2, 2, 8, 2, 4032, U, false, 4096},
        {"ring sprt wraps up", 4, 0, 0, 1, -1, 50, U, false, 0},
        {"ring sprt wraps down", 4, 0, 0, 1, -1, 0, D, false, 50},
        {"ring vel wraps", 4, 0, 2, 4, 1, 127, U, false, -128},
        {"ring brt wraps", 4, 0, 1, 2, 2, 255, U, false, 0},
        {"ring life at most", 4, 0, 6, 44, 4, 230000, U, false, 230400},
        {"ring edge 2 rad", 4, 2, 0, 14, 2, 3072, U, false, 3072},
        {"ring edge 2 hgt", 4, 2, 4, 26, 2, 0, D, false, -16},
        {"ring rvel step 4", 4, 3, 3, 41, 1, 125, U, false, 127},
        {"ring mode at 4", 4, 3, 5, 48, -1, 4, U, false, 4},
        {"ring bits need shift", 4, 4, 0, 38, 2, 0, U, false, 0},
        {"ring bits with shift", 4, 4, 3, 38, 2, 0, U, true, 0x40},
        {"shot muz down to -1", -2, 0, 4, 4, 1, 0, D, false, -1},
        {"shot muz no further", -2, 0, 4, 4, 1, -1, D, false, -1},
        {"shot rng wraps", -2, 0, 0, 0, 1, 127, U, false, -128},
        {"shot clut at 64", -2, 1, 6, 32, -1, 64, U, false, 64},
        {"shot nblk", -2, 2, 8, 30, 2, 0, U, false, 0x4000},
        {"shot bnce", -2, 2, 4, 30, 2, 0x80, D, false, 0},
    };
    Load({});
    for (const Step& s : steps) {
        // Clears the buffer and the cursors, so no step sees what an earlier one left behind.
        effedit_ResetForTesting();
        const int32_t point[3] = {0, 0, 0};
        const uint32_t pad[2] = {0, 0};
        uint8_t* r = nullptr;
        if (s.type >= 0) {
            r = S.buffer[0];
            r[0] = (uint8_t)s.type;
            // Opens slot 0 for editing, so that the component editor shows the field page for the
            // kind just written.
            S.editing[0] = 1;
            // Indexed by element kind. Entry 0 only fills the place, since the kinds in the table
            // start at 1, and the particle page has a single row and so no row cursor.
            int32_t* cursors[5][2] = {{&S.spriteRow, &S.spriteColumn},
                                      {&S.spriteRow, &S.spriteColumn},
                                      {nullptr, &S.particleColumn},
                                      {&S.embedRow, &S.embedColumn},
                                      {&S.ringRow, &S.ringColumn}};
            if (cursors[s.type][0])
                *cursors[s.type][0] = s.row;
            *cursors[s.type][1] = s.column;
        } else {
            // The projectile table is edited in place, so its first record is the one read and
            // written.
            r = filesys_ProjectileTable;
            S.shotRow = s.row;
            S.shotColumn = s.column;
        }
        Write(r, s.at, s.bytes, s.before);
        in->Shift(s.shift);
        in->Press(s.key);
        // The page is called directly rather than through the dispatcher, so the input frame has
        // to be ended by hand afterwards.
        if (s.type >= 0)
            effedit_ComponentEditor(pad, point);
        else
            effedit_ProjectileTable(pad);
        in->EndFrame();
        in->Shift(false);
        EXPECT_EQ(Read(r, s.at, s.bytes), s.after) << s.name;
    }
}

TEST_F(EffectEditorTest, FieldPageCursorsWrapOrHoldByPage)
{
    struct Nav {
        const char* name;
        int page;  // 1 sprite, 3 embedded, 4 ring, 5 projectile
        int row, column;
        uint32_t key;
        int wantRow, wantColumn;
    };
    // The last column depends on the row: the sprite page wraps from 5 on row 0 but goes back to 7
    // on row 1. Only the embedded page holds its column at the ends; its row wraps like the
    // others.
    const Nav navs[] = {
        {"sprite row wraps up", 1, 0, 0, EDKEY_PAGE_UP, 3, 0},
        {"sprite column wraps", 1, 0, 5, EDKEY_RIGHT, 0, 0},
        {"sprite column wraps back", 1, 1, 0, EDKEY_LEFT, 1, 7},
        {"embedded row wraps", 3, 2, 0, EDKEY_PAGE_DOWN, 0, 0},
        {"embedded column held", 3, 0, 5, EDKEY_RIGHT, 0, 5},
        {"embedded column held at 0", 3, 1, 0, EDKEY_LEFT, 1, 0},
        {"ring column wraps", 4, 3, 5, EDKEY_RIGHT, 3, 0},
        {"ring row wraps", 4, 4, 0, EDKEY_PAGE_DOWN, 0, 0},
        {"shot column wraps", 5, 2, 8, EDKEY_RIGHT, 2, 0},
        {"shot row wraps", 5, 0, 0, EDKEY_PAGE_UP, 2, 0},
    };
    Load({});
    for (const Nav& n : navs) {
        effedit_ResetForTesting();
        const int32_t point[3] = {0, 0, 0};
        const uint32_t pad[2] = {0, 0};
        int32_t *row = nullptr, *column = nullptr;
        // The projectile page has cursors of its own and needs no element in the buffer.
        if (n.page == 5) {
            row = &S.shotRow, column = &S.shotColumn;
        } else {
            S.buffer[0][0] = (uint8_t)n.page;
            S.editing[0] = 1;
            row = n.page == 1 ? &S.spriteRow : n.page == 3 ? &S.embedRow : &S.ringRow;
            column = n.page == 1 ? &S.spriteColumn : n.page == 3 ? &S.embedColumn : &S.ringColumn;
        }
        *row = n.row;
        *column = n.column;
        in->Press(n.key);
        if (n.page == 5)
            effedit_ProjectileTable(pad);
        else
            effedit_ComponentEditor(pad, point);
        in->EndFrame();
        EXPECT_EQ(*row, n.wantRow) << n.name;
        EXPECT_EQ(*column, n.wantColumn) << n.name;
    }
}

TEST_F(EffectEditorTest, ParticleTablePageColoursPadStepsAndTheTestPoint)
{
    Load({});
    S.page = EFFEDIT_PARTICLES;
    uint8_t* r = filesys_ParticleTable + 1 * PARTICLE_RECORD_BYTES;  // the page starts on entry 1
    // Three neighbouring colour bytes. R, G and B each add 1 to their own byte, or take 1 away
    // with shift, wherever the cursor is.
    r[8] = 10, r[9] = 20, r[10] = 30;
    S.tableColumn = 6;
    in->Shift(true);
    Frame({EDKEY_R});
    in->Shift(false);
    Frame({EDKEY_G});
    Frame({EDKEY_B});
    EXPECT_EQ(r[8], 9);
    EXPECT_EQ(r[9], 21);
    EXPECT_EQ(r[10], 31);

    // Column 0 (rate) while the pad's right is held: +128 a frame, at most 8192.
    Frame({EDKEY_RIGHT});
    EXPECT_EQ(S.tableColumn, 7);
    S.tableColumn = 0;
    // Two held frames are enough to meet the limit: 8000 goes to 8128, and the next 128 would give
    // 8256, so it stops at 8192.
    Write(r, 0, 2, 8000);
    in->Pad(PAD_RIGHT | PAD_LEFT_FACE);
    Frame();
    EXPECT_EQ(I16(r), 8128);
    Frame();
    EXPECT_EQ(I16(r), 8192);
    // The test rotation turned by 32 in each of the two held frames.
    EXPECT_EQ(S.testRotationX, 64);
    EXPECT_EQ(I16(r + 2), 1);  // every field is held: count to at least 1
    in->Pad(0);
    Frame({EDKEY_LEFT});
    EXPECT_EQ(S.tableColumn, 14);

    // Start stores the test point (player 1 raised by 256) and the rotation.
    in->Pad(PAD_START);
    Frame();
    in->Pad(0);
    EXPECT_EQ(Read(r, 24, 4), 100);
    // Player 1 stands at height 200, and 256 more gives 456.
    EXPECT_EQ(Read(r, 28, 4), 456);
    EXPECT_EQ(Read(r, 32, 4), 300);
    EXPECT_EQ(I16(r + 16), 64);

    in->Shift(true);
    Frame({EDKEY_TAB});
    Frame({EDKEY_TAB});
    in->Shift(false);
    // The page started on entry 1, so two steps back go to 0 and then wrap to 31.
    EXPECT_EQ(S.tableEntry, 31);
}

TEST_F(EffectEditorTest, ProjectileTableSavesItsFileAndReadsBackNoMoreThanTheTable)
{
    Load({});
    S.page = EFFEDIT_PROJECTILES;
    // A changing pattern, so that a byte written to the wrong place or left out shows up in the
    // comparison.
    for (size_t i = 0; i < sizeof filesys_ProjectileTable; i++)
        filesys_ProjectileTable[i] = (uint8_t)(i * 7);
    Frame({EDKEY_CTRL_S});
    Frame({EDKEY_DOWN});
    EXPECT_EQ(S.saveScreen, 0);
    const std::string file = ReadWholeFile(EffectPath("project.eff"));
    ASSERT_EQ(file.size(), 1088u);
    EXPECT_EQ(Bytes(file.begin(), file.end()), Bytes(filesys_ProjectileTable, filesys_ProjectileTable + 1088));

    // A longer file fills the table and nothing past it.
    Bytes longer(4000);
    // The pattern differs from the one already in the table, so a load that did nothing would be
    // noticed.
    for (size_t i = 0; i < longer.size(); i++)
        longer[i] = (uint8_t)(i * 3 + 1);
    Put("project.eff", longer);
    Frame({EDKEY_CTRL_S});
    Frame({EDKEY_UP});
    EXPECT_EQ(Bytes(filesys_ProjectileTable, filesys_ProjectileTable + sizeof filesys_ProjectileTable),
              Bytes(longer.begin(), longer.begin() + sizeof filesys_ProjectileTable));

    // The test target follows the held pad.
    in->Pad(PAD_RIGHT | PAD_R1 | PAD_DOWN);
    Frame();
    in->Pad(0);
    // One frame moves each axis by 16 from the starting offsets of 64, 512 and 512: right adds to
    // x, R1 adds to y and down takes from z.
    EXPECT_EQ(S.targetOffset[0], 80);
    EXPECT_EQ(S.targetOffset[1], 528);
    EXPECT_EQ(S.targetOffset[2], 496);
}

TEST_F(EffectEditorTest, TestShotFliesFromZoneZeroAndTheLightningTypeGetsAGreenColour)
{
    Load({});
    const Bytes types = SampleProjectileTable();
    std::memcpy(filesys_ProjectileTable, types.data(), types.size());
    // Called once the sample records are in place, so that the shot types are set up from them.
    shot_InitTypeTable();
    std::memset(actor_Slots, 0, sizeof actor_Slots);
    actor_Slots[0].slot = 0;
    ModelPart zone{};
    zone.partId = 0x3000;
    zone.worldPosition[0] = 1000;
    zone.worldPosition[1] = 50;
    zone.worldPosition[2] = -300;
    S.page = EFFEDIT_PROJECTILES;
    S.shotEntry = 19;
    // Collects the live shots from the effect object list. Other objects share that list, so a
    // shot is known by its update function, and its holder must be set before it is used as a
    // projectile.
    auto shots = [] {
        std::vector<Projectile*> out;
        for (auto* n = (EffectNode*)EffectObjectLists[EffectObjectList].head; n; n = n->next)
            if (EffectObject* o = effect_AsObject(n))
                if (o->behaviour == shot_Update && o->holder)
                    out.push_back((Projectile*)o->holder);
        return out;
    };

    hitzone_ClearAll();
    Frame({EDKEY_SPACE});  // no zone 0 to fire from: no shot
    EXPECT_TRUE(shots().empty());

    // The table now points at a local variable, so the zones are cleared again right after the
    // shot is fired.
    HitZoneTable[0][0] = &zone;
    // A set seed makes the random green the same on every run.
    math_SeedRand(7);
    Frame({EDKEY_SPACE});
    hitzone_ClearAll();
    const std::vector<Projectile*> fired = shots();
    ASSERT_EQ(fired.size(), 1u);
    const Projectile* p = fired[0];
    EXPECT_EQ(p->type, 19);
    EXPECT_EQ(p->owner, &actor_Slots[0]);
    EXPECT_EQ(p->position[0], 1000);
    EXPECT_TRUE(p->flags & SHOT_LIGHTNING);
    EXPECT_EQ(p->lightningZone, 0);
    const uint32_t green = p->lightningColour >> 8 & 0xFF;
    EXPECT_GE(green, 64u);
    EXPECT_LT(green, 164u);
    // Red and blue are an eighth of the green: a green of 80 gives 10 for both, or 0x0A500A.
    EXPECT_EQ(p->lightningColour, green / 8 | green << 8 | (green / 8) << 16);
    // Aimed at the zone plus the target offsets (64, 512, 512).
    EXPECT_GT(p->direction[0], 0);
    EXPECT_GT(p->direction[1], 0);
    EXPECT_GT(p->direction[2], 0);
    // The actor slots are global and TearDown does not clear them.
    std::memset(actor_Slots, 0, sizeof actor_Slots);
}

} // namespace
