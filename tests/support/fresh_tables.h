// The run-wide tables the actor tests start from, reset as a level start
// leaves them.
#pragma once

#include <cstdint>
#include <vector>

#include "support/bytes.h"
#include "support/levelfile.h"

struct ObjectRecord;

// The model slots, hit zones, objects, actors, bodies, animation players, the
// distance cache and the registered animation sets.
void ResetActorTables();
// The actor slots, objects and bodies cleared; then slots 0 and 1 hold the
// two players on objects[0] and objects[1], of the types given, each with a
// body. False when a body could not be attached.
bool PlaceTwoPlayers(ObjectRecord* objects, int16_t type0, int16_t type1);
// The effect files were loaded into a pool that a test may have reset
// since: none is known afterwards.
void ForgetEffectFiles();
// The level's tables and record, the AI brains, the pointer index, the game record and HUD,
// the options and the secret bits as a fresh program has them, then the actor
// tables, the loader's, the effect files and lists, the AI data parts and the
// riders' remount delays.
void ResetLevelTables();

// The placements (and AI scripts) as a level file's chunks, walked into the
// level's tables from an image kept in `images` for as long as the level
// lives: false when the walk refuses it.
bool WalkPlacements(std::vector<std::vector<uint64_t>>& images, const std::vector<levelfile::PlacementSpec>& placements,
                    const std::vector<Bytes>& scripts = {});

// The program's application object without a device, as before its start:
// the device and what was made on it (every material's texture, the glyph
// atlas, the batch renderer, the tool-kit objects) released, no window, the object kept for the next
// start.
void ReleaseApplicationGpu();
