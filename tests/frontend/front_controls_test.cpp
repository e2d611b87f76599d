// The controls screen: its rows, the glyphs each control type shows and the
// keyboard's key images, on the sprite queue and the text recorder.
#include "front_fixture.h"

#include "frontend/front_assets.h"
#include "host/texture.h"

#include <map>

namespace {

using namespace front_test;

// Gives each glyph and key image a material with a texture address of its own, so GlyphsAt can
// tell from the sprite queue which picture was drawn where. The asset tables point into this
// object's slots, so TearDown has to put the old pointers back before the object goes.
class ControlsTest : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        std::copy(std::begin(front_GlyphSets), std::end(front_GlyphSets), savedSets);
        std::copy(std::begin(front_KeyImages), std::end(front_KeyImages), savedKeys);
        // Every glyph 40 x 20 texels: drawn 12 x 6 pixels at 1080 lines.
        for (int s = 0; s < GLYPH_SET_COUNT; ++s)
            for (int e = 0; e < GLYPH_SET_SIZE; ++e) {
                MaterialSlot& m = slots[s][e];
                m = MaterialSlot{};
                // The address of a tag is an identity and no real Texture: the test compares it
                // and must not read through it.
                m.texture = reinterpret_cast<Texture*>(&tags[s][e]);
                m.width = 40;
                m.height = 20;
                front_GlyphSets[s].image[e] = &m;
            }
        for (int k = 0; k < FRONT_KEY_IMAGES; ++k) {
            keySlots[k] = MaterialSlot{};
            keySlots[k].texture = reinterpret_cast<Texture*>(&keyTags[k]);
            keySlots[k].width = 40;
            keySlots[k].height = 20;
            front_KeyImages[k] = &keySlots[k];
        }
        save_Options.controlScheme[0] = save_Options.controlScheme[1] = 0;
    }
    void TearDown() override
    {
        std::copy(std::begin(savedSets), std::end(savedSets), front_GlyphSets);
        std::copy(std::begin(savedKeys), std::end(savedKeys), front_KeyImages);
        FrontTest::TearDown();
    }
    // Glyph entries (10 + k for key image k) queued with their top edge at
    // y, by their centre's x.
    std::map<int32_t, int32_t> GlyphsAt(int32_t y) const
    {
        std::map<int32_t, int32_t> out;
        for (const SpriteRecord& r : host_Application->spriteQueue) {
            // Keeps one row: the row tops are 46 pixels apart, so an exact match is enough.
            if (r.destination.top != y)
                continue;
            const int32_t centre = (r.destination.left + r.destination.right) / 2;
            for (int s = 0; s < GLYPH_SET_COUNT; ++s)
                for (int e = 0; e < GLYPH_SET_SIZE; ++e)
                    if (r.texture == slots[s][e].texture)
                        out[centre] = e;
            // The offset of 10 keeps key images apart from the set entries: key image 2 is
            // reported as 12.
            for (int k = 0; k < FRONT_KEY_IMAGES; ++k)
                if (r.texture == keySlots[k].texture)
                    out[centre] = 10 + k;
        }
        return out;
    }

    MaterialSlot slots[GLYPH_SET_COUNT][GLYPH_SET_SIZE] = {};
    int tags[GLYPH_SET_COUNT][GLYPH_SET_SIZE] = {};
    MaterialSlot keySlots[FRONT_KEY_IMAGES] = {};
    int keyTags[FRONT_KEY_IMAGES] = {};
    GlyphSet savedSets[GLYPH_SET_COUNT] = {};
    MaterialHandle savedKeys[FRONT_KEY_IMAGES] = {};
};

// Rows 0, 2, 3, 4, 5 and 6 from 130 units below the centre, 46 apart.
constexpr int32_t kRowTops[6] = {670, 716, 762, 808, 854, 900};
// Row 1 is left out, so the position in these arrays is not the row number: position 1 is row 2
// with its top at 716.
constexpr int32_t kRowOf[6] = {0, 2, 3, 4, 5, 6};
// Centres at 1080 lines: action glyph -760, second -425, combination -346.
constexpr int32_t kAction = 200, kSecond = 535, kCombination = 614;

TEST_F(ControlsTest, KeyboardRowsShowTheKeysBesideTheActions)
{
    pad_State.controllerInUse = 0;
    Show(SCREEN_CONTROLS);
    Frame();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(kRowOf[i]);
        const std::map<int32_t, int32_t> g = GlyphsAt(kRowTops[i]);
        // Stops here if the action glyph is missing, since at() below would throw.
        ASSERT_TRUE(g.count(kAction));
        EXPECT_EQ(g.at(kAction), kRowOf[i]);  // the first table is the identity
        // Row 0 has set entry 1 as its second glyph, rows 2 to 5 have key images 0 to 3 (row 4
        // expects 10 + 4 - 2 = 12), and row 6 has just its action glyph.
        if (kRowOf[i] == 0)
            EXPECT_EQ(g.at(kSecond), 1);  // "Block" beside "Lock"
        else if (kRowOf[i] < 6)
            EXPECT_EQ(g.at(kSecond), 10 + kRowOf[i] - 2);  // U, I, O, Y
        else
            EXPECT_EQ(g.size(), 1u);
        EXPECT_EQ(g.count(kCombination), 0u);
    }
    EXPECT_FALSE(Printed("Lock").empty());
    EXPECT_FALSE(Printed("Controls").empty());
}

TEST_F(ControlsTest, ControlTypeOneChangesRowsTwoToFiveAndTheModifier)
{
    pad_State.controllerInUse = 1;
    // The first index is the control type, the second the position in kRowOf. For type 1, position
    // 1 is row 2: action glyph 3, then modifier 7 and glyph 3. The -1 belongs to row 6 and is not
    // compared.
    const int32_t primary[2][6] = {{0, 2, 3, 4, 5, 6}, {0, 3, 5, 4, 2, 6}};
    const int32_t secondary[2][6] = {{1, 2, 5, 3, 4, -1}, {1, 3, 2, 5, 4, -1}};
    const int32_t modifier[2] = {1, 7};  // "Block", then "Force"
    for (int type = 0; type < 2; ++type) {
        SCOPED_TRACE(type);
        save_Options.controlScheme[0] = (uint8_t)type;
        Show(SCREEN_CONTROLS);
        // Frame empties the sprite queue first, so type 1 is not matched against the glyphs of
        // type 0.
        Frame();
        for (int i = 0; i < 6; ++i) {
            const std::map<int32_t, int32_t> g = GlyphsAt(kRowTops[i]);
            EXPECT_EQ(g.at(kAction), primary[type][i]) << "row " << kRowOf[i];
            if (kRowOf[i] == 0) {
                EXPECT_EQ(g.at(kSecond), secondary[type][0]);
                EXPECT_EQ(g.count(kCombination), 0u);
            } else if (kRowOf[i] < 6) {
                EXPECT_EQ(g.at(kSecond), modifier[type]) << "row " << kRowOf[i];
                EXPECT_EQ(g.at(kCombination), secondary[type][i]) << "row " << kRowOf[i];
            }
        }
    }
    EXPECT_FALSE(Printed("+").empty());
}

} // namespace
