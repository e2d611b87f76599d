// Resource paths under res/ and whole-file reads for the game-side loaders.
#pragma once

#include "types.h"

#include <cstdint>

constexpr int RESOURCE_TYPE_COUNT = 32;
constexpr int RESOURCE_PATH_SIZE = 256;

// Set when a game-side load finds no file; nothing reads it.
extern int32_t filesys_MissingFile;

// base path + "res/" + folder + name in one static buffer that the next call
// overwrites; null when SDL gives no base path or the type is unknown.
char* path_Resource(const char* name, ResourceType type);
// path_Resource of "name.ext"; moves the loading bar by 50 first.
char* path_ResourceExt(const char* name, ResourceType type, const char* ext);
// Only the loading bar's step of path_ResourceExt: 50.
void path_StepLoadingBar();
int32_t path_ToLower(char* text);
// Test support: this folder (with its trailing '/') as the base path in
// place of the executable's; null goes back to the executable's.
void path_SetBaseForTesting(const char* folder);
// The folder of a resource type ("level/w3d/"), or null.
const char* path_ResourceFolder(ResourceType type);

int32_t filesys_LoadFile(const char* path, void* buffer);
void* filesys_LoadFilePool(const char* path, int32_t* size, int32_t pool);
int32_t filesys_FileSize(const char* path);
// The same, -1 when the file cannot be opened (an empty file answers 0).
int32_t filesys_FileSizeIfPresent(const char* path);
// A whole-file read into a fixed buffer, never past its capacity; answers the
// bytes read. A missing file raises the missing-file flag and answers 0.
int32_t filesys_LoadFileMax(const char* path, void* buffer, int32_t capacity);
