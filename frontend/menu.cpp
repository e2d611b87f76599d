// The menu-script interpreter and the navigation of scripted screens, and
// the older sequencer of animated menu boxes.
#include "frontend/menu.h"

#include "frontend/front.h"
#include "frontend/lang.h"
#include "frontend/screens.h"
#include "frontend/ui.h"
#include "game.h"
#include "host/pad.h"
#include "host/save.h"
#include "maths.h"
#include "wHook.h"

#include <cstring>

// Runs two small languages that share this table of instruction lengths, in which the opcode
// itself is counted. Menu scripts are arrays of words: front_RunScreenScript runs one per frame
// through front_RunScript and front_ScriptStep, then applies the pad presses to the cursor and the
// highlighted row. Box code is made of bytes whose characters, from '$' (36) on, index the same
// table; front_StepBox reads it to move a box and then runs the menu script of that box. Pen,
// colours, flags and item count pass between the steps in front_Menu, so instructions take effect
// in script order.
const uint8_t MenuOpcodeLength[MENU_OPCODE_COUNT] = {
    2, 1, 1, 3, 3, 1, 2, 1, 4, 5,       // 0-9
    2, 2, 2, 2, 1, 3, 1, 1, 2, 2,       // 10-19
    1, 1, 2, 1, 1, 4, 2, 2, 2, 1,       // 20-29
    2, 3, 3, 1, 2, 2, 5, 6, 2, 2,       // 30-39
    2, 2, 0, 2, 0, 0, 2, 2, 1, 1,       // 40-49
    1, 1, 2, 2, 2, 2, 2, 2, 2, 2,       // 50-59
    0, 1, 3, 3, 3, 3, 2, 2, 1, 2,       // 60-69
    2, 1, 2, 1, 2,                      // 70-74
};

MenuScriptState front_Menu{};

// Entry 10 sits behind the two rows of the story player-count screen.
const MenuPanel MenuPanelTable[MENU_PANEL_COUNT] = {
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    {157, 200, 15, 31, 400, 160, 64, 64, 96},
    {}, {}, {}, {},
};

namespace {

constexpr int32_t kNoPanel = 14;
constexpr float kFrameDepth = 0.99f;

void Report(const char* what, int32_t word, uint32_t index)
{
    host_DebugOutputf("menu script: %s %d at word %u\n", what, word, index);
}

// The cursor line: the top slot's cursor byte times 60 virtual units.
int32_t CursorLine()
{
    // Subtracting this from the pen scrolls a list so that the selected row lands on the pen's
    // line. Cursor 3 gives 180 units before scaling.
    return math_TruncF((float)front_CursorByte() * 60.0f * UiScale169);
}

// An operand pair as a point of the current anchor, negated as asked.
void PenAt(int32_t x, int32_t y, bool negX, bool negY)
{
    // Operands are read as unsigned, so -5 would become about 4.29 billion. Scripts therefore give
    // positive numbers and choose the sign by opcode: 62 negates x, 63 and 65 negate y, and 64
    // negates both.
    float px = (float)(uint32_t)x, py = (float)(uint32_t)y;
    if (negX)
        px = -px;
    if (negY)
        py = -py;
    ui_AnchorPoint169(&px, &py, front_Menu.anchor);
    front_Menu.x = math_TruncF(px);
    front_Menu.y = math_TruncF(py);
}

void NextLine()
{
    front_Menu.y += math_TruncF(front_Menu.lineHeight * UiScale169);
}

// A front-end image over the rectangle between two anchored corners.
void WindowFrame(int32_t image, float x0, float y0, float x1, float y1, int32_t anchor, uint32_t colour)
{
    ui_AnchorPoint169(&x0, &y0, anchor);
    ui_AnchorPoint169(&x1, &y1, anchor);
    const MaterialHandle m = FrontImageTable[image];
    if (!m)
        return;
    const ScreenRect r{math_TruncF(x0), math_TruncF(y0), math_TruncF(x1), math_TruncF(y1)};
    host_DrawMaterialRect(m, &r, nullptr, colour, kFrameDepth);
}

// Gives null for a number outside the table, for 14 and for an entry without width; the two panel
// opcodes then draw nothing.
const MenuPanel* Panel(int32_t n)
{
    if (n < 0 || n >= MENU_PANEL_COUNT || n == kNoPanel || MenuPanelTable[n].width == 0)
        return nullptr;
    return &MenuPanelTable[n];
}

// Runs a hint fragment; the row highlighted so far stays highlighted.
void SubScript(MenuScript script)
{
    // A fragment whose opcode 0 has a non-zero count would clear the highlighted row. Nothing else
    // is restored: front_RunScript leaves its default anchor, cursor set and text size behind,
    // unless the fragment changes them, so the calling script must set its own again.
    const int32_t* highlighted = front_Menu.highlighted;
    front_RunScript(script);
    front_Menu.highlighted = highlighted;
}

void TurnDpad(uint32_t& w)
{
    // The four directions are read before any is cleared, so a bit set below is not turned a
    // second time. Left and right become up and down, which lets a row laid out sideways use the
    // vertical cursor code.
    const uint32_t left = w & FRONT_LEFT, right = w & FRONT_RIGHT, up = w & FRONT_UP, down = w & FRONT_DOWN;
    w &= ~(FRONT_LEFT | FRONT_RIGHT | FRONT_UP | FRONT_DOWN);
    if (left)
        w |= FRONT_UP;
    if (right)
        w |= FRONT_DOWN;
    if (up)
        w |= FRONT_LEFT;
    if (down)
        w |= FRONT_RIGHT;
}

// With a scale of 2.2 the swing of 60 becomes 132, which as a signed byte would be -124; the
// limits keep it at 127.
int8_t DelayByte(float v)
{
    // A tall window would take the delay past a signed byte and reverse it.
    if (v > 127.0f)
        return 127;
    if (v < -127.0f)
        return -127;
    return (int8_t)math_TruncF(v);
}

} // namespace

