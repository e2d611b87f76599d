/*
 * Finds archive groups in a fixed manifest, keeps one archive at a time in memory pool 3 and hands
 * out its members, plain or run-length packed. A group search sets the manifest index; bucket_Load
 * takes such an index and a member name, reads the archive when the image at hand lacks the
 * member, and opens it through bucket_OpenMember. That records the member in bucket_State, from
 * which bucket_ReadPacked serves bytes, so a member must be opened before it is read and a later
 * successful open replaces it. The rest is level reloading, messages, string helpers and console
 * commands.
 */
#include "bucket.h"

#include "console.h"
#include "filesys.h"
#include "frontend/front.h"
#include "game.h"
#include "host/sound.h"
#include "host/texture.h"
#include "le.h"
#include "loader.h"
#include "memory.h"
#include "poison.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// constinit demands constant initialization, so the state is ready before any dynamic initializer
// runs.
constinit BucketState bucket_State{};

// The 51 groups of the shipped data sets: "main", the 25 character and enemy
// model sets, the 23 levels that have an archive, "save" and "front". Their
// file lists, and the model sets' names, belong to the data; these stand for
// the names as the loader's name tables do.
const char* const bucket_Manifest[] = {
    "@bucket\\main.buk",
    "@bucket\\modelset_00.buk", "@bucket\\modelset_01.buk", "@bucket\\modelset_02.buk", "@bucket\\modelset_03.buk",
    "@bucket\\modelset_04.buk", "@bucket\\modelset_05.buk", "@bucket\\modelset_06.buk", "@bucket\\modelset_07.buk",
    "@bucket\\modelset_08.buk", "@bucket\\modelset_09.buk", "@bucket\\modelset_10.buk", "@bucket\\modelset_11.buk",
    "@bucket\\modelset_12.buk", "@bucket\\modelset_13.buk", "@bucket\\modelset_14.buk", "@bucket\\modelset_15.buk",
    "@bucket\\modelset_16.buk", "@bucket\\modelset_17.buk", "@bucket\\modelset_18.buk", "@bucket\\modelset_19.buk",
    "@bucket\\modelset_20.buk", "@bucket\\modelset_21.buk", "@bucket\\modelset_22.buk", "@bucket\\modelset_23.buk",
    "@bucket\\modelset_24.buk",
    "@bucket\\feyl.buk",   "@bucket\\marsh.buk",  "@bucket\\vexa.buk",
    "@bucket\\palace.buk", "@bucket\\dunm.buk",   "@bucket\\zenth1.buk", "@bucket\\ruins.buk",
    "@bucket\\streets.buk", "@bucket\\hangar.buk", "@bucket\\core.buk",   "@bucket\\mini1.buk",
    "@bucket\\mini2.buk",  "@bucket\\mini3.buk",  "@bucket\\mini4.buk",  "@bucket\\zenth2.buk",
    "@bucket\\train1.buk", "@bucket\\train2.buk", "@bucket\\train3.buk", "@bucket\\train4.buk",
    "@bucket\\train5.buk", "@bucket\\train6.buk", "@bucket\\train7.buk", "@bucket\\arena.buk",
    "@bucket\\save.buk",   "@bucket\\front.buk",  "lastfile",
};
// Counts the closing "lastfile" too: 52 entries, with the groups at 0 to 50.
const int32_t bucket_ManifestCount = (int32_t)(sizeof bucket_Manifest / sizeof bucket_Manifest[0]);

namespace {

BucketState& B = bucket_State;
constexpr const char* kGroupPrefix = "@bucket\\";


// The manifest search for the group entry text, from entry start, with two
// wraps allowed; the index ends on the match or the last group passed.
int32_t Search(const char* text, int32_t start, int32_t* remembered)
{
    // The first "lastfile" restarts at 0 and the second ends the search, so every group is
    // compared whatever the start. From 30 it tries 30 to 50, then 0 to 50; a miss leaves the
    // remembered index at 50.
    int32_t wraps = 2;
    int32_t i = (start >= 0 && start < bucket_ManifestCount) ? start : 0;
    for (;;) {
        const char* entry = bucket_Manifest[i];
        if (std::strcmp(entry, "lastfile") == 0) {
            if (--wraps <= 0)
                return 0;
            i = 0;
            continue;
        }
        if (entry[0] == '@')
            *remembered = i;
        if (std::strcmp(entry, text) == 0)
            return 1;
        i++;
    }
}

void GroupText(char* out, size_t size, const char* name)
{
    std::snprintf(out, size, "%s%s.buk", kGroupPrefix, name ? name : "");
}

// The archive is read into pool 3's storage, which no request takes; the
// sanitizer build marks an unused pool, so the reader claims it first.
uint8_t* Image()
{
    const MemoryPool& p = memory_PoolTable[3];
    if (p.data)
        poison_Show(p.data, p.size);
    return p.data;
}

uint32_t ImageSize()
{
    // Capped at the pool's size, and 0 without storage, so bounds checked against this value stay
    // inside the pool.
    uint32_t cap = Image() ? memory_PoolTable[3].size : 0;
    return B.imageSize < cap ? B.imageSize : cap;
}

bool HoldsMagic()
{
    // The size test must come first: it keeps the magic from being read out of a missing or too
    // short image.
    return ImageSize() >= 8 && le_U32(Image()) == BUCKET_MAGIC;
}

bool OpenInImage(const char* member)
{
    uint32_t size = 0;
    const uint8_t* cursor = nullptr;
    return bucket_OpenMember(member, Image(), ImageSize(), &size, &cursor) != 0;
}

} // namespace

