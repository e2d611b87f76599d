// What the shader compiler and the device keep in the cache folder between
// runs: a compilation is answered from its entry only while its text,
// arguments and included files are unchanged; a damaged entry or a pipeline
// cache of another driver is never taken; without a usable folder the
// program runs on and says so once; unused entries go past the limit.
#include "cache/cache.h"
#include "d3d12/pipelinecache.h"
#include "dxc/ahead.h"
#include "dxc/dxc.h"
#include "dxc/shadercache.h"
#include "support/tempdir.h"
#include "win32/win32.h"

#include <directx/d3d12.h>
#include <dxguids/dxguids.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Points the program's cache at a folder of the test's own.
class CacheHome {
public:
    // The variable is changed before the reset, here and in the destructor, so that what the cache
    // works out after the reset starts from the new value.
    explicit CacheHome(const std::string& home)
    {
        // The old value is copied, since the storage getenv points to may change with the setenv
        // below.
        if (const char* v = std::getenv("XDG_CACHE_HOME"))
            saved_ = v;
        setenv("XDG_CACHE_HOME", home.c_str(), 1);
        qvkcache::ResetForTesting();
    }
    ~CacheHome()
    {
        // An empty saved_ stands for a variable that was not set, so it is removed again instead
        // of being left behind with an empty value.
        if (saved_.empty())
            unsetenv("XDG_CACHE_HOME");
        else
            setenv("XDG_CACHE_HOME", saved_.c_str(), 1);
        qvkcache::ResetForTesting();
        // Zero brings back the normal limit, so a small limit set by one test does not reach the
        // next.
        qvkdxc::SetCacheLimitForTesting(0);
    }

private:
    std::string saved_;
};

// The names in a folder, sorted. A folder that cannot be opened gives an empty set instead of an
// exception, because of the error code.
std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        names.insert(e.path().filename().string());
    return names;
}

// What a caller can see of one compilation. Two of them are equal only when the status, the
// messages and the code bytes all match, which is how the tests tell that a kept result stands in
// fully for a real compile.
struct Compiled {
    // Stays a failure when the compiler hands back no result at all.
    HRESULT status = E_FAIL;
    std::string messages;
    std::string code;
    bool operator==(const Compiled& o) const
    {
        return status == o.status && messages == o.messages && code == o.code;
    }
};

class CacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(DxcCreateInstance(CLSID_DxcUtils, IID_PPV_ARGS(&utils)), S_OK);
        ASSERT_EQ(DxcCreateInstance(CLSID_DxcCompiler, IID_PPV_ARGS(&compiler)), S_OK);
        ASSERT_EQ(utils->CreateDefaultIncludeHandler(&includes), S_OK);
        // The path that comes back goes into the #include line of Source(), and tests rewrite or
        // remove the same file to change what a compile depends on.
        include = dir.write("Common.hlsli", kInclude);
    }
    void TearDown() override
    {
        includes->Release();
        compiler->Release();
        utils->Release();
    }

    // Compiles a source and copies status, messages and code out of the COM objects before
    // releasing them, so that results can be compared later. An empty argument list stands for
    // PSMain on ps_6_0 with TINT=1.
    Compiled Compile(const std::string& source, std::vector<const wchar_t*> args = {})
    {
        if (args.empty())
            args = {L"-E", L"PSMain", L"-T", L"ps_6_0", L"-D", L"TINT=1"};
        Compiled out;
        DxcBuffer buffer{source.data(), source.size(), 0};
        IDxcResult* result = nullptr;
        // S_OK here says only that the compiler ran; whether the shader compiled is the status
        // read from the result below.
        EXPECT_EQ(compiler->Compile(&buffer, args.data(), (UINT32)args.size(), includes, IID_PPV_ARGS(&result)),
                  S_OK);
        if (!result)
            return out;
        EXPECT_EQ(result->GetStatus(&out.status), S_OK);
        IDxcBlobUtf8* errors = nullptr;
        EXPECT_EQ(result->GetOutput(DXC_OUT_ERRORS, IID_PPV_ARGS(&errors), nullptr), S_OK);
        if (errors) {
            out.messages.assign(errors->GetStringPointer(), errors->GetStringLength());
            errors->Release();
        }
        IDxcBlob* code = nullptr;
        // Not an expectation: a shader that fails may have no object, and then the code stays
        // empty.
        if (SUCCEEDED(result->GetOutput(DXC_OUT_OBJECT, IID_PPV_ARGS(&code), nullptr)) && code) {
            out.code.assign((const char*)code->GetBufferPointer(), code->GetBufferSize());
            code->Release();
        }
        result->Release();
        return out;
    }

    // A source with a warning (its own "#pragma once"), an included file and
    // a define.
    std::string Source() const
    {
        // TINT comes only from the arguments, so a changed define changes the outcome. The second
        // entry point lets a test vary -E alone with the text untouched.
        return "#pragma once\n#include \"" + include +
               "\"\n"
               "float4 PSMain() : SV_Target { return Shade() * TINT; }\n"
               "float4 PSOther() : SV_Target { return Shade() * 0.5; }\n";
    }

    std::string ShaderFolder() const { return dir.path() + "home/qvk/shaders/"; }
    std::string PipelineFolder() const { return dir.path() + "home/qvk/pipelines/"; }

    static constexpr const char* kInclude = "float4 Shade() { return float4(1, 0, 0, 1); }\n";

    // Declared before home, whose initializer needs its path. Destruction runs the other way
    // round, so the environment is restored before this folder's object goes.
    TempDir dir;
    CacheHome home{dir.path() + "home"};
    std::string include;
    IDxcUtils* utils = nullptr;
    IDxcCompiler3* compiler = nullptr;
    IDxcIncludeHandler* includes = nullptr;
};

