// The controls screens 35 and 36: which button does what under each player's
// control type, drawn from the players' glyph sets.
#include "frontend/front_assets.h"

#include "frontend/front.h"
#include "frontend/lang.h"
#include "frontend/menu.h"
#include "frontend/screens.h"
#include "frontend/ui.h"
#include "game.h"
#include "host/pad.h"
#include "host/save.h"
#include "host/texture.h"
#include "maths.h"
#include "wHook.h"

int32_t front_ControlsPlayer = 0;

namespace {

constexpr int32_t kRows = 7;
// Glyph entries per row; in the secondary tables entry 6 is the modifier
// that rows 2 to 5 show before their second glyph.
constexpr uint8_t kPrimary[2][kRows] = {{0, 1, 2, 3, 4, 5, 6}, {0, 1, 3, 5, 4, 2, 6}};
constexpr uint8_t kSecondary[2][kRows] = {{1, 0, 2, 5, 3, 4, 1}, {1, 0, 3, 2, 5, 4, 7}};
constexpr int16_t kFirstLabel[kRows] = {249, 250, 245, 299, 300, 301, 469};
constexpr int16_t kSecondLabel[kRows - 1] = {250, 249, 465, 466, 467, 468};
constexpr int32_t kDrawnRows[] = {0, 2, 3, 4, 5, 6};
constexpr float kFirstRowTop = 130.0f;
constexpr float kRowStep = 46.0f;
constexpr float kGlyphScale = 0.3f;
constexpr uint32_t kGlyphColour = 0xffe1e1e1u;
constexpr float kLabelSize = 1.75f;
constexpr int32_t kLabelColour = 11;

// Placements by language: gauge x of both players, gauge y, and the x of
// the action, second and combination glyphs.
struct Placement {
    int16_t gaugeX[2], gaugeY, action, second, combination;
};
constexpr Placement kPlacements[6] = {
    {{520, 1420}, 510, -310, 25, 104},  // 0 and 6
    {{650, 1550}, 515, -390, -15, 64},
    {{610, 1510}, 515, -390, -15, 64},
    {{550, 1450}, 512, -310, 5, 84},
    {{580, 1480}, 515, -410, -35, 44},
    {{600, 1500}, 515, -420, -55, 29},
};

const char* Text(int32_t n)
{
    const char* t = TextTable[n];
    return t ? t : "";
}

// A text at an anchor-4 point of the 16:9 area.
void PrintAt(int32_t text, float x, float y, int32_t anchor, float size)
{
    ui_AnchorPoint169(&x, &y, anchor);
    ui_PrintScaled169(kLabelColour, 255, 2, math_TruncF(x), math_TruncF(y), size, 0, "%s", Text(text));
}

void Picture(MaterialHandle m, float x0, float y0, float x1, float y1)
{
    ui_AnchorPoint169(&x0, &y0, 4);
    ui_AnchorPoint169(&x1, &y1, 4);
    if (!m)
        return;
    const ScreenRect r{math_TruncF(x0), math_TruncF(y0), math_TruncF(x1), math_TruncF(y1)};
    host_DrawMaterialRect(m, &r, nullptr, kGlyphColour, 0.0f);
}

// A glyph at 0.3 of its image size, centred on x, from the row's top down;
// answers its left edge in pixels (the centre for a missing picture).
float Glyph(MaterialHandle m, float centre, float top)
{
    const float w = m ? (float)m->width : 0.0f, h = m ? (float)m->height : 0.0f;
    float x0 = centre - w * kGlyphScale * 0.5f, y0 = top;
    float x1 = centre + w * kGlyphScale * 0.5f, y1 = top + h * kGlyphScale;
    ui_AnchorPoint169(&x0, &y0, 4);
    ui_AnchorPoint169(&x1, &y1, 4);
    if (m) {
        const ScreenRect r{math_TruncF(x0), math_TruncF(y0), math_TruncF(x1), math_TruncF(y1)};
        host_DrawMaterialRect(m, &r, nullptr, kGlyphColour, 0.0f);
    }
    return x0;
}

// The text left-aligned at a pixel x and the row's top.
void Label(int32_t text, float x, float top)
{
    float px = 0.0f, py = top;
    ui_AnchorPoint169(&px, &py, 4);
    ui_PrintScaled169(kLabelColour, 255, 0, math_TruncF(x), math_TruncF(py), kLabelSize, 0, "%s", Text(text));
}

// The rows of one player: side -1 is player 1 on the left, +1 player 2.
void Rows(const MaterialHandle* set, int32_t type, int32_t side, bool keyboard, const Placement& p,
          int32_t language)
{
    const float S = UiScale169;
    const float shift = 450.0f * (float)side;
    float top = kFirstRowTop;
    for (int32_t r : kDrawnRows) {
        const float left = Glyph(set[kPrimary[type][r]], (float)p.action + shift, top);
        Label(kFirstLabel[r], left + 65.0f * S, top);
        if (r < 6) {
            const float column = (float)p.second + shift;
            float first = 0.0f;
            if (r == 0) {
                first = Glyph(set[kSecondary[type][0]], column, top);
            } else if (keyboard) {
                first = Glyph(front_KeyImages[r - 2], column, top);
            } else {
                const MaterialHandle modifier = set[kSecondary[type][6]];
                first = Glyph(modifier, column, top);
                const float w = modifier ? (float)modifier->width * kGlyphScale * S : 0.0f;
                float py = top;
                float px = 0.0f;
                ui_AnchorPoint169(&px, &py, 4);
                ui_PrintScaled169(kLabelColour, 255, 0, math_TruncF(first + w + 12.0f * S),
                                  math_TruncF(py + 8.0f * S), kLabelSize, 0, "+");
                Glyph(set[kSecondary[type][r]], (float)p.combination + shift, top);
            }
            float labelTop = top;
            if (language == 5 && r == 3)
                labelTop -= 1.0f;
            else if (language == 5 && r == 5)
                labelTop += 5.0f;
            Label(kSecondLabel[r], first + (keyboard ? 65.0f : 150.0f) * S, labelTop);
        }
        top += kRowStep;
    }
}

} // namespace

