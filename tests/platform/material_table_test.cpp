/*
 * Checks the fixed table of material slots and the name and level rules that set a slot's look,
 * with no graphics device running. The table, the texture list, the level texture map and what the
 * rules remember are all global, so the fixture clears them before and after each test. The tests
 * take slots, fill fields by hand, then flush the table or apply rules and read the same slots
 * back. Where a call reports by printing, the test captures stdout and compares the whole text.
 */
#include "host/texture.h"

#include "d3d/d3dapp.h"
#include "host/texture2d.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

class MaterialTableTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        ::testing::internal::CaptureStdout();
        // A slot in use has a nonzero type and so shares a bit with this mask: the whole table
        // comes free and the next slot taken is number 0. The capture swallows the two lines a
        // flush prints.
        texture_Flush(0xFFFFFFFF);
        ::testing::internal::GetCapturedStdout();
        // The flush covers slots and their textures only. Failed loads kept by the level map, and
        // the flag and bus index kept by the rules, need these two calls.
        host_ClearMaterialCache();
        host_ResetTextureRules();
    }
    static int Index(const MaterialSlot* s) { return (int)(s - texture_MaterialTable); }
    // Compares addresses and reads only textures still on the list, so it can be asked about one
    // that a flush has deleted.
    static bool Listed(const Texture* t)
    {
        for (Texture* p = TextureList; p; p = p->listNext)
            if (p == t)
                return true;
        return false;
    }
};

TEST_F(MaterialTableTest, SlotsAreTakenLowestFirstAndStamped)
{
    MaterialSlot* a = texture_GetMaterial(4);
    MaterialSlot* b = texture_GetMaterial(8);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Index(a), 0);
    EXPECT_EQ(Index(b), 1);
    EXPECT_EQ(a->type, 4u);
    EXPECT_EQ(a->shade, -1);
    // A freed slot is taken again and stamped afresh.
    a->drawMode = 2;
    // These values differ from a fresh slot's, so a field that is not stamped again shows up
    // below.
    a->pointSample = 1;
    a->shade = 77;
    a->width = 9;
    texture_FreeMaterial(a);
    EXPECT_EQ(a->type, 0u);
    // A second free of the same slot and a free of null must both change nothing.
    texture_FreeMaterial(a);
    texture_FreeMaterial(nullptr);
    // Slot 1 is still held by b, so the lowest free slot is 0, the one a had.
    MaterialSlot* c = texture_GetMaterial(0x10);
    EXPECT_EQ(c, a);
    EXPECT_EQ(c->type, 0x10u);
    EXPECT_EQ(c->texture, nullptr);
    EXPECT_EQ(c->width, 0);
    EXPECT_EQ(c->height, 0);
    EXPECT_EQ(c->drawMode, 0);
    EXPECT_EQ(c->pointSample, 0);
    EXPECT_EQ(c->shade, -1);

    ::testing::internal::CaptureStdout();
    // Type 0 marks a free slot, so a slot stamped with it would count as free at once. The request
    // is refused with a message.
    EXPECT_EQ(texture_GetMaterial(0), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "texture_GetMaterial - needs a type - see texture.h\n");
}

