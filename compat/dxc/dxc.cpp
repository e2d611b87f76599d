#include "dxc/dxc.h"

#include "d3d12/bindings.h"
#include "win32/IO.h"

#include <shaderc/shaderc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr HRESULT kFileNotFound = (HRESULT)0x80070002L;  // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
constexpr HRESULT kNoTranslation = (HRESULT)0x80070459L; // ERROR_NO_UNICODE_TRANSLATION

// Reference counting and interface lookup shared by every object here.
template <class Derived, class Top> class ComObject : public Top {
public:
    virtual ~ComObject() = default;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG n = --refs_;
        if (n == 0)
            delete static_cast<Derived*>(this);
        return n;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!static_cast<Derived*>(this)->Has(riid))
            return E_NOINTERFACE;
        *object = static_cast<Top*>(this);
        AddRef();
        return S_OK;
    }

private:
    std::atomic<ULONG> refs_{1};
};

// One blob class for sources, code and text. Text blobs keep a terminator
// after the text and answer as IDxcBlobUtf8.
class Blob final : public ComObject<Blob, IDxcBlobUtf8> {
public:
    Blob(std::string bytes, bool text) : bytes_(std::move(bytes)), text_(text) {}

    bool Has(REFIID riid) const
    {
        return riid == __uuidof(IUnknown) || riid == __uuidof(IDxcBlob) ||
               riid == __uuidof(IDxcBlobEncoding) || (text_ && riid == __uuidof(IDxcBlobUtf8));
    }
    LPVOID STDMETHODCALLTYPE GetBufferPointer() override { return bytes_.data(); }
    SIZE_T STDMETHODCALLTYPE GetBufferSize() override { return bytes_.size() + (text_ ? 1 : 0); }
    HRESULT STDMETHODCALLTYPE GetEncoding(BOOL* known, UINT32* codePage) override
    {
        if (known)
            *known = text_;
        if (codePage)
            *codePage = text_ ? DXC_CP_UTF8 : DXC_CP_ACP;
        return S_OK;
    }
    LPCSTR STDMETHODCALLTYPE GetStringPointer() override { return bytes_.c_str(); }
    SIZE_T STDMETHODCALLTYPE GetStringLength() override { return bytes_.size(); }

private:
    std::string bytes_;
    bool text_;
};

bool Narrow(LPCWSTR wide, std::string* out)
{
    if (!wide)
        return false;
    std::mbstate_t state{};
    const wchar_t* src = wide;
    size_t n = std::wcsrtombs(nullptr, &src, 0, &state);
    if (n == (size_t)-1)
        return false;
    out->assign(n, '\0');
    src = wide;
    state = std::mbstate_t{};
    std::wcsrtombs(out->data(), &src, n, &state);
    return true;
}

HRESULT ReadFile(LPCWSTR fileName, std::string* bytes)
{
    std::string name;
    if (!Narrow(fileName, &name))
        return kNoTranslation;
    FILE* f = io_Fopen(name.c_str(), "rb");
    if (!f)
        return kFileNotFound;
    char chunk[4096];
    size_t n;
    bytes->clear();
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
        bytes->append(chunk, n);
    bool bad = std::ferror(f) != 0;
    std::fclose(f);
    return bad ? E_FAIL : S_OK;
}

template <class T> HRESULT Hand(T* made, REFIID riid, void** object)
{
    HRESULT hr = made->QueryInterface(riid, object);
    made->Release();
    return hr;
}

class IncludeHandler final : public ComObject<IncludeHandler, IDxcIncludeHandler> {
public:
    bool Has(REFIID riid) const
    {
        return riid == __uuidof(IUnknown) || riid == __uuidof(IDxcIncludeHandler);
    }
    HRESULT STDMETHODCALLTYPE LoadSource(LPCWSTR fileName, IDxcBlob** include) override
    {
        if (!include)
            return E_POINTER;
        *include = nullptr;
        std::string bytes;
        HRESULT hr = ReadFile(fileName, &bytes);
        if (FAILED(hr))
            return hr;
        *include = new (std::nothrow) Blob(std::move(bytes), false);
        return *include ? S_OK : E_OUTOFMEMORY;
    }
};

