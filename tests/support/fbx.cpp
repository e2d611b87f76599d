/*
 * Makes FBX test data from a plain description by building an assimp scene, exporting it as text
 * and editing that text for what the export does not give. FbxBytes leads: it fills the scene,
 * exports, then sets axes and unit, gives nodes of several parts their per-face materials and
 * renames the properties of further textures. The edits find objects again by the names given
 * while building, so both sides must form names alike. A failed export or material edit gives an
 * empty string, which WriteFbx reports as false. Binary output is returned without the edits.
 */
#include "support/fbx.h"

#include <assimp/Exporter.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

std::string MaterialName(size_t node, size_t part)
{
    return "mat_" + std::to_string(node) + "_" + std::to_string(part);
}

// Where "<prefix><digits><suffix>" first stands at or after `from`, with
// its digits; npos when nowhere. A plain search: the exported text is long,
// and a regular expression over it took most of a sample tree's writing.
size_t FindNumbered(const std::string& text, const std::string& prefix, const std::string& suffix,
                    std::string* digits, size_t from = 0)
{
    // Each hit on the suffix is walked back over its digits to the prefix: in Material: 42,
    // followed by a material's name, the suffix starts at the comma and the walk stops at the 4.
    // When nothing matches, digits is left as it was, so callers start with an empty string.
    for (size_t at = text.find(suffix, from); at != std::string::npos; at = text.find(suffix, at + 1)) {
        size_t d = at;
        while (d > 0 && text[d - 1] >= '0' && text[d - 1] <= '9')
            --d;
        if (d == at || d < prefix.size() || text.compare(d - prefix.size(), prefix.size(), prefix) != 0)
            continue;
        // The suffix can lie after from while the prefix starts before it. SplitMaterials goes on
        // from at + 1 and would be given the same line for ever without this check.
        if (d - prefix.size() < from)
            continue;
        if (digits)
            *digits = text.substr(d, at - d);
        return d - prefix.size();
    }
    return std::string::npos;
}

// Sets one integer or number of the global settings.
void SetSetting(std::string* text, const std::string& key, const std::string& type, const std::string& value)
{
    // P: "<key>", "<type>", "<letters>", "", <number>
    const std::string head = "P: \"" + key + "\", \"" + type + "\", \"";
    // The head holds the key's closing quote, so UpAxis does not match UpAxisSign. Only the first
    // complete entry is changed, and a missing key changes nothing.
    for (size_t at = text->find(head); at != std::string::npos; at = text->find(head, at + 1)) {
        size_t p = at + head.size();
        const size_t letters = p;
        while (p < text->size() && std::isalpha((unsigned char)(*text)[p]))
            ++p;
        const std::string middle = "\", \"\", ";
        if (p == letters || text->compare(p, middle.size(), middle) != 0)
            continue;
        p += middle.size();
        size_t end = p;
        // strchr also finds the string's closing zero, so a zero character has to be ruled out
        // first.
        while (end < text->size() && (*text)[end] != 0 && std::strchr("-0123456789.eE+", (*text)[end]))
            ++end;
        if (end == p)
            continue;
        text->replace(p, end - p, value);
        return;
    }
}

