// The character selection flows: the story flow of one player, the pair flow
// (story with two players, versus) and the training flow, over the roster's
// selectable ids.
#include "frontend/select.h"

#include "frontend/front.h"
#include "frontend/lang.h"
#include "frontend/ui.h"
#include "game.h"
#include "host/pad.h"
#include "host/sound.h"
#include "roster.h"
#include "stub.h"

// Steps character selection one frame per call: the flows read the presses, move the ids in
// game_Record.PlayerCharacter, draw the page and return nonzero once the leaving state has run.
// They share SelectState, SelectBack and SelectConfirm, so only one can be under way at a time,
// and leaving puts SelectState back to 0 so that the next flow begins with its own reset. Left and
// right presses go through Steps to Search, which puts candidate ids to a roster test.
// SelectCursor carries the choices across list switches and between visits.
int32_t SelectState = 0;
int32_t SelectBack = 0;
int32_t SelectConfirm = 0;
int32_t SelectList[2] = {0, 0};
// The versus exit in PairFlow writes these same four starting ids back, so a change here has to be
// made there too.
int16_t SelectCursor[2][2] = {{0, 15}, {1, 18}};
int32_t TrainingChoice = 1;

namespace {

constexpr int32_t kIds = 80;
constexpr int32_t kTrainingIds = 23;

GameRecord& G() { return game_Record; }

void Sound(const char* name) { sound_PlayMenu(nullptr, 0, name, 8); }

using Test = int32_t (*)(int32_t list, int32_t id);

int32_t SelectableTest(int32_t list, int32_t id) { return roster_IsSelectable(list, id); }
int32_t TrainingTest(int32_t, int32_t id) { return roster_IsCharacterUnlocked(id); }
int32_t ProgressTest(int32_t, int32_t id) { return roster_IsUnlockedByProgress(id); }

// The next id the test admits; the search is bounded by the id count.
int32_t Search(int32_t list, int32_t id, int32_t direction, int32_t count, Test test)
{
    // Steps before testing, so the starting id comes last: if no other id passes, the caller gets
    // its own id back. With count 80, a right step from 79 becomes 80 and wraps to 0.
    int32_t next = id;
    for (int32_t n = 0; n < count; ++n) {
        next += direction;
        if (next >= count)
            next = 0;
        else if (next < 0)
            next = count - 1;
        if (test(list, next))
            return next;
    }
    return id;
}

// One step of a player's choice, with its sound.
int32_t Step(int32_t list, int32_t id, int32_t direction, int32_t count, Test test)
{
    // Played before the search, so a press that finds no other id is still heard and still counts
    // as a step.
    Sound("xkshscrl");
    return Search(list, id, direction, count, test);
}

// Left and right steps of one player's choice; true when one was taken.
bool Steps(uint32_t press, int32_t list, int16_t& choice, int32_t count, Test test)
{
    // Right wins when both are pressed. A true result makes the callers skip confirm for that
    // frame, so an id cannot be changed and confirmed by one set of presses.
    if (press & FRONT_RIGHT)
        choice = (int16_t)Step(list, choice, 1, count, test);
    else if (press & FRONT_LEFT)
        choice = (int16_t)Step(list, choice, -1, count, test);
    else
        return false;
    return true;
}

// The current id is stored under the old list before the other list's id is loaded; in the reverse
// order it would be lost. Player 0 on id 4 switching right for the first time stores 4 and gets
// 15.
void ListSwitch(int32_t player, uint32_t press, int16_t& choice)
{
    int32_t& list = SelectList[player];
    if ((press & SELECT_LIST_LEFT) && list == 1) {
        SelectCursor[player][1] = choice;
        list = 0;
        choice = SelectCursor[player][0];
    } else if ((press & SELECT_LIST_RIGHT) && list == 0) {
        SelectCursor[player][0] = choice;
        list = 1;
        choice = SelectCursor[player][1];
    }
}

void ColourToggle(uint32_t press, int32_t id)
{
    if ((press & SELECT_COLOUR) && roster_IsSecondKeshGroup(id)) {
        roster_UpdateColourPair(id);
        Sound("xopt_sel");
    }
}

// Leaves through state 14 instead of returning at once, so the flow draws once more and Leave or
// the training exit turns SelectBack into -1.
void Back()
{
    SelectBack = 1;
    Sound("xkshscrl");
    SelectState = 14;
}

int32_t Leave()
{
    SelectState = 0;
    if (!SelectBack)
        return 1;
    G().PlayerCount = 1;
    return -1;
}

// The pair flow and its older form.
struct PairForm {
    bool lists;    // list switches (story with the second list open, versus)
    bool colours;  // colour toggles
    // Handed to the drawing; on leaving it also resets the lists and cursors instead of storing
    // the choices.
    bool versus;
    Test test;
    void (*draw)(int32_t id1, int32_t id2, uint32_t presses1, uint32_t presses2, int32_t versus);
    bool restoreCount;  // leave with the requested player count
};

void DrawPairOld(int32_t id1, int32_t id2, uint32_t, uint32_t, int32_t) { front_DrawSelectPairOld(id1, id2); }

// With two players both choose in the same frames. With one, the same pad picks PlayerCharacter[0]
// first and, once bit 0 of SelectConfirm is set, the opponent in PlayerCharacter[1].
int32_t PairFlow(const PairForm& form)
{
    GameRecord& g = G();
    int16_t* choice = g.PlayerCharacter;
    // The page shows the choices as they were at entry: one frame late.
    const int32_t shown1 = choice[0];
    const int32_t shown2 = choice[1];
    const uint32_t press1 = front_Input.press[0];
    uint32_t press2 = 0;

    switch (SelectState) {
    case 0:
        SelectBack = 0;
        SelectConfirm = 0;
        SelectState = 1;
        break;
    case 1:
        // A form with neither lists nor colours keeps whatever ids PlayerCharacter already holds,
        // and stores none on leaving.
        if (form.lists || form.colours) {
            for (int32_t p = 0; p < 2; ++p)
                choice[p] = SelectCursor[p][SelectList[p]];
        }
        front_SetPlayerCount(g.PlayerCount);
        SelectState = 24;
        break;
    case 24: {
        // A form without lists tests against list 0, even if SelectList still holds 1 from another
        // flow.
        const int32_t list1 = form.lists ? SelectList[0] : 0;
        if (!(SelectConfirm & 1)) {
            if (form.lists)
                ListSwitch(0, press1, choice[0]);
            // SelectList is read again because ListSwitch may just have changed it. Two players
            // cannot confirm the same id: if player 2 has confirmed 4, player 1's confirm on 4 is
            // ignored until he steps away.
            if (!Steps(press1, form.lists ? SelectList[0] : list1, choice[0], kIds, form.test) &&
                (press1 & FRONT_CONFIRM) && (SelectConfirm == 0 || choice[0] != choice[1])) {
                // The return below matters with one player: press1 would otherwise serve as press2
                // in the same frame and confirm the opponent as well.
                SelectConfirm |= 1;
                Sound("xkshsel");
                // The opponent's turn waits for the next frame.
                form.draw(shown1, shown2, press1, 0, form.versus);
                return 0;
            }
            if (form.colours)
                ColourToggle(press1, choice[0]);
        }
        // Player 2's part runs while he is still choosing in a two player game, or as soon as
        // player 1 has confirmed.
        if (((SelectConfirm & 2) == 0 && g.PlayerCount == 2) || (SelectConfirm & 1)) {
            press2 = g.PlayerCount == 2 ? front_Input.press[1] : press1;
            if (form.lists)
                ListSwitch(1, press2, choice[1]);
            if (!Steps(press2, form.lists ? SelectList[1] : 0, choice[1], kIds, form.test) &&
                (press2 & FRONT_CONFIRM) && (!(SelectConfirm & 1) || choice[1] != choice[0])) {
                SelectConfirm |= 2;
                Sound("xkshsel");
            }
            if (form.colours && ((SelectConfirm & 1) || g.PlayerCount == 2))
                ColourToggle(press2, choice[1]);
            if ((press2 | press1) & FRONT_BACK)
                Back();
        } else if (press1 & FRONT_BACK) {
            // Reached before the first confirm of a single player, or when player 2 has confirmed
            // and player 1 has not; then only player 1's press backs out.
            Back();
        }
        if (SelectConfirm == 3)
            SelectState = 14;
        break;
    }
    case 14:
        // Only the cursors are reset; the chosen ids stay in PlayerCharacter. The story flows
        // share these cursors and so start from the same ids afterwards.
        if (form.versus) {
            SelectList[0] = SelectList[1] = 0;
            SelectCursor[0][0] = 0;
            SelectCursor[0][1] = 15;
            SelectCursor[1][0] = 1;
            SelectCursor[1][1] = 18;
        } else if (form.lists || form.colours) {
            for (int32_t p = 0; p < 2; ++p)
                SelectCursor[p][SelectList[p]] = choice[p];
        }
        // Has to come before front_SetPlayerCount, which is given the restored count. Backing out
        // still ends with a count of 1, set in Leave.
        if (form.restoreCount)
            g.PlayerCount = (uint8_t)front_RequestedPlayerCount;
        front_SetPlayerCount(g.PlayerCount);
        form.draw(shown1, shown2, press1, 0, form.versus);
        return Leave();
    default:
        break;
    }
    form.draw(shown1, shown2, press1, press2, form.versus);
    return 0;
}

} // namespace