void front_DrawControlsScreen()
{
    MaterialHandle one[GLYPH_SET_SIZE], two[GLYPH_SET_SIZE];
    front_GetGlyphSet(0, one);
    front_GetGlyphSet(1, two);
    front_RunScript(front_ScriptControlsFrame);

    const bool keyboard = pad_UsingKeyboard() != 0;
    PrintAt(237, -450.0f, -470.0f, 4, 2.25f);
    PrintAt(242, 0.0f, 100.0f, 1, 3.0f);
    Picture(one[GLYPH_DEVICE], -621.0f, -390.0f, -279.0f, -158.0f);
    front_RunScreenScript(keyboard ? front_ScriptControlsNoRows : front_ScriptControls1);

    const bool second = game_Record.PlayerCount == 2 && (pad_State.deviceBits & 2);
    if (second) {
        PrintAt(238, 450.0f, -470.0f, 4, 2.25f);
        Picture(two[GLYPH_DEVICE], 279.0f, -390.0f, 621.0f, -158.0f);
        front_RunScreenScript(front_ScriptControls2);
    }

    const int32_t language = save_Options.language;
    const Placement& p = kPlacements[language >= 1 && language <= 5 ? language : 0];
    if (!keyboard) {
        front_DrawGauge(0.225f, 0.225f, p.gaugeX[0], p.gaugeY, save_Options.stickInner[0], 8.0f);
        front_DrawGauge(0.225f, 0.225f, p.gaugeX[0], p.gaugeY + 45, save_Options.stickOuter[0], 8.0f);
        if (second) {
            front_DrawGauge(0.225f, 0.225f, p.gaugeX[1], p.gaugeY, save_Options.stickInner[1], 8.0f);
            front_DrawGauge(0.225f, 0.225f, p.gaugeX[1], p.gaugeY + 45, save_Options.stickOuter[1], 8.0f);
        }
    }

    const int32_t typeOne = save_Options.controlScheme[0] == 1 && !keyboard ? 1 : 0;
    Rows(one, typeOne, -1, keyboard, p, language);
    if (second)
        Rows(two, save_Options.controlScheme[1] == 1 ? 1 : 0, 1, false, p, language);
}