void bucket_FindLevelBucket(const char* shortName)
{
    path_ResourceExt(shortName, 13, "buk");
    char text[BUCKET_NAME_BYTES + 16];
    GroupText(text, sizeof text, shortName);
    int32_t index = 0;
    Search(text, 0, &index);
    B.manifestIndex = index;
}

// Forgets which archive is loaded but keeps imageSize and the bytes, so bucket_Load can still find
// members in the image. A non-zero flag changes nothing.
void bucket_Reset(int32_t flag)
{
    if (flag != 0)
        return;
    B.loadedName[0] = 0;
    B.loaded = 0;
    B.wholeUnpacks = 0;
    B.partialUnpacks = 0;
}

void bucket_FrontHook() {}
void bucket_LoadHook() {}
void bucket_OpenHook(const char*) {}

// The image starts with the magic and a member count, followed by fixed-size entries of size,
// offset and name. On failure neither the outputs nor the recorded member change.
int32_t bucket_OpenMember(const char* member, const uint8_t* image, uint32_t imageSize, uint32_t* size,
                          const uint8_t** cursor)
{
    if (!member || !image || imageSize < 8)
        return 0;
    // Held in 64 bits so that a huge count cannot wrap the directory size and slip past the next
    // check.
    uint64_t count = le_U32(image + 4);
    if (8 + count * BUCKET_ENTRY_BYTES > imageSize)
        return 0;
    size_t nameLen = std::strlen(member);
    if (nameLen >= BUCKET_NAME_BYTES)
        return 0;
    for (uint64_t i = 0; i < count; i++) {
        const uint8_t* entry = image + 8 + i * BUCKET_ENTRY_BYTES;
        const char* name = (const char*)entry + 8;
        // Comparing the terminator as well stops "abc" from matching an entry named "abcd". The
        // first match decides, even if its range then proves bad.
        if (std::memcmp(name, member, nameLen + 1) != 0)
            continue;
        uint32_t memberSize = le_U32(entry);
        uint32_t offset = le_U32(entry + 4);
        // Offsets count from the start of the image, not from the end of the directory.
        if ((uint64_t)offset + memberSize > imageSize)
            return 0;
        const uint8_t* data = image + offset;
        *size = memberSize;
        *cursor = data;
        B.cursor = data;
        B.memberSize = memberSize;
        B.packed = 0;
        // A packed member opens with the tag RLCP and its unpacked size. The recorded cursor and
        // lengths skip that header, so the unpackers begin at the first control byte.
        if (memberSize >= BUCKET_PACK_HEADER && data[0] == 'R' && data[1] == 'L' && data[2] == 'C' &&
            data[3] == 'P') {
            B.packed = 1;
            B.cursor = data + BUCKET_PACK_HEADER;
            B.memberSize = memberSize - BUCKET_PACK_HEADER;
            B.unpackedSize = le_U32(data + 4);
            B.packedLength = memberSize - BUCKET_PACK_HEADER;
            B.header[0] = le_U32(data + 8);
            B.header[1] = le_U32(data + 12);
            *cursor = B.cursor;
        }
        return 1;
    }
    return 0;
}

// Each control byte holds a count less one in its low seven bits. With the top bit set the next
// byte is repeated: 82 41 gives three bytes of 41. Otherwise that many literal bytes follow: 02 is
// followed by three. Returns the bytes written, which is less than capacity when the input runs
// out.
int32_t bucket_Unpack(const uint8_t* packed, uint8_t* destination, uint32_t packedLength, uint32_t capacity)
{
    uint32_t out = 0;
    uint32_t i = 0;
    while (i < packedLength && out < capacity) {
        uint8_t c = packed[i];
        uint32_t count = (uint32_t)(c & 0x7F) + 1;
        if (c & 0x80) {
            if (i + 1 >= packedLength)
                break;
            uint32_t n = count < capacity - out ? count : capacity - out;
            std::memset(destination + out, packed[i + 1], n);
            out += n;
            i += 2;
        } else {
            // A literal block is clipped to both the input left and the room left. The full step
            // past it then ends the loop if the input was cut short.
            uint32_t avail = packedLength - i - 1;
            uint32_t n = count < avail ? count : avail;
            n = n < capacity - out ? n : capacity - out;
            std::memcpy(destination + out, packed + i + 1, n);
            out += n;
            i += 1 + count;
        }
    }
    return (int32_t)out;
}

