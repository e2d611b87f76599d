// Level meshes built from the level's FBX scene: three draw lists (opaque,
// transparent, glass) whose parts lie in the device record's level vertex and
// index buffers in list order.
#pragma once

#include "d3d/gpuvertex.h"

#include <cstdint>
#include <vector>

// One indexed draw: one vertex per index, the indices counting 0, 1, 2 ...
struct LevelMeshPart {
    std::vector<uint16_t> indices;
    std::vector<GpuVertex> vertices;
    // Indices at the end of the part's range in the level index buffer
    // that a frame does not draw: faces that a later face of the part
    // paints over with the same corners (opaque parts only).
    uint32_t repainted = 0;
};

struct LevelMeshRecord {
    std::vector<LevelMeshPart> parts;
    // The node's name inside the loaded scene.
    const char* nodeName = nullptr;
};

// The part's indices in the order the index buffer holds them for an opaque
// draw: every face that a later face of the part repeats (the same corners,
// in the same order or with the last two swapped) moved behind the others,
// which keep their order; answers how many indices were moved. The two
// faces cover the same pixels with the same depths and colours (no shader
// asks which side faces the view), so with depth written, a less-or-equal
// test and no blending the later one leaves every pixel as the pair did,
// whatever was drawn between them.
uint32_t d3d_RepaintedFacesLast(const LevelMeshPart& part, std::vector<uint16_t>* order);

class Texture;
struct ufbx_scene;

// The records of a scene's mesh nodes appended to the three lists (owned by
// the caller): one vertex per triangle corner, textures of the level's mesh
// folder (the default texture where none can be had; parts with neither are
// left out), parts kept below the 16-bit index limit.
void d3d_BuildLevelMeshLists(const ufbx_scene* scene, const Texture* defaultTexture,
                             std::vector<LevelMeshRecord*>* opaque, std::vector<LevelMeshRecord*>* transparent,
                             std::vector<LevelMeshRecord*>* glass);
