/*
 * Implements the DXC interfaces for blobs, include files and compilation on top of shaderc,
 * turning HLSL into SPIR-V for Vulkan 1.1. Compile parses its arguments, drops a byte order mark,
 * hashes text and request into a key, and then tries three sources in turn: a result compiled
 * ahead, a cache entry, and a fresh shaderc run. The worker threads go through the same
 * Compiler::Run as a caller, so both use the same keys and the same cache. The list of
 * compilations ahead hangs on the global gAhead, which a ShaderCompileAhead sets when it is built
 * and clears when it is destroyed. COM objects start with one reference, which passes to the
 * caller.
 */
#include "dxc/dxc.h"

#include "d3d12/bindings.h"
#include "dxc/ahead.h"
#include "dxc/shadercache_internal.h"
#include "win32/IO.h"
#include "win32/work_ahead.h"

#include <glslang/build_info.h>
#include <shaderc/shaderc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Written out as numbers so that callers get the same values Windows would return for these
// errors.
constexpr HRESULT kFileNotFound = (HRESULT)0x80070002L;  // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
constexpr HRESULT kNoTranslation = (HRESULT)0x80070459L; // ERROR_NO_UNICODE_TRANSLATION

// Raised in AheadCompiles::Take after the list's lock is released, so it has to be atomic by
// itself.
std::atomic<uint64_t> gAheadTaken{0};

// Reference counting and interface lookup shared by every object here.
template <class Derived, class Top> class ComObject : public Top {
public:
    virtual ~ComObject() = default;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local because the object may be gone by the return; refs_
        // must not be read after the delete.
        ULONG n = --refs_;
        if (n == 0)
            delete static_cast<Derived*>(this);
        return n;
    }
    // Each class answers through its own Has, and the one Top pointer serves for every interface
    // accepted there, since those are Top itself or its bases. On failure *object is null and no
    // reference is added.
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
    // Starts at 1: the creator holds a reference from the start and must release it or give it
    // away, as Hand does.
    std::atomic<ULONG> refs_{1};
};

// One blob class for sources, code and text. Text blobs keep a terminator
// after the text and answer as IDxcBlobUtf8.
class Blob final : public ComObject<Blob, IDxcBlobUtf8> {
public:
    Blob(std::string bytes, bool text) : bytes_(std::move(bytes)), text_(text) {}

    bool Has(REFIID riid) const
    {
        // A blob made with text false refuses IDxcBlobUtf8, so compiled code or file bytes cannot
        // be taken for decoded text.
        return riid == __uuidof(IUnknown) || riid == __uuidof(IDxcBlob) ||
               riid == __uuidof(IDxcBlobEncoding) || (text_ && riid == __uuidof(IDxcBlobUtf8));
    }
    LPVOID STDMETHODCALLTYPE GetBufferPointer() override { return bytes_.data(); }
    // The size of a text blob counts the terminator while GetStringLength does not: "abc" gives 4
    // here and 3 there, and an empty text gives 1. Code and file blobs report their exact bytes.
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

// Converts in two passes, one to measure and one to fill, using the multibyte encoding of the
// current C locale. Returns false for null or for a character that encoding cannot express, and
// then leaves *out as it was.
bool Narrow(LPCWSTR wide, std::string* out)
{
    if (!wide)
        return false;
    std::mbstate_t state{};
    const wchar_t* src = wide;
    size_t n = std::wcsrtombs(nullptr, &src, 0, &state);
    if (n == (size_t)-1)
        return false;
    // Room for n bytes without a terminator: the second pass stops at n, and std::string supplies
    // its own zero after them.
    out->assign(n, '\0');
    src = wide;
    // The measuring pass moved both the source pointer and the conversion state, so both are set
    // back before converting again.
    state = std::mbstate_t{};
    std::wcsrtombs(out->data(), &src, n, &state);
    return true;
}

// Reads a whole file into *bytes. A name that cannot be converted gives kNoTranslation, and any
// failure to open is reported as file not found. An empty file succeeds with no bytes.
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
    // fread returns 0 both at the end and on an error, so the stream is asked which it was, before
    // it is closed. After E_FAIL, *bytes may hold the part read so far.
    bool bad = std::ferror(f) != 0;
    std::fclose(f);
    return bad ? E_FAIL : S_OK;
}

