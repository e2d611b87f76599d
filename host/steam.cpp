// The game's Steam services over the Steamworks interfaces.
#include "host/steam.h"

#include "frontend/front.h"
#include "game.h"
#include "wHook.h"

#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------------------
// The achievement table. The statistics names are the trophy ids.

#define T(n, digits) {n, "QVK_Trophy_" digits, "QVK_Trophy_" digits, "", 0, 0}
// Rows are in trophy order, so the row index is the trophy number minus one: trophy 1 sits at
// index 0 and trophy 43 at index 42. Name and description start empty and the flag at 0 until
// CSteamAchievements::RequestStats fills them in.
SteamAchievementEntry steam_AchievementTable[STEAM_ACHIEVEMENT_COUNT] = {
    T(1, "001"), T(2, "002"), T(3, "003"),
    T(4, "004"), T(5, "005"), T(6, "006"),
    T(7, "007"), T(8, "008"), T(9, "009"),
    T(10, "010"), T(11, "011"), T(12, "012"),
    T(13, "013"), T(14, "014"), T(15, "015"),
    T(16, "016"), T(17, "017"), T(18, "018"),
    T(19, "019"), T(20, "020"), T(21, "021"),
    T(22, "022"), T(23, "023"), T(24, "024"),
    T(25, "025"), T(26, "026"), T(27, "027"),
    T(28, "028"), T(29, "029"), T(30, "030"),
    T(31, "031"), T(32, "032"), T(33, "033"),
    T(34, "034"), T(35, "035"), T(36, "036"),
    T(37, "037"), T(38, "038"), T(39, "039"),
    T(40, "040"), T(41, "041"), T(42, "042"),
    T(43, "043"),
};
#undef T

CSteamAchievements* steam_Achievements;
CSteamGameManager* steam_GameManager;
SteamRichPresence* steam_Presence;
// A nonzero value makes the next steam_FrameUpdate read the controller types again, which then
// clears it.
uint32_t steam_InputRequery;

namespace {

const char kCompletionTrophy[] = "QVK_Trophy_001";
int32_t gTrophyCounters[STEAM_TROPHY_COUNTERS];

} // namespace

// ---------------------------------------------------------------------------
// Achievements.

CSteamAchievements::CSteamAchievements(SteamAchievementEntry* table, int32_t count)
    : table_(table),
      count_(table ? count : 0),
      statsReceived_(this, &CSteamAchievements::RequestStats),
      statsStored_(this, &CSteamAchievements::StatsStored),
      achievementStored_(this, &CSteamAchievements::OnAchievementStored)
{
    // The app id is kept so that RequestStats can tell this game's replies from another's. It is 0
    // when Steam is not running.
    ISteamUtils* utils = SteamUtils();
    appId_ = utils ? utils->GetAppID() : 0;
    ISteamUserStats* stats = SteamUserStats();
    ISteamUser* user = SteamUser();
    // The request returns at once; its answer arrives later in RequestStats, when callbacks are
    // run.
    if (stats && user && user->BLoggedOn())
        stats->RequestCurrentStats();
    if (!stats)
        return;
    const uint32_t n = stats->GetNumAchievements();
    for (uint32_t i = 0; i < n; ++i) {
        const char* name = stats->GetAchievementName(i);
        bool achieved = false;
        if (name && stats->GetAchievement(name, &achieved))
            achieved_[name] = achieved;
    }
}

// Runs from the callback pump when Steam answers a stats request. It copies Steam's state into
// both the table, which IsAchieved reads, and achieved_, which the completion rule reads.
void CSteamAchievements::RequestStats(UserStatsReceived_t* data)
{
    // A reply for another game or a failed one changes nothing, so initialised_ stays as it was.
    if (!data || data->m_nGameID != appId_ || data->m_eResult != k_EResultOK)
        return;
    ISteamUserStats* stats = SteamUserStats();
    if (!stats)
        return;
    // SetAchievement refuses to work until this is set, so unlocks before the first good reply
    // return 0.
    initialised_ = true;
    for (int32_t i = 0; i < count_; ++i) {
        SteamAchievementEntry& e = table_[i];
        bool achieved = false;
        if (stats->GetAchievement(e.apiName, &achieved)) {
            e.achieved = achieved ? 1 : 0;
            // The completion rule must see every achievement of the table,
            // not only those whose state was known when the object was made.
            achieved_[e.apiName] = achieved;
        }
        // Texts longer than the table's fields are cut to fit and stay terminated.
        std::snprintf(e.name, sizeof(e.name), "%s", stats->GetAchievementDisplayAttribute(e.apiName, "name"));
        std::snprintf(e.description, sizeof(e.description), "%s",
                      stats->GetAchievementDisplayAttribute(e.apiName, "desc"));
    }
}

