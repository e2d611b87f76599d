// Controls the tests use to put the device into states a real GPU reaches
// only by failing.
#include "d3d12/internal.h"
#include "d3d12/diagnostics.h"

namespace qvkgpu {

void MarkDeviceRemoved(ID3D12Device* device)
{
    if (Device* d = AsDevice(device))
        d->Core()->lost = true;
}

} // namespace qvkgpu