// Passes a new object to the caller and gives up the creator's reference. On success the count
// goes 1, 2, 1 and the caller owns the object; when the interface is refused it goes 1, 0 and the
// object deletes itself.
template <class T> HRESULT Hand(T* made, REFIID riid, void** object)
{
    HRESULT hr = made->QueryInterface(riid, object);
    made->Release();
    return hr;
}

// Holds no state, and looks names up just as ReadFile does, with no search path added.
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

// Holds the outcome of one compilation. A refused argument or a compile error also arrives as a
// Result, with the failure in status_ and its text in messages_.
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
        // The error text is there after a success too, where it may carry warnings or be empty;
        // code exists only when the status is a success.
        return kind == DXC_OUT_ERRORS || (kind == DXC_OUT_OBJECT && SUCCEEDED(status_));
    }
    // Builds a new blob with its own copy on each call, so the caller may keep it after releasing
    // the Result. The output name is always null.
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
            // Asking for the code of a failed compilation returns that compilation's own status
            // instead of an empty blob.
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

    const std::string& Code() const { return code_; }
    const std::string& Messages() const { return messages_; }

private:
    HRESULT status_;
    std::string code_;
    std::string messages_;
};

// An included file by the name the source gives, through the caller's
// include handler.
bool LoadInclude(IDxcIncludeHandler* handler, const std::string& requested, std::string* content)
{
    // A multibyte string never yields more wide characters than it has bytes, so size + 1 leaves
    // room for the terminator as well.
    std::wstring wide(requested.size() + 1, L'\0');
    size_t n = std::mbstowcs(wide.data(), requested.c_str(), wide.size());
    IDxcBlob* blob = nullptr;
    if (n == (size_t)-1 || FAILED(handler->LoadSource(wide.c_str(), &blob)) || !blob)
        return false;
    // Copied out before the Release, which may free the buffer. The size is the blob's own, so
    // zero bytes inside the content are kept.
    content->assign((const char*)blob->GetBufferPointer(), blob->GetBufferSize());
    blob->Release();
    return true;
}

// What one compilation read through its include handler, for its cache
// entry.
struct IncludeContext {
    IDxcIncludeHandler* handler;
    std::vector<qvkdxc::CachedInclude> read;
    // Set by the first include that cannot be read and never reset. Run then keeps the result out
    // of the cache.
    bool failed = false;
};

// Called by shaderc for each #include. Only the requested name is used, not the including file or
// the depth, so the caller's handler sees the name as the source wrote it.
shaderc_include_result* ResolveInclude(void* user, const char* requested, int, const char*, size_t)
{
    auto* context = static_cast<IncludeContext*>(user);
    auto* res = new shaderc_include_result{};
    // The pointers put in the result point into these two strings, so they must live until shaderc
    // calls ReleaseInclude; user_data carries them there.
    auto* store = new std::string[2];  // name, content (or the failure text)
    res->user_data = store;
    if (LoadInclude(context->handler, requested, &store[1])) {
        store[0] = requested;
        // A file included several times is listed once, with the hash of its first reading, so a
        // later check reads it once as well.
        bool known = false;
        for (const auto& r : context->read)
            known |= r.name == store[0];
        if (!known)
            context->read.push_back({store[0], qvkcache::Sha256(store[1].data(), store[1].size())});
    } else {
        // The name in store[0] stays empty here; an empty source name is how shaderc learns that
        // the include failed, and it then takes the content as the error message.
        context->failed = true;
        store[1] = std::string("cannot open included file ") + requested;
    }
    res->source_name = store[0].c_str();
    res->source_name_length = store[0].size();
    res->content = store[1].c_str();
    res->content_length = store[1].size();
    return res;
}

