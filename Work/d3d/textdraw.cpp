/*
 * Turns UTF-16 text into draw calls in two ways and drives the SDL overlay renderer of the device
 * record. Rectangle text goes from the host functions to the application's methods, where
 * text_ChooseFont settles one font and line top for the whole string and text_LayoutInRect walks
 * the characters, handing glyph sprites and button glyphs to a TextSink. DrawTextAt makes the same
 * font choice but builds its own quads and knows no escapes. Both ways draw nothing while the
 * application has no font atlas.
 */
#include "d3d/textdraw.h"

#include "frontend/fontatlas.h"
#include "frontend/front.h"
#include "frontend/lang.h"
#include "host/dbgtext.h"
#include "host/texture.h"
#include "host/texture2d.h"
#include "maths.h"
#include "wHook.h"

#include <SDL.h>

#include <algorithm>

namespace {

constexpr float kPromptScale = 0.35f;

// The controller glyph and alpha of a single-character escape, or -1.
int32_t SingleEscapeGlyph(char16_t c)
{
    // These are ordinary Unicode characters, so rectangle text can never show them as themselves:
    // a euro sign (0x20AC) becomes button glyph 2.
    switch (c) {
    case 0x2021: return 3;
    case 0x20AC: return 2;
    case 0x0192: return 4;
    case 0x2020: return 5;
    case 0x0160: return 7;
    case 0x017D: return 9;
    default: return -1;
    }
}

// The glyph of a bracket escape's letter (alpha 255 upper case, 128 lower
// case), or -1.
int32_t BracketEscapeGlyph(char16_t c, int32_t* alpha)
{
    *alpha = 255;
    // A lower-case letter sets the alpha and falls into its upper-case twin: 'a' gives glyph 3 at
    // 128, 'A' glyph 3 at 255.
    switch (c) {
    case u'a': *alpha = 128; [[fallthrough]];
    case u'A': return 3;
    case u'b': *alpha = 128; [[fallthrough]];
    case u'B': return 2;
    case u'x': *alpha = 128; [[fallthrough]];
    case u'X': return 4;
    case u'y': *alpha = 128; [[fallthrough]];
    case u'Y': return 5;
    case u'f': *alpha = 128; [[fallthrough]];
    case u'F': return 7;
    default: return -1;
    }
}

// The clip rectangle of the debug text while it is enabled, else none.
ScreenRect TextScissor(bool* enabled)
{
    *enabled = DebugClipRect.enabled != 0;
    if (!*enabled)
        return ScreenRect{-1, -1, -1, -1};
    return ScreenRect{math_TruncF(DebugClipRect.left), math_TruncF(DebugClipRect.top),
                      math_TruncF(DebugClipRect.right), math_TruncF(DebugClipRect.bottom)};
}

// A null text becomes an empty one, which the layout loops pass over; building a string from a
// null pointer is undefined.
std::u16string Copy(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string();
}

// The cast is unchecked, so the host text functions need host_Application to be set and to point
// at a nu_perol.
nu_perol* App()
{
    return static_cast<nu_perol*>(host_Application);
}

// The application's sink: glyphs to the sprite queue, button glyphs to the
// front end.
class QueueSink final : public TextSink {
public:
    QueueSink(CD3DApplication* app, bool withDepth, float depth) : app_(app), withDepth_(withDepth), depth_(depth) {}
    void Glyph(const SpriteRecord& sprite) override { app_->QueueSprite(sprite); }
    void Prompt(int32_t glyph, float x, float y, int32_t alpha, const ScreenRect& scissor) override
    {
        // The flag decides, not the depth value, so a depth of 0 given to DrawTextInRectEx still
        // reaches the front end as a depth.
        if (withDepth_)
            front_DrawPromptGlyphEx(glyph, kPromptScale, x, y, alpha, 0, scissor, depth_);
        else
            front_DrawPromptGlyph(glyph, kPromptScale, x, y, alpha, 0, scissor);
    }

private:
    CD3DApplication* app_;
    bool withDepth_;
    float depth_;
};

} // namespace

