// Enemy placements and AI data: byte 0 picks the level, bytes 1-2 give the
// length of the AI data part that follows (read as the enemy kind's part 1,
// "dummy.wai" holding the same bytes for the others); the rest is the
// payload of an enemy chunk (count, sizes, records). The chunk goes through
// the level reader, then the controller runs frames with the focus moving
// over the placements, and the picks, walks, attacks, the block decision,
// the warp and the console command run on every brain. The count is held to
// 16 so that the actor table never runs out (which ends the process by
// design).
#include "actor.h"
#include "ai.h"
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

const uint8_t kLevels[] = {1, 3, 5, 6, 7, 8, 9, 13, 15, 2};

void* poolCopy(const Bytes& file)
{
    uint8_t* p = (uint8_t*)MEMORY_ALLOC((int32_t)file.size(), 1, 1);
    std::memcpy(p, file.data() + 4, file.size() - 4);
    return p;
}

void forEachBrain(void (*f)(AiBrain*, const uint8_t*), const uint8_t* bytes)
{
    std::vector<AiBrain*> brains;
    for (ListHeader& l : ai_ActiveLists)
        for (ListNode* n = (ListNode*)l.head; n; n = n->next)
            brains.push_back((AiBrain*)n);
    for (AiBrain* b : brains)
        f(b, bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t mode = data[0];
    LevelId = kLevels[mode % sizeof kLevels];
    size_t part = (size_t)data[1] | (size_t)data[2] << 8;
    data += 3;
    size -= 3;
    if (part > size)
        part = size;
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
    FuzzWrite("res/ai/fuzz.01", data, part);
    // An empty part falls back to the dummy file, which is never empty (both
    // missing ends the process by design).
    Bytes dummy(data, data + part);
    dummy.push_back(0);
    FuzzWrite("res/ai/dummy.wai", dummy.data(), dummy.size());

    FuzzFreshPools();
    ResetLevelTables();
    game_Record.PlayerCount = 1 + (mode >> 7);
    ai_Init();
    loader_CreatePlayers();
    ai_LoadEnemyData(0, "fuzz");
    for (int32_t k = 0; k < 2; ++k) {
        const int32_t m = 9 + k;
        loader_Models[m] = poolCopy(model);
        loader_AnimSets[loader_ModelRecords[m].animSet] = poolCopy(SampleAnimSet().set);
        loader_EnemyTypes[k] = {m, 0, 0};
    }

    // The enemy chunk, its count held to 16.
    Bytes payload(data + part, data + size);
    if (payload.size() >= 4) {
        int32_t n;
        std::memcpy(&n, payload.data(), 4);
        if (n > 16)
            n = 16;
        std::memcpy(payload.data(), &n, 4);
    }
    levelfile::LevelWriter w;
    w.chunk("B3D_ENMY", payload.size() >= 4 ? (uint32_t)payload.size() - 4 : 0, 0, payload);
    std::vector<uint64_t> image((w.bytes().size() + 7) / 8 + 1, 0);
    std::memcpy(image.data(), w.bytes().data(), w.bytes().size());
    auto finish = [] {
        filesys_FreeLevelTables();
        FuzzFlushMaterials();
        return 0;
    };
    if (!filesys_WalkLevel((uint8_t*)image.data(), (uint32_t)w.bytes().size()))
        return finish();
    ai_Init();
    int16_t triggers[4] = {0, 1, 2, 600};
    level_Record.triggerTable = triggers;
    level_Record.triggerCount = 4;

    const uint8_t* aiData = (const uint8_t*)ai_GetEnemyDataPart(0, 0);
    for (int32_t pair = 0; pair < 20; ++pair) {
        ai_RandomPick(aiData, pair);
        ai_SequenceElement(aiData, pair, pair & 3);
        ai_ListElement(aiData, pair, pair & 7);
    }
    for (int32_t frame = 0; frame < 6; ++frame) {
        EnemyPlacement p = ai_Placement(frame % (ai_PlacementCount() + 1));
        if (p) {
            int32_t at[3];
            p.position(at);
            std::memcpy(level_Record.cameraFocus, at, sizeof at);
        }
        actor_ResetDistanceCache();
        ai_Update();
        forEachBrain(
            [](AiBrain* b, const uint8_t* bytes) {
                ActorRecord* a = b->actor;
                if (!a)
                    return;
                const int32_t params[4] = {bytes[0] % 12, 0, bytes[0] % 7, bytes[0] & 1 ? 0 : 30};
                ai_WalkPath(a, 2, 1 - 2 * (bytes[0] & 1), 64);
                ai_SelectTarget(a, bytes[0] % 12);
                ai_BlockDecision(a);
                ai_ScriptCloseAttack(b, params);
                ai_ScriptAttackSequence(b, params);
                ai_PickHitReaction(a);
                ai_OffPath(a);
                ai_LinkedActor(b, bytes[0] % 11);
                if (bytes[0] & 2)
                    ai_BrainRequestFinish(b);
            },
            size ? data + (size_t)frame % size : &mode);
    }
    ai_Warp = AiWarpState{{0, 0, 0}, 4096, {61568, 0, 0}, 0, 1, {0, 0, 0}};
    ai_LevelHooks();
    char w0[] = "active", w1[] = "40", w2[] = "1", w3[] = "2", w4[] = "3";
    char* argv[] = {w0, w1, w2, w3, w4};
    int32_t ints[] = {0, 40, 1, 2, 3};
    ai_ConsoleCommand(5, argv, ints, nullptr);
    char l0[] = "list";
    char* listArgv[] = {l0};
    ai_ConsoleCommand(1, listArgv, ints, nullptr);
    int32_t count = 0;
    ai_PrintEnemyValues(&count);
    ai_ResetLevel();
    return finish();
}
