// The empty hooks, stubs and shared helpers are called where the game calls
// them, so that a hook a caller relies on is never left out: each caller's
// body names its hooks.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The body of the function defined as `name` in the file, or "".
std::string BodyOf(const std::string& file, const std::string& name)
{
    // An unset root gives the same "" as a function that was not found, so each test asserts the
    // variable first to keep the two failures apart.
    const char* root = std::getenv("QVK_SOURCE_DIR");
    if (!root)
        return "";
    // The path is relative to the root. A file that cannot be opened leaves the text empty, the
    // search below finds nothing, and the result is again "".
    std::ifstream in(std::string(root) + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    // Calls and declarations match this search as well as the definition, so each hit is tested in
    // turn and the search resumes one character further on.
    for (size_t at = s.find(name + "("); at != std::string::npos; at = s.find(name + "(", at + 1)) {
        // A definition: at the start of a line after its type, its
        // parameter list followed by the body.
        if (at == 0 || s[at - 1] != ' ' || (at > 0 && std::isalnum((unsigned char)s[at - 1])))
            continue;
        // `head` runs from the start of the line up to and including the first letter of the name:
        // for "void f(" it is "void f". On the first line of a file `line` is npos, and the
        // unsigned subtraction wraps to `at + 1`, which gives the same span.
        const size_t line = s.rfind('\n', at);
        const std::string head = s.substr(line == std::string::npos ? 0 : line + 1, at - line);
        // An earlier parenthesis, assignment or semicolon on the line, or an indent of two spaces
        // or more, marks a use of the name and not its definition.
        if (head.find_first_of("(=;") != std::string::npos || head.find("  ") == 0)
            continue;
        // Whichever comes first after the parameter list decides: a semicolon means a prototype, a
        // brace opens the body.
        const size_t close = s.find(')', at);
        const size_t open = s.find_first_of("{;", close);
        if (open == std::string::npos || s[open] != '{')
            continue;
        // Braces are counted as plain characters, those in comments and literals included, so they
        // have to pair up. For "{ a { b } }" the depth goes 1, 2, 1, 0, and the text returned
        // includes both outer braces. If the depth never returns to 0, the search moves on to the
        // next hit.
        int depth = 0;
        for (size_t i = open; i < s.size(); ++i) {
            if (s[i] == '{')
                ++depth;
            else if (s[i] == '}' && --depth == 0)
                return s.substr(open, i - open + 1);
        }
    }
    return "";
}

// The check is on source text and runs none of the callers. A hook counts as called when its text
// occurs anywhere in the body that BodyOf cuts out.
TEST(StubCallsTest, EachHookIsCalledByItsCaller)
{
    ASSERT_NE(std::getenv("QVK_SOURCE_DIR"), nullptr);
    // An entry that ends in "(" accepts whatever arguments are passed, while one written out to
    // ");" pins them, as in "stub_WaitVerticalBlank(0);". The parenthesis also keeps
    // "front_LevelInitHook();" from matching a call of "front_LevelInitHook2();".
    const struct {
        const char* file;
        const char* caller;
        const char* hook;
    } cases[] = {
        {"Work/game_main.cpp", "game_Main", "host_InitStub();"},
        {"Work/game_main.cpp", "game_Main", "io_InitStub();"},
        {"Work/game_main.cpp", "game_Main", "util_StartupNop();"},
        {"Work/game_main.cpp", "game_Main", "stub_WaitVerticalBlank(0);"},
        {"Work/game_main.cpp", "game_MainLoopPass", "stub_IsBusy()"},
        {"Work/game_frame.cpp", "game_RunFrame", "sound_FrameStub();"},
        {"Work/game_frame.cpp", "game_RunFrame", "card_FrameStub();"},
        {"Work/game_frame.cpp", "game_InitMode", "stub_LevelInitHook();"},
        {"Work/game_frame.cpp", "game_InitMode", "host_LevelInitStub();"},
        {"Work/game_frame.cpp", "game_InitMode", "bucket_LoadHook();"},
        {"Work/game_frame.cpp", "game_InitMode", "front_LevelInitHook();"},
        {"Work/game_frame.cpp", "game_InitMode", "front_LevelInitHook2();"},
        {"Work/game_deaths.cpp", "game_SpawnPlayers", "bucket_LoadHook();"},
        {"Work/game_deaths.cpp", "game_SpawnPlayers", "stub_LevelLoadedQuery();"},
        {"Work/loader.cpp", "loader_LoadLevel", "host_LevelLoadBeginStub();"},
        {"Work/loader.cpp", "loader_LoadLevel", "host_LevelLoadEndStub();"},
        {"host/texture.cpp", "texture_Flush", "host_FlushHook();"},
        {"Work/world.cpp", "world_DrawGrid", "host_ClipTestStub("},
        {"Work/game_main.cpp", "game_MainLoopPass", "host_ScreenSyncStub();"},
        {"frontend/front_commands.cpp", "front_ScreenSetup", "host_ScreenSyncStub();"},
        {"Work/memory.cpp", "memory_Init", "host_LevelResetStub();"},
        {"Work/loader.cpp", "loader_LoadLevel", "host_LevelResetStub();"},
        {"Work/game_main.cpp", "game_Main", "stub_FrontEndHook();"},
        {"Work/game_main.cpp", "game_Main", "stub_LevelNameHook("},
        {"Work/loader_actors.cpp", "loader_CreatePlayers", "stub_FrontEndHook();"},
        {"Work/game_frame.cpp", "game_InitMode", "stub_LevelNameHook("},
        {"Work/game_main.cpp", "RunState", "stub_LevelEndQuery(LevelId);"},
        {"Work/level.cpp", "level_FrameUpdate", "stub_PauseHook();"},
        {"Work/level.cpp", "level_FrameUpdate", "gte_SetRotMatrix("},
        {"Work/level.cpp", "level_FrameUpdate", "gte_SetTransMatrix("},
        {"frontend/effect.cpp", "effect_FrameUpdate", "gte_SetRotMatrix("},
        {"frontend/effect.cpp", "effect_FrameUpdate", "gte_SetTransMatrix("},
        {"frontend/effect.cpp", "markerBehaviour", "stub_DebugHook();"},
        {"frontend/effect.cpp", "effect_ShadowBehaviour", "stub_DebugHook();"},
        {"Work/animcodec.cpp", "anim_RegisterSet", "stub_CopyBytes("},
        {"Work/d3d/d3dapp_shell.cpp", "ShellClock", "stub_GetTimeNop()"},
        {"Work/level_rules.cpp", "level_UpdateDesert", "dbgtext_TracePrintf("},
        {"Work/loader.cpp", "loader_LoadLevelAnims", "memory_FreeTotal();"},
        {"host/texture.cpp", "Lower", "ui_LowerCaseString("},
    };
    for (const auto& c : cases) {
        const std::string body = BodyOf(c.file, c.caller);
        // A missing caller stops the test here, since an empty body would blame the hook instead.
        // A missing hook below only records a failure, so one run lists the others too.
        ASSERT_FALSE(body.empty()) << c.caller << " not found in " << c.file;
        EXPECT_NE(body.find(c.hook), std::string::npos) << c.caller << " does not call " << c.hook;
    }
}

// Order here means position in the text of the body: the first occurrence of each call is
// compared, whatever branches lie around them.
TEST(StubCallsTest, HooksThatComeFirstAreCalledBeforeTheirStep)
{
    ASSERT_NE(std::getenv("QVK_SOURCE_DIR"), nullptr);
    const struct {
        const char* file;
        const char* caller;
        const char* first;
        const char* then;
    } cases[] = {
        {"Work/game_frame.cpp", "game_InitMode", "stub_LevelInitHook();", "clearLevel();"},
    };
    for (const auto& c : cases) {
        const std::string body = BodyOf(c.file, c.caller);
        ASSERT_FALSE(body.empty()) << c.caller << " not found in " << c.file;
        const size_t first = body.find(c.first), then = body.find(c.then);
        // Both must be found before they are compared: npos is the largest size_t, so a missing
        // `then` would pass the less-than check.
        ASSERT_NE(first, std::string::npos) << c.caller << " does not call " << c.first;
        ASSERT_NE(then, std::string::npos) << c.caller << " does not call " << c.then;
        EXPECT_LT(first, then) << c.caller << " calls " << c.first << " after " << c.then;
    }
}

} // namespace