// The packed data has no index, so decoding starts at the first byte every time and a far offset
// costs more. With offset 2 and length 3, positions 0 and 1 are decoded but dropped, and 2 to 4
// land at the start of destination.
int32_t bucket_UnpackRange(const uint8_t* packed, uint8_t* destination, uint32_t packedLength, uint32_t offset,
                           uint32_t length)
{
    // The sum is 64 bits wide so that a large offset plus length cannot wrap to a small end.
    uint64_t end = (uint64_t)offset + length;
    uint64_t pos = 0;
    uint32_t written = 0;
    uint32_t i = 0;
    while (i < packedLength && pos < end) {
        uint8_t c = packed[i];
        uint32_t count = (uint32_t)(c & 0x7F) + 1;
        bool run = (c & 0x80) != 0;
        // A run whose value byte is missing yields nothing; a cut literal block yields what is
        // left of it.
        uint32_t avail = run ? (i + 1 < packedLength ? count : 0) : (packedLength - i - 1 < count ? packedLength - i - 1 : count);
        for (uint32_t k = 0; k < avail && pos < end; k++, pos++) {
            if (pos >= offset)
                destination[written++] = run ? packed[i + 1] : packed[i + 1 + k];
        }
        i += run ? 2 : 1 + count;
    }
    return (int32_t)written;
}

// Offsets are in unpacked bytes from the member's start, and the cursor does not move between
// calls. The return is the number of bytes delivered, which may be less than length.
int32_t bucket_ReadPacked(void* destination, uint32_t offset, uint32_t length)
{
    if (!B.cursor || !destination)
        return 0;
    uint8_t* dest = (uint8_t*)destination;
    if (!B.packed) {
        if (offset >= B.memberSize)
            return 0;
        uint32_t n = B.memberSize - offset < length ? B.memberSize - offset : length;
        std::memcpy(dest, B.cursor + offset, n);
        return (int32_t)n;
    }
    // Only a read from 0 with room for the whole member can take the direct path; others go
    // through the range decoder.
    if (offset == 0 && length >= B.unpackedSize) {
        B.wholeUnpacks++;
        return bucket_Unpack(B.cursor, dest, B.packedLength, length);
    }
    B.partialUnpacks++;
    return bucket_UnpackRange(B.cursor, dest, B.packedLength, offset, length);
}

int32_t bucket_Load(int32_t manifestIndex, const char* member)
{
    // The image in memory is asked first, whatever group manifestIndex names, so a member found
    // there costs no file access.
    if (HoldsMagic() && OpenInImage(member))
        return 1;
    if (manifestIndex < 0 || manifestIndex >= bucket_ManifestCount)
        return 0;
    const char* entry = bucket_Manifest[manifestIndex];
    if (!(B.loaded && std::strcmp(entry, B.loadedName) == 0)) {
        // The entry names the archive under the bucket folder.
        const char* file = entry[0] == '@' ? entry + 1 : entry;
        // "@bucket\main.buk" reaches path_Resource as "main.buk".
        if (std::strncmp(file, "bucket\\", 7) == 0)
            file += 7;
        const char* path = path_Resource(file, 13);
        int32_t size = path ? filesys_FileSize(path) : 0;
        // Zeroed before the read, so a missing or oversized file fails the magic test below
        // instead of leaving the previous archive in use.
        B.imageSize = 0;
        if (path && Image() && size > 0 && (uint32_t)size <= memory_PoolTable[3].size)
            B.imageSize = (uint32_t)filesys_LoadFile(path, Image());
        B.loaded = 1;
        std::snprintf(B.loadedName, sizeof B.loadedName, "%s", entry);
        bucket_Print("loaded bucket %s\n", entry);
    }
    if (HoldsMagic())
        return OpenInImage(member) ? 1 : 0;
    // Clearing loaded makes the next call try the file again rather than take the recorded name as
    // proof of a good image.
    B.loaded = 0;
    uint32_t w[3] = {0, 0, 0};
    // Takes only words that lie wholly in the image: 5 bytes give one word, and the others print
    // as 0.
    for (uint32_t k = 0; k < 3 && (k + 1) * 4 <= ImageSize(); k++)
        w[k] = le_U32(Image() + 4 * k);
    bucket_Print("bad bucket %s %x %x %x\n", entry, w[0], w[1], w[2]);
    return 0;
}

