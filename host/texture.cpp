/*
 * Hands out materials from a fixed slot table and finds them again by file name. A request checks
 * the name cache first, then takes a free slot, loads the image or a default one, applies the
 * per-level render rules and caches the result. Level textures go through a second map keyed by
 * bare name, which sits in front of that path. Flushing frees slots by type bits and drops their
 * cache entries. The two caches and the remembered rule state are shared globals with no locking
 * here. Name lists answer the point-sampling, glass and transparency questions, and a last
 * function turns UTF-8 into UTF-16 for drawing.
 */
#include "host/texture.h"

#include "camera.h"
#include "d3d/d3dapp.h"
#include "filesys.h"
#include "frontend/ui.h"
#include "game.h"
#include "host/texture2d.h"
#include "loader.h"
#include "wHook.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

// Static storage starts zeroed, so every slot begins with type 0, which means free. Handles point
// straight into this array, so a slot's address stays good while its contents are reused.
MaterialSlot texture_MaterialTable[MATERIAL_SLOT_COUNT];

namespace {

// ---------------------------------------------------------------------------
// Name lists. Each test lower-cases its key and compares it with the names
// as they stand.

const char* const kPointSampledNames[] = {
    "winif2.bmp", "winif2.tga", "winif2.png", "winif2_cleanUp.png", "loadbar_gradient.png",
};

const char* const kGlassTextureNames[] = {
    "t_railing.tga", "t_orangeglass.tga", "t_orange.tga", "t_windows.tga",
};

// The level lists end in nullptr because texture_IsTransparentName walks them without a length; a
// new name goes before it.
const char* const kLevel1[] = {"t_railing.tga", "t_o_floorbase.tga", "t_o_floor1.tga", "t_o_floor5.tga",
    "t_o_floor3b.tga", "t_o_floor6a.tga", "t_gtubes.tga", "t_o_floortile.tga", "o_floorbase.tga",
    "t_orangeglass.tga", "t_orange.tga", nullptr};
const char* const kLevel2[] = {"p_hang_vein.tga", "p_leaf10.tga", "p_grass3.tga", "p_fern06a.tga",
    "p_mush1.tga", "p_leaf3.tga", "p_fern02.tga", "p_leaf2.tga", "p_leaf5.tga", "p_leaf9.tga",
    "p_fern07a.tga", "p_fern08a.tga", "p_fern03.tga", "p_fern03a.tga", "p_fern05.tga", "p_fern01a.tga",
    "p_mush3aa.tga", "p_leaf6.tga", "p_leaf7.tga", "p_grass1.tga", "p_grass2.tga", "p_fern04.tga",
    "p_leaf4a.tga", "p_fern05a.tga", "p_leaf8.tga", "p_mush2.tga", nullptr};
const char* const kLevel3[] = {"vexa0.tga", "vexa1.tga", "vexa2.tga", "vexa3.tga", "p_arch2.tga",
    "p_arch2a.tga", "p_arch3.tga", "p_arch4.tga", "p_arch4a.tga", "p_arch3a.tga", "p_arch5.tga",
    "p_brchtop.tga", "p_brchfrnt.tga", "p_brchside.tga", "p_arch1.tga", "p_arch1b.tga", "p_arch1c.tga",
    "p_vexa0_b.tga", "p_vexa2_b.tga", nullptr};
const char* const kLevel4[] = {"leaf1.tga", "t_windows.tga", "p_tree.tga", "w_metal1.tga",
    "p_gridfloor.tga", "t_pal_16.tga", "p_tree_bottom.tga", nullptr};
// Serves levels 6 and 15, so an edit here changes both.
const char* const kLevel6[] = {"p_zenth_window1.tga", "p_lights_closer.tga", "p_lights_large.tga",
    "p_small_lights.tga", "p_zenth_26.tga", "p_zenth_window2.tga", "t_windowtest.tga", nullptr};
const char* const kLevel7[] = {"p_leaf3.tga", "p_fern08a.tga", "p_fern06a.tga", "p_leaf2.tga",
    "p_leaf4a.tga", "p_leaf9.tga", "p_leaf8.tga", "p_leaf5.tga", "p_fern04.tga", "t_1moss.tga",
    "p_grass1.tga", "p_grass2.tga", "p_fern03.tga", "p_fern07a.tga", "t_dam_1wall.tga", nullptr};
const char* const kLevel8[] = {"p_streets0_b.tga", "p_brchtop.tga", "p_brchfrnt.tga", "p_brchside.tga",
    "t_water1a.tga", "p_streets2_b.tga", "p_streets3_b.tga", nullptr};
const char* const kLevel9[] = {"p_hang11.tga", "p_ivy.tga", "p_brchtop.tga", "p_brchfrnt.tga",
    "p_brchside.tga", "p_growthd.tga", "p_growthb.tga", "p_growtha.tga", "p_growthc.tga", "p_leaf1.tga",
    "t_water.tga", "t_waterStatic.tga", nullptr};
const char* const kLevel10[] = {"t_laser1.tga", "t_water.tga", nullptr};
const char* const kLevel11[] = {"t_orangefloor.tga", "t_floorctr.tga", "t_redfloor.tga", "t_bluefloor.tga",
    "pal_52.bmp", "leaf1.tga", "t_windows.tga", "t_floorctr1.tga", nullptr};
const char* const kLevel13[] = {"p_mrki0.tga", "p_mrki2.tga", "t_mrkiglass.tga", "t_blueglass.tga",
    "t_orangeglass.tga", "t_yellowglass.tga", nullptr};
// Serves levels 16 and 17.
const char* const kLevel16[] = {"p_train4.tga", nullptr};
const char* const kLevel21[] = {"fade.bmp", nullptr};
const char* const kLevel22[] = {"p_train2.tga", nullptr};
const char* const kLevel25[] = {"t_o_floor6a.tga", "t_railing.tga", "feyl2a.tga", nullptr};

// The transparent level-mesh textures of each LevelId 0 to 25.
const char* const* const kTransparentTextureNames[26] = {
    nullptr, kLevel1, kLevel2, kLevel3, kLevel4, nullptr, kLevel6, kLevel7, kLevel8,
    kLevel9, kLevel10, kLevel11, nullptr, kLevel13, nullptr, kLevel6, kLevel16, kLevel16,
    nullptr, nullptr, nullptr, kLevel21, kLevel22, nullptr, nullptr, kLevel25,
};

// A lower-cased copy: the name lists are compared against it.
std::string Lower(const char* s)
{
    // A null name becomes an empty string, so the callers need no check of their own.
    std::string out(s ? s : "");
    ui_LowerCaseString(out.data());
    return out;
}

// The text after the last '/' (or the whole text).
const char* BaseAfterSlash(const char* name)
{
    const char* slash = std::strrchr(name, '/');
    return slash ? slash + 1 : name;
}

// ---------------------------------------------------------------------------
// The application's material caches, kept for the whole run.

struct Fnv1a64 {
    size_t operator()(const std::string& s) const
    {
        // 64-bit FNV-1a: start from the offset basis, then for each byte xor first and multiply by
        // the prime second. The unsigned char in the loop keeps bytes above 0x7F from being
        // sign-extended into the high bits.
        uint64_t h = 0xcbf29ce484222325ull;
        for (unsigned char c : s) {
            h ^= c;
            h *= 0x100000001b3ull;
        }
        return (size_t)h;
    }
};

typedef std::unordered_map<std::string, MaterialHandle, Fnv1a64> MaterialCacheMap;

// Made on first use and destroyed with the application; never destroyed
// by the exit-time destructors, which may run after the application's.
MaterialCacheMap* g_materialCache = nullptr;
// Level textures by the name the caller asked for, without the folder. The pointers are borrowed
// from the slot table, so deleting the map frees no material.
std::map<std::string, MaterialHandle>* g_levelTextures = nullptr;

MaterialCacheMap& MaterialCache()
{
    if (!g_materialCache) {
        g_materialCache = new MaterialCacheMap(8);
        g_materialCache->max_load_factor(1.0f);
    }
    return *g_materialCache;
}

std::map<std::string, MaterialHandle>& LevelTextureMap()
{
    if (!g_levelTextures)
        g_levelTextures = new std::map<std::string, MaterialHandle>;
    return *g_levelTextures;
}

// Render-rule memory, from one host_ResetTextureRules to the next.
int32_t g_busIndex = -1;
// -1 means not seen yet; otherwise the srvIndex that first matched by name.
int32_t g_coffinIndex = -1;
// Set by the boulder, ful_body and bus rules, but tested only by the first two, which therefore
// run at most once between resets.
int32_t g_ruleApplied = 0;

void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugPrint(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    OutputDebugStringA(text);
}

// Cuts a long name to size - 1 characters and always terminates it; null is written as an empty
// name.
void CopyName(char* out, size_t size, const char* name)
{
    std::snprintf(out, size, "%s", name ? name : "");
}

// Compares the name only until the first match, then compares just the index. With nothing
// remembered, "x/bus.tga" at index 12 stores 12 and gives 1; after that index 12 gives 1 whatever
// the name, and 13 gives 0.
int32_t MatchRememberedTexture(const char* fileName, int32_t srvIndex, const char* base, int32_t* remembered)
{
    if (*remembered == -1) {
        if (!fileName || std::strcmp(BaseAfterSlash(fileName), base) != 0)
            return 0;
        *remembered = srvIndex;
        return 1;
    }
    return srvIndex == *remembered ? 1 : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// The table

MaterialSlot* texture_GetMaterial(uint32_t type)
{
    // Type 0 is the free mark, so a slot stamped with it would be handed out again at once.
    if (type == 0) {
        std::printf("texture_GetMaterial - needs a type - see texture.h\n");
        return nullptr;
    }
    for (MaterialSlot& slot : texture_MaterialTable) {
        if (slot.type != 0)
            continue;
        // Resets the previous user's state, except fileName, which keeps the old text until the
        // caller writes a new one.
        slot.texture = nullptr;
        slot.type = type;
        slot.width = 0;
        slot.height = 0;
        slot.drawMode = 0;
        slot.pointSample = 0;
        slot.shade = -1;
        return &slot;
    }
    return nullptr;
}

// Only marks the slot free. A texture it still holds must be released first with
// host_ReleaseMaterialHandle, since the next texture_GetMaterial overwrites the pointer.
void texture_FreeMaterial(MaterialSlot* slot)
{
    if (slot && slot->type != 0)
        slot->type = 0;
}

void texture_Flush(uint32_t mask)
{
    std::printf("Texture flush: %08x\n", mask);
    // The level map holds bare slot pointers, so it is emptied before the slots are freed.
    if (mask & 0x1000)
        host_ClearMaterialCache();
    int32_t count = 0;
    for (int i = MATERIAL_SLOT_COUNT - 1; i >= 0; i--) {
        MaterialSlot* slot = &texture_MaterialTable[i];
        // Free slots have type 0 and never match. A type of 0xFFFFFFFF matches every mask but 0.
        if ((slot->type & mask) == 0)
            continue;
        // The release comes before the type is cleared: it deletes the texture and removes the
        // cache entry while the slot still belongs to this material.
        host_ReleaseMaterialHandle(slot);
        slot->type = 0;
        count++;
    }
    if (count != 0)
        host_FlushHook();
    std::printf("Texture flush complete: %d flushed\n", count);
}

// The result lasts until the next call. "menu.bmp" gives "menu.tga"; a name without a dot comes
// back unchanged.
char* texture_TgaName(const char* name)
{
    static char buffer[256];
    CopyName(buffer, sizeof(buffer), name);
    char* dot = std::strrchr(buffer, '.');
    if (dot) {
        // Space left after the dot, terminator included: a dot at index 4 leaves 256 - 5 = 251
        // bytes, so a long name is cut rather than overrun.
        size_t room = sizeof(buffer) - (size_t)(dot + 1 - buffer);
        std::snprintf(dot + 1, room, "tga");
    }
    return buffer;
}

int32_t texture_IsPointSampledName(const char* name)
{
    if (!name)
        return 0;
    // Unlike the glass and transparent tests, this one accepts a full path and drops the folders,
    // with either kind of slash.
    const char* base = name;
    for (const char* p = name; *p; p++)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    std::string key = Lower(base);
    for (const char* n : kPointSampledNames)
        if (key == n)
            return 1;
    return 0;
}

int32_t texture_IsGlassName(const char* name)
{
    // The whole name is compared, so it must be passed without a folder.
    std::string key = Lower(name);
    for (const char* n : kGlassTextureNames)
        if (key == n)
            return 1;
    return 0;
}

int32_t texture_IsTransparentName(const char* name, int32_t level)
{
    // The range test must come first, as it guards the index into the 26-entry table; a level
    // without a list has no transparent names.
    if (level < 0 || level > 25 || !kTransparentTextureNames[level])
        return 0;
    std::string key = Lower(name);
    for (const char* const* n = kTransparentTextureNames[level]; *n; n++)
        if (key == *n)
            return 1;
    return 0;
}

// ---------------------------------------------------------------------------
// Render rules

void host_ApplyTextureRules(int32_t level, MaterialHandle slot)
{
    // Names without a '/' and level 0 get no rules. The comparisons below are case-sensitive, and
    // the first rule that matches ends the search.
    if (!slot || level == 0 || !std::strchr(slot->fileName, '/'))
        return;
    const char* base = BaseAfterSlash(slot->fileName);
    if (std::strcmp(base, "Loadbody.tga") == 0) {
        slot->shade = 128;
        return;
    }
    if (level == 5 && !g_ruleApplied && std::strcmp(base, "boulder.tga") == 0) {
        slot->shade = -1000;
        g_ruleApplied = 1;
        return;
    }
    if (level == 2 && !g_ruleApplied && std::strcmp(base, "ful_body.tga") == 0) {
        slot->shade = 192;
        g_ruleApplied = 1;
        return;
    }
    if ((level == 6 || level == 15) && std::strcmp(base, "bus.tga") == 0) {
        slot->drawMode = 1;
        slot->shade = 100;
        g_ruleApplied = 1;
        return;
    }
    if (std::strcmp(base, "tvq_hair.tga") == 0)
        slot->shade = 192;
}

int32_t host_IsBusTexture(int32_t level, const char* fileName, int32_t srvIndex)
{
    // Outside these levels the index is neither learnt nor compared.
    if (level != 6 && level != 15)
        return 0;
    return MatchRememberedTexture(fileName, srvIndex, "bus.tga", &g_busIndex);
}

int32_t host_IsCoffinTexture(int32_t level, const char* fileName, int32_t srvIndex)
{
    // The zone flag is read on each call, so the answer turns to 0 when the camera leaves such a
    // zone, while the remembered index stays.
    if (level != 4 || (camera_CurrentZoneFlags() & 0x400) == 0)
        return 0;
    return MatchRememberedTexture(fileName, srvIndex, "coffin256.tga", &g_coffinIndex);
}

// Indices and the once-only flag belong to one set of loaded textures; a stale index would match
// whatever texture holds it next.
void host_ResetTextureRules()
{
    g_busIndex = -1;
    g_coffinIndex = -1;
    g_ruleApplied = 0;
}

// ---------------------------------------------------------------------------
// Handles

MaterialHandle host_CreateMaterialHandle(const char* name, uint32_t type, uint32_t flags)
{
    if (!name)
        name = path_Resource("white.png", 18);
    // path_Resource's buffer is overwritten by the next call; keep a copy.
    std::string key;
    // The key is cut to the same length as the slot's fileName, so host_ReleaseMaterialHandle can
    // find the entry again from fileName.
    if (name) {
        char stored[MATERIAL_NAME_SIZE];
        CopyName(stored, sizeof(stored), name);
        key = stored;
        auto it = MaterialCache().find(key);
        // A hit ignores the type and flags asked for and returns the shared slot. No use count is
        // kept, so one release ends it for every holder.
        if (it != MaterialCache().end() && it->second)
            return it->second;
    }
    MaterialSlot* slot = texture_GetMaterial(type);
    if (!slot) {
        DebugPrint("Can't create MaterialHandle for %s\n", name ? name : "");
        return nullptr;
    }
    // For example, flags 0x2000004 give kind 4, while the flip bit reaches LoadTexture in the full
    // flags.
    uint32_t kind = flags & MATERIAL_KIND_MASK;
    // Reached when path_Resource gave no path either. The empty material has no name, so it is
    // never cached and each such call takes a new slot.
    if (!name) {
        slot->texture = texture_CreateEmpty(kind);
        slot->fileName[0] = '\0';
        return slot;
    }
    CopyName(slot->fileName, sizeof(slot->fileName), key.c_str());
    Texture* texture = nu_perol::LoadTexture(key.c_str(), flags, kind);
    if (!texture)
        texture = nu_perol::LoadTexture("../../../res/default\\o_default.tga", 0, kind);
    slot->pointSample = texture_IsPointSampledName(slot->fileName);
    if (!texture) {
        texture_FreeMaterial(slot);
        return nullptr;
    }
    slot->texture = texture;
    slot->width = (int16_t)texture->pixelWidth;
    slot->height = (int16_t)texture->pixelHeight;
    // Needs fileName already set, and comes after the slot's defaults so that its shade and
    // drawMode stand.
    host_ApplyTextureRules(LevelId, slot);
    texture->CheckDeviceObjects(texture_AppDeviceRecord());
    // Cached only after success, so a failed name is tried again on the next request.
    MaterialCache()[key] = slot;
    return slot;
}

// Deletes the texture but leaves the slot's type, so the slot stays taken until it is freed or
// flushed. A second call does nothing, because the texture is null by then.
void host_ReleaseMaterialHandle(MaterialHandle handle)
{
    if (!handle || !handle->texture)
        return;
    if (handle->fileName[0]) {
        // Only this slot's own entry: a reused slot may still carry an old
        // name that now belongs to another slot.
        auto it = MaterialCache().find(handle->fileName);
        if (it != MaterialCache().end() && it->second == handle)
            MaterialCache().erase(it);
    }
    delete handle->texture;
    handle->texture = nullptr;
}

MaterialHandle host_GetLevelTextureHandle(const char* name, uint32_t type, uint32_t flags)
{
    if (!name)
        return nullptr;
    std::string key(name);
    auto& map = LevelTextureMap();
    auto it = map.find(key);
    if (it != map.end()) {
        // A null entry records an earlier failure; it is reported and the load is tried again.
        if (it->second)
            return it->second;
        std::printf("Handle is null: %s", name);
    }
    const char* folder = loader_GetLevelName();
    // The arena level, or no level name at all, takes its textures from the "feyl" folder.
    if (!folder || std::strcmp(folder, "arena") == 0)
        folder = "feyl";
    char relative[RESOURCE_PATH_SIZE];
    std::snprintf(relative, sizeof(relative), "%s/%s", folder, name);
    const char* path = path_Resource(relative, 14);
    MaterialHandle handle = host_CreateMaterialHandle(path, type, flags);
    // The key has no level in it, so the map must be emptied before another level uses the same
    // name for a different image.
    map[key] = handle;
    return handle;
}

void host_ClearMaterialCache()
{
    if (!LevelTextureMap().empty())
        LevelTextureMap().clear();
}

// Resetting the pointers lets a later call build fresh, empty maps instead of using deleted ones.
void host_DestroyMaterialCaches()
{
    delete g_materialCache;
    g_materialCache = nullptr;
    delete g_levelTextures;
    g_levelTextures = nullptr;
}

void host_DrawUtf8Text(const char* text, ScreenRect rect, int32_t fontType, int32_t pixelSize, uint32_t colour)
{
    std::u16string wide;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*p) {
        uint32_t c = *p++;
        // The lead byte tells how many continuation bytes follow, and the mask below keeps its
        // payload bits. E2 82 AC: more is 2, E2 & 0x0F is 2, then 0x82, then 0x20AC.
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more)
            c &= 0x3Fu >> more;
        // The terminating zero is not a continuation byte, so a sequence cut off at the end stops
        // here without reading past the text.
        for (; more > 0 && (*p & 0xC0) == 0x80; more--)
            c = (c << 6) | (*p++ & 0x3Fu);
        if (more || c > 0x10FFFF)
            c = 0xFFFD;  // cut short or out of range
        // Beyond 16 bits a surrogate pair is needed. 0x1F600 less 0x10000 is 0xF600, whose upper
        // part 0x3D gives D83D and lower ten bits 0x200 give DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            wide.push_back((char16_t)(0xD800 + (c >> 10)));
            wide.push_back((char16_t)(0xDC00 + (c & 0x3FF)));
        } else {
            wide.push_back((char16_t)c);
        }
    }
    host_DrawTextInRect(wide.c_str(), rect, fontType, pixelSize, colour);
}
