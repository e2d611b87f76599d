// The console-system services that the game code still calls. Drawing and
// timing are done by the platform layer, so these routines do nothing,
// answer 0 or do a trivial job. Beside them: the level countdown timer and
// a few small tables that nothing reads.
#pragma once

#include <cstdint>

#include "heap.h"
#include "types.h"

// Written by gte_SetRotMatrix and gte_SetTransMatrix; nothing reads it.
extern TransformMatrix stub_LegacyMatrix;
// Stands in for the console's fast scratch memory.
constexpr int32_t STUB_SCRATCH_SIZE = 1024;
extern uint8_t stub_Scratch[STUB_SCRATCH_SIZE];

void* stub_CopyBytes(void* destination, const void* source, uint32_t count);
// Null for an offset outside the scratch area.
uint8_t* stub_ScratchAddress(int32_t offset);
void gte_SetRotMatrix(const TransformMatrix* m);
void gte_SetTransMatrix(const TransformMatrix* m);
int32_t stub_IsBusy();
int32_t stub_LevelEndQuery(int32_t levelId);
int32_t stub_LevelLoadedQuery();
int32_t stub_OpenImageFile(const char* name);
void stub_WaitVerticalBlank(int32_t count);
void stub_WaitGpuIdle(int32_t mode);
void stub_SetDisplayEnable(int32_t flag);
void stub_UploadImage(const void* rect, const void* pixels);
void stub_UploadClut(const void* clut, int32_t x, int32_t y);
void stub_ReadVramRect(const void* rect, void* pixels);
int32_t stub_GetClutId(int32_t x, int32_t y);
int32_t stub_GetTexturePageId(int32_t mode, int32_t blend, int32_t x, int32_t y);
void stub_AddPrimitive(void* table, void* primitive);
void stub_DrawPrimitive(void* primitive);
void stub_ClearOrderTable(void* table, int32_t count);
void stub_DrawOrderTable(void* table);
void stub_InitTexturedQuad(void* primitive);
void stub_InitQuadPrimitive(void* primitive);
void stub_SetSemiTransparent(void* primitive, int32_t flag);
void stub_SetShadeTexture(void* primitive, int32_t flag);
void stub_SetDisplayEnv(const void* env);
void stub_SetDrawEnv(const void* env);
void stub_InitDrawEnv(void* env, int32_t x, int32_t y, int32_t w, int32_t h);
void stub_ReadImageEntry(void* entry);
void stub_ApplyLegacyRecord(void* record);
void stub_DebugHook();
void stub_PauseHook();
void stub_FrontEndHook();
void stub_LevelNameHook(const char* shortName);
void stub_LevelInitHook();
// The shell's time-source hook; answers 0.
uint32_t stub_GetTimeNop();

// Level countdown in 1/15,360 s (256 per frame); -1 is off.
constexpr int32_t TIMER_OFF = -1;
extern int32_t util_LevelTimer;
constexpr int32_t UTIL_PAIR_MAX = 128;
struct PairTable {
    int32_t pairs[UTIL_PAIR_MAX][2];
    int32_t count;
};
extern PairTable util_Pairs;
extern ListHeader util_Queue;
extern uint32_t util_FrameCounter;

// 0..4: off, 30, 45, 60, 90 s; anything else changes nothing.
void util_TimerPreset(int32_t index);
void util_StartupNop();
// 1 once, on the tick that runs the countdown out.
int32_t util_TimerTick();
int32_t util_TimerHundredths();
uint32_t util_CountFrame();
void util_PairAdd(int32_t a, int32_t b);
void util_PairClear();
void* util_QueueAppend(void* node);
