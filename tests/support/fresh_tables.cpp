#include "support/fresh_tables.h"

#include <cstring>

#include "actor.h"
#include "d3d/d3dapp.h"
#include "frontend/fontatlas.h"
#include "host/texture.h"
#include "ai.h"
#include "anim.h"
#include "body.h"
#include "effects.h"
#include "frontend/effect.h"
#include "game.h"
#include "hitzone.h"
#include "level.h"
#include "host/registry.h"
#include "host/save.h"
#include "../../Work/levelfile.h"
#include "loader.h"
#include "model.h"
#include "vehicle.h"

void ResetActorTables()
{
    model_ResetSlots();
    hitzone_ClearAll();
    actor_ResetObjects(0);
    actor_InitSlots(0);
    actor_InitBodies(0);
    anim_InitPlayers(0);
    actor_ResetDistanceCache();
    // A set a test registered lives in that test's buffer, which is gone.
    anim_ForgetSets();
}

void ForgetEffectFiles()
{
    std::memset(filesys_EffectTable, 0, sizeof filesys_EffectTable);
    filesys_EffectCount = 0;
}

void ResetLevelTables()
{
    filesys_FreeLevelTables();
    // No brain of another test's level stays active over its freed placements.
    ai_Init();
    std::memset(&level_Record, 0, sizeof level_Record);
    std::memset(ViewPlanes, 0, sizeof ViewPlanes);  // the bodies' boundaries follow them
    host_ClearPointerIndex();
    game_Record = GameRecord{};
    game_Hud = HudRecord{};  // its quads were in the heap
    std::memset(SecretBits, 0, sizeof SecretBits);
    save_Options = save_DefaultOptions;
    ResetActorTables();
    loader_ClearTables();
    ForgetEffectFiles();
    effect_ResetLists();
    // The AI data parts are told apart by their address.
    std::memset(ai_DataSets, 0, sizeof ai_DataSets);
    std::memset(ai_DataSizes, 0, sizeof ai_DataSizes);
    // A ride taken or left by another test would hold the players off a mount.
    std::memset(MountCooldown, 0, sizeof MountCooldown);
}

bool WalkPlacements(std::vector<std::vector<uint64_t>>& images, const std::vector<levelfile::PlacementSpec>& placements,
                    const std::vector<Bytes>& scripts)
{
    levelfile::LevelWriter w;
    std::vector<Bytes> records;
    for (const levelfile::PlacementSpec& p : placements)
        records.push_back(levelfile::placementRecord(p));
    w.enemies(records);
    if (!scripts.empty())
        w.aiScripts(scripts);
    const Bytes& bytes = w.bytes();
    // Eight-byte aligned, as the level loader keeps its images.
    images.emplace_back((bytes.size() + 7) / 8 + 1, 0);
    std::memcpy(images.back().data(), bytes.data(), bytes.size());
    return filesys_WalkLevel((uint8_t*)images.back().data(), (uint32_t)bytes.size()) != nullptr;
}

void ReleaseApplicationGpu()
{
    CD3DApplication* app = host_Application;
    app->WaitForGpu();
    // The atlas keeps its own texture; every other material's goes.
    if (host_FontAtlasMaterial && app->fontAtlas && host_FontAtlasMaterial->texture == app->fontAtlas->texture)
        host_FontAtlasMaterial->texture = nullptr;
    texture_Flush(0xFFFFFFFFu);
    host_ClearMaterialCache();
    app->ReleaseDevice();
    delete app->fontAtlas;
    app->fontAtlas = nullptr;
    app->batchRenderer.reset();
    app->commonStates.reset();
    app->spriteBatch.reset();
    app->windowHandle = nullptr;
    app->ready = 0;
}

bool PlaceTwoPlayers(ObjectRecord* objects, int16_t type0, int16_t type1)
{
    std::memset(actor_Slots, 0, sizeof actor_Slots);
    std::memset(actor_Objects, 0, sizeof actor_Objects);
    for (ActorRecord& a : actor_Slots)
        a.slot = -1;
    actor_InitBodies(0);
    bool attached = true;
    for (int p = 0; p < 2; ++p) {
        ObjectRecord& o = objects[p];
        ActorRecord& a = actor_Slots[p];
        o.index = p;
        o.links[LINK_ACTOR] = &a;
        a.object = &o;
        a.slot = p;
        a.statRow = (int16_t)p;
        a.type = p ? type1 : type0;
        attached = actor_AttachBody(&o) != nullptr && attached;
    }
    return attached;
}