class Utils final : public ComObject<Utils, IDxcUtils> {
public:
    bool Has(REFIID riid) const { return riid == __uuidof(IUnknown) || riid == __uuidof(IDxcUtils); }
    HRESULT STDMETHODCALLTYPE LoadFile(LPCWSTR fileName, UINT32* codePage,
                                       IDxcBlobEncoding** blob) override
    {
        if (!blob)
            return E_POINTER;
        *blob = nullptr;
        std::string bytes;
        HRESULT hr = ReadFile(fileName, &bytes);
        if (FAILED(hr))
            return hr;
        *blob = new (std::nothrow) Blob(std::move(bytes), false);
        return *blob ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE CreateDefaultIncludeHandler(IDxcIncludeHandler** result) override
    {
        if (!result)
            return E_POINTER;
        *result = new (std::nothrow) IncludeHandler();
        return *result ? S_OK : E_OUTOFMEMORY;
    }
};

class Result final : public ComObject<Result, IDxcResult> {
public:
    Result(HRESULT status, std::string code, std::string messages)
        : status_(status), code_(std::move(code)), messages_(std::move(messages))
    {
    }
    bool Has(REFIID riid) const { return riid == __uuidof(IUnknown) || riid == __uuidof(IDxcResult); }
    HRESULT STDMETHODCALLTYPE GetStatus(HRESULT* status) override
    {
        if (!status)
            return E_POINTER;
        *status = status_;
        return S_OK;
    }
    BOOL STDMETHODCALLTYPE HasOutput(DXC_OUT_KIND kind) override
    {
        return kind == DXC_OUT_ERRORS || (kind == DXC_OUT_OBJECT && SUCCEEDED(status_));
    }
    HRESULT STDMETHODCALLTYPE GetOutput(DXC_OUT_KIND kind, REFIID riid, void** object,
                                        IDxcBlobWide** outputName) override
    {
        if (outputName)
            *outputName = nullptr;
        if (!object)
            return E_POINTER;
        *object = nullptr;
        Blob* blob = nullptr;
        if (kind == DXC_OUT_ERRORS)
            blob = new (std::nothrow) Blob(messages_, true);
        else if (kind == DXC_OUT_OBJECT)
        {
            if (FAILED(status_))
                return status_;
            blob = new (std::nothrow) Blob(code_, false);
        }
        else
            return E_INVALIDARG;
        if (!blob)
            return E_OUTOFMEMORY;
        return Hand(blob, riid, object);
    }

private:
    HRESULT status_;
    std::string code_;
    std::string messages_;
};

// Included files come through the caller's include handler.
shaderc_include_result* ResolveInclude(void* user, const char* requested, int, const char*, size_t)
{
    auto* handler = static_cast<IDxcIncludeHandler*>(user);
    auto* res = new shaderc_include_result{};
    auto* store = new std::string[2];  // name, content (or the failure text)
    res->user_data = store;
    std::wstring wide(std::strlen(requested) + 1, L'\0');
    size_t n = std::mbstowcs(wide.data(), requested, wide.size());
    IDxcBlob* blob = nullptr;
    if (n != (size_t)-1 && SUCCEEDED(handler->LoadSource(wide.c_str(), &blob)) && blob) {
        store[0] = requested;
        store[1].assign((const char*)blob->GetBufferPointer(), blob->GetBufferSize());
        blob->Release();
    } else {
        store[1] = std::string("cannot open included file ") + requested;
    }
    res->source_name = store[0].c_str();
    res->source_name_length = store[0].size();
    res->content = store[1].c_str();
    res->content_length = store[1].size();
    return res;
}

void ReleaseInclude(void*, shaderc_include_result* res)
{
    delete[] static_cast<std::string*>(res->user_data);
    delete res;
}

void MapRegisters(shaderc_compile_options_t options)
{
    char reg[8], set[8], binding[8];
    constexpr uint32_t kRegisters = 16;
    for (uint32_t n = 0; n < kRegisters; n++) {
        struct { char kind; uint32_t set, base; } classes[] = {
            {'b', qvkgpu::kRootSet, qvkgpu::kCbvBindingBase},
            {'s', qvkgpu::kRootSet, qvkgpu::kSamplerBindingBase},
            {'t', qvkgpu::kHeapSet, qvkgpu::kSrvBindingBase},
        };
        for (const auto& c : classes) {
            std::snprintf(reg, sizeof(reg), "%c%u", c.kind, n);
            std::snprintf(set, sizeof(set), "%u", c.set);
            std::snprintf(binding, sizeof(binding), "%u", c.base + n);
            shaderc_compile_options_set_hlsl_register_set_and_binding(options, reg, set, binding);
        }
    }
}

// glslang's HLSL front end has no NonUniformResourceIndex; where it lacks
// it, the index passes through unchanged.
bool NeedsNonUniformStandIn(shaderc_compiler_t compiler)
{
    static std::once_flag once;
    static bool needed = false;
    std::call_once(once, [compiler] {
        static const char probe[] =
            "Texture2D t[2] : register(t0);\nSamplerState s : register(s0);\n"
            "float4 PSMain(nointerpolation uint i : I) : SV_Target"
            " { return t[NonUniformResourceIndex(i)].Sample(s, float2(0, 0)); }\n";
        shaderc_compile_options_t o = shaderc_compile_options_initialize();
        shaderc_compile_options_set_source_language(o, shaderc_source_language_hlsl);
        shaderc_compile_options_set_target_env(o, shaderc_target_env_vulkan,
                                               shaderc_env_version_vulkan_1_1);
        shaderc_compilation_result_t r = shaderc_compile_into_spv(
            compiler, probe, sizeof(probe) - 1, shaderc_fragment_shader, "probe", "PSMain", o);
        needed = shaderc_result_get_compilation_status(r) != shaderc_compilation_status_success;
        shaderc_result_release(r);
        shaderc_compile_options_release(o);
    });
    return needed;
}

class Compiler final : public ComObject<Compiler, IDxcCompiler3> {
public:
    Compiler() : compiler_(shaderc_compiler_initialize()) {}
    ~Compiler() override
    {
        if (compiler_)
            shaderc_compiler_release(compiler_);
    }
    bool ok() const { return compiler_ != nullptr; }
    bool Has(REFIID riid) const
    {
        return riid == __uuidof(IUnknown) || riid == __uuidof(IDxcCompiler3);
    }

