// Menu rows: labels, the values of menu items, stepping and changing them,
// the audio screen's gauges and the interface sounds.
#include "frontend/menu.h"

#include "frontend/front.h"
#include "frontend/lang.h"
#include "frontend/screens.h"
#include "frontend/ui.h"
#include "game.h"
#include "host/dbgtext.h"
#include "host/movie.h"
#include "host/pad.h"
#include "host/save.h"
#include "host/sound.h"
#include "maths.h"
#include "wHook.h"

#include <cstdio>
#include <cstring>

// Draws menu rows and edits the values behind them. A row instruction holds its row in word 1, its
// text number in word 2 and, where a value belongs to it, a MenuItemTable index in word 4.
// front_DrawItemLabel either prints the label or writes it to a buffer, leaving the closing marker
// to front_DrawItemValue, which appends the value. Stepping reads the value through the item's
// pointer, keeps it in the item's range, stores it and then calls front_ItemChanged, whose cases
// therefore see the new setting. Position, colours and highlight come from the shared front_Menu
// state.
const char* const MenuSoundNames[MENU_SOUND_COUNT] = {
    nullptr,    "xkshscrl", "xopt_sel", "xkshscrl", "xkshsel",  "xlvbrows",
    "xlvselct", "xsecret",  "xsavload", "xlocklvl", "xpointbp",
};

namespace {

// As a row's text number it means no label; as the start of a text list it means no strings.
constexpr int32_t kNoText = 2;
constexpr int32_t kResolutionLabel = 445;
constexpr int32_t kSecretBitItem = 42;

// Returns null for a number outside the table and for an empty entry, so callers have to test the
// result before printing.
const char* Text(int32_t n)
{
    if (n < 0 || n >= TEXT_TABLE_SIZE || !TextTable[n])
        return nullptr;
    return TextTable[n];
}

// With the keyboard as the input device the hints name keys, not buttons.
int32_t KeyboardWording(int32_t n)
{
    if (!pad_UsingKeyboard())
        return n;
    // Numbers without a keyboard wording pass through, so any label may be sent here. The prompt
    // hints use 239 and 241, which become 476 and 475.
    switch (n) {
    case 239: return 476;
    case 240: return 474;
    case 241: return 475;
    case 221: return 477;
    default: return n;
    }
}

bool Highlighted(const int32_t* instruction)
{
    // Rows are numbered before skipping: with skipCount 1, row 4 is highlighted when the cursor is
    // at 3. The 64-bit subtraction cannot overflow.
    return (int64_t)instruction[1] - (int64_t)front_Menu.skipCount == (int64_t)front_CursorByte();
}

// Reads word 4, so the instruction must be at least five words long. Returns null for a number
// outside the table, and then leaves index unwritten.
MenuItem* ItemOf(const int32_t* instruction, int32_t* index = nullptr)
{
    const int32_t n = instruction[4];
    if (n < 0 || n >= MENU_ITEM_COUNT)
        return nullptr;
    if (index)
        *index = n;
    return &MenuItemTable[n];
}

// Classes 0 and 1 are bytes, 2 and 3 are 16-bit words, 4 to 6 are 32-bit words; from 7 on the
// variable is neither read nor written.
uint32_t WidthClass(const MenuItem* item)
{
    return item->type & ITEM_WIDTH_MASK;
}

// The string of a text-list item at value v; null when there is none.
const char* ListText(const MenuItem* item, uint32_t v)
{
    const uint16_t list = item->textList;
    if (list & ITEM_LIST_IN_ENTRY) {
        const int32_t entry = list & 0x7fff;
        // Entries other than 0 and 1 get size 0, so the bounds test below rejects them for every
        // v.
        const uint32_t size = entry == 0 ? LANG_CHARACTER_NAMES : entry == 1 ? LANG_LEVEL_NAMES : 0;
        if (v >= size || !TextTable[entry])
            return nullptr;
        // Here the table entry is not a string but an array of string pointers, hence the cast.
        return reinterpret_cast<const char* const*>(TextTable[entry])[v];
    }
    if (list == kNoText)
        return nullptr;
    // Consecutive texts serve consecutive values: list 277 with v 1 gives text 278. The bound is
    // tested unsigned, before the cast, so a large sum cannot turn into a negative index.
    const uint32_t n = list + v;
    return n < (uint32_t)TEXT_TABLE_SIZE ? Text((int32_t)n) : nullptr;
}

void Print(int32_t colour, int32_t x, int32_t y, int32_t font, const char* format, const char* a, const char* b)
{
    const MenuScriptState& m = front_Menu;
    // A negative front_TallyTextDepth means no depth is set; zero already counts as a depth.
    if (front_TallyTextDepth >= 0.0f)
        ui_PrintScaled169Ex(colour, 255, m.alignment, x, y, m.textScale, font, front_TallyTextDepth, format, a, b);
    else
        ui_PrintScaled169(colour, 255, m.alignment, x, y, m.textScale, font, format, a, b);
}

void PrintValue(int32_t colour, const char* format, const char* a, const char* b)
{
    const MenuScriptState& m = front_Menu;
    ui_PrintScaled169(colour, 255, m.alignment, m.x, m.y, m.textScale, 0, format, a, b);
}

} // namespace

