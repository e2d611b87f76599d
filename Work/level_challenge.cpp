// The rules of the timed challenges, the bonus levels and the arena: their
// counters on screen and the won and lost endings.
#include "level.h"

#include "actor.h"
#include "anim.h"
#include "frontend/front.h"
#include "frontend/lang.h"
#include "frontend/screens.h"
#include "frontend/ui.h"
#include "game.h"
#include "host/dbgtext.h"
#include "host/save.h"
#include "host/sound.h"
#include "powerup.h"

#include <algorithm>

int32_t KillCounter;
int32_t CollectCounter;

namespace {

constexpr uint32_t TICKS_PER_SECOND = 15360;
constexpr int32_t TEXT_ENEMIES_LEFT = 299 + 128;
constexpr int32_t TEXT_COMPLETE = 435;
constexpr int32_t TEXT_FAILED = 436;
constexpr int32_t TEXT_PLAYER1 = 237;
constexpr int32_t TEXT_PLAYER2 = 238;
constexpr int32_t TEXT_PLAYER1_WINS = 437;
constexpr int32_t TEXT_PLAYER2_WINS = 438;
constexpr int32_t TEXT_DRAW = 439;
constexpr uint32_t WHITE_HALF = 0x7FFFFFFFu;

bool paused() { return (game_Record.OptionBits & OPTION_PAUSED) != 0; }
// True only on an exact multiple: a clock advancing by 256 a frame from 0 meets one every 60th
// frame, so a beep starts once a second. The clock stands still in a pause, so callers must return
// on a pause first or the beep would repeat every frame.
bool wholeSecond() { return GameClock % TICKS_PER_SECOND == 0; }
// The unsigned difference stays right when the clock wraps past zero, and part seconds are
// dropped: 15359 ticks are still 0 seconds.
int32_t secondsSince(uint32_t start) { return (int32_t)((GameClock - start) / TICKS_PER_SECOND); }

// Answers null for an index outside the table, so callers must check before they print.
const char* text(int32_t index)
{
    return index >= 0 && index < TEXT_TABLE_SIZE ? TextTable[index] : nullptr;
}

// A text of the table at a point of the anchor; a missing entry draws
// nothing.
void printAt(float x, float y, int32_t anchor, float size, uint32_t colour, const char* s)
{
    if (!s)
        return;
    float w = 0, h = 0;
    ui_AnchorRect(&x, &y, &w, &h, anchor);
    dbgtext_Printf(x, y, 0.0f, size, colour, "%s", s);
}

void printNumberAt(float x, float y, int32_t anchor, float size, const char* format, int32_t value)
{
    // The anchoring call changes x and y in place; w and h are 0 because only a point is placed.
    float w = 0, h = 0;
    ui_AnchorRect(&x, &y, &w, &h, anchor);
    dbgtext_Printf(x, y, 0.0f, size, WHITE_HALF, format, value);
}

void printTimer(int32_t value, float x, float y, float labelX, float labelY)
{
    printNumberAt(x, y, 7, 1.0f, "%03d", value);
    printAt(labelX, labelY, 7, 0.5f, WHITE_HALF, "sec");
}

// The big centred message near the top of the screen.
void bigMessage(int32_t index)
{
    const char* s = text(index);
    if (!s)
        return;
    float x = 0, y = 200, w = 0, h = 0;
    ui_AnchorRect(&x, &y, &w, &h, 1);
    ui_PrintScaled(11, 128, 2, (int32_t)x, (int32_t)y, 3.0f, 11, "%s", s);
}

void beep() { level_RuleHooks.playAt(nullptr, 3, "xtimerbp", 0); }

void playTrack(int32_t track)
{
    if (save_Options.musicOn)
        sound_PlayMusicTrack(track, 2 * save_Options.musicVolume, 0);
}

// Marks both players dead whatever the player count, and drops the checkpoint with them.
void objectiveFailed()
{
    game_SetSecretBit(24);
    game_SetOptionBits(OPTION_PLAYER1_DEAD | OPTION_PLAYER2_DEAD);
    pwrup_ForgetCheckpoint();
}

// start holds the GameClock value at which the rule began, with 0 meaning not begun yet, so the
// next running frame after a clear sets it. countdown is counted in frames of the ending, not in
// seconds.
struct ChallengeState {
    int32_t pulse;
    uint32_t start;
    int32_t won, lost;
    int32_t countdown;  // 0..255
};

// pulse is left alone: it is the copy level_TakeResetPulse compares with, not part of a round's
// outcome.
void clear(ChallengeState& s)
{
    s.start = 0;
    s.won = s.lost = 0;
    s.countdown = 0;
}

bool takePulse(ChallengeState& s)
{
    if (!level_TakeResetPulse(s.pulse))
        return false;
    clear(s);
    return true;
}

void win(ChallengeState& s)
{
    s.won = 1;
    s.countdown = 255;
    playTrack(MUSIC_LEVEL_WON);
}

// The caller chooses how long the failed message stays: 255 when time runs out, 30 for the lone
// player beaten to three on bonus level 13.
void lose(ChallengeState& s, int32_t countdown)
{
    s.lost = 1;
    s.countdown = countdown;
    playTrack(MUSIC_LEVEL_LOST);
}

// How a timed rule differs between the challenges and bonus level 11.
struct ChallengeLayout {
    float timer[4];        // the seconds and their label
    bool enemiesLeft;      // the kill count on screen
    bool sabreOnLevel14;   // the ultimate-sabre unlock when won there
};

void runChallenge(ChallengeState& s, const ChallengeLayout& layout, int32_t seconds, int32_t kills, int32_t score)
{
    // Taken before the early returns below, so a restart is noticed even while paused or with the
    // debug overlay on.
    if (takePulse(s))
        KillCounter = CollectCounter = 0;
    if (save_Options.debugOverlay)
        return;
    if (s.start == 0)
        s.start = GameClock;
    if (paused() || LevelComplete == 1)
        return;

    // Bit 25 wins outright unless the round is already decided. Level 18 passes 50 seconds with no
    // kill or score goal, so this is its only way to win.
    if (game_TestSecretBit(25) && s.won == 0 && s.lost != 1) {
        win(s);
        return;
    }
    if (seconds > 0) {
        // Held at 0 because this block goes on running through the endings. From 35 seconds the
        // beeps come at 30, 20 and 10, then at every second.
        const int32_t left = std::max(seconds - secondsSince(s.start), 0);
        printTimer(left, layout.timer[0], layout.timer[1], layout.timer[2], layout.timer[3]);
        if (wholeSecond() && (left <= 10 || left % 10 == 0))
            beep();
        // A win already gained is not lost when the time runs out during its message. Time is
        // judged before the goals and returns, so a goal met in the very frame the time ends comes
        // too late.
        if (left < 1 && s.lost == 0 && s.won != 1) {
            lose(s, 255);
            return;
        }
    }
    if (kills > 0) {
        // Several kills in one frame can take the count past the goal, so the win test is n <= 0
        // and not n == 0. With a goal of 100 and 37 kills the screen shows 063.
        const int32_t n = kills - KillCounter;
        if (n > 0 && layout.enemiesLeft) {
            printNumberAt(48, 200, 0, 1.0f, "%03d", n);
            printAt(48, 260, 0, 0.5f, WHITE_HALF, text(TEXT_ENEMIES_LEFT));
        }
        if (n <= 0 && !s.won && !s.lost) {
            win(s);
            return;
        }
    }
    // A score reached after the time ran out still fails.
    if (score > 0 && game_GetScore(0) >= score && s.won == 0 && !s.lost) {
        win(s);
        return;
    }

    ActorRecord& player = actor_Slots[0];
    if (s.won && !s.lost) {
        // A countdown of 255 shows the message for 254 frames, from 255 down to 2; the frame that
        // finds it at 1 delivers the outcome. The player is immortal meanwhile, so a late blow
        // cannot spoil the win, and the flag is taken off at the end.
        if (s.countdown > 1) {
            s.countdown -= 1;
            player.flags2 |= ACTOR2_IMMORTAL;
            bigMessage(TEXT_COMPLETE);
            if (layout.sabreOnLevel14 && game_Record.ActiveLevelId == 14)
                UnlockFlags |= 0x100;
        } else {
            game_SetSecretBit(1);
            player.flags2 &= ~ACTOR2_IMMORTAL;
            clear(s);
        }
    } else if (s.lost) {
        if (s.countdown > 1) {
            s.countdown -= 1;
            bigMessage(TEXT_FAILED);
        } else {
            // The outcome comes before the clear, which also zeroes start, so the timer would
            // begin anew if the rule ran again.
            objectiveFailed();
            clear(s);
        }
    }
}

// Levels 14 and 16 to 22 share g_challenge, so a new challenge relies on the reset pulse to drop
// what the previous one left.
ChallengeState g_challenge, g_mini1, g_mini2, g_mini3, g_arena;
int32_t g_mini3Counts[2];

// The bonus-13 endings: the message while the countdown runs, then once
// the outcome.
bool endingRuns(ChallengeState& s, int32_t message, void (*outcome)())
{
    if (s.countdown > 1) {
        s.countdown -= 1;
        bigMessage(message);
    } else if (s.countdown == 1) {
        // won or lost stays set, so the caller keeps coming here; at 0 neither branch is taken,
        // and the outcome cannot happen twice before a reset pulse clears the state.
        s.countdown = 0;
        outcome();
    }
    return true;
}

} // namespace

