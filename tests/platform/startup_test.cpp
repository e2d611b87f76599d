/*
 * Checks the host side of start-up: the display mode table, frame pacing, the whole entry run, the
 * locale's language, opening a web page, and the Win32 events, threads, mutexes and messages. Much
 * of this is process-wide state, so the installed display, the limiter's clock, PATH and LANG are
 * put back after use. The entry run ends its process, so it happens in a child that reports one
 * line on stderr. The thread tests fix their order with waits and a held mutex, not with sleeps.
 */
#include "support/savefiles.h"
#include "support/tempdir.h"
#include "d3d/d3dapp.h"
#include "host/save.h"
#include "host/steam.h"
#include "steam/steam_api.h"
#include "wHook.h"
#include "win32/win32.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Installs a display for the duration of one test, then gives the display
// back to SDL and lists its modes again.
struct FakeDisplay {
    // Installs the modes only; DisplayModeTable stays as it was until host_EnumerateDisplayModes
    // runs, so the tests call that next.
    FakeDisplay(Win32DisplayMode desktop, const std::vector<Win32DisplayMode>& modes)
    {
        win32_SetDisplayModes(&desktop, modes.data(), (int)modes.size());
    }
    ~FakeDisplay()
    {
        win32_SetDisplayModes(nullptr, nullptr, 0);
        host_EnumerateDisplayModes();
    }
};

std::vector<std::pair<int, int>> Table()
{
    std::vector<std::pair<int, int>> t;
    for (int i = 0; i < DisplayModeTable.count; ++i)
        t.emplace_back(DisplayModeTable.modes[i].width, DisplayModeTable.modes[i].height);
    return t;
}

TEST(DisplayModeTableTest, DistinctModesWithinTheDesktopLargestFirst)
{
    {
        // Refresh rates and depths make no extra entries; larger modes go.
        FakeDisplay d({1920, 1080, 32, 60}, {{1280, 720, 32, 60},
                                              {1920, 1080, 32, 60},
                                              {1920, 1080, 32, 144},
                                              {1920, 1080, 16, 60},
                                              {2560, 1440, 32, 60},
                                              {2000, 720, 32, 60},
                                              {1600, 1200, 32, 60}});
        // The three 1920x1080 entries merge into one. 2560x1440 exceeds the desktop both ways,
        // 2000x720 only in width and 1600x1200 only in height, and either is enough to drop a
        // mode.
        host_EnumerateDisplayModes();
        EXPECT_EQ(Table(), (std::vector<std::pair<int, int>>{{1920, 1080}, {1280, 720}}));
    }
    {
        // Equal heights: the wider first; then by height.
        FakeDisplay d({1920, 1200, 32, 60}, {{800, 600, 32, 60},
                                              {1280, 1024, 32, 60},
                                              {1600, 1024, 32, 60},
                                              {1920, 1200, 32, 60},
                                              {1024, 768, 32, 60}});
        host_EnumerateDisplayModes();
        EXPECT_EQ(Table(), (std::vector<std::pair<int, int>>{
                               {1920, 1200}, {1600, 1024}, {1280, 1024}, {1024, 768}, {800, 600}}));
    }
}

TEST(DisplayModeTableTest, KeepsTheFirst256DistinctSizes)
{
    std::vector<Win32DisplayMode> modes;
    for (int i = 0; i < 300; ++i)
        modes.push_back({640 + i, 480, 32, 60});
    // It repeats the 645x480 at index 5 with another refresh rate. If it took a place of its own,
    // the table would fill up at width 894 instead of 895.
    modes.insert(modes.begin() + 10, Win32DisplayMode{645, 480, 32, 75}); // a duplicate
    FakeDisplay d({4000, 3000, 32, 60}, modes);
    host_EnumerateDisplayModes();
    ASSERT_EQ(DisplayModeTable.count, 256);
    // Enumeration order decides which stay: 640..895; the sort puts the widest first.
    EXPECT_EQ(DisplayModeTable.modes[0].width, 895);
    EXPECT_EQ(DisplayModeTable.modes[255].width, 640);
    for (int i = 1; i < 256; ++i)
        EXPECT_TRUE(host_CompareDisplayModes(DisplayModeTable.modes[i - 1], DisplayModeTable.modes[i]));
}