int32_t front_StepSelectable(int32_t list, int32_t id, int32_t direction)
{
    // The same search and test as a step in the story flow, so a neighbour card shows the id a
    // press would reach.
    return Search(list, id, direction, kIds, SelectableTest);
}

int32_t front_SelectStoryOne()
{
    GameRecord& g = G();
    stub_WaitVerticalBlank(1);
    int16_t& choice = g.PlayerCharacter[0];
    const uint32_t press = front_Input.press[0];
    // Handled ahead of the switch because the leaving frame draws with the final flag and takes no
    // more input. The id is stored in the cursor on backing out too.
    if (SelectState == 14) {
        SelectCursor[0][SelectList[0]] = choice;
        front_SetPlayerCount(g.PlayerCount);
        front_DrawSelectPageOne(choice, 1);
        return Leave();
    }
    switch (SelectState) {
    case 0:
        SelectBack = 0;
        SelectConfirm = 0;
        SelectState = 1;
        break;
    case 1:
        choice = SelectCursor[0][SelectList[0]];
        front_SetPlayerCount(g.PlayerCount);
        SelectState = 24;
        break;
    case 24:
        if (g.NewGamePlusFlag)
            ListSwitch(0, press, choice);
        // The break leaves only the switch: the colour toggle and the drawing below still run, on
        // the id just reached.
        if (Steps(press, SelectList[0], choice, kIds, SelectableTest))
            break;
        if ((press & FRONT_CONFIRM) && (SelectConfirm == 0 || choice != g.PlayerCharacter[1])) {
            Sound("xkshsel");
            SelectState = 14;
        } else if (press & FRONT_BACK) {
            Back();
        }
        break;
    default:
        break;
    }
    ColourToggle(press, choice);
    front_DrawSelectPageOne(choice, 0);
    return 0;
}

