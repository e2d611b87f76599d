// What is left of the older display framework under the application shell:
// the DirectX error names, the format sanitiser and the legacy device table.
#pragma once

#include <cstddef>
#include <cstdint>

// Result codes of the framework and of its device enumeration.
enum : uint32_t {
    LEGACY_E_NOTHING_ENUMERATED = 0x81000002,
    LEGACY_E_NO_USABLE_DEVICE = 0x81000003,
    LEGACY_E_NO_DEVICE_CHOSEN = 0x81000004,
    LEGACY_E_NO_DIRECTDRAW = 0x82000001,
    LEGACY_E_COOPERATIVE_LEVEL = 0x82000002,
    LEGACY_E_NO_DIRECT3D = 0x82000003,
    LEGACY_E_DEVICE = 0x82000004,
    LEGACY_E_DEPTH_BUFFER = 0x82000005,
    LEGACY_E_VIEWPORT = 0x82000007,
    LEGACY_E_PRIMARY_SURFACE = 0x82000008,
    LEGACY_E_CLIPPER = 0x82000009,
    LEGACY_E_DISPLAY_MODE = 0x8200000A,
    LEGACY_E_BACK_BUFFER = 0x8200000B,
    LEGACY_E_NOT_RELEASED = 0x8200000C,
    LEGACY_E_PALETTIZED_DISPLAY = 0x8200000E,
    LEGACY_E_NOTHING_TO_PRESENT = 0x8200000F,
    LEGACY_E_OUT_OF_VIDEO_MEMORY = 0x8876017C,
};

struct ErrorNameRow {
    int32_t code;
    const char* text;
};
// The DirectDraw and Direct3D error names, ended by a row with code 0.
extern const ErrorNameRow ErrorNameTable[];
constexpr int ERROR_NAME_ROWS = 198;  // named rows, without the end row

// The name of a code, or "?Noerror?".
const char* host_ErrorName(int32_t code);
// "file(line): err <low 15 bits> - <name>" to the debugger output; the call
// text is not printed.
void host_ErrorLine(int32_t code, const char* callText, int32_t line, const char* file);

// The letter that a sanitised format prints in place of an n conversion.
extern char host_FormatReplacement;
constexpr int SAFE_FORMAT_SIZE = 256;
// Copies at most 255 characters of the format into out (SAFE_FORMAT_SIZE
// bytes), turning every n conversion into the replacement letter, so that a
// format can never write through an argument.
void host_SanitizeFormat(const char* format, char* out);
// With no output: makes the first character of the format the replacement
// letter (only letters that print a number are taken). Otherwise sanitises
// the format and formats it into output, at most outputSize bytes.
void host_SafeFormat(char* output, size_t outputSize, const char* format, ...);

// The legacy device table: never filled, released with the device.
struct LegacyDeviceEntry {
    char name[40];
    uint32_t hardware;
    int32_t chosenMode;
    void* modes;  // malloc'd list of mode descriptions
    int32_t modeCount;
};
constexpr int LEGACY_DEVICE_MAX = 20;
extern LegacyDeviceEntry legacy_DeviceTable[LEGACY_DEVICE_MAX];
extern int32_t legacy_DeviceCount;
void legacy_ReleaseDeviceModes();
void legacy_GetDeviceTable(LegacyDeviceEntry** table, int32_t* count);

// Empty screen-area hook of the game code.
void host_SetScreenAreaStub(int32_t width, int32_t height, int32_t size);
