// Model instance slots: part trees built from model files (".bmd"), the
// registry of prepared models and the console-era texture page table.
#pragma once

#include "le.h"
#include "types.h"

#include <cstdint>

constexpr int MODEL_SLOTS = 20;
constexpr int MODEL_MAX_PARTS = 32;
constexpr int MODEL_FILE_PART_BYTES = 144;
constexpr int MODEL_REGISTRY_NAMES = 20;
constexpr int MODEL_NAME_BYTES = 32;
constexpr int MODEL_MAX_CHILDREN = (MODEL_FILE_PART_BYTES - 112) / 4;  // what a record holds

// One 144-byte part record of a model file, kept as the file holds it
// (little-endian). Record 1 of a file is the root; the five data blocks are
// byte offsets from the record array's start until the model is prepared,
// then pointer-registry indices.
struct ModelFilePart {
    uint8_t bytes[MODEL_FILE_PART_BYTES];


    // Byte offsets of the five data blocks.
    enum Block { BLOCK_C0 = 56, BLOCK_C1 = 60, BLOCK_B128 = 64, BLOCK_B16 = 68, BLOCK_B8 = 104 };

    const char* name() const { return (const char*)bytes; }
    int32_t partId() const { return (int32_t)le_U32(bytes + 32); }
    int16_t position(int axis) const { return le_S16(bytes + 36 + 2 * axis); }
    int32_t countB() const { return (int32_t)le_U32(bytes + 44); }  // items of the 128-, 16- and 8-byte blocks
    int32_t countC() const { return (int32_t)le_U32(bytes + 48); }  // items of the two 4-byte blocks
    uint32_t block(Block at) const { return le_U32(bytes + at); }
    void setBlock(Block at, uint32_t v) { le_Put32(bytes + at, v); }
    uint8_t* textureName() { return bytes + 72; }
    int16_t childCount() const { return le_S16(bytes + 108); }
    int32_t child(int k) const { return (int32_t)le_U32(bytes + 112 + 4 * k); }
    void setChild(int k, uint32_t v) { le_Put32(bytes + 112 + 4 * k, v); }
};
static_assert(sizeof(ModelFilePart) == MODEL_FILE_PART_BYTES, "ModelFilePart is 144 bytes");

// A part's mesh in the prepared model data: its face count, its vertex
// count in threes (3 x vertexCount packed vertices), and the registry
// indices of its packed vertices (kind 0), packed face normals (kind 1) and
// faces (kind 4: four 16-bit vertex indices, 0x7fff fourth for a triangle).
// The two packed blocks hold packedCount words each.
struct ModelMesh {
    int32_t faceCount;
    int32_t vertexCount;
    int32_t packedCount;
    int32_t vertices;
    int32_t normals;
    int32_t faces;
};

// The mesh a part is drawn with, from its file part's blocks (registry
// indices): packed vertices (kind 0; three signed 10-bit fields, x in bits
// 0-9, y 10-19, z 20-29), drawn in threes from firstVertex (words past
// packedCount read as 0); faces (kind 4: four 16-bit vertex indices, 0x7fff
// fourth for a triangle); per face the four corners' u, v as floats (the
// first 32 bytes of a 128-byte item, kind 2) and their red, green, blue and
// code bytes (a 16-byte item, kind 3); the material, null when it has none.
struct MeshRecord {
    int32_t vertexCount;
    int32_t firstVertex;
    int32_t packedCount;
    int32_t vertices;
    int32_t faceCount;
    int32_t faces;
    int32_t cornerCoords;
    int32_t cornerColours;
    MaterialHandle material;
};

// A part of an instance; the hit zones are such parts (hitzone.h).
struct ModelPart {
    int32_t partId;      // zone number in the low 12 bits; 0x3000: a zone; -1: not one
    int16_t position[3];
    int16_t value;       // a per-enemy value of the enemy set-up
    int32_t scale[3];    // 4.12; also the blade's three size words
    int16_t childCount;
    ModelPart* children;
    ModelFilePart* filePart;
    uint32_t flags;  // 0x400000: scaled by "node"; the zone flags of hitzone.h
    int16_t baseOffset[3];     // a zone's offset from its node
    int16_t secondOffset[3];   // with flag 0x1000000
    int16_t paramWords[3];     // the third read unsigned
    int16_t bladeVector[3];
    int32_t worldPosition[3];  // refreshed each frame by the pose
    int16_t bladeExtras[3];
    int32_t bladeExtra;
    int16_t motion[3];         // the change of worldPosition over the last frame
    int16_t debrisPosition[3];  // a part broken off (flag 0x4000000) flies from here
    int16_t debrisVelocity[3];
    int32_t debrisTimer;
    ModelMesh mesh;            // the collision mesh
    int16_t angles[3];         // this frame's pose angles
    // Taken instead of the pose with part flag 0x800000 or 0x20000000: the
    // zone offset that the brains and the sabre throw set (hitzone_SetOffset)
    // is these angles, so a posed zone is drawn as they pose it.
    int16_t restAngles[3];
    int16_t distance;          // 0 while the part is drawn
    MeshRecord drawMesh;
};
// Part flags the body drawing reads and sets.
constexpr uint32_t PART_DEBRIS = 0x4000000;
constexpr uint32_t PART_MARKS_OBJECT = 0x1;  // sets the object's flag 0x10
constexpr uint32_t PART_HIDDEN = 0x4;        // no mesh this frame
constexpr uint32_t PART_AT_REST = 0x20;      // a piece broken off that has landed
constexpr uint32_t PART_HIDE = 0x1000;
constexpr uint32_t PART_SCALED = 0x400000;
constexpr uint32_t PART_REST_ANGLES = 0x20800000;
constexpr uint32_t PART_MARK = 0x40000000;   // sets bit 0
// Part-id bits: such a part takes no pose angles.
constexpr int32_t PART_ID_NO_POSE = 0xa000;

