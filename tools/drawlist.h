// The debug draw list: lines, points, circles and pen moves that the
// console BASIC appends. Nothing reads it to draw it.
#pragma once

#include "heap.h"

#include <cstdint>

enum : int32_t {
    DRAWLIST_LINE = 1,
    DRAWLIST_POINT = 2,
    DRAWLIST_CIRCLE = 4,
    DRAWLIST_MOVE = 5,
};

// More entries than this are not appended, as when an allocation fails.
constexpr int32_t DRAWLIST_MAX_ENTRIES = 4096;

struct DrawListEntry {
    DrawListEntry* next;
    int32_t kind;
    // line: x1 y1 x2 y2 clut; point: x y w h clut; circle: x y r r clut;
    // move: deltaX deltaY clut.
    int32_t values[5];
};

extern ListHeader drawlist_List;
extern int32_t drawlist_Count;
// The clut of an entry whose command gives none; nothing sets it.
extern int32_t drawlist_DefaultClut;

// Console handler form (count, texts, integers, floats); only the count and
// the integers are used.
int32_t drawlist_CmdLine(int32_t argc, char** argv, int32_t* ints, float* floats);
int32_t drawlist_CmdPoint(int32_t argc, char** argv, int32_t* ints, float* floats);
int32_t drawlist_AddCircle(int32_t argc, char** argv, int32_t* ints, float* floats);
int32_t drawlist_CmdMove(int32_t argc, char** argv, int32_t* ints, float* floats);
// With no arguments clears the list; with any, prints its usage.
int32_t drawlist_CmdClear(int32_t argc, char** argv, int32_t* ints, float* floats);
void drawlist_Clear();
void drawlist_Init();
void drawlist_Stub();