// With out null the label is printed; otherwise it is only written to out, which must hold 256
// characters. In both forms a highlighted row is also recorded in front_Menu.
void front_DrawItemLabel(const int32_t* instruction, char* out)
{
    MenuScriptState& m = front_Menu;
    const int32_t op = instruction[0] & 0x7fff;
    const bool hl = Highlighted(instruction);
    int32_t colour = m.plainColour;
    if (hl) {
        // While the menu is stopped or repeatDelay runs, the row keeps the plain colour, but it
        // still gets its markers, which depend on hl alone.
        if (!(m.flags & MENU_FLAG_STOPPED) && m.repeatDelay == 0)
            colour = m.highlightColour;
        if (m.itemCount != 0)
            m.highlighted = instruction;
    }
    const char* text = nullptr;
    if (op == 25 || op == 26) {
        text = m.customText;
        if (op == 25 && (m.flags & MENU_FLAG_CUSTOM_GREY) && !(m.flags & MENU_FLAG_STOPPED) && colour == 11)
            colour = 12;
    } else if (instruction[2] != kNoText) {
        text = Text(KeyboardWording(instruction[2]));
    }
    if (!text) {
        // An empty string lets the caller still use out as the prefix of a value.
        if (out)
            out[0] = '\0';
        return;
    }
    if (out) {
        // No closing marker yet: the value follows, so "> Name " and "On <" join into "> Name On
        // <".
        std::snprintf(out, 256, hl ? "> %s " : "%s ", text);
        return;
    }
    const int32_t y = m.y + (m.slideMode == 1 ? m.repeatDelay : 0);
    // Labels are never read as formats.
    Print(colour, m.x, y, m.altFont ? 1 : 0, hl ? "> %s%s <" : "%s%s", text, "");
}

void front_DrawItemValue(const int32_t* instruction, const char* label)
{
    const MenuScriptState& m = front_Menu;
    int32_t index = 0;
    MenuItem* item = ItemOf(instruction, &index);
    if (!item)
        return;
    const bool hl = Highlighted(instruction);
    const int32_t colour = hl ? m.highlightColour : m.plainColour;
    const uint32_t v = front_ItemGetValue(item);
    // Tested before the hidden flag, so a text-list item is drawn even if it also carries
    // ITEM_HIDDEN.
    if (item->type & ITEM_TEXT_LIST) {
        const char* s = ListText(item, v);
        if (!s)
            return;
        char value[256];
        std::snprintf(value, sizeof value, hl ? "%s <" : "%s", s);
        PrintValue(colour, "%s%s", label, value);
        return;
    }
    if (item->type & ITEM_HIDDEN)
        return;
    if (index == ITEM_RESOLUTION) {
        // With no display modes there is no resolution to show.
        const int32_t count = DisplayModeTable.count;
        // The table's maximum is refreshed on each draw, because stepping wraps by it: five modes
        // give maximum 4.
        item->maximum = count > 0 ? (uint32_t)(count - 1) : 0;
        if (count <= 0) {
            front_ItemSetValue(item, 0, index);
            return;
        }
        if (v >= (uint32_t)count)
            return;
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", DisplayModeTable.modes[v].width, DisplayModeTable.modes[v].height);
        const char* name = Text(kResolutionLabel);
        // The label argument is not used here, so the opening marker has to be added along with
        // the closing one.
        PrintValue(colour, hl ? "> %s %s <" : "%s %s", name ? name : "", size);
        return;
    }
    // Plain numbers only: any type bit within 0xef00 rules this branch out, while bit 0x1000 is
    // not looked at.
    if ((item->type & 0xef00) == 0) {
        char value[16];
        std::snprintf(value, sizeof value, "%d", (int32_t)v);
        PrintValue(colour, "%s%s", label, value);
        if (index == kSecretBitItem) {
            // Eight bytes make sixteen hex digits plus the terminator. Each snprintf writes its
            // own terminator, which the next pair overwrites.
            char bits[17];
            for (int32_t i = 0; i < 8; ++i)
                std::snprintf(bits + 2 * i, 3, "%02x", SecretBits[i]);
            ui_PrintScaled169(colour, 255, 0, (int32_t)((uint32_t)save_Options.width / 2), m.y, m.textScale, 0,
                              "%s", bits);
        }
        return;
    }
    if (item->type & ITEM_LABEL_ONLY)
        PrintValue(colour, "%s%s", label, "");
}

