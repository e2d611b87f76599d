/*
 * Checks how resource paths are built from a file name and a numeric folder type, and how whole
 * files are read into a caller's buffer or a memory pool. Expected paths start with SDL's base
 * folder. The path functions share one static buffer, so a result has to be copied or compared
 * before the next call. The loading-bar test drives two globals, LoadProgress and
 * front_LoadingBarActive, and the file test works on freshly initialised pools.
 */
#include "filesys.h"
#include "frontend/front.h"
#include "memory.h"
#include "support/tempdir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// SDL hands over a buffer that the caller must free, so the text is copied before SDL_free. A null
// result becomes an empty prefix.
std::string Base()
{
    char* b = SDL_GetBasePath();
    std::string s = b ? b : "";
    SDL_free(b);
    return s;
}

TEST(PathTest, BuildsBaseResFolderName)
{
    struct Case {
        ResourceType type;
        const char* name;
        const char* rel;
    } cases[] = {
        {0, "bank.bnk", "res/sound/sfx/final/bank.bnk"},
        {5, "council.v3d", "res/level/w3d/council.v3d"},
        {9, "a.hlsl", "res/shaders/a.hlsl"},
        {14, "x/x.fbx", "res/level/jpx/x/x.fbx"},
        {23, "g.png", "res/platform/PC/CONTROLLER/g.png"},
        {24, "g.png", "res/platform/PC/CONTROLLER/g.png"},
        {28, "g.png", "res/platform/PC/SWITCH/g.png"},
        {30, "g.png", "res/platform/PC/SWITCH/g.png"},
        {31, "g.png", "res/platform/PC/XBOXSERIESX/g.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(path_Resource(c.name, c.type)), Base() + c.rel) << c.type;
}

TEST(PathTest, OneStaticBufferAndBadTypes)
{
    char* a = path_Resource("a", 6);
    char* b = path_Resource("b", 7);
    EXPECT_EQ(a, b);
    // The second call has overwritten the first text, so a now reads as the path of "b" in the
    // folder of type 7.
    EXPECT_EQ(std::string(a), Base() + "res/animation/b");
    EXPECT_EQ(path_Resource("a", 32), nullptr);
    EXPECT_EQ(path_Resource("a", -1), nullptr);
}

TEST(PathTest, LongNamesAreCutAndTerminated)
{
    std::string longName(600, 'x');
    char* p = path_Resource(longName.c_str(), 5);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::strlen(p), 255u);
    EXPECT_EQ(std::string(p), (Base() + "res/level/w3d/" + longName).substr(0, 255));
    // One short of the cut, and exactly at it.
    for (size_t room : {254u, 255u}) {
        // The name fills whatever the prefix leaves free. With a base of 20 characters and 14 for
        // the folder, 255 leaves 221.
        const std::string name(room - (Base() + "res/level/w3d/").size(), 'y');
        EXPECT_EQ(std::string(path_Resource(name.c_str(), 5)), Base() + "res/level/w3d/" + name) << room;
    }
    p = path_ResourceExt(longName.c_str(), 5, "v3d");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::strlen(p), 255u);
}

TEST(PathTest, ExtFormsNameDotExt)
{
    EXPECT_EQ(std::string(path_ResourceExt("council", 10, "cam")), Base() + "res/level/cameras/council.cam");
    char t[] = "AbC.TGA";
    EXPECT_EQ(path_ToLower(t), 0);
    EXPECT_STREQ(t, "abc.tga");
}

TEST(PathTest, TheExtFormAndTheBarStepMoveTheLoadingBarBy50)
{
    struct Case {
        const char* what;
        void (*run)();
    } const cases[] = {
        // The file need not exist: the bar moves as the path is made.
        {"ext form", [] { path_ResourceExt("nosuchlevel", 10, "cam"); }},
        {"bar step", [] { path_StepLoadingBar(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadProgress = 0;
        // The bar moves only while this flag is set, so each case runs once with it on and once
        // with it off.
        front_LoadingBarActive = 1;
        c.run();
        EXPECT_EQ(LoadProgress, 50u);
        // Outside a level load the bar stays.
        front_LoadingBarActive = 0;
        c.run();
        EXPECT_EQ(LoadProgress, 50u);
    }
    LoadProgress = 0;
}

TEST(FilesysTest, WholeFileReads)
{
    memory_UninstallAllForTesting();
    memory_Init();
    TempDir dir;
    std::string path = dir.write("level/file.bin", "0123456789");
    // The '#' filler shows later which bytes a load has written.
    char buf[16];
    std::memset(buf, '#', sizeof buf);
    filesys_MissingFile = 0;
    EXPECT_EQ(filesys_LoadFile(path.c_str(), buf), 10);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_EQ(filesys_MissingFile, 0);
    EXPECT_EQ(filesys_FileSize(path.c_str()), 10);

    int32_t size = 0;
    uint32_t before = memory_PoolTable[2].free;
    char* p = (char*)filesys_LoadFilePool(path.c_str(), &size, -1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(size, 10);
    EXPECT_EQ(std::string(p, 10), "0123456789");
    // Ten bytes of data take 16 from the pool, and pool argument -1 draws on pool 2 here.
    EXPECT_EQ(before - memory_PoolTable[2].free, 16u);

    // Missing files: the flag, untouched buffer, nothing allocated.
    std::memset(buf, '#', sizeof buf);
    std::string missing = dir.path() + "nope.bin";
    EXPECT_EQ(filesys_LoadFile(missing.c_str(), buf), 0);
    EXPECT_EQ(filesys_MissingFile, 1);
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(filesys_LoadFile(nullptr, buf), 0);
    // The free count is taken again because this request names pool 1; a failed load must leave it
    // unchanged.
    before = memory_PoolTable[1].free;
    EXPECT_EQ(filesys_LoadFilePool(missing.c_str(), &size, 1), nullptr);
    EXPECT_EQ(memory_PoolTable[1].free, before);
    EXPECT_EQ(filesys_FileSize(missing.c_str()), 0);
}

} // namespace
