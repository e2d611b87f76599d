// The game's Steam services: achievements, rich presence, the overlay's
// pause and the Steam Input controller kinds.
#pragma once

#include "steam/steam_api.h"

#include <cstdint>
#include <map>
#include <string>

constexpr int32_t STEAM_ACHIEVEMENT_COUNT = 43;

// One achievement of the game's table; entry k is achievement k + 1.
struct SteamAchievementEntry {
    int32_t number;
    const char* apiName;  // the name the statistics queries use
    char name[128];       // display name, preset to the trophy id
    char description[256];
    uint8_t achieved;
    int32_t icon;
};

extern SteamAchievementEntry steam_AchievementTable[STEAM_ACHIEVEMENT_COUNT];

class CSteamAchievements {
public:
    CSteamAchievements(SteamAchievementEntry* table, int32_t count);
    CSteamAchievements(const CSteamAchievements&) = delete;
    CSteamAchievements& operator=(const CSteamAchievements&) = delete;

    // UserStatsReceived_t.
    void RequestStats(UserStatsReceived_t* data);
    // UserStatsStored_t; reports nothing.
    void StatsStored(UserStatsStored_t* data);
    // UserAchievementStored_t; does nothing.
    void OnAchievementStored(UserAchievementStored_t* data);
    // Sets the achievement (and the completion trophy once every other one
    // is set) and stores the stats; 0 before the stats have arrived.
    uint8_t SetAchievement(const char* name);
    // The achieved byte of table entry 0 to 42.
    uint8_t IsAchieved(int32_t index) const;
    // True when every known achievement but the completion trophy is set.
    bool AllOthersAchieved() const;
    bool Initialised() const { return initialised_; }

private:
    uint64_t appId_ = 0;
    SteamAchievementEntry* table_;
    int32_t count_;
    bool initialised_ = false;
    std::map<std::string, bool> achieved_;
    CCallback<CSteamAchievements, UserStatsReceived_t> statsReceived_;
    CCallback<CSteamAchievements, UserStatsStored_t> statsStored_;
    CCallback<CSteamAchievements, UserAchievementStored_t> achievementStored_;
};

class CSteamGameManager {
public:
    CSteamGameManager();
    CSteamGameManager(const CSteamGameManager&) = delete;
    CSteamGameManager& operator=(const CSteamGameManager&) = delete;
    // Pauses the game when the overlay opens.
    void OnGameOverlayActivated(GameOverlayActivated_t* data);

private:
    CCallback<CSteamGameManager, GameOverlayActivated_t> overlay_;
};

class SteamRichPresence {
public:
    SteamRichPresence();
    // Writes "steam_display" for the menu or the level on a change.
    void Update(int32_t inMenu, int32_t level);
    int32_t Available() const { return available_; }

private:
    int32_t available_ = 0;
    int32_t lastInMenu_ = -1;
    int32_t lastLevel_ = -1;
    bool reported_ = false;
};

// The presence value of a level outside the menu; null for a level without
// one.
const char* steam_LevelPresence(int32_t level);

// The three objects, made by the entry after SteamAPI_Init.
extern CSteamAchievements* steam_Achievements;
extern CSteamGameManager* steam_GameManager;
extern SteamRichPresence* steam_Presence;

// Set when a controller is plugged in: the next frame reads the Steam Input
// controller kinds again.
extern uint32_t steam_InputRequery;

// Achievements by number 1 to 43; other numbers pass an empty name.
uint8_t steam_UnlockAchievement(int32_t number);
uint8_t steam_AwardTrophy(int32_t number);
// Unlocks achievement 1 when achievements 2 to 43 are all achieved (for any
// number but 1).
void steam_AwardCompletionTrophy(int32_t number);
uint8_t steam_IsAchievementUnlocked(int32_t index);
void steam_RequestCurrentStats();
void steam_ClearRichPresence();

// Counters toward achievements, by achievement number 0 to 43; zero at
// start, never saved.
constexpr int32_t STEAM_TROPHY_COUNTERS = 44;
int32_t steam_GetTrophyCounter(int32_t number);
void steam_SetTrophyCounter(int32_t number, int32_t value);

// The per-frame work of the main loop.
void steam_FrameUpdate();