// Zero means that the walk cannot go on: the opcode is either outside the table or has length 0 in
// it. The mask drops the skip bit, so a skipped instruction still has its length.
uint32_t front_InstructionLength(int32_t word)
{
    const int32_t op = word & 0x7fff;
    if (op < 0 || op >= MENU_OPCODE_COUNT)
        return 0;
    return MenuOpcodeLength[op];
}

// Returns a reference into the top slot of the screen ring. Fetch it again after a screen is
// pushed or popped.
uint8_t& front_CursorByte()
{
    const uint32_t slot = front_TopSlot();
    return front_Menu.cursorSet ? front_Ring.cursorB[slot] : front_Ring.cursorA[slot];
}

// An instruction of no length returns index unchanged, so a loop built on this must check for that
// or it will not end.
uint32_t front_NextInstruction(MenuScript script, uint32_t index)
{
    return index + front_InstructionLength(script[index]);
}

void front_TurnDpad()
{
    TurnDpad(front_Input.press[0]);
    TurnDpad(front_Input.press[1]);
}

// Carries out one instruction and returns the index of the next one, or MENU_STOP when the length
// is zero or a condition is unknown.
uint32_t front_ScriptStep(MenuScript script, uint32_t index)
{
    const int32_t* p = script + index;
    const int32_t word = p[0];
    const uint32_t length = front_InstructionLength(word);
    if (length == 0) {
        Report((word & 0x7fff) >= MENU_OPCODE_COUNT ? "unknown opcode" : "opcode of no length", word, index);
        return MENU_STOP;
    }
    const uint32_t next = index + length;
    // The length is checked first, so even a skipped instruction must have a valid opcode.
    if (word & MENU_SKIP_BIT)
        return next;
    MenuScriptState& m = front_Menu;
    switch (word & 0x7fff) {
    case 0:
        m.itemCount = (uint32_t)p[1];
        m.highlightColour = 14;
        m.plainColour = 15;
        m.skipCount = 0;
        m.altFont = 0;
        m.literal = 0;
        // A script that declares no items keeps the row highlighted earlier.
        if (p[1] != 0)
            m.highlighted = nullptr;
        break;
    case 1:
        front_TurnDpad();
        break;
    case 2:
        if (front_CurrentBox)
            m.flags = front_CurrentBox->flags;
        break;
    case 3:
        PenAt(p[1], p[2], false, false);
        break;
    case 4:
        PenAt(p[1], p[2], false, false);
        m.y -= CursorLine();
        break;
    case 5:
        if (front_CurrentBox) {
            // Box positions are fixed point with 16 fraction bits; the shift leaves whole pixels.
            m.x = front_CurrentBox->x >> 16;
            m.y = front_CurrentBox->y >> 16;
        }
        break;
    case 6:
        m.alignment = (uint32_t)p[1];
        break;
    case 7:
        m.flags |= MENU_FLAG_STOPPED;
        // This does not end the script. The remaining instructions still run, and
        // front_RunScreenScript then returns before it handles any presses.
        break;
    case 8:
    case 15:
        front_DrawItemLabel(p, nullptr);
        NextLine();
        break;
    case 9: {
        char label[256];
        front_DrawItemLabel(p, label);
        front_DrawItemValue(p, label);
        NextLine();
        break;
    }
    case 10:
        // The step is added as it stands, without the screen scale that NextLine applies.
        m.y += p[1];
        break;
    case 11:
        if (const MenuPanel* panel = Panel(p[1]))
            ui_DrawPanel(panel->spriteBase, panel->alpha, (float)panel->x, (float)panel->y, (float)panel->width,
                         (float)panel->height, panel->red, panel->green, panel->blue);
        break;
    case 12:
        m.flags |= (uint32_t)p[1];
        break;
    case 16:
        SubScript(front_ScriptPromptHints);
        break;
    case 17:
        SubScript(front_ScriptPromptHints2);
        break;
    case 18: {
        const int32_t n = p[1];
        if (n < 0 || n >= MENU_CONDITION_COUNT || !MenuConditionTable[n]) {
            Report("unknown condition", n, index);
            return MENU_STOP;
        }
        // The condition receives the instruction it guards. If it fails, that one instruction is
        // jumped over and the item count drops, so the count in opcode 0 must include conditional
        // rows. A test at word 10 guards word 12; a failed label row of length 4 continues at 16.
        if (MenuConditionTable[n](script + next))
            return next;
        const uint32_t skipped = front_InstructionLength(script[next]);
        if (skipped == 0) {
            Report("opcode of no length", script[next], next);
            return MENU_STOP;
        }
        --m.itemCount;
        ++m.skipCount;
        return next + skipped;
    }
    case 19:
        m.x = p[1];
        break;
    case 21:
        m.y -= CursorLine();
        break;
    case 22:
        m.slideMode = (uint8_t)p[1];
        break;
    case 25:
    case 26:
        front_DrawItemLabel(p, nullptr);
        break;
    case 28:
        m.playerMask = (uint8_t)p[1];
        // When player 2 alone has control, rows follow the second cursor, matching the choice made
        // in front_RunScreenScript.
        if (m.playerMask == 2)
            m.cursorSet = 1;
        break;
    case 29:
        if (front_TallyPlayer == 0) {
            m.playerMask = 1;
        } else if (front_TallyPlayer == 1) {
            m.playerMask = 2;
            m.cursorSet = 1;
        } else if (m.playerMask == 2) {
            m.cursorSet = 1;
        }
        break;
    case 30:
        // The script sprite-list table is empty: no script draws one.
        break;
    case 32:
        m.altFont = 1;
        // The second operand is tenths: 2 and 5 select 2.5.
        m.fontNumber = (float)p[1] + (float)p[2] / 10.0f;
        break;
    case 33:
        m.literal = 1;
        break;
    case 34:
        m.highlightColour = p[1];
        break;
    case 35:
        m.plainColour = p[1];
        break;
    case 61:
        SubScript(front_ScriptColourHint);
        break;
    case 62:
        PenAt(p[1], p[2], true, false);
        break;
    case 63:
        PenAt(p[1], p[2], false, true);
        break;
    case 64:
        PenAt(p[1], p[2], true, true);
        break;
    case 65:
        PenAt(p[1], p[2], false, true);
        m.y -= CursorLine();
        break;
    case 66:
        // Affects later points only; a pen already placed does not move.
        m.anchor = p[1];
        break;
    case 67:
        if (const MenuPanel* panel = Panel(p[1]))
            ui_DrawSafeAreaPanel(panel->spriteBase, panel->alpha, (float)panel->x, (float)panel->y,
                                 (float)panel->width, (float)panel->height, panel->red, panel->green, panel->blue);
        break;
    case 68:
        WindowFrame(244, -423.0f, 135.0f, 423.0f, 285.0f, 4, 0xbeffffffu);
        break;
    case 69:
        WindowFrame(237, -559.0f, (float)p[1], 559.0f, (float)(p[1] + 485), 1, 0xffffffffu);
        break;
    case 70:
        WindowFrame(238, -625.0f, (float)p[1], 625.0f, (float)(p[1] + 485), 1, 0xffffffffu);
        break;
    case 71:
        WindowFrame(236, -936.0f, -516.5f, 936.0f, 516.5f, 4, 0xffffffffu);
        break;
    case 72: {
        // The frame's width depends on the language: 600 units for English and Simplified Chinese,
        // 750 for Italian and Russian, and 650 for the others, each with its own image.
        int32_t image = 240;
        float half = 325.0f;
        if (LanguageIndex == 0 || LanguageIndex == 6) {
            image = 239;
            half = 300.0f;
        } else if (LanguageIndex == 3 || LanguageIndex == 5) {
            image = 241;
            half = 375.0f;
        }
        WindowFrame(image, -half, (float)p[1], half, (float)(p[1] + 267), 1, 0xbeffffffu);
        break;
    }
    case 73:
        WindowFrame(242, -789.0f, -494.5f, 789.0f, 493.5f, 4, 0xbeffffffu);
        break;
    case 74:
        // Text scale and line height change together, at roughly 26 to 27 units of height per unit
        // of scale, so rows neither overlap nor drift apart. Another operand leaves both as they
        // were.
        if (p[1] == 0) {
            m.textScale = 2.25f;
            m.lineHeight = 60.0f;
        } else if (p[1] == 1) {
            m.textScale = 1.75f;
            m.lineHeight = 46.0f;
        } else if (p[1] == 2) {
            m.textScale = 3.0f;
            m.lineHeight = 80.0f;
        }
        break;
    default:
        // 13, 14, 23, 24, 27, 31 and the box characters do nothing here.
        break;
    }
    return next;
}

