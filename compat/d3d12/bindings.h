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
// shaders read them through a [[vk::push_constant]] block.
constexpr uint32_t kPushConstantBytes = 128;

} // namespace qvkgpu
