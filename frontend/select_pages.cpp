// The character selection pages (one player, two players, training), the
// bottom hints many screens share, the disconnect notice, and the older
// console-era panels that nothing reaches.
#include "frontend/select.h"

#include "frontend/front.h"
#include "frontend/lang.h"
#include "frontend/menu.h"
#include "frontend/screens.h"
#include "frontend/ui.h"
#include "game.h"
#include "host/dbgtext.h"
#include "host/pad.h"
#include "host/texture.h"
#include "level.h"
#include "actor.h"
#include "maths.h"
#include "roster.h"
#include "wHook.h"

#include <cstdio>

namespace {

// Draws the selection pages from the state the flows keep: ids and presses come in as arguments,
// while SelectConfirm, SelectList and TrainingChoice are read directly and left unchanged. Most
// positions are layout coordinates that go with an anchor number through ui_AnchorPoint169 and are
// then cut to whole pixels. Small helpers for images, text, cards and skill boxes are combined
// into columns, which the pair and training pages share. The disconnect notice, the older panels
// and the roster markers draw on their own and do not depend on a page having been drawn first.
constexpr uint32_t kWhite = 0xffffffffu;
constexpr int32_t kPortraitImage = 201;
constexpr int32_t kPortraitCount = 26;
// The portraits end at image 226 (201 + 25), and since TrainingChoice starts at 1 the first
// training picture is 227, just after them.
constexpr int32_t kTrainingImage = 226;  // + TrainingChoice 1..7
constexpr int32_t kCharacterNameText = 332;
// Also counted from 1: the training names are texts 321 to 327.
constexpr int32_t kTrainingNameText = 320;
enum : int32_t {
    kArrowLeftPressed = 169,
    kBlasterIcon = 174,
    kBackdrop = 175,
    kFistIcon = 176,
    kDivider = 177,
    kContainer = 183,
    kContainerBlue = 184,
    kNameBar = 185,
    kNameBar570 = 186,
    kNameBar610 = 187,
    kSingleTopBar = 188,
    kSkillContainer = 189,
    kTwoPlayerTopBar = 190,
    kWhiteBars = 192,
    kNoticeBox = 241,
};

// Corners anchored from the right or bottom edge come out reversed, and the
// sprite batch culls a reversed rectangle: order them.
void DrawOrdered(MaterialHandle m, float x0, float y0, float x1, float y1, uint32_t colour, float depth)
{
    // Cut to whole pixels first, then ordered on each axis by itself: a top of 700 with a bottom
    // of 600 is drawn from 600 to 700.
    const int32_t l = math_TruncF(x0), t = math_TruncF(y0), r = math_TruncF(x1), b = math_TruncF(y1);
    const ScreenRect rect{l < r ? l : r, t < b ? t : b, l < r ? r : l, t < b ? b : t};
    host_DrawMaterialRect(m, &rect, nullptr, colour, depth);
}

// A front-end image between two corners anchored alike.
void Rect(int32_t image, float x0, float y0, float x1, float y1, int32_t anchor, uint32_t colour = kWhite,
          float depth = 0.0f)
{
    // An index out of range or an image that is not loaded draws nothing, so callers may pass -1
    // for a missing picture.
    if (image < 0 || image >= FRONT_IMAGE_COUNT || !FrontImageTable[image])
        return;
    ui_AnchorPoint169(&x0, &y0, anchor);
    ui_AnchorPoint169(&x1, &y1, anchor);
    DrawOrdered(FrontImageTable[image], x0, y0, x1, y1, colour, depth);
}

void Text(const char* text, float x, float y, int32_t anchor, float size, int32_t colour, uint32_t align)
{
    ui_AnchorPoint169(&x, &y, anchor);
    // The text goes in as an argument to "%s", so a percent sign in a translated string is printed
    // and not read as a format.
    ui_PrintScaled169(colour, 255, align, math_TruncF(x), math_TruncF(y), size, 0, "%s", text);
}

bool InPlay()
{
    return game_Record.GameState == 6 || game_Record.GameState == 7;
}

// Portrait index 0..25 of an id; -1 for anything the table does not hold.
int32_t Portrait(int32_t id)
{
    // Both ends are checked because the result is added to an image base and a text base; a larger
    // index would reach into the training pictures.
    const int32_t p = roster_PortraitIndex(id);
    return p >= 0 && p < kPortraitCount ? p : -1;
}

const char* CharacterName(int32_t id)
{
    const int32_t p = Portrait(id);
    // An empty string for an unknown id lets callers print the result without a test.
    return p < 0 ? "" : front_Text(kCharacterNameText + p);
}

float NameSize()
{
    return LanguageIndex == 0 ? 1.75f : 1.5f;
}

// The name bar of the interface language and its half width.
struct NameBar {
    int32_t image;
    float half;
};
// The half width lets callers centre the bar on any x: at 470 the 570 wide bar runs from 185 to
// 755. Image and half width must be changed together.
NameBar LanguageNameBar()
{
    switch (LanguageIndex) {
    case 1: case 3: case 4: return {kNameBar570, 285.0f};
    case 5: return {kNameBar610, 305.0f};
    default: return {kNameBar, 227.0f};
    }
}

// The pair of arrows with one end each at anchored points.
void Arrows(uint32_t presses, float x1, float x2, int32_t anchor)
{
    // Both ends take the same anchor and height. For anchor 5, which measures from the right edge,
    // callers pass 710 before 230 so that the left arrow still comes first.
    float ax = x1, ay = -60.0f, bx = x2, by = -60.0f;
    ui_AnchorPoint169(&ax, &ay, anchor);
    ui_AnchorPoint169(&bx, &by, anchor);
    front_DrawSelectArrows((int32_t)presses, math_TruncF(ax), math_TruncF(ay), math_TruncF(bx), math_TruncF(by));
}

// A player's shoulder glyph at half its image size, centred at x.
void ListGlyph(int32_t player, int32_t entry, float x, int32_t anchor)
{
    // Cleared first, so an entry that front_GetGlyphSet leaves unset is null and gets skipped
    // below.
    MaterialHandle set[GLYPH_SET_SIZE] = {};
    front_GetGlyphSet(player, set);
    const MaterialHandle m = set[entry];
    if (!m)
        return;
    // A 64 by 64 image is drawn 32 by 32, from x - 16 to x + 16 and from -440 to -408.
    const float w = (float)m->width / 2.0f, h = (float)m->height / 2.0f;
    float x0 = x - w / 2.0f, y0 = -440.0f, x1 = x + w / 2.0f, y1 = -440.0f + h;
    ui_AnchorPoint169(&x0, &y0, anchor);
    ui_AnchorPoint169(&x1, &y1, anchor);
    DrawOrdered(m, x0, y0, x1, y1, kWhite, 0.0f);
}

// The "Classic" and "New Game +" labels, the current list's highlighted.
void ListLabels(int32_t list, float classicX, uint32_t classicAlign, float plusX, uint32_t plusAlign, int32_t anchor)
{
    Text(front_Text(484), classicX, -427.0f, anchor, 1.75f, list == 0 ? 11 : 9, classicAlign);
    Text(front_Text(485), plusX, -427.0f, anchor, 1.75f, list == 1 ? 11 : 9, plusAlign);
}

// One card: frame, picture, blue overlay, white bars; the picture rectangle
// is the frame's inset.
struct CardPlace {
    float frame[4], picture[4], bars[4];
};
void Card(const CardPlace& c, int32_t picture, int32_t anchor, uint32_t frameColour = kWhite,
          uint32_t pictureColour = kWhite, uint32_t barsColour = kWhite)
{
    // The layers go from depth 0 for the frame to 0.1 for the picture and 0.2 for the overlay. The
    // overlay takes the picture's rectangle and colour so that the two fade together, and it is
    // drawn even when there is no picture, leaving an empty blue card.
    Rect(kContainer, c.frame[0], c.frame[1], c.frame[2], c.frame[3], anchor, frameColour);
    if (picture >= 0)
        Rect(picture, c.picture[0], c.picture[1], c.picture[2], c.picture[3], anchor, pictureColour, 0.1f);
    Rect(kContainerBlue, c.picture[0], c.picture[1], c.picture[2], c.picture[3], anchor, pictureColour, 0.2f);
    Rect(kWhiteBars, c.bars[0], c.bars[1], c.bars[2], c.bars[3], anchor, barsColour);
}

int32_t PortraitImage(int32_t id)
{
    const int32_t p = Portrait(id);
    return p < 0 ? -1 : kPortraitImage + p;
}

// The weapon icon's image: the character's sabre, else fists or a blaster.
int32_t WeaponIcon(int32_t id)
{
    // A negative answer means the roster has no icon of its own for this id.
    const int32_t icon = roster_GetWeaponIcon((uint32_t)id);
    if (icon >= 0)
        return icon;
    return roster_IsMeleeEnemy(id) ? kFistIcon : kBlasterIcon;
}

// The skill box: container, weapon icon, level and skill lines.
struct SkillPlace {
    // Only the text's x can be placed. Skill fixes the two line heights at 232.5 and 192.5, so a
    // container moved up or down would lose its text.
    float container[4], icon[4], textX;
};
// Characters with a sabre get level and skill numbers; for the others the same two lines show the
// fixed texts 479 and 480.
void Skill(int32_t id, const SkillPlace& s, int32_t anchor)
{
    Rect(kSkillContainer, s.container[0], s.container[1], s.container[2], s.container[3], anchor);
    Rect(WeaponIcon(id), s.icon[0], s.icon[1], s.icon[2], s.icon[3], anchor);
    float x = s.textX, y1 = 232.5f, x2 = s.textX, y2 = 192.5f;
    ui_AnchorPoint169(&x, &y1, anchor);
    ui_AnchorPoint169(&x2, &y2, anchor);
    if (roster_HasSabre(id)) {
        int32_t percent = 0, level = 0;
        // The percentage comes back first and the level second, while the lines print the level
        // above the skill.
        roster_GetCharacterProgress(id, &percent, &level);
        ui_PrintScaled169(11, 255, 0, math_TruncF(x), math_TruncF(y1), 1.5f, 0, "%s %02d", front_Text(224), level);
        ui_PrintScaled169(11, 255, 0, math_TruncF(x2), math_TruncF(y2), 1.5f, 0, "%s %03d", front_Text(225),
                          percent);
    } else {
        ui_PrintScaled169(11, 255, 0, math_TruncF(x), math_TruncF(y1), 1.5f, 0, "%s", front_Text(479));
        ui_PrintScaled169(11, 255, 0, math_TruncF(x2), math_TruncF(y2), 1.5f, 0, "%s", front_Text(480));
    }
}

void ColourHint(int32_t id, float x, float y, int32_t anchor)
{
    // The same test as ColourToggle, so the hint appears just for the ids on which the colour
    // press has an effect.
    if (roster_IsSecondKeshGroup(id))
        Text(front_Text(491), x, y, anchor, 2.25f, 15, 2);
}

// The places of a column of the pair and training pages (anchor 3 for the
// left, 5 for the right).
const CardPlace kColumnCard = {{240.5f, -278.0f, 699.5f, 278.0f},
                               {274.0f, -262.0f, 665.0f, 261.0f},
                               {269.0f, -128.5f, 671.0f, 128.5f}};

// The divider, both top-bar halves and the two column titles.
void PairTop(int32_t rightTitle)
{
    Rect(kDivider, -4.0f, -289.5f, 4.0f, 289.5f, 4);
    // One half of the bar is drawn twice with the same numbers; anchors 0 and 2 put it at the left
    // and at the right of the screen.
    Rect(kTwoPlayerTopBar, 19.5f, 0.0f, 920.5f, 81.0f, 0, kWhite, 0.5f);
    Rect(kTwoPlayerTopBar, 19.5f, 0.0f, 920.5f, 81.0f, 2, kWhite, 0.5f);
    Text(front_Text(481), 470.0f, 11.0f, 0, 2.25f, 11, 2);
    Text(front_Text(rightTitle), 470.0f, 11.0f, 2, 2.25f, 11, 2);
}

// Player 1's column of the pair page (left: anchors 3, 0, 6) or player 2's
// (right: 5, 2, 8); the training page takes the left one with its own bar.
void PairColumn(int32_t id, bool right, bool trainingBar)
{
    // Both columns use the same numbers, and the anchors measure them from opposite edges. This
    // works because the card, bar and name are centred on 470.
    const int32_t middle = right ? 5 : 3, top = right ? 2 : 0, bottom = right ? 8 : 6;
    Card(kColumnCard, PortraitImage(id), middle);
    // The training column keeps the plain bar and the 1.75 text size in all languages, matching
    // the level's name bar in the other column.
    const NameBar bar = trainingBar ? NameBar{kNameBar, 227.0f} : LanguageNameBar();
    Rect(bar.image, 470.0f - bar.half, 180.0f, 470.0f + bar.half, 253.0f, top);
    Text(CharacterName(id), 470.0f, 198.0f, top, trainingBar ? 1.75f : NameSize(), 11, 2);
    // The box's contents are not symmetric, so the right column mirrors them about 470 to keep the
    // icon left of the text: 940 - 348 = 592, 940 - 294 = 646 and 940 - 410 = 530.
    const SkillPlace place = {{269.5f, 250.0f, 670.5f, 141.0f},
                              {right ? 592.0f : 294.0f, 232.0f, right ? 646.0f : 348.0f, 182.0f},
                              right ? 530.0f : 410.0f};
    Skill(id, place, bottom);
}

const char* HintExit()
{
    // Asked on each draw, so the hint follows a change between keyboard and pad at once.
    return front_Text(pad_UsingKeyboard() ? 476 : 239);
}

const char* HintSelect()
{
    return front_Text(pad_UsingKeyboard() ? 475 : 241);
}

} // namespace

