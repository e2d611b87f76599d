#include "steam/steam_api.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr SteamID_t kLocalUser = 76561197960265729ull;
constexpr int kAchievementCount = 43;

// The app's achievements as Steam knows them, and the user's stored state.
struct Achievement {
    std::string name;
    std::string displayName;
    std::string description;
    bool stored = false;    // as last stored
    bool achieved = false;  // current, stored or not
};

// A queued callback: its id and a copy of its data.
struct Pending {
    int id;
    std::vector<unsigned char> data;
};

struct State {
    bool available = true;
    bool initialised = false;
    int deck = -1; // -1: as the machine says; 0 or 1: set by a test
    bool statsReceived = false;
    std::vector<Achievement> achievements;
    std::map<std::string, std::string> presence;
    int storeCount = 0;
    int presenceWrites = 0;
    std::deque<Pending> queue;
    std::vector<CCallbackBase*> registrations;

    State() { ResetAchievements(); }

    void ResetAchievements()
    {
        achievements.clear();
        for (int i = 1; i <= kAchievementCount; ++i) {
            char id[32];
            std::snprintf(id, sizeof(id), "QVK_Trophy_%03d", i);
            Achievement a;
            a.name = id;
            std::snprintf(id, sizeof(id), "Trophy %d", i);
            a.displayName = id;
            achievements.push_back(a);
        }
    }

    Achievement* Find(const char* name)
    {
        if (!name)
            return nullptr;
        for (Achievement& a : achievements)
            if (a.name == name)
                return &a;
        return nullptr;
    }
};

State& S()
{
    static State state;
    return state;
}

template <class T>
void Queue(const T& data)
{
    Pending p;
    p.id = T::k_iCallback;
    p.data.resize(sizeof(T));
    std::memcpy(p.data.data(), &data, sizeof(T));
    S().queue.push_back(std::move(p));
}

class User final : public ISteamUser {
public:
    bool BLoggedOn() override { return true; }
    SteamID_t GetSteamID() override { return kLocalUser; }
};

class UserStats final : public ISteamUserStats {
public:
    bool RequestCurrentStats() override
    {
        UserStatsReceived_t cb{};
        cb.m_nGameID = STEAM_STANDIN_APP_ID;
        cb.m_eResult = k_EResultOK;
        cb.m_steamIDUser = kLocalUser;
        Queue(cb);
        return true;
    }
    uint32_t GetNumAchievements() override { return (uint32_t)S().achievements.size(); }
    const char* GetAchievementName(uint32_t index) override
    {
        return index < S().achievements.size() ? S().achievements[index].name.c_str() : "";
    }
    bool GetAchievement(const char* name, bool* achieved) override
    {
        Achievement* a = S().statsReceived ? S().Find(name) : nullptr;
        if (!a || !achieved)
            return false;
        *achieved = a->achieved;
        return true;
    }
    bool SetAchievement(const char* name) override
    {
        Achievement* a = S().statsReceived ? S().Find(name) : nullptr;
        if (!a)
            return false;
        a->achieved = true;
        return true;
    }
    bool ClearAchievement(const char* name) override
    {
        Achievement* a = S().statsReceived ? S().Find(name) : nullptr;
        if (!a)
            return false;
        a->achieved = false;
        return true;
    }
    bool StoreStats() override
    {
        if (!S().statsReceived)
            return false;
        ++S().storeCount;
        for (Achievement& a : S().achievements) {
            if (a.achieved && !a.stored) {
                UserAchievementStored_t cb{};
                cb.m_nGameID = STEAM_STANDIN_APP_ID;
                std::snprintf(cb.m_rgchAchievementName, sizeof(cb.m_rgchAchievementName), "%s", a.name.c_str());
                Queue(cb);
            }
            a.stored = a.achieved;
        }
        UserStatsStored_t cb{};
        cb.m_nGameID = STEAM_STANDIN_APP_ID;
        cb.m_eResult = k_EResultOK;
        Queue(cb);
        return true;
    }
    const char* GetAchievementDisplayAttribute(const char* name, const char* key) override
    {
        Achievement* a = S().Find(name);
        if (!a || !key)
            return "";
        if (std::strcmp(key, "name") == 0)
            return a->displayName.c_str();
        if (std::strcmp(key, "desc") == 0)
            return a->description.c_str();
        return "";
    }
};

