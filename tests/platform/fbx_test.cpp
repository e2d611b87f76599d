// The FBX reader: scenes written by the test writer come back with their
// nodes, corners, attributes and material parts, in the asked-for axes.
#include <gtest/gtest.h>

#include "fbx/import_reader.h"
#include "fbx/ufbx.h"
#include "support/fbx.h"
#include "support/tempdir.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

const ufbx_load_opts kTarget = {
    {UFBX_COORDINATE_AXIS_POSITIVE_X, UFBX_COORDINATE_AXIS_POSITIVE_Y, UFBX_COORDINATE_AXIS_NEGATIVE_Z}, 1.0};

std::string Str(ufbx_string s) { return std::string(s.data, s.length); }

// A process's command line, its arguments joined by spaces.
std::string CommandLineOf(const std::string& pid)
{
    std::ifstream in("/proc/" + pid + "/cmdline", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}

// The command lines of this process's children.
std::vector<std::string> ChildCommandLines()
{
    std::vector<std::string> children;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = e.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(e.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The parent's number is the second field after the name's bracket.
        const size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        long ppid = 0;
        rest >> state >> ppid;
        if (ppid == long(getpid()))
            children.push_back(CommandLineOf(pid));
    }
    return children;
}

long ReadersRunning()
{
    const std::vector<std::string> children = ChildCommandLines();
    return std::count_if(children.begin(), children.end(),
                         [](const std::string& c) { return c.rfind("qvk-fbx-import ", 0) == 0; });
}

struct Loaded {
    explicit Loaded(const std::string& path, const ufbx_load_opts* opts = &kTarget)
        : scene(ufbx_load_file(path.c_str(), opts, &error))
    {
    }
    ~Loaded() { ufbx_free_scene(scene); }
    ufbx_error error{};
    ufbx_scene* scene;
};

TEST(FbxReaderTest, NodesCornersAttributesAndPartsComeBackInFileOrder)
{
    TempDir dir;
    FbxTestScene s;
    s.nodes.push_back({"empty", {}, {}, {}, {}});
    s.nodes.push_back(FbxQuad("quad", 0, 1, 1, 0, 2, "textures\\sub/belt.bmp"));
    // Two parts sharing vertex 1; the second part's face is a quad.
    FbxTestNode two;
    two.name = "two";
    two.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}};
    two.uvs = {{0, 0}, {0.5f, 0}, {0, 1}, {1, 0}, {1, 1}, {0.5f, 1}};
    two.colours = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, {1, 1, 0, 0.5f}};
    two.parts = {{"rock", {{0, 1, 2}}}, {"c:\\art\\glass.tga", {{1, 3, 4, 5}}}};
    s.nodes.push_back(two);
    s.nodes.push_back({"bare", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {}, {{"", {{0, 1, 2}}}}});
    ASSERT_TRUE(WriteFbx(dir.path() + "level.fbx", s));

    // The reader finds the file case-blind, as every file of the game.
    Loaded l(dir.path() + "LEVEL.FBX");
    ASSERT_NE(l.scene, nullptr) << l.error.description.data;
    ASSERT_EQ(l.scene->nodes.count, 5u);
    EXPECT_EQ(l.scene->nodes[0]->parent, nullptr);
    EXPECT_EQ(l.scene->nodes[0]->mesh, nullptr);
    const char* names[] = {"empty", "quad", "two", "bare"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Str(l.scene->nodes[i + 1]->name), names[i]);
        EXPECT_EQ(l.scene->nodes[i + 1]->parent, l.scene->nodes[0]);
        EXPECT_EQ(l.scene->nodes[i + 1]->mesh == nullptr, i == 0) << names[i];
    }

    // Corners keep their positions, uvs and colours.
    const ufbx_mesh* quad = l.scene->nodes[2]->mesh;
    ASSERT_EQ(quad->num_indices, 6u);
    ASSERT_EQ(quad->faces.count, 2u);
    EXPECT_FALSE(quad->vertex_color.exists);
    const float want[6][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}, {0, 0}};
    const float wantUv[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
    for (size_t c = 0; c < 6; ++c) {
        const ufbx_vec3& p = quad->vertices[quad->vertex_indices[c]];
        EXPECT_EQ(p.x, want[c][0]) << c;
        EXPECT_EQ(p.y, want[c][1]) << c;
        EXPECT_EQ(p.z, 2.0) << c;
        const ufbx_vec2& uv = quad->vertex_uv.values[quad->vertex_uv.indices[c]];
        EXPECT_EQ(uv.x, wantUv[c][0]) << c;
        EXPECT_EQ(uv.y, wantUv[c][1]) << c;
    }
    ASSERT_EQ(quad->material_parts.count, 1u);
    const ufbx_material* belt = quad->material_parts[0].material;
    ASSERT_NE(belt, nullptr);
    ASSERT_EQ(belt->textures.count, 1u);
    EXPECT_EQ(Str(belt->textures[0]->filename), "textures\\sub/belt.bmp");

    const ufbx_mesh* m = l.scene->nodes[3]->mesh;
    ASSERT_EQ(m->material_parts.count, 2u);
    ASSERT_TRUE(m->vertex_color.exists);
    const ufbx_mesh_part& rock = m->material_parts[0];
    const ufbx_mesh_part& glass = m->material_parts[1];
    ASSERT_EQ(rock.num_faces, 1u);
    ASSERT_EQ(glass.num_faces, 1u);
    EXPECT_EQ(Str(rock.material->textures[0]->filename), "rock");
    EXPECT_EQ(Str(glass.material->textures[0]->filename), "c:\\art\\glass.tga");
    const ufbx_face& gf = m->faces[glass.face_indices[0]];
    ASSERT_EQ(gf.num_indices, 4u);
    // The shared vertex: corner 0 of the glass face is vertex 1 of the file.
    uint32_t corner = gf.index_begin;
    const ufbx_vec3& p = m->vertices[m->vertex_indices[corner]];
    EXPECT_EQ(p.x, 1.0);
    EXPECT_EQ(p.y, 0.0);
    const ufbx_vec4& c = m->vertex_color.values[m->vertex_color.indices[corner]];
    EXPECT_EQ(c.y, 1.0);
    const ufbx_vec4& c3 = m->vertex_color.values[m->vertex_color.indices[corner + 3]];
    EXPECT_FLOAT_EQ(float(c3.w), 0.5f);

    // A material without texture still makes a part.
    const ufbx_mesh* bare = l.scene->nodes[4]->mesh;
    ASSERT_EQ(bare->material_parts.count, 1u);
    EXPECT_TRUE(bare->material_parts[0].material == nullptr || bare->material_parts[0].material->textures.count == 0);
}

