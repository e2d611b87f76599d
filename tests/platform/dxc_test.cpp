// The shader compiler: the game's shaders compile to SPIR-V with the fixed
// register mapping; failures carry the compiler's own message.
#include "dxc/dxc.h"

#include "filesys.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Checks a shader compiler through its COM-style interface: HLSL text goes in, and status,
// messages and a SPIR-V module come out. The fixture creates the compiler objects for each test,
// and its compile helper gathers one run's results into a struct that releases the code blob. A
// small SPIR-V reader then turns the blob into entry names and descriptor bindings, which the
// tests compare with the register mapping they expect. Other tests cover defines, failures,
// warnings, includes and file loading.
constexpr ResourceType kShaderFolder = 9;

// What a test needs to know of a SPIR-V module: entry point names and the
// set and binding of each named variable.
struct SpirvInfo {
    std::vector<std::string> entries;
    std::map<std::string, std::pair<int, int>> bindings;  // name -> (set, binding)
};

// SPIR-V packs a string four bytes to a word, lowest byte first, and ends it with a zero byte. The
// count is only an upper limit: for an entry point, the words after the name are interface ids,
// and stopping at the zero keeps them out of the text.
std::string ReadString(const uint32_t* w, size_t count)
{
    std::string s;
    for (size_t i = 0; i < count; i++)
        for (int b = 0; b < 4; b++) {
            char c = (char)((w[i] >> (8 * b)) & 0xff);
            if (!c)
                return s;
            s.push_back(c);
        }
    return s;
}

SpirvInfo Parse(IDxcBlob* code)
{
    SpirvInfo info;
    const auto* w = static_cast<const uint32_t*>(code->GetBufferPointer());
    size_t n = code->GetBufferSize() / 4;
    EXPECT_GE(n, 5u);
    EXPECT_EQ(w[0], 0x07230203u);
    std::map<uint32_t, std::string> names;
    std::map<uint32_t, std::pair<int, int>> ids;
    // Instructions start after the five-word header. Each first word holds the opcode in its low
    // half and the instruction's length in words, itself included, in its high half; 0x00040047 is
    // opcode 71, four words long.
    for (size_t i = 5; i < n;) {
        uint32_t op = w[i] & 0xffff, len = w[i] >> 16;
        // A zero length would keep the loop on the same word forever, and an overlong one would
        // read past the blob.
        if (len == 0 || i + len > n)
            break;
        if (op == 5)  // OpName
            names[w[i + 1]] = ReadString(w + i + 2, len - 2);
        else if (op == 15)  // OpEntryPoint
            info.entries.push_back(ReadString(w + i + 3, len - 3));
        else if (op == 71 && len >= 4) {  // OpDecorate
            // Set and binding arrive as separate decorations of the same id, so the first one seen
            // creates the pair as (-1, -1) and each fills its own half. The length test above
            // skips decorations without an operand, which have no fourth word.
            auto& sb = ids.try_emplace(w[i + 1], -1, -1).first->second;
            if (w[i + 2] == 34)
                sb.first = (int)w[i + 3];
            if (w[i + 2] == 33)
                sb.second = (int)w[i + 3];
        }
        i += len;
    }
    // Joined by id only after the whole module is read. Ids that never got a descriptor set still
    // hold -1 and are dropped. An empty name is a valid key, but several nameless variables would
    // share it and the highest id would win.
    for (auto& [id, sb] : ids)
        if (sb.first >= 0 && names.count(id))
            info.bindings[names[id]] = sb;
    return info;
}

// The statuses start as failures, so a compile helper that stops early cannot look like a success.
// The struct owns one reference to the code, so use a new one for each compile.
struct Compiled {
    HRESULT status = E_FAIL;
    HRESULT objectHr = E_FAIL;
    std::string messages;
    IDxcBlob* code = nullptr;
    ~Compiled()
    {
        if (code)
            code->Release();
    }
};

class DxcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(DxcCreateInstance(CLSID_DxcUtils, IID_PPV_ARGS(&utils)), S_OK);
        ASSERT_EQ(DxcCreateInstance(CLSID_DxcCompiler, IID_PPV_ARGS(&compiler)), S_OK);
        ASSERT_EQ(utils->CreateDefaultIncludeHandler(&includes), S_OK);
    }
    void TearDown() override
    {
        includes->Release();
        compiler->Release();
        utils->Release();
    }

    void Compile(const std::string& source, std::vector<const wchar_t*> args, Compiled* out)
    {
        DxcBuffer buffer{source.data(), source.size(), 0};
        IDxcResult* result = nullptr;
        // This result only says that the compiler ran. A shader that does not compile still gives
        // S_OK here and reports its failure through GetStatus.
        ASSERT_EQ(compiler->Compile(&buffer, args.data(), (UINT32)args.size(), includes,
                                    IID_PPV_ARGS(&result)),
                  S_OK);
        ASSERT_EQ(result->GetStatus(&out->status), S_OK);
        IDxcBlobUtf8* errors = nullptr;
        ASSERT_EQ(result->GetOutput(DXC_OUT_ERRORS, IID_PPV_ARGS(&errors), nullptr), S_OK);
        out->messages.assign(errors->GetStringPointer(), errors->GetStringLength());
        // The reported length leaves out the terminator, and the text has no zero byte inside it.
        EXPECT_EQ(std::strlen(errors->GetStringPointer()), errors->GetStringLength());
        errors->Release();
        // Stored rather than asserted, because the failure tests expect this call to fail and
        // leave the pointer null.
        out->objectHr = result->GetOutput(DXC_OUT_OBJECT, IID_PPV_ARGS(&out->code), nullptr);
        result->Release();
    }

    std::string LoadShader(const char* name)
    {
        const char* path = path_Resource(name, kShaderFolder);
        wchar_t wide[256];
        EXPECT_NE(std::mbstowcs(wide, path, 256), (size_t)-1);
        IDxcBlobEncoding* blob = nullptr;
        EXPECT_EQ(utils->LoadFile(wide, nullptr, &blob), S_OK) << path;
        // A failed load gives an empty string, which the caller must check before compiling.
        if (!blob)
            return {};
        std::string s((const char*)blob->GetBufferPointer(), blob->GetBufferSize());
        blob->Release();
        return s;
    }

    IDxcUtils* utils = nullptr;
    IDxcCompiler3* compiler = nullptr;
    IDxcIncludeHandler* includes = nullptr;
};