uint32_t front_ItemGetValue(const MenuItem* item)
{
    const uint32_t c = WidthClass(item);
    if (!item->variable || c >= 7)
        return 0;
    if (c <= 1)
        return *static_cast<const uint8_t*>(item->variable);
    if (c <= 3)
        return *static_cast<const uint16_t*>(item->variable);
    return *static_cast<const uint32_t*>(item->variable);
}

// Returns 0 only when the player's lock bit refuses the change. An item without a variable stores
// nothing yet returns 1, so front_ItemChanged still runs for it. The value is cut to the item's
// width and not checked against its range.
int32_t front_ItemSetValue(const MenuItem* item, uint32_t value, int32_t index)
{
    if ((index == 2 && (front_PlayerLock & 1)) || (index == 3 && (front_PlayerLock & 2)))
        return 0;
    const uint32_t c = WidthClass(item);
    if (!item->variable || c >= 7)
        return 1;
    if (c <= 1)
        *static_cast<uint8_t*>(item->variable) = (uint8_t)value;
    else if (c <= 3)
        *static_cast<uint16_t*>(item->variable) = (uint16_t)value;
    else
        *static_cast<uint32_t*>(item->variable) = value;
    return 1;
}

void front_ItemStepUp(const int32_t* instruction)
{
    int32_t index = 0;
    const MenuItem* item = ItemOf(instruction, &index);
    if (!item)
        return;
    uint32_t v = front_ItemGetValue(item) + item->step;
    // Wrapping goes to the minimum and drops any excess: with range 1 to 14, 14 steps to 1. A
    // no-wrap volume at 75 with step 3 stays at 75.
    if (v > item->maximum) {
        if (item->type & ITEM_NO_WRAP)
            return;
        v = item->minimum;
    }
    if (front_ItemSetValue(item, v, index))
        front_ItemChanged(instruction, v, 0);
}

void front_ItemStepDown(const int32_t* instruction)
{
    int32_t index = 0;
    const MenuItem* item = ItemOf(instruction, &index);
    if (!item)
        return;
    const uint32_t value = front_ItemGetValue(item);
    uint32_t v;
    // Compared before subtracting, since the unsigned difference would otherwise wrap to a huge
    // number.
    if (value < item->step) {
        if (item->type & ITEM_NO_WRAP)
            return;
        // With maximum 22 and step 1, value 0 becomes 0 + 22 + 1 - 1 = 22.
        v = value + item->maximum + 1 - item->step;
    } else {
        v = value - item->step;
    }
    // Catches ranges that do not start at 0: with range 1 to 29, 1 steps to 0 and from there to
    // 29.
    if (v < item->minimum)
        v = item->maximum;
    if (front_ItemSetValue(item, v, index))
        front_ItemChanged(instruction, v, 1);
}

// The case numbers are positions in MenuItemTable, so inserting or moving an item there means
// renumbering here. Direction is 0 for a step up and 1 for a step down.
void front_ItemChanged(const int32_t* instruction, uint32_t value, int32_t direction)
{
    GameRecord& g = game_Record;
    OptionsRecord& o = save_Options;
    const int32_t index = instruction[4];
    switch (index) {
    case 1:
        front_SetPlayerCount(g.PlayerCount);
        break;
    case 2:
    case 3: {
        const int32_t p = index - 2;
        front_CycleCharacter(p);
        front_RosterPrevious[p] = front_RosterPosition[p];
        front_PlayMenuSound(3);
        break;
    }
    case 8:
        front_SkipLockedBonusLevel((int32_t)value, direction);
        front_PlayMenuSound(5);
        break;
    case 14:
    case 15: {
        const int32_t p = index - 14;
        front_PlayMenuSound(2);
        // The setting is already stored, so the pad shakes only when vibration has just been left
        // on.
        if (o.vibration[p])
            pad_StartVibration(p, 7);
        break;
    }
    case 16:
    case 17:
    case 18:
    case 19:
    case 26:
    case 27:
        // Keeps inner at or below outer for both players: inner 5 with outer 3 becomes 3,
        // whichever of the two was changed.
        for (int32_t p = 0; p < 2; ++p)
            if (o.stickInner[p] > o.stickOuter[p])
                o.stickInner[p] = o.stickOuter[p];
        front_PlayMenuSound(2);
        break;
    case 20:
    case 23:
    case 24:
    case 69:
    case 72:
    case 73:
        front_PlayMenuSound(2);
        break;
    case 21:
        front_PlayMenuSound(2);
        g.MusicLevel = (uint8_t)(2 * o.musicVolume);
        // The music is started again after the reopen: the level's track during play if the level
        // has one, otherwise the front end's. A paused game has its track paused again at once.
        sound_ReopenAudio(o.stereo + 1);
        if (o.musicOn) {
            if (g.GameState == 6 && g.ActiveLevelId < GAME_MUSIC_LEVELS) {
                sound_PlayMusicTrack(LevelMusicTable[g.ActiveLevelId], 2 * o.musicVolume, 1);
                if (g.OptionBits & OPTION_PAUSED)
                    sound_PauseMusic();
            } else {
                front_PlayMusic(1, 1);
            }
        }
        break;
    case 22:
        // The option runs from 0 to 75 and the level is twice that, so the largest result, 150,
        // fits the byte.
        g.MusicLevel = (uint8_t)(2 * o.musicVolume);
        front_PlayMenuSound(2);
        break;
    case 49:
        front_BuildMoveList(front_MenuVars.moveListPlayer);
        break;
    case 55:
        if (front_MenuVars.ultimateSabre)
            game_SetOptionBits(OPTION_ULTIMATE_SABRE);
        else
            game_ClearOptionBits(OPTION_ULTIMATE_SABRE);
        break;
    case 71:
        front_PlayMenuSound(2);
        lang_SelectLanguage(o.language);
        break;
    default:
        break;
    }
}

