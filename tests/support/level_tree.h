// One level's files as the level loader reads them, written under a
// resource folder (".../res"): level file, camera file, level textures,
// pick-up models, the models and animation sets of its animated models.
#pragma once

#include "support/ai_files.h"
#include "support/anim_files.h"
#include "support/combo_files.h"
#include "support/levelfile.h"
#include "support/powerup_files.h"
#include "camera.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct LevelTreeModel {
    std::string levelName;    // the level's animated-model name
    std::string modelName;    // model/<name>.bmd, texture model/tga/<name>.tga; empty: no files
    std::string animSetName;  // animation/<name>.cad; empty: none
};

struct LevelTreeSpec {
    std::string shortName;
    // x, y, z: cell column 128, row 2. The game's player starts (cells
    // (128, 2) and (127, 2), height 2) lie on the floor around it.
    int32_t start[3] = {128, 1024, -31872};
    int floorLevel = 2;                      // flat floor at 256 x level round the start
    int floorReach = 1;                      // the floor's cells on each side of the start's
    std::vector<LevelTreeModel> models;
    std::vector<std::string> pickups;        // model/<name>.BMD, texture model/tga/<name>.png
    std::vector<PowerupSpec> powerups;       // level/powerups/<name>.pwr; empty: no file
    std::map<int, CameraZone> zones;          // by number; the others zero
    bool camera = true;
    bool textures = true;                    // level/3ds/<name>0.tga .. 3.tga
    // level/jpx/<name>/<name>.fbx: one quad node "floor" with the texture
    // <name>_floor.bmp (loaded as level/jpx/<name>/<name>_floor.tga), at
    // x -256..256, y 0, z -256..256.
    bool mesh = true;
    // The nine player characters' models (model/<name>.bmd with its texture),
    // animation sets and combo files, so that a level start creates its
    // players.
    bool players = false;
    // The enemy placements (the "B3D_ENMY" chunk, written when not empty).
    std::vector<levelfile::PlacementSpec> placements;
    // The AI script records (the "B3D_AI  " chunk, written when not empty).
    std::vector<Bytes> aiScripts;
    // AI data parts by model name (ai/<name>.01 ..), and ai/dummy.wai, which
    // every enemy kind without its own parts falls back to.
    std::map<std::string, std::vector<AiDataPart>> ai;
    bool aiDummy = true;
};

// The animation set every sample model uses, and its Huffman tables: the
// moves that actor control and the sample combos start (idles, walk, run,
// jump, block, run stop, lock-on steps, attacks 30-37, dash attacks).
constexpr int kSampleMoves = 160;  // both move sets
const AnimSetFiles& SampleAnimSet();
// The nine characters' combo table: n, s, w, fn, n+s, n.n, s.s, n.n.n on
// moves 30 to 37.
std::vector<ComboSpec> SampleCombos();
// animation/huffman.tab, .val and .opt of SampleAnimSet.
bool WriteSampleHuffmanTables(const std::string& resDir);
// A figure of three boxes (hips, torso, head) in the colour (0xRRGGBB),
// with texture coordinates, every part named with the texture.
Bytes SampleModel(const std::string& texture, uint32_t colour = 0x808080);
// The colour of player character 0..8's sample figure.
uint32_t SampleFighterColour(int character);

// False when a file cannot be written.
bool WriteLevelTree(const std::string& resDir, const LevelTreeSpec& spec);
