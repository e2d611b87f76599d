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
};

struct LevelMeshRecord {
    std::vector<LevelMeshPart> parts;
    // The node's name inside the loaded scene.
    const char* nodeName = nullptr;
};

class Texture;
struct ufbx_scene;

// The records of a scene's mesh nodes appended to the three lists (owned by
// the caller): one vertex per triangle corner, textures of the level's mesh
// folder (the default texture where none can be had; parts with neither are
// left out), parts kept below the 16-bit index limit.
void d3d_BuildLevelMeshLists(const ufbx_scene* scene, const Texture* defaultTexture,
                             std::vector<LevelMeshRecord*>* opaque, std::vector<LevelMeshRecord*>* transparent,
                             std::vector<LevelMeshRecord*>* glass);
