#include "loader.h"

#include "game.h"

// The character and creature names belong to the data set; these stand for
// them with the sizes and cross-references the loader relies on.
namespace {

const char* const kAnimSetNames[LOADER_ANIMSET_COUNT] = {
    "animset_00", "animset_01", "animset_02", "animset_03", "animset_04", "animset_05",
    "animset_06", "animset_07", "animset_08", "animset_09", "animset_10", "animset_11",
    "animset_12", "animset_13", "animset_14", "animset_15", "animset_16", "animset_17",
    "animset_18", "animset_19", "animset_20", "animset_21", "animset_22", "animset_23",
    "animset_24", "animset_25", "animset_26", "animset_27", "animset_28", "animset_29",
    "animset_30", "animset_31", "animset_32", "animset_33", "animset_34", "animset_35",
    "animset_36", "animset_37", "animset_38", "animset_39", "animset_40", "animset_41",
    "animset_42", "animset_43", "animset_44", "animset_45",
};
const char* const kModelNames[LOADER_MODEL_COUNT] = {
    "model_000", "model_001", "model_002", "model_003", "model_004", "model_005",
    "model_006", "model_007", "model_008", "model_009", "model_010", "model_011",
    "model_012", "model_013", "model_014", "model_015", "model_016", "model_017",
    "model_018", "model_019", "model_020", "model_021", "model_022", "model_023",
    "model_024", "model_025", "model_026", "model_027", "model_028", "model_029",
    "model_030", "model_031", "model_032", "model_033", "model_034", "model_035",
    "model_036", "model_037", "model_038", "model_039", "model_040", "turret_a",
    "model_042", "model_043", "model_044", "model_045", "model_046", "model_047",
    "model_048", "model_049", "model_050", "model_051", "model_052", "model_053",
    "model_054", "model_055", "model_056", "model_057", "model_058", "model_059",
    "model_060", "model_061", "model_062", "model_063", "model_064", "model_065",
    "model_066", "model_067", "model_068", "model_069", "model_070", "model_071",
    "model_072", "model_073", "model_074", "model_075", "model_076", "model_077",
    "model_078", "model_079", "model_080", "model_081", "model_082", "model_083",
    "model_084", "model_085", "model_086", "model_087", "model_088", "model_089",
    "model_090", "model_091", "model_092", "model_093", "model_094", "model_095",
    "model_096", "model_097", "model_098", "model_099", "model_100", "model_101",
    "model_102", "model_103", "model_104", "model_105", "model_106", "model_107",
    "model_108", "model_109", "model_110", "model_111", "model_112", "model_113",
    "model_114",
};
const char* const kLevelAnimNames[LOADER_MODEL_COUNT] = {
    "lvanim_000", "lvanim_001", "lvanim_002", "lvanim_003", "lvanim_004", "lvanim_005",
    "lvanim_006", "lvanim_007", "lvanim_008", "lvanim_009", "lvanim_010", "lvanim_011",
    "lvanim_012", "lvanim_013", "lvanim_014", "lvanim_015", "lvanim_016", "lvanim_017",
    "lvanim_018", "lvanim_019", "lvanim_020", "lvanim_021", "lvanim_022", "lvanim_023",
    "lvanim_024", "lvanim_025", "lvanim_026", "lvanim_027", "lvanim_028", "lvanim_029",
    "lvanim_030", "lvanim_031", "lvanim_032", "lvanim_033", "lvanim_034", "lvanim_035",
    "lvanim_036", "lvanim_037", "lvanim_038", "lvanim_039", "lvanim_040", "lvanim_041",
    "lvanim_042", "lvanim_043", "lvanim_044", "lvanim_045", "lvanim_046", "lvanim_047",
    "lvanim_048", "lvanim_049", "lvanim_050", "lvanim_051", "lvanim_052", "lvanim_053",
    "lvanim_054", "lvanim_055", "lvanim_056", "lvanim_057", "lvanim_058", "lvanim_059",
    "lvanim_060", "lvanim_061", "lvanim_062", "lvanim_063", "lvanim_064", "lvanim_065",
    "lvanim_066", "lvanim_067", "lvanim_068", "lvanim_069", "lvanim_070", "lvanim_071",
    "lvanim_072", "lvanim_073", "lvanim_074", "lvanim_075", "lvanim_076", "lvanim_077",
    "lvanim_078", "lvanim_079", "lvanim_080", "lvanim_081", "lvanim_082", "lvanim_083",
    "lvanim_084", "lvanim_085", "lvanim_086", "lvanim_087", "lvanim_088", "lvanim_089",
    "lvanim_090", "lvanim_091", "lvanim_092", "lvanim_093", "lvanim_094", "lvanim_095",
    "lvanim_096", "lvanim_097", "lvanim_098", "lvanim_099", "lvanim_100", "lvanim_101",
    "lvanim_102", "lvanim_103", "lvanim_104", "lvanim_105", "lvanim_106", "lvanim_107",
    "lvanim_108", "lvanim_109", "lvanim_110", "lvanim_111", "lvanim_112", "lvanim_113",
    "lvanim_114",
};

} // namespace

