// Shared set-up of the fuzz targets: a private folder as the resource base
// and the memory card root, and the pools installed once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The folder (with a trailing '/'), made on first use.
const std::string& FuzzFolder();
// Writes data as a file under the folder and answers its path.
std::string FuzzWrite(const std::string& relative, const uint8_t* data, size_t size);
// A small texture under the folder, so that loading it costs little.
void FuzzWriteTexture(const std::string& relative);
// Installs the pools once, then empties them all for the next input.
void FuzzFreshPools();
// After an input: the materials it made stay for the next inputs (their
// names mostly repeat, and loading a texture costs more than the rest of a
// run), and every 256 inputs the table is flushed whole so it never fills.
void FuzzFlushMaterials();
// One bolt of every projectile type fired, without an owner, from one point
// toward a point of its own.
void FuzzFireEveryType();
// For a model that model_CheckFile accepted: whether every part of its tree,
// registered in preparation order, gives a hit-zone id that can be placed
// (an id that cannot ends the process, as the game wants).
bool FuzzZonesPlaceable(const uint8_t* model);

struct LevelMeshRecord;
struct ufbx_scene;
// The folder made, and the standard output sent nowhere (the texture code
// reports every name it cannot load).
void FuzzQuietFolder();
// The level meshes of a scene as level `level` builds them, with the
// default texture in reserve: each record goes to check, then is freed, and
// the materials made go too.
void FuzzLevelMeshes(const ufbx_scene* scene, int32_t level, const std::function<void(const LevelMeshRecord&)>& check);