void front_RunScript(MenuScript script)
{
    MenuScriptState& m = front_Menu;
    // These four settings start afresh on each run. Colours, item count and font choice carry over
    // from the previous script until an opcode 0 sets them.
    m.anchor = 4;
    m.cursorSet = 0;
    m.textScale = 2.25f;
    m.lineHeight = 60.0f;
    uint32_t index = 0;
    while (script[index] != MENU_END) {
        index = front_ScriptStep(script, index);
        if (index == MENU_STOP)
            break;
    }
}

// Runs one frame of a screen: the script draws first, then the presses move the cursor, change or
// confirm the highlighted row, and may close the screen.
void front_RunScreenScript(MenuScript script)
{
    MenuScriptState& m = front_Menu;
    FrontInput& in = front_Input;
    const uint16_t top = front_TopScreen();
    // Elsewhere the second pad's presses are dropped before the script sees them.
    if (top != SCREEN_CONTROLS && top != SCREEN_TALLY)
        in.press[1] = 0;
    if (top == SCREEN_ATTRACT && pad_DetectActiveDevice()) {
        front_PushScreen(SCREEN_TITLE);
        return;
    }

    m.flags = 0;
    m.playerMask = 3;
    m.slideMode = 0;
    // The delay moves towards zero from either side, and cursor keys are ignored until it gets
    // there. At scale 1 a swing of 60 shrinks by 4 a call and ends after 15 calls. The sign
    // records the direction: positive after down, negative after up.
    if (m.repeatDelay != 0) {
        const float step = 4.0f * UiScale169;
        const float v = m.repeatDelay < 0 ? (float)m.repeatDelay + step : (float)m.repeatDelay - step;
        const bool crossed = m.repeatDelay < 0 ? v >= 0.0f : v <= 0.0f;
        m.repeatDelay = crossed ? 0 : DelayByte(v);
    }

    front_RunScript(script);

    // Presses are gathered after the script because opcodes 28 and 29 choose whose pad counts, and
    // opcode 1 turns the directions.
    uint32_t presses = 0;
    if (m.playerMask & 1)
        presses |= in.press[0];
    if (m.playerMask & 2)
        presses |= in.press[1];
    const uint32_t slot = front_TopSlot();
    uint8_t& cursor = m.playerMask == 2 ? front_Ring.cursorB[slot] : front_Ring.cursorA[slot];
    if (m.flags & MENU_FLAG_STOPPED)
        return;

    int32_t sound = 0;
    if (m.repeatDelay == 0 && m.itemCount > 1) {
        const float swing = 60.0f * UiScale169;
        if (presses & FRONT_DOWN) {
            // The cursor wraps at both ends: with four items, down from 3 gives 0, and up from 0
            // gives 3.
            cursor = (uint32_t)cursor + 1 >= m.itemCount ? 0 : (uint8_t)(cursor + 1);
            sound = 2;
            if (m.slideMode)
                m.repeatDelay = DelayByte(swing);
        }
        if (presses & FRONT_UP) {
            cursor = cursor == 0 ? (uint8_t)(m.itemCount - 1) : (uint8_t)(cursor - 1);
            sound = 2;
            if (m.slideMode)
                m.repeatDelay = DelayByte(-swing);
        }
    }

    int32_t answer = 0;
    // This row was fixed while the script ran, before the cursor moved above. A frame with both
    // down and confirm therefore acts on the row just drawn, not on the new one.
    if (const int32_t* h = m.highlighted) {
        const int32_t op = h[0] & 0x7fff;
        const bool valueRow = op == 9 && h[4] >= 0 && h[4] < MENU_ITEM_COUNT;
        // Repeating items also take held directions, from both pads and whatever the player mask
        // says.
        if (valueRow && (MenuItemTable[h[4]].type & ITEM_REPEAT))
            presses |= (pad_State.held[0] | pad_State.held[1]) & (FRONT_LEFT | FRONT_RIGHT);
        if (valueRow && (presses & FRONT_LEFT))
            front_ItemStepDown(h);
        if (valueRow && (presses & FRONT_RIGHT))
            front_ItemStepUp(h);
        // Opcode 15 is a plain way back. Rows of 8, 9 and 25 carry a command in word 3, and a
        // non-zero answer closes the screen below.
        if (presses & FRONT_CONFIRM) {
            if (op == 15)
                front_PopScreen();
            else if (op == 8 || op == 9 || op == 25)
                answer = front_MenuCommand((uint32_t)h[3]);
            front_DiscardPresses();
            sound = 1;
        }
    }
    if (top == SCREEN_PAUSE && (presses & FRONT_START))
        answer = 1;
    // top still names the screen this frame began with, even if the command has changed the stack.
    const bool back = (presses & FRONT_BACK) && top != SCREEN_TITLE && top != SCREEN_LEVEL_START &&
                      top != SCREEN_RESUME_LEVEL_START;
    if (back || (answer != 0 && top != SCREEN_LEVEL_START)) {
        // Options are written before the pop, and only when one of these two screens is left in
        // game state 6.
        if (game_Record.GameState == 6 && (top == 16 || top == SCREEN_CONTROLS))
            save_WriteOptions(save_Options);
        front_PopScreen();
        sound = 1;
    }
    if (!(m.flags & MENU_FLAG_MUTED))
        front_PlayMenuSound(sound);
}

