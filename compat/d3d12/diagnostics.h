// What tests can ask the GPU stand-ins about themselves.
#pragma once

#include <cstdint>

namespace qvkgpu {

// Whether the Vulkan validation layers are on: they are when the
// environment sets QVK_VALIDATION=1 and the layers are installed.
bool ValidationEnabled();
// Error messages the validation layers reported so far in this process.
uint32_t ValidationErrorCount();
// Live objects behind the Direct3D 12 and DXGI interfaces.
int LiveObjectCount();
// Whether a Vulkan instance exists.
bool InstanceAlive();

} // namespace qvkgpu