// The exporter gives every mesh one material; a node of several parts gets
// per-face materials and its further materials connected, in part order.
bool SplitMaterials(std::string* text, const FbxTestNode& node, size_t index)
{
    std::string model;
    if (FindNumbered(*text, "Model: ", ", \"Model::" + node.name + "\", \"Mesh\"", &model) == std::string::npos)
        return false;
    auto materialId = [&](size_t part) -> std::string {
        std::string id;
        FindNumbered(*text, "Material: ", ", \"Material::" + MaterialName(index, part) + "\"", &id);
        return id;
    };
    // The geometry connected to the model.
    std::string geometry;
    // The line end is part of the match, so model 12 is not taken for the start of 123.
    const std::string connection = ", " + model + "\n";
    std::string id;
    for (size_t at = FindNumbered(*text, "C: \"OO\", ", connection, &id); at != std::string::npos;
         at = FindNumbered(*text, "C: \"OO\", ", connection, &id, at + 1)) {
        // Materials are connected to the model by the same kind of line, so an id counts only if a
        // Geometry object carries it.
        if (text->find("Geometry: " + id + ",") != std::string::npos)
            geometry = id;
    }
    if (geometry.empty())
        return false;

    // Each search starts at an earlier hit, which keeps it from picking up a preceding geometry's
    // layer. A search from npos gives npos, so one check after them is enough.
    size_t g = text->find("Geometry: " + geometry + ",");
    size_t layer = text->find("LayerElementMaterial: 0 {", g);
    size_t mapping = text->find("MappingInformationType: \"AllSame\"", layer);
    size_t materials = text->find("Materials: *1 {", layer);
    size_t values = text->find("a: 0", materials);
    if (layer == std::string::npos || mapping == std::string::npos || materials == std::string::npos ||
        values == std::string::npos)
        return false;
    // One part number per face, in the order FbxBytes lays the faces down: parts of 2 and 1 faces
    // give 0,0,1 and a count of 3.
    std::string perFace;
    size_t faceCount = 0;
    for (size_t p = 0; p < node.parts.size(); ++p)
        for (size_t f = 0; f < node.parts[p].faces.size(); ++f) {
            perFace += (faceCount++ ? "," : "") + std::to_string(p);
        }
    // Later edits first, so the earlier offsets stay valid.
    text->replace(values, 4, "a: " + perFace);
    // The lengths 4, 15 and 33 are those of the strings searched for above and must change with
    // them.
    text->replace(materials, 15, "Materials: *" + std::to_string(faceCount) + " {");
    text->replace(mapping, 33, "MappingInformationType: \"ByPolygon\"");

    // The mesh was given the index of part 0's material, so that connection is the one to find.
    // The others go in right after it, because a face's number picks a material by the order of
    // connection.
    std::string first = materialId(0);
    std::string line = "C: \"OO\", " + first + ", " + model + "\n";
    size_t at = text->find(line);
    if (first.empty() || at == std::string::npos)
        return false;
    std::string more;
    for (size_t p = 1; p < node.parts.size(); ++p) {
        std::string id = materialId(p);
        if (id.empty())
            return false;
        more += "\tC: \"OO\", " + id + ", " + model + "\n";
    }
    text->insert(at + line.size(), more);
    return true;
}

// The texture kinds the exporter writes, with the material property it
// connects each to; further textures go out under these and are renamed.
const std::pair<aiTextureType, const char*> kCarriers[] = {
    {aiTextureType_SPECULAR, "SpecularColor"},  {aiTextureType_AMBIENT, "AmbientColor"},
    {aiTextureType_EMISSIVE, "EmissiveColor"},  {aiTextureType_HEIGHT, "Bump"},
    {aiTextureType_NORMALS, "NormalMap"},       {aiTextureType_SHININESS, "ShininessExponent"},
    {aiTextureType_OPACITY, "TransparentColor"}, {aiTextureType_DISPLACEMENT, "DisplacementColor"},
    {aiTextureType_REFLECTION, "ReflectionColor"},
};
// Also the most further textures a part may have, as the k-th one goes out under entry k.
constexpr size_t kCarrierCount = sizeof(kCarriers) / sizeof(kCarriers[0]);

// Connects the further textures of a material to the properties asked for.
bool RenameTextureProperties(std::string* text, const std::string& material, const FbxTestPart& part)
{
    std::string id;
    if (FindNumbered(*text, "Material: ", ", \"Material::" + material + "\"", &id) == std::string::npos)
        return false;
    for (size_t k = 0; k < part.moreTextures.size(); ++k) {
        // C: "OP", <texture>, <material>, "<carrier>" names the further texture's property.
        const std::string tail = ", " + id + ", \"";
        const size_t at = FindNumbered(*text, "C: \"OP\", ", tail + kCarriers[k].second + "\"", nullptr);
        if (at == std::string::npos)
            return false;
        // The tail ends with the quote before the carrier's name, so this is the name's first
        // letter. The replaced length has one more for the closing quote, which the new text
        // brings along.
        const size_t name = text->find(tail, at) + tail.size();
        text->replace(name, std::strlen(kCarriers[k].second) + 1, part.moreTextures[k].first + "\"");
    }
    return true;
}

} // namespace

