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
#include <optional>
#include <string>
#include <vector>

struct LevelTreeModel {
    std::string levelName;    // the level's animated-model name
    std::string modelName;    // model/<name>.bmd, texture model/tga/<name>.tga; empty: no files
    std::string animSetName;  // animation/<name>.cad; empty: none
    uint32_t colour = 0x808080;  // the figure's (0xRRGGBB)
};

// A further flat floor: columns and rows (inclusive) at a height level,
// naming a camera zone; its plane's flags (a hazard, water...); its height
// above the level (a multiple of 8 below 256: a step of a stair).
struct LevelTreeFloor {
    int column0, column1, row0, row1, level;
    int zone = 0;
    uint32_t planeFlags = 0;
    int lift = 0;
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
        int level = -1;  // its height level; -1: the floor's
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
    // The grid's own look, for the level that draws its grid in place of a
    // mesh: the palette colours (0xRRGGBB) of the floors' two tiles, of
    // every fourth row's band and of the walls. Its solid pieces are then
    // hidden, and drawn copies of them, neither floor nor solid, stand
    // `drawnBelow` levels lower, where a view that lifts the grid by that
    // much draws them over the solid ones.
    struct GridLook {
        uint32_t tileA = 0, tileB = 0, band = 0, wall = 0;
        int drawnBelow = 0;
    };
    std::optional<GridLook> gridLook;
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
// The set of the characters that fight with shots (the destroyers 26 and
// 28 of the first bonus level): the sample set, encoded with its code,
// whose attacks 30-37 fire the characters' shots (behaviour slot 26) of
// projectile type 27, the destroyers' bolt, at frame kSampleShotFrame of
// their swing.
constexpr int kSampleShotBehaviour = 26;
constexpr int8_t kSampleShotType = 27;
constexpr int kSampleShotFrame = 6;
const AnimSetFiles& SampleShooterAnimSet();
// The set a character's files carry: the shooters' for 26 and 28, else
// the sample set.
const AnimSetFiles& SampleAnimSetOf(int character);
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
// body, the sabre hand 8, the blade 12 and its sweep points). The shooters'
// (`aimZones`) also carry the aim points of their two shots, zones 26 and 27,
// ahead of the blade and of the other hand (11), where the shots head with
// no foe in front.
Bytes SampleCharacterModel(const std::string& texture, uint32_t colour, bool aimZones = false);
// The figure a character's files carry: the shooters' for 26 and 28.
Bytes SampleCharacterModelOf(int character, const std::string& texture);

// The core level's floors: at height level 10 under the first barrier
// (columns 5 to 9, rows 55 to 62) and at level 2 round the first shaft
// (columns 70 to 74, rows 85 to 89).
void AddCoreFloors(LevelTreeSpec& spec);
// Those floors, the short name "core", and a placement of enemy kind 0 on
// the floor before the first barrier (the middle of column 7, row 58)
// whose script (appended to the tree's scripts) switches that barrier on
// (secret bit 96) until secret bit 100 is set.
constexpr int32_t kCoreSwitchAt[3] = {0x8000 - 256 * 7 + 128, 2560, 256 * (58 - 127) + 128};
void AddCoreLevel(LevelTreeSpec& spec);

// Model `model` of the loader's tables as a level's animated model named
// "<prefix><its level name>.baf", with its model file and animation set.
LevelTreeModel LevelModelOf(const std::string& prefix, int model, uint32_t colour = kSampleFigureColour);

// The streets level's flying platform beside player 1's start, which its
// own script offers to a player near it, and spinning blades further on
// (the level's start, models, placements and scripts, and a floor that
// holds both). The players start in row 32 (z kStreetsStartZ), the middle
// of the first street's band of rows, 24 to 40.
constexpr int kStreetsPlatformModel = 23;
constexpr int kStreetsBladesModel = 76;
constexpr int kStreetsStartRow = 32;
constexpr int32_t kStreetsStartZ = 256 * kStreetsStartRow - 0x7f00;
constexpr int kStreetsRows[2] = {kStreetsStartRow - 8, kStreetsStartRow + 8};
constexpr int32_t kStreetsPlatformAt[3] = {0, 512, kStreetsStartZ + 200};
constexpr int32_t kStreetsBladesAt[3] = {1024, 512, kStreetsStartZ + 1024};
void AddStreetsVehicles(LevelTreeSpec& spec);

// False when a file cannot be written.
bool WriteLevelTree(const std::string& resDir, const LevelTreeSpec& spec);
