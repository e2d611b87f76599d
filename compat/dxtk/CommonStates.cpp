/*
 * Builds the fixed blend, depth and rasterizer descriptions once as static constants, and per
 * object a two-slot sampler heap that the GPU reads. The constructor fills the heap and keeps the
 * descriptor step, from which PointClamp and LinearClamp compute their GPU handles. The heap has
 * to be bound on the command list before either handle is used in a root table, and the object
 * must outlive the GPU work that samples through it.
 */
#include "dxtk/CommonStates.h"

#include <dxguids/dxguids.h>

#include <cfloat>

namespace DirectX {
inline namespace DX12 {

namespace {

D3D12_RENDER_TARGET_BLEND_DESC NonPremultipliedTarget()
{
    D3D12_RENDER_TARGET_BLEND_DESC t{};
    t.BlendEnable = TRUE;
    t.LogicOpEnable = FALSE;
    t.SrcBlend = D3D12_BLEND_SRC_ALPHA;
    t.DestBlend = D3D12_BLEND_INV_SRC_ALPHA;
    t.BlendOp = D3D12_BLEND_OP_ADD;
    t.SrcBlendAlpha = D3D12_BLEND_SRC_ALPHA;
    t.DestBlendAlpha = D3D12_BLEND_INV_SRC_ALPHA;
    t.BlendOpAlpha = D3D12_BLEND_OP_ADD;
    t.LogicOp = D3D12_LOGIC_OP_NOOP;
    t.RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;
    return t;
}

D3D12_BLEND_DESC MakeNonPremultiplied()
{
    D3D12_BLEND_DESC d{};
    // IndependentBlendEnable stays FALSE from the zeroed struct, so Direct3D applies entry 0 to
    // every target; the other entries merely hold the same values.
    for (auto& t : d.RenderTarget)
        t = NonPremultipliedTarget();
    return d;
}

D3D12_DEPTH_STENCIL_DESC MakeDepthNone()
{
    D3D12_DEPTH_STENCIL_DESC d{};
    d.DepthEnable = FALSE;
    d.DepthWriteMask = D3D12_DEPTH_WRITE_MASK_ZERO;
    // Has no effect while DepthEnable is FALSE, but still has to be a valid comparison.
    d.DepthFunc = D3D12_COMPARISON_FUNC_LESS_EQUAL;
    d.StencilEnable = FALSE;
    d.StencilReadMask = D3D12_DEFAULT_STENCIL_READ_MASK;
    d.StencilWriteMask = D3D12_DEFAULT_STENCIL_WRITE_MASK;
    d.FrontFace = {D3D12_STENCIL_OP_KEEP, D3D12_STENCIL_OP_KEEP, D3D12_STENCIL_OP_KEEP, D3D12_COMPARISON_FUNC_ALWAYS};
    d.BackFace = d.FrontFace;
    return d;
}

D3D12_RASTERIZER_DESC MakeCullCounterClockwise()
{
    D3D12_RASTERIZER_DESC d{};
    d.FillMode = D3D12_FILL_MODE_SOLID;
    d.CullMode = D3D12_CULL_MODE_BACK;
    // Clockwise triangles count as front faces, so culling the back faces removes the
    // counter-clockwise ones.
    d.FrontCounterClockwise = FALSE;
    d.DepthBias = D3D12_DEFAULT_DEPTH_BIAS;
    d.DepthBiasClamp = D3D12_DEFAULT_DEPTH_BIAS_CLAMP;
    d.SlopeScaledDepthBias = D3D12_DEFAULT_SLOPE_SCALED_DEPTH_BIAS;
    d.DepthClipEnable = TRUE;
    d.MultisampleEnable = TRUE;
    d.AntialiasedLineEnable = TRUE;
    d.ForcedSampleCount = 0;
    d.ConservativeRaster = D3D12_CONSERVATIVE_RASTERIZATION_MODE_OFF;
    return d;
}

D3D12_SAMPLER_DESC Clamped(D3D12_FILTER filter)
{
    D3D12_SAMPLER_DESC s{};
    s.Filter = filter;
    s.AddressU = s.AddressV = s.AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
    // Anisotropy and the comparison function are ignored by the plain point and linear filters
    // used here.
    s.MaxAnisotropy = D3D12_MAX_MAXANISOTROPY;
    s.ComparisonFunc = D3D12_COMPARISON_FUNC_NEVER;
    // With MinLOD left at 0, this leaves the whole mip chain reachable.
    s.MaxLOD = FLT_MAX;
    return s;
}

// The values are heap slots and kSamplerCount sizes the heap, so a new sampler goes before the
// count and needs its own CreateSampler call.
enum { kPointClamp, kLinearClamp, kSamplerCount };

} // namespace

const D3D12_BLEND_DESC CommonStates::NonPremultiplied = MakeNonPremultiplied();
const D3D12_DEPTH_STENCIL_DESC CommonStates::DepthNone = MakeDepthNone();
const D3D12_RASTERIZER_DESC CommonStates::CullCounterClockwise = MakeCullCounterClockwise();

CommonStates::CommonStates(ID3D12Device* device)
{
    D3D12_DESCRIPTOR_HEAP_DESC hd{D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, kSamplerCount,
                                  D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
    // A failure is not thrown: the object still exists, and both handle getters answer a zero
    // handle while heap_ is null.
    if (FAILED(device->CreateDescriptorHeap(&hd, IID_PPV_ARGS(&heap_))))
        return;
    increment_ = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER);
    D3D12_CPU_DESCRIPTOR_HANDLE cpu = heap_->GetCPUDescriptorHandleForHeapStart();
    D3D12_SAMPLER_DESC point = Clamped(D3D12_FILTER_MIN_MAG_MIP_POINT);
    D3D12_SAMPLER_DESC linear = Clamped(D3D12_FILTER_MIN_MAG_MIP_LINEAR);
    // Slots are increment_ bytes apart: with a step of 32, point lies at the heap start and linear
    // at start + 32.
    device->CreateSampler(&point, {cpu.ptr + SIZE_T(kPointClamp) * increment_});
    device->CreateSampler(&linear, {cpu.ptr + SIZE_T(kLinearClamp) * increment_});
}

CommonStates::~CommonStates()
{
    if (heap_)
        heap_->Release();
}

D3D12_GPU_DESCRIPTOR_HANDLE CommonStates::PointClamp() const
{
    return heap_ ? D3D12_GPU_DESCRIPTOR_HANDLE{heap_->GetGPUDescriptorHandleForHeapStart().ptr + UINT64(kPointClamp) * increment_}
                 : D3D12_GPU_DESCRIPTOR_HANDLE{};
}

D3D12_GPU_DESCRIPTOR_HANDLE CommonStates::LinearClamp() const
{
    return heap_ ? D3D12_GPU_DESCRIPTOR_HANDLE{heap_->GetGPUDescriptorHandleForHeapStart().ptr + UINT64(kLinearClamp) * increment_}
                 : D3D12_GPU_DESCRIPTOR_HANDLE{};
}

} // namespace DX12
} // namespace DirectX