// Each case compiles the same input twice and reads the compile counter: the first call must
// really compile, although the entries of earlier cases are in the folder, and the second must be
// answered from what the first one kept.
TEST_F(CacheTest, WhatDecidesTheResultIsCompiledOnceAndThenAnsweredAsTheCompileDid)
{
    struct Case {
        const char* name;
        std::string source;
        std::string include;
        std::vector<const wchar_t*> args;
        bool fails;
    };
    const std::string base = Source();
    const std::vector<const wchar_t*> ps = {L"-E", L"PSMain", L"-T", L"ps_6_0", L"-D", L"TINT=1"};
    // The cases after the first each change one thing against it. They share one cache folder on
    // purpose: a key or check that overlooked the changed part would answer from an earlier case's
    // entry, and the count would not rise.
    const Case cases[] = {
        {"first compile", base, kInclude, ps, false},
        {"changed include", base, "float4 Shade() { return float4(0, 1, 0, 1); }\n", ps, false},
        {"changed define", base, kInclude, {L"-E", L"PSMain", L"-T", L"ps_6_0", L"-D", L"TINT=2"}, false},
        {"added define", base, kInclude, {L"-E", L"PSMain", L"-T", L"ps_6_0", L"-DTINT=1", L"-DEXTRA"}, false},
        {"other entry point", base, kInclude, {L"-E", L"PSOther", L"-T", L"ps_6_0", L"-D", L"TINT=1"}, false},
        {"other target", base, kInclude, {L"-E", L"PSMain", L"-T", L"ps_6_1", L"-D", L"TINT=1"}, false},
        {"changed text", base + "// edited\n", kInclude, ps, false},
        // A kept success never hides a source that now fails.
        {"include that no longer compiles", base, "float4 Shade() { return ; }\n", ps, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("Common.hlsli", c.include);
        uint64_t before = qvkdxc::CompileCount();
        Compiled first = Compile(c.source, c.args);
        EXPECT_EQ(qvkdxc::CompileCount(), before + 1);
        EXPECT_EQ(FAILED(first.status), c.fails) << first.messages;
        // The warning or the error must be there; otherwise the comparison of the two results
        // would say nothing about whether messages are kept.
        EXPECT_NE(first.messages, "");
        Compiled again = Compile(c.source, c.args);
        // A success raises the counter by 1 over the two calls, a failure by 2, because failures
        // are not kept and the second call compiles again.
        EXPECT_EQ(qvkdxc::CompileCount(), before + (c.fails ? 2 : 1));
        EXPECT_TRUE(again == first) << again.messages;
    }

    // A missing included file fails each time with the compiler's text.
    fs::remove(include);
    uint64_t before = qvkdxc::CompileCount();
    for (int i = 0; i < 2; i++) {
        // This source with these arguments compiled earlier in the test, so a success may still be
        // kept for it; the missing include must stop that from being the answer.
        Compiled missing = Compile(base);
        EXPECT_TRUE(FAILED(missing.status));
        EXPECT_NE(missing.messages.find("cannot open included file"), std::string::npos) << missing.messages;
    }
    EXPECT_EQ(qvkdxc::CompileCount(), before + 2);
}

// A compile of what was compiled ahead takes that result, the same as its
// own compile would give; a changed file or include, other arguments or a
// failure are compiled by the caller, with the compiler's own text.
TEST_F(CacheTest, ACompileAheadIsTakenOnlyWhereItsOwnCompileWouldGiveTheSame)
{
    struct Case {
        const char* name;
        std::string listed;   // the file's text when listed
        int listings;         // how often the file is listed
        std::string called;   // the file's text when compiled
        std::string include;  // the included file's text when compiled
        std::vector<const wchar_t*> args;
        // One listing serves one call: listed once, 1 of the two equal calls takes the result made
        // ahead; listed twice, both do.
        int taken;  // of the two calls
        bool fails;
    };
    const std::string base = Source();
    const std::vector<const wchar_t*> ps = {L"-E", L"PSMain", L"-T", L"ps_6_0", L"-D", L"TINT=1"};
    const std::string broken = "float4 PSMain() : SV_Target {\n  return 1 +;\n}\n";
    const Case cases[] = {
        {"same file and arguments", base, 1, base, kInclude, ps, 1, false},
        {"listed twice", base, 2, base, kInclude, ps, 2, false},
        {"changed file", base, 1, base + "// edited\n", kInclude, ps, 0, false},
        {"changed include", base, 1, base, "float4 Shade() { return float4(0, 1, 0, 1); }\n", ps, 0, false},
        {"other define", base, 1, base, kInclude, {L"-E", L"PSMain", L"-T", L"ps_6_0", L"-D", L"TINT=2"}, 0, false},
        {"other entry point", base, 1, base, kInclude, {L"-E", L"PSOther", L"-T", L"ps_6_0", L"-D", L"TINT=1"}, 0,
         false},
        {"a shader that does not compile", broken, 1, broken, kInclude, ps, 0, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Text of its own, so that no earlier case's entry answers.
        const std::string tag = "// case " + std::to_string(n++) + "\n";
        // Put back first, since an earlier case may have left another text; the compile ahead has
        // to see the original include.
        dir.write("Common.hlsli", kInclude);
        const std::string file = dir.write("Listed.hlsl", tag + c.listed);
        const uint64_t takenBefore = qvkdxc::AheadTakenCount();
        Compiled got[2];
        {
            // The arguments are those of ps as narrow strings, so a case that passes ps differs
            // from the listing in its text or include at most.
            std::vector<qvkdxc::AheadShader> list(
                size_t(c.listings), {file, {}, {"-E", "PSMain", "-T", "ps_6_0", "-D", "TINT=1"}, true});
            qvkdxc::ShaderCompileAhead ahead(list);
            // The work ahead must be finished before the include is rewritten below. Without the
            // wait it could read the new text, and the changed include case would no longer test a
            // stale result.
            ahead.Wait();
            dir.write("Common.hlsli", c.include);
            // Both calls run while the object that holds the results is alive; it ends with this
            // block, before the plain compile further down.
            for (Compiled& g : got)
                g = Compile(tag + c.called, c.args);
        }
        EXPECT_EQ(qvkdxc::AheadTakenCount(), takenBefore + uint64_t(c.taken));
        EXPECT_TRUE(got[0] == got[1]) << got[1].messages;
        EXPECT_EQ(FAILED(got[0].status), c.fails) << got[0].messages;
        if (c.fails)
            EXPECT_NE(got[0].messages.find("hlsl.hlsl:2: error"), std::string::npos) << got[0].messages;

        // The same compile in a cache of its own, with nothing ahead.
        CacheHome other{dir.path() + "other" + std::to_string(n)};
        const uint64_t compilesBefore = qvkdxc::CompileCount();
        Compiled plain = Compile(tag + c.called, c.args);
        // Shows that the reference result comes from a real compile and not from an entry, so the
        // comparison after it is between independent results.
        EXPECT_EQ(qvkdxc::CompileCount(), compilesBefore + 1);
        EXPECT_TRUE(plain == got[0]) << plain.messages;
    }
}

// Overwrites a valid entry with bad bytes under its own file name, then expects one new compile
// with the same result, a repaired entry, and a second call that this entry answers.
TEST_F(CacheTest, DamagedShortOrForeignEntriesAreCompiledAgain)
{
    Compiled original = Compile(Source());
    ASSERT_EQ(original.status, S_OK) << original.messages;
    std::set<std::string> kept = FilesIn(ShaderFolder());
    // One compile leaves one file, which is how the test learns the entry's name without knowing
    // how names are made.
    ASSERT_EQ(kept.size(), 1u);
    const std::string entry = ShaderFolder() + *kept.begin();
    const std::string good = ReadWholeFile(entry);
    // The edited source adds a second entry to the folder. Its bytes are whole and valid, but
    // belong to another source, so a check for damage alone would accept them.
    ASSERT_TRUE(Compile(Source() + "// another\n") == Compile(Source() + "// another\n"));
    std::string foreign;
    for (const std::string& name : FilesIn(ShaderFolder()))
        if (name != *kept.begin())
            foreign = ReadWholeFile(ShaderFolder() + name);
    ASSERT_FALSE(foreign.empty());

    std::string flipped = good;
    // Changes one bit and keeps the length, so a comparison of sizes cannot find it.
    flipped[flipped.size() / 2] ^= 0x20;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"short", good.substr(0, good.size() / 2)},
        {"one byte changed", flipped},
        {"one byte more", good + "x"},
        {"an entry of another compilation", foreign},
        {"not an entry", "cached shader\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("home/qvk/shaders/" + *kept.begin(), c.bytes);
        uint64_t before = qvkdxc::CompileCount();
        EXPECT_TRUE(Compile(Source()) == original);
        EXPECT_EQ(qvkdxc::CompileCount(), before + 1);
        // The entry was written again, whole.
        EXPECT_EQ(ReadWholeFile(entry), good);
        // The counter must stay where it was: this call is answered from the entry just rewritten.
        EXPECT_TRUE(Compile(Source()) == original);
        EXPECT_EQ(qvkdxc::CompileCount(), before + 1);
    }
}

// Runs two shader compiles and creates a device where the cache cannot be used. The results must
// be as good as ever, and the shader and pipeline sides together may print the message only once.
TEST_F(CacheTest, WithoutAUsableFolderTheProgramRunsOnAndSaysSoOnce)
{
    struct Case {
        const char* name;
        bool fileInTheWay; // else a read-only folder
    };
    for (const Case& c : {Case{"a file where the folder goes", true}, Case{"a read-only folder", false}}) {
        SCOPED_TRACE(c.name);
        TempDir other;
        std::string where = other.path() + "home";
        if (c.fileInTheWay) {
            other.write("home", "not a folder");
        } else {
            for (const char* sub : {"home", "home/qvk", "home/qvk/shaders", "home/qvk/pipelines"})
                ASSERT_EQ(mkdir((other.path() + sub).c_str(), 0555), 0);
        }
        // A write is refused only where the permission bits bind.
        const bool refused = c.fileInTheWay || geteuid() != 0;
        // Takes over from the fixture's cache for this round, and its reset comes before the first
        // compile, so the message is expected anew in each round.
        CacheHome unusable(where);
        ::testing::internal::CaptureStderr();
        uint64_t before = qvkdxc::CompileCount();
        Compiled first = Compile(Source());
        Compiled second = Compile(Source());
        ID3D12Device* device = nullptr;
        ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device)), S_OK);
        if (c.fileInTheWay) {
            EXPECT_EQ(qvkgpu::PipelineCacheStartOf(device), qvkgpu::PipelineCacheStart::kNoFolder);
        }
        // Released before the captured text is read, because a device keeps its cache on release
        // and anything said then has to be counted too.
        device->Release();
        std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(first.status, S_OK) << first.messages;
        EXPECT_TRUE(second == first);
        // Where writes are refused nothing is kept, so both calls compile. Where the permission
        // bits do not bind, the second call finds the first one's entry.
        EXPECT_EQ(qvkdxc::CompileCount(), before + (refused ? 2 : 1));
        size_t at = said.find("running without a cache");
        if (refused) {
            EXPECT_NE(at, std::string::npos) << said;
            // Searching on from one place past the first match finds any second message.
            EXPECT_EQ(said.find("running without a cache", at + 1), std::string::npos) << said;
        }
        // Write permission is given back so that the folders can be emptied when the temporary
        // folder is removed. The result is ignored: with a file in the way the inner paths do not
        // exist.
        for (const char* sub : {"home", "home/qvk", "home/qvk/shaders", "home/qvk/pipelines"})
            chmod((other.path() + sub).c_str(), 0755);
    }
}

