/*
 * Writes a small resource tree to disk, runs the level loader on it and checks what reaches the
 * engine's tables: level record, camera zones, models, animation sets, materials, level mesh and
 * sound bank. A LevelTreeSpec describes the tree, and leaving a part out of it is how a missing
 * file is tested. LevelId selects the level and must be set before the load. The application
 * object is created once for the whole suite, while tables and materials are cleared before each
 * test. The loading bar's total also serves as a count of the file names built.
 */
#include "win32/win32.h"

#include "d3d/d3dapp.h"
#include "d3d/levelmesh.h"
#include "host/texture2d.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fbx/ufbx.h"
#include "body.h"
#include "filesys.h"
#include "frontend/front.h"
#include "game.h"
#include "host/registry.h"
#include "host/sound.h"
#include "host/texture.h"
#include "levelfile.h"
#include "loader.h"
#include "matrix.h"
#include "memory.h"
#include "model.h"
#include "support/fresh_tables.h"
#include "support/camerafile.h"
#include "support/level_tree.h"
#include "support/models.h"
#include "support/tempdir.h"
#include "world.h"

namespace {

// The option bit that a load sets, clears or leaves alone, depending on the level.
// PerLevelBanksAndTweaks lists which level does what.
constexpr uint32_t LEVEL_FLAG = 0x1000000;

// Model fields are read at byte offsets, so the word is copied instead of read through a cast
// pointer.
int32_t Read32(const void* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The length is compared first; without that, the unsigned subtraction would wrap when the tail is
// longer than the string.
bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The table ends at a null pointer, and an empty name marks a slot without a model. Empty slots
// are dropped, so positions in the result do not match slot numbers in the table.
std::vector<std::string> PowerupNames()
{
    std::vector<std::string> names;
    for (int i = 0; loader_PowerupNames[i]; ++i)
        if (loader_PowerupNames[i][0])
            names.push_back(loader_PowerupNames[i]);
    return names;
}

// The level's animated-model name that picks model j.
std::string LevelNameFor(int j, const std::string& prefix = "x_")
{
    // The loader finds the model by the name in the middle, so different prefixes give distinct
    // level names that pick the same model.
    return prefix + loader_GetLevelAnimName(j) + ".baf";
}

// Model and set names are taken from the loader's own tables, so the files written are the ones
// the loader will ask for.
LevelTreeModel ModelFor(int j, const std::string& prefix = "x_")
{
    return {LevelNameFor(j, prefix), loader_GetModelName(j), loader_GetAnimSetName(loader_ModelRecords[j].animSet)};
}

class LoaderTest : public ::testing::Test {
protected:
    // Declared before base and res, because members are initialised in order and both strings are
    // built from it.
    TempDir dir;
    // A '-' in the folders above the tree must survive the pick-up rule.
    std::string base = dir.path() + "base-dir/";
    std::string res = base + "res";

    // The application stands, so that materials get their textures.
    static void SetUpTestSuite()
    {
        // The application is created with the default base folder, since no test's tree exists
        // yet.
        path_SetBaseForTesting(nullptr);
        ::testing::internal::CaptureStdout();
        HRESULT hr = host_Application->Create(nullptr, nullptr);
        std::string out = ::testing::internal::GetCapturedStdout();
        // The captured output is shown only when the creation fails.
        ASSERT_EQ(hr, S_OK) << out;
    }
    static void TearDownTestSuite()
    {
        // The order matters: materials hold textures, so they go while the application still has
        // its GPU objects, and SDL is closed last.
        FlushMaterials();
        ReleaseApplicationGpu();
        SDL_Quit();
    }
    // Every material but the run's own (the glyph atlas).
    static void FlushMaterials()
    {
        // Each freed texture is named on the debugger output.
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // The argument is a mask of material kinds to free: all bits except the run's own.
        texture_Flush(~MATERIAL_RUN);
        ::testing::internal::GetCapturedStderr();
        ::testing::internal::GetCapturedStdout();
        // Cleared after the flush, so that a later lookup by name cannot find a material that has
        // just been freed.
        host_ClearMaterialCache();
    }

    // PerLevelBanksAndTweaks also calls this between its cases, so it has to work over the remains
    // of an earlier load and not only on a fresh start.
    void SetUp() override
    {
        path_SetBaseForTesting(base.c_str());
        memory_UninstallAllForTesting();
        memory_Init();
        filesys_FreeLevelTables();
        std::memset(&level_Record, 0, sizeof level_Record);
        world_ClearGrid();
        host_ClearPointerIndex();
        loader_ClearTables();
        ResetActorTables();  // the players' bodies the load stands on the ground
        FlushMaterials();
        // Bank 3 is the one that holds the level's sounds. Emptying it lets a count of 0 mean that
        // the load brought none.
        sound_FreeBank(3);
        game_Record.OptionBits = 0;
        filesys_MissingFile = 0;
        // The particle lists' first set-up moves the bar once per run; take it here.
        effect_ParticleListsInit();
        // Zeroed after the particle set-up, whose steps would otherwise be counted in the totals
        // checked by the tests.
        LoadProgress = 0;
        front_LoadingBarActive = 1;
    }
    void TearDown() override
    {
        front_LoadingBarActive = 0;
        LevelId = 0;
        filesys_FreeLevelTables();
        sound_FreeBank(3);
        FlushMaterials();
        path_SetBaseForTesting(nullptr);
    }
    // Hides what the load prints. Tests that check a message or an exit call loader_LoadLevel
    // themselves, since the text captured here is thrown away.
    void Load(int level)
    {
        LevelId = (LevelIdValue)level;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        loader_LoadLevel();
        ::testing::internal::GetCapturedStderr();
        ::testing::internal::GetCapturedStdout();
    }
    // The bar: 1,000 of the loader's own steps and 50 per file name built.
    static uint32_t Bar(int names) { return 10000000u + 1000u + 50u * (uint32_t)names; }
};

TEST_F(LoaderTest, WholeLevelLoadsIntoTheRecordAndTables)
{
    const int j = 20;
    const int set = loader_ModelRecords[j].animSet;
    LevelTreeSpec spec;
    spec.shortName = "feyl";
    spec.models = {ModelFor(j)};
    spec.pickups = PowerupNames();
    // The negative numbers check that signs survive the camera file, and -70000 does not fit in 16
    // bits, so x must be read in full. Zone 255 checks that reading goes on well past the first
    // entries.
    CameraZone z0{};
    z0.flags = 0x4;
    z0.pitch = -12;
    z0.yaw = 1024;
    z0.x = -70000;
    z0.zOffset = -3;
    spec.zones[0] = z0;
    spec.zones[255].y = 4321;
    ASSERT_TRUE(WriteLevelTree(res, spec));
    // Bit 0 is set as well, to show that only the level flag is cleared.
    game_Record.OptionBits = LEVEL_FLAG | 1;
    // The registers and the spare field are made dirty here, so that the identity matrix and the 0
    // found after the load must come from the load.
    ViewRegisters.m[0][1] = 5.0f;
    ViewRegisters.t[2] = 9;
    level_Record.spare = 3.0f;
    // Player 1 above the floor round the start, player 2 off the grid.
    std::memset(body_Table, 0, sizeof body_Table);
    // Player 1 stands 12 units from the start in x and in z, over the floor at height 512. Player
    // 2 is far from the floor, where the ground answer is -32760.
    body_Table[0].position = {140.0f, 1000.0f, -31860.0f};
    body_Table[1].position = {-30000.0f, 1000.0f, 30000.0f};

    Load(1);

    const LevelRecord& L = level_Record;
    EXPECT_EQ(L.startPos[0], 128);
    EXPECT_EQ(L.startPos[1], 1024);
    EXPECT_EQ(L.startPos[2], -31872);
    ASSERT_EQ(L.animNameCount, 1);
    EXPECT_STREQ(L.animNames[0], spec.models[0].levelName.c_str());
    EXPECT_EQ(L.zones[0].flags, 0x4u);
    EXPECT_EQ(L.zones[0].pitch, -12);
    EXPECT_EQ(L.zones[0].yaw, 1024);
    EXPECT_EQ(L.zones[0].x, -70000);
    EXPECT_EQ(L.zones[0].zOffset, -3);
    EXPECT_EQ(L.zones[255].y, 4321);
    // The saved copy has to match the zones in use, including any change that the load makes for
    // the level.
    EXPECT_EQ(std::memcmp(L.zones, L.savedZones, sizeof L.zones), 0);
    EXPECT_EQ(L.spare, 0.0f);
    EXPECT_EQ(game_Record.OptionBits, 1u);  // level 1 clears the level flag
    EXPECT_EQ(filesys_MissingFile, 0);
    // The players stand on the ground under them (none: the no-floor answer).
    // The integer position and the ground height follow.
    EXPECT_EQ(body_Table[0].position.y, 512.0f);
    EXPECT_EQ(body_Table[0].positionInt.y, 512);
    EXPECT_EQ(body_Table[0].groundHeight, 512.0f);
    EXPECT_EQ(body_Table[0].position.x, 140.0f);
    EXPECT_EQ(body_Table[1].position.y, -32760.0f);
    EXPECT_EQ(body_Table[1].positionInt.y, -32760);

    // The enemy type, its model and animation set.
    EXPECT_EQ(loader_EnemyTypes[0].model, j);
    EXPECT_EQ(loader_EnemyTypes[0].listPosition, 0);
    ASSERT_NE(loader_Models[j], nullptr);
    // Part records are 144 bytes long, so this is the name at the start of the second one.
    EXPECT_STREQ((const char*)loader_Models[j] + 144, "root");
    ASSERT_NE(loader_AnimSets[set], nullptr);
    // The first 4 bytes of the file are not kept: the loaded data starts at byte 4. The model
    // checks below shift their file offsets by 4 for the same reason.
    const Bytes& cad = SampleAnimSet().set;
    EXPECT_EQ(std::memcmp(loader_AnimSets[set], cad.data() + 4, cad.size() - 4), 0);

    // Pick-ups: every named one loaded, its header offsets registered and its
    // texture name replaced by the material of tga/<name>.png.
    const Bytes file = SampleModel("x");
    for (int i = 0; i < LOADER_POWERUP_COUNT; ++i) {
        const char* name = loader_PowerupNames[i];
        if (!name[0]) {
            EXPECT_EQ(loader_PowerupModels[i], nullptr) << i;
            continue;
        }
        const uint8_t* m = (const uint8_t*)loader_PowerupModels[i];
        ASSERT_NE(m, nullptr) << name;
        // Each pair gives a header field and its registry kind. In the file the field is an offset
        // from the model's start; after loading it is an index that the registry turns into the
        // address of that same place.
        const struct {
            int at;
            uint32_t kind;
        } blocks[] = {{200, 0}, {204, 1}, {208, 2}, {248, 4}, {212, 3}};
        for (const auto& b : blocks)
            EXPECT_EQ(host_IndexToPointer(Read32(m + b.at), b.kind), m + Read32(&file[4 + b.at])) << name << b.at;
        // A pointer now lies over the start of the texture name at byte 216. It is copied out
        // because that address need not suit a pointer.
        MaterialHandle h;
        std::memcpy(&h, m + 216, sizeof h);
        ASSERT_NE(h, nullptr) << name;
        EXPECT_EQ(h->type, (uint32_t)MATERIAL_MODEL);
        EXPECT_TRUE(EndsWith(h->fileName, "base-dir/res/model/tga/" + std::string(name) + ".png")) << h->fileName;
    }

    TransformMatrix identity;
    util_IdentityMatrix(&identity);
    EXPECT_EQ(std::memcmp(&ViewRegisters, &identity, sizeof identity), 0);

    // The level mesh: the scene held and handed on, in the file's own units
    // and axes (which are the target ones).
    ASSERT_NE(loader_FbxScene, nullptr);
    ASSERT_EQ(loader_FbxScene->nodes.count, 2u);
    // Node 0 is the root that ufbx puts in each scene, so the first node of the file has index 1.
    const ufbx_node* floor = loader_FbxScene->nodes[1];
    EXPECT_STREQ(floor->name.data, "floor");
    ASSERT_NE(floor->mesh, nullptr);
    ASSERT_EQ(floor->mesh->num_indices, 6u);
    for (uint32_t c = 0; c < 6; ++c) {
        // vertex_indices leads from a corner to its shared position. Six corners are the two
        // triangles of the square floor.
        const ufbx_vec3& v = floor->mesh->vertices[floor->mesh->vertex_indices[c]];
        EXPECT_EQ(std::abs(v.x), 256.0) << c;
        EXPECT_EQ(v.y, 0.0) << c;
        EXPECT_EQ(std::abs(v.z), 256.0) << c;
    }
    ASSERT_EQ(floor->mesh->material_parts.count, 1u);
    EXPECT_STREQ(floor->mesh->material_parts[0].material->textures[0]->filename.data, "feyl_floor.bmp");
    // ... turned into the level's opaque mesh: one part of six corners with
    // the texture of the level's mesh folder, uploaded.
    CD3DApplication& app = *host_Application;
    ASSERT_EQ(app.opaqueMeshes.size(), 1u);
    EXPECT_TRUE(app.transparentMeshes.empty());
    EXPECT_EQ(app.opaqueMeshes[0]->nodeName, floor->name.data);
    ASSERT_EQ(app.opaqueMeshes[0]->parts.size(), 1u);
    const LevelMeshPart& part = app.opaqueMeshes[0]->parts[0];
    ASSERT_EQ(part.vertices.size(), 6u);
    // The mesh file names a .bmp, but the texture in use is the .tga of the same name, so it is
    // looked up under that name.
    MaterialHandle floorTexture = host_GetLevelTextureHandle("feyl_floor.tga", 0xFFFFFFFF, 0);
    ASSERT_NE(floorTexture, nullptr);
    EXPECT_TRUE(EndsWith(floorTexture->fileName, "res/level/jpx/feyl/feyl_floor.tga")) << floorTexture->fileName;
    for (const GpuVertex& v : part.vertices) {
        EXPECT_EQ(std::abs(v.position[0]), 256.0f);
        EXPECT_EQ(v.position[1], 0.0f);
        EXPECT_EQ(v.position[3], 1.0f);
        // Each vertex carries the index of its texture's view, so the mesh must be built after the
        // texture has been given one.
        EXPECT_EQ(v.textureIndex, (uint32_t)floorTexture->texture->srvIndex);
    }
    EXPECT_EQ(app.deviceRecord->levelVertexBufferView.SizeInBytes, 6u * sizeof(GpuVertex));

    // Level file, power-ups, four materials, archive, camera, 15 pick-ups
    // with their textures, one level model with its set.
    EXPECT_EQ(LoadProgress, Bar(1 + 1 + 4 + 1 + 1 + 2 * 15 + 3));
    // The load itself switches the bar off at its end. The 41 names counted above account for 50 *
    // 41 = 2050 of the total.
    EXPECT_EQ(front_LoadingBarActive, 0);
}

TEST_F(LoaderTest, MissingLevelMeshEndsTheProgram)
{
    // In this style the child process starts the test program afresh and does not continue from a
    // fork. That matters because the suite's application may already have threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    LevelTreeSpec spec;
    spec.shortName = "feyl";
    spec.mesh = false;
    ASSERT_TRUE(WriteLevelTree(res, spec));
    LevelId = 1;
    // loader_LoadLevel is called directly because the pattern is matched against the child's error
    // output, which Load would have captured.
    EXPECT_EXIT(loader_LoadLevel(), ::testing::ExitedWithCode(1),
                "Failed to load: [^\n]*/level/jpx/feyl/feyl\\.fbx: File not found\n");
}

TEST_F(LoaderTest, ADamagedLevelMeshEndsTheProgramAsAMissingOneDoes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    LevelTreeSpec spec;
    spec.shortName = "feyl";
    ASSERT_TRUE(WriteLevelTree(res, spec));
    FbxTestScene scene;
    scene.nodes.push_back(FbxQuad("floor", -256, 256, 256, -256, 0, "rock.bmp"));
    const std::string damaged = FbxBytesThatAbortTheImporter(scene);
    // An empty string would mean that the helper found no damage of the wanted kind, and the test
    // would then prove nothing.
    ASSERT_FALSE(damaged.empty());
    // Replaces the good mesh that WriteLevelTree has just written; the rest of the tree stays
    // whole.
    std::ofstream(res + "/level/jpx/feyl/feyl.fbx", std::ios::binary) << damaged;
    LevelId = 1;
    EXPECT_EXIT(loader_LoadLevel(), ::testing::ExitedWithCode(1),
                "Failed to load: [^\n]*/level/jpx/feyl/feyl\\.fbx: Bad FBX file: .+\n");
}

// A level file that is missing, or cut short before its map, leaves the
// level without a start or ground for its player: the load goes on and one
// line names the file. A whole file says nothing of it.
TEST_F(LoaderTest, ALevelFileWithoutItsMapIsNamed)
{
    struct Case {
        const char* what;
        // 24 bytes keep the first 16-byte chunk header and 8 bytes after it. The largest size_t
        // stands for the whole file, since it is cut down to the real size before use.
        size_t keep;  // bytes of the file kept; 0: no file
        const char* trouble;
    };
    const Case cases[] = {
        {"missing", 0, "is missing or empty"},
        {"cut short before its map", 24, "holds no map (cut short or damaged)"},
        {"whole", ~size_t(0), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelTreeSpec spec;
        spec.shortName = "feyl";
        ASSERT_TRUE(WriteLevelTree(res, spec));
        const std::string file = res + "/level/w3d/feyl.v3d";
        std::string bytes;
        {
            // The inner scope closes the stream before the file is removed, as Windows refuses to
            // delete a file that is open.
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        ASSERT_GT(bytes.size(), 24u);
        std::remove(file.c_str());
        if (c.keep)
            std::ofstream(file, std::ios::binary) << bytes.substr(0, std::min(c.keep, bytes.size()));
        LevelId = 1;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // Called directly, since this test needs the error output that Load would drop.
        loader_LoadLevel();
        const std::string said = ::testing::internal::GetCapturedStderr();
        ::testing::internal::GetCapturedStdout();
        const std::string line = "qvk: level 1 starts without a player to control: ";
        if (!c.trouble) {
            EXPECT_EQ(said.find(line), std::string::npos) << said;
            continue;
        }
        EXPECT_NE(said.find(line + file + " " + c.trouble + "\n"), std::string::npos) << said;
    }
}

// Levels 0 and 12 read no mesh and keep the scene of the level before.
TEST_F(LoaderTest, LevelsWithoutMeshKeepTheSceneHeld)
{
    for (const char* name : {"feyl", "council", "mini2"}) {
        LevelTreeSpec spec;
        spec.shortName = name;
        // Only level 1 gets a mesh file. The loads of levels 0 and 12 must therefore succeed
        // without one.
        spec.mesh = std::string(name) == "feyl";
        ASSERT_TRUE(WriteLevelTree(res, spec));
    }
    Load(1);
    ufbx_scene* first = loader_FbxScene;
    ASSERT_NE(first, nullptr);
    Load(0);
    EXPECT_EQ(loader_FbxScene, first);
    Load(12);
    EXPECT_EQ(loader_FbxScene, first);
    // An equal pointer alone could be a scene already freed, so its contents are read as well.
    EXPECT_STREQ(loader_FbxScene->nodes[1]->name.data, "floor");
}

TEST_F(LoaderTest, MissingOptionalFilesLeaveTheirDataAbsent)
{
    const int j = 20;
    // No camera file, level textures or pick-ups; the level names a model
    // whose files are missing.
    LevelTreeSpec spec;
    spec.shortName = "feyl";
    spec.camera = false;
    spec.textures = false;
    // The level name still picks model 20, but the two empty file names mean that no model or set
    // is written for it.
    spec.models = {{LevelNameFor(j), "", ""}};
    ASSERT_TRUE(WriteLevelTree(res, spec));
    // A marker that a camera file would overwrite. It must survive the load and also reach the
    // saved copy.
    level_Record.zones[3].flags = 0x77;

    Load(1);

    EXPECT_EQ(filesys_MissingFile, 1);
    EXPECT_EQ(level_Record.startPos[0], 128);
    EXPECT_EQ(level_Record.zones[3].flags, 0x77u);  // nothing read over it
    EXPECT_EQ(std::memcmp(level_Record.zones, level_Record.savedZones, sizeof level_Record.zones), 0);
    for (void* p : loader_PowerupModels)
        EXPECT_EQ(p, nullptr);
    EXPECT_EQ(loader_Models[j], nullptr);
    EXPECT_EQ(loader_AnimSets[loader_ModelRecords[j].animSet], nullptr);
    // The bar counts names built and not files found, so missing files still count. Only the 15
    // pick-up textures drop out, because their names come from models that did not load: 26 names
    // instead of 41.
    EXPECT_EQ(loader_EnemyTypes[0].model, j);  // the entry stands without its files
    // No pick-up textures are asked for.
    EXPECT_EQ(LoadProgress, Bar(1 + 1 + 4 + 1 + 1 + 15 + 3));
}

TEST_F(LoaderTest, LevelAnimationsMatchOnceEachAndStopAtTwenty)
{
    const int a = 7, b = 33;
    const int setA = loader_ModelRecords[a].animSet, setB = loader_ModelRecords[b].animSet;
    LevelTreeSpec spec;
    spec.shortName = "feyl";
    spec.models = {ModelFor(a), ModelFor(b)};
    ASSERT_TRUE(WriteLevelTree(res, spec));
    // Names: model 25 twice (it counts as 33), one that matches nothing, then
    // model a up to 25 names.
    std::vector<std::string> names = {LevelNameFor(25, "p_"), LevelNameFor(25, "q_"), "nothing.baf"};
    // Starts with the three names above and adds 22 that all pick model a, which takes the list 5
    // past the limit of 20.
    while (names.size() < 25)
        names.push_back(LevelNameFor(a, "n" + std::to_string(names.size()) + "_"));
    // The pointers go into the strings themselves, so names must not change after this loop.
    std::vector<char*> table;
    for (std::string& n : names)
        table.push_back(n.data());
    level_Record.animNames = table.data();
    level_Record.animNameCount = (int32_t)table.size();
    // A leftover beyond the 20 usable entries, to show that clearing covers the whole table and
    // not only the part filled again.
    loader_EnemyTypes[22] = LoaderEnemyType{5, 5, 5};

    loader_LoadLevelAnims(1);

    EXPECT_EQ(loader_EnemyTypes[0].model, b);
    EXPECT_EQ(loader_EnemyTypes[1].model, b);
    EXPECT_EQ(loader_EnemyTypes[1].listPosition, 1);
    // A name without a match still uses up its slot, so an entry's index stays equal to its name's
    // place in the list.
    EXPECT_EQ(loader_EnemyTypes[2].model, 0);  // skipped, left cleared
    EXPECT_EQ(loader_EnemyTypes[2].listPosition, 0);
    EXPECT_EQ(loader_EnemyTypes[3].model, a);
    EXPECT_EQ(loader_EnemyTypes[19].model, a);
    EXPECT_EQ(loader_EnemyTypes[19].listPosition, 19);
    EXPECT_EQ(loader_EnemyTypes[20].model, 0);
    EXPECT_EQ(loader_EnemyTypes[22].model, 0);  // the whole table is cleared first
    // Seventeen entries use model a and two use b, yet each is loaded once, as the bar's total
    // below confirms.
    EXPECT_NE(loader_Models[a], nullptr);
    EXPECT_NE(loader_Models[b], nullptr);
    EXPECT_EQ(loader_Models[25], nullptr);
    EXPECT_NE(loader_AnimSets[setA], nullptr);
    // The two models may share one set. The total allows for it: 24 names make 1200 with two sets,
    // and 23 make 1150 with one.
    EXPECT_NE(loader_AnimSets[setB], nullptr);
    // 20 names, each model and each distinct set once.
    EXPECT_EQ(LoadProgress, 50u * (20 + 2 + (setA == setB ? 1 : 2)));
}

TEST_F(LoaderTest, PickupTextureNamesAndShortModels)
{
    auto writeModel = [&](const std::string& name, const Bytes& bytes) {
        dir.write("base-dir/res/model/" + name + ".BMD", bytes.data(), bytes.size());
    };
    writeModel(loader_PowerupNames[0], SampleModel("hp-one.bmp"));  // '-' becomes '_'
    writeModel(loader_PowerupNames[1], SampleModel("plain.tga"));   // no ".bmp": no material
    Bytes shortModel = SampleModel("x.bmp");
    // One byte less than the 4 leading bytes and two whole part records: 291 instead of 292. Such
    // a file is refused and its slot stays null.
    shortModel.resize(4 + 2 * 144 - 1);
    writeModel(loader_PowerupNames[2], shortModel);

    loader_LoadPowerupModels();

    const uint8_t* m0 = (const uint8_t*)loader_PowerupModels[0];
    ASSERT_NE(m0, nullptr);
    MaterialHandle h;
    std::memcpy(&h, m0 + 216, sizeof h);
    ASSERT_NE(h, nullptr);
    // Only the file name loses its '-': the one in the folder "base-dir" has to stay, or the path
    // would lead nowhere.
    EXPECT_TRUE(EndsWith(h->fileName, "/base-dir/res/model/tga/hp_one.png")) << h->fileName;
    const uint8_t* m1 = (const uint8_t*)loader_PowerupModels[1];
    ASSERT_NE(m1, nullptr);
    // Without a material the name's text stays where it was, so this field holds either a pointer
    // or characters.
    EXPECT_STREQ((const char*)m1 + 216, "plain.tga");
    EXPECT_EQ(loader_PowerupModels[2], nullptr);
}

// Per level: the sound bank, the zone and option tweaks.
TEST_F(LoaderTest, PerLevelBanksAndTweaks)
{
    struct Case {
        int level;
        const char* bank;  // null: none loaded
        int aimZone;       // -1: none
        int option;        // 1 set, 0 cleared, -1 left as it was
    } cases[] = {
        {0, nullptr, -1, -1},        {1, "feyl", -1, 0},          {2, "marsh", -1, -1},
        {3, "vexa", -1, 1},          {4, "palace", 19, -1},       {5, "dunm", 39, -1},
        {9, "hangar", -1, 1},        {10, "core", -1, -1},        {11, "mini1", 8, -1},
        {12, "mini2", -1, -1},       {13, "mini3", -1, 0},        {15, "zenth1", -1, 0},
        {16, "training_level", -1, 0}, {22, "training_level", -1, 0},
    };
    // Each level runs with the flag clear and with it set; only both together tell "left as it
    // was" from "cleared" or "set".
    for (const Case& c : cases)
        for (uint32_t before : {0u, LEVEL_FLAG}) {
            SetUp();
            // Set before the tree is written, because loader_GetLevelName takes no argument and
            // answers for the current level.
            LevelId = (LevelIdValue)c.level;
            LevelTreeSpec spec;
            spec.shortName = loader_GetLevelName();
            spec.textures = false;
            // These are all the zones that some level changes. They get the same values at every
            // level, so a change to the wrong zone shows up.
            for (int z : {0, 8, 19, 39}) {
                spec.zones[z].flags = 0x14;
                spec.zones[z].x = 30000;
                spec.zones[z].y = 800;
                spec.zones[z].z = 150;
            }
            ASSERT_TRUE(WriteLevelTree(res, spec));
            game_Record.OptionBits = before;
            Load(c.level);

            const std::string what = "level " + std::to_string(c.level);
            for (int z : {8, 19, 39}) {
                // The tweak adds one bit to the flags and keeps the others: 0x14 becomes 0x2014.
                // The saved copy must have it too.
                const uint32_t want = z == c.aimZone ? 0x2014u : 0x14u;
                EXPECT_EQ(level_Record.zones[z].flags, want) << what << " zone " << z;
                EXPECT_EQ(level_Record.savedZones[z].flags, want) << what << " zone " << z;
            }
            // Level 12 alone replaces zone 0's flags and position; at the other levels the values
            // written to the camera file must come through.
            const bool moved = c.level == 12;
            for (const CameraZone* z : {&level_Record.zones[0], &level_Record.savedZones[0]}) {
                EXPECT_EQ(z->flags, moved ? 0u : 0x14u) << what;
                EXPECT_EQ(z->x, moved ? 8800 : 30000) << what;
                EXPECT_EQ(z->y, moved ? 100 : 800) << what;
                EXPECT_EQ(z->z, moved ? 50 : 150) << what;
            }
            const uint32_t option = c.option < 0 ? before : c.option ? LEVEL_FLAG : 0u;
            EXPECT_EQ(game_Record.OptionBits, option) << what;
            if (!c.bank) {
                // SetUp has emptied the bank, so 0 shows that this level loads nothing into it.
                EXPECT_EQ(sound_CountBankSounds(3), 0) << what;
                continue;
            }
            // Bank names in the table end in a slash, so one is added before comparing.
            const SoundBankDef* def = nullptr;
            for (const SoundBankDef& d : SoundBankTable)
                if (std::string(d.name) == std::string(c.bank) + "/")
                    def = &d;
            ASSERT_NE(def, nullptr) << c.bank;
            EXPECT_EQ(sound_CountBankSounds(3), def->count) << what;
            EXPECT_STREQ(sound_GetSoundName(3, 0), def->files[0]) << what;
        }
}

TEST_F(LoaderTest, FindPartSearchesWholeRecordsOnly)
{
    ModelPartSpec a, b, c;
    a.name = "body";
    // The search looks for the text anywhere in a name, so this part is found before the one named
    // exactly "weapon1".
    b.name = "l_weapon1_hi";
    c.name = "weapon1";
    Bytes m = WriteModel({a, b, c});
    // The records start after the 4 leading bytes of the file.
    ModelFilePart* parts = (ModelFilePart*)(m.data() + 4);
    EXPECT_EQ(loader_FindPart(parts, 3 * 144, "weapon1"), parts + 1);
    EXPECT_EQ(loader_FindPart(parts, 3 * 144, "body"), parts);
    EXPECT_EQ(loader_FindPart(parts, 3 * 144, "head"), nullptr);
    // Only whole records count; a text that runs to the record's end is
    // searched no further.
    EXPECT_EQ(loader_FindPart(parts, 2 * 144 - 1, "weapon1"), nullptr);
    std::memset(parts->bytes, 'a', 144);
    EXPECT_EQ(loader_FindPart(parts, 3 * 144, "aaaa"), parts);
    // This text could be found only by reading on from the first record, now without a terminating
    // zero, into the "l_weapon1_hi" that follows it.
    EXPECT_EQ(loader_FindPart(parts, 3 * 144, "aaal_w"), nullptr);
}

} // namespace