class Friends final : public ISteamFriends {
public:
    bool SetRichPresence(const char* key, const char* value) override
    {
        if (!key)
            return false;
        ++S().presenceWrites;
        if (!value || !*value)
            S().presence.erase(key);
        else
            S().presence[key] = value;
        return true;
    }
    void ClearRichPresence() override { S().presence.clear(); }
};

class Utils final : public ISteamUtils {
public:
    AppId_t GetAppID() override { return STEAM_STANDIN_APP_ID; }
    bool IsSteamRunningOnSteamDeck() override { return S().deck >= 0 ? S().deck == 1 : steam_DetectSteamDeck(); }
};

ESteamInputType KindOf(SDL_GameControllerType type)
{
    switch (type) {
    case SDL_CONTROLLER_TYPE_XBOX360:
        return k_ESteamInputType_XBox360Controller;
    case SDL_CONTROLLER_TYPE_XBOXONE:
        return k_ESteamInputType_XBoxOneController;
    case SDL_CONTROLLER_TYPE_PS3:
        return k_ESteamInputType_PS3Controller;
    case SDL_CONTROLLER_TYPE_PS4:
        return k_ESteamInputType_PS4Controller;
    case SDL_CONTROLLER_TYPE_PS5:
        return k_ESteamInputType_PS5Controller;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
        return k_ESteamInputType_SwitchProController;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR:
        return k_ESteamInputType_SwitchJoyConPair;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
        return k_ESteamInputType_SwitchJoyConSingle;
    default:
        return k_ESteamInputType_GenericGamepad;
    }
}

// Controller handles are SDL joystick instance ids + 1, so 0 is no
// controller.
class Input final : public ISteamInput {
public:
    bool Init(bool) override { return true; }
    bool Shutdown() override { return true; }
    void RunFrame(bool) override {}
    int GetConnectedControllers(InputHandle_t* handlesOut) override
    {
        if (!handlesOut)
            return 0;
        std::memset(handlesOut, 0, sizeof(InputHandle_t) * STEAM_INPUT_MAX_COUNT);
        if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER))
            return 0;
        int count = 0;
        const int joysticks = SDL_NumJoysticks();
        for (int i = 0; i < joysticks && count < STEAM_INPUT_MAX_COUNT; ++i) {
            if (!SDL_IsGameController(i))
                continue;
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
            if (id >= 0)
                handlesOut[count++] = (InputHandle_t)id + 1;
        }
        return count;
    }
    ESteamInputType GetInputTypeForHandle(InputHandle_t handle) override
    {
        if (handle == 0 || !SDL_WasInit(SDL_INIT_GAMECONTROLLER))
            return k_ESteamInputType_Unknown;
        const int joysticks = SDL_NumJoysticks();
        for (int i = 0; i < joysticks; ++i)
            if ((InputHandle_t)SDL_JoystickGetDeviceInstanceID(i) + 1 == handle && SDL_IsGameController(i))
                return KindOf(SDL_GameControllerTypeForIndex(i));
        return k_ESteamInputType_Unknown;
    }
};

User gUser;
UserStats gUserStats;
Friends gFriends;
Utils gUtils;
Input gInput;

} // namespace

bool SteamAPI_Init()
{
    S().initialised = S().available;
    return S().initialised;
}

void SteamAPI_Shutdown()
{
    S().initialised = false;
}

void SteamAPI_RegisterCallback(CCallbackBase* callback, int)
{
    if (callback)
        S().registrations.push_back(callback);
}

void SteamAPI_UnregisterCallback(CCallbackBase* callback)
{
    auto& r = S().registrations;
    r.erase(std::remove(r.begin(), r.end(), callback), r.end());
}

void SteamAPI_RunCallbacks()
{
    if (!S().initialised)
        return;
    // Callbacks queued by a handler wait for the next run.
    std::deque<Pending> queue;
    queue.swap(S().queue);
    for (Pending& p : queue) {
        if (p.id == UserStatsReceived_t::k_iCallback)
            S().statsReceived = true;
        const std::vector<CCallbackBase*> targets = S().registrations;
        for (CCallbackBase* c : targets) {
            const auto& now = S().registrations;
            if (c->GetICallback() == p.id && std::find(now.begin(), now.end(), c) != now.end())
                c->Run(p.data.data());
        }
    }
}

