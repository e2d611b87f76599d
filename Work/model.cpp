/*
 * Checks loaded model files and builds trees of parts from them in instance slots. model_CheckFile
 * walks the records and remembers the address of a file that passes; model_CreateInstance takes
 * only remembered addresses, empties the slot, registers the name and starts model_PrepareTextures
 * at the root, which calls itself for the children. The first build of a file rewrites its blocks
 * and texture names in place, and later builds reuse them. File pointer, slot and prepared state
 * reach that recursion through statics, so one instance is built at a time.
 */
#include "model.h"
#include "fatal.h"

#include "console.h"
#include "filesys.h"
#include "game.h"
#include "hitzone.h"
#include "loader.h"
#include "maths.h"
#include "host/registry.h"
#include "host/texture.h"


#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

ModelInstance model_Slots[MODEL_SLOTS];
ModelInstance model_Global;
char model_Registry[MODEL_REGISTRY_NAMES][MODEL_NAME_BYTES];
int32_t model_RegistryCount = 0;
uint16_t model_TexturePages[256];
int32_t model_TexturePagesOn = 0;

namespace {

// Set by model_CreateInstance before model_PrepareTextures reads them at every level of its
// recursion; a negative slot means model_Global.
int32_t g_currentSlot = -1;
ModelInstance* g_current = nullptr;
uint8_t* g_data = nullptr;
int32_t g_prepared = 0;
int32_t g_playerSlot = 0;
const void* g_stored = nullptr;  // kept by the level start, read by nothing

// The model files checked, by address; prepared once their blocks hold
// registry indices (whatever name they were instanced under).
struct Checked {
    const uint8_t* data;
    int32_t size;
    bool prepared;
};
constexpr int kMaxChecked = 128;
Checked g_checked[kMaxChecked];
int32_t g_checkedCount = 0;

Checked* Known(const uint8_t* data)
{
    for (int32_t i = 0; i < g_checkedCount; i++)
        if (g_checked[i].data == data)
            return &g_checked[i];
    return nullptr;
}

// Whatever was checked in that memory before no longer stands.
void Forget(const uint8_t* data, int32_t size)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < g_checkedCount; i++) {
        const Checked& c = g_checked[i];
        // Half-open ranges: files at 100 to 200 and 200 to 300 only touch, as 200 < 200 is false,
        // and both stay. The entries kept are moved down in place, which works because kept never
        // passes i.
        bool overlaps = c.data < data + size && data < c.data + c.size;
        if (!overlaps)
            g_checked[kept++] = c;
    }
    g_checkedCount = kept;
}

void Remember(const uint8_t* data, int32_t size)
{
    // A new file in memory that held an older one replaces it.
    Forget(data, size);
    if (g_checkedCount == kMaxChecked) {
        std::memmove(g_checked, g_checked + 1, sizeof(Checked) * (kMaxChecked - 1));
        g_checkedCount--;
    }
    g_checked[g_checkedCount++] = {data, size, false};
}

// The arithmetic is 64-bit so that a huge count cannot wrap. An offset with its top bit set reads
// as negative and is refused, while an empty block passes with any offset. In a file of 1440
// bytes, ten 4-byte items at offset 1400 end exactly at 1440 and pass; eleven do not.
bool BlockInside(const ModelFilePart& rec, ModelFilePart::Block at, int64_t count, int64_t itemBytes, int32_t size)
{
    int64_t off = (int32_t)rec.block(at);
    return count == 0 || (off >= 0 && off + count * itemBytes <= size);
}

// Goes depth first and marks a record before its children, so a cycle or a child shared by two
// parents fails when it is reached again. The limit on parts also bounds the recursion.
bool CheckPart(const uint8_t* data, int32_t size, int32_t index, uint8_t* seen, int32_t* parts)
{
    int32_t records = size / MODEL_FILE_PART_BYTES;
    if (index < 0 || index >= records || seen[index])
        return false;
    seen[index] = 1;
    if (++*parts > MODEL_MAX_PARTS)
        return false;
    const ModelFilePart& rec = ((const ModelFilePart*)data)[index];
    if (!model_PartInside(&rec, size))
        return false;
    for (int16_t k = 0; k < rec.childCount(); k++)
        if (!CheckPart(data, size, rec.child(k), seen, parts))
            return false;
    return true;
}