// The upload's outcome is dropped: SetAchievement has already returned whether the store request
// was accepted.
void CSteamAchievements::StatsStored(UserStatsStored_t*) {}

void CSteamAchievements::OnAchievementStored(UserAchievementStored_t*) {}

// The completion trophy is skipped because it would otherwise wait on itself. An empty map counts
// as all achieved.
bool CSteamAchievements::AllOthersAchieved() const
{
    for (const auto& [name, achieved] : achieved_)
        if (name != kCompletionTrophy && !achieved)
            return false;
    return true;
}

// Returns 1 when Steam accepts the request to store, which is before the upload has finished.
uint8_t CSteamAchievements::SetAchievement(const char* name)
{
    ISteamUserStats* stats = SteamUserStats();
    if (!initialised_ || !stats || !name)
        return 0;
    stats->SetAchievement(name);
    // Recorded before the completion check so that the present unlock counts. If 41 of the 42
    // others were done, unlocking the last one also sets the completion trophy, and the single
    // StoreStats below sends both.
    achieved_[name] = true;
    if (AllOthersAchieved())
        stats->SetAchievement(kCompletionTrophy);
    return stats->StoreStats() ? 1 : 0;
}

// Takes a table index, not a trophy number, and answers from the flag RequestStats last copied; an
// index outside the table reads as not achieved.
uint8_t CSteamAchievements::IsAchieved(int32_t index) const
{
    if (index < 0 || index >= count_)
        return 0;
    return table_[index].achieved;
}

// ---------------------------------------------------------------------------
// The overlay.

CSteamGameManager::CSteamGameManager() : overlay_(this, &CSteamGameManager::OnGameOverlayActivated) {}

void CSteamGameManager::OnGameOverlayActivated(GameOverlayActivated_t* data)
{
    // Only opening the overlay acts; the callback also comes on closing, which is ignored here.
    if (data && data->m_bActive)
        front_PauseLevel();
}

// ---------------------------------------------------------------------------
// Rich presence.

const char* steam_LevelPresence(int32_t level)
{
    // The null first entry lets levels 1 to 10 index the table directly.
    static const char* const kStory[11] = {
        nullptr,
        "#Playing_Level_FEYL",
        "#Playing_Level_MARSH",
        "#Playing_Level_VEXA",
        "#Playing_Level_PALACE",
        "#Playing_Level_DUNMAR",
        "#Playing_Level_ZENTH",
        "#Playing_Level_RUINS",
        "#Playing_Level_STREETS",
        "#Playing_Level_HANGAR",
        "#Playing_Level_CORE",
    };
    static const char* const kBonus[4] = {
        "#Playing_Level_MINI1", "#Playing_Level_MINI2", "#Playing_Level_MINI3", "#Playing_Level_MINI4"};
    static const char* const kTraining[7] = {
        "#Playing_Level_TRAINING1", "#Playing_Level_TRAINING2", "#Playing_Level_TRAINING3",
        "#Playing_Level_TRAINING4", "#Playing_Level_TRAINING5", "#Playing_Level_TRAINING6",
        "#Playing_Level_TRAINING7"};
    if (level >= 1 && level <= 10)
        return kStory[level];
    // Level 11 maps to entry 0 and level 14 to entry 3.
    if (level >= 11 && level <= 14)
        return kBonus[level - 11];
    if (level == 15)
        return kStory[6];
    if (level >= 16 && level <= 22)
        return kTraining[level - 16];
    // Levels outside these ranges, such as 23 and 24, give null, which SetRichPresence takes as
    // removing the key.
    if (level == 25)
        return "#Playing_Level_ARENA";
    return nullptr;
}

