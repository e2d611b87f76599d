// The grid drawing of the level without a replacement mesh, through the host
// drawing functions into the frame's arrays: vertex colours from the
// entry's run of palette indices, texture coordinates in the uv orders, and
// hidden polygons left out.
#include "platform/draw_fixture.h"

#include "game.h"
#include "levelfile.h"
#include "matrix.h"
#include "memory.h"
#include "support/levelfile.h"
#include "world.h"

#include <cstring>
#include <vector>

namespace {

using namespace draw_test;
using namespace levelfile;

constexpr int COL = 5, ROW = 2, LEVEL = 2;

// Channel c (0 red, 1 green, 2 blue) of a vertex as a byte.
int Channel(const GpuVertex& v, int c)
{
    return (int)(v.colour[c] * 255.0f + 0.5f);
}

class WorldDrawTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        memory_UninstallAllForTesting();
        memory_Init();
        std::memset(&level_Record, 0, sizeof level_Record);
        world_ClearGrid();
        LevelId = 12;
        for (int i = 0; i < 4; ++i)
            level_Materials[i] = White(0, ("level" + std::to_string(i)).c_str());
    }
    void TearDown() override
    {
        for (MaterialHandle& m : level_Materials)
            m = nullptr;
        LevelId = 0;
        world_ClearGrid();
        memory_UninstallAllForTesting();
        DrawTest::TearDown();
    }
    void Install(const GridBuilder& g)
    {
        LevelWriter w;
        w.grid(0, 0, 0, 0, g.build());
        image.assign(w.bytes().size() / 8 + 2, 0);
        std::memcpy(image.data(), w.bytes().data(), w.bytes().size());
        ASSERT_NE(filesys_WalkLevel((uint8_t*)image.data(), (uint32_t)w.bytes().size()), nullptr);
    }
    // The cell's wall at its low z, placed in front of the view.
    static void LookAtTheCell()
    {
        TransformMatrix m{};
        m.m[0][0] = m.m[1][1] = m.m[2][2] = 1.0f;
        m.t[0] = -(GridBuilder::cellX0(COL) + 128);
        m.t[1] = -(LEVEL * 256 + 128);
        m.t[2] = -GridBuilder::cellZ0(ROW) + 600;
        gte_LoadMatrix(&m);
    }
    std::vector<uint64_t> image;
};

TEST_F(WorldDrawTest, ColoursUvOrdersAndHiddenPolygons)
{
    GridBuilder g(4);
    uint32_t plane = g.plane(0, 0, -511);
    uint32_t hiddenPlane = g.plane(0, 0, -511, 1u << 17);
    // Corners 1, 0, 5, 4: the wall at the cell's low z, facing the view.
    Piece p;
    p.colourFlags = (1u << 27) | (1u << 23);  // corners 1 and 5 carry colours
    p.polys = {
        PiecePoly{plane, 1, 0, 5, 4},  // a quad, info 1
        PiecePoly{plane, 1, 0, 5, 4},  // flipped
        PiecePoly{plane, 1, 0, 5, 4},  // hidden by its own flag
        PiecePoly{hiddenPlane, 1, 0, 5, 4},  // hidden by its plane's flag
        PiecePoly{plane, 1, 0, 5, 2, true},  // a triangle of uv rotation 2
    };
    p.polys[0].info = p.polys[1].info = p.polys[4].info = 1;
    p.polys[1].flip = true;
    p.polys[2].hidden = true;
    p.polys[4].flip = true;
    uint32_t piece = g.piece(p);
    // Palette colours 3 and 9; the run gives corner 1 colour 3, corner 5
    // colour 9.
    g.palette(3, 10, 20, 30, 99);
    g.palette(9, 200, 5, 0, 0);
    uint32_t run = g.colourRun({3, 9});
    // Info 1: uv pairs (16, 32), (48, 64), (80, 96), (112, 128); material 2.
    const uint8_t uv[8] = {16, 32, 48, 64, 80, 96, 112, 128};
    g.polyInfo(1, 2u << 17, uv);
    g.block(COL, ROW, LEVEL, 8, 0, {Entry{piece, run}});
    Install(g);
    LookAtTheCell();

    BeginFrame();
    world_DrawGrid(COL, ROW, COL + 1, ROW);
    ASSERT_EQ(app->quadCount, 2);  // the two hidden quads are not drawn
    ASSERT_EQ(app->triangleCount, 1);

    // Colours per vertex (A, B, C, D = corners 1, 0, 5, 4): corners without
    // a colour are magenta, the others take the run's palette colours, each
    // channel doubled (200 caps at 255).
    const int want[4][3] = {{20, 40, 60}, {255, 0, 255}, {255, 10, 0}, {255, 0, 255}};
    for (int q = 0; q < 2; ++q)
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(Channel(app->quadVertices[4 * q + k], c), want[k][c]) << q << "," << k << "," << c;
    // Every vertex opaque, magenta and palette colours alike: the palette
    // keeps 0 in its colours' top byte, which as alpha would hide the grid.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Channel(app->quadVertices[i], 3), 255) << i;
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(Channel(app->triangleVertices[k], 3), 255) << k;

    // The uv pair of each vertex: quads 0, 1, 2, 3; flipped 2, 3, 0, 1;
    // a flipped triangle of rotation 2 takes 3, 1, 2.
    auto pair = [&](const GpuVertex& v) {
        for (int k = 0; k < 4; ++k)
            if (v.uv[0] == uv[2 * k] / 256.0f && v.uv[1] == 1.0f - uv[2 * k + 1] / 256.0f)
                return k;
        return -1;
    };
    const int quadOrder[2][4] = {{0, 1, 2, 3}, {2, 3, 0, 1}};
    for (int q = 0; q < 2; ++q)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(pair(app->quadVertices[4 * q + k]), quadOrder[q][k]) << q << "," << k;
    const int triOrder[3] = {3, 1, 2};
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(pair(app->triangleVertices[k]), triOrder[k]) << k;
    EXPECT_EQ(app->triangleVertices[0].textureIndex, (uint32_t)level_Materials[2]->texture->srvIndex);
    EndFrame();

    // Outside the window, and off the grid, nothing is drawn.
    BeginFrame();
    world_DrawGrid(COL + 1, ROW, COL + 3, ROW + 1);
    world_DrawGrid(COL, ROW, COL, ROW);  // the last column is left out
    world_DrawGrid(-3, -2, 0, -1);
    EXPECT_EQ(app->quadCount + app->triangleCount, 0);
    EndFrame();
}

} // namespace