TEST(DisplayModeTableTest, NoDisplayGivesAnEmptyTable)
{
    // SDL takes its video driver from this variable, and a name it does not know makes video
    // start-up fail; the table must then be empty rather than keep its old modes.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    host_EnumerateDisplayModes();
    EXPECT_EQ(DisplayModeTable.count, 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    host_EnumerateDisplayModes();
    EXPECT_GT(DisplayModeTable.count, 0);
}

// The cases fit a frame of about 16.67 ms with the rest rounded down: 3.5 leaves 13.17 and sleeps
// 13, 16.0 leaves 0.67 and sleeps 0. A frame that is already late gives 0, not a negative number.
TEST(FrameLimiterTest, SleepsWhatIsLeftOfTheFrameInWholeMilliseconds)
{
    struct Case {
        double elapsed;
        int32_t sleep;
    };
    for (Case c : {Case{0.0, 16}, Case{3.5, 13}, Case{16.0, 0}, Case{16.6666, 0}, Case{20.0, 0}})
        EXPECT_EQ(host_FrameSleepMilliseconds(c.elapsed), c.sleep) << c.elapsed;
}

// A clock that only the test moves; the sleep it stands in for moves it too.
int64_t gFakeNow;
std::vector<uint32_t> gSlept;

int64_t FakeClock()
{
    return gFakeNow;
}

void FakeSleep(uint32_t ms)
{
    gSlept.push_back(ms);
    // The clock counts in 100 ns units, 10000 to the millisecond. The cast comes first so that the
    // product is formed in 64 bits. Without this step the recorded frame length would lack the
    // time slept.
    gFakeNow += (int64_t)ms * 10000;
}

TEST(FrameLimiterTest, PacesEachFrameAndRecordsItsLength)
{
    struct Case {
        int64_t frame100ns; // time the frame took before the limiter ran
        std::vector<uint32_t> slept;
        float seconds;
    };
    // The first case expects 0.020 s, so its frame has to be measured from this value; it is
    // therefore set before the seam goes in.
    gFakeNow = 5000000000;
    host_SetFrameLimiterSeam(FakeClock, FakeSleep);
    // 35000 units are 3.5 ms; the 13 ms sleep makes 16.5 ms, recorded as 0.0165 s. A frame of no
    // length sleeps 16 ms, those of 166666 units and more do not sleep, and a stall of 100 s is
    // recorded in full.
    for (const Case& c : {Case{200000, {}, 0.020f}, Case{35000, {13}, 0.0165f}, Case{0, {16}, 0.016f},
                          Case{166666, {}, 0.0166666f}, Case{1000000000, {}, 100.0f}}) {
        gSlept.clear();
        gFakeNow += c.frame100ns;
        host_LimitFrameRate();
        EXPECT_EQ(gSlept, c.slept) << c.frame100ns;
        // The tolerance grows with the value because a float holds about seven digits: near 100 s
        // its steps are several microseconds wide.
        EXPECT_NEAR(host_FrameSeconds, c.seconds, 1e-6f * c.seconds) << c.frame100ns;
    }
    host_SetFrameLimiterSeam(nullptr, nullptr);
}

// What the entry has set up when it hands over to the game.
std::string gEntryState;

void RecordEntryState()
{
    const CD3DApplication* app = host_Application;
    // When there is no device record its two flags print as 9, which cannot pass for the expected
    // 1.
    const DeviceRecord* r = app->deviceRecord;
    char text[256];
    std::snprintf(text, sizeof(text), "size %ux%u objects %d%d%d deck %u%u%u input %u,%u", app->width, app->height,
                  steam_Achievements != nullptr, steam_GameManager != nullptr, steam_Presence != nullptr,
                  r ? r->steamDeckFlag : 9, r ? r->amdFlag : 9, host_SteamDeck, host_SteamInputTypes[0],
                  host_SteamInputTypes[1]);
    gEntryState = text;
}

// The whole start-up, for a process of its own: a display of two modes,
// options that store the smaller one, Steam on the handheld, a PS4 pad.
void RunEntry()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SteamDeck", "1", 1);
    const Win32DisplayMode desktop{1920, 1080, 32, 60};
    const Win32DisplayMode modes[] = {{1920, 1080, 32, 60}, {1280, 720, 32, 60}};
    win32_SetDisplayModes(&desktop, modes, 2);
    host_EnumerateDisplayModes();
    TempDir dir;
    save_SetBaseFolder(dir.path().c_str());
    // The width and height go to offsets 36 and 40. They differ from the desktop's 1920x1080, so a
    // start that ignored the stored options would report the wrong size.
    dir.write("SAVEDATA0/Options", DefaultOptionsImage().i32(32, 1).i32(36, 1280).i32(40, 720).file());
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_VirtualJoystickDesc desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 6;
    desc.nbuttons = 15;
    desc.vendor_id = 0x054c;
    desc.product_id = 0x09cc;
    desc.name = "test pad";
    SDL_JoystickAttachVirtualEx(&desc);
    host_EntryGame = RecordEntryState;
    const int result = WinMain(nullptr, nullptr, nullptr, 1);
    std::fprintf(stderr, "%s result %d\n", gEntryState.c_str(), result);
    std::exit(0);
}

