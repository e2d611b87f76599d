// The core level's panels (its barriers and the maze's gate walls) from the
// panel drawing through the immediate-mode renderer to the presented frame:
// each panel is one quad, filled from corner to corner and nothing beyond,
// on the translucent path the game's panel material takes and on the
// frame's own quad arrays.
#include "draw_fixture.h"

#include "game.h"
#include "level_core.h"
#include "matrix.h"

#include <cmath>
#include <string>

namespace {

using namespace draw_test;

void NoGlow(const FixedVec3*, const FixedVec3*, int32_t, uint32_t) {}

MaterialHandle gMaterial;
MaterialHandle GivenMaterial(const char*, uint32_t, uint32_t) { return gMaterial; }

struct V3 {
    float x, y, z;
};
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A view `distance` from `target`, turned by `yaw` about the vertical and
// looking down by `pitch` (radians): screen right, screen down and forward
// as its rows, world up going up the screen.
TransformMatrix LookAt(V3 target, float yaw, float pitch, float distance)
{
    const float cp = std::cos(pitch), sp = std::sin(pitch), cy = std::cos(yaw), sy = std::sin(yaw);
    const V3 forward{cp * sy, -sp, cp * cy};
    const V3 down{-sp * sy, -cp, -sp * cy};
    const V3 right = Cross(down, forward);
    const V3 eye{target.x - distance * forward.x, target.y - distance * forward.y, target.z - distance * forward.z};
    TransformMatrix m{};
    const V3 rows[3] = {right, down, forward};
    for (int r = 0; r < 3; ++r) {
        m.m[r][0] = rows[r].x;
        m.m[r][1] = rows[r].y;
        m.m[r][2] = rows[r].z;
        m.t[r] = (int32_t)std::lround(-Dot(rows[r], eye));
    }
    return m;
}

class CorePanelDrawTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        savedView = ViewRegisters;
        level_CoreResetForTesting();
        level_CoreHooks = level_HostCoreHooks;
        // Only the quad: the glowing edges are the effects' own drawing.
        level_CoreHooks.glowSegment = NoGlow;
        LevelId = (LevelIdValue)10;
    }

    void TearDown() override
    {
        level_CoreHooks = level_HostCoreHooks;
        level_CoreResetForTesting();
        ViewRegisters = savedView;
        LevelId = (LevelIdValue)0;
        gMaterial = nullptr;
        DrawTest::TearDown();
    }

    // The pixel that a panel corner projects to.
    static void ScreenOf(const FixedVec3& p, float& sx, float& sy)
    {
        FloatVector v;
        math_XformShortToView(&p, &v, 1);
        host_ProjectPoint(&v);
        sx = (v.x + 1.0f) * 0.5f * (float)kWidth;
        sy = (v.y + 1.0f) * 0.5f * (float)kHeight;
    }

    TransformMatrix savedView{};
};

bool IsGrey(const Rgba& c) { return c.r == c.g && c.g == c.b && c.r >= 120 && c.r <= 134; }

