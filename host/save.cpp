/*
 * Keeps two fixed-size records on disk, the options and the progress image. A read makes sure of
 * the folder, fills a cleared buffer and hands the result to the game code; a write goes the other
 * way and replaces the file through a temporary one. Every path is built from one cached base
 * folder, so a change of base affects the next read or write. Options pass through a little-endian
 * byte image and a range check, while the progress image is moved as plain bytes.
 */
#include "host/save.h"

#include "frontend/front.h"
#include "frontend/lang.h"
#include "game.h"
#include "le.h"
#include "wHook.h"
#include "win32/IO.h"
#include "win32/win32.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int PATH_SIZE = 256;
const char kFolder[] = "SAVEDATA0";

std::string g_base;
// Kept apart from g_base because an empty base is a valid setting; false means that SDL is asked
// at the next use.
bool g_baseSet = false;

// Finds the base on first use and keeps it until save_SetBaseFolder changes it. SDL's string
// belongs to the caller, so it is copied and freed; without one the current directory serves.
const std::string& BaseFolder()
{
    if (!g_baseSet) {
        if (char* base = SDL_GetBasePath()) {
            g_base = base;
            SDL_free(base);
        } else {
            g_base = "./";
        }
        g_baseSet = true;
    }
    return g_base;
}

// Prints errno as it stands at the call, so the failing operation must have set it, or the caller
// must, as EnsureFolder does with ENOTDIR.
void Report(const char* what, const char* path)
{
    std::fprintf(stderr, "[SAVE] %s: %s (%s)\n", what, path, std::strerror(errno));
}

// base + "SAVEDATA0" into a 256-byte buffer; false when it does not fit.
bool FolderPath(char* out)
{
    int n = std::snprintf(out, PATH_SIZE, "%s%s", BaseFolder().c_str(), kFolder);
    // snprintf returns the length it needed without the terminator, so 255 fits and 256 does not.
    return n > 0 && n < PATH_SIZE;
}

// The folder must exist before any file operation; false (and reported)
// when it cannot be made, and then nothing is read or written.
bool EnsureFolder()
{
    char folder[PATH_SIZE];
    if (!FolderPath(folder)) {
        std::fprintf(stderr, "[SAVE] save folder path is too long\n");
        return false;
    }
    std::string path = io_ResolvePath(folder);
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        errno = ENOTDIR;
        Report("save folder is not a folder", path.c_str());
        return false;
    }
    // Only a missing folder is created; another stat error, such as a denied permission, is
    // reported. mkdir makes one level, so the base folder must already exist.
    if (errno != ENOENT || mkdir(path.c_str(), 0777) != 0) {
        Report("cannot create the save folder", path.c_str());
        return false;
    }
    return true;
}

// base + "SAVEDATA0" + '\' + name, resolved for this file system.
bool FilePath(const char* name, std::string* out)
{
    char path[PATH_SIZE];
    int n = std::snprintf(path, sizeof(path), "%s%s%s%s", BaseFolder().c_str(), kFolder, "\\", name);
    if (n <= 0 || n >= PATH_SIZE) {
        std::fprintf(stderr, "[SAVE] save file path is too long\n");
        return false;
    }
    *out = io_ResolvePath(path);
    return true;
}

// Reads up to size bytes into a cleared buffer. -1 when the file does not
// open; otherwise the file's length (which may differ from size).
long ReadRecord(const char* name, void* buffer, size_t size)
{
    std::memset(buffer, 0, size);
    std::string path;
    if (!FilePath(name, &path))
        return -1;
    FILE* f = io_Fopen(path.c_str(), "rb");
    if (!f)
        return -1;
    size_t got = std::fread(buffer, 1, size, f);
    long length = (long)got;
    // A full buffer may mean a longer file, so the rest is counted in pieces. A 60-byte "Options"
    // gives 56 bytes read, 4 more counted and a length of 60.
    if (got == size) {
        char extra[64];
        size_t more;
        while ((more = std::fread(extra, 1, sizeof(extra), f)) > 0)
            length += (long)more;
    }
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        Report("read error", path.c_str());
    // A wrong length is reported but not refused. Both readers take a result of 0 or more as a
    // record, and a short file leaves zeros in the tail.
    if ((size_t)length != size)
        std::fprintf(stderr, "[SAVE] %s holds %ld bytes, not %zu\n", path.c_str(), length, size);
    return length;
}