TEST(FbxReaderTest, PositionsArriveInTheTargetAxesAndUnit)
{
    struct Case {
        const char* what;
        FbxTestAxes axes;
        bool convert;
        double x, y, z; // where the file's (1, 2, 3) arrives
    } cases[] = {
        {"the target system itself", {}, true, 1, 2, 3},
        {"right-handed y up in centimetres", {0, 1, 1, 1, 2, 1, 1.0}, true, 0.01, 0.02, -0.03},
        {"z up, front -y, in metres", {0, 1, 2, 1, 1, -1, 100.0}, true, 1, 3, 2},
        {"x mirrored, in decimetres", {0, -1, 1, 1, 2, -1, 10.0}, true, -0.1, 0.2, 0.3},
        {"no conversion asked", {0, 1, 2, 1, 1, -1, 1.0}, false, 1, 2, 3},
    };
    for (const Case& k : cases) {
        TempDir dir;
        FbxTestScene s;
        s.axes = k.axes;
        s.nodes.push_back({"n", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, {}, {}, {{"t.tga", {{0, 1, 2}}}}});
        ASSERT_TRUE(WriteFbx(dir.path() + "a.fbx", s));
        ufbx_load_opts none{};
        Loaded l(dir.path() + "a.fbx", k.convert ? &kTarget : &none);
        ASSERT_NE(l.scene, nullptr) << k.what;
        const ufbx_vec3& p = l.scene->nodes[1]->mesh->vertices[0];
        EXPECT_NEAR(p.x, k.x, 1e-6) << k.what;
        EXPECT_NEAR(p.y, k.y, 1e-6) << k.what;
        EXPECT_NEAR(p.z, k.z, 1e-6) << k.what;
    }
}

