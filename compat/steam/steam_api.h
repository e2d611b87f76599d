// Steamworks stand-in: answered in-process by a local offline user. Stats
// and achievements live in memory, rich presence is recorded, callbacks are
// delivered by SteamAPI_RunCallbacks and Steam Input lists SDL's game
// controllers.
#pragma once

#include <cstdint>

typedef int32_t HSteamUser;
typedef uint32_t AppId_t;
typedef uint64_t InputHandle_t;
typedef uint64_t SteamID_t;

#define STEAM_INPUT_MAX_COUNT 16
#define STEAMUSER_INTERFACE_VERSION "SteamUser023"
#define STEAMUSERSTATS_INTERFACE_VERSION "STEAMUSERSTATS_INTERFACE_VERSION012"
#define STEAMFRIENDS_INTERFACE_VERSION "SteamFriends017"
#define STEAMUTILS_INTERFACE_VERSION "SteamUtils010"
#define STEAMINPUT_INTERFACE_VERSION "SteamInput006"

enum EResult {
    k_EResultNone = 0,
    k_EResultOK = 1,
    k_EResultFail = 2,
};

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

// ---------------------------------------------------------------------------
// Callback data, each with its callback id.

struct UserStatsReceived_t {
    enum { k_iCallback = 1101 };
    uint64_t m_nGameID;
    EResult m_eResult;
    SteamID_t m_steamIDUser;
};

struct UserStatsStored_t {
    enum { k_iCallback = 1102 };
    uint64_t m_nGameID;
    EResult m_eResult;
};

struct UserAchievementStored_t {
    enum { k_iCallback = 1103 };
    uint64_t m_nGameID;
    bool m_bGroupAchievement;
    char m_rgchAchievementName[128];
    uint32_t m_nCurProgress;
    uint32_t m_nMaxProgress;
};

struct GameOverlayActivated_t {
    enum { k_iCallback = 331 };
    uint8_t m_bActive;  // first byte: 1 when the overlay opens
};

// ---------------------------------------------------------------------------
// Callback registration. A registration calls one member of an object with
// the callback data; it is registered while it exists.

class CCallbackBase {
public:
    virtual void Run(void* param) = 0;
    int GetICallback() const { return m_iCallback; }

protected:
    CCallbackBase() = default;
    ~CCallbackBase() = default;
    int m_iCallback = 0;
};

void SteamAPI_RegisterCallback(CCallbackBase* callback, int iCallback);
void SteamAPI_UnregisterCallback(CCallbackBase* callback);

template <class T, class P>
class CCallback final : public CCallbackBase {
public:
    typedef void (T::*Handler)(P*);
    CCallback(T* object, Handler handler) : object_(object), handler_(handler)
    {
        m_iCallback = P::k_iCallback;
        SteamAPI_RegisterCallback(this, P::k_iCallback);
    }
    ~CCallback() { SteamAPI_UnregisterCallback(this); }
    CCallback(const CCallback&) = delete;
    CCallback& operator=(const CCallback&) = delete;
    void Run(void* param) override { (object_->*handler_)(static_cast<P*>(param)); }

private:
    T* object_;
    Handler handler_;
};

// ---------------------------------------------------------------------------
// Interfaces.

class ISteamUser {
public:
    virtual bool BLoggedOn() = 0;
    virtual SteamID_t GetSteamID() = 0;

protected:
    ~ISteamUser() = default;
};

class ISteamUserStats {
public:
    // Asks for the user's stats; UserStatsReceived_t follows.
    virtual bool RequestCurrentStats() = 0;
    virtual uint32_t GetNumAchievements() = 0;
    virtual const char* GetAchievementName(uint32_t index) = 0;
    // False for an unknown name or before the stats have been received.
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool ClearAchievement(const char* name) = 0;
    // Stores the stats; UserStatsStored_t (and UserAchievementStored_t for
    // each newly reached achievement) follows.
    virtual bool StoreStats() = 0;
    // "name" or "desc" of an achievement; "" for anything else.
    virtual const char* GetAchievementDisplayAttribute(const char* name, const char* key) = 0;

protected:
    ~ISteamUserStats() = default;
};