HSteamUser SteamAPI_GetHSteamUser()
{
    return S().initialised ? 1 : 0;
}

void* SteamInternal_FindOrCreateUserInterface(HSteamUser user, const char* version)
{
    if (!version || user == 0 || !S().initialised)
        return nullptr;
    if (std::strcmp(version, STEAMUSER_INTERFACE_VERSION) == 0)
        return static_cast<ISteamUser*>(&gUser);
    if (std::strcmp(version, STEAMUSERSTATS_INTERFACE_VERSION) == 0)
        return static_cast<ISteamUserStats*>(&gUserStats);
    if (std::strcmp(version, STEAMFRIENDS_INTERFACE_VERSION) == 0)
        return static_cast<ISteamFriends*>(&gFriends);
    if (std::strcmp(version, STEAMUTILS_INTERFACE_VERSION) == 0)
        return static_cast<ISteamUtils*>(&gUtils);
    if (std::strcmp(version, STEAMINPUT_INTERFACE_VERSION) == 0)
        return static_cast<ISteamInput*>(&gInput);
    return nullptr;
}

void steam_SetRunningOnSteamDeck(bool deck)
{
    S().deck = deck ? 1 : 0;
}

void steam_DetectRunningOnSteamDeck()
{
    S().deck = -1;
}

namespace {

std::string gFirmwareFolder = "/sys/class/dmi/id/";

// The first line of a firmware table entry, or empty.
std::string FirmwareEntry(const char* name)
{
    std::string line;
    if (FILE* f = std::fopen((gFirmwareFolder + name).c_str(), "r")) {
        char buffer[128] = {};
        if (std::fgets(buffer, sizeof(buffer), f))
            line = buffer;
        std::fclose(f);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

} // namespace

void steam_SetFirmwareFolder(const char* folder)
{
    gFirmwareFolder = folder ? folder : "/sys/class/dmi/id/";
}

bool steam_DetectSteamDeck()
{
    // Steam sets the variable for the games it starts on the handheld; the
    // firmware names the handheld's maker and its two boards.
    if (const char* v = std::getenv("SteamDeck"))
        if (std::strcmp(v, "1") == 0)
            return true;
    if (FirmwareEntry("board_vendor") != "Valve" && FirmwareEntry("sys_vendor") != "Valve")
        return false;
    const std::string board = FirmwareEntry("board_name"), product = FirmwareEntry("product_name");
    for (const char* name : {"Jupiter", "Galileo"})
        if (board == name || product == name)
            return true;
    return false;
}

bool steam_IsInitialised()
{
    return S().initialised;
}

void steam_SetAvailable(bool available)
{
    S().available = available;
}

void steam_ResetState()
{
    State& s = S();
    s.initialised = false;
    s.statsReceived = false;
    s.ResetAchievements();
    s.presence.clear();
    s.storeCount = 0;
    s.presenceWrites = 0;
    s.queue.clear();
}

void steam_SetStoredAchievement(const char* name, bool achieved)
{
    if (Achievement* a = S().Find(name))
        a->stored = a->achieved = achieved;
}

bool steam_IsAchievementStored(const char* name)
{
    Achievement* a = S().Find(name);
    return a && a->stored;
}

int steam_StoreCount()
{
    return S().storeCount;
}

const char* steam_GetRichPresenceValue(const char* key)
{
    if (!key)
        return nullptr;
    auto it = S().presence.find(key);
    return it == S().presence.end() ? nullptr : it->second.c_str();
}

int steam_RichPresenceWrites()
{
    return S().presenceWrites;
}

void steam_RaiseOverlay(bool active)
{
    GameOverlayActivated_t cb{};
    cb.m_bActive = active ? 1 : 0;
    Queue(cb);
}

int steam_CallbackRegistrations(int iCallback)
{
    int n = 0;
    for (CCallbackBase* c : S().registrations)
        n += c->GetICallback() == iCallback ? 1 : 0;
    return n;
}
