/*
 * Turns console commands into entries of a bounded draw list. The drawing handlers choose a form
 * by argument count and pass the integer values to Append, which allocates an entry and links it
 * into drawlist_List. drawlist_Count tracks the list's length, so the two must change together.
 * drawlist_Init has to run before the first append.
 */
#include "tools/drawlist.h"

#include "console.h"

#include <cstdlib>

ListHeader drawlist_List;
int32_t drawlist_Count = 0;
// Copied into the entry when a command omits the clut, so a later change leaves queued entries as
// they were.
int32_t drawlist_DefaultClut = 0;

namespace {

// At the cap, or when malloc fails, the request is dropped silently and the handlers still return
// 0.
void Append(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d = 0, int32_t e = 0)
{
    if (drawlist_Count >= DRAWLIST_MAX_ENTRIES)
        return;
    DrawListEntry* entry = (DrawListEntry*)std::malloc(sizeof(DrawListEntry));
    if (!entry)
        return;
    *entry = {nullptr, kind, {a, b, c, d, e}};
    list_Append(&drawlist_List, entry);
    drawlist_Count++;
}

} // namespace

int32_t drawlist_CmdLine(int32_t argc, char**, int32_t* v, float*)
{
    if (argc == 4) {
        Append(DRAWLIST_LINE, v[0], v[1], v[2], v[3], drawlist_DefaultClut);
    } else if (argc == 5) {
        Append(DRAWLIST_LINE, v[0], v[1], v[2], v[3], v[4]);
    } else {
        console_Print("line x1 y1 x2 y2 clut\n");
        console_Print("line x1 y1 x2 y2\n");
    }
    return 0;
}

int32_t drawlist_CmdPoint(int32_t argc, char**, int32_t* v, float*)
{
    switch (argc) {
    case 2: Append(DRAWLIST_POINT, v[0], v[1], 1, 1, drawlist_DefaultClut); break;
    // The third value is the clut, not a width: 10 20 5 stores 10, 20, 1, 1, 5.
    case 3: Append(DRAWLIST_POINT, v[0], v[1], 1, 1, v[2]); break;
    case 4: Append(DRAWLIST_POINT, v[0], v[1], v[2], v[3], drawlist_DefaultClut); break;
    case 5: Append(DRAWLIST_POINT, v[0], v[1], v[2], v[3], v[4]); break;
    default:
        console_Print("point x1 y1 w h clut\n");
        console_Print("point x1 y1 w h\n");
        console_Print("point x1 y1 clut\n");
        console_Print("point x1 y1\n");
        break;
    }
    return 0;
}

// The third value fills two slots: 10 20 8 stores 10, 20, 8, 8 and the default clut. Other counts
// add and print nothing.
int32_t drawlist_AddCircle(int32_t argc, char**, int32_t* v, float*)
{
    if (argc == 3)
        Append(DRAWLIST_CIRCLE, v[0], v[1], v[2], v[2], drawlist_DefaultClut);
    else if (argc == 4)
        Append(DRAWLIST_CIRCLE, v[0], v[1], v[2], v[2], v[3]);
    return 0;
}

int32_t drawlist_CmdMove(int32_t argc, char**, int32_t* v, float*)
{
    if (argc == 2) {
        // Here the clut goes in the third slot, not the fifth; the last two stay 0.
        Append(DRAWLIST_MOVE, v[0], v[1], drawlist_DefaultClut);
    } else if (argc == 3) {
        Append(DRAWLIST_MOVE, v[0], v[1], v[2]);
    } else {
        console_Print("move deltaX deltaY clut\n");
        console_Print("move deltaX deltaY\n");
    }
    return 0;
}

int32_t drawlist_CmdClear(int32_t argc, char**, int32_t*, float*)
{
    if (argc == 0)
        drawlist_Clear();
    else
        console_Print("scls: clears the draw list\n");
    return 0;
}

// Pops each entry before freeing it, so the list never links to freed memory.
void drawlist_Clear()
{
    while (void* entry = list_PopFront(&drawlist_List))
        std::free(entry);
    drawlist_Count = 0;
}

// Frees nothing, so a list that still holds entries needs drawlist_Clear first.
void drawlist_Init()
{
    list_Init(&drawlist_List);
    drawlist_Count = 0;
}

void drawlist_Stub() {}