// ---------------------------------------------------------------------------

void front_DrawSelectPageOne(int32_t id, int32_t final)
{
    // Masked because the value goes on as a list number, which is 0 or 1.
    const int32_t list = SelectList[0] & 1;
    if (!InPlay())
        ui_DrawBackdrop(kBackdrop);
    front_DrawSelectBackHints();
    // The leaving frame takes no more steps, so it shows no arrows.
    if (!final)
        Arrows(front_Input.press[0], -250.0f, 250.0f, 4);
    ColourHint(id, 0.0f, 100.0f, 7);
    // The same condition under which front_SelectStoryOne lets the list be switched.
    if (game_Record.NewGamePlusFlag) {
        ListGlyph(0, 1, -350.0f, 4);
        ListGlyph(0, 0, 350.0f, 4);
        ListLabels(list, -300.0f, 0, 300.0f, 1, 4);
    }
    const CardPlace centre = {{-230.0f, -278.0f, 229.0f, 278.0f},
                              {-196.0f, -262.0f, 195.0f, 261.0f},
                              {-201.0f, -128.5f, 201.0f, 128.5f}};
    Card(centre, PortraitImage(id), 4);
    // The neighbours in the current list; the search wraps within 0..79.
    const int32_t previous = front_StepSelectable(list, id, -1);
    // When the list admits no other id, the search returns id itself and both side cards repeat
    // the centre one.
    const int32_t next = front_StepSelectable(list, id, 1);
    const CardPlace left = {{-740.0f, -200.0f, -372.8f, 244.8f},
                            {-713.0f, -188.0f, -400.2f, 230.4f},
                            {-717.0f, -80.0f, -395.4f, 125.6f}};
    const CardPlace rightCard = {{372.8f, -200.0f, 740.0f, 244.8f},
                                 {399.4f, -188.0f, 713.0f, 231.2f},
                                 {395.4f, -80.0f, 717.0f, 125.6f}};
    // The side cards are faded by lowering only the top byte of the colour: c8 for the frame, 6e
    // for the picture, 82 for the bars.
    Card(left, PortraitImage(previous), 4, 0xc8ffffffu, 0x6effffffu, 0x82ffffffu);
    Card(rightCard, PortraitImage(next), 4, 0xc8ffffffu, 0x6effffffu, 0x82ffffffu);
    Rect(kSingleTopBar, -645.5f, 0.0f, 645.5f, 81.0f, 1);
    const NameBar bar = LanguageNameBar();
    Rect(bar.image, -bar.half, 180.0f, bar.half, 253.0f, 1);
    Text(CharacterName(id), 0.0f, 198.0f, 1, NameSize(), 11, 2);
    Text(front_Text(481), 0.0f, 11.0f, 1, 2.25f, 11, 2);
    const SkillPlace place = {{-200.5f, 250.0f, 200.5f, 141.0f}, {-176.0f, 232.0f, -122.0f, 182.0f}, -60.0f};
    Skill(id, place, 7);
}

