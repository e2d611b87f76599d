// AI scripts: byte 0 picks the level, byte 1 the number of script records;
// the rest is the "B3D_AI  " chunk's payload (size list, records). Three
// placements, awake at once, run scripts 0, 1 and 2; the controller then
// runs frames, so that every script is loaded, checked and run.
#include "actor.h"
#include "ai.h"
#include "ai_script.h"
#include "anim.h"
#include "body.h"
#include "game.h"
#include "host/registry.h"
#include "host/save.h"
#include "host/texture.h"
#include "levelfile.h"
#include "loader.h"
#include "memory.h"
#include "model.h"
#include "support.h"
#include "support/fresh_tables.h"
#include "support/level_tree.h"
#include "support/levelfile.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The elements are single bytes, so sizeof gives the entry count used to wrap byte 0: 9 % 7 is 2,
// which picks level 7.
const uint8_t kLevels[] = {1, 5, 7, 8, 9, 15, 2};

void* poolCopy(const Bytes& file)
{
    // The copy starts after the file's first 4 bytes. The file must hold at least 4, because
    // size() - 4 is unsigned and would wrap to a huge length.
    uint8_t* p = (uint8_t*)MEMORY_ALLOC((int32_t)file.size(), 1, 1);
    std::memcpy(p, file.data() + 4, file.size() - 4);
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    LevelId = kLevels[data[0] % sizeof kLevels];
    // The record count runs from 0 to 7 and is independent of the payload's length, so the chunk
    // can claim more records than its bytes hold.
    const uint32_t count = data[1] % 8;
    data += 2;
    size -= 2;
    static const Bytes model = SampleModel("enemy.bmp");
    static bool written = false;
    const std::string name = loader_GetModelName(0);
    if (!written) {
        FuzzWrite("res/model/" + name + ".bmd", model.data(), model.size());
        FuzzWrite("res/animation/" + name + ".cad", SampleAnimSet().set.data(), SampleAnimSet().set.size());
        // Every level start loads the model's texture again.
        FuzzWriteTexture("res/model/tga/enemy.tga");
        written = true;
    }
    FuzzFreshPools();
    ResetLevelTables();
    game_Record.PlayerCount = 1;
    ai_Init();
    ai_StateRequest = 0;
    loader_CreatePlayers();
    loader_Models[9] = poolCopy(model);
    loader_AnimSets[loader_ModelRecords[9].animSet] = poolCopy(SampleAnimSet().set);
    // The leading 9 is the slot in loader_Models filled just above.
    loader_EnemyTypes[0] = {9, 0, 0};

    levelfile::LevelWriter w;
    std::vector<Bytes> placements;
    for (int32_t i = 0; i < 3; ++i) {
        levelfile::PlacementSpec p;
        p.flags = PLACEMENT_ACTIVE;
        p.params[2] = 2;
        p.script = i;
        // The links form a ring: 0 to 1, 1 to 2 and 2 back to 0.
        p.links[0] = (uint16_t)((i + 1) % 3);
        p.waypoints = {{100 * i, 0, 0}, {100 * i, 0, 600}};
        placements.push_back(levelfile::placementRecord(p));
    }
    w.enemies(placements);
    w.chunk("B3D_AI  ", count, (uint32_t)size, Bytes(data, data + size));
    // 64-bit words give the image 8-byte alignment. The length is rounded up and one zero word
    // added: 20 bytes need 3 words, so 4 are allocated. The walk is still told the unrounded size.
    std::vector<uint64_t> image((w.bytes().size() + 7) / 8 + 1, 0);
    std::memcpy(image.data(), w.bytes().data(), w.bytes().size());
    if (filesys_WalkLevel((uint8_t*)image.data(), (uint32_t)w.bytes().size())) {
        ai_Init();
        for (int32_t frame = 0; frame < 8; ++frame) {
            GameClock += 2048;
            actor_ResetDistanceCache();
            ai_Update();
        }
        ai_ResetLevel();
    }
    // Runs whether or not the walk accepted the file, unlike the AI reset above, which belongs to
    // the accepted case only.
    filesys_FreeLevelTables();
    FuzzFlushMaterials();
    return 0;
}