TEST(FbxReaderTest, TheColourTextureComesFirstWhateverKindsTheMaterialCarries)
{
    struct Case {
        const char* what;
        FbxTestPart part;
        const char* first;
    };
    const std::vector<std::vector<uint32_t>> face = {{0, 1, 2}};
    const Case cases[] = {
        {"physically based: base colour beside opacity, specular and metalness",
         {"", face,
          {{"TransparentColor", "alpha.png"}, {"SpecularColor", "spec.png"}, {"Maya|TEX_metallic_map", "metal.png"},
           {"Maya|TEX_color_map", "base.png"}, {"Maya|TEX_roughness_map", "rough.png"}}},
         "base.png"},
        {"diffuse before base colour", {"diffuse.png", face, {{"Maya|TEX_color_map", "base.png"}}}, "diffuse.png"},
        {"diffuse with the older kinds", {"diffuse.png", face, {{"TransparentColor", "alpha.png"}}}, "diffuse.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        FbxTestScene s;
        s.nodes.push_back({"n", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0}, {1, 0}, {0, 1}}, {}, {c.part}});
        ASSERT_TRUE(WriteFbx(dir.path() + "a.fbx", s));
        Loaded l(dir.path() + "a.fbx");
        ASSERT_NE(l.scene, nullptr);
        const ufbx_material* m = l.scene->nodes[1]->mesh->material_parts[0].material;
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->textures.count, c.part.moreTextures.size() + (c.part.texture.empty() ? 0 : 1));
        EXPECT_EQ(Str(m->textures[0]->filename), c.first);
    }
}

TEST(FbxReaderTest, OnlyAMeshWithUvsReportsThem)
{
    TempDir dir;
    FbxTestScene s;
    s.nodes.push_back({"plain", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {}, {{"t.tga", {{0, 1, 2}}}}});
    s.nodes.push_back({"mapped", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0}, {1, 0}, {0, 1}}, {}, {{"t.tga", {{0, 1, 2}}}}});
    ASSERT_TRUE(WriteFbx(dir.path() + "a.fbx", s));
    Loaded l(dir.path() + "a.fbx");
    ASSERT_NE(l.scene, nullptr);
    EXPECT_FALSE(l.scene->nodes[1]->mesh->vertex_uv.exists);
    EXPECT_EQ(l.scene->nodes[1]->mesh->vertex_uv.indices.count, 0u);
    EXPECT_TRUE(l.scene->nodes[2]->mesh->vertex_uv.exists);
    EXPECT_EQ(l.scene->nodes[2]->mesh->vertex_uv.indices.count, 3u);
}

TEST(FbxReaderTest, MissingAndBrokenFilesGiveNoSceneAndSayWhy)
{
    TempDir dir;
    Loaded missing(dir.path() + "none.fbx");
    EXPECT_EQ(missing.scene, nullptr);
    EXPECT_EQ(missing.error.type, UFBX_ERROR_FILE_NOT_FOUND);
    EXPECT_GT(missing.error.description.length, 0u);
    EXPECT_EQ(missing.error.description.data, missing.error.info);

    std::string path = dir.write("bad.fbx", "; FBX 7.4.0 project file\nthis is not an FBX scene {{{\n");
    Loaded bad(path);
    EXPECT_EQ(bad.scene, nullptr);
    EXPECT_EQ(bad.error.type, UFBX_ERROR_BAD_FILE);
    EXPECT_GT(bad.error.description.length, 0u);
}