// The ids are the ones PairFlow held when the frame began, while SelectConfirm is read here and
// already includes this frame's confirms.
void front_DrawSelectPagePair(int32_t id1, int32_t id2, uint32_t presses1, uint32_t presses2, int32_t versus)
{
    const GameRecord& g = game_Record;
    if (!InPlay())
        ui_DrawBackdrop(kBackdrop);
    if (!(SelectConfirm & 1))
        Arrows(presses1, 230.0f, 710.0f, 3);
    // With one player, the opponent's arrows wait until player 1 has confirmed, as the turn itself
    // does in PairFlow.
    if (!(SelectConfirm & 2) && ((SelectConfirm & 1) || g.PlayerCount != 1))
        Arrows(presses2, 710.0f, 230.0f, 5);
    ColourHint(id1, 460.0f, 100.0f, 6);
    // Raised only around player 2's hint and lowered straight after, so that the texts that follow
    // are not printed with it set.
    Player2PromptFlag = 1;
    ColourHint(id2, 480.0f, 100.0f, 8);
    Player2PromptFlag = 0;
    PairTop(482);
    if (g.NewGamePlusFlag || versus) {
        ListGlyph(0, 1, 120.0f, 3);
        ListGlyph(0, 0, 820.0f, 3);
        ListLabels(SelectList[0] & 1, 170.0f, 0, 770.0f, 1, 3);
        // With one player this is 0, so the right column shows player 1's glyphs, whose pad makes
        // both choices; with two it is 1.
        const int32_t second = g.PlayerCount - 1;
        // The entries are swapped against the left column because anchor 5 measures from the
        // right: entry 1 at 820 still stands on the left side.
        ListGlyph(second, 0, 120.0f, 5);
        ListGlyph(second, 1, 820.0f, 5);
        ListLabels(SelectList[1] & 1, 770.0f, 0, 170.0f, 1, 5);
    }
    PairColumn(id1, false, false);
    PairColumn(id2, true, false);
}