// ---------------------------------------------------------------------------
// Animated menu boxes.

MenuBox front_Boxes[MENU_BOX_COUNT]{};
int32_t front_BoxCount = 0;
// Thirty-two bits shared by the boxes to wait for one another: '5' sets a bit, '7' clears it, and
// '6' holds its box for as long as the bit is set.
uint32_t front_BoxFlags = 0;
MenuBox* front_CurrentBox = nullptr;

namespace {

// Bounds the characters read per call, so code that loops without a wait cannot hang the frame.
constexpr int32_t kReadsPerFrame = 64;

// Low byte first, with sign: 0x2C 0x01 is 300 and 0xFF 0xFF is -1.
int32_t Word16(const uint8_t* p)
{
    return (int16_t)(uint16_t)(p[0] | (p[1] << 8));
}

// Reads characters until one makes the box wait or move.
void ReadBox(MenuBox& b)
{
    for (int32_t reads = 0; reads < kReadsPerFrame && b.wait == 0; ++reads) {
        const uint8_t c = b.code[b.offset];
        // The offset does not advance, so the box stops on this character in later frames too.
        if (c < '$' || c > '<')
            return;  // the end of the code: the box rests
        const uint8_t* p = b.code + b.offset;
        const uint32_t length = MenuOpcodeLength[c];
        b.command = c;
        // The table gives ',' length 0, so the restart must be handled before the zero-length
        // test, which would leave the box resting.
        if (c == ',') {
            b.offset = 0;
            continue;
        }
        if (length == 0)
            return;
        // Moves past the instruction before running it, so that '6' can step back and ':' can set
        // a new offset.
        b.offset += length;
        switch (c) {
        case '$':
            b.x = Word16(p + 1) * 65536;
            b.y = Word16(p + 3) * 65536;
            b.vx = b.vy = 0;
            break;
        case '%': {
            // A count of zero is taken as one, which avoids dividing by zero. Going from 0 to 100
            // in 8 frames gives 819200 per frame, or 12.5 pixels.
            const int32_t n = p[5] ? p[5] : 1;
            b.vx = (Word16(p + 1) * 65536 - b.x) / n;
            b.vy = (Word16(p + 3) * 65536 - b.y) / n;
            b.wait = (uint32_t)n;
            break;
        }
        case '&':
        case '\'':
        case '(':
        case ')':
        case '+':
            // front_StepBox uses the wait as the number of frames to act: four of these characters
            // move the box one pixel a frame, while '+' just pauses. A count of zero lets reading
            // go on at once.
            b.wait = p[1];
            break;
        case '0':
            b.flags |= 1;
            break;
        case '1':
            b.flags &= ~1u;
            break;
        case '2':
            b.flags |= 2;
            // While this bit is set, front_StepBox moves the box without running its script.
            break;
        case '3':
            b.flags &= ~2u;
            break;
        case '4':
            if (p[1] < front_BoxScriptCount)
                b.script = front_BoxScripts[p[1]];
            break;
        case '5':
            front_BoxFlags |= 1u << (p[1] & 31);
            break;
        case '6':
            if (front_BoxFlags & (1u << (p[1] & 31))) {
                b.offset -= length;  // read again next frame
                return;
            }
            break;
        case '7':
            front_BoxFlags &= ~(1u << (p[1] & 31));
            break;
        case '8':
            if (front_MenuCommand(p[1]))
                front_PopScreen();
            break;
        case '9':
            front_PlayMenuSound(p[1]);
            break;
        case ':': {
            // With two players a jump to label '<' is not taken, and the code runs on.
            if (p[1] == '<' && game_Record.PlayerCount == 2)
                break;
            // Searches from the start, byte by byte, and continues just after the label. A zero
            // byte ends the search; if no label has been found by then, reading goes on after the
            // jump.
            for (uint32_t i = 0; b.code[i]; ++i)
                if (b.code[i] == ';' && b.code[i + 1] == p[1]) {
                    b.offset = i + 2;
                    break;
                }
            break;
        }
        default:
            break;  // ';' labels and the unused characters
        }
    }
}

} // namespace