// Asks the primary font for each character and the fallback only when the primary lacks it. The
// line top spans both fonts, but one font is returned for all: with maximum y values 10 and 14
// from the primary and 12 for a last character it lacks, the result is the fallback with line top
// 14. Empty text gives the primary and 0.
TextFontChoice text_ChooseFont(FontAtlas& atlas, const std::u16string& text, int32_t fontType, int32_t pixelSize)
{
    // Each path comes in the shared path buffer: keep copies.
    const char* const primaryPath = lang_GetFontPath(fontType);
    const std::string primary = primaryPath ? primaryPath : "";
    const char* const fallbackPath = lang_GetUiFontPath(fontType);
    const std::string fallback = fallbackPath ? fallbackPath : "";
    TextFontChoice choice{std::string(), 0};
    // The font of the last character asked decides.
    bool lastFallback = false;
    bool found = false;
    for (char16_t c : text) {
        GlyphInfo g = atlas.GetGlyph(primary.c_str(), c, pixelSize);
        lastFallback = !g.present;
        if (!g.present)
            g = atlas.GetGlyph(fallback.c_str(), c, pixelSize);
        if (g.present) {
            // The first glyph found sets the line top outright, so glyphs that all lie below the
            // baseline keep a negative one: -3 and -5 give -3, not 0.
            choice.lineTop = found ? std::max(choice.lineTop, g.entry.maxY) : g.entry.maxY;
            found = true;
        }
    }
    choice.fontPath = lastFallback ? fallback : primary;
    return choice;
}

// Works on its own copy of the text because escapes are padded and blanked in place. The font is
// chosen before that, so the escape characters, too, count towards the font and the line top.
void text_LayoutInRect(FontAtlas& atlas, Texture* atlasTexture, const char16_t* text, const ScreenRect& rect,
                       int32_t fontType, int32_t pixelSize, uint32_t colour, float layerDepth, TextSink& sink)
{
    std::u16string work = Copy(text);
    const TextFontChoice font = text_ChooseFont(atlas, work, fontType, pixelSize);
    const int32_t lineTop = font.lineTop;
    int32_t x = rect.left;
    int32_t y = rect.top;
    bool clipped = false;
    const ScreenRect scissor = TextScissor(&clipped);
    const float promptYOffset = (float)lineTop * 0.5f;

    for (size_t i = 0; i < work.size();) {
        const char16_t c = work[i];
        if (c == u'\n') {
            x = rect.left;
            // A line step is one and a half line tops: 20 gives 30. If no glyph was found the line
            // top is 0 and the lines fall on each other.
            y += math_TruncF((float)lineTop * 1.5f);
            ++i;
            continue;
        }
        const int32_t single = SingleEscapeGlyph(c);
        if (single >= 0) {
            // The index counts from the start of the whole text, not of the line. An escape at
            // index 1 gets two spaces: each is inserted at i, laid out as a normal character on
            // the next round, and pushes the escape one further until it stands at 3.
            if (i < 3) {
                // A button glyph needs three characters of room before it:
                // pad with spaces in front of the escape, so that what came
                // before it is laid out once.
                work.insert(work.begin() + (ptrdiff_t)i, u' ');
                continue;
            }
            sink.Prompt(single, (float)x, (float)math_TruncF((float)y + promptYOffset), 255, scissor);
            // The index moves past this space at once, so it is never laid out and x stays where
            // the button glyph was drawn.
            work[i] = u' ';
            ++i;
            continue;
        }
        // The length test comes first so that a '<' near the end is drawn as a plain character
        // instead of reading past the text.
        if (c == u'<' && i + 2 < work.size() && work[i + 2] == u'>') {
            int32_t alpha = 255;
            const int32_t glyph = BracketEscapeGlyph(work[i + 1], &alpha);
            if (glyph >= 0)
                sink.Prompt(glyph, (float)x, (float)math_TruncF((float)y + promptYOffset), alpha, scissor);
            // An unknown letter is blanked as well, so "<q>" shows nothing. Only the first space
            // is skipped; the other two are laid out on the next rounds and move x by two space
            // advances.
            work[i] = work[i + 1] = work[i + 2] = u' ';
            ++i;
            continue;
        }
        const GlyphInfo g = atlas.GetGlyph(font.fontPath.c_str(), c, pixelSize);
        // A character the chosen font lacks draws nothing and does not move x, even if the other
        // font has it.
        if (g.present) {
            const GlyphEntry& e = g.entry;
            SpriteRecord s{};
            s.texture = atlasTexture;
            s.source = ScreenRect{(int32_t)e.rect.x0, (int32_t)e.rect.y0, (int32_t)e.rect.x1, (int32_t)e.rect.y1};
            s.hasSource = 1;
            // Each glyph starts where the last one's advance ends, its left
            // bearing left out; a negative bearing (the tail of a "j") still
            // reaches back under the glyph before, or "Objective" reads
            // "Ob jective".
            s.destination.left = x + std::min(e.minX, 0);
            // Puts all glyphs of a line on one baseline at y + lineTop: with y 100 and line top
            // 20, a glyph of maximum y 14 starts at 106 and the tallest at 100.
            s.destination.top = y + lineTop - e.maxY;
            s.destination.right = s.destination.left + (int32_t)(e.rect.x1 - e.rect.x0);
            s.destination.bottom = s.destination.top + (int32_t)(e.rect.y1 - e.rect.y0);
            // Takes the bytes from the lowest up, red first: 0xFF0080FF gives 1.0, 0.502, 0.0 and
            // alpha 1.0.
            for (int k = 0; k < 4; ++k)
                s.colour[k] = (float)((colour >> (8 * k)) & 0xFFu) / 255.0f;
            s.layerDepth = layerDepth;
            if (clipped) {
                s.scissor = scissor;
                s.hasScissor = 1;
            }
            s.samplerMode = 0;
            sink.Glyph(s);
            // A positive bearing was not drawn, so it comes off the advance: bearing 2 and advance
            // 12 move x by 10. A negative bearing leaves the full 12.
            x += e.advance - std::max(e.minX, 0);
        }
        ++i;
    }
}