TEST(FbxReaderTest, AFileTheImporterAbortsOnIsABadFileAndTheNextOneLoads)
{
    TempDir dir;
    FbxTestScene s;
    s.nodes.push_back(FbxQuad("quad", 0, 1, 1, 0, 2, "belt.bmp"));
    const std::string damaged = FbxBytesThatAbortTheImporter(s);
    ASSERT_FALSE(damaged.empty());
    for (int round = 0; round < 2; ++round) {
        Loaded bad(dir.write("damaged.fbx", damaged));
        EXPECT_EQ(bad.scene, nullptr);
        EXPECT_EQ(bad.error.type, UFBX_ERROR_BAD_FILE);
        EXPECT_EQ(std::string(bad.error.description.data).rfind("Bad FBX file: ", 0), 0u)
            << bad.error.description.data;
        ASSERT_TRUE(WriteFbx(dir.path() + "good.fbx", s));
        Loaded good(dir.path() + "good.fbx");
        ASSERT_NE(good.scene, nullptr) << good.error.description.data;
        ASSERT_EQ(good.scene->nodes.count, 2u);
        EXPECT_EQ(Str(good.scene->nodes[1]->name), "quad");
        EXPECT_EQ(good.scene->nodes[1]->mesh->num_indices, 6u);
    }
}

// The reader runs in a program started afresh, not in a copy of this one: a
// copy made while other threads hold locks (the renderer's, the allocator's)
// can wait on them for ever.
TEST(FbxReaderTest, TheReaderIsAFreshStartNotACopyOfThisProcess)
{
    TempDir dir;
    FbxTestScene s;
    s.nodes.push_back(FbxQuad("quad", 0, 1, 1, 0, 2, "belt.bmp"));
    ASSERT_TRUE(WriteFbx(dir.path() + "good.fbx", s));
    Loaded good(dir.path() + "good.fbx");
    ASSERT_NE(good.scene, nullptr) << good.error.description.data;

    const std::string self = CommandLineOf("self");
    const std::vector<std::string> children = ChildCommandLines();
    EXPECT_EQ(std::count(children.begin(), children.end(), self), 0);
    EXPECT_EQ(ReadersRunning(), 1);
}

// A test's own kind of reader and time limit, given back at its end.
struct ReaderOfKind {
    explicit ReaderOfKind(qvkfbx::ReaderKind kind, int limitMs = 0)
    {
        qvkfbx::SetReaderForTest(kind);
        qvkfbx::SetImportTimeLimitForTest(limitMs);
    }
    ~ReaderOfKind()
    {
        qvkfbx::SetReaderForTest(qvkfbx::ReaderKind::Real);
        qvkfbx::SetImportTimeLimitForTest(0);
    }
};

std::string GoodFile(TempDir& dir)
{
    FbxTestScene s;
    s.nodes.push_back(FbxQuad("quad", 0, 1, 1, 0, 2, "belt.bmp"));
    EXPECT_TRUE(WriteFbx(dir.path() + "good.fbx", s));
    return dir.path() + "good.fbx";
}

void ExpectLoads(const std::string& path)
{
    Loaded good(path);
    ASSERT_NE(good.scene, nullptr) << good.error.description.data;
    EXPECT_EQ(good.scene->nodes.count, 2u);
}

std::string Description(const ufbx_error& e) { return std::string(e.description.data, e.description.length); }

// A reader that never answers: the import is refused at the time limit with
// a line naming the file, that reader is ended, and the next import starts a
// new one. The limit is short here; the reader never answers at all, so
// the case does not depend on how fast the machine is.
TEST(FbxReaderTest, AReaderThatNeverAnswersIsEndedAtTheTimeLimitAndTheNextImportStartsAnother)
{
    TempDir dir;
    const std::string good = GoodFile(dir);
    {
        ReaderOfKind silent(qvkfbx::ReaderKind::Silent, 100);
        for (int round = 0; round < 2; ++round) {
            Loaded late(good);
            EXPECT_EQ(late.scene, nullptr);
            EXPECT_EQ(late.error.type, UFBX_ERROR_BAD_FILE);
            EXPECT_EQ(Description(late.error), "Bad FBX file: the reader gave no answer on " + good + " within 0.1 s");
            EXPECT_EQ(qvkfbx::ReaderPid(), -1);
            EXPECT_EQ(ReadersRunning(), 0);
        }
    }
    ExpectLoads(good);
    EXPECT_EQ(ReadersRunning(), 1);
}