// The left column is the character and the right one the training level. The arrows sit on the
// left until bit 0 of SelectConfirm is set, then move to the right until bit 1 is.
void front_DrawTrainingPage(int32_t id)
{
    const uint32_t presses = front_Input.press[0];
    if (!InPlay())
        ui_DrawBackdrop(kBackdrop);
    front_DrawSelectBackHints();
    if (!(SelectConfirm & 1))
        Arrows(presses, 230.0f, 710.0f, 3);
    ColourHint(id, 0.0f, 100.0f, 7);
    PairColumn(id, false, true);
    if ((SelectConfirm & 1) && !(SelectConfirm & 2))
        Arrows(presses, 710.0f, 230.0f, 5);
    PairTop(483);
    // Outside 1 to 7 the card is drawn without a picture and the bar without a name, so no other
    // image or text is picked by mistake.
    const bool known = TrainingChoice >= 1 && TrainingChoice <= 7;
    Card(kColumnCard, known ? kTrainingImage + TrainingChoice : -1, 5);
    Rect(kNameBar, 243.0f, 180.0f, 697.0f, 253.0f, 2);
    if (known)
        Text(front_Text(kTrainingNameText + TrainingChoice), 470.0f, 198.0f, 2, 1.75f, 11, 2);
}

void front_DrawSelectBackHints()
{
    // Nothing is drawn while disconnected, when the presses named by the hints are not what is
    // being waited for.
    if (front_Disconnected())
        return;
    Text(HintExit(), 100.0f, 100.0f, 6, 2.25f, 15, 0);
    Text(HintSelect(), 100.0f, 100.0f, 8, 2.25f, 15, 1);
}

