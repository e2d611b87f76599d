// The UI text printers: format, convert to UTF-16, measure with the
// language's TrueType font, align and hand to the host text drawing; the
// sprite-font print over the debug text; the console-era bitmap font.
#include "frontend/ui.h"
#include "frontend/ui_testing.h"

#include "d3d/textdraw.h"
#include "frontend/fontatlas.h"
#include "frontend/lang.h"
#include "host/dbgtext.h"
#include "host/save.h"
#include "maths.h"
#include "wHook.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

// Prints UI text in three ways. The TrueType prints go through RunPrint: format into a fixed
// buffer, convert to UTF-16, measure, shift x for alignment, then hand to the host or the
// recorder. The sprite-font prints share the formatting and draw through the debug text, and the
// bitmap prints draw one UI sprite per character. Opened fonts, the current font and the glyph
// metrics are kept between calls, so a change of language needs ui_ResetFont and
// ui_ClearTextMetrics before the next print. Colour indices refer to this table, whose words have
// red in the low byte.
const uint32_t UiColourTable[UI_COLOUR_COUNT] = {
    0xff4060e0, 0xff000080, 0xff80a080, 0xff008000, 0xffe08080, 0xff800000, 0xff80e0e0, 0xffe080d0, 0xffe0e000,
    0xff303030, 0xff606060, 0xfff0f0f0, 0xff3f61bf, 0xfff0f030, 0xffa5f5a5, 0xffc0c0c0, 0xffe09093,
};

int32_t UiFontType = 0;
// Borrowed from gFontSlots and not owned; the slots close it.
TTF_Font* UiCurrentFont = nullptr;
UiTextRecorder ui_TextRecorder = nullptr;

