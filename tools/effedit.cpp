/*
 * Runs one frame of a developer effect editor and keeps what must outlast the frame in
 * effedit_State. effedit_Dispatch copies the effect definitions once, reads the pad, lets Escape
 * or F1 to F4 choose the page, and hands that page the pad words and a test point taken from the
 * player's position. The list page fills the edit buffer from the selected effect, the component
 * page alters that buffer, and the save screen writes it to a numbered file. Buffer edits
 * therefore do not reach the effect table. The projectile save and load work directly on the
 * projectile table.
 */
#include "tools/effedit.h"

#include "camera.h"
#include "console.h"
#include "filesys.h"
#include "frontend/effect.h"
#include "game.h"
#include "host/dbgtext.h"
#include "host/pad.h"
#include "levelfile.h"
#include "maths.h"
#include "tools/edit_fields.h"
#include "wHook.h"
#include "win32/IO.h"

#include <cstdio>
#include <cstring>

using namespace editfield;

EffectEditorState effedit_State;

namespace {

EffectEditorState& S = effedit_State;

// Set on each frame by effedit_Dispatch and cleared together with the extra bit when the editor
// closes.
constexpr uint32_t OPTION_EFFECT_EDITOR = 0x800;
constexpr uint32_t OPTION_EFFECT_EDITOR_EXTRA = 0x800000;
// Room for the image the save screen loads: a count and 17 elements.
constexpr int LOAD_IMAGE_BYTES = 884;

const char* const kMarkers[6] = {"A", "B", "C", "D", "E", "F"};

const char* FileName(int32_t n)
{
    char name[32];
    std::snprintf(name, sizeof name, "f%d.eff", (int)n);
    return path_Resource(name, 4);
}

// Writes a count and that many elements as one effect file.
bool WriteEffect(int32_t n, const uint8_t* elements, int32_t count)
{
    // The clamp on count keeps the copy inside this image, which is sized for 16 elements. The
    // file gets just the used part: 3 elements of 52 bytes make 4 + 156 = 160 bytes.
    uint8_t image[EFFEDIT_COPY_BYTES] = {};
    count = count < 0 ? 0 : count > EFFECT_MAX_ELEMENTS ? EFFECT_MAX_ELEMENTS : count;
    le_Put32(image, count);
    if (count > 0)
        std::memcpy(image + 4, elements, (size_t)count * EFFECT_ELEMENT_BYTES);
    const char* path = FileName(n);
    return path && io_WriteFile(path, image, 4 + count * EFFECT_ELEMENT_BYTES) != 0;
}

// A zero type byte marks an empty slot, so zeroing the buffer empties every slot.
void ClearBuffer()
{
    std::memset(S.buffer, 0, sizeof S.buffer);
}

// The selected effect's elements into the buffer, from slot 0.
void LoadBuffer(int32_t effect)
{
    // Clearing first leaves the slots past the effect's last element empty, and the whole buffer
    // empty when the effect has no definition.
    ClearBuffer();
    int32_t n = 0;
    const uint8_t* e = filesys_EffectElements(effect, &n);
    if (e && n > 0)
        std::memcpy(S.buffer, e, (size_t)(n > EFFEDIT_SLOTS ? EFFEDIT_SLOTS : n) * EFFECT_ELEMENT_BYTES);
}

// Once: each definition but the last is copied into the copy area and the
// table points at the copy. Missing definitions are left alone.
void CopyDefinitions()
{
    // A second pass would find d.file already pointing at the copy, and the memset below would
    // wipe the elements before they were read.
    if (S.copied)
        return;
    S.copied = true;
    // With 60 effects this covers 0 to 58. With none, last is -1 and the loop does not run.
    const int32_t last = filesys_EffectCount - 1;
    for (int32_t i = 0; i < last && i < EFFEDIT_COPIES && i < EFFECT_FILE_COUNT; i++) {
        EffectDefinition& d = filesys_EffectTable[i];
        if (!d.file)
            continue;
        // The copy holds every element the file holds: the slot has room
        // for all 16, and fewer would drop one from play and from the files.
        const int32_t n = d.count < 0 ? 0 : d.count > EFFECT_MAX_ELEMENTS ? EFFECT_MAX_ELEMENTS : d.count;
        uint8_t* copy = S.copyArea[i];
        std::memset(copy, 0, EFFEDIT_COPY_BYTES);
        le_Put32(copy, n);
        if (n > 0)
            std::memcpy(copy + 4, d.file + 4, (size_t)n * EFFECT_ELEMENT_BYTES);
        // The entry is replaced after the copy because d.file is the source until then.
        d = {copy, 4 + n * EFFECT_ELEMENT_BYTES, n};
    }
}

// Takes the pointer by reference so that the one held in the editor state is cleared, not a copy
// of it.
void KillQuad(EffectQuad*& q)
{
    effect_KillQuad(q);
    // The quad pass frees a finished quad: it is never touched again.
    q = nullptr;
}

// Draws the row of slots under the component page. A sprite slot hands its old quad back to
// effect_InitScreenQuad and keeps the answer. Any other type gives its quad up, so a slot whose
// type has changed does not keep showing a sprite. The large preview follows the current slot
// alone.
void SlotStrip()
{
    for (int32_t i = 0; i < EFFEDIT_SLOTS; i++) {
        const uint8_t* e = S.buffer[i];
        const int32_t x = 8 + 31 * i;
        const bool current = i == S.slot;
        if (e[0] == EFFECT_SPRITE) {
            S.slotQuads[i] = effect_InitScreenQuad(S.slotQuads[i], e[1], x, 20, 31, 31, le_S16(e + 10));
            if (current) {
                S.previewQuad = effect_InitScreenQuad(S.previewQuad, e[1], 16, 240, 96, 96, le_S16(e + 10));
                dbgtext_PrintfAt(x, 52, "cur\n");
            } else {
                dbgtext_PrintfAt(x, 52, " %d\n", (int)i);
            }
            continue;
        }
        KillQuad(S.slotQuads[i]);
        if (current) {
            KillQuad(S.previewQuad);
            dbgtext_PrintfAt(x, 52, "cur\n");
        } else if (e[0] >= EFFECT_PARTICLES && e[0] <= EFFECT_RING) {
            // Indexed by the distance from EFFECT_PARTICLES, so the particle, embedded and ring
            // types must stay consecutive and in this order.
            static const char* const kLetters[3] = {" p\n", " e\n", " r\n"};
            dbgtext_PrintfAt(x, 52, "%s", kLetters[e[0] - EFFECT_PARTICLES]);
        }
    }
}

const char* TypeTitle(uint8_t type)
{
    static const char* const kTitles[5] = {"empty\n", "sprite\n", "particle\n", "embedded\n", "ring\n"};
    return type < 5 ? kTitles[type] : "\n";
}

} // namespace

