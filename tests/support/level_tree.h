// One level's files as the level loader reads them, written under a
// resource folder (".../res"): level file, camera file, level textures,
// pick-up models, the models and animation sets of its animated models.
#pragma once

#include "support/ai_files.h"
#include "support/anim_files.h"
#include "support/combo_files.h"
#include "support/fbx.h"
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
    uint32_t colour = 0x808080;  // the figure's (0xRRGGBB)
};

// A further flat floor: columns and rows (inclusive) at a height level,
// naming a camera zone.
struct LevelTreeFloor {
    int column0, column1, row0, row1, level;
    int zone = 0;
};

struct LevelTreeSpec {
    std::string shortName;
    // x, y, z: cell column 128, row 2. The game's player starts (cells
    // (128, 2) and (127, 2), height 2) lie on the floor around it.
    int32_t start[3] = {128, 1024, -31872};
    int floorLevel = 2;                      // flat floor at 256 x level round the start
    // Cells at the floor's level (replacing the floor there): a wall on the
    // cell's +x face (or on the face `face` names), `height` cells high, or
    // a launch pad (the lift shaft on the shaft level) whose plane fields
    // are the launch.
    enum Face { PlusX, MinusX, PlusZ, MinusZ };
    struct Cell {
        int column, row;
        bool wall;
        int16_t launch[3];
        Face face = PlusX;
        int height = 1;
    };
    std::vector<Cell> cells;
    int floorReach = 1;                      // the floor's cells on each side of the start's
    std::vector<LevelTreeFloor> floors;      // further floors elsewhere
    std::vector<LevelTreeModel> models;
    std::vector<std::string> pickups;        // model/<name>.BMD, texture model/tga/<name>.png
    std::vector<PowerupSpec> powerups;       // level/powerups/<name>.pwr; empty: no file
    std::map<int, CameraZone> zones;          // by number; the others zero
    bool camera = true;
    bool textures = true;                    // level/3ds/<name>0.tga .. 3.tga
    // level/jpx/<name>/<name>.fbx: one quad node "floor" with the texture
    // <name>_floor.bmp (loaded as level/jpx/<name>/<name>_floor.tga), lying
    // flat at meshCentre, meshHalf to each side (mesh units: the level's
    // view scales them by 256).
    bool mesh = true;
    float meshCentre[3] = {0, 0, 0};
    float meshHalf = 256;
    // Further nodes of that mesh; their textures are written beside it as
    // "<base>.tga".
    std::vector<FbxTestNode> meshNodes;
    // False: no "floor" quad; the nodes above are the whole mesh.
    bool meshFloor = true;
    // The nine player characters' models (model/<name>.bmd with its texture),
    // animation sets and combo files, so that a level start creates its
    // players.
    bool players = false;
    // Further characters whose files are written as the nine's are (the
    // fixed characters of the bonus levels).
    std::vector<int> characters;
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
// jump, block, run stop, lock-on steps, attacks 30-37, dash attacks), and
// those of the hits (reaction 39, which the attacks name, death 23).
constexpr int kSampleMoves = 160;  // both move sets
// Its bones: one for each hit zone of the fighters' model (0 to 22).
constexpr int kSampleBones = 23;
const AnimSetFiles& SampleAnimSet();
// The nine characters' combo table: n, s, w, fn, n+s, n.n, s.s, n.n.n on
// moves 30 to 37.
std::vector<ComboSpec> SampleCombos();
// animation/huffman.tab, .val and .opt of SampleAnimSet.
bool WriteSampleHuffmanTables(const std::string& resDir);
// A figure of three boxes (hips, torso, head) in the colour (0xRRGGBB),
// with texture coordinates, every part named with the texture.
constexpr uint32_t kSampleFigureColour = 0x808080;  // figures other than the fighters
constexpr uint32_t kSamplePickupColour = 0xe0b020;  // the pick-ups
Bytes SampleModel(const std::string& texture, uint32_t colour = kSampleFigureColour);
// The colour of player character 0..8's sample figure.
uint32_t SampleFighterColour(int character);
// A fighter's figure in the colour, with hit zones 0 to 15 and 17 to 22 (the
// body, the sabre hand 8, the blade 12 and its sweep points).
Bytes SampleCharacterModel(const std::string& texture, uint32_t colour);

// The core level's floors: at height level 10 under the first barrier
// (columns 5 to 9, rows 55 to 62) and at level 2 round the first shaft
// (columns 70 to 74, rows 85 to 89).
void AddCoreFloors(LevelTreeSpec& spec);
// Those floors, the short name "core", and a placement of enemy kind 0 at
// the start whose script (appended to the tree's scripts) switches the first barrier
// on (secret bit 96) until secret bit 100 is set.
void AddCoreLevel(LevelTreeSpec& spec);

// Model `model` of the loader's tables as a level's animated model named
// "<prefix><its level name>.baf", with its model file and animation set.
LevelTreeModel LevelModelOf(const std::string& prefix, int model, uint32_t colour = kSampleFigureColour);

// The streets level's flying platform beside player 1's start, which its
// own script offers to a player near it, and spinning blades further on
// (the level's models, placements and scripts, and a floor that holds
// both).
constexpr int kStreetsPlatformModel = 23;
constexpr int kStreetsBladesModel = 76;
constexpr int32_t kStreetsPlatformAt[3] = {0, 512, -32000 + 200};
constexpr int32_t kStreetsBladesAt[3] = {1024, 512, -32000 + 1024};
void AddStreetsVehicles(LevelTreeSpec& spec);

// False when a file cannot be written.
bool WriteLevelTree(const std::string& resDir, const LevelTreeSpec& spec);
