// The pointer registry: 32-bit fields of the console-era data hold small
// indices instead of 64-bit pointers. Seven kinds, emptied at level start.
#pragma once

#include <cstdint>

constexpr uint32_t REGISTRY_KINDS = 7;

enum RegistryKind : uint32_t {
    REG_MODEL_TABLE0 = 0,
    REG_MODEL_TABLE1 = 1,
    REG_MODEL_TABLE2 = 2,
    REG_MODEL_TABLE3 = 3,
    REG_MODEL_POLYGONS = 4,
    REG_AI_SCRIPT = 5,
    REG_AI_BRAIN = 6,
};

int32_t host_PointerToIndex(const void* pointer, uint32_t kind);
void* host_IndexToPointer(int32_t index, uint32_t kind);
void host_ClearPointerIndex();
