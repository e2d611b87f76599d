// The GPU objects this executable's tests make record the calls that made
// them, so that a test that finds objects left says where they came from.
#include "d3d12/diagnostics.h"

namespace {

const bool kSitesRecorded = (qvkgpu::RecordLiveObjectSites(true), true);

} // namespace