ModelInstance* Instance(int32_t slot)
{
    return slot < 0 ? &model_Global : (slot < MODEL_SLOTS ? &model_Slots[slot] : nullptr);
}

} // namespace

int32_t model_PartInside(const ModelFilePart* part, int32_t size)
{
    const ModelFilePart& rec = *part;
    int64_t b = rec.countB();
    int64_t c = rec.countC();
    if (b < 0 || c < 0)
        return 0;
    if (!BlockInside(rec, ModelFilePart::BLOCK_C0, c, 4, size) || !BlockInside(rec, ModelFilePart::BLOCK_C1, c, 4, size) ||
        !BlockInside(rec, ModelFilePart::BLOCK_B128, b, 128, size) || !BlockInside(rec, ModelFilePart::BLOCK_B16, b, 16, size) ||
        !BlockInside(rec, ModelFilePart::BLOCK_B8, b, 8, size))
        return 0;
    int16_t n = rec.childCount();
    if (n < 0 || n > MODEL_MAX_CHILDREN)
        return 0;
    for (int16_t k = 0; k < n; k++)
        if (rec.child(k) < 0 || rec.child(k) >= size / MODEL_FILE_PART_BYTES)
            return 0;
    return 1;
}

int32_t model_CheckFile(uint8_t* data, int32_t size)
{
    if (!data)
        return 0;
    // A refused file leaves nothing of a good one checked at that address
    // before: an instance is never made of it.
    Forget(data, std::max(size, 1));
    // The root is record 1, so the smallest file holds two records, 288 bytes.
    if (size < 2 * MODEL_FILE_PART_BYTES)
        return 0;
    static uint8_t seen[65536];
    int32_t records = size / MODEL_FILE_PART_BYTES;
    if (records > (int32_t)sizeof seen)
        return 0;
    std::memset(seen, 0, (size_t)records);
    int32_t parts = 0;
    if (!CheckPart(data, size, 1, seen, &parts))
        return 0;
    Remember(data, size);
    return 1;
}

void model_ResetTexturePages()
{
    model_TexturePagesOn = 1;
    for (int i = 0; i < 256; i++)
        model_TexturePages[i] = LevelId == 0 ? 192 : (i < 128 ? 224 : 256);
}

// Takes the first run from the left whose fullest column has room, and levels all its columns to
// the same height. After a reset on level 0, a request 64 high and 16 wide gets column 0 and
// position 256 - 192 = 64, which leaves 128 rows free there; the same request again gets position
// 128.
int32_t model_FindTexturePage(int32_t height, int32_t width, int32_t* position, int32_t* column)
{
    constexpr int32_t kColumns = 256, kRows = 256;
    if (!model_TexturePagesOn || height < 1 || height > kRows || width < 1 || width > kColumns)
        return 0;
    for (int32_t c = 0; c + width <= kColumns; c += 8) {
        int32_t free = kRows;
        for (int32_t k = c; k < c + width; k++)
            if (model_TexturePages[k] < free)
                free = model_TexturePages[k];
        if (free < height)
            continue;
        for (int32_t k = c; k < c + width; k++)
            model_TexturePages[k] = (uint16_t)(free - height);
        if (position)
            *position = kRows - free;
        if (column)
            *column = c;
        return 1;
    }
    return 0;
}

// The characters before the first digit form the name, and nothing but digits may follow. Page12
// gives page and 12, so the result is 0x8000000c; page alone gives 0x80000000.
uint32_t model_ParseLevelNumber(const char* text)
{
    if (!text)
        return 0;
    char name[64] = {};
    size_t n = 0;
    for (; text[n] && !std::isdigit((unsigned char)text[n]); n++) {
        if (n + 1 >= sizeof name)
            return 0;
        name[n] = (char)std::tolower((unsigned char)text[n]);
    }
    uint32_t number = 0;
    for (const char* d = text + n; *d; d++) {
        if (!std::isdigit((unsigned char)*d))
            return 0;
        number = number * 10 + (uint32_t)(*d - '0');
        if (number >= 0x80000000u)
            return 0;
    }
    bool known = std::strcmp(name, "page") == 0;
    for (int32_t i = 0; i < 16 && !known; i++)
        known = std::strcmp(name, loader_LevelNames[i]) == 0;
    return known ? number | 0x80000000u : 0;
}

