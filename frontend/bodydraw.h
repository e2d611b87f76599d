// The drawing of the level's bodies, once per level frame before the actors
// move: every object's model posed from its root and its animation pose,
// pieces broken off flying and exploding, the root tested against the view,
// and one mesh entry per visible part, drawn after all objects.
#pragma once

#include "types.h"

#include <cstdint>

struct AnimPose;
struct MeshRecord;
struct ModelPart;
struct EffectNode;

constexpr int32_t BODY_MESH_LIST_SIZE = 512;
// The entry and a working copy of the root take two, so a part tree is
// posed down to 14 levels below its root.
constexpr int32_t BODY_MATRIX_STACK = 16;

struct BodyMeshEntry {
    const MeshRecord* mesh;
    TransformMatrix worldTransposed;  // the part's world rotation, transposed
    TransformMatrix viewWorld;        // view x world rotation
    FloatVector viewTranslation;
    int32_t slot;
};

// The meshes collected this frame (a full list drops the rest).
extern BodyMeshEntry body_MeshList[BODY_MESH_LIST_SIZE];
extern int32_t body_MeshCount;
// Objects found outside the view this frame.
extern int32_t body_OutOfViewCount;
// The camera's eye, refreshed at the start of every drawing.
extern int32_t body_EyePoint[3];

// One drawing's state, on body_DrawAll's stack while it runs.
struct BodyDrawContext {
    TransformMatrix stack[BODY_MATRIX_STACK];
    int32_t depth;  // entries in use; the top is the current part's world
    TransformMatrix view;
    int32_t cameraOffset[3];
    int32_t slot;
    ObjectRecord* object;
    ModelInstance* model;
    TransformMatrix* root;
    const AnimPose* pose;
    ModelPart* part;
    TransformMatrix local;
    FloatVector offset;
    int32_t collect;
};
extern BodyDrawContext* body_Context;

// The drawing of the level's bodies, once per level frame.
void body_DrawAll();
// The object current in the context: its root matrix, then its part tree.
void body_Draw();
// One part of the current object on the top of the matrix stack, then its
// children.
void body_DrawPart(ModelPart* part);
void body_DrawMeshList(const BodyMeshEntry* list, int32_t count);
void body_DrawMesh(const BodyMeshEntry* entry);
// Adds a mesh entry for a world matrix outside the part walk (nothing in the
// game does); nothing without a drawing under way.
void body_AddMeshEntry(const MeshRecord* mesh, const TransformMatrix* world);

// What the drawing calls outside itself; tests record the calls.
struct BodyDrawHooks {
    void (*beginPrimitive)(int32_t count, MaterialHandle material);
    void (*setVertex)(int32_t index, float x, float y, float z, uint32_t colour, float u, float v);
    void (*endPrimitive3D)();
    EffectNode** (*spawnAtNode)(const uint8_t* elements, int32_t count, int32_t slot, int32_t zone);
    uint16_t (*playAt)(const int32_t* position, int32_t row, const char* name, int32_t flags);
};
extern BodyDrawHooks body_DrawHooks;
extern const BodyDrawHooks body_HostDrawHooks;