// Frees what ResolveInclude allocated: the string pair first, as it is reached through the result.
void ReleaseInclude(void*, shaderc_include_result* res)
{
    delete[] static_cast<std::string*>(res->user_data);
    delete res;
}

// The register-to-binding map shared with the device stand-in: register,
// set, binding.
struct Binding {
    std::string reg, set, binding;
};

// Built on first use and then shared: 16 registers for each of b, s and t, 48 entries in all.
// Register t3, for example, becomes set kHeapSet, binding kSrvBindingBase + 3. Registers from 16
// up have no entry.
const std::vector<Binding>& BindingMap()
{
    static const std::vector<Binding> map = [] {
        std::vector<Binding> m;
        constexpr uint32_t kRegisters = 16;
        for (uint32_t n = 0; n < kRegisters; n++) {
            struct { char kind; uint32_t set, base; } classes[] = {
                {'b', qvkgpu::kRootSet, qvkgpu::kCbvBindingBase},
                {'s', qvkgpu::kRootSet, qvkgpu::kSamplerBindingBase},
                {'t', qvkgpu::kHeapSet, qvkgpu::kSrvBindingBase},
            };
            for (const auto& c : classes)
                m.push_back({std::string(1, c.kind) + std::to_string(n), std::to_string(c.set),
                             std::to_string(c.base + n)});
        }
        return m;
    }();
    return map;
}

// The numbers are passed as text because shaderc's call takes strings. The same map goes into
// CacheKey, so a changed binding base also changes the keys.
void MapRegisters(shaderc_compile_options_t options)
{
    for (const Binding& b : BindingMap())
        shaderc_compile_options_set_hlsl_register_set_and_binding(options, b.reg.c_str(), b.set.c_str(),
                                                                  b.binding.c_str());
}

// Raised whenever this file changes how it compiles (options, target
// environment, the stand-in macro), so that no older entry is taken.
constexpr uint32_t kStandInVersion = 1;

// Goes into each cache key, so that a different glslang or SPIR-V version gives different keys and
// entries made by another compiler are not found.
const std::string& CompilerVersion()
{
    static const std::string version = [] {
        unsigned int spv = 0, revision = 0;
        shaderc_get_spv_version(&spv, &revision);
        return "qvk dxc " + std::to_string(kStandInVersion) + "; glslang " +
               std::to_string(GLSLANG_VERSION_MAJOR) + "." + std::to_string(GLSLANG_VERSION_MINOR) + "." +
               std::to_string(GLSLANG_VERSION_PATCH) + GLSLANG_VERSION_FLAVOR + "; spv " + std::to_string(spv) +
               "." + std::to_string(revision);
    }();
    return version;
}