const char* const loader_LevelNames[LOADER_LEVEL_COUNT] = {
    "council", "feyl",   "marsh",  "vexa",   "palace", "dunm",   "zenth1", "ruins",  "streets", "hangar",
    "core",    "mini1",  "mini2",  "mini3",  "mini4",  "zenth2", "train1", "train2", "train3",  "train5",
    "train6",  "train7", "train4", "train1", "train1", "arena",  "malto",  "vosa",
};
const char* const loader_PowerupNames[LOADER_POWERUP_COUNT + 1] = {
    "health_1", "health_2", "force_1", "force_2", "stuff", "check", "", "points_1", "points_2",
    "saber_b",  "saber_g",  "random",  "uber",    "",      "g_art", "chal", "life", nullptr,
};
// Model i uses animation set i mod 46; model 60 shares its set with the
// moves of another family in front of its own (a move offset of 8), the
// others have no move offset.
const LoaderModelRecord loader_ModelRecords[LOADER_MODEL_COUNT] = {{0, -1, {}}, {1, -1, {}}, {2, -1, {}}, {3, -1, {}}, {4, -1, {}}, {5, -1, {}}, {6, -1, {}}, {7, -1, {}}, {8, -1, {}}, {9, -1, {}}, {10, -1, {}}, {11, -1, {}}, {12, -1, {}}, {13, -1, {}}, {14, -1, {}}, {15, -1, {}}, {16, -1, {}}, {17, -1, {}}, {18, -1, {}}, {19, -1, {}}, {20, -1, {}}, {21, -1, {}}, {22, -1, {}}, {23, -1, {}}, {24, -1, {}}, {25, -1, {}}, {26, -1, {}}, {27, -1, {}}, {28, -1, {}}, {29, -1, {}}, {30, -1, {}}, {31, -1, {}}, {32, -1, {}}, {33, -1, {}}, {34, -1, {}}, {35, -1, {}}, {36, -1, {}}, {37, -1, {}}, {38, -1, {}}, {39, -1, {}}, {40, -1, {}}, {41, -1, {}}, {42, -1, {}}, {43, -1, {}}, {44, -1, {}}, {45, -1, {}}, {0, -1, {}}, {1, -1, {}}, {2, -1, {}}, {3, -1, {}}, {4, -1, {}}, {5, -1, {}}, {6, -1, {}}, {7, -1, {}}, {8, -1, {}}, {9, -1, {}}, {10, -1, {}}, {11, -1, {}}, {12, -1, {}}, {13, -1, {}}, {14, 8, {}}, {15, -1, {}}, {16, -1, {}}, {17, -1, {}}, {18, -1, {}}, {19, -1, {}}, {20, -1, {}}, {21, -1, {}}, {22, -1, {}}, {23, -1, {}}, {24, -1, {}}, {25, -1, {}}, {26, -1, {}}, {27, -1, {}}, {28, -1, {}}, {29, -1, {}}, {30, -1, {}}, {31, -1, {}}, {32, -1, {}}, {33, -1, {}}, {34, -1, {}}, {35, -1, {}}, {36, -1, {}}, {37, -1, {}}, {38, -1, {}}, {39, -1, {}}, {40, -1, {}}, {41, -1, {}}, {42, -1, {}}, {43, -1, {}}, {44, -1, {}}, {45, -1, {}}, {0, -1, {}}, {1, -1, {}}, {2, -1, {}}, {3, -1, {}}, {4, -1, {}}, {5, -1, {}}, {6, -1, {}}, {7, -1, {}}, {8, -1, {}}, {9, -1, {}}, {10, -1, {}}, {11, -1, {}}, {12, -1, {}}, {13, -1, {}}, {14, -1, {}}, {15, -1, {}}, {16, -1, {}}, {17, -1, {}}, {18, -1, {}}, {19, -1, {}}, {20, -1, {}}, {21, -1, {}}, {22, -1, {}}};

void* loader_AnimSets[LOADER_ANIMSET_COUNT];
int32_t loader_AnimSetSizes[LOADER_ANIMSET_COUNT];
void* loader_Models[LOADER_MODEL_COUNT];
int32_t loader_ModelSizes[LOADER_MODEL_COUNT];
void* loader_PowerupModels[LOADER_POWERUP_COUNT];
int32_t loader_PowerupModelSizes[LOADER_POWERUP_COUNT];
LoaderEnemyType loader_EnemyTypes[LOADER_ENEMY_TYPES];

const char* loader_GetModelName(int32_t model)
{
    return model >= 0 && model < LOADER_MODEL_COUNT ? kModelNames[model] : "";
}

const char* loader_GetModelName2(int32_t model)
{
    return loader_GetModelName(model);
}

const char* loader_GetAnimSetName(int32_t set)
{
    return set >= 0 && set < LOADER_ANIMSET_COUNT ? kAnimSetNames[set] : "";
}

const char* loader_GetLevelAnimName(int32_t model)
{
    return model >= 0 && model < LOADER_MODEL_COUNT ? kLevelAnimNames[model] : "";
}

const char* loader_GetLevelName()
{
    return loader_GetLevelNameOf((int8_t)LevelId);
}

const char* loader_GetLevelNameOf(int32_t level)
{
    return level >= 0 && level < LOADER_LEVEL_COUNT ? loader_LevelNames[level] : "";
}