SteamRichPresence::SteamRichPresence()
{
    // Decided once, at construction, so the Steam API has to be initialised before this object is
    // made.
    if (SteamUser() && SteamFriends()) {
        available_ = 1;
    } else {
        available_ = 0;
        std::fprintf(stderr, "Failed to initialize SteamAPI or retrieve SteamUser/SteamFriends.\n");
    }
}

void SteamRichPresence::Update(int32_t inMenu, int32_t level)
{
    ISteamFriends* friends = available_ ? SteamFriends() : nullptr;
    if (!friends) {
        // Once, not every frame.
        if (!reported_)
            std::fprintf(stderr, "SteamAPI is not initialized or SteamUser/SteamFriends is not available.\n");
        reported_ = true;
        return;
    }
    // Called every frame, so Steam is told only when the menu state or the level differs from the
    // last values sent.
    if (inMenu == lastInMenu_ && level == lastLevel_)
        return;
    friends->SetRichPresence("steam_display", inMenu ? "#Menu" : steam_LevelPresence(level));
    lastInMenu_ = inMenu;
    lastLevel_ = level;
}

// ---------------------------------------------------------------------------
// Game-side operations.

uint8_t steam_UnlockAchievement(int32_t number)
{
    char name[32] = "";
    // Zero-padded to three digits to match the table's ids: 7 becomes "QVK_Trophy_007".
    if (number >= 1 && number <= STEAM_ACHIEVEMENT_COUNT)
        std::snprintf(name, sizeof(name), "QVK_Trophy_%03d", number);
    return steam_Achievements ? steam_Achievements->SetAchievement(name) : 0;
}

uint8_t steam_AwardTrophy(int32_t number)
{
    return steam_UnlockAchievement(number);
}

void steam_AwardCompletionTrophy(int32_t number)
{
    // Trophy 1 is the completion trophy itself, so earning it calls for no further check.
    if (number == 1 || !steam_Achievements)
        return;
    // Starts at index 1 to leave out the completion trophy at index 0; one flag still unset ends
    // the attempt.
    for (int32_t i = 1; i < STEAM_ACHIEVEMENT_COUNT; ++i)
        if (!steam_Achievements->IsAchieved(i))
            return;
    steam_UnlockAchievement(1);
}

// Expects the table index, unlike steam_UnlockAchievement: trophy 7 is index 6 here.
uint8_t steam_IsAchievementUnlocked(int32_t index)
{
    return steam_Achievements ? steam_Achievements->IsAchieved(index) : 0;
}

void steam_RequestCurrentStats()
{
    // The table is refreshed later, when steam_FrameUpdate delivers the reply to RequestStats.
    if (ISteamUserStats* stats = SteamUserStats())
        stats->RequestCurrentStats();
}

void steam_ClearRichPresence()
{
    if (ISteamFriends* friends = SteamFriends())
        friends->ClearRichPresence();
}

// Counter numbers start at 0; one out of range reads as 0, and steam_SetTrophyCounter ignores a
// write to it.
int32_t steam_GetTrophyCounter(int32_t number)
{
    if (number < 0 || number >= STEAM_TROPHY_COUNTERS)
        return 0;
    return gTrophyCounters[number];
}

void steam_SetTrophyCounter(int32_t number, int32_t value)
{
    if (number >= 0 && number < STEAM_TROPHY_COUNTERS)
        gTrophyCounters[number] = value;
}

void steam_FrameUpdate()
{
    if (steam_Presence)
        steam_Presence->Update(game_Record.FrontEndActive, game_Record.ActiveLevelId);
    // The Steam callbacks above, such as the stats reply and the overlay pause, run inside this
    // call, so they stop arriving if the frame update is not called.
    SteamAPI_RunCallbacks();
    if (steam_InputRequery) {
        if (ISteamInput* input = SteamInput()) {
            // GetConnectedControllers may write up to STEAM_INPUT_MAX_COUNT handles, so the array
            // needs that size though two are used. Zeroing it leaves a zero handle in each slot
            // without a controller.
            InputHandle_t handles[STEAM_INPUT_MAX_COUNT] = {};
            input->GetConnectedControllers(handles);
            host_SteamInputTypes[0] = (uint32_t)input->GetInputTypeForHandle(handles[0]);
            host_SteamInputTypes[1] = (uint32_t)input->GetInputTypeForHandle(handles[1]);
        }
        steam_InputRequery = 0;
    }
}