// Answers the current letter and then advances, going from F back to A. A page that prints its
// cursor once a frame thus shows a changing letter.
const char* effedit_NextMarker()
{
    const char* m = kMarkers[S.cursorMarker];
    S.cursorMarker = S.cursorMarker >= 5 ? 0 : S.cursorMarker + 1;
    return m;
}

// Assigns through the reference, so the global object is overwritten in place and both editor
// sources see the fresh state.
void effedit_ResetForTesting()
{
    S = EffectEditorState{};
}

int32_t effedit_CountSlots()
{
    int32_t k = 0;
    for (const auto& e : S.buffer)
        k += e[0] != 0;
    return k;
}

// Stops at the first failed write, leaving the files before it written. A missing definition is
// skipped and does not count as a failure. The table index is the file number.
int32_t effedit_WriteAllEffects()
{
    for (int32_t i = 0; i < filesys_EffectCount && i < EFFECT_FILE_COUNT; i++) {
        int32_t n = 0;
        const uint8_t* e = filesys_EffectElements(i, &n);
        if (!e)
            continue;
        if (!WriteEffect(i, e, n))
            return 0;
    }
    return 1;
}

// Starts each filled slot on its own, sprites and embedded effects with a count of 1, so gaps
// between slots do not matter.
void effedit_TryBuffer(const int32_t point[3])
{
    for (int32_t i = 0; i < EFFEDIT_SLOTS; i++) {
        uint8_t* e = S.buffer[i];
        switch (e[0]) {
        case EFFECT_SPRITE:
        case EFFECT_EMBEDDED:
            effect_Spawn(e, 1, point, nullptr);
            break;
        case EFFECT_RING:
            effect_SpawnRings(e, point);
            break;
        case EFFECT_PARTICLES:
            // Record numbers run to 64 but the table holds 32.
            effect_EditorHook(e[1] < PARTICLE_RECORDS ? filesys_ParticleTable + e[1] * PARTICLE_RECORD_BYTES
                                                      : nullptr);
            break;
        default:
            break;
        }
    }
}