// Resumes at the last remembered group. The index is stored and handed out on a miss too, so only
// the return value tells whether the name was found.
int32_t bucket_FindFile(const char* name, int32_t* index)
{
    char text[BUCKET_NAME_BYTES + 16];
    GroupText(text, sizeof text, name);
    int32_t remembered = B.manifestIndex;
    int32_t found = Search(text, B.manifestIndex, &remembered);
    B.manifestIndex = remembered;
    if (index)
        *index = remembered;
    return found;
}

int32_t bucket_IsValid(uint32_t value)
{
    return value == BUCKET_MAGIC ? 1 : 0;
}

// A plain byte sum modulo 2^32, so reordered bytes give the same result.
uint32_t bucket_Checksum(const void* data, uint32_t length)
{
    uint32_t sum = 0;
    const uint8_t* p = (const uint8_t*)data;
    for (uint32_t i = 0; i < length; i++)
        sum += p[i];
    return sum;
}

// Runs a full load of the given level between two rounds of table clearing and texture flushing.
// LevelId is switched for the duration and put back last.
void bucket_WriteLevel(int32_t level)
{
    uint8_t saved = LevelId;
    LevelId = (uint8_t)level;
    game_Record.PlayerCount = 1;
    loader_ClearTables();
    texture_Flush((uint32_t)-65);
    game_InitLevelFromMenu();
    sound_FreeBank(3);
    sound_FreeBank(2);
    sound_FreeBank(1);
    loader_LoadLevel();
    loader_ClearTables();
    texture_Flush((uint32_t)-65);
    game_InitLevelFromMenu();
    LevelId = saved;
}

// Messages are cut at 511 characters and go to standard output, not the console. A newline is
// added here, so a format ending in one leaves a blank line.
void bucket_Print(const char* format, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    std::printf("BUCKET: %s\n", text);
}

void bucket_WriteDisabled()
{
    console_Print("bucket writing disabled\n");
}

void bucket_WriteDisabledLevel()
{
    LevelId = 3;
    console_Print("bucket writing disabled\n");
}

void bucket_WriteFront()
{
    console_Print("bucket front starting.\n");
    console_Print("bucket front done.\n");
}

void bucket_UpperCase(char* text)
{
    for (; text && *text; text++)
        *text = (char)std::toupper((unsigned char)*text);
}

// Field needs room for 9 bytes, eight characters and the terminator: "modelset_00" becomes
// "modelset". A null name gives an empty field.
void bucket_CopyShortName(char* field, const char* name)
{
    int i = 0;
    for (; name && name[i] && i < 8; i++)
        field[i] = name[i];
    field[i] = 0;
}

int32_t bucket_AnswerOne()
{
    return 1;
}

int32_t bucket_AnswerOneToo()
{
    return 1;
}

int32_t bucket_AnswerZero()
{
    return 0;
}

int32_t bucket_GammaCommand(int32_t argc, char** argv, int32_t*, float* floats)
{
    // Must precede the "?" test, which reads argv[0].
    if (argc == 0) {
        console_Print("Current gamma:%f %d\n", (double)UiGamma, (int)UiBrightness);
        return 0;
    }
    if (std::strcmp(argv[0], "?") == 0) {
        console_Print("USE:gamma 1.0\n");
        return 0;
    }
    float g = floats[0];
    // Only the upper end is limited: 1.5 becomes 1.0, while 0.8 is kept.
    UiGamma = g > 1.0f ? 1.0f : g;
    console_Print("gamma:%1.4f\n", (double)UiGamma);
    ui_SetBrightness(0);
    return 0;
}

int32_t bucket_MemoryCommand(int32_t, char**, int32_t*, float*)
{
    console_Print("memory Free:%dK biggest Free:%dK\n", 0, 0);
    console_Print("Pools:\n");
    console_Print("    Max  Used\n");
    for (int i = 0; i < MEMORY_POOL_COUNT; i++) {
        const MemoryPool& p = memory_PoolTable[i];
        // Used space is size less free, in whole kilobytes rounded down, so 1536 bytes show as 1K.
        console_Print("%d:%04dK  %04dK\n", i, (int)(p.size / 1024), (int)((p.size - p.free) / 1024));
    }
    return 0;
}

int32_t bucket_VramCommand(int32_t, char**, int32_t*, float*)
{
    console_Print("VRAM  free:%dK   Max free:%dK\n", 0, 0);
    return 0;
}

int32_t bucket_NotAvailableCommand(int32_t, char**, int32_t*, float*)
{
    console_Print("NOT AVAILABLE UNDER WINDOZE\n");
    return 0;
}