// The list of checked files and model_Global are left alone, so a file checked before can still be
// instanced afterwards.
void model_ResetSlots()
{
    std::memset(model_Registry, 0, sizeof model_Registry);
    std::memset(model_Slots, 0, sizeof model_Slots);
    g_currentSlot = -1;
    model_RegistryCount = 0;
    g_prepared = 0;
    g_data = nullptr;
    model_ResetTexturePages();
}

void model_ResetCurrent()
{
    g_stored = nullptr;
}

ModelPart* model_AllocParts(int32_t slot, int32_t n)
{
    ModelInstance* m = Instance(slot);
    if (!m || n < 1 || m->partCount + n > MODEL_MAX_PARTS)
        return nullptr;
    ModelPart* first = &m->parts[m->partCount];
    m->partCount += n;
    first->flags = 0;
    first->value = 0;
    return first;
}

ModelInstance* model_CreateInstance(void* modelData, const char* name, int32_t slot)
{
    uint8_t* data = (uint8_t*)modelData;
    Checked* checked = slot < MODEL_SLOTS && data ? Known(data) : nullptr;
    if (!checked)
        return nullptr;
    g_data = data;
    g_currentSlot = slot;
    ModelInstance* m = Instance(slot);
    if (slot < 0)
        m->partCount = 0;
    else
        std::memset(m, 0, sizeof *m);
    g_current = m;
    m->slot = slot < 0 ? -1 : slot;
    // In 4.12 this is a scale of 2 (8192 / 4096).
    m->scale[0] = m->scale[1] = m->scale[2] = 8192;
    std::snprintf(m->name, sizeof m->name, "%s", name ? name : "");
    int32_t found = -1;
    for (int32_t i = 0; i < model_RegistryCount; i++)
        if (std::strcmp(model_Registry[i], m->name) == 0)
            found = i;
    if (found < 0) {
        if (model_RegistryCount >= MODEL_REGISTRY_NAMES)
            fatal_Exit("model %s: more than %d model names in one level", m->name, MODEL_REGISTRY_NAMES);
        std::snprintf(model_Registry[model_RegistryCount++], MODEL_NAME_BYTES, "%s", m->name);
    }
    // The data, not the name, says whether its blocks hold offsets still: the
    // same data may go under two names, and two files under one.
    g_prepared = checked->prepared ? 1 : 0;
    // Set only after g_prepared has taken the old value, which tells the recursion below whether
    // the conversion is still to be done.
    checked->prepared = true;
    m->root = model_AllocParts(slot, 1);
    // The old zones go first, because model_PrepareTextures registers the new ones.
    if (slot >= 0)
        hitzone_ClearActor(slot);
    // Slots 0 and 1 get a different material type. The handle is stored in the file data, so the
    // type chosen for the first instance also holds for later ones of the same data.
    g_playerSlot = (slot == 0 || slot == 1) ? 1 : 0;
    model_PrepareTextures(m->root, (ModelFilePart*)data + 1);
    return m;
}

void model_TextureFileName(const char* name, char* out, int32_t size)
{
    char file[MODEL_NAME_BYTES + 8] = {};
    std::snprintf(file, sizeof file, "%.*s", MODEL_NAME_BYTES, name ? name : "");
    size_t len = std::strlen(file);
    if ((len >= 9 && std::strcmp(file + len - 9, "saber.bmp") == 0) ||
        (len >= 8 && std::strcmp(file + len - 8, "sabr.bmp") == 0))
        std::snprintf(file, sizeof file, "%s", "transabr.bmp");
    if (char* bmp = std::strstr(file, "bmp"))
        std::memcpy(bmp, "tga", 3);
    // A name without .tga leaves the result empty, which model_PrepareTextures turns into a null
    // path.
    out[0] = 0;
    if (char* tga = std::strstr(file, ".tga")) {
        tga[4] = 0;
        std::snprintf(out, (size_t)size, "%s", file);
    }
}