    HRESULT STDMETHODCALLTYPE Compile(const DxcBuffer* source, LPCWSTR* arguments, UINT32 argCount,
                                      IDxcIncludeHandler* includeHandler, REFIID riid,
                                      LPVOID* result) override
    {
        if (!result)
            return E_POINTER;
        *result = nullptr;
        if (!source || (!source->Ptr && source->Size) || (argCount && !arguments))
            return E_INVALIDARG;

        std::string entry = "main", target, failure;
        std::vector<std::string> defines;
        for (UINT32 i = 0; i < argCount && failure.empty(); i++) {
            std::string arg;
            if (!Narrow(arguments[i], &arg)) {
                failure = "argument is not valid text\n";
                break;
            }
            auto value = [&](std::string* out) {
                if (i + 1 >= argCount || !Narrow(arguments[i + 1], out))
                    failure = "missing value after " + arg + "\n";
                i++;
            };
            if (arg == "-E")
                value(&entry);
            else if (arg == "-T")
                value(&target);
            else if (arg == "-D") {
                std::string d;
                value(&d);
                defines.push_back(d);
            } else if (arg.size() > 2 && arg.compare(0, 2, "-D") == 0)
                defines.push_back(arg.substr(2));
            else
                failure = "unknown argument " + arg + "\n";
        }

        shaderc_shader_kind kind = shaderc_vertex_shader;
        if (failure.empty()) {
            if (target.compare(0, 3, "vs_") == 0)
                kind = shaderc_vertex_shader;
            else if (target.compare(0, 3, "ps_") == 0)
                kind = shaderc_fragment_shader;
            else
                failure = "unsupported target profile '" + target + "'\n";
        }
        if (failure.empty() && source->Encoding != DXC_CP_ACP && source->Encoding != DXC_CP_UTF8)
            failure = "unsupported source encoding\n";

        Result* made;
        if (!failure.empty())
            made = new (std::nothrow) Result(E_INVALIDARG, {}, failure);
        else
            made = Run(source, kind, entry, defines, includeHandler);
        if (!made)
            return E_OUTOFMEMORY;
        return Hand(made, riid, result);
    }

private:
    Result* Run(const DxcBuffer* source, shaderc_shader_kind kind, const std::string& entry,
                const std::vector<std::string>& defines, IDxcIncludeHandler* includeHandler)
    {
        const char* text = static_cast<const char*>(source->Ptr);
        size_t size = source->Size;
        if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
            text += 3;
            size -= 3;
        }