void effedit_Dispatch()
{
    CopyDefinitions();
    const int32_t* p = level_Data->player1Pos;
    const int32_t point[3] = {p[0], wrap_Add32(p[1], 256), p[2]};
    // Two readings of the same pad, each with its own history word in the state. Pages use the
    // second for buttons that act while held.
    const uint32_t pad[2] = {pad_ReadButtonsMasked(0, 0, &S.previousPressed),
                             pad_ReadButtonsMasked(0, 0xFFFFFFFFu, &S.previousHeld)};
    // Must come before the switch: the closing branch clears this bit again in the same frame.
    game_SetOptionBits(OPTION_EFFECT_EDITOR);

    const uint32_t key = host_LastKey();
    // Codes 241 to 244 give pages 1 to 4, so F3 (243) opens the particle table. A key wins over
    // the page left from the last frame.
    if (key == EDKEY_ESCAPE)
        S.page = EFFEDIT_CLOSED;
    else if (key >= EDKEY_F1 && key < EDKEY_F1 + 4)
        S.page = (int32_t)(key - EDKEY_F1) + 1;

    switch (S.page) {
    case EFFEDIT_LIST:
        S.page = effedit_EffectList(pad, point);
        break;
    case EFFEDIT_COMPONENTS:
        effedit_ComponentEditor(pad, point);
        break;
    case EFFEDIT_PARTICLES:
        effedit_ParticleTable(pad, point);
        break;
    case EFFEDIT_PROJECTILES:
        effedit_ProjectileTable(pad);
        break;
    default:
        // The quads live in the state across page changes, so closing has to release whatever the
        // strip still holds before the console resumes.
        game_ClearOptionBits(OPTION_EFFECT_EDITOR | OPTION_EFFECT_EDITOR_EXTRA);
        camera_SetMode(1);
        KillQuad(S.previewQuad);
        for (EffectQuad*& q : S.slotQuads)
            KillQuad(q);
        console_Resume();
        break;
    }
}

int32_t effedit_EffectList(const uint32_t pad[2], const int32_t point[3])
{
    // At least 1, so that with no effects loaded the selection stays at 0 instead of wrapping to
    // -1.
    const int32_t count = filesys_EffectCount > 0 ? filesys_EffectCount : 1;
    if (Pressed(EDKEY_RIGHT))
        S.selected = S.selected + 1 >= count ? 0 : S.selected + 1;
    if (Pressed(EDKEY_LEFT))
        S.selected = S.selected <= 0 ? count - 1 : S.selected - 1;
    if (S.selected >= count)
        S.selected = 0;
    // Follows the selection, so an effect opened from here is offered its own number when the
    // component page saves it.
    S.fileNumber = S.selected;
    int32_t n = 0;
    const uint8_t* e = filesys_EffectElements(S.selected, &n);
    host_Printf("\t\tshowing effect %d press sqr to edit\n", (int)S.selected);
    host_Printf("\t\tsize %d\n", (int)n);
    // Refuses a full 16-element effect before any key but left and right is read, so the user can
    // still move on to another one.
    if (n > EFFEDIT_EDITABLE) {
        host_Printf("\t\terror!!!!!\n");
        return EFFEDIT_LIST;
    }
    if (Pressed(EDKEY_CTRL_S)) {
        // The save screen writes from the buffer, not from the table, so the selected effect has
        // to be loaded first.
        LoadBuffer(S.selected);
        S.saveScreen = 1;
    }
    if (Pressed(EDKEY_CTRL_A)) {
        S.saveScreen = 0;
        effedit_WriteAllEffects();
    }
    if (S.saveScreen) {
        effedit_SaveScreen(pad, effedit_CountSlots());
        return EFFEDIT_LIST;
    }
    if (Pressed(EDKEY_RETURN)) {
        // Replaces whatever the buffer held. Reaching the component page by F2 skips this and
        // keeps the earlier edits.
        LoadBuffer(S.selected);
        return EFFEDIT_COMPONENTS;
    }
    if (Pressed(EDKEY_SPACE) && e)
        effect_Spawn(e, n, point, nullptr);
    return EFFEDIT_LIST;
}

// Shared by the list and component pages, which call it while saveScreen is set. The number wraps
// within 0 to 255. Saving and loading each close the screen.
void effedit_SaveScreen(const uint32_t*, int32_t count)
{
    host_Printf("down to save\n");
    host_Printf("up to load\n");
    host_Printf("L1R1 to change number %d\n", (int)S.fileNumber);
    if (Pressed(EDKEY_RIGHT))
        S.fileNumber = S.fileNumber >= 255 ? 0 : S.fileNumber + 1;
    if (Pressed(EDKEY_LEFT))
        S.fileNumber = S.fileNumber <= 0 ? 255 : S.fileNumber - 1;
    if (Pressed(EDKEY_DOWN)) {
        S.saveScreen = 0;
        uint8_t slots[EFFEDIT_SLOTS][EFFECT_ELEMENT_BYTES];
        // Packs the filled slots together: slots 0, 3 and 7 become elements 0, 1 and 2 of the
        // file. The buffer itself keeps its gaps, and an empty buffer writes a file holding just a
        // count of 0.
        int32_t k = 0;
        for (const auto& e : S.buffer)
            if (e[0] != 0 && k < count)
                std::memcpy(slots[k++], e, EFFECT_ELEMENT_BYTES);
        WriteEffect(S.fileNumber, slots[0], k);
    }
    if (Pressed(EDKEY_UP)) {
        S.saveScreen = 0;
        uint8_t image[LOAD_IMAGE_BYTES] = {};
        io_PrefetchStub(FileName(S.fileNumber));
        ClearBuffer();
        const uint32_t n = le_U32(image);
        // The buffer holds 16 elements whatever the image's count says.
        const uint32_t held = n > EFFEDIT_SLOTS ? EFFEDIT_SLOTS : n;
        std::memcpy(S.buffer, image + 4, held * EFFECT_ELEMENT_BYTES);
    }
}