TEST_F(CacheTest, PastTheLimitEntriesThisRunDidNotUseAreDropped)
{
    fs::create_directories(ShaderFolder());
    // Puts three entries of 1000 bytes with names of 64 characters into the folder, along with a
    // larger file whose name is not of that form. Called again in each round, it restores what the
    // last one dropped.
    auto plant = [&] {
        std::vector<std::string> old;
        for (char c : {'a', 'b', 'c'}) {
            old.push_back(std::string(64, c));
            dir.write("home/qvk/shaders/" + old.back(), std::string(1000, 'x'));
        }
        dir.write("home/qvk/shaders/notes.txt", std::string(5000, 'n'));
        return old;
    };
    struct Case {
        const char* name;
        // In bytes; 0 selects the normal limit.
        uint64_t limit;
        bool dropped;
    };
    int n = 0;
    // The planted entries alone make 3000 bytes, above the small limit of 2000, and this run has
    // not used them.
    for (const Case& c : {Case{"under the normal limit", 0, false}, Case{"past a small limit", 2000, true}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> old = plant();
        qvkdxc::SetCacheLimitForTesting(c.limit);
        std::set<std::string> before = FilesIn(ShaderFolder());
        // The number in the text makes each round a new compilation, so each adds exactly one
        // entry.
        ASSERT_EQ(Compile(Source() + "// " + std::to_string(n++) + "\n").status, S_OK);
        std::set<std::string> after = FilesIn(ShaderFolder());
        for (const std::string& name : old)
            EXPECT_EQ(after.count(name), c.dropped ? 0u : 1u) << name;
        // What this run compiled stays, and so does what is not an entry.
        for (const std::string& name : before) {
            // In the second round this also covers the entry compiled in the first, which must
            // survive the small limit.
            if (std::find(old.begin(), old.end(), name) == old.end()) {
                EXPECT_EQ(after.count(name), 1u) << name;
            }
        }
        // First round: 4 files before, 5 after. Second round: 5 before, one added and three
        // dropped, so 3 remain: the notes and both compiled entries.
        EXPECT_EQ(after.size(), before.size() + 1 - (c.dropped ? old.size() : 0));
    }
}

TEST_F(CacheTest, ASecondDeviceLoadsWhatTheFirstKeptAndAnotherDriversCacheIsDiscarded)
{
    // Creates a device, asks how its pipeline cache started and releases it again, which writes
    // the cache file for the next start. The identity has to be read while the device still
    // exists.
    auto start = [](qvkgpu::PipelineCacheIdentity* id = nullptr) {
        ID3D12Device* device = nullptr;
        EXPECT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device)), S_OK);
        if (!device)
            return qvkgpu::PipelineCacheStart::kNoFolder;
        qvkgpu::PipelineCacheStart s = qvkgpu::PipelineCacheStartOf(device);
        if (id)
            *id = qvkgpu::PipelineCacheIdentityOf(device);
        device->Release(); // keeps its cache
        return s;
    };
    qvkgpu::PipelineCacheIdentity id;
    EXPECT_EQ(start(&id), qvkgpu::PipelineCacheStart::kEmpty);
    std::set<std::string> files = FilesIn(PipelineFolder());
    ASSERT_EQ(files.size(), 1u);
    const std::string file = PipelineFolder() + *files.begin();
    // The second device finds the file that the first one wrote on its release.
    EXPECT_EQ(start(), qvkgpu::PipelineCacheStart::kLoaded);

    const std::string kept = ReadWholeFile(file);
    size_t offset = 0, length = 0;
    // Checks the kept file against this driver's identity and gives the place of the driver's own
    // data inside the wrapping.
    ASSERT_TRUE(qvkgpu::ReadPipelineCacheFile((const uint8_t*)kept.data(), kept.size(), id, &offset, &length));
    const std::string data = kept.substr(offset, length);
    // The driver's data with one byte of Vulkan's header changed, wrapped
    // whole, so that only the header tells.
    auto changed = [&](size_t at) {
        std::string d = data;
        d[at] ^= 1;
        // Wrapping the changed data anew gives it a matching hash, so the damage check passes and
        // only the comparison with the driver's identity can refuse it.
        std::vector<uint8_t> f = qvkgpu::WritePipelineCacheFile(d.data(), d.size());
        return std::string(f.begin(), f.end());
    };
    std::string damaged = kept;
    damaged[20] ^= 1; // in the hash of the data
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"another cache UUID", changed(16)},
        {"another vendor", changed(8)},
        {"another device", changed(12)},
        {"another header version", changed(4)},
        {"damaged", damaged},
        {"short", kept.substr(0, kept.size() - 1)},
        {"the driver's data alone", data},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Goes under the name the device itself uses, so the next start is sure to meet these
        // bytes.
        dir.write("home/qvk/pipelines/" + *files.begin(), c.bytes);
        EXPECT_EQ(start(), qvkgpu::PipelineCacheStart::kDiscarded);
        // The discarding device kept its own cache in its place.
        EXPECT_EQ(ReadWholeFile(file), kept);
        EXPECT_EQ(start(), qvkgpu::PipelineCacheStart::kLoaded);
    }
}

} // namespace