// Everything that decides a compilation's result but the included files,
// which the entry lists by content.
qvkcache::Digest CacheKey(const char* text, size_t size, shaderc_shader_kind kind, const std::string& target,
                          const std::string& entry, const std::vector<std::string>& defines, bool includes)
{
    qvkcache::Hasher h;
    h.Field(std::string("qvk shader")).Field(CompilerVersion());
    h.Number(uint64_t(kind)).Field(target).Field(entry);
    // The counts written before the two lists mark where each one ends, so that a define cannot be
    // mistaken for a field that follows the list.
    h.Number(defines.size());
    for (const std::string& d : defines)
        h.Field(d);
    h.Number(BindingMap().size());
    for (const Binding& b : BindingMap())
        h.Field(b.reg).Field(b.set).Field(b.binding);
    // The same text can succeed with an include handler and fail without one, so the two cases get
    // separate keys.
    h.Number(includes ? 1 : 0);
    h.Field(text, size);
    return h.Finish();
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

// What the arguments of one Compile ask for.
struct Request {
    // The entry point may be left out and is then "main". An empty target matches no profile, so
    // ParseArguments refuses a request without -T.
    std::string entry = "main", target;
    std::vector<std::string> defines;
    shaderc_shader_kind kind = shaderc_vertex_shader;
};

// The arguments read into *request; the failure text, or empty.
std::string ParseArguments(LPCWSTR* arguments, UINT32 argCount, Request* request)
{
    std::string& entry = request->entry;
    std::string& target = request->target;
    std::vector<std::string>& defines = request->defines;
    std::string failure;
    for (UINT32 i = 0; i < argCount && failure.empty(); i++) {
        std::string arg;
        if (!Narrow(arguments[i], &arg)) {
            failure = "argument is not valid text\n";
            break;
        }
        // Takes the next argument as the value and steps over it, so the loop does not read it as
        // a switch. A switch at the very end sets the failure text, which ends the loop.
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

    // Only the prefix picks the shader stage: vs_5_1 and vs_6_0 compile alike, but the whole
    // target text is hashed, so their keys differ.
    if (failure.empty()) {
        if (target.compare(0, 3, "vs_") == 0)
            request->kind = shaderc_vertex_shader;
        else if (target.compare(0, 3, "ps_") == 0)
            request->kind = shaderc_fragment_shader;
        else
            failure = "unsupported target profile '" + target + "'\n";
    }
    return failure;
}

// The source as compiled: without a leading byte order mark.
std::string_view SourceText(const void* data, size_t size)
{
    const char* text = static_cast<const char*>(data);
    if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
        text += 3;
        size -= 3;
    }
    return {text, size};
}

// Used both by Compile and when listing shaders ahead; a result is found only because both sides
// build the key in this one way, from text without its byte order mark.
qvkcache::Digest RequestKey(std::string_view text, const Request& r, bool includes)
{
    return CacheKey(text.data(), text.size(), r.kind, r.target, r.entry, r.defines, includes);
}

// Declared here because Compile needs it, while its definition needs AheadCompiles, whose workers
// in turn own a Compiler.
bool TakeAhead(const qvkcache::Digest& key, IDxcIncludeHandler* includeHandler, Result** made);

class Compiler final : public ComObject<Compiler, IDxcCompiler3> {
public:
    Compiler() : compiler_(shaderc_compiler_initialize()) {}
    ~Compiler() override
    {
        if (compiler_)
            shaderc_compiler_release(compiler_);
    }
    // False when shaderc could not be initialised; such a compiler must not be used, and its
    // creators check this first.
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
        // A null source pointer is accepted only with size 0, and a null argument list only with a
        // count of 0.
        if (!source || (!source->Ptr && source->Size) || (argCount && !arguments))
            return E_INVALIDARG;

        Request request;
        std::string failure = ParseArguments(arguments, argCount, &request);
        if (failure.empty() && source->Encoding != DXC_CP_ACP && source->Encoding != DXC_CP_UTF8)
            failure = "unsupported source encoding\n";

        Result* made = nullptr;
        // Bad arguments and encodings still make a Result with the text as its errors, so Compile
        // itself can return S_OK. Callers have to look at GetStatus to learn whether there is
        // code.
        if (!failure.empty())
            made = new (std::nothrow) Result(E_INVALIDARG, {}, failure);
        else {
            std::string_view text = SourceText(source->Ptr, source->Size);
            qvkcache::Digest key = RequestKey(text, request, includeHandler != nullptr);
            if (!TakeAhead(key, includeHandler, &made))
                made = Run(text, request, key, includeHandler, nullptr);
        }
        if (!made)
            return E_OUTOFMEMORY;
        return Hand(made, riid, result);
    }

    // The compilation itself; relied, when given, receives the included
    // files the result rests on (false when one could not be read).
    Result* Run(std::string_view source, const Request& request, const qvkcache::Digest& key,
                IDxcIncludeHandler* includeHandler, std::vector<qvkdxc::CachedInclude>* relied,
                bool* includesRead = nullptr)
    {
        const char* text = source.data();
        size_t size = source.size();
        const shaderc_shader_kind kind = request.kind;
        const std::string& entry = request.entry;
        const std::vector<std::string>& defines = request.defines;

        // A kept compilation of the same text, arguments and included files
        // answers as the compiler did.
        qvkdxc::ShaderCacheEntry kept;
        kept.key = key;
        // Asked about an include of a kept entry: reads the file again through this caller's
        // handler and compares hashes. With no handler or an unreadable file the answer is no.
        auto unchanged = [includeHandler](const qvkdxc::CachedInclude& inc) {
            std::string content;
            return includeHandler && LoadInclude(includeHandler, inc.name, &content) &&
                   qvkcache::Sha256(content.data(), content.size()) == inc.content;
        };
        if (qvkdxc::CacheLookup(kept.key, unchanged, &kept)) {
            if (relied)
                *relied = kept.includes;
            // True without looking, since an entry is stored only when all its includes could be
            // read.
            if (includesRead)
                *includesRead = true;
            return new (std::nothrow) Result(S_OK, std::move(kept.code), std::move(kept.diagnostics));
        }

        shaderc_compile_options_t o = shaderc_compile_options_initialize();
        shaderc_compile_options_set_source_language(o, shaderc_source_language_hlsl);
        shaderc_compile_options_set_target_env(o, shaderc_target_env_vulkan,
                                               shaderc_env_version_vulkan_1_1);
        MapRegisters(o);
        // Defined as a macro that returns its argument in parentheses, so an index such as a + b
        // stays one expression.
        if (NeedsNonUniformStandIn(compiler_)) {
            static const char name[] = "NonUniformResourceIndex(x)";
            shaderc_compile_options_add_macro_definition(o, name, sizeof(name) - 1, "(x)", 3);
        }
        for (const std::string& d : defines) {
            // Splits at the first equals sign: "A=1=2" defines A as 1=2, "A=" defines it as empty,
            // and a plain "A" gets the value 1.
            size_t eq = d.find('=');
            std::string name = d.substr(0, eq);
            std::string value = eq == std::string::npos ? "1" : d.substr(eq + 1);
            shaderc_compile_options_add_macro_definition(o, name.data(), name.size(), value.data(),
                                                         value.size());
        }
        // The options keep a pointer to this, so it has to stay alive until the compile is over.
        IncludeContext includes{includeHandler};
        if (includeHandler)
            shaderc_compile_options_set_include_callbacks(o, ResolveInclude, ReleaseInclude, &includes);

        // Counted after the cache lookup, so a kept result does not count as a compile.
        qvkdxc::CountCompile();
        shaderc_compilation_result_t r =
            shaderc_compile_into_spv(compiler_, text, size, kind, "hlsl.hlsl", entry.c_str(), o);
        bool ok = shaderc_result_get_compilation_status(r) == shaderc_compilation_status_success;
        const char* messages = shaderc_result_get_error_message(r);
        std::string code;
        if (ok)
            code.assign(shaderc_result_get_bytes(r), shaderc_result_get_length(r));
        // Only successes are kept: a failure is compiled again, so that its
        // code and text always come from the compiler.
        if (relied)
            *relied = includes.read;
        if (includesRead)
            *includesRead = !includes.failed;
        // Must follow the copy into *relied above, because the includes are moved out here and the
        // list would otherwise arrive empty. The code is copied, since the Result still needs it.
        if (ok && !includes.failed) {
            kept.includes = std::move(includes.read);
            kept.diagnostics = messages ? messages : "";
            kept.code = code;
            qvkdxc::CacheStore(kept);
        }
        // messages points into shaderc's result, so the Result takes its copy before that is
        // released.
        Result* made = new (std::nothrow) Result(ok ? S_OK : E_FAIL, std::move(code),
                                                 messages ? messages : "");
        shaderc_result_release(r);
        shaderc_compile_options_release(o);
        return made;
    }

private:
    shaderc_compiler_t compiler_;
};