// The game quits on the terminal's interrupt; the reader stays for the next
// import rather than making it a bad file.
TEST(FbxReaderTest, TheTerminalsInterruptLeavesTheReaderRunning)
{
    TempDir dir;
    const std::string good = GoodFile(dir);
    ExpectLoads(good);
    const int reader = qvkfbx::ReaderPid();
    ASSERT_GT(reader, 0);
    ASSERT_EQ(kill(reader, SIGINT), 0);
    ExpectLoads(good);
    EXPECT_EQ(qvkfbx::ReaderPid(), reader);
}

// A reader whose program cannot be started refuses the import (no reader is
// served from a copy of this process); the next start that works loads.
TEST(FbxReaderTest, AReaderThatCannotStartRefusesTheImport)
{
    TempDir dir;
    const std::string good = GoodFile(dir);
    {
        ReaderOfKind none(qvkfbx::ReaderKind::Unstartable);
        Loaded refused(good);
        EXPECT_EQ(refused.scene, nullptr);
        EXPECT_EQ(refused.error.type, UFBX_ERROR_BAD_FILE);
        EXPECT_EQ(Description(refused.error), "Cannot start the FBX reader: No such file or directory");
        EXPECT_EQ(ChildCommandLines().size(), 0u);
    }
    ExpectLoads(good);
}

// The reader's own code is checked by the sanitizer where there is one: a
// report there stops this process; without one the reader's end is a bad
// file.
TEST(FbxReaderTest, AFaultInTheReadersOwnCodeIsTheProgramsFailureUnderTheSanitizer)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    const std::string good = GoodFile(dir);
    ReaderOfKind faulty(qvkfbx::ReaderKind::Faulty);
#if defined(__SANITIZE_ADDRESS__)
    // The death test runs in a process of its own, with a folder of its own.
    EXPECT_DEATH(Loaded l(good), "heap-buffer-overflow(.|\n)*the sanitizer's report above stopped the reader on "
                                 "[^\n]*/good\\.fbx\n");
#else
    Loaded refused(good);
    EXPECT_EQ(refused.scene, nullptr);
    EXPECT_EQ(Description(refused.error), "Bad FBX file: the reader stopped on signal " + std::to_string(SIGABRT));
#endif
}

// Reply bytes as the reader writes them.
struct Reply {
    std::string bytes;
    Reply& U32(uint32_t v)
    {
        bytes.append((const char*)&v, sizeof v);
        return *this;
    }
    Reply& F64(double v)
    {
        bytes.append((const char*)&v, sizeof v);
        return *this;
    }
    Reply& Text(const std::string& t)
    {
        U32(uint32_t(t.size()));
        bytes += t;
        return *this;
    }
    Reply& Floats(const std::vector<float>& v)
    {
        U32(uint32_t(v.size()));
        bytes.append((const char*)v.data(), v.size() * sizeof(float));
        return *this;
    }
    Reply& Words(const std::vector<uint32_t>& v)
    {
        U32(uint32_t(v.size()));
        bytes.append((const char*)v.data(), v.size() * sizeof(uint32_t));
        return *this;
    }
    // The scene's head: imported, the axes as stated, centimetres.
    Reply& Head() { return U32(1).U32(0).U32(1).U32(1).U32(1).U32(2).U32(1).F64(1.0); }
    // The message: its length (as announced) and its bytes.
    std::string Framed(uint64_t announced = ~uint64_t(0)) const
    {
        const uint64_t n = announced == ~uint64_t(0) ? bytes.size() : announced;
        return std::string((const char*)&n, sizeof n) + bytes;
    }
};