void model_PrepareTextures(ModelPart* part, ModelFilePart* filePart)
{
    if (!part || !filePart)
        return;
    ModelFilePart& f = *filePart;
    part->filePart = filePart;
    part->partId = f.partId();
    // The conversion must run once for a checked file, since a second pass would take registry
    // indices for offsets.
    if (!g_prepared) {
        static const ModelFilePart::Block blocks[5] = {ModelFilePart::BLOCK_C0, ModelFilePart::BLOCK_C1,
                                                       ModelFilePart::BLOCK_B128, ModelFilePart::BLOCK_B8,
                                                       ModelFilePart::BLOCK_B16};
        static const uint32_t kinds[5] = {0, 1, 2, 4, 3};
        // Fetched before the loop below replaces this offset with an index.
        const uint8_t* block3 = g_data + (int32_t)f.block(ModelFilePart::BLOCK_B16);
        for (int i = 0; i < 5; i++) {
            uint32_t off = f.block(blocks[i]);
            f.setBlock(blocks[i], (uint32_t)host_PointerToIndex(g_data + (int32_t)off, kinds[i]));
        }
        char name[MODEL_NAME_BYTES + 1] = {};
        std::memcpy(name, f.textureName(), MODEL_NAME_BYTES);
        if (std::strlen(name) > 1) {
            uint32_t type = g_playerSlot ? 2 : 8;
            bool hasBlock = f.countB() > 0;
            // Read only when there are items: with a count of 0 the offset was never checked. Bit
            // 1 of the first item's fourth byte is the blend value, so 0x02 gives 1.
            uint32_t blend = hasBlock ? (block3[3] >> 1) & 1 : 0;
            char file[MODEL_NAME_BYTES + 8];
            model_TextureFileName(name, file, sizeof file);
            const char* path = file[0] ? path_Resource(file, 21) : nullptr;
            MaterialHandle h = host_CreateMaterialHandle(path, type, blend);
            // The handle overwrites the start of the texture name in the file data, where
            // model_DrawMeshOf reads it back.
            std::memcpy(f.textureName(), &h, sizeof h);
        }
    }
    // The blocks hold registry indices by now, whether prepared here or before.
    part->mesh = ModelMesh{f.countB(), f.countC() / 3, f.countC(), (int32_t)f.block(ModelFilePart::BLOCK_C0),
                           (int32_t)f.block(ModelFilePart::BLOCK_C1), (int32_t)f.block(ModelFilePart::BLOCK_B8)};
    part->drawMesh = model_DrawMeshOf(&f);
    // The low five bits of the id pick the bit: 0x3005 sets bit 5.
    if (g_current)
        g_current->partMask |= 1u << (part->partId & 31);
    if (g_currentSlot >= 0)
        hitzone_Register(g_currentSlot, part);
    for (int k = 0; k < 3; k++)
        part->position[k] = f.position(k);
    int16_t n = f.childCount();
    part->childCount = n;
    if (n > 0) {
        // The whole run of children is reserved before any child is followed, so their own
        // children land behind it. A checked tree has at most 32 parts and starts in an empty
        // instance, so there is room.
        part->children = model_AllocParts(g_currentSlot, n);
        for (int16_t k = 0; part->children && k < n; k++)
            model_PrepareTextures(&part->children[k], (ModelFilePart*)g_data + f.child(k));
    }
}