// Compilations listed ahead, each keyed as the cache keys it.
struct AheadCompile {
    std::string source;
    Request request;
    bool includes = false;
    qvkcache::Digest key{};
    // The same shader listed twice is one item with uses 2: compiled once and handed out twice.
    int uses = 1;  // listed this many times; each take uses one
    // Done: whether it yielded code from included files that could all be
    // read, and what it yielded.
    bool usable = false;
    // Name and hash of each include the worker read. Take compares them with what the caller's
    // handler reads now.
    std::vector<qvkdxc::CachedInclude> relied;
    std::string code, messages;
};

constexpr size_t kMaxAheadWorkers = 8;

using qvkahead::State;

struct AheadCompiles;

// A compiling thread, with a compiler and an include handler of its own.
struct CompileWorker {
    // The handler starts with one reference, which the destructor gives back. Its allocation can
    // fail, so Ready tests it along with the compiler.
    explicit CompileWorker(AheadCompiles& owner) : ahead(owner), handler(new (std::nothrow) IncludeHandler()) {}
    ~CompileWorker()
    {
        if (handler)
            handler->Release();
    }
    bool Ready() const { return compiler.ok() && handler; }
    State Do(size_t k, State from, qvkahead::Hold& hold);

    AheadCompiles& ahead;
    Compiler compiler;
    IncludeHandler* handler;
};