        shaderc_compile_options_t o = shaderc_compile_options_initialize();
        shaderc_compile_options_set_source_language(o, shaderc_source_language_hlsl);
        shaderc_compile_options_set_target_env(o, shaderc_target_env_vulkan,
                                               shaderc_env_version_vulkan_1_1);
        MapRegisters(o);
        if (NeedsNonUniformStandIn(compiler_)) {
            static const char name[] = "NonUniformResourceIndex(x)";
            shaderc_compile_options_add_macro_definition(o, name, sizeof(name) - 1, "(x)", 3);
        }
        for (const std::string& d : defines) {
            size_t eq = d.find('=');
            std::string name = d.substr(0, eq);
            std::string value = eq == std::string::npos ? "1" : d.substr(eq + 1);
            shaderc_compile_options_add_macro_definition(o, name.data(), name.size(), value.data(),
                                                         value.size());
        }
        if (includeHandler)
            shaderc_compile_options_set_include_callbacks(o, ResolveInclude, ReleaseInclude,
                                                          includeHandler);

        shaderc_compilation_result_t r =
            shaderc_compile_into_spv(compiler_, text, size, kind, "hlsl.hlsl", entry.c_str(), o);
        bool ok = shaderc_result_get_compilation_status(r) == shaderc_compilation_status_success;
        const char* messages = shaderc_result_get_error_message(r);
        std::string code;
        if (ok)
            code.assign(shaderc_result_get_bytes(r), shaderc_result_get_length(r));
        Result* made = new (std::nothrow) Result(ok ? S_OK : E_FAIL, std::move(code),
                                                 messages ? messages : "");
        shaderc_result_release(r);
        shaderc_compile_options_release(o);
        return made;
    }

    shaderc_compiler_t compiler_;
};

} // namespace

HRESULT DxcCreateInstance(REFCLSID clsid, REFIID riid, LPVOID* object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid == CLSID_DxcUtils) {
        Utils* u = new (std::nothrow) Utils();
        return u ? Hand(u, riid, object) : E_OUTOFMEMORY;
    }
    if (clsid == CLSID_DxcCompiler) {
        Compiler* c = new (std::nothrow) Compiler();
        if (!c)
            return E_OUTOFMEMORY;
        if (!c->ok()) {
            c->Release();
            return E_FAIL;
        }
        return Hand(c, riid, object);
    }
    return (HRESULT)0x80040154L;  // REGDB_E_CLASSNOTREG
}
