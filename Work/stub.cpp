/*
 * Answers the console's drawing, display and timing calls with empty bodies or a constant 0, so
 * callers run on without that hardware. The code that does work copies bytes, hands out addresses
 * in one scratch buffer and keeps the global state of a countdown, a pair table, a queue and a
 * frame counter. The countdown is armed from a preset and then runs down one step per
 * util_TimerTick call.
 */
#include "stub.h"

#include <cstring>

#include "maths.h"

TransformMatrix stub_LegacyMatrix;
uint8_t stub_Scratch[STUB_SCRATCH_SIZE];
int32_t util_LevelTimer = TIMER_OFF;
PairTable util_Pairs;
ListHeader util_Queue;
uint32_t util_FrameCounter;

void* stub_CopyBytes(void* destination, const void* source, uint32_t count)
{
    // memmove allows the two ranges to overlap; with a count of 0 neither pointer is used.
    if (count) std::memmove(destination, source, count);
    return destination;
}

uint8_t* stub_ScratchAddress(int32_t offset)
{
    if (offset < 0 || offset >= STUB_SCRATCH_SIZE) return nullptr;
    return stub_Scratch + offset;
}

// Both setters copy the whole matrix into the same place, so the later call replaces rotation and
// translation alike.
void gte_SetRotMatrix(const TransformMatrix* m) { std::memcpy(&stub_LegacyMatrix, m, sizeof stub_LegacyMatrix); }
void gte_SetTransMatrix(const TransformMatrix* m) { std::memcpy(&stub_LegacyMatrix, m, sizeof stub_LegacyMatrix); }
int32_t stub_IsBusy() { return 0; }
int32_t stub_LevelEndQuery(int32_t) { return 0; }
int32_t stub_LevelLoadedQuery() { return 0; }
int32_t stub_OpenImageFile(const char*) { return 0; }
void stub_WaitVerticalBlank(int32_t) {}
void stub_WaitGpuIdle(int32_t) {}
void stub_SetDisplayEnable(int32_t) {}
void stub_UploadImage(const void*, const void*) {}
void stub_UploadClut(const void*, int32_t, int32_t) {}
void stub_ReadVramRect(const void*, void*) {}
int32_t stub_GetClutId(int32_t, int32_t) { return 0; }
int32_t stub_GetTexturePageId(int32_t, int32_t, int32_t, int32_t) { return 0; }
void stub_AddPrimitive(void*, void*) {}
void stub_DrawPrimitive(void*) {}
void stub_ClearOrderTable(void*, int32_t) {}
void stub_DrawOrderTable(void*) {}
void stub_InitTexturedQuad(void*) {}
void stub_InitQuadPrimitive(void*) {}
void stub_SetSemiTransparent(void*, int32_t) {}
void stub_SetShadeTexture(void*, int32_t) {}
void stub_SetDisplayEnv(const void*) {}
void stub_SetDrawEnv(const void*) {}
void stub_InitDrawEnv(void*, int32_t, int32_t, int32_t, int32_t) {}
void stub_ReadImageEntry(void*) {}
void stub_ApplyLegacyRecord(void*) {}
void stub_DebugHook() {}
void stub_PauseHook() {}
void stub_FrontEndHook() {}
void stub_LevelNameHook(const char*) {}
void stub_LevelInitHook() {}
uint32_t stub_GetTimeNop() { return 0; }

void util_TimerPreset(int32_t index)
{
    static const int32_t presets[5] = {TIMER_OFF, 460800, 691200, 921600, 1382400};
    if (index < 0 || index > 4) return;
    util_LevelTimer = presets[index];
}

void util_StartupNop() {}

int32_t util_TimerTick()
{
    // Off (-1) and run out (0) both stop here, so 1 comes back once per countdown.
    if (util_LevelTimer <= 0) return 0;
    // A tick takes two frames' worth: the 30 s preset, 460800, lasts 900 ticks.
    util_LevelTimer -= 512;
    if (util_LevelTimer <= 0) {
        util_LevelTimer = 0;
        return 1;
    }
    return 0;
}

int32_t util_TimerHundredths()
{
    if (util_LevelTimer == TIMER_OFF) return -1;
    // Multiplying before dividing keeps the fraction: 7680 gives 768000 / 15360 = 50.
    return wrap_Mul32(util_LevelTimer, 100) / 15360;
}

uint32_t util_CountFrame() { return ++util_FrameCounter; }

void util_PairAdd(int32_t a, int32_t b)
{
    // A full table drops the new pair silently.
    if (util_Pairs.count < 0 || util_Pairs.count >= UTIL_PAIR_MAX) return;
    util_Pairs.pairs[util_Pairs.count][0] = a;
    util_Pairs.pairs[util_Pairs.count][1] = b;
    ++util_Pairs.count;
}

void util_PairClear() { util_Pairs.count = 0; }

void* util_QueueAppend(void* node) { return list_Append(&util_Queue, node); }
