// Any bytes as the options file (the first 56) and the save file (the rest),
// read and applied by the game, and filled back into the progress image.
#include "game.h"
#include "host/save.h"
#include "support.h"
#include "wHook.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        save_SetBaseFolder(FuzzFolder().c_str());
        DisplayModeTable = DisplayModeList{};
        DisplayModeTable.modes[0] = {1920, 1080};
        DisplayModeTable.modes[1] = {1280, 720};
        DisplayModeTable.count = 2;
        return true;
    }();
    (void)ready;
    const size_t optionsSize = size < OPTIONS_RECORD_SIZE ? size : OPTIONS_RECORD_SIZE;
    FuzzWrite("SAVEDATA0/Options", data, optionsSize);
    FuzzWrite("SAVEDATA0/Game", data + optionsSize, size - optionsSize);

    save_Options = save_DefaultOptions;
    save_ReadOptions();
    // The record as it stands, without the reader's range checks.
    uint8_t raw[OPTIONS_RECORD_SIZE] = {};
    std::memcpy(raw, data, optionsSize);
    OptionsRecord stored;
    save_OptionsFromBytes(&stored, raw);
    game_ApplyOptionsRecord(&stored);

    save_ReadGame();
    const GameRecord& g = game_Record;
    if (g.Difficulty > 1 || g.PlayerCount != 1 || g.HudHide > 2)
        __builtin_trap();
    // Filling the image and applying it again changes nothing live.
    const GameRecord before = g;
    game_FillSaveRecord();
    game_ApplySaveRecord();
    if (std::memcmp(&before, &g, sizeof(g)) != 0)
        __builtin_trap();
    return 0;
}