void level_UpdateChallenge(int32_t seconds, int32_t kills, int32_t score)
{
    static const ChallengeLayout layout{{-89, 152, 33, 121}, true, true};
    runChallenge(g_challenge, layout, seconds, kills, score);
}

void level_UpdateMini1(int32_t seconds, int32_t kills)
{
    static const ChallengeLayout layout{{-89, 267, 33, 236}, false, false};
    // The score goal of 0 leaves only the time and the kills to decide the round.
    runChallenge(g_mini1, layout, seconds, kills, 0);
}

void level_UpdateMini2()
{
    ChallengeState& s = g_mini2;
    if (paused())
        return;
    takePulse(s);
    if (s.start == 0)
        s.start = GameClock;
    const int32_t seconds = secondsSince(s.start);
    printTimer(seconds, -89, 137, 33, 106);
    printAt(-350, 106, 7, 0.5f, WHITE_HALF, text(TEXT_PLAYER1));
    printAt(215, 106, 7, 0.5f, WHITE_HALF, text(TEXT_PLAYER2));
    // The clock counts up here and there is no win branch. The test is strict, so 200 still passes
    // and 201 fails, and the call repeats in each later frame while the state stands.
    if (seconds > 200)
        objectiveFailed();
}

void level_UpdateMini3()
{
    ChallengeState& s = g_mini3;
    if (takePulse(s))
        g_mini3Counts[0] = g_mini3Counts[1] = 0;
    for (int slot = 0; slot < 2; ++slot) {
        ActorRecord& a = actor_Slots[slot];
        // The count test keeps index 1 inside the move table. This comes before the pause test, so
        // it is done in paused frames too.
        if (a.moveTable && a.moveCount > 1)
            a.moveTable[1].setBlendValue(12);
    }
    if (s.start == 0)
        s.start = GameClock;
    if (paused())
        return;
    // A decided round returns here, so the timer, the beeps and the counts stop while the message
    // shows.
    if (s.won) {
        endingRuns(s, TEXT_COMPLETE, [] { game_SetSecretBit(1); });
        return;
    }
    if (s.lost) {
        endingRuns(s, TEXT_FAILED, objectiveFailed);
        return;
    }

    const int32_t seconds = secondsSince(s.start);
    printTimer(90 - seconds, -89, 152, 33, 121);
    // The last ten seconds beep every second, from 80 elapsed on; before that only the tens left
    // do, such as 20 elapsed with 70 left. At 90 elapsed the round is lost.
    if (seconds >= 80) {
        if (wholeSecond())
            beep();
        if (seconds > 89) {
            lose(s, 255);
            return;
        }
    } else if (wholeSecond() && (90 - seconds) % 10 == 0) {
        beep();
    }
    for (int p = 0; p < 2; ++p)
        if (game_TestSecretBit(47 + p)) {
            // Bit 47 counts for player 1 and bit 48 for player 2; each frame that finds a bit set
            // adds one.
            level_RuleHooks.playAt(nullptr, 0, "xsecret", 0);
            g_mini3Counts[p] += 1;
        }
    float x = -300, y = 56, w = 0, h = 0;
    ui_AnchorRect(&x, &y, &w, &h, 1);
    ui_PrintScaled(11, 255, 1, (int32_t)x, (int32_t)y, 3.0f, 11, "%d", g_mini3Counts[0]);
    x = 300, y = 56, w = h = 0;
    ui_AnchorRect(&x, &y, &w, &h, 1);
    ui_PrintScaled(11, 255, 0, (int32_t)x, (int32_t)y, 3.0f, 11, "%d", g_mini3Counts[1]);
    if (g_mini3Counts[0] >= 3 || g_mini3Counts[1] >= 3) {
        // With two players either one reaching three wins the round. With one player only the
        // first count does; three on the second count loses.
        if (game_Record.PlayerCount == 2 || g_mini3Counts[0] >= 3)
            win(s);
        else
            lose(s, 30);
    }
}