// A scene of one triangle under the root, with that mesh's face sizes,
// corners and positions, and the root's count of children.
Reply Triangle(std::vector<uint32_t> faceSizes = {3}, std::vector<uint32_t> corners = {0, 1, 2},
               std::vector<float> positions = {0, 0, 0, 1, 0, 0, 0, 1, 0}, uint32_t rootChildren = 1)
{
    Reply r;
    r.Head().U32(0).U32(1);
    r.U32(0).U32(0).Floats(positions).Floats({}).Floats({}).Words(faceSizes).Words(corners);
    r.Text("root").Words({}).U32(rootChildren);
    r.Text("tri").Words({0}).U32(0);
    return r;
}

// Replies that do not hold together, fed to this process as a reader would
// send them: each is refused with its reason, none is believed past its
// bytes; the whole one loads.
TEST(FbxReaderTest, MalformedRepliesAreRefusedAndAWholeOneLoads)
{
    struct Case {
        const char* what;
        std::string stream;  // what the reader sends back
        const char* reason;  // null: the scene loads
    };
    const Reply whole = Triangle();
    Reply materials;
    materials.Head().U32(0xFFFFFFFFu);
    Reply name;
    name.Head().U32(1).U32(1000).bytes += "abc";
    Reply refusal;
    refusal.U32(0).Text("no scene here");
    Reply unknown = whole;
    unknown.bytes[0] = 2;
    const Case cases[] = {
        {"the whole scene", whole.Framed(), nullptr},
        {"a length cut short", whole.Framed().substr(0, 4), "Bad FBX file: the reader failed"},
        {"4 GiB announced", whole.Framed(uint64_t(1) << 32),
         "Bad FBX file: the reader's reply is larger than the file can give"},
        {"more announced than the file can give", whole.Framed(whole.bytes.size() + (2u << 20)),
         "Bad FBX file: the reader's reply is larger than the file can give"},
        {"bytes cut short", whole.Framed(whole.bytes.size() + 10), "Bad FBX file: the reader failed"},
        {"the importer's refusal", refusal.Framed(), "Bad FBX file: no scene here"},
        {"an answer that is neither", unknown.Framed(), "Bad FBX file: unreadable reply from the reader"},
        {"more materials than bytes", materials.Framed(), "Bad FBX file: unreadable reply from the reader"},
        {"a name longer than the reply", name.Framed(), "Bad FBX file: unreadable reply from the reader"},
        {"faces of more corners than listed", Triangle({4}).Framed(), "Bad FBX file: unreadable reply from the reader"},
        {"a corner count beyond the bytes", Triangle({3}, {0xFFFFFFFFu}).Framed(),
         "Bad FBX file: unreadable reply from the reader"},
        {"positions not in threes", Triangle({3}, {0, 1, 2}, {0, 0, 0, 1}).Framed(),
         "Bad FBX file: unreadable reply from the reader"},
        {"children that never come", Triangle({3}, {0, 1, 2}, {0, 0, 0, 1, 0, 0, 0, 1, 0}, 0xFFFFFFFFu).Framed(),
         "Bad FBX file: unreadable reply from the reader"},
        {"bytes after the last node", (Reply(whole).Text("more")).Framed(),
         "Bad FBX file: unreadable reply from the reader"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh reader for each: it ends after its one answer.
        ReaderOfKind echo(qvkfbx::ReaderKind::Echo);
        Loaded l(dir.write("reply.fbx", c.stream));
        if (!c.reason) {
            ASSERT_NE(l.scene, nullptr) << Description(l.error);
            ASSERT_EQ(l.scene->nodes.count, 2u);
            ASSERT_NE(l.scene->nodes[1]->mesh, nullptr);
            EXPECT_EQ(l.scene->nodes[1]->mesh->num_indices, 3u);
            continue;
        }
        EXPECT_EQ(l.scene, nullptr);
        EXPECT_EQ(l.error.type, UFBX_ERROR_BAD_FILE);
        EXPECT_EQ(Description(l.error), c.reason);
    }
    EXPECT_EQ(ReadersRunning(), 0);
}

} // namespace
