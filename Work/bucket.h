// Archives ("QZBK" buckets): a directory of named members, each stored as
// it is or run-length packed ("RLCP").
#pragma once

#include <cstdint>

constexpr uint32_t BUCKET_MAGIC = 0x4B425A51;  // "QZBK" read little-endian
constexpr int BUCKET_ENTRY_BYTES = 264;
constexpr int BUCKET_NAME_BYTES = 256;
constexpr int BUCKET_PACK_HEADER = 16;

// The open member and the loaded archive.
struct BucketState {
    char loadedName[BUCKET_NAME_BYTES];
    int32_t loaded;
    int32_t manifestIndex;
    uint32_t imageSize;        // bytes of the loaded image in pool 3
    const uint8_t* cursor;     // start of the open member's data
    uint32_t memberSize;       // stored bytes from the cursor
    int32_t packed;
    uint32_t unpackedSize;
    uint32_t packedLength;
    uint32_t header[2];        // the two further header values, kept
    int32_t wholeUnpacks;
    int32_t partialUnpacks;
};

extern BucketState bucket_State;
// Manifest: group entries "@bucket\<name>.buk", file names, "lastfile".
extern const char* const bucket_Manifest[];
extern const int32_t bucket_ManifestCount;

void bucket_FindLevelBucket(const char* shortName);
void bucket_Reset(int32_t flag);
// Empty hooks: the front end's reset, level and player loading, every open.
void bucket_FrontHook();
void bucket_LoadHook();
void bucket_OpenHook(const char* name);

int32_t bucket_Load(int32_t manifestIndex, const char* member);
// Finds a member in an archive image of imageSize bytes; a directory or a
// member that does not lie inside the image is refused (0).
int32_t bucket_OpenMember(const char* member, const uint8_t* image, uint32_t imageSize, uint32_t* size,
                          const uint8_t** cursor);
// Reads from the open member into a destination of length bytes.
int32_t bucket_ReadPacked(void* destination, uint32_t offset, uint32_t length);
// Unpacked positions offset .. offset + length - 1 into the destination.
int32_t bucket_UnpackRange(const uint8_t* packed, uint8_t* destination, uint32_t packedLength, uint32_t offset,
                           uint32_t length);
// The whole stream, at most capacity bytes.
int32_t bucket_Unpack(const uint8_t* packed, uint8_t* destination, uint32_t packedLength, uint32_t capacity);
int32_t bucket_FindFile(const char* name, int32_t* index);
int32_t bucket_IsValid(uint32_t value);
uint32_t bucket_Checksum(const void* data, uint32_t length);
void bucket_WriteLevel(int32_t level);
void bucket_Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Leftovers of the archive-writing tools.
void bucket_WriteDisabled();
void bucket_WriteDisabledLevel();
void bucket_WriteFront();
void bucket_UpperCase(char* text);
void bucket_CopyShortName(char* field, const char* name);  // field of 9 bytes
int32_t bucket_AnswerOne();
int32_t bucket_AnswerOneToo();
int32_t bucket_AnswerZero();

// Console command routines that no command table registers.
int32_t bucket_GammaCommand(int32_t argc, char** argv, int32_t* ints, float* floats);
int32_t bucket_MemoryCommand(int32_t argc, char** argv, int32_t* ints, float* floats);
int32_t bucket_VramCommand(int32_t argc, char** argv, int32_t* ints, float* floats);
int32_t bucket_NotAvailableCommand(int32_t argc, char** argv, int32_t* ints, float* floats);