void level_UpdateArena()
{
    ChallengeState& s = g_arena;
    takePulse(s);
    if (s.won) {
        if (s.countdown > 1) {
            s.countdown -= 1;
            const int32_t a = game_GetScore(0), b = game_GetScore(1);
            const char* line = text(a > b ? TEXT_PLAYER1_WINS : b > a ? TEXT_PLAYER2_WINS : TEXT_DRAW);
            // The countdown is also the text's alpha, so the line fades from 254 down to 1.
            if (line)
                dbgtext_Printf((float)(save_Options.width / 2 - 128), (float)(save_Options.height / 2 - 128), 0.0f,
                               1.0f, (uint32_t)s.countdown << 24 | 0xFFFFFFu, "%s", line);
        } else {
            // The countdown stays at 1, so both assignments are made again in each frame until a
            // reset pulse clears the state.
            game_Record.GameOverFlag = 1;
            FallenPlayer = nullptr;
        }
    } else if (game_Record.DeathCount == game_Record.LivesAllowance) {
        // Set here and not through win(), which would also start the level-won track.
        s.won = 1;
        s.countdown = 255;
    }
    // 1 - slot is the other player: while slot 0 is out of play, slot 1 is topped up in every
    // frame, the ending included.
    for (int slot = 0; slot < 2; ++slot)
        if (!actor_InPlay(&actor_Slots[slot])) {
            // Topped up within the bars' maxima.
            game_AddHealth(1 - slot, 220);
            game_AddForce(1 - slot, 220);
        }
}

// Not called: bonus level 14's kills left as digit sprites; at none left
// the ultimate sabre is unlocked.
void level_DrawKillsLeft14()
{
    // The 100 repeats the kill goal runLevelHandler passes for level 14, so the two must change
    // together.
    const int32_t left = 100 - KillCounter;
    front_DrawNumberSprites(left, 3, 240, 184, 128, 128, 128);
    if (left == 0)
        UnlockFlags |= 0x100;
}
