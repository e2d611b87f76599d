// Level files: the chunk walk with its fix-ups, then floor and switch
// queries and the sweeps over whatever grid the walk installed.
//
// An input whose first byte is odd describes a grid instead of a whole file,
// since a real grid's fixed tables (palette, polygon infos) are larger than
// the corpus limit: byte 1 the row count - 1 (mod 4), bytes 2-9 header words
// 0 and 3, then the cell words and the words after the fixed tables. The
// target adds the fixed tables and wraps it all in a grid chunk.
#include "body_sweep.h"
#include "collide.h"
#include "host/registry.h"
#include "levelfile.h"
#include "support.h"
#include "world.h"

#include <cstring>
#include <vector>

namespace {

void put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back((uint8_t)(v >> (8 * i)));
}

std::vector<uint8_t> gridFile(const uint8_t* data, size_t size)
{
    uint32_t rows = 1 + data[1] % 4;
    uint32_t fixedWords = rows * 256 + 256 + 1024 * 24 / 4;
    uint32_t h0 = 0, h3 = 0;
    if (size >= 10) {
        std::memcpy(&h0, data + 2, 4);
        std::memcpy(&h3, data + 6, 4);
    }
    size_t at = size < 10 ? size : 10;
    std::vector<uint8_t> area(fixedWords * 4, 0);
    size_t cells = rows * 1024;
    size_t n = size - at < cells ? size - at : cells;
    std::memcpy(area.data(), data + at, n);
    at += n;
    area.insert(area.end(), data + at, data + size);
    area.resize((area.size() + 3) & ~(size_t)3, 0);
    std::vector<uint8_t> file = {'Q', 'O', 'R', 'C', 'H', 'U', 'N', 'K'};
    put32(file, 0);
    put32(file, (uint32_t)(16 + area.size()));
    for (int i = 0; i < 4; ++i) put32(file, 0);
    put32(file, h0);
    put32(file, (rows * 256 + 256) * 4);
    put32(file, (rows * 256 + 255) * 4);
    put32(file, h3);
    file.insert(file.end(), area.begin(), area.end());
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFreshPools();
    std::memset(&level_Record, 0, sizeof level_Record);
    // An exact-size copy, so that any read past the image is caught.
    std::vector<uint8_t> image = size >= 2 && (data[0] & 1) ? gridFile(data, size)
                                                             : std::vector<uint8_t>(data, data + size);
    if (!image.empty() && filesys_WalkLevel(image.data(), (uint32_t)image.size()) && world_Grid.PolygonFlags) {
        for (int32_t row = 0; row < world_Grid.rowCount; ++row) {
            for (int32_t column = 0; column < 256; column += 3) {
                int32_t p[3] = {0x8000 - 256 * column + 100, 30000, 256 * row - 0x7f00 + 100};
                FloorHit hit;
                world_FloorHeight(world_Grid.PolygonFlags, p, -32768, &hit);
                if (hit.entry) {
                    static uint32_t out[WORLD_SWITCH_RECORDS_MAX];
                    world_SwitchPolygon(world_Grid.PolygonFlags, hit.entry, 15, CellKey::Of(column, row, 2), out);
                }
                world_FindRegion(world_Grid.PolygonFlags, 15, CellKey::Of(column, row, 2));
                FloorHit probe{};
                collide_GroundProbe(p, nullptr, &probe, PROBE_GRID_ONLY);
                const float o[3] = {(float)p[0], 4000.0f, (float)p[2]}, down[3] = {0, -1, 0}, side[3] = {-0.6f, -0.2f, 0.77f};
                collide_SweepGrid(o, down, 8000.0f, nullptr, nullptr, nullptr, nullptr);
                collide_SweepGrid(o, side, 3000.0f, nullptr, nullptr, nullptr, nullptr);
                // The sphere sweep of a body over the same cells.
                const FloatVector s{o[0], o[1], o[2]}, d{side[0], side[1], side[2]};
                const FloatVector e{s.x + 3000.0f * d.x, s.y + 3000.0f * d.y, s.z + 3000.0f * d.z};
                uint8_t *block, *group, *polygon;
                actor_CollideLevelBoxes(&s, &e, &d, 3000.0f, 54.0f, 5, &block, &group, &polygon);
            }
        }
        world_RestoreSwitches(world_Grid.PolygonFlags);
    }
    filesys_FreeLevelTables();
    world_ClearGrid();
    // What the walk registered and logged goes with the input, as a level
    // start drops it, so that every input's allocations balance.
    host_ClearPointerIndex();
    world_ResetSwitchLog();
    return 0;
}