int32_t model_NodeCommand(int32_t count, const float* values)
{
    // The values come typed or from BASIC: converted without overflow.
    if (count == 3) {
        if (ModelPart* p = hitzone_Get(math_TruncF(values[0]), math_TruncF(values[1]))) {
            p->flags |= 0x400000;
            // The factor is turned into 4.12, so 1.5 becomes 6144.
            p->scale[0] = p->scale[1] = p->scale[2] = math_TruncF(values[2] * 4096.0f);
        }
    } else if (count == 2) {
        ModelPart* p = hitzone_Get(math_TruncF(values[0]), math_TruncF(values[1]));
        if (p && p->filePart)
            console_Print("node %.32s\n", p->filePart->name());
    } else if (count == 1) {
        int32_t a = math_TruncF(values[0]);
        if (a >= 0 && a < MODEL_SLOTS && model_Slots[0].partCount > 8 && model_Slots[a].partCount > 8) {
            // The parts are copied whole, so each brings its children pointer along, which still
            // leads into the instance it came from. Parents point at places in the array and so
            // find the exchanged part.
            ModelPart t = model_Slots[0].parts[8];
            model_Slots[0].parts[8] = model_Slots[a].parts[8];
            model_Slots[a].parts[8] = t;
        }
    } else {
        console_Print("node: builtin\n");
        console_Print("node object nodeid scalar \t- scales part\n");
        console_Print("node object nodeid\t\t\t- show part name\n");
        console_Print("node object\t\t\t\t\t- steal head\n");
    }
    return 0;
}

ModelInstance* model_ClearSlot(int32_t slot)
{
    if (slot < 0) {
        model_Global.partCount = 0;
        return &model_Global;
    }
    if (slot >= MODEL_SLOTS)
        return nullptr;
    std::memset(&model_Slots[slot], 0, sizeof model_Slots[slot]);
    return &model_Slots[slot];
}

// Answers 1 when the name is already there and 0 when it has just been added. The table is shared
// with model_CreateInstance, so both use up the same 20 entries.
int32_t model_RegisterTexture(const char* name)
{
    for (int32_t i = 0; i < model_RegistryCount; i++)
        if (std::strcmp(model_Registry[i], name) == 0)
            return 1;
    if (model_RegistryCount >= MODEL_REGISTRY_NAMES)
        fatal_Exit("model %s: more than %d model names in one level", name, MODEL_REGISTRY_NAMES);
    std::snprintf(model_Registry[model_RegistryCount++], MODEL_NAME_BYTES, "%s", name);
    return 0;
}

int32_t model_HasSuffix(const char* text, const char* suffix)
{
    if (!text || !suffix)
        return 0;
    size_t a = std::strlen(text), b = std::strlen(suffix);
    // The length test comes first because a - b would wrap for a suffix longer than the text. An
    // empty suffix fits any text.
    return a >= b && std::strcmp(text + a - b, suffix) == 0;
}

// Expects a prepared part, whose blocks hold registry indices. Null gives an empty record, and
// negative counts are taken as 0.
MeshRecord model_DrawMeshOf(const ModelFilePart* part)
{
    MeshRecord m{};
    if (!part)
        return m;
    const ModelFilePart& f = *part;
    const int32_t c = f.countC() > 0 ? f.countC() : 0, b = f.countB() > 0 ? f.countB() : 0;
    m.packedCount = c;
    // Rounds up, so 7 packed words make 7 / 3 + 1 = 3 threes, where the collision mesh in
    // model_PrepareTextures rounds down to 2.
    m.vertexCount = c / 3 + (c % 3 != 0);
    m.vertices = (int32_t)f.block(ModelFilePart::BLOCK_C0);
    m.faceCount = b;
    m.faces = (int32_t)f.block(ModelFilePart::BLOCK_B8);
    m.cornerCoords = (int32_t)f.block(ModelFilePart::BLOCK_B128);
    m.cornerColours = (int32_t)f.block(ModelFilePart::BLOCK_B16);
    // A texture name of one character or none stays text: only a handle of
    // the material table is a material.
    MaterialHandle h = nullptr;
    std::memcpy(&h, f.bytes + 72, sizeof h);
    const uintptr_t at = (uintptr_t)h, first = (uintptr_t)&texture_MaterialTable[0];
    const uintptr_t end = (uintptr_t)&texture_MaterialTable[MATERIAL_SLOT_COUNT];
    // The address must fall on the exact start of a slot, not merely inside the table.
    if (at >= first && at < end && (at - first) % sizeof(MaterialSlot) == 0)
        m.material = h;
    return m;
}
