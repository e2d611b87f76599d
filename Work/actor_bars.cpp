// Per-actor presentation beside the actor table: the small health and force
// bars over every fighter, the flat rectangles the HUD draws, and the pass
// that has each sword-bearer's blade drawn.
#include "actor.h"

#include "frontend/front.h"
#include "game.h"
#include "host/save.h"
#include "host/texture.h"
#include "matrix.h"
#include "model.h"
#include "roster.h"
#include "wHook.h"

#include <algorithm>

namespace {

constexpr uint32_t HEALTH_FILL = 0x108010;
constexpr uint32_t FORCE_FILL = 0x101080;
constexpr uint32_t CAP = 0x808080;
// The front end's white material.
constexpr int32_t WHITE_IMAGE = 249;
// Beyond this depth the bars have faded out; nearer than a quarter of it
// they are at their strongest.
constexpr float FADE_DEPTH = 3072.0f;

MaterialHandle White()
{
    return FrontImageTable[WHITE_IMAGE];
}

// The colour at the fade weight as its alpha.
uint32_t Faded(uint32_t rgb, int32_t weight)
{
    return math_BlendColour(0xFF000000u | rgb, rgb, weight);
}

// The view registers applied to an integer point.
FloatVector ToCamera(const int32_t p[3])
{
    const FloatVector in{(float)p[0], (float)p[1], (float)p[2]};
    FloatVector out;
    math_XformFloatPoints(&ViewRegisters, &in, &out, 1);
    return out;
}

// A cap, the fill when there is any, and the closing cap at the full length.
void DrawBar(float x0, float y, float z, float s, float unit, int32_t length, int32_t full, uint32_t fill,
             uint32_t cap)
{
    const FloatVector start{x0, y, z};
    actor_DrawQuad(&start, unit, unit, cap);
    if (length != 0) {
        const FloatVector at{x0 + 3.8f * s, y, z};
        actor_DrawQuad(&at, (float)length * unit / 2.0f, unit, fill);
    }
    const FloatVector end{x0 + 3.8f * s + (float)full * unit / 2.0f + 0.8f * s, y, z};
    actor_DrawQuad(&end, unit, unit, cap);
}

} // namespace

void actor_DrawHealthBar(ActorRecord* actor, const int32_t position[3])
{
    const GameRecord& g = game_Record;
    const uint8_t layout = save_Options.hudMode;
    if (!actor || !position || layout == 0 || g.HudHide != 0 || g.ActiveLevelId == 0)
        return;
    // In layout 2 the players' bars are on the HUD.
    if (!(actor->statRow > 1 || layout == 1))
        return;
    const FixedVec3L point{position[0], position[1], position[2]};
    const float depth = math_ViewDepth(&ViewRegisters, &point);
    if (depth < 1.0f)
        return;
    FloatVector p = ToCamera(position);
    p.y += 6.0f;
    const int32_t shade = std::max(math_TruncF(depth * 256.0f / FADE_DEPTH), 64);
    if (shade >= 255)
        return;
    const int32_t weight = (255 - shade) * 255 >> 8;
    if (weight == 0)
        return;
    if (MaterialHandle white = White())
        white->drawMode = 2;
    const uint32_t cap = Faded(CAP, weight * 224 >> 8);

    const float s = depth / 500.0f;
    p.z = depth - 70.0f;
    p.y -= 15.0f;
    const float unit = 3.0f * s;

    const int32_t row = actor->statRow;
    const bool player = row < 2 && actor->type < 10;
    const int32_t health = game_GetHealthBarLength(row), healthFull = game_GetMaxHealthBarLength(row);
    const int32_t force = player ? game_GetForceBarLength(row) : 0;
    const int32_t forceFull = player ? game_GetMaxForceBarLength(row) : 0;
    const int32_t basis = player ? std::max(healthFull, forceFull) : healthFull;
    const float x0 = p.x - ((float)basis * 1.5f + 7.6f) * 0.5f * s;

    if (!(player && (actor->flags2 & 0x10)))
        DrawBar(x0, p.y, p.z, s, unit, health, healthFull, Faded(HEALTH_FILL, weight), cap);
    if (player)
        DrawBar(x0, p.y + 6.0f * s, p.z, s, unit, force, forceFull, Faded(FORCE_FILL, weight), cap);
}

void actor_DrawQuad(const FloatVector* point, float width, float height, uint32_t colour)
{
    MaterialHandle white = White();
    if (!point || !white)
        return;
    const float x = point->x, y = point->y, z = point->z;
    host_BeginPrimitive(4, white);
    host_SetVertex(0, x, y, z, colour, 0.0f, 0.0f);
    host_SetVertex(1, x + width + 1.0f, y, z, colour, 0.0f, 0.0f);
    host_SetVertex(2, x, y + height + 1.0f, z, colour, 0.0f, 0.0f);
    host_SetVertex(3, x + width + 1.0f, y + height + 1.0f, z, colour, 0.0f, 0.0f);
    host_EndPrimitive3D();
}

void actor_DrawScreenRect(const float point[2], float width, float height, uint32_t colour)
{
    MaterialHandle white = White();
    if (!point || !white)
        return;
    const ScreenRect r{math_TruncF(point[0]), math_TruncF(point[1]), math_TruncF(point[0] + width),
                       math_TruncF(point[1] + height)};
    // The sprite queue takes red in the low byte.
    const uint32_t abgr = (colour & 0xFF00FF00u) | ((colour >> 16) & 0xFFu) | ((colour & 0xFFu) << 16);
    host_DrawMaterialRect(white, &r, nullptr, abgr, 0.0f);
}

void actor_DrawSabres()
{
    for (ActorRecord& a : actor_Slots) {
        if (a.slot == -1 || (a.stateWord & 0x20) || (a.flags & 0x80) || !a.object)
            continue;
        if (a.object->flagWord & OBJECT_GONE)
            continue;
        const ModelInstance* model = (const ModelInstance*)a.object->links[LINK_MODEL];
        if (model && (model->displayFlags & MODEL_OUT_OF_VIEW))
            continue;
        const int32_t t = a.type;
        if (t < 10 || t == 43 || (t >= 80 && t <= 84))
            roster_DrawSabreBlade(a.object, &a);
    }
}
