#include "filesys.h"
#include "game.h"
#include "host/registry.h"
#include "host/texture.h"
#include "model.h"
#include "support/combo_files.h"
#include "support/models.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Root (record 1) with two children, the second with one child of its own.
std::vector<ModelPartSpec> Tree()
{
    std::vector<ModelPartSpec> p(5);
    p[0].name = "unused";
    p[1] = {"body", ZonePartId(1), {1, 2, 3}, 1, 2, true, "leftsaber.bmp", {2, 3}};
    p[2] = {"head", ZonePartId(2), {4, 5, 6}, 0, 0, false, "", {}};
    p[3] = {"arm", ZonePartId(7), {-1, -2, -3}, 1, 0, false, "x.bmp", {4}};
    p[4] = {"hand", ZonePartId(8), {0, 0, 9}, 0, 0, false, "a.png", {}};
    return p;
}

uint32_t U32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

class ModelTest : public ::testing::Test {
protected:
    Bytes file;
    uint8_t* data() { return file.data() + 4; }
    int32_t size() const { return (int32_t)file.size() - 4; }
    void SetUp() override
    {
        LevelId = 1;
        model_ResetSlots();
        file = WriteModel(Tree());
    }
    void TearDown() override { LevelId = 0; }
};

TEST_F(ModelTest, InstancePartsTexturesAndPreparedOnce)
{
    ASSERT_EQ(model_CheckFile(data(), size()), 1);
    uint32_t rawOffset = U32(data() + 144 + 64);
    ModelInstance* a = model_CreateInstance(data(), "hero", 3);
    ASSERT_EQ(a, &model_Slots[3]);
    EXPECT_STREQ(a->name, "hero");
    EXPECT_EQ(a->scale[0], 8192);
    EXPECT_EQ(a->partCount, 4);
    EXPECT_EQ(a->partMask, (1u << 1) | (1u << 2) | (1u << 7) | (1u << 8));  // ids & 31
    ModelPart* root = a->root;
    ASSERT_EQ(root->childCount, 2);
    EXPECT_EQ(root->position[2], 3);
    EXPECT_EQ(root->children[1].partId, (int32_t)ZonePartId(7));
    EXPECT_EQ(root->children[1].children[0].position[2], 9);
    // Offsets became registry indices of the blocks, the name a material.
    uint32_t index = U32(data() + 144 + 64);
    EXPECT_EQ(host_IndexToPointer((int32_t)index, 2), data() + rawOffset);
    MaterialHandle h;
    std::memcpy(&h, data() + 144 + 72, sizeof h);
    EXPECT_EQ(h, host_CreateMaterialHandle(path_Resource("transabr.tga", 21), 8, 1));

    Bytes before(file);
    ModelInstance* b = model_CreateInstance(data(), "hero", 4);
    EXPECT_EQ(file, before);  // the data is not touched again
    EXPECT_EQ(b->partCount, 4);
    EXPECT_EQ(b->partMask, a->partMask);
    EXPECT_EQ(model_RegistryCount, 1);
}

// Whether a model's data is prepared goes with the data, not with the name
// it is instanced under: the blocks are turned from offsets to registry
// indices once, and every model's own blocks are.
TEST_F(ModelTest, PreparedOnceByItsDataWhateverTheName)
{
    ASSERT_EQ(model_CheckFile(data(), size()), 1);
    const uint32_t rawOffset = U32(data() + 144 + 64);
    ModelInstance* a = model_CreateInstance(data(), "hero", 3);
    ASSERT_NE(a, nullptr);
    const Bytes prepared(file);

    // The same data under a second name.
    ModelInstance* b = model_CreateInstance(data(), "villain", 4);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(file, prepared);
    EXPECT_EQ(b->root->mesh.vertices, a->root->mesh.vertices);
    EXPECT_EQ(b->root->children[1].mesh.faces, a->root->children[1].mesh.faces);
    EXPECT_EQ(model_RegistryCount, 2);

    // A fresh copy under the name already registered.
    Bytes copy = WriteModel(Tree());
    uint8_t* fresh = copy.data() + 4;
    ASSERT_EQ(model_CheckFile(fresh, (int32_t)copy.size() - 4), 1);
    ModelInstance* c = model_CreateInstance(fresh, "hero", 5);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(host_IndexToPointer((int32_t)U32(fresh + 144 + 64), 2), fresh + rawOffset);
    auto at = [](const ModelInstance* m, const uint8_t* base) {
        return (const uint8_t*)host_IndexToPointer(m->root->mesh.vertices, REG_MODEL_TABLE0) - base;
    };
    EXPECT_EQ(at(c, fresh), at(a, data()));
    MaterialHandle h;
    std::memcpy(&h, fresh + 144 + 72, sizeof h);
    EXPECT_EQ(h, host_CreateMaterialHandle(path_Resource("transabr.tga", 21), 8, 1));
    EXPECT_EQ(file, prepared); // the first data is left alone
    EXPECT_EQ(model_RegistryCount, 2);

    // Checked again, data that was prepared is data to prepare.
    Bytes again = WriteModel(Tree());
    std::memcpy(data(), again.data() + 4, again.size() - 4);
    ASSERT_EQ(model_CheckFile(data(), size()), 1);
    ModelInstance* d = model_CreateInstance(data(), "villain", 6);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(file, prepared);
}