struct AheadCompiles {
    qvkahead::WorkList<AheadCompile> list {kMaxAheadWorkers};

    // The listed compilation of the key as the caller's Compile would make
    // it; false when the caller compiles it itself.
    bool Take(const qvkcache::Digest& key, IDxcIncludeHandler* includeHandler, Result** made)
    {
        qvkahead::Hold hold = list.Lock();
        size_t k = 0;
        while (k < list.Size(hold) && list.At(hold, k).key != key)
            k++;
        // Not listed, taken, or not started (the caller's own compile is as
        // quick as any).
        if (k == list.Size(hold) || list.TakeItem(hold, k) != qvkahead::Take::Ready)
            return false;
        AheadCompile& c = list.At(hold, k);
        bool usable = c.usable;
        std::vector<qvkdxc::CachedInclude> relied = c.relied;
        std::string code = c.code, messages = c.messages;
        // The use is spent even if a check below turns the result down. With uses at 2, the first
        // take leaves the texts for the second, which brings it to 0, marks the item Taken and
        // empties them.
        if (--c.uses == 0) {
            list.Mark(hold, k, State::Taken);
            c.code.clear();
            c.messages.clear();
        }
        // The caller's handler runs below and may be slow or call back into Compile, so the list's
        // lock is not held across it. From here on only the local copies are used.
        hold.unlock();
        // A failed compilation is not handed out; the caller's own run produces the error text.
        if (!usable)
            return false;
        // Included files read as the worker read them, through the caller's
        // own handler.
        for (const qvkdxc::CachedInclude& inc : relied) {
            std::string content;
            if (!includeHandler || !LoadInclude(includeHandler, inc.name, &content) ||
                qvkcache::Sha256(content.data(), content.size()) != inc.content)
                return false;
        }
        *made = new (std::nothrow) Result(S_OK, std::move(code), std::move(messages));
        // Counted only when a Result exists. If the allocation failed, the caller tries again
        // through Run.
        if (*made)
            ++gAheadTaken;
        return *made != nullptr;
    }
};

// Entered and left with the list locked; the lock is let go only while compiling, so that other
// workers and Take can go on. Source, request and key are not changed after the start and are read
// without it.
State CompileWorker::Do(size_t k, State, qvkahead::Hold& hold)
{
    // The list is whole before the workers start: its items stay put.
    AheadCompile& c = ahead.list.At(hold, k);
    hold.unlock();
    std::vector<qvkdxc::CachedInclude> relied;
    bool read = false;
    // Goes through the cache like a caller's compile: a kept entry answers at once, and a new
    // success is stored.
    Result* made = compiler.Run(c.source, c.request, c.key, c.includes ? handler : nullptr, &relied, &read);
    hold.lock();
    // With no Result, usable stays false and the item still becomes Done, so the caller compiles
    // it instead.
    if (made) {
        HRESULT status = E_FAIL;
        made->GetStatus(&status);
        c.usable = SUCCEEDED(status) && read;
        c.relied = std::move(relied);
        c.code = made->Code();
        c.messages = made->Messages();
        made->Release();
    }
    return State::Done;
}