// Display flags of an instance.
constexpr uint32_t MODEL_SOLID = 0x2;
constexpr uint32_t MODEL_OUT_OF_VIEW = 0x4;
constexpr uint32_t MODEL_ALWAYS_IN_VIEW = 0x8;
constexpr uint32_t MODEL_NOT_DRAWN = 0x10;
constexpr uint32_t MODEL_DRAWN = 0x20;

struct ModelInstance {
    ObjectRecord* object;  // as every record linked to an object
    uint32_t linkWord;
    int32_t slot;          // -1 for the global instance or once freed
    char name[MODEL_NAME_BYTES];
    ModelPart* root;
    int32_t scale[3];  // 4.12
    uint32_t partMask;
    uint32_t displayFlags;
    // The two touched-part words: bit 1 << part number of the parts whose
    // pose flag byte has bit 1 (the frame's move sounds and shots) and bit 3.
    uint32_t triggerMask;
    uint32_t touchedParts;
    int32_t radius;             // the margin of the view test
    int32_t viewMask;           // planes the root lies near or behind
    int32_t viewDistances[5];   // a player's distances to the view planes
    ModelPart parts[MODEL_MAX_PARTS];
    int32_t partCount;
};

extern ModelInstance model_Slots[MODEL_SLOTS];
extern ModelInstance model_Global;
extern char model_Registry[MODEL_REGISTRY_NAMES][MODEL_NAME_BYTES];
extern int32_t model_RegistryCount;
extern uint16_t model_TexturePages[256];
extern int32_t model_TexturePagesOn;

// The draw mesh of a prepared file part.
MeshRecord model_DrawMeshOf(const ModelFilePart* part);

// Checks a loaded model (the file after its first 4 bytes, size bytes) and
// records it: the part tree from record 1 must reach at most 32 parts, each
// child an index of a record inside the file, no part twice (no cycle), at
// most 8 children per record and every data block inside the file. A bad
// model is refused (0) and no instance is built from it.
int32_t model_CheckFile(uint8_t* data, int32_t size);
// 1 when one record's data blocks lie inside the file of size bytes and its
// children (at most 8) are records of the file; the record itself is not
// followed further.
int32_t model_PartInside(const ModelFilePart* part, int32_t size);
void model_ResetSlots();
void model_ResetCurrent();
// Null for a model that was not checked, or a slot outside the table.
ModelInstance* model_CreateInstance(void* data, const char* name, int32_t slot);
// Null when the instance has not n parts left.
ModelPart* model_AllocParts(int32_t slot, int32_t n);
void model_PrepareTextures(ModelPart* part, ModelFilePart* filePart);
int32_t model_NodeCommand(int32_t count, const float* values);
ModelInstance* model_ClearSlot(int32_t slot);
int32_t model_RegisterTexture(const char* name);
void model_ResetTexturePages();
// The texture page table counts, per column, the rows still free. Takes a
// run of width columns (starting at a multiple of 8) that all have height
// rows free: the rows taken start at *position (counted from the top) and
// the run at *column; answers 1, or 0 when no run has room (nothing taken).
int32_t model_FindTexturePage(int32_t height, int32_t width, int32_t* position, int32_t* column);
int32_t model_HasSuffix(const char* text, const char* suffix);
// A name followed by a number ("feyl3", "Page12"): the number with bit 31
// set when the name, lower-cased, is one of the first 16 level short names
// or "page"; 0 otherwise.
uint32_t model_ParseLevelNumber(const char* text);

// The texture file under model/tga/ that a part's texture name loads
// ("leftsaber.bmp" -> "transabr.tga"); the rewrites touch the file name only.
void model_TextureFileName(const char* name, char* out, int32_t size);
