// The level record and the reader of the chunked level files ("v3d"):
// the file image stays in pool 2, the reader patches a few fields in place
// and keeps pointers, counts and header values in the level record.
#pragma once

#include <cstdint>

#include "camera.h"
#include "types.h"

constexpr int LEVEL_OBJECT_DEFS_MAX = 255;
constexpr int LEVEL_TABLE_RECORDS_MAX = 512;  // enemies, AI scripts, names
constexpr int LEVEL_MATERIAL_COUNT = 4;
constexpr int LEVEL_TAG_COUNT = 46;

struct LevelRecord {
    int32_t startPos[3];
    int32_t cameraFocus[3];
    int32_t player1Pos[3];
    int32_t player2Pos[3];
    uint8_t* fatpRecords;
    uint8_t* thinRecords;
    uint8_t* mapData;
    uint8_t* etagData;
    uint8_t* mentData;
    uint8_t* ltagRecords;
    int32_t ltagCount;
    uint8_t** libraryRecords;
    int32_t libraryCount;
    uint8_t backgroundColour[4];  // red, green, blue, unused
    uint8_t* materialRecords;
    int32_t materialCount;
    int16_t mapHeaderWords[4];
    uint16_t mapHigh;
    uint16_t mapLow;
    uint8_t* dllyBlock;
    CameraZone zones[CAMERA_ZONE_COUNT];
    CameraZone savedZones[CAMERA_ZONE_COUNT];
    int16_t currentZone;
    int16_t forcedZone;
    ActorRecord* player1;
    ActorRecord* player2;
    uint8_t* objectDefs[LEVEL_OBJECT_DEFS_MAX];
    int32_t objectDefCount;
    uint8_t* tampEntries;
    int32_t tampCount;
    uint8_t* tcllHead;
    uint8_t* tcllData;
    int32_t enemyCount;
    uint8_t** enemyTable;
    int32_t aiCount;
    uint8_t** aiTable;
    int32_t animNameCount;
    char** animNames;
    int32_t teplCount;
    uint8_t* teplRecords;
    float spare;
    // Each enemy record's length from the chunk's size list.
    uint32_t* enemyLengths;
    // Each AI script's length; 0 for a script whose layout failed its check.
    uint32_t* aiLengths;
    // The floor triggers: trigger byte -> placement index. No chunk gives
    // it, so the reader leaves it empty.
    int16_t* triggerTable;
    int32_t triggerCount;
};

extern LevelRecord level_Record;
// Every user reaches the level record through this pointer.
extern LevelRecord* level_Data;
extern int32_t level_ThinCount;
extern MaterialHandle level_Materials[LEVEL_MATERIAL_COUNT];
extern const char* const level_ChunkTags[LEVEL_TAG_COUNT];

// Reads "level/w3d/<name>.<ext>" into pool 2 and walks it into the level
// record, then loads the power-ups and makes the four level materials.
// Answers where the walk stopped; null when the file did not open.
uint8_t* filesys_ReadLevel(const char* shortName, const char* ext);
// The walk over an image already in memory (patched in place); answers
// where it stopped. A malformed chunk stops it there, refused, with a line
// on standard error naming the file; the chunks before it are kept.
uint8_t* filesys_WalkLevel(uint8_t* image, uint32_t size, const char* name = nullptr);
// Whether the last walk read a map or grid chunk: the players' start and
// the ground they stand on.
bool filesys_LevelGaveStart();
// The delay-block handler: pointer to the block, zone 0 from its first 32
// bytes; moves the walk position 1,024 bytes past the header.
void filesys_ChunkDlly(uint8_t** pos, uint8_t* chunk);
// The older per-chunk readers: each reads one chunk of its tag as the walk
// does (whatever the header's tag), moves the walk position to where the next
// chunk starts and answers 1 (the materials' one 0). The end of the file
// image bounds every read, as in the walk: a malformed chunk is refused with
// a line on standard error, changes nothing and leaves the position (-1).
int32_t filesys_ChunkAnam(uint8_t** pos, uint8_t* chunk, const uint8_t* end);
int32_t filesys_ChunkAi(uint8_t** pos, uint8_t* chunk, const uint8_t* end);
int32_t filesys_ChunkTadf(uint8_t** pos, uint8_t* chunk, const uint8_t* end);
int32_t filesys_ChunkTamp(uint8_t** pos, uint8_t* chunk, const uint8_t* end);
int32_t filesys_ChunkTcll(uint8_t** pos, uint8_t* chunk, const uint8_t* end);
int32_t filesys_ChunkTepl(uint8_t** pos, uint8_t* chunk, const uint8_t* end);
int32_t filesys_ChunkEnmy(uint8_t** pos, uint8_t* chunk, const uint8_t* end);
int32_t filesys_ChunkMent(uint8_t** pos, uint8_t* chunk, const uint8_t* end);
int32_t filesys_ChunkFatp(uint8_t** pos, uint8_t* chunk, const uint8_t* end);
int32_t filesys_ChunkQor(uint8_t** pos, uint8_t* chunk, const uint8_t* end);
int32_t filesys_ChunkTlib(uint8_t** pos, uint8_t* chunk, const uint8_t* end);
int32_t filesys_ChunkTmap(uint8_t** pos, uint8_t* chunk, const uint8_t* end);
int32_t filesys_ChunkMat(uint8_t** pos, uint8_t* chunk, const uint8_t* end);
int32_t filesys_ChunkLtag(uint8_t** pos, uint8_t* chunk, const uint8_t* end);
int32_t filesys_ChunkThin(uint8_t** pos, uint8_t* chunk, const uint8_t* end);
int32_t filesys_ChunkEtag(uint8_t** pos, uint8_t* chunk, const uint8_t* end);
// The one that does nothing: 0.
int32_t filesys_ChunkNull(uint8_t** pos, uint8_t* chunk);
// Stores the chunk address, moves the walk position past the header and
// answers the tag's number, or -1.
int32_t filesys_FindTag(uint8_t** pos, uint8_t** chunk);
// Frees the pointer tables the reader made (enemies, AI scripts, names) and
// clears the record's pointers to them.
void filesys_FreeLevelTables();