// ---------------------------------------------------------------------------
// The application's text operations

void nu_perol::DrawTextInRect(const char16_t* text, ScreenRect rect, int32_t fontType, int32_t pixelSize,
                              uint32_t colour)
{
    if (!fontAtlas)
        return;
    QueueSink sink(this, false, 0.0f);
    text_LayoutInRect(*fontAtlas, fontAtlas->texture, text, rect, fontType, pixelSize, colour, 0.0f, sink);
}

void nu_perol::DrawTextInRectEx(const char16_t* text, ScreenRect rect, int32_t fontType, int32_t pixelSize,
                                uint32_t colour, float layerDepth)
{
    if (!fontAtlas)
        return;
    QueueSink sink(this, true, layerDepth);
    // The layer depth goes both to the sink, for button glyphs, and to the layout, for sprites;
    // the two must stay equal or a line's parts would sort apart.
    text_LayoutInRect(*fontAtlas, fontAtlas->texture, text, rect, fontType, pixelSize, colour, layerDepth, sink);
}

void nu_perol::DrawTextAt(const char16_t* text, float x, float y, float z, int32_t fontType, int32_t pixelSize,
                          uint32_t colour)
{
    if (!fontAtlas)
        return;
    // Glyphs are asked for at this one size and scaled by g, so a pixel size of 25 draws them at
    // half size.
    constexpr int32_t kAtlasSize = 50;
    const std::u16string work = Copy(text);
    const float g = (float)pixelSize / (float)kAtlasSize;
    const TextFontChoice font = text_ChooseFont(*fontAtlas, work, fontType, kAtlasSize);
    const float lineHeight = (float)font.lineTop * g;
    const Texture* atlasTexture = fontAtlas->texture;
    // The texture's own size is preferred, and the atlas's size stands in when there is no texture
    // or its size is 0, which would break the divisions below.
    const float W = atlasTexture && atlasTexture->width ? (float)atlasTexture->width : (float)fontAtlas->width;
    const float H = atlasTexture && atlasTexture->height ? (float)atlasTexture->height : (float)fontAtlas->height;
    const float startX = x;
    for (char16_t c : work) {
        if (c == u'\n') {
            x = startX;
            y += lineHeight * 1.5f;
            continue;
        }
        const GlyphInfo glyph = fontAtlas->GetGlyph(font.fontPath.c_str(), c, kAtlasSize);
        if (!glyph.present)
            continue;
        const GlyphRect& r = glyph.entry.rect;
        const float w = (float)(r.x1 - r.x0) * g;
        const float h = (float)(r.y1 - r.y0) * g;
        // Centres each glyph in the line height instead of using a baseline: height 12 in a line
        // of 20 starts 4 further on. A glyph taller than the line gets a negative offset.
        const float o = (lineHeight - h) * 0.5f;
        const float u0 = (float)r.x0 / W, u1 = (float)r.x1 / W;
        const float v0 = (float)r.y0 / H, v1 = (float)r.y1 / H;
        BeginPrimitive(4, host_FontAtlasMaterial);
        // The corners run in a zigzag, left then right on one edge and again on the other, not
        // round the outline; position and u, v must keep the same order.
        SetVertex(0, x, y + o, z, colour, u0, v0);
        SetVertex(1, x + w, y + o, z, colour, u1, v0);
        SetVertex(2, x, y + o + h, z, colour, u0, v1);
        SetVertex(3, x + w, y + o + h, z, colour, u1, v1);
        FlushPrimitive3D();
        // The font's advance is not used: the step is the drawn width plus two atlas pixels, so at
        // half size a glyph 30 wide moves x by 15 + 1.
        x += w + 2.0f * g;
    }
}