// Each part's mesh names its blocks through the registry, counting its
// vertices in threes; a second instance of the same data finds the same.
TEST_F(ModelTest, PartMeshesNameTheirBlocks)
{
    std::vector<ModelPartSpec> parts(3);
    parts[1] = CubePart("cube", 0x3000, 100);
    parts[1].children = {2};
    parts[2] = {"odd", 0x3001, {0, 0, 0}, 2, 7, false, "", {}};
    file = WriteModel(parts);
    ASSERT_EQ(model_CheckFile(data(), size()), 1);
    for (int slot : {2, 5}) {
        ModelInstance* m = model_CreateInstance(data(), "cube", slot);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->slot, slot);
        const ModelMesh& cube = m->root->mesh;
        EXPECT_EQ(cube.faceCount, 6);
        EXPECT_EQ(cube.vertexCount, 3);
        EXPECT_EQ(cube.packedCount, 9);
        const uint8_t* v = (const uint8_t*)host_IndexToPointer(cube.vertices, REG_MODEL_TABLE0);
        const uint8_t* n = (const uint8_t*)host_IndexToPointer(cube.normals, REG_MODEL_TABLE1);
        const int16_t* f = (const int16_t*)host_IndexToPointer(cube.faces, REG_MODEL_POLYGONS);
        ASSERT_NE(v, nullptr);
        ASSERT_NE(n, nullptr);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(U32(v + 4 * 7), parts[1].packedVertices[7]);
        EXPECT_EQ(U32(n + 4 * 5), parts[1].packedNormals[5]);
        EXPECT_EQ(f[4 * 5 + 3], 3);
        // Seven packed vertices make two whole threes.
        EXPECT_EQ(m->root->children[0].mesh.vertexCount, 2);
        EXPECT_EQ(m->root->children[0].mesh.packedCount, 7);
    }
    EXPECT_EQ(model_CreateInstance(data(), "cube", -1)->slot, -1);
}

TEST_F(ModelTest, TextureFileNames)
{
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"leftsaber.bmp", "transabr.tga"}, {"sabr.bmp", "transabr.tga"}, {"x.bmp", "x.tga"},
        {"rock.tga", "rock.tga"},          {"a.png", ""},                 {"bmpwall.bmp", ""},
        {"t.tga.bak", "t.tga"},
    };
    for (const Case& c : cases) {
        char out[64];
        model_TextureFileName(c.name, out, sizeof out);
        EXPECT_STREQ(out, c.file) << c.name;
    }
}

TEST_F(ModelTest, BadModelsAreRefused)
{
    struct Case {
        const char* what;
        std::vector<ModelPartSpec> parts;
    };
    std::vector<Case> cases;
    auto tree = Tree();
    {
        auto p = tree;
        p[3].children = {99};
        cases.push_back({"child outside the file", p});
    }
    {
        auto p = tree;
        p[4].children = {1};
        cases.push_back({"a cycle back to the root", p});
    }
    {
        auto p = tree;
        p[2].children = {3};
        cases.push_back({"a part reached twice", p});
    }
    {
        std::vector<ModelPartSpec> p(34);
        for (int i = 1; i < 33; i++)
            p[i].children = {(uint32_t)(i + 1)};
        cases.push_back({"33 parts", p});
    }
    for (const Case& c : cases) {
        Bytes f = WriteModel(c.parts);
        EXPECT_EQ(model_CheckFile(f.data() + 4, (int32_t)f.size() - 4), 0) << c.what;
        EXPECT_EQ(model_CreateInstance(f.data() + 4, "bad", 2), nullptr) << c.what;
    }
    Bytes wide = WriteModel(tree);
    PutU16(wide, 4 + 2 * 144 + 108, 9);  // more children than a record holds
    EXPECT_EQ(model_CheckFile(wide.data() + 4, (int32_t)wide.size() - 4), 0);
    Bytes f = WriteModel(tree);
    PutU32(f, 4 + 144 + 64, 0x7FFFFF00);  // a block outside the file
    EXPECT_EQ(model_CheckFile(f.data() + 4, (int32_t)f.size() - 4), 0);
    std::vector<ModelPartSpec> deep(33);
    for (int i = 1; i < 32; i++)
        deep[i].children = {(uint32_t)(i + 1)};
    Bytes ok = WriteModel(deep);  // exactly 32 parts
    EXPECT_EQ(model_CheckFile(ok.data() + 4, (int32_t)ok.size() - 4), 1);
}

