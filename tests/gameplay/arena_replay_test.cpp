// The arena as two players meet it, headless on the sample tree: "VS. Mode"
// from the title, both fighters chosen, and the match played by a recorded
// input until the arena's own rule ends it: the deaths reach the lives
// allowance, the winner is named while the countdown runs, the game is over
// and the title comes back. The digest is written beside the other replays'
// for the builds to compare.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actor.h"
#include "frontend/front.h"
#include "frontend/lang.h"
#include "frontend/screens.h"
#include "frontend/ui_testing.h"
#include "game.h"
#include "level.h"
#include "support/menu_replay.h"
#include "support/replay_digest.h"
#include "support/sample_game_test.h"
#include "support/printed_text.h"

namespace {

using menu_replay::Pass;
using menu_replay::Tap;

// The texts printed since they were last cleared.
std::vector<std::string> gTexts;
void RecordText(const UiTextCall& call)
{
    gTexts.push_back(PrintedText(call));
}
bool Shown(const char* text)
{
    for (const std::string& t : gTexts)
        if (t == text)
            return true;
    return false;
}

// The match's recorded input: player 1 steps towards player 2 (A, along
// -z as the side view shows it), then strikes the felling blow (K) every
// 12 passes, standing; a fallen player 2 comes back on the revival point
// before him.
constexpr int kWalk = 50;
constexpr int kMatchPasses = 3600;
void MatchPass(int i)
{
    if (i < kWalk)
        Pass({SDL_SCANCODE_A});
    else if ((i - kWalk) % 12 == 4)
        Pass({SDL_SCANCODE_K});
    else
        Pass();
}

struct MatchSeen {
    bool started = false;
    int players = 0, versus = 0, allowance = -1;
    int firstHurt = -1;          // the pass a blow first took player 2's health
    std::vector<int> deathPasses;  // the passes each death was counted
    int overPass = -1;           // the countdown's start: deaths = allowance
    int shownFirst = -1, shown = 0, drawShown = 0, otherWinner = 0;
    int gameOverPass = -1;       // GameState 9
    int scores[2] = {-1, -1};
    bool gameOverScreen = false; // the death rules' game-over menu
    int stateAfter = -1, topAfter = -1;
};

class ArenaReplayTest : public SampleGameTest {
protected:
    static MatchSeen PlayMatch()
    {
        MatchSeen seen;
        menu_replay::Start();
        lang_SelectLanguage(0);
        ui_TextRecorder = RecordText;
        // The attract, then "VS. Mode" (the third entry of the title), one
        // controller: player 1 chooses both fighters.
        Pass();
        Tap(SDL_SCANCODE_RETURN, 19);
        Tap(SDL_SCANCODE_DOWN, 19);
        Tap(SDL_SCANCODE_DOWN, 19);
        Tap(SDL_SCANCODE_RETURN, 39);
        Tap(SDL_SCANCODE_RETURN, 120);
        Tap(SDL_SCANCODE_RETURN, 72);
        Tap(SDL_SCANCODE_RETURN, 39);
        for (int i = 0; i < 1500 && !seen.started; ++i) {
            seen.started = game_Record.GameState == 6 && game_Record.ActiveLevelId == 25 &&
                           front_TopScreen() == SCREEN_LEVEL_START;
            if (!seen.started)
                Pass();
        }
        if (seen.started) {
            seen.players = game_Record.PlayerCount;
            seen.versus = game_Record.VersusMode;
            seen.allowance = game_Record.LivesAllowance;
            Tap(SDL_SCANCODE_RETURN, 6);
            int deaths = game_Record.DeathCount;
            for (int i = 0; i < kMatchPasses && seen.gameOverPass < 0; ++i) {
                gTexts.clear();
                MatchPass(i);
                const GameRecord& g = game_Record;
                if (seen.firstHurt < 0 && g.StatRows[1].Health < g.StatRows[1].MaxHealth)
                    seen.firstHurt = i;
                if (g.DeathCount != deaths && g.GameState == 6) {
                    deaths = g.DeathCount;
                    seen.deathPasses.push_back(i);
                    if (deaths == g.LivesAllowance)
                        seen.overPass = i;
                }
                if (Shown("PLAYER 1 WINS!")) {
                    if (seen.shownFirst < 0) {
                        seen.shownFirst = i;
                        seen.scores[0] = game_GetScore(0);
                        seen.scores[1] = game_GetScore(1);
                    }
                    ++seen.shown;
                }
                seen.drawShown += Shown("DRAW!!!");
                seen.otherWinner += Shown("PLAYER 2 WINS!");
                seen.gameOverScreen = seen.gameOverScreen || front_TopScreen() == SCREEN_GAME_OVER;
                if (g.GameState == 9)
                    seen.gameOverPass = i;
            }
            // The game over hands over to the front end.
            for (int i = 0; i < 60 && game_Record.GameState == 9; ++i)
                Pass();
            seen.stateAfter = game_Record.GameState;
            seen.topAfter = front_TopScreen();
        }
        ui_TextRecorder = nullptr;
        menu_replay::Stop();
        return seen;
    }
};

TEST_F(ArenaReplayTest, ReplayAMatchFromVsModeToItsEnd)
{
    const MatchSeen seen = PlayMatch();
    const uint64_t digest = ReplayTablesDigest();
    ASSERT_TRUE(seen.started) << "VS. Mode never started the arena";
    EXPECT_EQ(seen.players, 2);
    EXPECT_EQ(seen.versus, 1);
    EXPECT_EQ(seen.allowance, 9);
    // Blows land (no cutscene zone refuses them), each fall counts, and the
    // fallen fighter comes back until the deaths reach the allowance.
    EXPECT_GE(seen.firstHurt, 0) << "player 1's blows never reached player 2";
    EXPECT_EQ(seen.deathPasses.size(), 9u);
    ASSERT_GE(seen.overPass, 0) << "the deaths never reached the allowance";
    // Then the winner, named for 254 passes while the countdown runs; player
    // 1 dealt every blow and has the higher score.
    EXPECT_GT(seen.scores[0], seen.scores[1]);
    EXPECT_EQ(seen.shown, 254);
    EXPECT_GT(seen.shownFirst, seen.overPass);
    EXPECT_LE(seen.shownFirst, seen.overPass + 2);
    EXPECT_EQ(seen.drawShown, 0);
    EXPECT_EQ(seen.otherWinner, 0);
    // The arena's own end: GameOverFlag, so game state 9 as the countdown
    // runs out, never the death rules' game-over menu; then the title.
    EXPECT_GT(seen.gameOverPass, seen.overPass + 254);
    EXPECT_LE(seen.gameOverPass, seen.overPass + 258);
    EXPECT_FALSE(seen.gameOverScreen);
    EXPECT_EQ(seen.stateAfter, 0);
    EXPECT_EQ(seen.topAfter, SCREEN_TITLE);
    EXPECT_EQ(game_Record.DeathCount, 0);
    EXPECT_TRUE(WriteReplayDigest("arena_match", digest));
}

}  // namespace