// Through a temporary file renamed over the old one: a crash or a full disk
// leaves the old file whole.
bool WriteRecord(const char* name, const void* data, size_t size)
{
    std::string path;
    if (!FilePath(name, &path))
        return false;
    if (!io_WriteAtomic(path.c_str(), data, size)) {
        Report("cannot write", path.c_str());
        return false;
    }
    return true;
}



// A stored record's values that index tables are brought into range before
// the game applies them: a damaged file must not reach past a table.
void BringIntoRange(OptionsRecord* r)
{
    const OptionsRecord& d = save_DefaultOptions;
    if (r->stereo > 1)
        r->stereo = d.stereo;
    // The byte fields are unsigned and need only an upper bound; the 32-bit fields below are
    // signed and are tested at both ends.
    for (int p = 0; p < 2; ++p) {
        if (r->controlScheme[p] > 1)
            r->controlScheme[p] = d.controlScheme[p];
        if (r->stickInner[p] > 8)
            r->stickInner[p] = d.stickInner[p];
        if (r->stickOuter[p] > 8)
            r->stickOuter[p] = d.stickOuter[p];
    }
    if (r->hudMode > 2)
        r->hudMode = d.hudMode;
    if (r->language > 6)
        r->language = 0;
    // Tested against the current mode table, which must therefore be filled before the options are
    // read.
    if (r->displayModeIndex < 0 || r->displayModeIndex >= DisplayModeTable.count)
        r->displayModeIndex = 0;
    if (r->windowMode < 0 || r->windowMode > 2)
        r->windowMode = 0;
}

} // namespace

// constinit makes this a compile-time constant, ready before any start-up code runs. Fields not
// named here are zero, among them language, displayModeIndex and windowMode.
constinit const OptionsRecord save_DefaultOptions = [] {
    OptionsRecord d{};
    d.stereo = 1;
    d.musicOn = 1;
    d.unused7 = 1;
    d.unused9 = 1;
    d.musicVolume = 30;
    d.effectsVolume = 30;
    d.unused14 = 1;
    d.controlScheme[0] = d.controlScheme[1] = 1;
    d.effectSwitches = 4;
    d.stickInner[0] = d.stickInner[1] = 2;
    d.stickOuter[0] = d.stickOuter[1] = 8;
    d.vibration[0] = d.vibration[1] = 1;
    d.longFallRule = 1;
    d.hudMode = 1;
    d.width = 1920;
    d.height = 1080;
    d.soundSwitch = 1;
    return d;
}();

OptionsRecord save_Options;
GameSave save_GameImage;

void save_OptionsToBytes(const OptionsRecord* r, uint8_t b[OPTIONS_RECORD_SIZE])
{
    // The copy carries the single-byte fields; the six 32-bit fields are then rewritten in
    // little-endian order. A new 32-bit field needs a line here and in save_OptionsFromBytes.
    std::memcpy(b, r, OPTIONS_RECORD_SIZE);
    le_Put32(b + 0, (uint32_t)r->unused0);
    le_Put32(b + 32, (uint32_t)r->displayModeIndex);
    le_Put32(b + 36, (uint32_t)r->width);
    le_Put32(b + 40, (uint32_t)r->height);
    le_Put32(b + 44, (uint32_t)r->windowMode);
    le_Put32(b + 52, (uint32_t)r->agreementAccepted);
}

void save_OptionsFromBytes(OptionsRecord* r, const uint8_t b[OPTIONS_RECORD_SIZE])
{
    std::memcpy(r, b, OPTIONS_RECORD_SIZE);
    r->unused0 = (int32_t)le_U32(b + 0);
    r->displayModeIndex = (int32_t)le_U32(b + 32);
    r->width = (int32_t)le_U32(b + 36);
    r->height = (int32_t)le_U32(b + 40);
    r->windowMode = (int32_t)le_U32(b + 44);
    r->agreementAccepted = (int32_t)le_U32(b + 52);
}

uint8_t save_LocaleLanguage()
{
    // The position is the language number, so "fr" gives 2. The order and the limit of 6 in
    // BringIntoRange belong together.
    static const char* const kNames[7] = {"en", "de", "fr", "it", "es", "ru", "zh"};
    char name[85] = {};
    if (GetLocaleInfoA(GetUserDefaultLCID(), LOCALE_SISO639LANGNAME, name, sizeof(name)) <= 0)
        return 0;
    for (uint8_t i = 0; i < 7; ++i)
        if (std::strcmp(name, kNames[i]) == 0)
            return i;
    return 0;
}

