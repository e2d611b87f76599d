// The world grid's services to the renderer.
#pragma once

#include "types.h"

#include <cstdint>

constexpr int32_t WORLD_SECTION_COUNT = 32;
// Flag 31 holds this on the streets level: sections then come from the
// meshes' names.
constexpr int32_t WORLD_SECTIONS_BY_NAME = 8;

// Visibility flags of the level mesh's sections (1 drawn).
extern int32_t WorldSections[WORLD_SECTION_COUNT];
// The camera matrix of the view built this frame, kept for the renderer;
// null until a view exists.
extern const TransformMatrix* world_CurrentView;