TEST_F(MaterialTableTest, TheTableHoldsEightHundredSlots)
{
    // Starting at 2 leaves exactly two slots free for x and y.
    for (int i = 2; i < MATERIAL_SLOT_COUNT; i++)
        ASSERT_NE(texture_GetMaterial(1), nullptr) << i;
    MaterialSlot* x = texture_GetMaterial(2);
    MaterialSlot* y = texture_GetMaterial(2);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(Index(y), MATERIAL_SLOT_COUNT - 1);
    ::testing::internal::CaptureStdout();
    // A full table gives null without a word, unlike the request for type 0.
    EXPECT_EQ(texture_GetMaterial(1), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // x becomes the only hole in the table, so the next request must find it there.
    texture_FreeMaterial(x);
    EXPECT_EQ(texture_GetMaterial(1), x);
}

TEST_F(MaterialTableTest, FlushFreesTheSlotsOfTheMaskAndDeletesTheirTextures)
{
    // A slot is freed when its type and the mask share a bit. The all-ones type therefore goes
    // with every mask but 0, while 0x40 stays under 0xF80, whose lowest bit is 0x80.
    const uint32_t types[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x40, 0xFFFFFFFF};
    struct Case {
        uint32_t mask;
        const char* freed;  // one letter per type above: x freed, . kept
        int count;
    } cases[] = {
        {0xF80, "......x", 1}, {0xF8C, "..xx..x", 3}, {0xE, ".xxx..x", 4},
        {0xF90, "....x.x", 2}, {0x100, "......x", 1}, {0, ".......", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // Slots kept by the previous case would otherwise be counted in this flush.
        Reset();
        MaterialSlot* slots[7];
        Texture* textures[7];
        for (int i = 0; i < 7; i++) {
            slots[i] = texture_GetMaterial(types[i]);
            textures[i] = texture_CreateEmpty(0);
            slots[i]->texture = textures[i];
        }
        ::testing::internal::CaptureStdout();
        texture_Flush(c.mask);
        char head[64];
        std::snprintf(head, sizeof(head), "Texture flush: %08x\n", c.mask);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  std::string(head) + "Texture flush complete: " + std::to_string(c.count) + " flushed\n");
        for (int i = 0; i < 7; i++) {
            bool freed = c.freed[i] == 'x';
            EXPECT_EQ(slots[i]->type, freed ? 0u : types[i]) << i;
            EXPECT_EQ(slots[i]->texture == nullptr, freed) << i;
            // The slot letting go of its texture is not enough: a freed one must also have left
            // the global list, and a kept one must still be on it.
            EXPECT_EQ(Listed(textures[i]), !freed) << i;
        }
    }
}

TEST_F(MaterialTableTest, NameListsIgnoreCaseOfTheKeyOnly)
{
    struct Case {
        const char* name;
        int32_t pointSampled, glass;
    } names[] = {
        {"C:\\game\\res\\front\\LOADBAR_GRADIENT.PNG", 1, 0},
        {"/x/res/front/winif2.tga", 1, 0},
        {"winif2.bmp", 1, 0},
        // Stored with capitals, so no lower-cased key matches it.
        {"winif2_cleanUp.png", 0, 0},
        {"winif2.tga.bak", 0, 0},
        {"T_Railing.TGA", 0, 1},
        {"/res/level/t_railing.tga", 0, 0},
        {"t_windows.tga", 0, 1},
        {"", 0, 0},
    };
    // The point-sampled list looks past the folder, with either kind of slash, but the glass list
    // does not: T_Railing.TGA matches and /res/level/t_railing.tga fails.
    for (const Case& c : names) {
        EXPECT_EQ(texture_IsPointSampledName(c.name), c.pointSampled) << c.name;
        EXPECT_EQ(texture_IsGlassName(c.name), c.glass) << c.name;
    }
    // The answer depends on name and level together: p_leaf3.tga is transparent on level 2 but not
    // on 1, and p_train4.tga on 17 but not on 18.
    struct Level {
        const char* name;
        int32_t level, transparent;
    } levels[] = {
        {"P_Leaf3.tga", 7, 1}, {"p_leaf3.tga", 2, 1}, {"p_leaf3.tga", 1, 0}, {"t_railing.tga", 0, 0},
        {"p_zenth_26.tga", 6, 1}, {"p_zenth_26.tga", 15, 1}, {"p_train4.tga", 17, 1}, {"p_train4.tga", 18, 0},
        {"fade.bmp", 21, 1}, {"feyl2a.tga", 25, 1}, {"feyl2a.tga", 26, 0}, {"feyl2a.tga", -1, 0},
        {"t_waterstatic.tga", 9, 0}, {"t_water.tga", 9, 1}, {"t_water.tga", 10, 1},
    };
    for (const Level& l : levels)
        EXPECT_EQ(texture_IsTransparentName(l.name, l.level), l.transparent) << l.name << " " << l.level;
}

TEST_F(MaterialTableTest, RenderRulesChooseDrawModeAndShade)
{
    // Here case matters and a folder is needed: /r/bus.tga matches on levels 6 and 15, while
    // /r/Bus.tga and a bare bus.tga leave the slot as stamped, with shade -1.
    struct Case {
        int32_t level;
        const char* fileName;
        int32_t drawMode, shade;
    } cases[] = {
        {6, "/r/level/jpx/zenth1/bus.tga", 1, 100},
        {15, "/r/bus.tga", 1, 100},
        {7, "/r/bus.tga", 0, -1},
        {6, "/r/Bus.tga", 0, -1},
        {6, "bus.tga", 0, -1},  // no folder
        {0, "/r/Loadbody.tga", 0, -1},
        {3, "/r/Loadbody.tga", 0, 128},
        {9, "/r/tvq_hair.tga", 0, 192},
        {2, "/r/ful_body.tga", 0, 192},
    };
    for (const Case& c : cases) {
        host_ResetTextureRules();
        // Each case takes a new slot, so no draw mode or shade carries over; TearDown frees them
        // all.
        MaterialSlot* s = texture_GetMaterial(8);
        std::snprintf(s->fileName, sizeof(s->fileName), "%s", c.fileName);
        host_ApplyTextureRules(c.level, s);
        EXPECT_EQ(s->drawMode, c.drawMode) << c.level << " " << c.fileName;
        EXPECT_EQ(s->shade, c.shade) << c.level << " " << c.fileName;
    }
    // A null slot must be accepted; there is nothing to compare afterwards.
    host_ApplyTextureRules(6, nullptr);

    // On level 5 only the first boulder after a reset is darkened.
    host_ResetTextureRules();
    MaterialSlot* first = texture_GetMaterial(4);
    MaterialSlot* second = texture_GetMaterial(4);
    std::strcpy(first->fileName, "/r/boulder.tga");
    std::strcpy(second->fileName, "/r/boulder.tga");
    host_ApplyTextureRules(5, first);
    host_ApplyTextureRules(5, second);
    EXPECT_EQ(first->shade, -1000);
    EXPECT_EQ(second->shade, -1);
    // The same flag also ends the level-2 rule.
    std::strcpy(second->fileName, "/r/ful_body.tga");
    // The slot still has shade -1 from the boulder test, so an unchanged value means the rule was
    // skipped.
    host_ApplyTextureRules(2, second);
    EXPECT_EQ(second->shade, -1);
    host_ResetTextureRules();
    host_ApplyTextureRules(2, second);
    EXPECT_EQ(second->shade, 192);
}

TEST_F(MaterialTableTest, BusTextureIsRememberedByItsSlotIndex)
{
    EXPECT_EQ(host_IsBusTexture(6, "/r/other.tga", 5), 0);
    EXPECT_EQ(host_IsBusTexture(7, "/r/bus.tga", 7), 0);
    // The match on level and name stores index 7, and the name is not needed again until a reset:
    // even null passes with 7, while bus.tga itself fails with 8.
    EXPECT_EQ(host_IsBusTexture(6, "/r/bus.tga", 7), 1);
    // From now on only the index counts.
    EXPECT_EQ(host_IsBusTexture(15, "/r/other.tga", 7), 1);
    EXPECT_EQ(host_IsBusTexture(6, "/r/bus.tga", 8), 0);
    EXPECT_EQ(host_IsBusTexture(6, nullptr, 7), 1);
    host_ResetTextureRules();
    EXPECT_EQ(host_IsBusTexture(6, "/r/other.tga", 7), 0);
    // Outside a cutscene zone of level 4 the coffin rule never holds.
    EXPECT_EQ(host_IsCoffinTexture(4, "/r/coffin256.tga", 3), 0);
}

TEST_F(MaterialTableTest, WithoutADeviceHandlesFailAndNothingIsKept)
{
    // No application runs in this test: the texture cannot be made.
    EXPECT_EQ(host_CreateMaterialHandle("/nowhere/a.png", 4, 0), nullptr);
    // The failed load must give its slot back, or each failure would use up one more of the table.
    EXPECT_EQ(texture_MaterialTable[0].type, 0u);
    // The level map keeps the failure and says so on the next request.
    EXPECT_EQ(host_GetLevelTextureHandle("wall.tga", 4, 0), nullptr);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(host_GetLevelTextureHandle("wall.tga", 4, 0), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Handle is null: wall.tga");
    host_ClearMaterialCache();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(host_GetLevelTextureHandle("wall.tga", 4, 0), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(MaterialTableTest, TheApplicationsTeardownDestroysTheLevelTextureMap)
{
    EXPECT_EQ(host_GetLevelTextureHandle("wall.tga", 4, 0), nullptr);
    // Built and destroyed in one statement, as only the destructor's effect on the global map
    // matters.
    std::make_unique<CD3DApplication>().reset();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(host_GetLevelTextureHandle("wall.tga", 4, 0), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // asked anew, not the kept failure
}

TEST_F(MaterialTableTest, TgaNameReplacesTheLastExtension)
{
    // The cut is at the last dot of the whole path, even one in a folder name: dir.d/file becomes
    // dir.tga. Without a dot the name stays as it is.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"belt.bmp", "belt.tga"}, {"a/b.c/d.png", "a/b.c/d.tga"}, {"dir.d/file", "dir.tga"},
        {"noext", "noext"}, {"", ""}, {"x.", "x.tga"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(texture_TgaName(c.in), c.out) << c.in;
    std::string longName(300, 'a');
    // With the dot at 253 the new ending would reach 257 characters. The result stops at 255,
    // which leaves room for only ".t".
    longName[253] = '.';
    char* out = texture_TgaName(longName.c_str());
    EXPECT_EQ(std::strlen(out), 255u);
    EXPECT_EQ(std::string(out + 253), ".t");
    // Null gives an empty string, not a null pointer.
    EXPECT_EQ(texture_TgaName(nullptr)[0], '\0');
}

} // namespace