FbxTestNode FbxQuad(const std::string& name, float left, float top, float right, float bottom, float z,
                    const std::string& texture)
{
    FbxTestNode n;
    n.name = name;
    n.positions = {{left, top, z}, {right, top, z}, {left, bottom, z}, {right, bottom, z}};
    n.uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // Both triangles run the same way round, from left top over right top to the bottom, so they
    // face the same side.
    n.parts.push_back({texture, {{0, 1, 2}, {1, 3, 2}}});
    return n;
}

bool WriteFbx(const std::string& path, const FbxTestScene& desc)
{
    const std::string text = FbxBytes(desc);
    if (text.empty())
        return false;
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

std::string FbxBytes(const FbxTestScene& desc, bool binary)
{
    // Checked before anything is allocated, since k indexes kCarriers below and a longer list
    // would run past its end.
    for (const FbxTestNode& n : desc.nodes)
        for (const FbxTestPart& p : n.parts)
            if (p.moreTextures.size() > kCarrierCount)
                return {};
    // The scene's destructor deletes the nodes, meshes and materials hung into it, so none is
    // freed here.
    aiScene scene;
    scene.mRootNode = new aiNode("root");
    std::vector<aiMesh*> meshes;
    std::vector<aiMaterial*> materials;
    std::vector<aiNode*> children;
    for (size_t i = 0; i < desc.nodes.size(); ++i) {
        const FbxTestNode& n = desc.nodes[i];
        aiNode* node = new aiNode(n.name);
        children.push_back(node);
        if (n.parts.empty())
            continue;
        aiMesh* mesh = new aiMesh;
        mesh->mName = n.name + "_mesh";
        mesh->mNumVertices = unsigned(n.positions.size());
        mesh->mVertices = new aiVector3D[n.positions.size()];
        for (size_t v = 0; v < n.positions.size(); ++v)
            mesh->mVertices[v] = aiVector3D(n.positions[v][0], n.positions[v][1], n.positions[v][2]);
        if (!n.uvs.empty()) {
            mesh->mTextureCoords[0] = new aiVector3D[n.positions.size()];
            mesh->mNumUVComponents[0] = 2;
            for (size_t v = 0; v < n.positions.size(); ++v)
                mesh->mTextureCoords[0][v] = v < n.uvs.size() ? aiVector3D(n.uvs[v][0], n.uvs[v][1], 0) : aiVector3D();
        }
        if (!n.colours.empty()) {
            mesh->mColors[0] = new aiColor4D[n.positions.size()];
            for (size_t v = 0; v < n.positions.size(); ++v)
                mesh->mColors[0][v] = v < n.colours.size() ? aiColor4D(n.colours[v][0], n.colours[v][1],
                                                                       n.colours[v][2], n.colours[v][3])
                                                           : aiColor4D();
        }
        size_t faces = 0;
        for (const FbxTestPart& p : n.parts)
            faces += p.faces.size();
        mesh->mNumFaces = unsigned(faces);
        mesh->mFaces = new aiFace[faces];
        size_t f = 0;
        for (const FbxTestPart& p : n.parts)
            for (const auto& corners : p.faces) {
                aiFace& face = mesh->mFaces[f++];
                face.mNumIndices = unsigned(corners.size());
                face.mIndices = new unsigned[corners.size()];
                for (size_t k = 0; k < corners.size(); ++k)
                    face.mIndices[k] = corners[k];
                // The kinds add up as bits: a mesh of triangles and quads gets both TRIANGLE and
                // POLYGON.
                mesh->mPrimitiveTypes |= corners.size() == 3   ? aiPrimitiveType_TRIANGLE
                                         : corners.size() > 3 ? aiPrimitiveType_POLYGON
                                         : corners.size() == 2 ? aiPrimitiveType_LINE
                                                               : aiPrimitiveType_POINT;
            }
        // Taken before the loop adds this node's materials, so it is the index of part 0. The
        // further parts' materials are joined later by SplitMaterials.
        mesh->mMaterialIndex = unsigned(materials.size());
        for (size_t p = 0; p < n.parts.size(); ++p) {
            aiMaterial* mat = new aiMaterial;
            aiString name(MaterialName(i, p));
            mat->AddProperty(&name, AI_MATKEY_NAME);
            if (!n.parts[p].texture.empty()) {
                aiString file(n.parts[p].texture);
                mat->AddProperty(&file, AI_MATKEY_TEXTURE_DIFFUSE(0));
            }
            for (size_t k = 0; k < n.parts[p].moreTextures.size(); ++k) {
                aiString file(n.parts[p].moreTextures[k].second);
                mat->AddProperty(&file, AI_MATKEY_TEXTURE(kCarriers[k].first, 0));
            }
            materials.push_back(mat);
        }
        node->mNumMeshes = 1;
        node->mMeshes = new unsigned[1]{unsigned(meshes.size())};
        meshes.push_back(mesh);
    }
    if (materials.empty()) {
        // The exporter wants at least one material.
        aiMaterial* mat = new aiMaterial;
        aiString name("unused");
        mat->AddProperty(&name, AI_MATKEY_NAME);
        materials.push_back(mat);
    }
    if (!children.empty())
        scene.mRootNode->addChildren(unsigned(children.size()), children.data());
    scene.mNumMeshes = unsigned(meshes.size());
    scene.mMeshes = new aiMesh*[meshes.size() + 1];
    std::copy(meshes.begin(), meshes.end(), scene.mMeshes);
    scene.mNumMaterials = unsigned(materials.size());
    scene.mMaterials = new aiMaterial*[materials.size()];
    std::copy(materials.begin(), materials.end(), scene.mMaterials);

    Assimp::Exporter exporter;
    const aiExportDataBlob* blob = exporter.ExportToBlob(&scene, binary ? "fbx" : "fbxa");
    if (!blob)
        return {};
    // The blob belongs to the exporter, so its bytes are copied.
    std::string text(static_cast<const char*>(blob->data), blob->size);
    // The edits below work on text only, so the description's axes, unit, split materials and
    // property names do not reach binary output.
    if (binary)
        return text;

    const FbxTestAxes& a = desc.axes;
    SetSetting(&text, "UpAxis", "int", std::to_string(a.upAxis));
    SetSetting(&text, "UpAxisSign", "int", std::to_string(a.upSign));
    SetSetting(&text, "FrontAxis", "int", std::to_string(a.frontAxis));
    SetSetting(&text, "FrontAxisSign", "int", std::to_string(a.frontSign));
    SetSetting(&text, "CoordAxis", "int", std::to_string(a.coordAxis));
    SetSetting(&text, "CoordAxisSign", "int", std::to_string(a.coordSign));
    char unit[32];
    // 17 significant digits bring any finite double back exactly.
    std::snprintf(unit, sizeof(unit), "%.17g", a.unitScaleFactor);
    SetSetting(&text, "UnitScaleFactor", "double", unit);
    for (size_t i = 0; i < desc.nodes.size(); ++i) {
        if (desc.nodes[i].parts.size() > 1 && !SplitMaterials(&text, desc.nodes[i], i))
            return {};
        for (size_t p = 0; p < desc.nodes[i].parts.size(); ++p)
            if (!RenameTextureProperties(&text, MaterialName(i, p), desc.nodes[i].parts[p]))
                return {};
    }
    return text;
}

// Adds a Start property to the template for nodes, then strips the nodes' own blocks. An empty
// result from FbxBytes lacks the template, so it comes back empty too.
std::string FbxBytesThatAbortTheImporter(const FbxTestScene& desc)
{
    std::string text = FbxBytes(desc);
    const std::string templ = "PropertyTemplate: \"FbxNode\" {\n\t\t\tProperties70:  {";
    const size_t t = text.find(templ);
    if (t == std::string::npos)
        return {};
    text.insert(t + templ.size(), "\n\t\t\t\tP: \"Start\", \"KTime\", \"Time\", \"\", 1");
    // Each node's own property block goes: the node takes the template's.
    for (size_t at = text.find("\n\tModel: "); at != std::string::npos; at = text.find("\n\tModel: ", at + 1)) {
        // A line of one tab and a brace closes the model; inner blocks end with deeper tabs.
        const size_t end = text.find("\n\t}", at + 1);
        const size_t block = text.find("\t\tProperties70:  {", at);
        // A model without a block of its own would otherwise take the next model's.
        if (block == std::string::npos || block > end)
            continue;
        const size_t close = text.find("\n\t\t}\n", block);
        if (close == std::string::npos)
            return {};
        // The 5 is the length of the closing line with both its line ends. What is erased lies
        // after at, so the search can go on from there.
        text.erase(block, close + 5 - block);
    }
    return text;
}