// A file refused where a good one was checked before is not taken for it:
// no instance is made of the bad bytes.
TEST_F(ModelTest, ARefusedFileInTheMemoryOfAGoodOneMakesNoInstance)
{
    auto tree = Tree();
    tree[3].children = {99};
    const Bytes bad = WriteModel(tree);
    ASSERT_EQ(model_CheckFile(data(), size()), 1);
    const uint8_t* at = data();
    ASSERT_LE(bad.size(), file.capacity());
    file.assign(bad.begin(), bad.end());
    ASSERT_EQ(data(), at);
    ASSERT_EQ(model_CheckFile(data(), size()), 0);
    EXPECT_EQ(model_CreateInstance(data(), "bad", 2), nullptr);
    // Too short to be a model at all.
    file = WriteModel(Tree());
    ASSERT_EQ(model_CheckFile(data(), size()), 1);
    ASSERT_EQ(model_CheckFile(data(), 8), 0);
    EXPECT_EQ(model_CreateInstance(data(), "short", 2), nullptr);
}

TEST_F(ModelTest, TwentyFirstNameEndsTheProcess)
{
    ASSERT_EQ(model_CheckFile(data(), size()), 1);
    EXPECT_EXIT(
        {
            char name[16];
            for (int i = 0; i < 21; i++) {
                std::snprintf(name, sizeof name, "m%d", i);
                model_CreateInstance(data(), name, -1);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "qvk: fatal: model m20: more than 20 model names in one level");
}

TEST_F(ModelTest, TexturePages)
{
    EXPECT_EQ(model_TexturePages[127], 224);
    EXPECT_EQ(model_TexturePages[128], 256);
    LevelId = 0;
    model_ResetSlots();
    EXPECT_EQ(model_TexturePages[0], 192);
    EXPECT_EQ(model_TexturePages[255], 192);

    // Runs are taken in steps of 8 columns where every column of the run
    // has the rows free; the rows come off the top of the free space.
    LevelId = 1;
    model_ResetSlots();
    struct Take {
        int32_t height, width;
        int32_t ok, position, column;
    } takes[] = {
        {32, 16, 1, 32, 0},      // columns 0-15: 224 rows free, 192 after
        {200, 16, 1, 32, 16},    // too tall for them: columns 16-31, 24 left
        {192, 8, 1, 64, 0},      // columns 0-7 have 192: none left after
        {57, 8, 1, 64, 8},       // 0-7 are full: 8-15
        {250, 200, 0, 0, 0},     // 200 columns never all have 250 rows
        {250, 128, 1, 0, 128},   // the untouched half
        {0, 8, 0, 0, 0},
    };
    for (const Take& t : takes) {
        int32_t position = -1, column = -1;
        EXPECT_EQ(model_FindTexturePage(t.height, t.width, &position, &column), t.ok) << t.height;
        if (t.ok) {
            EXPECT_EQ(position, t.position) << t.height;
            EXPECT_EQ(column, t.column) << t.height;
        }
    }
}

TEST(ModelNamesTest, LevelNumbersOfLevelAndPageNames)
{
    struct Case {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"feyl3", 0x80000003u}, {"FEYL12", 0x8000000cu}, {"page7", 0x80000007u}, {"council", 0x80000000u},
        {"zenth2 4", 0},        {"mini2", 0},            {"arena1", 0},         {"nothing5", 0},
        {"core9x", 0},          {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model_ParseLevelNumber(c.text), c.value) << c.text;
    EXPECT_EQ(model_ParseLevelNumber(nullptr), 0u);
    EXPECT_EQ(model_HasSuffix("leftsaber.bmp", "saber.bmp"), 1);
    EXPECT_EQ(model_HasSuffix("sabr", "saber"), 0);
}

} // namespace