// Set while an owning ShaderCompileAhead lives and null otherwise, in which case each Compile goes
// straight to Run.
AheadCompiles* gAhead = nullptr;

bool TakeAhead(const qvkcache::Digest& key, IDxcIncludeHandler* includeHandler, Result** made)
{
    return gAhead && gAhead->Take(key, includeHandler, made);
}

} // namespace

namespace qvkdxc {

uint64_t AheadTakenCount() { return gAheadTaken; }

ShaderCompileAhead::ShaderCompileAhead(const std::vector<AheadShader>& shaders)
{
    // With a list already in place, no spare worker or nothing listed, owner stays false, and Wait
    // and the destructor then do nothing.
    if (gAhead || qvkahead::WorkList<AheadCompile>::Spare() == 0 || shaders.empty())
        return;
    auto* ahead = new AheadCompiles;
    qvkahead::Hold hold = ahead->list.Lock();
    for (const AheadShader& s : shaders) {
        AheadCompile c;
        if (!s.file.empty()) {
            std::wstring wide(s.file.size() + 1, L'\0');
            size_t n = std::mbstowcs(wide.data(), s.file.c_str(), wide.size());
            // A file that cannot be read is left off the list, so the caller meets the error
            // itself.
            if (n == (size_t)-1 || FAILED(ReadFile(wide.c_str(), &c.source)))
                continue;
        } else
            c.source = s.text;
        std::vector<std::wstring> wide;
        for (const std::string& a : s.arguments) {
            std::wstring w(a.size() + 1, L'\0');
            size_t n = std::mbstowcs(w.data(), a.c_str(), w.size());
            // Cuts the spare terminator place. An argument that cannot be converted becomes empty,
            // which ParseArguments refuses where it expects a switch.
            w.resize(n == (size_t)-1 ? 0 : n);
            wide.push_back(std::move(w));
        }
        // Collected only after the list of strings is complete, because growing that vector can
        // move short strings and leave earlier pointers dangling.
        std::vector<LPCWSTR> args;
        for (const std::wstring& w : wide)
            args.push_back(w.c_str());
        // Arguments the compiler refuses are refused by the caller's own
        // compile, with its message.
        if (!ParseArguments(args.data(), (UINT32)args.size(), &c.request).empty())
            continue;
        // The view points into c.source itself, so a separate string is built first and then
        // assigned.
        c.source = std::string(SourceText(c.source.data(), c.source.size()));
        c.includes = s.includes;
        c.key = RequestKey(c.source, c.request, c.includes);
        // Looks for the same key, so that a repeated shader raises uses instead of being compiled
        // a second time.
        size_t same = 0;
        while (same < ahead->list.Size(hold) && ahead->list.At(hold, same).key != c.key)
            same++;
        if (same < ahead->list.Size(hold))
            ahead->list.At(hold, same).uses++;
        else
            ahead->list.Add(hold, std::move(c));
    }
    // Started after the last Add, since the workers keep references to items while the lock is
    // open and a growing list could move them.
    ahead->list.Start<CompileWorker>(hold, ahead);
    hold.unlock();
    gAhead = ahead;
    owner = true;
}

void ShaderCompileAhead::Wait()
{
    if (owner)
        gAhead->list.Wait();
}

ShaderCompileAhead::~ShaderCompileAhead()
{
    if (!owner)
        return;
    // The workers hold a reference to this object, so they are stopped before it is deleted.
    // Clearing the pointer afterwards lets a later ShaderCompileAhead take over.
    gAhead->list.Stop();
    delete gAhead;
    gAhead = nullptr;
}

} // namespace qvkdxc

// The way in for callers: makes the utilities or the compiler by class id, with the one reference
// owned by the caller. On any failure *object is null.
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
        // The object exists but shaderc did not start, so its only reference is dropped here
        // instead of going through Hand.
        if (!c->ok()) {
            c->Release();
            return E_FAIL;
        }
        return Hand(c, riid, object);
    }
    return (HRESULT)0x80040154L;  // REGDB_E_CLASSNOTREG
}