// ---------------------------------------------------------------------------
// Host functions of the text and the 2D overlay layer

void host_DrawTextInRect(const char16_t* text, ScreenRect rect, int32_t fontType, int32_t pixelSize, uint32_t colour)
{
    App()->DrawTextInRect(text, rect, fontType, pixelSize, colour);
}

void host_DrawTextInRectEx(const char16_t* text, ScreenRect rect, int32_t fontType, int32_t pixelSize,
                           uint32_t colour, float layerDepth)
{
    App()->DrawTextInRectEx(text, rect, fontType, pixelSize, colour, layerDepth);
}

void host_DrawTextAt(const char16_t* text, float x, float y, float z, int32_t fontType, int32_t pixelSize,
                     uint32_t colour)
{
    App()->DrawTextAt(text, x, y, z, fontType, pixelSize, colour);
}

namespace {

SDL_Renderer* OverlayRenderer()
{
    DeviceRecord* record = host_Application ? host_Application->deviceRecord : nullptr;
    return record ? record->sdlRenderer : nullptr;
}

} // namespace

int32_t host_ResetClipRect()
{
    SDL_Renderer* r = OverlayRenderer();
    // A null rectangle turns SDL's clipping off. The -1 without a renderer matches SDL's own
    // negative error answers.
    return r ? SDL_RenderSetClipRect(r, nullptr) : -1;
}

int32_t host_SetClipRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    SDL_Renderer* r = OverlayRenderer();
    const SDL_Rect clip{x, y, width, height};
    return r ? SDL_RenderSetClipRect(r, &clip) : -1;
}

// Takes ownership of the surface: it is freed on every path, even when there is no renderer, so
// the caller must not use it afterwards.
void host_DrawSurface(int32_t x, int32_t y, int32_t width, int32_t height, SDL_Surface* surface)
{
    SDL_Renderer* r = OverlayRenderer();
    if (r && surface) {
        if (SDL_Texture* t = SDL_CreateTextureFromSurface(r, surface)) {
            const SDL_Rect dst{x, y, width, height};
            SDL_RenderCopy(r, t, nullptr, &dst);
            host_Application->deviceRecord->overlayBlack = false;
            SDL_DestroyTexture(t);
        }
    }
    SDL_FreeSurface(surface);
}

void host_DrawTextureSdl(MaterialHandle, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                         uint8_t, uint8_t, uint8_t, uint8_t)
{
    SDL_Renderer* r = OverlayRenderer();
    if (!r)
        return;
    // Lifting the clip is the only effect of this call, so a rectangle set earlier with
    // host_SetClipRect is gone after it.
    SDL_RenderSetClipRect(r, nullptr);
    // The textures of the material table live on the GPU only; none has an
    // SDL texture of the overlay renderer to copy.
}

void host_AckLanguageChanged()
{
    host_LanguageChanged = 0;
    font_Nop();
}
