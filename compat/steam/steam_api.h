// Steamworks stand-in: answered in-process by a local offline user.
#pragma once

#include <cstdint>

typedef int32_t HSteamUser;
typedef uint32_t AppId_t;
typedef uint64_t InputHandle_t;

#define STEAM_INPUT_MAX_COUNT 16
#define STEAMUTILS_INTERFACE_VERSION "SteamUtils010"
#define STEAMINPUT_INTERFACE_VERSION "SteamInput006"

enum ESteamInputType {
    k_ESteamInputType_Unknown = 0,
    k_ESteamInputType_SteamController = 1,
    k_ESteamInputType_XBox360Controller = 2,
    k_ESteamInputType_XBoxOneController = 3,
    k_ESteamInputType_GenericGamepad = 4,
    k_ESteamInputType_PS4Controller = 5,
    k_ESteamInputType_AppleMFiController = 6,
    k_ESteamInputType_AndroidController = 7,
    k_ESteamInputType_SwitchJoyConPair = 8,
    k_ESteamInputType_SwitchJoyConSingle = 9,
    k_ESteamInputType_SwitchProController = 10,
    k_ESteamInputType_MobileTouch = 11,
    k_ESteamInputType_PS3Controller = 12,
    k_ESteamInputType_PS5Controller = 13,
    k_ESteamInputType_SteamDeckController = 14,
};

class ISteamUtils {
public:
    virtual AppId_t GetAppID() = 0;
    virtual bool IsSteamRunningOnSteamDeck() = 0;

protected:
    ~ISteamUtils() = default;
};

class ISteamInput {
public:
    virtual bool Init(bool explicitlyCallRunFrame) = 0;
    virtual bool Shutdown() = 0;
    virtual void RunFrame(bool reservedValue = true) = 0;
    // Fills up to STEAM_INPUT_MAX_COUNT handles; answers how many.
    virtual int GetConnectedControllers(InputHandle_t* handlesOut) = 0;
    virtual ESteamInputType GetInputTypeForHandle(InputHandle_t handle) = 0;

protected:
    ~ISteamInput() = default;
};

bool SteamAPI_Init();
void SteamAPI_Shutdown();
void SteamAPI_RunCallbacks();
HSteamUser SteamAPI_GetHSteamUser();
// The interface of that version string, or null for an unknown one.
void* SteamInternal_FindOrCreateUserInterface(HSteamUser user, const char* version);

inline ISteamUtils* SteamUtils()
{
    return static_cast<ISteamUtils*>(
        SteamInternal_FindOrCreateUserInterface(SteamAPI_GetHSteamUser(), STEAMUTILS_INTERFACE_VERSION));
}
inline ISteamInput* SteamInput()
{
    return static_cast<ISteamInput*>(
        SteamInternal_FindOrCreateUserInterface(SteamAPI_GetHSteamUser(), STEAMINPUT_INTERFACE_VERSION));
}

// Test controls and state.
void steam_SetRunningOnSteamDeck(bool deck);
bool steam_IsInitialised();