void front_PlayMenuSound(int32_t n)
{
    // Entry 0 of the name table is null, so valid numbers start at 1; others are silently ignored.
    if (n < 1 || n >= MENU_SOUND_COUNT)
        return;
    sound_PlayMenu(nullptr, 0, MenuSoundNames[n], 8);
}

void front_DrawGauge(float sx, float sy, int32_t x, int32_t y, float value, float maximum)
{
    float x0 = (float)x, y0 = (float)y;
    float x1 = (float)x + 967.0f * sx, y1 = (float)y + 135.0f * sy;
    ui_AnchorPoint169(&x0, &y0, 0);
    ui_AnchorPoint169(&x1, &y1, 0);
    // A zero maximum shows an empty gauge instead of dividing by zero.
    const float r = maximum != 0.0f ? value / maximum : 0.0f;
    const float S = UiScale169;
    if (MaterialHandle fill = FrontImageTable[166]) {
        const ScreenRect dst{math_TruncF(x0), math_TruncF(y0), math_TruncF(x0 + 967.0f * r * sx * S), math_TruncF(y1)};
        // The source is cut by the same ratio as the destination, so the fill is revealed rather
        // than squeezed: at one half it spans 200 to 502.
        const ScreenRect src{200, 0, 200 + math_TruncF(605.0f * r), 135};
        host_DrawMaterialRect(fill, &dst, &src, 0xffffffffu, 0.002f);
    }
    const ScreenRect plate{math_TruncF(x0 - 19.0f * sx * S), math_TruncF(y0 - 9.0f * sy * S),
                           math_TruncF(x1 + 17.0f * sx * S), math_TruncF(y1 + 6.0f * sy * S)};
    // Drawn after the fill but with the larger last argument, 0.003 against 0.002, while the frame
    // has 0.001; keep these three in that order.
    if (MaterialHandle back = FrontImageTable[168])
        host_DrawMaterialRect(back, &plate, nullptr, 0xffffffffu, 0.003f);
    if (MaterialHandle frame = FrontImageTable[167])
        host_DrawMaterialRect(frame, &plate, nullptr, 0xffffffffu, 0.001f);
}

void front_DrawGaugeRects(int32_t x, int32_t y, int32_t width, int32_t height, int32_t value, int32_t maximum)
{
    // The product is taken in 64 bits so it cannot overflow. Width 200, value 30 and maximum 75
    // give 80; the last rectangle covers the other 120.
    const int32_t fill = maximum > 0 ? (int32_t)((int64_t)width * value / maximum) : 0;
    dbgtext_DrawRect((float)(x - 1), (float)(y - 1), (float)(width + 2), (float)(height + 2), UiColourTable[9]);
    dbgtext_DrawRect((float)x, (float)y, (float)fill, (float)height, UiColourTable[13]);
    dbgtext_DrawRect((float)(x + fill), (float)y, (float)(width - fill), (float)height, UiColourTable[10]);
}

// Any one bit of from is enough to clear all of from and set all of to: from 0x30 and to 0x40 turn
// 0x11 into 0x41. Words without such a bit stay as they are.
void front_ConvertPresses(uint32_t from, uint32_t to)
{
    for (uint32_t& w : front_Input.press)
        if (w & from)
            w = (w & ~from) | to;
}

void front_TriggerMovie(int32_t n)
{
    host_Printf("Trigger Movie\n");
    movie_PlayByIndex(n, 0);
}