// While disconnected the flow is not stepped and SelectState is left alone, so the selection
// resumes where it stopped.
int32_t front_SelectPair(int32_t versus)
{
    GameRecord& g = G();
    if (front_Disconnected()) {
        if (g.GameState != 6 && g.GameState != 7)
            ui_DrawBackdrop(5);
        front_DrawDisconnectNotice();
        return 0;
    }
    stub_WaitVerticalBlank(1);
    const PairForm form = {g.NewGamePlusFlag != 0 || versus != 0, true, versus != 0, SelectableTest,
                           front_DrawSelectPagePair, false};
    return PairFlow(form);
}

// Two choices in a row, the character in state 22 and the level in state 23, both made with player
// 1's presses.
int32_t front_SelectTraining()
{
    GameRecord& g = G();
    stub_WaitVerticalBlank(1);
    int16_t& choice = g.PlayerCharacter[0];
    const uint32_t press = front_Input.press[0];
    if (SelectState == 14) {
        front_DrawTrainingPage(choice);
        SelectState = 0;
        // Backing out returns before front_StartTraining, which takes the level from zero:
        // TrainingChoice 1 to 7 becomes 0 to 6.
        if (SelectBack)
            return -1;
        front_StartTraining(TrainingChoice - 1);
        return 1;
    }
    switch (SelectState) {
    case 0:
        SelectBack = 0;
        SelectConfirm = 0;
        TrainingChoice = 1;
        SelectState = 1;
        break;
    case 1:
        g.PlayerCount = 1;
        pad_ConfirmAssignment();
        // Set again so that the count is 1 whatever the assignment call leaves in it.
        g.PlayerCount = 1;
        game_ClearSecretBit(2);
        front_PlayerLock = 0;
        for (int32_t& w : front_PickWords)
            w = 0;
        // Equal current and previous positions give front_CycleCharacter a difference of 0, which
        // it takes as forward.
        front_RosterPosition[0] = front_RosterPrevious[0] = 0;
        front_RosterPosition[1] = front_RosterPrevious[1] = 3;
        roster_SetLivesAllowance();
        SelectState = 22;
        break;
    case 22:
        if (Steps(press, 0, choice, kTrainingIds, TrainingTest))
            break;
        if (press & FRONT_BACK) {
            Back();
        } else if (press & FRONT_CONFIRM) {
            Sound("xkshsel");
            SelectConfirm |= 1;
            SelectState = 23;
        }
        break;
    case 23:
        if (press & FRONT_RIGHT) {
            ++TrainingChoice;
            Sound("xlvbrows");
        } else if (press & FRONT_LEFT) {
            --TrainingChoice;
            Sound("xlvbrows");
        } else if (press & FRONT_BACK) {
            // Backs out of the whole flow, not to the character choice.
            Back();
        } else if (press & FRONT_CONFIRM) {
            Sound("xlvselct");
            SelectConfirm |= 2;
            SelectState = 14;
        }
        // Wraps both ways: 8 becomes 1, while 7 and 0 both give 0 here and are turned into 7
        // below.
        TrainingChoice %= 7;
        if (TrainingChoice <= 0)
            TrainingChoice = 7;
        break;
    default:
        break;
    }
    ColourToggle(press, choice);
    front_DrawTrainingPage(choice);
    return 0;
}