// The stored window size, the three Steam objects, the handheld answer in
// both flags and the controller kinds are in place when the game starts.
TEST(EntryTest, StartsWithTheStoredSizeSteamTheHandheldFlagsAndTheControllerKinds)
{
    // This style starts the test program anew for the child, so the entry does not inherit SDL,
    // Steam or thread state from tests that ran before it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string expected =
        "size 1280x720 objects 111 deck 111 input " + std::to_string(k_ESteamInputType_PS4Controller) + ",0 result 0";
    EXPECT_EXIT(RunEntry(), testing::ExitedWithCode(0), expected);
}

TEST(LocaleTest, LanguageOfTheUserLocale)
{
    const char* saved = std::getenv("LANG");
    // A copy, because setenv may invalidate the pointer getenv returned; from here on saved only
    // tells whether LANG was set.
    std::string keep = saved ? saved : "";
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    struct Case {
        const char* lang;
        int32_t index;
    };
    for (Case c : {Case{"en_GB.UTF-8", 0}, Case{"de_DE.UTF-8", 1}, Case{"fr_FR", 2}, Case{"it_IT@euro", 3},
                   Case{"es_ES.UTF-8", 4}, Case{"ru_RU.UTF-8", 5}, Case{"zh_CN.UTF-8", 6},
                   Case{"pt_BR.UTF-8", 0}, Case{"C.UTF-8", 0}, Case{"", 0}}) {
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(host_GetLocaleLanguage(), c.index) << c.lang;
    }
    // LC_ALL wins over LANG.
    setenv("LANG", "de_DE.UTF-8", 1);
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
    EXPECT_EQ(host_GetLocaleLanguage(), 5);
    unsetenv("LC_ALL");
    if (saved)
        setenv("LANG", keep.c_str(), 1);
    else
        unsetenv("LANG");
}

TEST(WebPageTest, AddressReachesTheOpenerAsOneArgumentWithoutAShell)
{
    TempDir dir;
    std::string log = dir.path() + "args";
    // The script writes each argument in brackets on a line of its own, so an address split at its
    // space would give more than one line.
    std::string opener = dir.write("bin/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > " +
                                                       log + "\n");
    chmod(opener.c_str(), 0755);
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.path() + "bin:" + path).c_str(), 1);
    const char* address = "https://example.com/a b?x=1;touch " "pwned&y=$(id)";
    host_OpenWebPage(address);
    setenv("PATH", path.c_str(), 1);
    // The log is read without waiting, so host_OpenWebPage has to return only after the opener has
    // finished.
    EXPECT_EQ(ReadWholeFile(log), std::string("[") + address + "]\n");
    struct stat st;
    EXPECT_NE(stat("pwned", &st), 0);
}

