// The one fixed mapping from HLSL registers (space 0) to Vulkan descriptor
// bindings, shared by the shader compiler stand-in and the device stand-in.
#pragma once

#include <cstdint>

namespace qvkgpu {

// Set 0: root descriptors and static samplers.
constexpr uint32_t kRootSet = 0;
// bN: a constant buffer at set 0, binding N (root CBVs are pushed per draw).
constexpr uint32_t kCbvBindingBase = 0;
// sN: a static (immutable) sampler at set 0, binding 16 + N.
constexpr uint32_t kSamplerBindingBase = 16;
// Set 1: the shader-visible CBV/SRV/UAV heap; tN is set 1, binding N, and
// binding 0 holds the heap's 1,024-entry sampled-image array.
constexpr uint32_t kHeapSet = 1;
constexpr uint32_t kSrvBindingBase = 0;
constexpr uint32_t kHeapDescriptorCount = 1024;
// Root 32-bit constants live in the push-constant block from offset 0;
// shaders read them through a [[vk::push_constant]] block. Several constant
// parameters follow each other in parameter order.
constexpr uint32_t kPushConstantBytes = 128;

// What the device stand-in makes of a root signature:
// - a root CBV (space 0, b0..b15) is pushed at set 0 binding N before the
//   draw that follows a change; root SRV and UAV descriptors are refused
//   (E_NOTIMPL);
// - a static sampler sN is an immutable sampler at set 0 binding 16 + N;
// - one descriptor table, of one SRV range at t0 (space 0, offset 0 or
//   appended, at most 1,024 descriptors). Its shader view is set 1 binding
//   0, element j being the j-th descriptor from the table's base: a table
//   based at the heap start sees the heap's slot j as element j, a table
//   based at slot k sees slot k + j as element j (each base in use gets a
//   descriptor set of its own, kept in step with the heap). So a shader
//   that declares a single Texture2D at t0 reads the table's first slot.
//   Tables of CBV, UAV or sampler ranges are refused (E_NOTIMPL);
// - every binding is visible to all graphics stages, whatever the
//   parameter's visibility says.
// CBVs written into a CBV/SRV/UAV heap are kept but no shader reads them;
// sampler heaps hold real samplers, whose GPU handles identify them (a
// caller picks a pipeline with the matching static sampler).

} // namespace qvkgpu