// Returns the new box's index, or -1 when the array is full. The code and script pointers are
// kept, so what they refer to must outlive the box.
int32_t front_AppendBox(const uint8_t* code, MenuScript script)
{
    if (front_BoxCount >= MENU_BOX_COUNT)
        return -1;
    MenuBox& b = front_Boxes[front_BoxCount];
    b = MenuBox{};
    b.code = code;
    b.script = script;
    return front_BoxCount++;
}

// A wait read here already counts in the same call, so a move over 8 frames starts at once and
// ends with the eighth call.
void front_StepBox(MenuBox& b)
{
    if (b.wait == 0 && b.code)
        ReadBox(b);
    if (b.wait > 0) {
        switch (b.command) {
        case '%':
            b.x += b.vx;
            b.y += b.vy;
            break;
        case '&':
            b.y -= 65536;
            break;
        case '\'':
            b.y += 65536;
            break;
        case '(':
            b.x -= 65536;
            break;
        case ')':
            b.x += 65536;
            break;
        default:
            break;
        }
        --b.wait;
    }
    // front_CurrentBox is set just for this run, which lets opcodes 2 and 5 take the box's flags
    // and position. It is cleared afterwards, so those opcodes do nothing in a screen's own
    // script.
    if (!(b.flags & 2) && b.script) {
        front_CurrentBox = &b;
        front_RunScreenScript(b.script);
        front_CurrentBox = nullptr;
    }
}

void front_RunBoxes()
{
    // Boxes step in the order they were appended, so a flag set by one is seen by later boxes in
    // the same frame and by earlier ones in the next. The count is read again on each pass, so a
    // box appended meanwhile is stepped too.
    for (int32_t i = 0; i < front_BoxCount; ++i)
        front_StepBox(front_Boxes[i]);
}