TEST(Win32SyncTest, AutoResetEventWakesOneWaitAndManualStaysSet)
{
    HANDLE autoEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);
    std::thread t([&] { SetEvent(autoEvent); });
    // Passes whether the setter runs before or after the wait begins, because a set event stays
    // set until one wait takes it.
    EXPECT_EQ(WaitForSingleObject(autoEvent, INFINITE), WAIT_OBJECT_0);
    t.join();
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT); // taken by the wait
    CloseHandle(autoEvent);

    HANDLE manual = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    CloseHandle(manual);
}

// The upload batch's wait closes its event as soon as the wait returns,
// while the thread that set it may still be inside SetEvent.
TEST(Win32SyncTest, AnEventClosedAsSoonAsItsWaitReturnsIsNoLongerTouchedByItsSetter)
{
    // Pairs of a waiter and a setter, many rounds each: the setter's last
    // steps and the waiter's close meet often enough for the address
    // checker to see a touch of the closed event.
    auto rounds = [] {
        std::atomic<HANDLE> handed{nullptr};
        std::atomic<bool> stop{false};
        std::thread setter([&] {
            while (!stop.load()) {
                // The exchange takes each handle out as it reads it, so an event is set once and
                // not again after the waiter has closed it.
                HANDLE e = handed.exchange(nullptr);
                if (e)
                    SetEvent(e);
            }
        });
        int woken = 0;
        for (int i = 0; i < 25000; ++i) {
            HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
            handed.store(e);
            woken += WaitForSingleObject(e, INFINITE) == WAIT_OBJECT_0;
            CloseHandle(e);
        }
        stop.store(true);
        setter.join();
        return woken;
    };
    std::vector<std::thread> pairs;
    std::atomic<int> woken{0};
    for (int p = 0; p < 4; ++p)
        pairs.emplace_back([&] { woken += rounds(); });
    for (auto& t : pairs)
        t.join();
    EXPECT_EQ(woken.load(), 4 * 25000);
}

TEST(Win32SyncTest, ThreadsRunSignalOnEndAndKeepTheirExitCode)
{
    std::atomic<int> ran{0};
    // Created as owned by this thread, which holds the new thread at its first wait and makes the
    // checks before the release independent of timing.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    std::pair<HANDLE, std::atomic<int>*> args(mutex, &ran);
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* args = static_cast<std::pair<HANDLE, std::atomic<int>*>*>(p);
            WaitForSingleObject(args->first, INFINITE); // blocks until the creator releases
            args->second->store(1);
            ReleaseMutex(args->first);
            return 7;
        },
        &args, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    DWORD code = 0;
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); // recursive for its owner
    // The mutex has been taken twice, so the first release leaves it owned and ran must still be
    // 0; the second lets the thread go on.
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(ran.load(), 0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    // False whether or not the other thread has taken the mutex yet, because ownership belongs to
    // a thread, and this one has given it up.
    EXPECT_FALSE(ReleaseMutex(mutex)); // no longer owned
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(ran.load(), 1);
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_TRUE(CloseHandle(mutex));
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
}

TEST(Win32MessageTest, PostedMessagesArePeekedPerWindowInOrder)
{
    HWND a = reinterpret_cast<HWND>(0x1000);
    HWND b = reinterpret_cast<HWND>(0x2000);
    PostMessageA(a, WM_KEYDOWN, 1, 0);
    PostMessageA(b, WM_KEYDOWN, 2, 0);
    PostMessageA(a, WM_KEYUP, 3, 0);
    MSG m{};
    EXPECT_TRUE(PeekMessageA(&m, a, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 1u);
    EXPECT_TRUE(PeekMessageA(&m, a, 0, 0, PM_REMOVE));
    EXPECT_TRUE(PeekMessageA(&m, a, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_KEYUP);
    EXPECT_FALSE(PeekMessageA(&m, a, 0, 0, PM_REMOVE));
    // A null window matches messages for any window, so the one left for b turns up; after it the
    // queue is empty for later tests.
    EXPECT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, b);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST(Win32MessageTest, ExitProcessEndsAtOnceWithItsCode)
{
    EXPECT_EXIT(ExitProcess(3), testing::ExitedWithCode(3), "");
}

} // namespace
