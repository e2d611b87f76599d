// Text layout of the application class: rectangle text as glyph sprites with
// controller-button escapes, and 3D text as glyph quads.
#pragma once

#include "d3d/d3dapp.h"

#include <cstdint>
#include <string>

class FontAtlas;

// Where the rectangle layout puts what it draws.
class TextSink {
public:
    virtual ~TextSink() = default;
    virtual void Glyph(const SpriteRecord& sprite) = 0;
    // A button glyph of the controller glyph set, centred at x.
    virtual void Prompt(int32_t glyph, float x, float y, int32_t alpha, const ScreenRect& scissor) = 0;
};

// The font of a whole layout: the primary font of the type, or its fallback
// when the last character was found only there; the line top is the largest
// maximum y of the glyphs found (0 when none).
struct TextFontChoice {
    std::string fontPath;
    int32_t lineTop;
};
TextFontChoice text_ChooseFont(FontAtlas& atlas, const std::u16string& text, int32_t fontType, int32_t pixelSize);

// Lays the text out from the rectangle's left and top (right and bottom are
// not used; lines are neither wrapped nor cut). Colour 0xAABBGGRR.
void text_LayoutInRect(FontAtlas& atlas, Texture* atlasTexture, const char16_t* text, const ScreenRect& rect,
                       int32_t fontType, int32_t pixelSize, uint32_t colour, float layerDepth, TextSink& sink);
