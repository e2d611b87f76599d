#include "steam/steam_api.h"

#include <atomic>
#include <cstring>

namespace {

constexpr AppId_t kAppId = 480;

std::atomic<bool> gInitialised{false};
std::atomic<bool> gSteamDeck{false};

class Utils final : public ISteamUtils {
public:
    AppId_t GetAppID() override { return kAppId; }
    bool IsSteamRunningOnSteamDeck() override { return gSteamDeck; }
};

class Input final : public ISteamInput {
public:
    bool Init(bool) override
    {
        started_ = true;
        return true;
    }
    bool Shutdown() override
    {
        started_ = false;
        return true;
    }
    void RunFrame(bool) override {}
    int GetConnectedControllers(InputHandle_t* handlesOut) override
    {
        if (handlesOut)
            std::memset(handlesOut, 0, sizeof(InputHandle_t) * STEAM_INPUT_MAX_COUNT);
        return 0;
    }
    ESteamInputType GetInputTypeForHandle(InputHandle_t) override { return k_ESteamInputType_Unknown; }

private:
    bool started_ = false;
};

Utils gUtils;
Input gInput;

} // namespace

bool SteamAPI_Init()
{
    gInitialised = true;
    return true;
}

void SteamAPI_Shutdown()
{
    gInitialised = false;
}

void SteamAPI_RunCallbacks() {}

HSteamUser SteamAPI_GetHSteamUser()
{
    return gInitialised ? 1 : 0;
}

void* SteamInternal_FindOrCreateUserInterface(HSteamUser, const char* version)
{
    if (!version)
        return nullptr;
    if (std::strcmp(version, STEAMUTILS_INTERFACE_VERSION) == 0)
        return static_cast<ISteamUtils*>(&gUtils);
    if (std::strcmp(version, STEAMINPUT_INTERFACE_VERSION) == 0)
        return static_cast<ISteamInput*>(&gInput);
    return nullptr;
}

void steam_SetRunningOnSteamDeck(bool deck)
{
    gSteamDeck = deck;
}

bool steam_IsInitialised()
{
    return gInitialised;
}