void front_DrawDisconnectNotice()
{
    dbgtext_ClipOff();
    // The notice ends itself: the first draw after the connection is back pops the top screen.
    // front_SelectPair calls it only while disconnected, so that path does not pop.
    if (!front_Disconnected()) {
        front_PopScreen();
        return;
    }
    // The notice sits 100 higher during play. The box starts 35 above the text, so it runs from
    // 300 to 672.4 in play and from 400 to 772.4 otherwise.
    const float y = InPlay() ? 335.0f : 435.0f;
    float tx = LanguageIndex == 6 ? -492.5f : -475.0f, ty = y;
    ui_AnchorPoint169(&tx, &ty, 1);
    ui_PrintScaled169Ex(15, 255, 0, math_TruncF(tx), math_TruncF(ty), 2.5f, 0, 0.95f, "%s", front_Text(494));
    float x0 = -525.0f, y0 = y - 35.0f, x1 = 525.0f, y1 = y - 35.0f + 372.4f;
    ui_AnchorPoint169(&x0, &y0, 1);
    ui_AnchorPoint169(&x1, &y1, 1);
    const ScreenRect r{math_TruncF(x0), math_TruncF(y0), math_TruncF(x1), math_TruncF(y1)};
    // Stored even when the box image is missing; front_CopyNoticeRect reads it from here.
    front_Menu.windowRect = r;
    front_Menu.windowKind = -1;
    if (FrontImageTable[kNoticeBox])
        host_DrawMaterialRect(FrontImageTable[kNoticeBox], &r, nullptr, kWhite, 0.99f);
}