// Handles the save screen first, then slot movement, the Ctrl commands, the slot's fields and at
// last its type. The early returns also skip the strip for that frame.
void effedit_ComponentEditor(const uint32_t pad[2], const int32_t point[3])
{
    if (S.saveScreen) {
        effedit_SaveScreen(pad, effedit_CountSlots());
        return;
    }
    if (Pressed(EDKEY_TAB)) {
        // The cursor stops at slots 0 and 15. The slot it lands on starts with its fields closed,
        // even when it could not move.
        S.slot = MoveCursor(S.slot, Shift() ? -1 : 1, EFFEDIT_SLOTS, false);
        S.editing[S.slot] = 0;
    }
    uint8_t* e = S.buffer[S.slot];
    // While Ctrl is held the buffer commands replace the rest of the page, so no field or type
    // changes underneath them.
    if (Ctrl()) {
        host_Printf("BUFFER: <v> paste\t<c> copy\t<x> clear <s> save");
        if (Pressed(EDKEY_CTRL_S)) {
            S.saveScreen = 1;
        } else if (Pressed(EDKEY_CTRL_V)) {
            // Copies the whole element, type included. Before the first copy the clipboard is
            // zero, so pasting empties the slot.
            std::memcpy(e, S.clipboard, EFFECT_ELEMENT_BYTES);
            host_Printf("paste\n");
        } else if (Pressed(EDKEY_CTRL_C)) {
            std::memcpy(S.clipboard, e, EFFECT_ELEMENT_BYTES);
            host_Printf("copy\n");
        } else if (Pressed(EDKEY_CTRL_X)) {
            std::memset(e, 0, EFFECT_ELEMENT_BYTES);
        } else {
            host_Printf("\n");
        }
        return;
    }
    host_Printf("\n\n\n\n\n\n\t\t[%2d]", (int)S.slot);
    host_Printf("%s", TypeTitle(e[0]));
    // An empty slot shares the sprite page, but editing there leaves type 0, so the slot still
    // counts as empty when saved.
    if (S.editing[S.slot]) {
        switch (e[0]) {
        case 0:
        case EFFECT_SPRITE:
            effedit_SpritePage(pad, point, S.slot);
            break;
        case EFFECT_PARTICLES:
            effedit_ParticlePage(pad, point, S.slot);
            break;
        case EFFECT_EMBEDDED:
            effedit_EmbeddedPage(pad, point, S.slot);
            break;
        case EFFECT_RING:
            effedit_RingPage(pad, point, S.slot);
            break;
        default:
            break;
        }
    }
    // Read after the field page, so a change made in the same frame is kept. Up and down change
    // the type just when the fields are closed.
    if (Pressed(EDKEY_RETURN)) {
        S.editing[S.slot] ^= 1;
        return;
    }
    if (!S.editing[S.slot]) {
        host_Printf("press <enter> to edit\n");
        host_Printf("press <ctrl-x> to clear\n");
        host_Printf("\n");
        host_Printf(" bnk\n");
        host_Printf("%4d\n", (int)e[0]);
        if (Pressed(EDKEY_UP))
            e[0] = (uint8_t)(e[0] + 1);
        if (Pressed(EDKEY_DOWN) && e[0] > 0)
            e[0] = (uint8_t)(e[0] - 1);
        // Catches a step past the last type as well as an out-of-range type that came in with a
        // loaded element. The other bytes stay and are read by the new type's layout.
        if (e[0] > EFFECT_RING)
            e[0] = EFFECT_RING;
    }
    SlotStrip();
    if (Pressed(EDKEY_SPACE))
        effedit_TryBuffer(point);
}

// Writes the first 32 records, 1088 bytes, straight from the live table that the projectile page
// edits.
int32_t effedit_SaveProjectiles()
{
    const char* path = path_Resource("project.eff", 4);
    return path && io_WriteFile(path, filesys_ProjectileTable, EFFEDIT_PROJECTILE_FILE_BYTES) ? 1 : 0;
}

int32_t effedit_LoadProjectiles()
{
    const char* path = path_Resource("project.eff", 4);
    // A longer file fills the table and no more.
    return path ? filesys_LoadFileMax(path, filesys_ProjectileTable, (int32_t)sizeof filesys_ProjectileTable) : 0;
}

void effedit_PrintProjectilePrompts()
{
    host_Printf("down to save\n");
    host_Printf("  up to load\n");
}
