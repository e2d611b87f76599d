// A test of enemies on a level read from files: a fresh level of one player
// in a temporary tree, whose players are made from the sample model and
// set, and whose enemy kind 0 is the sample model, loaded.
#pragma once

#include "anim.h"
#include "filesys.h"
#include "frontend/effect.h"
#include "game.h"
#include "levelfile.h"
#include "loader.h"
#include "memory.h"
#include "model.h"
#include "support/fresh_tables.h"
#include "support/level_tree.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

class AiLevelTest : public ::testing::Test {
protected:
    static constexpr int kEnemyModel = 9;

    TempDir dir;
    std::vector<std::vector<uint64_t>> images;

    // The memory, the effect lists and the level's tables as at a level
    // start, in a tree at dir.
    void StartLevel()
    {
        memory_UninstallAllForTesting();
        memory_Init();
        ForgetEffectFiles(); // they were in the pools
        effect_ResetLists();
        path_SetBaseForTesting(dir.path().c_str());
        LevelId = 1;
        ResetLevelTables();
        game_Record.PlayerCount = 1;
    }

    // The players from the sample files, and enemy kind 0 as model
    // kEnemyModel with the sample set.
    void LoadActors()
    {
        const std::string name = loader_GetModelName(0);
        const Bytes model = SampleModel(name + ".bmp");
        dir.write("res/model/" + name + ".bmd", model.data(), model.size());
        dir.write("res/animation/" + name + ".cad", SampleAnimSet().set.data(), SampleAnimSet().set.size());
        loader_CreatePlayers();

        uint8_t* m = (uint8_t*)MEMORY_ALLOC((int32_t)model.size(), 1, 1);
        std::memcpy(m, model.data() + 4, model.size() - 4);
        ASSERT_EQ(model_CheckFile(m, (int32_t)model.size() - 4), 1);
        const Bytes& set = SampleAnimSet().set;
        uint8_t* s = (uint8_t*)MEMORY_ALLOC((int32_t)set.size(), 1, 1);
        std::memcpy(s, set.data() + 4, set.size() - 4);
        ASSERT_EQ(anim_RegisterSet(s, (int32_t)set.size() - 4), 1);
        loader_Models[kEnemyModel] = m;
        loader_AnimSets[loader_ModelRecords[kEnemyModel].animSet] = s;
        loader_EnemyTypes[0] = {kEnemyModel, 0, 0};
    }

    void TearDown() override
    {
        filesys_FreeLevelTables();
        path_SetBaseForTesting(nullptr);
        LevelId = 0;
    }
};