// ---------------------------------------------------------------------------
// Older drawings that nothing calls.

ScreenRect front_NoticeRectCopy = {};

void front_CopyNoticeRect()
{
    // Takes whatever rectangle front_Menu holds at the time, so the notice has to be drawn first.
    front_NoticeRectCopy = front_Menu.windowRect;
}

void front_DrawHintsLeft()
{
    Text(HintExit(), 75.0f, 100.0f, 6, 2.25f, 15, 0);
    Text(HintSelect(), 75.0f, 175.0f, 6, 2.25f, 15, 0);
}

void front_DrawOldArrows(uint32_t presses, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Sprite 407 stands for a pressed arrow and 408 for one at rest.
    const int32_t left = presses & FRONT_LEFT ? 407 : 408;
    const int32_t right = presses & FRONT_RIGHT ? 407 : 408;
    ui_DrawSpritePolygon(left, (float)x1, (float)y1, 50.0f, 50.0f, 0x8000, 128, 128, 128, 0);
    ui_DrawSpritePolygon(right, (float)x2, (float)y2, 50.0f, 50.0f, 0x8000, 128, 128, 128, 'H');
}

void front_DrawSelectPairOld(int32_t id1, int32_t id2)
{
    front_DrawHintsLeft();
    // Takes left and right out of a confirmed player's presses, so his arrows stay at rest. The
    // presses are read from front_Input because DrawPairOld drops the ones it is given.
    const uint32_t masks[2] = {SelectConfirm & 1 ? ~(FRONT_LEFT | FRONT_RIGHT) : ~0u,
                               SelectConfirm & 2 ? ~(FRONT_LEFT | FRONT_RIGHT) : ~0u};
    const float points[2][4] = {{-360.0f, -200.0f, -285.0f, -200.0f}, {235.0f, 140.0f, 310.0f, 140.0f}};
    const int32_t ids[2] = {id1, id2};
    for (int32_t p = 0; p < 2; ++p) {
        float ax = points[p][0], ay = points[p][1], bx = points[p][2], by = points[p][3];
        ui_AnchorPoint169(&ax, &ay, 4);
        ui_AnchorPoint169(&bx, &by, 4);
        front_DrawOldArrows(front_Input.press[p] & masks[p], math_TruncF(ax), math_TruncF(ay), math_TruncF(bx),
                            math_TruncF(by));
        const char* name = nullptr;
        int32_t sprite = -1;
        // Only playable enemies have a sprite here. ax and ay are already screen positions, so the
        // 60 below them has to be scaled by hand.
        if (front_PlayableEnemyName(&name, &sprite, ids[p]))
            ui_DrawSprite(sprite, ax, ay + 60.0f * UiScale169, 0.0f, 0.0f, 0x8000, 128, 128, 128);
    }
    Text(CharacterName(id1), 605.0f, 100.0f, 0, 3.0f, 15, 0);
    Text(CharacterName(id2), 605.0f, 155.0f, 8, 3.0f, 15, 0);
    Text(front_Text(237), 0.0f, 248.0f, 1, 2.25f, 15, 2);
    Text(front_Text(238), 0.0f, 288.0f, 7, 2.25f, 15, 2);
}