TEST_F(CorePanelDrawTest, APanelFillsItsWholeQuad)
{
    // The second barrier, and gate walls of the maze's first cell: one
    // toward +z, 512 long, and one toward -x, 256 long.
    const FixedVec3 barrier[2] = {{31728, 2560, -15500, 0}, {30480, 2560, -15500, 0}};
    const FixedVec3 alongZ[2] = {{19840, 2560, -17792, 0}, {19840, 2560, -17280, 0}};
    const FixedVec3 alongX[2] = {{19584, 2560, -18048, 0}, {19328, 2560, -18048, 0}};
    const float pi = 3.14159265f, hallPitch = 560.0f / 4096.0f * 2.0f * pi;
    struct Case {
        const char* what;
        const FixedVec3* panel;
        float yaw, pitch, distance;
    };
    const Case cases[] = {
        {"a barrier from in front", barrier, 0.0f, 0.0f, 2200.0f},
        {"a barrier from behind, looking down", barrier, pi, hallPitch, 2600.0f},
        {"a wall along z from the side, looking down", alongZ, 0.5f * pi, hallPitch, 1800.0f},
        {"a wall along z at a slant", alongZ, -0.3f * pi, 0.4f, 1500.0f},
        {"a wall along x at a slant, looking down", alongX, 0.2f * pi, hallPitch, 1200.0f},
    };
    // The panel material as the game asks for it (translucent,
    // alpha-blended), an additive one (the white material made first
    // decides the kind, and in the game that may be the effects' additive
    // one) and an ordinary one, whose quads go to the frame's own arrays; all
    // made before the frames, since a texture load submits the frame.
    struct Material {
        const char* what;
        MaterialHandle handle;  // null: the panel's own
        int32_t kind;
    };
    const MaterialHandle panel = host_CreateMaterialHandle(nullptr, MATERIAL_RUN, 2);
    ASSERT_TRUE(panel && panel->texture);
    const Material materials[] = {
        {"panel material", nullptr, (int32_t)panel->texture->primitiveKind},
        {"additive material", White(1), 1},
        {"ordinary material", White(0), 0},
    };
    for (const Material& m : materials) {
        level_CoreResetForTesting();
        gMaterial = m.handle;
        level_CoreHooks.createMaterial = m.handle ? GivenMaterial : level_HostCoreHooks.createMaterial;
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + ", " + m.what;
            const FixedVec3& a = c.panel[0];
            const FixedVec3& b = c.panel[1];
            const V3 centre{0.5f * (float)(a.x + b.x), (float)a.y + 384.0f, 0.5f * (float)(a.z + b.z)};
            ViewRegisters = LookAt(centre, c.yaw, c.pitch, c.distance);
            level_CurrentPanel = {a, b};
            const FixedVec3 corners[4] = {a, b, {a.x, (int16_t)(a.y + 768), a.z, 0},
                                          {b.x, (int16_t)(b.y + 768), b.z, 0}};
            float sx[4], sy[4], mx = 0.0f, my = 0.0f;
            for (int i = 0; i < 4; ++i) {
                ScreenOf(corners[i], sx[i], sy[i]);
                mx += 0.25f * sx[i];
                my += 0.25f * sy[i];
            }

            BeginFrame();
            level_DrawBarrierPanel(0xFF7F7F7Fu);
            EXPECT_EQ(app->quadCount, m.kind == 0 ? 1 : 0) << what;
            EXPECT_EQ(app->batchRenderer->additiveIndices.size(), m.kind == 1 ? 6u : 0u) << what;
            EXPECT_EQ(app->batchRenderer->blendedIndices.size(), m.kind == 2 ? 6u : 0u) << what;
            const std::vector<Rgba> frame = EndFrame();

            // Across the quad (its corners' insides, its edges' middles and
            // its middle) the panel's colour; a tenth of the way out beyond
            // each corner the black of the cleared frame.
            for (float t : {0.12f, 0.5f, 0.88f})
                for (float s : {0.12f, 0.5f, 0.88f}) {
                    const float w[4] = {(1 - s) * (1 - t), s * (1 - t), (1 - s) * t, s * t};
                    float x = 0.0f, y = 0.0f;
                    for (int i = 0; i < 4; ++i) {
                        x += w[i] * sx[i];
                        y += w[i] * sy[i];
                    }
                    const Rgba inside = Pixel(frame, (UINT)x, (UINT)y);
                    EXPECT_TRUE(IsGrey(inside)) << what << ": at " << s << "," << t << " " << inside;
                }
            for (int i = 0; i < 4; ++i) {
                const float x = sx[i] - 0.1f * (mx - sx[i]), y = sy[i] - 0.1f * (my - sy[i]);
                ASSERT_TRUE(x >= 0 && y >= 0 && x < kWidth && y < kHeight)
                    << what << ": corner " << i << " at " << sx[i] << "," << sy[i] << " is not in view";
                EXPECT_EQ(Pixel(frame, (UINT)x, (UINT)y), kBlack) << what << ": beyond corner " << i;
            }
        }
    }
}

} // namespace