// Moves a player's roster position past locked playable enemies, in the direction he was already
// going. Only front_RosterPosition is written; front_RosterPrevious is left as it was.
void front_CycleCharacter(int32_t player)
{
    if (player < 0 || player > 1)
        return;
    const int32_t now = front_RosterPosition[player];
    const int32_t before = front_RosterPrevious[player];
    // A difference of 2 or more means the position wrapped round the end, so the sign is turned
    // over: going from 0 to the last place was a step back.
    int32_t direction = now - before;
    if (direction >= 2 || direction <= -2)
        direction = before < now ? -1 : 1;
    else if (direction == 0)
        direction = 1;
    int32_t pos = now % ROSTER_ORDER_COUNT;
    for (int32_t n = 0; n < ROSTER_ORDER_COUNT; ++n) {
        const int32_t id = RosterOrder[pos];
        // Ids up to 8 are accepted without a lookup, and so is an id that has no playable enemy
        // entry.
        if (id <= 8)
            break;
        const PlayableEnemy* e = ai_FindPlayableEnemy(id);
        if (!e || e->unlocked)
            break;
        // Adding the count keeps the remainder from going negative: place 0 going back becomes the
        // last place. If all places are locked, the loop ends where it began.
        pos = (pos + direction + ROSTER_ORDER_COUNT) % ROSTER_ORDER_COUNT;
    }
    front_RosterPosition[player] = (uint8_t)pos;
}

int32_t front_PlayableEnemyName(const char** name, int32_t* sprite, int32_t id)
{
    // The two arrays and the texts from 340 are matched by index, so their order must agree: id 15
    // is entry 1 and gets text 341 and sprite 396.
    static const uint8_t kEnemyIds[17] = {8, 15, 17, 18, 21, 22, 26, 30, 36, 37, 41, 48, 49, 50, 51, 52, 53};
    static const int16_t kSprites[17] = {398, 396, 391, 401, 392, 401, 393, 406, 400,
                                         399, 401, 402, 403, 404, 405, 405, 394};
    for (int32_t i = 0; i < 17; ++i) {
        if (kEnemyIds[i] == id) {
            *name = TextTable[340 + i];
            *sprite = kSprites[i];
            return 1;
        }
    }
    return 0;
}

void front_LevelInitHook2() {}

int32_t front_SelectPairOld()
{
    const PairForm form = {false, false, false, ProgressTest, DrawPairOld, false};
    return PairFlow(form);
}

// Differs from front_SelectPairOld only in taking front_RequestedPlayerCount on leaving.
int32_t front_SelectPairOldRestore()
{
    const PairForm form = {false, false, false, ProgressTest, DrawPairOld, true};
    return PairFlow(form);
}

int32_t front_SelectPanelOld(int32_t mode)
{
    stub_WaitVerticalBlank(1);
    if (mode == 1)
        front_DrawLevelSelectPanel();
    else
        front_DrawPlayerPanels();
    return 1;
}

// Gives no name back. For an id below 23 the result is the player number itself, so player 0 gets
// 0; for others it is 1 if the id is a playable enemy, else 0.
int32_t front_SlotCharacterName(int32_t player)
{
    if (player < 0 || player > 1)
        return 0;
    const int32_t id = G().PlayerCharacter[player];
    if (id < 23)
        return player;
    const char* name = nullptr;
    int32_t sprite = 0;
    return front_PlayableEnemyName(&name, &sprite, id);
}