namespace {

// The console panels' lines at fixed console pixels.
void OldPanel(int32_t player, int32_t x, int32_t y)
{
    // The mask keeps the index within the two players.
    const int32_t id = game_Record.PlayerCharacter[player & 1];
    int32_t percent = 0, level = 0;
    roster_GetCharacterProgress(id, &percent, &level);
    ui_Print(11, 0, x, y, 0, "%s", CharacterName(id));
    ui_Print(11, 0, x, y + 16, 0, "Level : %d", level);
    ui_Print(11, 0, x, y + 32, 0, "Skill : %d", percent);
}

} // namespace

void front_DrawLevelSelectPanel()
{
    // Shows player 1 only.
    OldPanel(0, 40, 160);
}

void front_DrawPlayerPanels()
{
    ui_Print(11, 0, 40, 40, 0, "player1");
    OldPanel(0, 40, 60);
    ui_Print(11, 0, 300, 40, 0, "player2");
    OldPanel(1, 300, 60);
}

// The sliding panel of a player: in by 9 a step while shown, out by 9 while
// not; its bar grows by 36 a frame up to 291.
PanelSlide front_PanelSlide = {};

void front_DrawPanelSlide(int32_t player, int32_t shown, int32_t title)
{
    // Each call moves the panel one step, so it should be called once a frame for each player.
    const int32_t p = player & 1;
    int32_t& offset = front_PanelSlide.offset[p];
    int32_t& bar = front_PanelSlide.bar[p];
    // From 291 the offset falls by 9 to 3 and then to 0, 33 calls in all; going out it passes 288
    // and stops at 291.
    offset = shown ? (offset > 9 ? offset - 9 : 0) : (offset < 282 ? offset + 9 : 291);
    // Reaches 291 on the ninth call (8 x 36 = 288, then capped) and drops to 0 at once when the
    // panel is hidden.
    bar = shown ? (bar + 36 < 291 ? bar + 36 : 291) : 0;
    // Player 0's panel slides between -251 and 40.
    const int32_t x = 40 + 300 * p - offset;
    ui_DrawSprite(156, (float)x, 150.0f, (float)bar, 4.0f, 0x8000, 128, 128, 128);
    const int32_t id = game_Record.PlayerCharacter[p];
    int32_t percent = 0, level = 0;
    roster_GetCharacterProgress(id, &percent, &level);
    ui_Print(11, 0, x, 100, 0, "%s", front_Text(title));
    ui_Print(11, 0, x, 120, 0, "%s", CharacterName(id));
    ui_Print(11, 0, x, 160, 0, "%s%02d", front_Text(224), level);
    ui_Print(11, 0, x, 176, 0, "%s%03d", front_Text(225), percent);
}

// ---------------------------------------------------------------------------

void front_DrawSelectMarkers(const ActorRecord* actor)
{
    if (!actor || !actor->object || front_TopScreen() != 7)
        return;
    const ObjectRecord& o = *actor->object;
    // The point is taken 32 away from the actor's own y, and wrapped to 16 bits because the
    // positions are held in that size.
    const FixedVec3 at{o.shortPosition[0], wrap_To16(o.shortPosition[1] - 32), o.shortPosition[2], 0};
    ScreenMarker m{};
    level_ProjectPoint(&at, &m);
    // t goes up every second frame, so a pulse lasts 32 frames.
    const int32_t t = (front_Input.frameCounter / 2) % 16;
    // The level rises from 44 at t = 0 to 108 at t = 8, goes on with 92 at t = 9 and is back at 44
    // at t = 15.
    const int32_t pulse = (t > 8 ? 15 - t : t) * 8 + 44;
    for (int32_t player = 0; player < 2; ++player) {
        // The remainder keeps the position inside RosterOrder. An actor matches when its type is
        // the character's id plus 80.
        const int32_t id = RosterOrder[front_RosterPosition[player] % ROSTER_ORDER_COUNT];
        if (actor->type != id + 80)
            continue;
        // A player whose bit is set in front_PlayerLock gets a steady level of 0 instead of the
        // pulse.
        const int32_t level = front_PlayerLock & (1 << player) ? 0 : pulse;
        // Player 2's marker is 60 lower, so both can be seen when the two players point at the
        // same actor.
        const float y = (float)m.y + 60.0f * (float)player;
        ui_DrawSprite(225 + player, (float)m.x, y, 0.0f, 0.0f, 0x8100, level, level, level);
        ui_DrawSprite(224, (float)m.x, y - 30.0f, 0.0f, 0.0f, 0x8100, level, level, level);
    }
}
