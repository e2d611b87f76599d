// Layout on the 1080-line virtual screen: the two UI scales, the 16:9 safe
// area and the anchoring of points and rectangles.
#include "frontend/ui.h"

#include "host/save.h"

// Turns positions and sizes on the virtual screen into window pixels. The anchoring functions
// scale their inputs by one of the two scales, let a helper move the result to one of nine places,
// and write it back through the pointers. Anchors count 0 to 8 by rows from the top left. Both
// scales start at zero, which collapses scaled values to zero, so they must be set before anything
// is anchored.
float UiScale = 0.0f;
float UiScale169 = 0.0f;

namespace {

constexpr float kAspect169 = 1.7777778f;
constexpr float kLines = 1080.0f;

// The window size, read fresh: a display-mode change shows at once.
float WindowWidth()
{
    return (float)(uint32_t)save_Options.width;
}

float WindowHeight()
{
    return (float)(uint32_t)save_Options.height;
}

// The whole-window point anchors.
void AnchorWindowPoint(float& x, float& y, int32_t anchor)
{
    const float W = WindowWidth(), H = WindowHeight();
    if (anchor < 0 || anchor > 8)
        return;
    // Anchor 5 is column 2, row 1: at 1920 by 1080 the offsets 10, 10 give 1910, 550.
    const int32_t column = anchor % 3, row = anchor / 3;
    if (column == 1)
        x = W * 0.5f + x;
    else if (column == 2)
        x = W - x;
    if (row == 1)
        y = H * 0.5f + y;
    else if (row == 2)
        y = H - y;
}

// Horizontal centring takes off half the width; vertical centring does not.
void AnchorWindowRect(float& x, float& y, float w, float h, int32_t anchor)
{
    const float W = WindowWidth(), H = WindowHeight();
    if (anchor < 0 || anchor > 8)
        return;
    const int32_t column = anchor % 3, row = anchor / 3;
    // On the right, x is the gap between the two right edges: 1920 wide, w 200 and x 10 give 1710.
    if (column == 1)
        x = W * 0.5f - w * 0.5f + x;
    else if (column == 2)
        x = W - x - w;
    if (row == 1)
        y = H * 0.5f + y;
    else if (row == 2)
        y = H - y - h;
}

// The safe-area anchors with the area's offsets given apart (the texel form
// divides them).
void AnchorSafePoint(float& x, float& y, int32_t anchor, const UiSafeArea& a, float ox, float oy)
{
    const float W = WindowWidth(), H = WindowHeight();
    // Outside 0 to 8 the area's offset is not added either, so this is not the same as anchor 0.
    if (anchor < 0 || anchor > 8)
        return;
    const int32_t column = anchor % 3, row = anchor / 3;
    if (column == 0)
        x = ox + x;
    else if (column == 1)
        x = W * 0.5f + x;
    else
        x = ox + a.width - x;
    if (row == 0)
        y = oy + y;
    else if (row == 1)
        y = H * 0.5f + y;
    else
        y = oy + a.height - y;
}

} // namespace

float ui_GetScaleY()
{
    return WindowHeight() / kLines;
}

float ui_GetScale169()
{
    const float W = WindowWidth(), H = WindowHeight();
    // A window narrower than 16:9 is limited by its width: 1024 by 768 gives 576 / 1080, about
    // 0.533, where the height alone would give 0.711.
    if (W / H < kAspect169)
        return W / kAspect169 / kLines;
    return H / kLines;
}

UiSafeArea ui_GetSafeArea()
{
    const float W = WindowWidth(), H = WindowHeight();
    UiSafeArea a{};
    // The spare room is split evenly: 1024 by 768 leaves 96 lines above a 576-line area, and 2560
    // by 1080 leaves 320 columns beside a 1920-wide one.
    if (W / H < kAspect169) {
        a.width = W;
        a.height = W / kAspect169;
        a.x = 0.0f;
        a.y = (H - a.height) * 0.5f;
    } else {
        a.width = H * kAspect169;
        a.height = H;
        a.x = (W - a.width) * 0.5f;
        a.y = 0.0f;
    }
    return a;
}

float ui_AnchorPoint(float* x, float* y, int32_t anchor)
{
    float px = *x * UiScale, py = *y * UiScale;
    AnchorWindowPoint(px, py, anchor);
    *x = px;
    *y = py;
    return py;
}

float ui_AnchorRect(float* x, float* y, float* width, float* height, int32_t anchor)
{
    float px = *x * UiScale, py = *y * UiScale;
    // Sizes are scaled first because the right and bottom anchors subtract them in pixels.
    const float w = *width * UiScale, h = *height * UiScale;
    AnchorWindowRect(px, py, w, h, anchor);
    *x = px;
    *y = py;
    *width = w;
    *height = h;
    return h;
}

float ui_AnchorRect169(float* x, float* y, float* width, float* height, int32_t anchor)
{
    float px = *x * UiScale169, py = *y * UiScale169;
    const float w = *width * UiScale169, h = *height * UiScale169;
    // Only the scale is the 16:9 one; the anchors still hold to the whole window.
    AnchorWindowRect(px, py, w, h, anchor);
    *x = px;
    *y = py;
    *width = w;
    *height = h;
    return h;
}

float ui_AnchorPoint169(float* x, float* y, int32_t anchor)
{
    float px = *x * UiScale169, py = *y * UiScale169;
    const UiSafeArea a = ui_GetSafeArea();
    AnchorSafePoint(px, py, anchor, a, a.x, a.y);
    *x = px;
    *y = py;
    return py;
}

float ui_AnchorPoint169Tex(float* x, float* y, int32_t anchor)
{
    float px = *x * UiScale169, py = *y * UiScale169;
    const UiSafeArea a = ui_GetSafeArea();
    // Only the offset that is not zero is divided.
    float ox = a.x, oy = a.y;
    // PlaceSprite multiplies positions by the texel scales, so an offset divided here comes out of
    // it in pixels.
    if (WindowWidth() / WindowHeight() < kAspect169)
        oy = a.y / UiTexelScaleY;
    else
        ox = a.x / UiTexelScaleX;
    AnchorSafePoint(px, py, anchor, a, ox, oy);
    *x = px;
    *y = py;
    return py;
}

// The offsets are added after scaling and so are in window pixels.
float ui_ScaleOffset(float* x, float* y, float offsetX, float offsetY)
{
    *x = *x * UiScale + offsetX;
    *y = *y * UiScale + offsetY;
    return *y;
}

float ui_ScaleOffset169(float* x, float* y, float offsetX, float offsetY)
{
    *x = *x * UiScale169 + offsetX;
    *y = *y * UiScale169 + offsetY;
    return *y;
}
