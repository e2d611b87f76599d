// What tests can ask the GPU stand-ins about themselves.
#pragma once

#include <cstdint>
#include <string>

struct ID3D12Device;

namespace qvkgpu {

// Whether the Vulkan validation layers are on: they are when the
// environment sets QVK_VALIDATION=1 and the layers are installed.
bool ValidationEnabled();
// Error messages the validation layers reported so far in this process.
uint32_t ValidationErrorCount();
// Live objects behind the Direct3D 12 and DXGI interfaces.
int LiveObjectCount();
// Those objects, oldest first: each one's kind, the thread that made it and
// the calls that made it, then the last few that ended on another thread
// than their maker's (for the failure message of a test that finds some
// left).
std::string DescribeLiveObjects();
// Whether objects made from now on record the calls that made them (off by
// default: a few microseconds an object).
void RecordLiveObjectSites(bool on);
// Whether a Vulkan instance exists.
bool InstanceAlive();
// Vulkan instances made so far in this process.
uint64_t InstancesMadeCount();

// Draws recorded so far in this process (calls that reached the GPU's
// command buffer).
uint64_t RecordedDrawCount();
// Vulkan draws recorded for them: consecutive draws that continue each
// other's index range with nothing called in between run as one.
uint64_t VulkanDrawCount();
// Rendering passes recorded so far in this process; a clear held for the
// pass that follows counts with that pass.
uint64_t RenderingPassCount();
// Calls of ExecuteCommandLists so far in this process.
uint64_t SubmissionCount();
// Queue signals that went through the GPU's queue: a signal on an idle
// queue is reached at once, without one.
uint64_t QueueSignalCount();
// Turns that joining off or on (on by default), for tests that compare.
void SetDrawMerging(bool on);

// Makes the next `count` signals of any command queue fail (E_FAIL, the
// fence untouched), as a queue that cannot take the signal would; the work
// executed before them still runs.
void FailNextQueueSignals(int count);

// Marks a device as removed, as a lost GPU would: presents fail with
// DXGI_ERROR_DEVICE_REMOVED and the device reports that reason.
void MarkDeviceRemoved(ID3D12Device* device);

} // namespace qvkgpu