TEST_F(DxcTest, GameShadersCompileWithTheFixedBindings)
{
    struct Case {
        const char* file;
        bool vertex;
        std::map<std::string, std::pair<int, int>> bindings;
    };
    // Pairs are (set, binding): t registers go to set 1 under their own number, s registers to set
    // 0 from 16 up, b registers to set 0 under their own number.
    const std::pair<int, int> table{1, 0}, sampler{0, 16}, scene{0, 0};
    const Case cases[] = {
        {"VertexShader.hlsl", true, {}},
        {"LevelVertexShader.hlsl", true, {{"", scene}}},
        {"PixelShader.hlsl", false, {{"g_textures", table}, {"g_sampler", sampler}}},
        {"LevelPixelShader.hlsl", false, {{"g_textures", table}, {"g_sampler", sampler}}},
        {"LevelTransparencyPixelShader.hlsl", false,
         {{"g_textures", table}, {"g_sampler", sampler}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string source = LoadShader(c.file);
        ASSERT_FALSE(source.empty());
        Compiled out;
        if (c.vertex)
            Compile(source, {L"-E", L"VSMain", L"-T", L"vs_6_0"}, &out);
        else
            Compile(source, {L"-E", L"PSMain", L"-T", L"ps_6_0"}, &out);
        ASSERT_EQ(out.status, S_OK) << out.messages;
        ASSERT_EQ(out.objectHr, S_OK);
        // Even a warning in one of these shaders fails the test.
        EXPECT_EQ(out.messages, "");
        SpirvInfo info = Parse(out.code);
        EXPECT_EQ(info.entries, std::vector<std::string>{c.vertex ? "VSMain" : "PSMain"});
        // Only the listed names are checked; an additional binding in a shader would go unnoticed.
        for (auto& [name, sb] : c.bindings) {
            // The constant block's instance is nameless in SPIR-V.
            ASSERT_TRUE(info.bindings.count(name)) << name;
            EXPECT_EQ(info.bindings[name], sb) << name;
        }
        if (!c.vertex) {
            // The pixel shaders again under the handheld define.
            Compiled deck;
            Compile(source, {L"-E", L"PSMain", L"-T", L"ps_6_0", L"-D", L"STEAM_DECK"}, &deck);
            EXPECT_EQ(deck.status, S_OK) << deck.messages;
        }
    }
}

TEST_F(DxcTest, RegisterMappingOverridesExplicitBindings)
{
    const std::string source =
        "[[vk::binding(7, 3)]] Texture2D a : register(t2);\n"
        "SamplerState s : register(s1);\n"
        "cbuffer C : register(b3) { float4 k; };\n"
        "float4 PSMain(float2 uv : TEXCOORD0) : SV_Target { return a.Sample(s, uv) * k; }\n";
    Compiled out;
    Compile(source, {L"-E", L"PSMain", L"-T", L"ps_6_0"}, &out);
    ASSERT_EQ(out.status, S_OK) << out.messages;
    SpirvInfo info = Parse(out.code);
    // The attribute asks for set 3, binding 7, but t2 decides: (1, 2). Likewise s1 gives 16 + 1 =
    // 17, and b3 gives 3.
    EXPECT_EQ(info.bindings["a"], std::make_pair(1, 2));
    EXPECT_EQ(info.bindings["s"], std::make_pair(0, 17));
    EXPECT_EQ(info.bindings[""], std::make_pair(0, 3));
}

TEST_F(DxcTest, DefinesReachThePreprocessor)
{
    const std::string source =
        "#ifndef STEAM_DECK\n#error no define\n#endif\n"
        "#if LEVEL != 3\n#error wrong value\n#endif\n"
        "float4 PSMain() : SV_Target { return 1; }\n";
    // The define is passed as two arguments, then joined to its flag, then left out. The last run
    // shows that the #error lines do fire, so the first two successes mean something.
    Compiled both, joined, none;
    Compile(source, {L"-E", L"PSMain", L"-T", L"ps_6_0", L"-D", L"STEAM_DECK", L"-D", L"LEVEL=3"},
            &both);
    EXPECT_EQ(both.status, S_OK) << both.messages;
    Compile(source, {L"-DSTEAM_DECK", L"-DLEVEL=3", L"-E", L"PSMain", L"-T", L"ps_6_0"}, &joined);
    EXPECT_EQ(joined.status, S_OK) << joined.messages;
    Compile(source, {L"-E", L"PSMain", L"-T", L"ps_6_0"}, &none);
    EXPECT_TRUE(FAILED(none.status));
    EXPECT_NE(none.messages.find("no define"), std::string::npos) << none.messages;
}

TEST_F(DxcTest, FailuresGiveTheCompilerMessageAndNoObject)
{
    struct Case {
        const char* name;
        std::string source;
        std::vector<const wchar_t*> args;
        const char* message;
    };
    const std::string good = "float4 PSMain() : SV_Target { return 1; }\n";
    const Case cases[] = {
        {"syntax error", "float4 PSMain() : SV_Target {\n  return 1 +;\n}\n",
         {L"-E", L"PSMain", L"-T", L"ps_6_0"}, "hlsl.hlsl:2: error"},
        {"missing entry", good, {L"-E", L"Nowhere", L"-T", L"ps_6_0"}, "Entry point not found"},
        {"unknown target", good, {L"-E", L"PSMain", L"-T", L"gs_6_0"}, "gs_6_0"},
        {"missing value", good, {L"-E", L"PSMain", L"-T"}, "-T"},
        {"unknown argument", good, {L"-O3", L"-E", L"PSMain", L"-T", L"ps_6_0"}, "-O3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Compiled out;
        Compile(c.source, c.args, &out);
        EXPECT_TRUE(FAILED(out.status));
        EXPECT_TRUE(FAILED(out.objectHr));
        EXPECT_EQ(out.code, nullptr);
        EXPECT_NE(out.messages.find(c.message), std::string::npos) << out.messages;
    }
}

TEST_F(DxcTest, WarningsStillYieldCode)
{
    Compiled out;
    Compile("#pragma once\nfloat4 PSMain() : SV_Target { return 1; }\n",
            {L"-E", L"PSMain", L"-T", L"ps_6_0"}, &out);
    EXPECT_EQ(out.status, S_OK);
    ASSERT_EQ(out.objectHr, S_OK);
    EXPECT_NE(out.messages.find("warning"), std::string::npos);
}

TEST_F(DxcTest, FilesAndIncludesGoThroughTheUtilities)
{
    TempDir dir;
    std::string inc = dir.write("Common.hlsli", "float4 Shade() { return float4(1, 0, 0, 1); }\n");

    Compiled out;
    Compile("#include \"" + inc + "\"\nfloat4 PSMain() : SV_Target { return Shade(); }\n",
            {L"-E", L"PSMain", L"-T", L"ps_6_0"}, &out);
    EXPECT_EQ(out.status, S_OK) << out.messages;

    // A non-null marker, never dereferenced: it shows that a failed load writes null itself
    // instead of leaving the caller's pointer alone.
    IDxcBlobEncoding* blob = reinterpret_cast<IDxcBlobEncoding*>(1);
    std::wstring missing = L"/nonexistent/folder/Missing.hlsl";
    // 0x80070002 is the HRESULT form of the Windows file-not-found error.
    EXPECT_EQ(utils->LoadFile(missing.c_str(), nullptr, &blob), (HRESULT)0x80070002L);
    EXPECT_EQ(blob, nullptr);
}

} // namespace