class ISteamFriends {
public:
    // A null or empty value removes the key.
    virtual bool SetRichPresence(const char* key, const char* value) = 0;
    virtual void ClearRichPresence() = 0;

protected:
    ~ISteamFriends() = default;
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
    // Fills up to STEAM_INPUT_MAX_COUNT handles (SDL's game controllers);
    // answers how many.
    virtual int GetConnectedControllers(InputHandle_t* handlesOut) = 0;
    virtual ESteamInputType GetInputTypeForHandle(InputHandle_t handle) = 0;

protected:
    ~ISteamInput() = default;
};

// False when Steam is not there (see steam_SetAvailable).
bool SteamAPI_Init();
void SteamAPI_Shutdown();
// Delivers the queued callbacks to their registrations, in order.
void SteamAPI_RunCallbacks();
// 0 while Steam is not initialised.
HSteamUser SteamAPI_GetHSteamUser();
// The interface of that version string, or null for an unknown one or while
// Steam is not initialised.
void* SteamInternal_FindOrCreateUserInterface(HSteamUser user, const char* version);

template <class I>
inline I* SteamInterface(const char* version)
{
    return static_cast<I*>(SteamInternal_FindOrCreateUserInterface(SteamAPI_GetHSteamUser(), version));
}
inline ISteamUser* SteamUser()
{
    return SteamInterface<ISteamUser>(STEAMUSER_INTERFACE_VERSION);
}
inline ISteamUserStats* SteamUserStats()
{
    return SteamInterface<ISteamUserStats>(STEAMUSERSTATS_INTERFACE_VERSION);
}
inline ISteamFriends* SteamFriends()
{
    return SteamInterface<ISteamFriends>(STEAMFRIENDS_INTERFACE_VERSION);
}
inline ISteamUtils* SteamUtils()
{
    return SteamInterface<ISteamUtils>(STEAMUTILS_INTERFACE_VERSION);
}
inline ISteamInput* SteamInput()
{
    return SteamInterface<ISteamInput>(STEAMINPUT_INTERFACE_VERSION);
}

// ---------------------------------------------------------------------------
// Test controls and state.

// The app id the stand-in reports.
constexpr AppId_t STEAM_STANDIN_APP_ID = 480;
// The handheld answer: by default as the machine says (steam_DetectSteamDeck);
// a test can set it and hand it back to the detection.
void steam_SetRunningOnSteamDeck(bool deck);
void steam_DetectRunningOnSteamDeck();
// True on the handheld: the SteamDeck=1 variable that Steam sets for its
// games there, or the firmware tables' vendor and board names.
bool steam_DetectSteamDeck();
// Where the firmware tables are read (null: the system's); for tests.
void steam_SetFirmwareFolder(const char* folder);
bool steam_IsInitialised();
// While false, SteamAPI_Init fails. True at start.
void steam_SetAvailable(bool available);
// Shuts down and forgets every stat, achievement, presence key and queued
// callback (registrations stay).
void steam_ResetState();
// Sets an achievement's stored state as an earlier run left it.
void steam_SetStoredAchievement(const char* name, bool achieved);
// The stored state of an achievement (false for an unknown name).
bool steam_IsAchievementStored(const char* name);
// StoreStats calls since the last reset.
int steam_StoreCount();
// The recorded rich-presence value of a key, or null.
const char* steam_GetRichPresenceValue(const char* key);
// SetRichPresence calls since the last reset.
int steam_RichPresenceWrites();
// Queues the overlay callback (opened or closed).
void steam_RaiseOverlay(bool active);
// Registrations of a callback id.
int steam_CallbackRegistrations(int iCallback);