namespace {

constexpr int32_t kBaseSize = 24;
constexpr size_t kPrintBuffer = 512;
constexpr size_t kSmallBuffer = 256;

void PrintFontError(const char* format)
{
    std::printf(format, TTF_GetError());
}

// Formats with the output cut to the buffer; a cut never leaves half a
// UTF-8 character behind, which would turn the whole text into "ERROR".
// A format that is one integer alone ("%d", "%7d", "%07d"), as the HUD's
// scores and counters print every frame, without the library's formatter:
// the same characters. False, with the arguments untouched, for any other.
bool FormatInteger(char* buffer, size_t size, const char* format, va_list args)
{
    if (!format || format[0] != '%')
        return false;
    const char* p = format + 1;
    const bool zeros = *p == '0';
    if (zeros)
        ++p;
    size_t width = 0;
    // More than two width digits are left to the library formatter, so the width here is at most
    // 99.
    for (int digits = 0; *p >= '0' && *p <= '9'; ++p, ++digits) {
        if (digits == 2)
            return false;
        width = 10 * width + (size_t)(*p - '0');
    }
    // Twelve covers ten digits, a sign and the end mark, so no write below can pass the buffer.
    if (p[0] != 'd' || p[1] != 0 || width + 12 > size)
        return false;
    // Read only once the format is accepted; a false return must leave the argument for vsnprintf.
    const int value = va_arg(args, int);
    char digits[12];
    size_t n = 0;
    // Negated as unsigned because the lowest int has no positive counterpart: it gives 2147483648.
    unsigned magnitude = value < 0 ? 0u - (unsigned)value : (unsigned)value;
    do {
        digits[n++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    // The sign counts towards the width: -42 with "%07d" has length 3 and pad 4 and prints
    // -000042; with "%7d" the four spaces come before the sign.
    const size_t length = n + (value < 0 ? 1 : 0);
    const size_t pad = width > length ? width - length : 0;
    char* out = buffer;
    if (!zeros)
        out = std::fill_n(out, pad, ' ');
    if (value < 0)
        *out++ = '-';
    if (zeros)
        out = std::fill_n(out, pad, '0');
    while (n)
        *out++ = digits[--n];
    *out = 0;
    return true;
}

void FormatCut(char* buffer, size_t size, const char* format, va_list args)
{
    if (FormatInteger(buffer, size, format, args))
        return;
    const int n = std::vsnprintf(buffer, size, format ? format : "", args);
    if (n < 0) {
        buffer[0] = 0;
        return;
    }
    if ((size_t)n < size)
        return;
    size_t end = size - 1;
    // Walks back over continuation bytes to the character's first byte. If the text was cut after
    // E4 B8, the walk stops at E4, which needs 3 bytes and has 2, so the text ends before it.
    size_t lead = end;
    while (lead > 0 && ((unsigned char)buffer[lead - 1] & 0xC0) == 0x80)
        --lead;
    if (lead > 0) {
        const unsigned char c = (unsigned char)buffer[lead - 1];
        const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (c >= 0xC0 && end - (lead - 1) < need)
            buffer[lead - 1] = 0;
    }
}

// 256 bytes for the sprite-font and bitmap prints: cut at 255.
void FormatSmall(char (&buffer)[kSmallBuffer], const char* format, va_list args)
{
    FormatCut(buffer, sizeof buffer, format, args);
}

// Three fonts for the Chinese interface, three for the others.
TTF_Font* gFontSlots[2][3] = {};

struct MetricsKey {
    uint32_t codePoint;
    uint16_t pixelSize;
    bool operator==(const MetricsKey& o) const { return codePoint == o.codePoint && pixelSize == o.pixelSize; }
};

struct MetricsKeyHash {
    size_t operator()(const MetricsKey& k) const
    {
        // Hashes the same two fields that equality compares, as equal keys must hash alike. The
        // bytes are split by shifts, which makes their order independent of the machine.
        const uint8_t cp[4] = {(uint8_t)k.codePoint, (uint8_t)(k.codePoint >> 8), (uint8_t)(k.codePoint >> 16),
                               (uint8_t)(k.codePoint >> 24)};
        const uint8_t size[2] = {(uint8_t)k.pixelSize, (uint8_t)(k.pixelSize >> 8)};
        uint64_t seed = 0;
        for (uint64_t h : {font_Fnv1a(cp, 4), font_Fnv1a(size, 2)})
            seed ^= h + 0x9e3779b9u + (seed << 6) + (seed >> 2);
        return (size_t)seed;
    }
};

// The key holds no font: metrics of one font serve every font at that size
// until the cache is cleared.
std::unordered_map<MetricsKey, TextMetrics, MetricsKeyHash> gMetrics;

int32_t SlotIndex(int32_t fontType)
{
    // Types other than 1 and 2 share slot 0, so whichever of them opens first decides the font for
    // the rest.
    return fontType == 1 ? 1 : fontType == 2 ? 2 : 0;
}

uint32_t WithAlpha(uint32_t word, uint8_t alpha)
{
    return (word & 0x00FFFFFFu) | ((uint32_t)alpha << 24);
}

int32_t PixelSize(float factor, float scale)
{
    // The result is 24 times both factors: 1.5 at scale 0.5 is 18. A factor of zero or less counts
    // as 1.
    if (factor <= 0.0f)
        factor = 1.0f;
    return math_TruncF(factor * scale * (float)kBaseSize);
}

// What a TrueType print hands on.
enum class TextTarget { Rect, RectAtDepth, Point };

struct PrintJob {
    int32_t pixelSize;
    int32_t fontType;     // the font fetched for measuring
    int32_t drawFontType; // the font the host draws with
    uint32_t flags;
    float x, y;
    uint32_t colour;
    int32_t width, height; // kept when measuring cannot start
    TextTarget target;
    float depth;
};

void HandToHost(const PrintJob& job, const char16_t* text, int32_t x)
{
    const ScreenRect rect{x, math_TruncF(job.y), x + job.width, math_TruncF(job.y) + job.height};
    // The recorder must copy what it wants to keep, since the call record ends with this block.
    if (ui_TextRecorder) {
        UiTextCall call{};
        call.text = text;
        call.rect = rect;
        call.x = job.x;
        call.y = job.y;
        call.depth = job.depth;
        call.fontType = job.drawFontType;
        call.pixelSize = job.pixelSize;
        call.colour = job.colour;
        call.target = (int32_t)job.target;
        ui_TextRecorder(call);
        return;
    }
    switch (job.target) {
    case TextTarget::Rect:
        host_DrawTextInRect(text, rect, job.drawFontType, job.pixelSize, job.colour);
        break;
    case TextTarget::RectAtDepth:
        host_DrawTextInRectEx(text, rect, job.drawFontType, job.pixelSize, job.colour, job.depth);
        break;
    case TextTarget::Point:
        host_DrawTextAt(text, job.x, job.y, job.depth, job.drawFontType, job.pixelSize, job.colour);
        break;
    }
}

int32_t RunPrint(PrintJob job, const char* format, va_list args)
{
    // Fetched again only for another type or when none is open, so a failed open is retried at the
    // next print. A new size needs no fetch, as ui_MeasureText sets it, and a new language is not
    // noticed here.
    if (!UiCurrentFont || job.fontType != UiFontType) {
        UiFontType = job.fontType;
        UiCurrentFont = ui_GetFont(job.fontType, job.pixelSize);
    }
    char buffer[kPrintBuffer];
    FormatCut(buffer, sizeof buffer, format, args);
    char16_t* text = nullptr;
    ui_Utf8ToUtf16(buffer, &text);
    // Without a font, the sizes preset in the job stay and the text is still handed on.
    ui_MeasureText(UiCurrentFont, job.pixelSize, text, &job.width, &job.height);
    // The low seven bits must equal 1 for right or 2 for centre; other values, 3 included, are
    // left-aligned. An odd width such as 101 moves centred text by 50.
    const uint32_t align = job.flags & 0x7Fu;
    if (align == 1)
        job.x -= (float)job.width;
    else if (align == 2)
        job.x -= (float)(job.width / 2);
    // The rectangle forms place text at whole pixels.
    HandToHost(job, text, math_TruncF(job.x));
    // ui_Utf8ToUtf16 allocated the text and leaves it to its caller to free, after the hand-over
    // and not before.
    delete[] text;
    return job.width;
}

PrintJob ScaledJob(int32_t colour, uint8_t alpha, uint32_t flags, int32_t x, int32_t y, float size, int32_t fontType,
                   float scale, TextTarget target, float depth)
{
    PrintJob job{};
    job.pixelSize = PixelSize(size, scale);
    job.fontType = fontType;
    job.drawFontType = fontType;
    job.flags = flags;
    job.x = (float)x;
    job.y = (float)y;
    // The index must lie inside the table, whose alpha byte gives way to the caller's.
    job.colour = WithAlpha(UiColourTable[colour], alpha);
    job.width = 12;
    job.height = 12;
    job.target = target;
    job.depth = depth;
    return job;
}

} // namespace

// ---------------------------------------------------------------------------
// Fonts

TTF_Font* ui_GetFont(int32_t fontType, int32_t pixelSize)
{
    // A reference, so the font opened below stays in its slot. Language 6 has its own set, and
    // fonts of both sets can be open together.
    TTF_Font*& slot = gFontSlots[save_Options.language == 6 ? 1 : 0][SlotIndex(fontType)];
    if (!slot) {
        if (!TTF_WasInit() && TTF_Init() != 0)
            PrintFontError("[Font Atlas][Error] %s\n");
        const char* path = lang_GetFontPath(fontType);
        // The size matters only at the first open; later calls return the font at the size last
        // set on it. A failure leaves the slot null and the next call tries again.
        if (path)
            slot = TTF_OpenFont(path, pixelSize);
    }
    return slot;
}

void ui_ResetFont(int32_t)
{
    // The argument is ignored. This picks up the slot of the current language, which RunPrint does
    // not do by itself while the type stays the same.
    UiCurrentFont = ui_GetFont(UiFontType, kBaseSize);
}

void ui_CloseFontsForTesting()
{
    for (auto& set : gFontSlots)
        for (TTF_Font*& f : set) {
            if (f)
                TTF_CloseFont(f);
            f = nullptr;
        }
    UiCurrentFont = nullptr;
    UiFontType = 0;
}

// ---------------------------------------------------------------------------
// UTF-8 to UTF-16

int32_t ui_Utf8ToUtf16(const char* text, char16_t** out)
{
    // Null is read as an empty text, so the caller still gets an array to free.
    const unsigned char* s = (const unsigned char*)(text ? text : "");
    const size_t n = std::strlen((const char*)s);
    // Never more code units than bytes.
    char16_t* units = new char16_t[n + 1];
    size_t k = 0;
    for (size_t i = 0; i < n;) {
        const uint32_t c = s[i];
        uint32_t cp = 0;
        size_t extra = 0;
        // The smallest code point that needs this many bytes; C0 80 decodes to 0, below 0x80, and
        // is refused.
        uint32_t least = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
            least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
            least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
            least = 0x10000;
        } else {
            // SIZE_MAX marks the whole text as bad; one bad byte replaces all of it, not one
            // character.
            k = SIZE_MAX;
            break;
        }
        // The last continuation byte must lie inside the text, or the loop below could read past
        // its end.
        if (extra && i + extra >= n) {
            k = SIZE_MAX;
            break;
        }
        bool ok = true;
        for (size_t j = 1; j <= extra; ++j) {
            if ((s[i + j] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[i + j] & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if (!ok || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            k = SIZE_MAX;
            break;
        }
        // Past the 16-bit range a pair is written: U+1F600 less 0x10000 is 0xF600, giving D83D and
        // DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units[k++] = (char16_t)(0xD800 + (cp >> 10));
            units[k++] = (char16_t)(0xDC00 + (cp & 0x3FF));
        } else {
            units[k++] = (char16_t)cp;
        }
        i += extra + 1;
    }
    if (k == SIZE_MAX) {
        // The first array can be shorter than "ERROR", so a new one is made; its count of units
        // includes the ending zero.
        delete[] units;
        static const char16_t kError[] = u"ERROR";
        units = new char16_t[sizeof kError / sizeof kError[0]];
        std::memcpy(units, kError, sizeof kError);
        k = 5;
    }
    units[k] = 0;
    *out = units;
    return (int32_t)k;
}

// ---------------------------------------------------------------------------
// Measuring

void ui_MeasureText(TTF_Font* font, int32_t pixelSize, const char16_t* text, int32_t* width, int32_t* height)
{
    // On a null argument the outputs stay as they were, which keeps a print's preset box.
    if (!font || !text || !width || !height) {
        std::printf("[Font Atlas][Error] Invalid parameters, got urslef a nullpointer\n");
        return;
    }
    *width = 0;
    *height = 0;
    // The font is set to the size only when a glyph's metrics must be read
    // from it: setting a size resets the font and empties its glyph cache,
    // and the prints of a frame alternate sizes on one font.
    bool sized = false;
    int32_t line = 0, top = 0, bottom = 0;
    for (const char16_t* p = text; *p; ++p) {
        if (*p == u'\n') {
            *height += top - bottom;
            line = top = bottom = 0;
            continue;
        }
        const MetricsKey key{(uint32_t)*p, (uint16_t)pixelSize};
        auto it = gMetrics.find(key);
        if (it == gMetrics.end()) {
            if (!sized) {
                sized = true;
                if (TTF_SetFontSize(font, pixelSize) != 0)
                    PrintFontError("[Font Atlas][Error] %s");
            }
            int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
            // A glyph that fails is left out of the size and not cached, so it is asked for again
            // next time.
            if (TTF_GlyphMetrics32(font, *p, &minX, &maxX, &minY, &maxY, &advance) != 0) {
                PrintFontError("[Font Atlas][Error] %s\n");
                continue;
            }
            it = gMetrics.emplace(key, TextMetrics{minX, maxX, minY, maxY, advance}).first;
        }
        // The last glyph ends at its ink and the others at their advance: left bearing 1, right
        // edge 11 and advance 13 count 12 inside the text and 10 at its end.
        const TextMetrics& m = it->second;
        // As the layout places glyphs: a negative left bearing overlaps the
        // glyph before and takes no room of its own.
        line += p[1] == 0 ? m.maxX - std::max(m.minX, 0) : m.advance - std::max(m.minX, 0);
        top = std::max(top, m.maxY);
        bottom = std::min(bottom, m.minY);
    }
    *height += top - bottom;
    *width = std::max(0, line);
}

void ui_ClearTextMetrics()
{
    gMetrics.clear();
}

size_t ui_TextMetricsCount()
{
    return gMetrics.size();
}

// ---------------------------------------------------------------------------
// TrueType prints

int32_t ui_Print(int32_t colour, uint32_t flags, int32_t x, int32_t y, int32_t fontType, const char* format, ...)
{
    // The alpha comes from the table word, and the text is printed at size 24 whatever the UI
    // scale.
    PrintJob job = ScaledJob(colour, (uint8_t)(UiColourTable[colour] >> 24), flags, x, y, 1.0f, fontType, 1.0f,
                             TextTarget::Rect, 0.0f);
    job.pixelSize = kBaseSize;
    // Any type but 0 is drawn with font 1, though measuring uses the type asked for.
    job.drawFontType = fontType != 0 ? 1 : 0;
    job.width = 145;
    job.height = 32;
    va_list args;
    va_start(args, format);
    const int32_t w = RunPrint(job, format, args);
    va_end(args);
    return w;
}

int32_t ui_PrintScaled(int32_t colour, uint8_t alpha, uint32_t flags, int32_t x, int32_t y, float size,
                       int32_t fontType, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Only the text size takes the scale; x and y are window pixels, so callers anchor them first.
    const int32_t w = RunPrint(ScaledJob(colour, alpha, flags, x, y, size, fontType, UiScale, TextTarget::Rect, 0.0f),
                               format, args);
    va_end(args);
    return w;
}

int32_t ui_PrintScaledEx(int32_t colour, uint8_t alpha, uint32_t flags, int32_t x, int32_t y, float size,
                         int32_t fontType, float layerDepth, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t w = RunPrint(
        ScaledJob(colour, alpha, flags, x, y, size, fontType, UiScale, TextTarget::RectAtDepth, layerDepth), format,
        args);
    va_end(args);
    return w;
}

int32_t ui_PrintScaled169(int32_t colour, uint8_t alpha, uint32_t flags, int32_t x, int32_t y, float size,
                          int32_t fontType, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t w = RunPrint(
        ScaledJob(colour, alpha, flags, x, y, size, fontType, UiScale169, TextTarget::Rect, 0.0f), format, args);
    va_end(args);
    return w;
}

int32_t ui_PrintScaled169Ex(int32_t colour, uint8_t alpha, uint32_t flags, int32_t x, int32_t y, float size,
                            int32_t fontType, float layerDepth, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t w = RunPrint(
        ScaledJob(colour, alpha, flags, x, y, size, fontType, UiScale169, TextTarget::RectAtDepth, layerDepth),
        format, args);
    va_end(args);
    return w;
}

int32_t ui_PrintAtFloat(uint32_t colour, uint32_t flags, float x, float y, float depth, float size, int32_t fontType,
                        const char* format, ...)
{
    // The colour here is a whole word, not an index. The zeros are placeholders replaced below,
    // and x and y keep their fractions for the point form.
    PrintJob job = ScaledJob(0, 0, flags, 0, 0, size, fontType, 1.0f, TextTarget::Point, depth);
    job.x = x;
    job.y = y;
    job.colour = colour;
    va_list args;
    va_start(args, format);
    const int32_t w = RunPrint(job, format, args);
    va_end(args);
    return w;
}

// ---------------------------------------------------------------------------
// The sprite-font print: the debug text at scale 0.75.

namespace {

constexpr float kSpriteFontScale = 0.75f;
constexpr float kSpriteFontDepth = 9.95e-05f;

int32_t SpriteFontPrint(int32_t colour, uint32_t flags, int32_t x, int32_t y, float scale, bool measureAlways,
                        bool layered, const char* format, va_list args)
{
    char buffer[kSmallBuffer];
    FormatSmall(buffer, format, args);
    int32_t w = 0, h = 0;
    const uint32_t align = flags & 0x7Fu;
    // ui_PrintSpriteFontScaled measures only to align, so left-aligned text returns a width of 0
    // there.
    if (measureAlways || align != 0)
        dbgtext_MeasureText(scale, &w, &h, buffer);
    if (align == 1)
        x -= w;
    else if (align == 2)
        x -= w / 2;
    float depth = kSpriteFontDepth;
    // The current depth is used first and then lowered, so the next layered print gets a depth 1.0
    // smaller.
    if (layered && (flags & 0x100u)) {
        depth = UiLayerDepth;
        UiLayerDepth -= 1.0f;
    }
    // Printed through "%s" so that a percent sign in the finished text is not read as a format
    // again.
    dbgtext_Printf((float)x, (float)y, depth, scale, UiColourTable[colour], "%s", buffer);
    return w;
}

} // namespace

int32_t ui_PrintSpriteFont(int32_t colour, uint32_t flags, int32_t x, int32_t y, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t w = SpriteFontPrint(colour, flags, x, y, kSpriteFontScale, true, true, format, args);
    va_end(args);
    return w;
}

int32_t ui_PrintSpriteFontScaled(int32_t colour, uint32_t flags, int32_t x, int32_t y, float size,
                                 const char* format, ...)
{
    if (size <= 0.0f)
        size = 1.0f;
    va_list args;
    va_start(args, format);
    const int32_t w = SpriteFontPrint(colour, flags, x, y, kSpriteFontScale * size, false, true, format, args);
    va_end(args);
    return w;
}

int32_t ui_PrintSpriteFontFixed(int32_t colour, uint32_t flags, int32_t x, int32_t y, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t w = SpriteFontPrint(colour, flags, x, y, kSpriteFontScale, true, false, format, args);
    va_end(args);
    return w;
}

// ---------------------------------------------------------------------------
// The console-era bitmap font: one UI sprite per character.

namespace {

constexpr int32_t kBitmapFirstSprite = 133;
constexpr int32_t kBitmapLineStep = 26;
constexpr int32_t kFixedWidth = 10;

const UiSpriteEntry& GlyphSprite(uint8_t c)
{
    return UiSpriteTable[ui_BitmapSprite(c) & UI_SPRITE_INDEX_MASK];
}

int32_t FirstLineWidth(int32_t scale, uint32_t flags, const char* text)
{
    // The gap is scaled with the glyph, so it is 2 pixels at 4096 and at 8192 alike. A glyph 10
    // wide measures 12 and 22.
    const int32_t gap = scale != 8192 ? 2 : 1;
    int64_t width = 0;
    for (const unsigned char* p = (const unsigned char*)text; *p && *p != '\n'; ++p) {
        const int32_t w = (flags & 4u) ? kFixedWidth : GlyphSprite(*p).width;
        width += ((int64_t)(gap + w) * scale) >> 12;
    }
    return (int32_t)width;
}

void BitmapColour(int32_t colour, int32_t intensity, int32_t rgb[3])
{
    const uint32_t word = UiColourTable[colour];
    for (int k = 0; k < 3; ++k) {
        // Intensity is read as a signed byte, so 127 is the strongest: a channel of 224 becomes
        // 222 before the brightness is added.
        int32_t c = ((int32_t)((word >> (8 * k)) & 0xFFu) * (int8_t)intensity) >> 7;
        // A channel at zero stays at zero; the brightness would otherwise turn black into grey.
        if (c != 0)
            c += UiBrightness;
        rgb[k] = std::min(c, 255);
    }
}

void DrawBitmapLoop(int32_t scale, const int32_t rgb[3], uint32_t flags, int32_t x, int32_t y, int32_t width,
                    const char* text)
{
    int32_t pen = x;
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
        unsigned char c = *p;
        if (c == '\n') {
            // Without flag 0x40 a line feed starts a new line; with it the text stays on one line
            // and a space is drawn.
            if (!(flags & 0x40u)) {
                pen = x;
                y += kBitmapLineStep;
                continue;
            }
            c = ' ';
        }
        const UiSpriteEntry& e = GlyphSprite(c);
        // Glyphs of different heights stand on one baseline: y 100, baseline 12 and height 10
        // start at 102.
        const int32_t top = y + (e.baseline & 0xFF) - e.height;
        pen += ui_DrawSpritePlain(ui_BitmapSprite(c), pen, top, 0, 0, 0, rgb[0], rgb[1], rgb[2]) + 2;
        // Flag 0x20 sends the pen back: with width 200 at scale 4096 it jumps back by 200 once it
        // is 180 past x.
        if ((flags & 0x20u) && pen - x >= width - ((scale * 20) >> 12))
            pen -= width;
    }
}

} // namespace

int32_t ui_BitmapSprite(uint8_t c)
{
    return kBitmapFirstSprite + c;
}

int32_t ui_DrawBitmapText(int32_t scale, int32_t intensity, int32_t colour, uint32_t flags, int32_t x, int32_t y,
                          const char* text)
{
    if (!text)
        return 0;
    // Only the first line is measured, and later lines start from the x it gives.
    const int32_t width = FirstLineWidth(scale, flags, text);
    if (flags & 0x23u) {
        // These are bit tests, right winning over centre, unlike the exact comparison in the
        // TrueType prints.
        if (flags & 1u)
            x -= width;
        else if (flags & 2u)
            x -= width >> 1;
    }
    int32_t rgb[3];
    BitmapColour(colour, intensity, rgb);
    DrawBitmapLoop(scale, rgb, flags, x, y, width, text);
    return width;
}

void ui_DrawBitmapTextUnmeasured(int32_t scale, int32_t intensity, int32_t colour, uint32_t flags, int32_t x,
                                 int32_t y, const char* text)
{
    if (!text)
        return;
    int32_t rgb[3];
    BitmapColour(colour, intensity, rgb);
    // No width was measured, so wrapping by the width is switched off.
    DrawBitmapLoop(scale, rgb, flags & ~0x20u, x, y, 0, text);
}

int32_t ui_PrintBitmap(int32_t intensity, int32_t colour, uint32_t flags, int32_t x, int32_t y, const char* format,
                       ...)
{
    char buffer[kSmallBuffer];
    va_list args;
    va_start(args, format);
    FormatSmall(buffer, format, args);
    va_end(args);
    return ui_DrawBitmapText(4096, intensity, colour, flags, x, y, buffer);
}

// Leaves the pen ready for the next glyph. Colours are used as given, without the brightness that
// BitmapColour adds.
void ui_DrawBitmapGlyph(uint8_t c, int32_t* penX, int32_t y, int32_t red, int32_t green, int32_t blue)
{
    const UiSpriteEntry& e = GlyphSprite(c);
    const int32_t top = y + (e.baseline & 0xFF) - e.height;
    *penX += ui_DrawSpritePlain(ui_BitmapSprite(c), *penX, top, 0, 0, 0, red, green, blue) + 2;
}

// Adds one pixel after each character, the last included, and a line feed counts like any other
// character.
int32_t ui_MeasureSpriteText(const char* format, ...)
{
    char buffer[kSmallBuffer];
    va_list args;
    va_start(args, format);
    FormatSmall(buffer, format, args);
    va_end(args);
    int32_t width = 0;
    for (const unsigned char* p = (const unsigned char*)buffer; *p; ++p)
        width += GlyphSprite(*p).width + 1;
    return width;
}

// ---------------------------------------------------------------------------
// Debug-font advances: 96 records of 6 bytes from the space character.

namespace {

struct DebugGlyphRecord {
    uint8_t advance;
    uint8_t reserved[5];
};
static_assert(sizeof(DebugGlyphRecord) == 6, "debug glyph records are 6 bytes");

const DebugGlyphRecord* DebugGlyphs()
{
    static DebugGlyphRecord table[96];
    static bool built = false;
    // Built at the first call and not again, so DebugFontGlyphs must be filled by then. A width of
    // 0.05 becomes 12.8, rounded to 13.
    if (!built) {
        for (int i = 0; i < 96; ++i)
            table[i].advance = (uint8_t)(DebugFontGlyphs.propWidth[32 + i] * 256.0f + 0.5f);
        built = true;
    }
    return table;
}

// Characters outside the 96 records have no advance.
int32_t DebugAdvance(int32_t c)
{
    return c >= 32 && c < 128 ? DebugGlyphs()[c - 32].advance : 0;
}

// Returns the last line's width and puts the widest line's in widest.
float LineWidths(const char* text, float size, float* widest)
{
    float line = 0.0f;
    *widest = 0.0f;
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
        if (*p == '\n') {
            line = 0.0f;
            continue;
        }
        ui_AddBitmapAdvance(&line, *p, size);
        *widest = std::max(*widest, line);
    }
    return line;
}

} // namespace

int32_t ui_BitmapGlyphWidth(int32_t, int32_t, int32_t code, uint32_t, float scale)
{
    // A negative scale measures like a positive one.
    return math_TruncF((float)DebugAdvance(code) * std::fabs(scale));
}

void ui_AddBitmapAdvance(float* pen, uint8_t c, float size)
{
    *pen += (float)DebugAdvance(c) * std::fabs(size);
}

int32_t ui_MeasureBitmapPrintf(float size, const char* format, ...)
{
    char buffer[kSmallBuffer];
    va_list args;
    va_start(args, format);
    FormatSmall(buffer, format, args);
    va_end(args);
    float widest = 0.0f;
    LineWidths(buffer, size, &widest);
    // Converted to an integer only here, so the fractions of the single characters add up first.
    return math_TruncF(widest);
}

int32_t ui_LayoutBitmapText(uint32_t, float, float, float size, const char* text)
{
    // Lines 24 x size apart, each placed by the alignment; the width is the
    // widest line's whatever the alignment, and nothing is drawn.
    if (!text)
        return 0;
    float widest = 0.0f;
    LineWidths(text, size, &widest);
    return math_TruncF(widest);
}

// ---------------------------------------------------------------------------

char* ui_LowerCaseString(char* text)
{
    if (!text)
        return text;
    // Bytes of longer UTF-8 characters lie outside A to Z and pass unchanged; the text is changed
    // in place.
    for (char* p = text; *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = (char)(*p - 'A' + 'a');
    return text;
}

void ui_InitHook() {}
