/*
 * Flattens root signature descriptions into a stream of 32-bit words and builds Vulkan pipeline
 * layouts from such streams. The exported functions choose the structures by version and call
 * Serialize, which returns a blob; RootSignature::Init reads the words back in the same order, so
 * the two must change together. Init places root CBVs and static samplers in set 0, the descriptor
 * table in set 1 and root constants in push constants. Serialize accepts more than Init: root SRVs
 * and UAVs are written, but Init answers them with E_NOTIMPL.
 */
#include "d3d12/internal.h"

#include <cstring>

namespace qvkgpu {

// ---------------------------------------------------------------------------
// Blobs

namespace {

// A reference-counted copy of some bytes. The count starts at 1, so the creator holds a reference
// without calling AddRef, and the pointer from GetBufferPointer lasts as long as the blob.
class Blob final : public ID3D10Blob {
public:
    Blob(const void* data, size_t size)
        : bytes_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size), live_(typeid(ID3DBlob))
    {
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (IidIs<IUnknown>(riid) || InlineIsEqualGUID(riid, IID_ID3D10Blob)) {
            *out = static_cast<ID3D10Blob*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local, because refs_ is gone once the object has been
        // deleted.
        ULONG r = --refs_;
        if (r == 0)
            delete this;
        return r;
    }
    LPVOID STDMETHODCALLTYPE GetBufferPointer() override { return bytes_.data(); }
    SIZE_T STDMETHODCALLTYPE GetBufferSize() override { return bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
    LiveObject live_;
    std::atomic<ULONG> refs_{1};
};

} // namespace

// Copies the bytes, so the source may go away afterwards. The caller receives the only reference
// and must release it.
HRESULT CreateBlob(const void* data, size_t size, ID3DBlob** out)
{
    if (!out)
        return E_POINTER;
    *out = new Blob(data, size);
    return S_OK;
}

// ---------------------------------------------------------------------------
// Serialised form: little-endian 32-bit words, field by field.

namespace {

constexpr uint32_t kMagic = 0x30535251; // "QRS0"

// Grows a byte vector by one 4-byte word per call, with no padding or field tags, so the order of
// calls is the format.
struct Writer {
    std::vector<uint8_t> bytes;
    void U(uint32_t v)
    {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    // Stores the bit pattern instead of converting the number, so the reader gets back exactly the
    // same float.
    void F(float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        U(u);
    }
};

// Walks over bytes it doesn't own, which must outlive it. A short read returns 0, clears ok and
// leaves the position alone, so later reads fail as well. That lets callers read a group of fields
// and test ok once, before relying on them.
struct Reader {
    const uint8_t* p;
    size_t left;
    bool ok = true;
    uint32_t U()
    {
        // With 6 bytes left, one word can be read; the next call finds 2 and fails.
        if (left < 4) {
            ok = false;
            return 0;
        }
        uint32_t v;
        std::memcpy(&v, p, 4);
        p += 4;
        left -= 4;
        return v;
    }
    float F()
    {
        uint32_t u = U();
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
};

// The fields stand in the order in which Serialize writes them, which Init relies on when it fills
// one.
struct Range {
    uint32_t type, count, base, space, offset;
};

struct Param {
    uint32_t type, visibility;
    std::vector<Range> ranges;
    uint32_t reg = 0, space = 0, num32 = 0;
};

// Writes 13 words, 52 bytes, in the order ReadSampler expects.
void WriteSampler(Writer& w, const D3D12_STATIC_SAMPLER_DESC& s)
{
    w.U(s.Filter);
    w.U(s.AddressU);
    w.U(s.AddressV);
    w.U(s.AddressW);
    w.F(s.MipLODBias);
    w.U(s.MaxAnisotropy);
    w.U(s.ComparisonFunc);
    w.U(s.BorderColor);
    w.F(s.MinLOD);
    w.F(s.MaxLOD);
    w.U(s.ShaderRegister);
    w.U(s.RegisterSpace);
    w.U(s.ShaderVisibility);
}

// Does no checking: values are cast to their enums as they come, and after a short read the
// remaining fields are 0. The caller has to test r.ok before using the result.
D3D12_STATIC_SAMPLER_DESC ReadSampler(Reader& r)
{
    D3D12_STATIC_SAMPLER_DESC s{};
    s.Filter = D3D12_FILTER(r.U());
    s.AddressU = D3D12_TEXTURE_ADDRESS_MODE(r.U());
    s.AddressV = D3D12_TEXTURE_ADDRESS_MODE(r.U());
    s.AddressW = D3D12_TEXTURE_ADDRESS_MODE(r.U());
    s.MipLODBias = r.F();
    s.MaxAnisotropy = r.U();
    s.ComparisonFunc = D3D12_COMPARISON_FUNC(r.U());
    s.BorderColor = D3D12_STATIC_BORDER_COLOR(r.U());
    s.MinLOD = r.F();
    s.MaxLOD = r.F();
    s.ShaderRegister = r.U();
    s.RegisterSpace = r.U();
    s.ShaderVisibility = D3D12_SHADER_VISIBILITY(r.U());
    return s;
}

// Returns E_INVALIDARG whether or not the caller wants the text. The blob includes the terminating
// zero, so its contents can be printed as a C string.
HRESULT Fail(const char* text, ID3DBlob** error)
{
    if (error)
        CreateBlob(text, std::strlen(text) + 1, error);
    return E_INVALIDARG;
}

// One body for versions 1.0 and 1.1, whose parameter and range types share the field names used
// here. Only those shared fields are written, so descriptions that agree in them give the same
// bytes. A null blob gives E_POINTER without a message.
template <class ParamT, class RangeT>
HRESULT Serialize(UINT numParams, const ParamT* params, UINT numSamplers, const D3D12_STATIC_SAMPLER_DESC* samplers,
                  D3D12_ROOT_SIGNATURE_FLAGS flags, ID3DBlob** blob, ID3DBlob** error)
{
    if (error)
        *error = nullptr;
    if (!blob)
        return E_POINTER;
    *blob = nullptr;
    // A null array is fine as long as its count is 0.
    if ((numParams && !params) || (numSamplers && !samplers))
        return Fail("root signature: missing parameter or sampler array", error);
    // The words collect here and become a blob only at the end, so a failure halfway leaves *blob
    // null.
    Writer w;
    w.U(kMagic);
    w.U(numParams);
    w.U(numSamplers);
    w.U(uint32_t(flags));
    for (UINT i = 0; i < numParams; ++i) {
        const ParamT& p = params[i];
        w.U(p.ParameterType);
        w.U(p.ShaderVisibility);
        // The length of a parameter depends on its type: after the type and visibility words come
        // 1 plus 5 per range for a table, 3 for constants and 2 for a root descriptor. A signature
        // with a single one-range table and no samplers thus has 4 header words and 8 more, 48
        // bytes in all.
        switch (p.ParameterType) {
        case D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE: {
            const auto& t = p.DescriptorTable;
            if (t.NumDescriptorRanges && !t.pDescriptorRanges)
                return Fail("root signature: missing descriptor ranges", error);
            w.U(t.NumDescriptorRanges);
            for (UINT k = 0; k < t.NumDescriptorRanges; ++k) {
                const RangeT& r = t.pDescriptorRanges[k];
                w.U(r.RangeType);
                w.U(r.NumDescriptors);
                w.U(r.BaseShaderRegister);
                w.U(r.RegisterSpace);
                w.U(r.OffsetInDescriptorsFromTableStart);
            }
            break;
        }
        case D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS:
            w.U(p.Constants.ShaderRegister);
            w.U(p.Constants.RegisterSpace);
            w.U(p.Constants.Num32BitValues);
            break;
        case D3D12_ROOT_PARAMETER_TYPE_CBV:
        case D3D12_ROOT_PARAMETER_TYPE_SRV:
        case D3D12_ROOT_PARAMETER_TYPE_UAV:
            w.U(p.Descriptor.ShaderRegister);
            w.U(p.Descriptor.RegisterSpace);
            break;
        default: return Fail("root signature: unknown parameter type", error);
        }
    }
    for (UINT i = 0; i < numSamplers; ++i)
        WriteSampler(w, samplers[i]);
    return CreateBlob(w.bytes.data(), w.bytes.size(), blob);
}

} // namespace

// ---------------------------------------------------------------------------

RootSignature::RootSignature(Device* device) : device_(device) { device_->AddRef(); }

// Also cleans up after a failed Init, which leaves what it had created in the members. The sampler
// set needs no entry of its own, as it goes with its pool.
RootSignature::~RootSignature()
{
    DeviceCore* dev = device_->Core().get();
    Garbage g;
    g.pipelineLayout = layout;
    g.setLayout = set0_;
    g.descriptorPool = pool0_;
    dev->Defer(g);
    // A Garbage entry has room for one sampler, so each gets an entry of its own.
    for (VkSampler s : samplers_) {
        Garbage gs;
        gs.sampler = s;
        dev->Defer(gs);
    }
    // Last, because dev is a plain pointer obtained through the device, and this may drop the
    // final reference.
    device_->Release();
}

HRESULT RootSignature::GetDevice(REFIID riid, void** out) { return device_->QueryInterface(riid, out); }

// Builds the layout from a serialised blob. Input that is cut short or out of bounds gives
// E_INVALIDARG, while well-formed input that this layer can't express gives E_NOTIMPL. After an
// error the object is fit only for destruction.
HRESULT RootSignature::Init(const void* blob, SIZE_T size)
{
    Reader r{static_cast<const uint8_t*>(blob), size};
    // An empty or too short blob reads as 0 here and is refused as well.
    if (r.U() != kMagic)
        return E_INVALIDARG;
    uint32_t numParams = r.U();
    uint32_t numSamplers = r.U();
    r.U(); // flags: nothing in them changes the layout
    // Checked before the counts drive any loop or reservation.
    if (!r.ok || numParams > 64 || numSamplers > 2032)
        return E_INVALIDARG;

    std::vector<VkDescriptorSetLayoutBinding> bindings;
    // One flag for each binding number in set 0, shared by CBVs and samplers. Vulkan needs the
    // numbers in a set layout to be unique, so a register used twice is refused.
    bool usedBinding[kSamplerBindingBase + 64] = {};
    bool haveTable = false;
    bool haveCbv = false;
    for (uint32_t i = 0; i < numParams; ++i) {
        RootParam rp{};
        rp.type = D3D12_ROOT_PARAMETER_TYPE(r.U());
        // Skipped words still have to be read, or the fields that follow would be taken from the
        // wrong place.
        r.U(); // visibility: every binding is visible to all graphics stages
        switch (rp.type) {
        case D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE: {
            uint32_t n = r.U();
            if (!r.ok || n > 32)
                return E_INVALIDARG;
            // One table with one range is all that fits, because the table stands for the whole of
            // set 1.
            if (haveTable || n != 1)
                return E_NOTIMPL;
            // Braces are needed here: they evaluate the five reads from left to right, which the
            // arguments of an ordinary function call would not promise.
            Range rg{r.U(), r.U(), r.U(), r.U(), r.U()};
            if (!r.ok)
                return E_INVALIDARG;
            // Accepts SRVs from register 0 in space 0, starting at the front of the table. For a
            // first range, APPEND means the same as offset 0. The count may be UINT(-1), meaning
            // unbounded. No binding is added, since the device's heapSetLayout already describes
            // the set.
            if (rg.type != D3D12_DESCRIPTOR_RANGE_TYPE_SRV || rg.base != 0 || rg.space != 0 ||
                (rg.offset != 0 && rg.offset != D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND) ||
                (rg.count > kHeapDescriptorCount && rg.count != UINT(-1)))
                return E_NOTIMPL;
            haveTable = true;
            break;
        }
        case D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS: {
            // The shader register is not used: the place of the constants follows from the order
            // of the parameters.
            r.U();
            uint32_t space = r.U();
            rp.pushCount = r.U();
            // Tells a blob that ended early from a complete one that asks for another register
            // space.
            if (!r.ok || space != 0)
                return r.ok ? E_NOTIMPL : E_INVALIDARG;
            // Blocks of constants are packed one after another. With pushBytes at 0, blocks of 4
            // and 2 values get offsets 0 and 16 and bring the total to 24 bytes.
            rp.pushOffset = pushBytes;
            pushBytes += rp.pushCount * 4;
            if (pushBytes > kPushConstantBytes)
                return E_INVALIDARG;
            break;
        }
        case D3D12_ROOT_PARAMETER_TYPE_CBV: {
            // Registers are shifted by a fixed base, so CBVs and samplers with the same register
            // number get different bindings.
            rp.binding = kCbvBindingBase + r.U();
            uint32_t space = r.U();
            if (!r.ok)
                return E_INVALIDARG;
            if (space != 0 || rp.binding >= kSamplerBindingBase || usedBinding[rp.binding])
                return E_NOTIMPL;
            usedBinding[rp.binding] = true;
            VkDescriptorSetLayoutBinding b{};
            b.binding = rp.binding;
            b.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
            b.descriptorCount = 1;
            b.stageFlags = VK_SHADER_STAGE_ALL_GRAPHICS;
            bindings.push_back(b);
            haveCbv = true;
            break;
        }
        default: return E_NOTIMPL;
        }
        // Tables are added too, although they carry no binding, so an index into params is the
        // root parameter index.
        params.push_back(rp);
    }

    DeviceCore* dev = device_->Core().get();
    // The bindings below keep pointers to elements of samplers_ until the set layout is created.
    // Without the reservation a growing vector would move its elements and leave those pointers
    // dangling.
    samplers_.reserve(numSamplers);
    for (uint32_t i = 0; i < numSamplers; ++i) {
        D3D12_STATIC_SAMPLER_DESC s = ReadSampler(r);
        if (!r.ok)
            return E_INVALIDARG;
        // Registers run from 0 to 63, which matches the 64 sampler slots at the end of
        // usedBinding.
        if (s.RegisterSpace != 0 || s.ShaderRegister >= 64 || usedBinding[kSamplerBindingBase + s.ShaderRegister])
            return E_NOTIMPL;
        usedBinding[kSamplerBindingBase + s.ShaderRegister] = true;
        D3D12_SAMPLER_DESC d{};
        d.Filter = s.Filter;
        d.AddressU = s.AddressU;
        d.AddressV = s.AddressV;
        d.AddressW = s.AddressW;
        d.MipLODBias = s.MipLODBias;
        d.MaxAnisotropy = s.MaxAnisotropy;
        d.ComparisonFunc = s.ComparisonFunc;
        d.MinLOD = s.MinLOD;
        d.MaxLOD = s.MaxLOD;
        // CreateVkSampler takes a colour, so the fixed choice is spelled out as four floats.
        // Transparent black is the zeros already there.
        float border[4] = {0, 0, 0, 0};
        if (s.BorderColor == D3D12_STATIC_BORDER_COLOR_OPAQUE_BLACK)
            border[3] = 1;
        else if (s.BorderColor == D3D12_STATIC_BORDER_COLOR_OPAQUE_WHITE)
            border[0] = border[1] = border[2] = border[3] = 1;
        VkSampler vs = CreateVkSampler(dev, d, border);
        if (!vs)
            return E_OUTOFMEMORY;
        // Stored at once, so the destructor disposes of it even if a later step fails.
        samplers_.push_back(vs);
        VkDescriptorSetLayoutBinding b{};
        b.binding = kSamplerBindingBase + s.ShaderRegister;
        b.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER;
        b.descriptorCount = 1;
        b.stageFlags = VK_SHADER_STAGE_ALL_GRAPHICS;
        b.pImmutableSamplers = &samplers_.back();
        bindings.push_back(b);
    }

    // Set 0 is pushed when it has root CBVs; with only static samplers it is
    // one allocated set, bound as it is.
    VkDescriptorSetLayoutCreateInfo li{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    li.flags = haveCbv ? VK_DESCRIPTOR_SET_LAYOUT_CREATE_PUSH_DESCRIPTOR_BIT_KHR : 0;
    // May be 0. The layout is created even then, because set 0 has to exist for the heap to be set
    // 1.
    li.bindingCount = uint32_t(bindings.size());
    li.pBindings = bindings.data();
    VkResult vr = vkCreateDescriptorSetLayout(dev->device, &li, nullptr, &set0_);
    if (vr != VK_SUCCESS) {
        set0_ = VK_NULL_HANDLE;
        return HrFromVk(vr, "vkCreateDescriptorSetLayout (root signature)");
    }
    pushed = haveCbv;
    // A push descriptor layout can't be used to allocate sets, so this is done only without CBVs.
    // With no samplers either, there is nothing to bind and no pool is made.
    if (!haveCbv && numSamplers > 0) {
        // The pool has room for exactly the one set allocated from it.
        VkDescriptorPoolSize ps{VK_DESCRIPTOR_TYPE_SAMPLER, numSamplers};
        VkDescriptorPoolCreateInfo pi{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
        pi.maxSets = 1;
        pi.poolSizeCount = 1;
        pi.pPoolSizes = &ps;
        vr = vkCreateDescriptorPool(dev->device, &pi, nullptr, &pool0_);
        if (vr != VK_SUCCESS) {
            pool0_ = VK_NULL_HANDLE;
            return HrFromVk(vr, "vkCreateDescriptorPool (root signature)");
        }
        VkDescriptorSetAllocateInfo ai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        ai.descriptorPool = pool0_;
        ai.descriptorSetCount = 1;
        ai.pSetLayouts = &set0_;
        // The set needs no update after this, as its samplers are immutable and come from the
        // layout.
        vr = vkAllocateDescriptorSets(dev->device, &ai, &samplerSet);
        if (vr != VK_SUCCESS)
            return HrFromVk(vr, "vkAllocateDescriptorSets (root signature)");
    }

    // The order fixes the set numbers: root CBVs and static samplers are set 0, the descriptor
    // heap is set 1. The heap's layout belongs to the device and is not handed to Defer here.
    VkDescriptorSetLayout sets[2] = {set0_, dev->heapSetLayout};
    VkPushConstantRange pc{VK_SHADER_STAGE_ALL_GRAPHICS, 0, pushBytes};
    VkPipelineLayoutCreateInfo pli{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    pli.setLayoutCount = 2;
    pli.pSetLayouts = sets;
    // Vulkan does not allow a push constant range of size 0, so without root constants the range
    // is left out and pc is ignored.
    pli.pushConstantRangeCount = pushBytes ? 1 : 0;
    pli.pPushConstantRanges = &pc;
    vr = vkCreatePipelineLayout(dev->device, &pli, nullptr, &layout);
    if (vr != VK_SUCCESS) {
        layout = VK_NULL_HANDLE;
        return HrFromVk(vr, "vkCreatePipelineLayout (root signature)");
    }
    return S_OK;
}

// The cast is unchecked, so the interface must come from this layer. Null stays null.
RootSignature* AsRootSignature(ID3D12RootSignature* r) { return static_cast<RootSignature*>(r); }

} // namespace qvkgpu

using namespace qvkgpu;

// Handles the 1.0 structures only; descriptions of version 1.1 go through the versioned function
// below.
HRESULT WINAPI D3D12SerializeRootSignature(const D3D12_ROOT_SIGNATURE_DESC* desc, D3D_ROOT_SIGNATURE_VERSION version,
                                           ID3DBlob** blob, ID3DBlob** error)
{
    if (!desc)
        return Fail("root signature: no description", error);
    if (version != D3D_ROOT_SIGNATURE_VERSION_1_0)
        return Fail("root signature: version 1.0 expected", error);
    return Serialize<D3D12_ROOT_PARAMETER, D3D12_DESCRIPTOR_RANGE>(desc->NumParameters, desc->pParameters,
                                                                   desc->NumStaticSamplers, desc->pStaticSamplers,
                                                                   desc->Flags, blob, error);
}

HRESULT WINAPI D3D12SerializeVersionedRootSignature(const D3D12_VERSIONED_ROOT_SIGNATURE_DESC* desc, ID3DBlob** blob,
                                                    ID3DBlob** error)
{
    if (!desc)
        return Fail("root signature: no description", error);
    // Version says which member of the union is filled in, so it has to be tested before either is
    // read.
    if (desc->Version == D3D_ROOT_SIGNATURE_VERSION_1_0) {
        const auto& d = desc->Desc_1_0;
        return Serialize<D3D12_ROOT_PARAMETER, D3D12_DESCRIPTOR_RANGE>(d.NumParameters, d.pParameters,
                                                                       d.NumStaticSamplers, d.pStaticSamplers, d.Flags,
                                                                       blob, error);
    }
    if (desc->Version == D3D_ROOT_SIGNATURE_VERSION_1_1) {
        const auto& d = desc->Desc_1_1;
        return Serialize<D3D12_ROOT_PARAMETER1, D3D12_DESCRIPTOR_RANGE1>(d.NumParameters, d.pParameters,
                                                                         d.NumStaticSamplers, d.pStaticSamplers,
                                                                         d.Flags, blob, error);
    }
    // An unknown version yields no message, only a cleared error pointer and E_NOTIMPL.
    if (error)
        *error = nullptr;
    return E_NOTIMPL;
}
