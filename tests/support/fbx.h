// FBX scenes for tests, written as ASCII FBX by Assimp's exporter.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One material part: its faces (each a list of the mesh's vertex numbers)
// and the file name of its diffuse texture (empty: none), and at most nine
// further textures, each the FBX material property that takes it (such as
// "SpecularColor", "TransparentColor" or a physically based material's
// "Maya|TEX_color_map") and its file name.
struct FbxTestPart {
    std::string texture;
    std::vector<std::vector<uint32_t>> faces;
    std::vector<std::pair<std::string, std::string>> moreTextures;
};

// A node; without parts it has no mesh.
struct FbxTestNode {
    std::string name;
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 2>> uvs;      // one per position, or none
    std::vector<std::array<float, 4>> colours;  // one per position, or none
    std::vector<FbxTestPart> parts;
};

// The axis system the file states (FBX global settings: axis 0 x, 1 y, 2 z,
// signs +1 or -1; front points toward the viewer) and its unit in
// centimetres. The default is the reader's target system in metres, so
// positions arrive as written.
struct FbxTestAxes {
    int coordAxis = 0, coordSign = 1;
    int upAxis = 1, upSign = 1;
    int frontAxis = 2, frontSign = -1;
    double unitScaleFactor = 100.0;
};

struct FbxTestScene {
    std::vector<FbxTestNode> nodes; // children of the root, in this order
    FbxTestAxes axes;
};

// A node of one quad (vertices: top left, top right, bottom left, bottom
// right in x and y at depth z) as two triangles, with a texture.
FbxTestNode FbxQuad(const std::string& name, float left, float top, float right, float bottom, float z,
                    const std::string& texture);

// False when the scene cannot be exported or written.
bool WriteFbx(const std::string& path, const FbxTestScene& scene);
// The file's bytes (empty when the scene cannot be exported). The binary
// form is the exporter's own: its axes and unit, one material per node, and
// further textures under the exporter's property names.
std::string FbxBytes(const FbxTestScene& scene, bool binary = false);

// The shape of a damaged file on which Debian's Assimp fails an internal
// assertion and aborts (while it turns node properties into metadata): the
// scene's nodes without property blocks of their own, so that they take the
// node template's, which holds a time property.
std::string FbxBytesThatAbortTheImporter(const FbxTestScene& scene);