void save_ReadOptions()
{
    if (!EnsureFolder())
        return;
    uint8_t bytes[OPTIONS_RECORD_SIZE];
    // Any file that opens counts as stored options, even a short one; the first-run path below is
    // taken when it does not open.
    if (ReadRecord("Options", bytes, sizeof(bytes)) >= 0) {
        OptionsRecord stored;
        save_OptionsFromBytes(&stored, bytes);
        BringIntoRange(&stored);
        game_ApplyOptionsRecord(&stored);
        return;
    }

    // First run: the language of the locale, the size of the display.
    OptionsRecord& o = save_Options;
    o.language = save_LocaleLanguage();
    lang_SelectLanguage(o.language);
    int32_t mode = host_FindWindowModeIndex();
    // An unusable answer falls back to mode 0, so the table must hold at least one mode.
    if (mode < 0 || mode >= DisplayModeTable.count)
        mode = 0;
    o.width = DisplayModeTable.modes[mode].width;
    o.height = DisplayModeTable.modes[mode].height;
    // Every other field from the defaults; the reserved bytes stay.
    OptionsRecord r = save_DefaultOptions;
    std::memcpy(r.reserved29, o.reserved29, sizeof(r.reserved29));
    std::memcpy(r.reserved49, o.reserved49, sizeof(r.reserved49));
    r.language = o.language;
    r.width = o.width;
    r.height = o.height;
    o = r;
    // The result is not used: the new options are live even when the file could not be written.
    save_WriteOptions(o);
    game_ResetDisplaySize();
}

int32_t save_WriteOptions(OptionsRecord record)
{
    uint8_t bytes[OPTIONS_RECORD_SIZE];
    save_OptionsToBytes(&record, bytes);
    if (!EnsureFolder())
        return 0;
    return WriteRecord("Options", bytes, sizeof(bytes)) ? 1 : 0;
}

void save_ReadGame()
{
    // Cleared before anything can fail, so without a save the image is all zeros and the game code
    // is not called.
    std::memset(&save_GameImage, 0, sizeof(save_GameImage));
    if (!EnsureFolder())
        return;
    GameSave buffer;
    if (ReadRecord("Game", buffer.bytes, sizeof(buffer.bytes)) < 0)
        return;
    save_GameImage = buffer;
    game_ApplySaveRecord();
}

int32_t save_WriteGame()
{
    // Runs before the folder check, so the image in memory is refreshed even when nothing can be
    // written.
    game_FillSaveRecord();
    GameSave copy = save_GameImage;
    if (!EnsureFolder())
        return 0;
    return WriteRecord("Game", copy.bytes, sizeof(copy.bytes)) ? 1 : 0;
}

void save_SetGameImage(const void* data)
{
    // data must point to at least 4,624 readable bytes. The image is replaced but not applied to
    // the game.
    std::memcpy(save_GameImage.bytes, data, GAME_SAVE_SIZE);
}

uint8_t* save_CopyGameImage()
{
    uint8_t* copy = (uint8_t*)std::malloc(GAME_SAVE_SIZE);
    if (copy)
        std::memcpy(copy, save_GameImage.bytes, GAME_SAVE_SIZE);
    return copy;
}

void save_CopyOptions(OptionsRecord* to, const OptionsRecord* from)
{
    std::memcpy(to, from, sizeof(OptionsRecord));
}

OptionsRecord* save_DuplicateOptions(const OptionsRecord* from)
{
    OptionsRecord* copy = (OptionsRecord*)std::malloc(sizeof(OptionsRecord));
    if (copy)
        std::memcpy(copy, from, sizeof(OptionsRecord));
    return copy;
}

void save_SetBaseFolder(const char* folder)
{
    if (!folder) {
        g_baseSet = false;
        g_base.clear();
        return;
    }
    g_base = folder;
    // "/data" becomes "/data/", which gives "/data/SAVEDATA0". An empty name gets no slash and so
    // stays relative to the current directory.
    if (!g_base.empty() && g_base.back() != '/')
        g_base += '/';
    g_baseSet = true;
}
