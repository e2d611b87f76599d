/*
 * Builds Vulkan graphics pipelines from Direct3D 12 pipeline descriptions. Init reflects the
 * SPIR-V for entry points and vertex inputs, translates the fixed-function state into a Recipe,
 * and passes that to Make, which creates the VkPipeline for dynamic rendering. A pipeline with
 * colour targets but no depth format keeps its recipe, so that InDepthPass can later call Make
 * again for a pass that has a depth attachment. Those variants are cached in variants_ under
 * variantLock_, and the destructor hands them to the device core together with the main pipeline.
 */
#include "d3d12/internal.h"

#include <cctype>

namespace qvkgpu {

namespace {

// What the pipeline needs to know of a SPIR-V module.
struct SpirvInfo {
    // Set only once the whole module has been walked, so a malformed module leaves it false even
    // if some fields are already filled.
    bool ok = false;
    std::string vertexEntry, fragmentEntry;
    struct Input {
        uint32_t location;
        std::string semantic; // upper case without its index, empty when absent
        uint32_t index;
    };
    std::vector<Input> inputs; // of the vertex entry point
};

// SPIR-V packs four characters to a word, lowest byte first: 0x6E69616D reads as "main". Reading
// stops at the nul, or after the given words when there is none.
std::string ReadString(const uint32_t* w, size_t words)
{
    std::string s;
    for (size_t i = 0; i < words; ++i)
        for (int b = 0; b < 4; ++b) {
            // The shift picks byte b whatever the byte order of the host.
            char c = char((w[i] >> (8 * b)) & 0xFF);
            if (!c)
                return s;
            s.push_back(c);
        }
    return s;
}

// Splits trailing digits off a semantic and folds the rest to upper case, so both sides of the
// match in Init compare equal: "TexCoord12" gives "TEXCOORD" and 12, "Position" gives "POSITION"
// and 0.
void SplitSemantic(const std::string& s, std::string* name, uint32_t* index)
{
    size_t end = s.size();
    // The cast matters: isdigit and toupper are undefined for negative char values.
    while (end > 0 && std::isdigit(static_cast<unsigned char>(s[end - 1])))
        --end;
    name->clear();
    for (size_t i = 0; i < end; ++i)
        name->push_back(char(std::toupper(static_cast<unsigned char>(s[i]))));
    *index = end < s.size() ? uint32_t(std::strtoul(s.c_str() + end, nullptr, 10)) : 0;
}

// Walks the instruction stream once, collecting decorations and storage classes by id, and joins
// them to the vertex interface afterwards. The join has to wait because entry points come before
// decorations and variables in a module. Any early return leaves ok false.
SpirvInfo Reflect(const void* code, size_t size)
{
    SpirvInfo info;
    // A module has a header of five words (20 bytes) and consists of whole words.
    if (!code || size < 20 || size % 4)
        return info;
    // Copying into a word vector gives aligned reads whatever the alignment of the caller's
    // pointer.
    std::vector<uint32_t> w(size / 4);
    std::memcpy(w.data(), code, size);
    // The SPIR-V magic number in host byte order; a byte-swapped module is refused.
    if (w[0] != 0x07230203u)
        return info;
    std::vector<uint32_t> vertexInterface;
    std::map<uint32_t, uint32_t> location;
    std::map<uint32_t, std::string> semantic;
    std::map<uint32_t, bool> builtin;
    std::map<uint32_t, uint32_t> storage;
    // Instructions start right after the five header words.
    for (size_t i = 5; i < w.size();) {
        // The low half of the first word is the opcode, the high half the length in words,
        // including this one: 0x00040047 is opcode 71 with 4 words.
        uint32_t op = w[i] & 0xFFFF;
        uint32_t n = w[i] >> 16;
        // A zero length would loop forever, and one past the end would read outside the vector.
        if (n == 0 || i + n > w.size())
            return info;
        const uint32_t* a = &w[i + 1];
        switch (op) {
        case 15: { // OpEntryPoint
            if (n < 4)
                return info;
            std::string name = ReadString(a + 2, n - 3);
            // The name fills size / 4 + 1 words because its nul needs room: "main" takes two, so
            // with the opcode word, model and id before it the interface ids start at word 5.
            size_t nameWords = name.size() / 4 + 1;
            // Execution model 0 is vertex and 4, below, is fragment. The first entry point of each
            // kind wins; later ones are ignored.
            if (a[0] == 0 && info.vertexEntry.empty()) {
                info.vertexEntry = name;
                for (size_t k = 3 + nameWords; k < n; ++k)
                    vertexInterface.push_back(w[i + k]);
            } else if (a[0] == 4 && info.fragmentEntry.empty()) {
                info.fragmentEntry = name;
            }
            break;
        }
        case 71: // OpDecorate
            // Decoration 30 is Location and 11 is BuiltIn; a[0] is the decorated id.
            if (n >= 4 && a[1] == 30)
                location[a[0]] = a[2];
            if (n >= 3 && a[1] == 11)
                builtin[a[0]] = true;
            break;
        case 5632: // OpDecorateString
            if (n >= 4 && a[1] == 5635)
                semantic[a[0]] = ReadString(a + 2, n - 3);
            break;
        case 59: // OpVariable
            // The operands are result type, result id and storage class, so a[1] is the key and
            // a[2] the value.
            if (n >= 4)
                storage[a[1]] = a[2];
            break;
        default: break;
        }
        i += n;
    }
    // Keeps only variables of storage class 1 (Input) that have a location. The interface list
    // also names outputs and built-ins, which no vertex buffer feeds. Ids missing from a map read
    // as 0 or false and drop out here too.
    for (uint32_t id : vertexInterface) {
        if (storage[id] != 1 || builtin[id] || !location.count(id))
            continue;
        SpirvInfo::Input in{location[id], {}, 0};
        if (semantic.count(id))
            SplitSemantic(semantic[id], &in.semantic, &in.index);
        info.inputs.push_back(in);
    }
    info.ok = true;
    return info;
}

// Factors outside the list, such as 0 from a zeroed description, become ONE. The constant factors
// take their value from the blend constants, which Make leaves as dynamic state.
VkBlendFactor Blend(D3D12_BLEND b)
{
    switch (b) {
    case D3D12_BLEND_ZERO: return VK_BLEND_FACTOR_ZERO;
    case D3D12_BLEND_ONE: return VK_BLEND_FACTOR_ONE;
    case D3D12_BLEND_SRC_COLOR: return VK_BLEND_FACTOR_SRC_COLOR;
    case D3D12_BLEND_INV_SRC_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case D3D12_BLEND_SRC_ALPHA: return VK_BLEND_FACTOR_SRC_ALPHA;
    case D3D12_BLEND_INV_SRC_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case D3D12_BLEND_DEST_ALPHA: return VK_BLEND_FACTOR_DST_ALPHA;
    case D3D12_BLEND_INV_DEST_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case D3D12_BLEND_DEST_COLOR: return VK_BLEND_FACTOR_DST_COLOR;
    case D3D12_BLEND_INV_DEST_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case D3D12_BLEND_SRC_ALPHA_SAT: return VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
    case D3D12_BLEND_BLEND_FACTOR: return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case D3D12_BLEND_INV_BLEND_FACTOR: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
    case D3D12_BLEND_SRC1_COLOR: return VK_BLEND_FACTOR_SRC1_COLOR;
    case D3D12_BLEND_INV_SRC1_COLOR: return VK_BLEND_FACTOR_ONE_MINUS_SRC1_COLOR;
    case D3D12_BLEND_SRC1_ALPHA: return VK_BLEND_FACTOR_SRC1_ALPHA;
    case D3D12_BLEND_INV_SRC1_ALPHA: return VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA;
    default: return VK_BLEND_FACTOR_ONE;
    }
}

// Anything unlisted, including 0, falls back to ADD.
VkBlendOp BlendOp(D3D12_BLEND_OP o)
{
    switch (o) {
    case D3D12_BLEND_OP_SUBTRACT: return VK_BLEND_OP_SUBTRACT;
    case D3D12_BLEND_OP_REV_SUBTRACT: return VK_BLEND_OP_REVERSE_SUBTRACT;
    case D3D12_BLEND_OP_MIN: return VK_BLEND_OP_MIN;
    case D3D12_BLEND_OP_MAX: return VK_BLEND_OP_MAX;
    default: return VK_BLEND_OP_ADD;
    }
}

// Both APIs list the eight functions in the same order, Direct3D from 1 and Vulkan from 0:
// D3D12_COMPARISON_FUNC_LESS is 2 and VK_COMPARE_OP_LESS is 1. Values out of range always pass.
VkCompareOp Compare(D3D12_COMPARISON_FUNC f) { return f >= 1 && f <= 8 ? VkCompareOp(f - 1) : VK_COMPARE_OP_ALWAYS; }

// Direct3D has one read and one write mask for both faces, so Init passes the same pair for front
// and back. The reference stays 0 here because it is dynamic state.
VkStencilOpState Stencil(const D3D12_DEPTH_STENCILOP_DESC& s, UINT8 read, UINT8 write)
{
    // The stencil operations also share their order and differ by one: REPLACE is 3 in Direct3D
    // and 2 in Vulkan.
    auto op = [](D3D12_STENCIL_OP o) { return o >= 1 && o <= 8 ? VkStencilOp(o - 1) : VK_STENCIL_OP_KEEP; };
    VkStencilOpState v{};
    v.failOp = op(s.StencilFailOp);
    v.passOp = op(s.StencilPassOp);
    v.depthFailOp = op(s.StencilDepthFailOp);
    v.compareOp = Compare(s.StencilFunc);
    v.compareMask = read;
    v.writeMask = write;
    return v;
}

// Returns a null handle on failure. The caller owns the module and must destroy it.
VkShaderModule Module(VkDevice d, const D3D12_SHADER_BYTECODE& b)
{
    VkShaderModuleCreateInfo ci{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    ci.codeSize = b.BytecodeLength;
    ci.pCode = static_cast<const uint32_t*>(b.pShaderBytecode);
    VkShaderModule m = VK_NULL_HANDLE;
    if (vkCreateShaderModule(d, &ci, nullptr, &m) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    return m;
}

} // namespace

// This reference keeps the device alive for as long as the pipeline state; the destructor gives it
// back last.
PipelineState::PipelineState(Device* device) : device_(device) { device_->AddRef(); }

// All that Make needs apart from the depth and stencil formats. It owns copies of the shader
// bytes, since InDepthPass may use it long after the caller's description is gone. Init fills it
// and Make only reads it.
struct PipelineState::Recipe {
    std::vector<uint8_t> vsCode, psCode;
    std::string vsEntry, psEntry;
    std::vector<VkVertexInputAttributeDescription> attrs;
    std::vector<VkVertexInputBindingDescription> binds;
    VkPrimitiveTopology topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkPipelineRasterizationStateCreateInfo rs{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
    VkSampleMask sampleMask = ~0u;
    VkBool32 alphaToCoverage = VK_FALSE;
    VkPipelineDepthStencilStateCreateInfo ds{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    // Eight entries suffice because Init refuses more than eight render targets.
    VkPipelineColorBlendAttachmentState att[8]{};
    uint32_t colorCount = 0;
    VkFormat colorFormats[8]{};
    // Borrowed from the root signature, which the pipeline state keeps referenced.
    VkPipelineLayout layout = VK_NULL_HANDLE;
};

PipelineState::~PipelineState()
{
    Garbage g;
    g.pipeline = pipeline;
    device_->Core()->Defer(g);
    // A null entry records a variant that could not be built, so there is nothing to hand over.
    for (const auto& v : variants_) {
        if (!v.second)
            continue;
        Garbage vg;
        vg.pipeline = v.second;
        device_->Core()->Defer(vg);
    }
    if (rootSignature)
        rootSignature->Release();
    // Must come last: the Defer calls above go through device_.
    device_->Release();
}

HRESULT PipelineState::GetDevice(REFIID riid, void** out) { return device_->QueryInterface(riid, out); }

// Checks and translates the description, then builds the main pipeline. A failure can come after
// members are already set; the root signature reference taken here is then given back by the
// destructor, not by Init.
HRESULT PipelineState::Init(const D3D12_GRAPHICS_PIPELINE_STATE_DESC& d)
{
    // The pixel shader may be missing, which makes a pipeline with a vertex stage only.
    if (!d.pRootSignature || !d.VS.pShaderBytecode || d.NumRenderTargets > 8)
        return E_INVALIDARG;
    if (d.HS.pShaderBytecode || d.DS.pShaderBytecode || d.GS.pShaderBytecode || d.StreamOutput.NumEntries)
        return E_NOTIMPL;
    SpirvInfo vs = Reflect(d.VS.pShaderBytecode, d.VS.BytecodeLength);
    SpirvInfo ps;
    if (!vs.ok || vs.vertexEntry.empty())
        return E_INVALIDARG;
    if (d.PS.pShaderBytecode) {
        ps = Reflect(d.PS.pShaderBytecode, d.PS.BytecodeLength);
        if (!ps.ok || ps.fragmentEntry.empty())
            return E_INVALIDARG;
    }
    rootSignature = AsRootSignature(d.pRootSignature);
    rootSignature->AddRef();
    numRenderTargets = d.NumRenderTargets;
    for (UINT i = 0; i < numRenderTargets; ++i)
        rtvFormats[i] = d.RTVFormats[i];
    dsvFormat = d.DSVFormat;

    // Vertex input: elements find their shader input by semantic; shaders
    // without semantic names take the elements in order.
    bool bySemantic = false;
    // One named input switches the whole shader to matching by semantic.
    for (const auto& in : vs.inputs)
        if (!in.semantic.empty())
            bySemantic = true;
    std::vector<VkVertexInputAttributeDescription> attrs;
    std::vector<VkVertexInputBindingDescription> binds;
    // The next free byte in each input slot, for elements that ask to be appended. After a 12-byte
    // element at offset 0, an appended 8-byte element lands at 12 and the counter moves to 20.
    uint32_t running[D3D12_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
    std::vector<bool> fed(vs.inputs.size(), false);
    for (UINT i = 0; i < d.InputLayout.NumElements; ++i) {
        const D3D12_INPUT_ELEMENT_DESC& e = d.InputLayout.pInputElementDescs[i];
        FormatInfo f = Format(e.Format);
        if (f.vk == VK_FORMAT_UNDEFINED || e.InputSlot >= D3D12_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT ||
            !e.SemanticName)
            return E_INVALIDARG;
        uint32_t offset = e.AlignedByteOffset == D3D12_APPEND_ALIGNED_ELEMENT ? running[e.InputSlot] : e.AlignedByteOffset;
        // Advances before the match test, because an element the shader ignores still takes up
        // room in the vertex.
        running[e.InputSlot] = offset + f.bytes;
        int match = -1;
        if (bySemantic) {
            std::string name;
            uint32_t index;
            SplitSemantic(e.SemanticName, &name, &index);
            // Digits in the element's name add to its index, so "TEXCOORD1" with index 0 and
            // "TEXCOORD" with index 1 reach the same input.
            index += e.SemanticIndex;
            for (size_t k = 0; k < vs.inputs.size(); ++k)
                if (vs.inputs[k].semantic == name && vs.inputs[k].index == index)
                    match = int(k);
        } else {
            // Without semantics, element i feeds the input at location i.
            for (size_t k = 0; k < vs.inputs.size(); ++k)
                if (vs.inputs[k].location == i)
                    match = int(k);
        }
        if (match < 0)
            continue; // an element the shader does not read
        fed[size_t(match)] = true;
        attrs.push_back({vs.inputs[size_t(match)].location, e.InputSlot, f.vk, offset});
        bool have = false;
        for (const auto& b : binds)
            have |= b.binding == e.InputSlot;
        // Vulkan wants one binding per slot, so the first matched element of a slot sets its input
        // rate. The stride of 0 is a placeholder: strides are dynamic state.
        if (!have)
            binds.push_back({e.InputSlot, 0,
                             e.InputSlotClass == D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA
                                 ? VK_VERTEX_INPUT_RATE_INSTANCE
                                 : VK_VERTEX_INPUT_RATE_VERTEX});
    }
    for (bool b : fed)
        if (!b)
            return E_INVALIDARG; // the vertex shader reads an input no element gives

    auto recipe = std::make_unique<Recipe>();
    Recipe& rc = *recipe;
    rc.vsCode.assign(static_cast<const uint8_t*>(d.VS.pShaderBytecode),
                     static_cast<const uint8_t*>(d.VS.pShaderBytecode) + d.VS.BytecodeLength);
    if (d.PS.pShaderBytecode)
        rc.psCode.assign(static_cast<const uint8_t*>(d.PS.pShaderBytecode),
                         static_cast<const uint8_t*>(d.PS.pShaderBytecode) + d.PS.BytecodeLength);
    rc.vsEntry = vs.vertexEntry;
    rc.psEntry = ps.fragmentEntry;
    rc.attrs = std::move(attrs);
    rc.binds = std::move(binds);

    // Direct3D fixes only the class of primitive here. The list topology stands for its class, and
    // the exact one is set while recording. Patches and undefined types are refused.
    switch (d.PrimitiveTopologyType) {
    case D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT: rc.topology = VK_PRIMITIVE_TOPOLOGY_POINT_LIST; break;
    case D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE: rc.topology = VK_PRIMITIVE_TOPOLOGY_LINE_LIST; break;
    case D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE: rc.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST; break;
    default: return E_INVALIDARG;
    }

    const D3D12_RASTERIZER_DESC& r = d.RasterizerState;
    VkPipelineRasterizationStateCreateInfo& rs = rc.rs;
    // Turning depth clipping off in Direct3D means clamping in Vulkan. Where the device cannot
    // clamp, clipping stays on.
    rs.depthClampEnable = !r.DepthClipEnable && device_->Core()->depthClamp;
    // Wireframe needs a device feature; without it the triangles are filled.
    rs.polygonMode = r.FillMode == D3D12_FILL_MODE_WIREFRAME && device_->Core()->fillModeNonSolid
                         ? VK_POLYGON_MODE_LINE
                         : VK_POLYGON_MODE_FILL;
    rs.cullMode = r.CullMode == D3D12_CULL_MODE_FRONT  ? VK_CULL_MODE_FRONT_BIT
                  : r.CullMode == D3D12_CULL_MODE_BACK ? VK_CULL_MODE_BACK_BIT
                                                       : VK_CULL_MODE_NONE;
    // The viewport is flipped (negative height) to keep Direct3D's y-up
    // clip space, which keeps Direct3D's winding on screen.
    rs.frontFace = r.FrontCounterClockwise ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
    rs.depthBiasEnable = r.DepthBias != 0 || r.SlopeScaledDepthBias != 0.0f;
    rs.depthBiasConstantFactor = float(r.DepthBias);
    rs.depthBiasClamp = r.DepthBiasClamp;
    rs.depthBiasSlopeFactor = r.SlopeScaledDepthBias;
    // Vulkan demands exactly 1.0 unless the wide lines feature is enabled.
    rs.lineWidth = 1.0f;

    // Vulkan's sample count flags equal the counts themselves (4 samples is the value 4), so a
    // cast is enough. A count of 0 is taken as 1.
    rc.samples = VkSampleCountFlagBits(d.SampleDesc.Count ? d.SampleDesc.Count : 1);
    rc.sampleMask = d.SampleMask;
    rc.alphaToCoverage = d.BlendState.AlphaToCoverageEnable;

    const D3D12_DEPTH_STENCIL_DESC& z = d.DepthStencilState;
    VkPipelineDepthStencilStateCreateInfo& ds = rc.ds;
    // Without a depth format all depth and stencil work is off. Variants built later by
    // InDepthPass inherit that, so they fit a pass with depth but neither test nor write it.
    bool hasDepth = d.DSVFormat != DXGI_FORMAT_UNKNOWN;
    ds.depthTestEnable = hasDepth && z.DepthEnable;
    ds.depthWriteEnable = hasDepth && z.DepthEnable && z.DepthWriteMask == D3D12_DEPTH_WRITE_MASK_ALL;
    ds.depthCompareOp = Compare(z.DepthFunc);
    ds.stencilTestEnable = hasDepth && z.StencilEnable;
    ds.front = Stencil(z.FrontFace, z.StencilReadMask, z.StencilWriteMask);
    ds.back = Stencil(z.BackFace, z.StencilReadMask, z.StencilWriteMask);
    ds.maxDepthBounds = 1.0f;

    for (UINT i = 0; i < numRenderTargets; ++i) {
        // Without independent blending, entry 0 applies to every target.
        const D3D12_RENDER_TARGET_BLEND_DESC& b = d.BlendState.RenderTarget[d.BlendState.IndependentBlendEnable ? i : 0];
        VkPipelineColorBlendAttachmentState& a = rc.att[i];
        a.blendEnable = b.BlendEnable;
        a.srcColorBlendFactor = Blend(b.SrcBlend);
        a.dstColorBlendFactor = Blend(b.DestBlend);
        a.colorBlendOp = BlendOp(b.BlendOp);
        a.srcAlphaBlendFactor = Blend(b.SrcBlendAlpha);
        a.dstAlphaBlendFactor = Blend(b.DestBlendAlpha);
        a.alphaBlendOp = BlendOp(b.BlendOpAlpha);
        // Red, green, blue and alpha are bits 1, 2, 4 and 8 in both APIs.
        a.colorWriteMask = b.RenderTargetWriteMask & 0xF;
    }
    rc.colorCount = numRenderTargets;
    for (UINT i = 0; i < numRenderTargets; ++i) {
        // A target whose format has no Vulkan counterpart fails the whole pipeline.
        rc.colorFormats[i] = Format(d.RTVFormats[i]).vk;
        if (rc.colorFormats[i] == VK_FORMAT_UNDEFINED)
            return E_INVALIDARG;
    }
    VkFormat depthFormat = VK_FORMAT_UNDEFINED, stencilFormat = VK_FORMAT_UNDEFINED;
    if (hasDepth) {
        FormatInfo df = Format(d.DSVFormat);
        if (!(df.aspect & VK_IMAGE_ASPECT_DEPTH_BIT))
            return E_INVALIDARG;
        depthFormat = df.vk;
        // A combined format is named for both attachments; a depth-only one leaves the stencil
        // format undefined.
        if (df.aspect & VK_IMAGE_ASPECT_STENCIL_BIT)
            stencilFormat = df.vk;
    }
    rc.layout = rootSignature->layout;

    HRESULT failure = S_OK;
    pipeline = Make(rc, depthFormat, stencilFormat, &failure);
    if (!pipeline)
        return failure;
    // Only a depthless pipeline with colour targets is ever made again.
    if (!hasDepth && numRenderTargets > 0)
        recipe_ = std::move(recipe);
    return S_OK;
}

// Builds one pipeline from a recipe for the given depth and stencil formats, either of which may
// be undefined. On failure it returns a null handle and sets *failure; on success *failure is left
// alone.
VkPipeline PipelineState::Make(const Recipe& rc, VkFormat depthFormat, VkFormat stencilFormat, HRESULT* failure)
{
    VkPipelineVertexInputStateCreateInfo vi{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    vi.vertexBindingDescriptionCount = uint32_t(rc.binds.size());
    vi.pVertexBindingDescriptions = rc.binds.data();
    vi.vertexAttributeDescriptionCount = uint32_t(rc.attrs.size());
    vi.pVertexAttributeDescriptions = rc.attrs.data();

    VkPipelineInputAssemblyStateCreateInfo ia{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    ia.topology = rc.topology;
    ia.primitiveRestartEnable = VK_FALSE;

    VkPipelineViewportStateCreateInfo vp{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    // Only the counts are fixed here; the rectangles are dynamic state.
    vp.viewportCount = 1;
    vp.scissorCount = 1;

    VkPipelineMultisampleStateCreateInfo ms{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    ms.rasterizationSamples = rc.samples;
    ms.pSampleMask = &rc.sampleMask;
    ms.alphaToCoverageEnable = rc.alphaToCoverage;

    VkPipelineColorBlendStateCreateInfo cb{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    cb.attachmentCount = rc.colorCount;
    cb.pAttachments = rc.att;

    // Commands must set each of these before drawing. Dropping one would bring the recipe's
    // placeholder into force, such as the stride of 0.
    VkDynamicState dyn[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR, VK_DYNAMIC_STATE_PRIMITIVE_TOPOLOGY,
                            VK_DYNAMIC_STATE_VERTEX_INPUT_BINDING_STRIDE, VK_DYNAMIC_STATE_BLEND_CONSTANTS,
                            VK_DYNAMIC_STATE_STENCIL_REFERENCE};
    VkPipelineDynamicStateCreateInfo dy{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dy.dynamicStateCount = sizeof(dyn) / sizeof(dyn[0]);
    dy.pDynamicStates = dyn;

    // Stands in for a render pass. The formats must agree with the attachments of the pass the
    // pipeline is used in, which is why InDepthPass needs separate pipelines.
    VkPipelineRenderingCreateInfo ri{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    ri.colorAttachmentCount = rc.colorCount;
    ri.pColorAttachmentFormats = rc.colorFormats;
    ri.depthAttachmentFormat = depthFormat;
    ri.stencilAttachmentFormat = stencilFormat;

    VkDevice dev = device_->Core()->device;
    D3D12_SHADER_BYTECODE vsCode{rc.vsCode.data(), rc.vsCode.size()};
    D3D12_SHADER_BYTECODE psCode{rc.psCode.data(), rc.psCode.size()};
    VkShaderModule vsm = Module(dev, vsCode);
    VkShaderModule psm = rc.psCode.empty() ? VK_NULL_HANDLE : Module(dev, psCode);
    VkPipeline made = VK_NULL_HANDLE;
    VkPipelineShaderStageCreateInfo stages[2]{};
    uint32_t stageCount = 0;
    // A module failure skips creation but still reaches the clean-up below, since the other module
    // may exist.
    if (!vsm || (!rc.psCode.empty() && !psm)) {
        *failure = E_INVALIDARG;
    } else {
        stages[0] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0, VK_SHADER_STAGE_VERTEX_BIT, vsm,
                     rc.vsEntry.c_str(), nullptr};
        stageCount = 1;
        if (psm)
            stages[stageCount++] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO, nullptr, 0,
                                    VK_SHADER_STAGE_FRAGMENT_BIT, psm, rc.psEntry.c_str(), nullptr};
        VkGraphicsPipelineCreateInfo ci{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO, &ri};
        ci.stageCount = stageCount;
        ci.pStages = stages;
        ci.pVertexInputState = &vi;
        ci.pInputAssemblyState = &ia;
        ci.pViewportState = &vp;
        ci.pRasterizationState = &rc.rs;
        ci.pMultisampleState = &ms;
        ci.pDepthStencilState = &rc.ds;
        ci.pColorBlendState = &cb;
        ci.pDynamicState = &dy;
        ci.layout = rc.layout;
        // The cache handle may be null, in which case Vulkan creates the pipeline without one.
        VkResult vr = vkCreateGraphicsPipelines(dev, device_->Core()->pipelineCache, 1, &ci, nullptr, &made);
        if (vr != VK_SUCCESS) {
            made = VK_NULL_HANDLE;
            HrFromVk(vr, "vkCreateGraphicsPipelines");
            *failure =
                vr == VK_ERROR_OUT_OF_HOST_MEMORY || vr == VK_ERROR_OUT_OF_DEVICE_MEMORY ? E_OUTOFMEMORY : E_INVALIDARG;
        }
    }
    // Vulkan needs the modules only during creation, so they go on success and failure alike.
    if (vsm)
        vkDestroyShaderModule(dev, vsm, nullptr);
    if (psm)
        vkDestroyShaderModule(dev, psm, nullptr);
    return made;
}

// Returns the variant of this pipeline for a pass with the given depth format, building it on
// first request. The result is null when Init kept no recipe or the build failed. The lock is held
// through the build, so two threads cannot make the same variant twice.
VkPipeline PipelineState::InDepthPass(VkFormat format)
{
    std::lock_guard<std::mutex> g(variantLock_);
    if (!recipe_)
        return VK_NULL_HANDLE;
    for (const auto& v : variants_)
        if (v.first == format)
            return v.second;
    // Make needs to know whether the format has stencil, so this looks for the DXGI depth format
    // that maps to it. If none does, f stays undefined and a null variant is recorded.
    FormatInfo f{};
    for (DXGI_FORMAT dx : {DXGI_FORMAT_D32_FLOAT, DXGI_FORMAT_D24_UNORM_S8_UINT, DXGI_FORMAT_D16_UNORM,
                           DXGI_FORMAT_D32_FLOAT_S8X24_UINT})
        if (Format(dx).vk == format)
            f = Format(dx);
    VkPipeline made = VK_NULL_HANDLE;
    HRESULT failure = S_OK;
    if (f.vk != VK_FORMAT_UNDEFINED)
        made = Make(*recipe_, f.vk, (f.aspect & VK_IMAGE_ASPECT_STENCIL_BIT) ? f.vk : VK_FORMAT_UNDEFINED, &failure);
    variants_.emplace_back(format, made); // a failure is not tried again
    return made;
}

// An unchecked downcast: p must be null or an object of this class.
PipelineState* AsPipeline(ID3D12PipelineState* p) { return static_cast<PipelineState*>(p); }

} // namespace qvkgpu
