#include "pending/pending.h"
#include "host/dbgtext.h"
#include "host/sound.h"
#include "host/texture.h"
#include "wHook.h"

PENDING_DEF void host_BuildLevelMeshes(ufbx_scene*) {}

#include "d3d/d3dapp.h"
#include "host/texture2d.h"

PENDING_DEF BatchRenderer::BatchRenderer(DeviceRecord* device) : deviceRecord(device) {}
PENDING_DEF BatchRenderer::~BatchRenderer() {}
PENDING_DEF void BatchRenderer::Upload() {}
PENDING_DEF void BatchRenderer::Draw()
{
    additiveVertices.clear();
    additiveIndices.clear();
    blendedVertices.clear();
    blendedIndices.clear();
}
// Collects the translucent primitives until the renderer draws them.
PENDING_DEF void BatchRenderer::Append(int32_t kind, const std::vector<GpuVertex>& vertices,
                                       const std::vector<uint32_t>& indices)
{
    if (kind != 1 && kind != 2)
        return;
    std::vector<GpuVertex>& v = kind == 1 ? additiveVertices : blendedVertices;
    std::vector<uint32_t>& i = kind == 1 ? additiveIndices : blendedIndices;
    const uint32_t base = (uint32_t)v.size();
    v.insert(v.end(), vertices.begin(), vertices.end());
    for (uint32_t index : indices)
        i.push_back(index + base);
}
