// The death rules of the in-game pass and the common kill of a player.
#include "actor.h"
#include "body.h"
#include "camera.h"
#include "filesys.h"
#include "game.h"
#include "host/save.h"
#include "host/sound.h"
#include "level.h"
#include "model.h"
#include "support/audio.h"
#include "support/tempdir.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// Two players' slots on their objects, bodies and models; slot 1 gone in a
// one-player game.
void PlaceActors(int players)
{
    // The tables are globals shared by the tests, so each entry is wiped first. A slot or index of
    // -1 marks it as free, while 0 would name the first player.
    for (int i = 0; i < ACTOR_SLOTS; ++i) {
        actor_Slots[i] = ActorRecord{};
        actor_Slots[i].slot = -1;
        actor_Objects[i] = ObjectRecord{};
        actor_Objects[i].index = -1;
    }
    // Both players are wired up whatever the count. In a one-player row slot 1 therefore still has
    // an object, body and model behind it and is only flagged as gone.
    for (int i = 0; i < 2; ++i) {
        ActorRecord& a = actor_Slots[i];
        ObjectRecord& o = actor_Objects[i];
        a.slot = i;
        a.statRow = (int16_t)i;
        a.object = &o;
        o.index = i;
        o.links[LINK_SELF] = &o;
        o.links[LINK_ACTOR] = &a;
        o.links[LINK_BODY] = &body_Table[i];
        o.links[LINK_MODEL] = &model_Slots[i];
        body_Table[i] = BodyRecord{};
        body_Table[i].object = &o;
        body_Table[i].slot = i;
        model_Slots[i].displayFlags = 0;
    }
    if (players == 1)
        actor_Objects[1].flagWord |= OBJECT_GONE;
}

// The mixer and the temporary directory are set up once for the suite, as they are slow to make,
// while SetUp puts back the globals that the death rules read and write. The tests share one open
// mixer, so music left over from earlier has to be halted.
class DeathRulesTest : public ::testing::Test {
protected:
    static TempDir* dir;
    static void SetUpTestSuite()
    {
        // The track is written and the base path set before the sound code starts, so the
        // level-lost music is found in the temporary directory and no game data is needed.
        dir = new TempDir;
        // The level-lost track, so that what plays after the rules tells.
        WriteFileAtomic(dir->path() + "res/sound/streams/" + MusicTrackNames[MUSIC_LEVEL_LOST],
                        MakeToneWav(22050, 2, 330.0, 44100, 4000));
        path_SetBaseForTesting(dir->path().c_str());
        ::testing::internal::CaptureStdout();
        sound_Init();
        ::testing::internal::GetCapturedStdout();
    }
    static void TearDownTestSuite()
    {
        // The mixer closes before the directory object is deleted, so no stream from it is still
        // playing by then.
        CloseMixer();
        SDL_Quit();
        path_SetBaseForTesting(nullptr);
        delete dir;
    }
    // Also called by the test itself before each row, so it must work any number of times in one
    // test.
    void SetUp() override
    {
        game_Record = GameRecord{};
        save_Options = save_DefaultOptions;
        save_Options.musicOn = 1;
        std::memset(SecretBits, 0, sizeof SecretBits);
        FallenPlayer = nullptr;
        camera_Mode = 0;
        camera_NewCamera = 0;
        // Without this, a level-lost track started by one row would still count as playing in the
        // next.
        Mix_HaltMusic();
    }
    // SDL_mixer reports paused music as playing, hence the separate check for a pause. Testing the
    // open flag first keeps the mixer calls from running without a device.
    static bool LostTrackPlaying() { return sound_MixerOpen && Mix_PlayingMusic() && !Mix_PausedMusic(); }
};
TempDir* DeathRulesTest::dir = nullptr;

// Each row sets up one state, runs game_CheckDeaths once and compares the whole outcome, so a rule
// that fires when it should not shows up as well as one that is missed.
TEST_F(DeathRulesTest, DeathBitsBecomeOneOutcome)
{
    struct Case {
        const char* what;
        int players;
        uint32_t bits;
        // The game is over once the count goes above the allowance: 9 deaths of 9 become 10 and
        // end it, while a first death makes 1 of 9 and continues.
        int deaths, allowance;
        bool objectiveFailed;
        int level;
        bool partnerDying, paused;
        // after
        int deathsAfter, restart, cont, over, camera, fallen;  // fallen: -1 none, else the slot
        bool lostTrack, objectiveFailedAfter, newCamera;
    };
    // In the two-player rows a lone fall moves the camera to the survivor: bit 0x20 gives mode 2
    // and bit 0x40 gives mode 1. With the lives used up, a survivor on level 1 or 15 plays on at 9
    // deaths with no fallen player recorded, but on bonus 11 or with the objective failed the
    // count reaches 10 and the game is over without a restart.
    const Case cases[] = {
        {"first death", 1, 0x20, 0, 9, false, 1, false, false, 1, 1, 1, 0, 0, -1, false, false, true},
        {"objective failed", 1, 0x20, 0, 9, true, 1, false, false, 1, 1, 1, 0, 0, -1, true, false, true},
        {"objective failed on bonus 11", 1, 0x20, 0, 9, true, 11, false, false, 1, 1, 1, 0, 0, -1, false, false, true},
        {"objective failed on bonus 13", 1, 0x20, 0, 9, true, 13, false, false, 1, 1, 1, 0, 0, -1, false, false, true},
        {"objective failed in training 16", 1, 0x20, 0, 9, true, 16, false, false, 1, 1, 1, 0, 0, -1, false, false,
         true},
        {"objective failed in training 22", 1, 0x20, 0, 9, true, 22, false, false, 1, 1, 1, 0, 0, -1, false, false,
         true},
        {"objective failed on bonus 12", 1, 0x20, 0, 9, true, 12, false, false, 1, 1, 1, 0, 0, -1, true, false, true},
        {"objective failed on bonus 14", 1, 0x20, 0, 9, true, 14, false, false, 1, 1, 1, 0, 0, -1, true, false, true},
        {"the last life", 1, 0x20, 9, 9, false, 1, false, false, 10, 1, 0, 1, 0, -1, false, false, true},
        {"no lives at all", 1, 0x20, 0, 0, false, 1, false, false, 1, 1, 0, 1, 0, -1, false, false, true},
        {"player 1 falls, player 2 plays on", 2, 0x20, 0, 9, false, 1, false, false, 1, 0, 1, 0, 2, 0, false, false,
         true},
        {"player 2 falls, player 1 plays on", 2, 0x40, 0, 9, false, 1, false, false, 1, 0, 1, 0, 1, 1, false, false,
         true},
        {"the partner is dying too", 2, 0x20, 0, 9, false, 1, true, false, 1, 1, 1, 0, 0, -1, false, false, true},
        {"both at once", 2, 0x60, 0, 9, false, 1, false, false, 1, 1, 1, 0, 0, -1, false, false, true},
        {"a survivor on a story level", 2, 0x20, 9, 9, false, 1, false, false, 9, 0, 1, 0, 2, -1, false, false, true},
        {"a survivor on level 15", 2, 0x20, 9, 9, false, 15, false, false, 9, 0, 1, 0, 2, -1, false, false, true},
        {"a survivor on bonus 11", 2, 0x20, 9, 9, false, 11, false, false, 10, 0, 0, 1, 2, -1, false, false, true},
        {"a survivor, objective failed", 2, 0x20, 9, 9, true, 1, false, false, 10, 0, 0, 1, 2, -1, false, true, true},
        {"the level failed", 1, 0x10000, 0, 9, false, 1, false, false, 0, 1, 0, 0, 0, -1, false, false, false},
        {"paused", 1, 0x20, 0, 9, false, 1, false, true, 0, 1, 0, 0, 0, -1, false, false, true},
        {"nothing", 1, 0, 3, 9, false, 1, false, false, 3, 0, 0, 0, 0, -1, false, false, false},
    };
    for (const Case& c : cases) {
        // GoogleTest runs SetUp once per test, not per row, so it is repeated here to drop the
        // flags, secret bits and music of the row before.
        SetUp();
        PlaceActors(c.players);
        GameRecord& g = game_Record;
        g.PlayerCount = (uint8_t)c.players;
        g.ActiveLevelId = (uint8_t)c.level;
        // The skip bit goes in set on each row, so that the check at the end of the loop can see
        // it being cleared.
        g.OptionBits = c.bits | OPTION_SKIP_DEATH_CHECK | (c.paused ? OPTION_PAUSED : 0);
        g.DeathCount = (int8_t)c.deaths;
        g.LivesAllowance = c.allowance;
        if (c.objectiveFailed)
            game_SetSecretBit(SECRET_OBJECTIVE_FAILED);
        // A death bit comes with its player dying.
        for (int p = 0; p < 2; ++p)
            if (c.bits & (0x20u << p))
                actor_Slots[p].flags |= ACTOR_DYING;
        if (c.partnerDying)
            actor_Slots[1].flags |= ACTOR_DYING;

        game_CheckDeaths();

        EXPECT_EQ(g.DeathCount, c.deathsAfter) << c.what;
        EXPECT_EQ(g.RestartFlag, (uint32_t)c.restart) << c.what;
        EXPECT_EQ(g.ContinueFlag, (uint32_t)c.cont) << c.what;
        EXPECT_EQ(g.GameOverFlag, (uint32_t)c.over) << c.what;
        EXPECT_EQ(camera_Mode, c.camera) << c.what;
        // The slot number becomes a pointer into the actor table, and -1 stands for no fallen
        // player.
        EXPECT_EQ(FallenPlayer, c.fallen < 0 ? nullptr : &actor_Slots[c.fallen]) << c.what;
        EXPECT_EQ(LostTrackPlaying(), c.lostTrack) << c.what;
        EXPECT_EQ(game_TestSecretBit(SECRET_OBJECTIVE_FAILED) != 0, c.objectiveFailedAfter) << c.what;
        EXPECT_EQ(camera_NewCamera, c.newCamera ? 1 : 0) << c.what;
        // Both death bits, 0x20 and 0x40, must be used up even when paused, or the same death
        // would be counted again on the next pass.
        EXPECT_EQ(g.OptionBits & 0x60u, 0u) << c.what;
        if (c.bits != 0)
            EXPECT_EQ(g.OptionBits & OPTION_SKIP_DEATH_CHECK, 0u) << c.what;
    }
}

// Two living players at 100 health, plus a third actor that is not a player.
class KillPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        game_Record = GameRecord{};
        game_Record.PlayerCount = 2;
        PlaceActors(2);
        for (int p = 0; p < 2; ++p) {
            game_Record.StatRows[p].Health = 100;
            game_Record.StatRows[p].MaxHealth = 100;
        }
        // Copied after PlaceActors so that it shares player 2's object. Only its slot and stat row
        // differ from a player's, so a refusal cannot come from a missing object.
        actor_Slots[2] = actor_Slots[1];
        actor_Slots[2].slot = 2;
        actor_Slots[2].statRow = 2;
        game_Record.StatRows[2].Health = 100;
        game_Record.StatRows[2].MaxHealth = 100;
    }
};

TEST_F(KillPlayerTest, OnlyAPlayerStillInPlayIsHurt)
{
    struct Case {
        const char* what;
        void (*set)(ActorRecord&);
        int slot;
    };
    const Case cases[] = {
        {"free slot", [](ActorRecord& a) { a.slot = -1; }, 0},
        {"gone", [](ActorRecord& a) { a.object->flagWord |= OBJECT_GONE; }, 0},
        {"dying", [](ActorRecord& a) { a.flags |= ACTOR_DYING; }, 0},
        {"dead", [](ActorRecord& a) { a.flags |= ACTOR_DEAD; }, 1},
        {"not a player", [](ActorRecord&) {}, 2},
    };
    for (const Case& c : cases) {
        // Undoes the flags that the previous row's setter left on the actor or its object.
        SetUp();
        ActorRecord& a = actor_Slots[c.slot];
        c.set(a);
        // The amount is far more than the 100 health, so a blow that got through could not be
        // missed.
        level_KillPlayer(&a, -255);
        EXPECT_EQ(game_Record.StatRows[c.slot].Health, 100) << c.what;
        EXPECT_EQ(game_Record.OptionBits, 0u) << c.what;
    }
    // A null actor must simply be ignored; the test passes if the call returns.
    level_KillPlayer(nullptr, -255);
}

TEST_F(KillPlayerTest, AWoundIsOnlyHealthAndALethalOneMakesThePlayerDead)
{
    ActorRecord& p2 = actor_Slots[1];
    BodyRecord& body = body_Table[1];
    p2.target = &actor_Slots[0];
    // One flag that death clears, 0x80, and one that it must keep, 0x1.
    p2.flags = 0x80 | 0x1;
    // With the low eight bits all set, the check after the kill shows that of these only 0x40
    // survives.
    body.flags = 0xFF | BODY_ON_FLOOR;
    body.contactTime = 5000;
    body.inputSpeed = FloatVector{1.0f, 2.0f, 3.0f};
    body.airVelocity = FloatVector{4.0f, 5.0f, 6.0f};
    model_Slots[1].displayFlags = MODEL_NOT_DRAWN | MODEL_SOLID;

    level_KillPlayer(&p2, -40);
    EXPECT_EQ(game_Record.StatRows[1].Health, 60);
    EXPECT_EQ(p2.flags, 0x81u);
    EXPECT_EQ(p2.target, &actor_Slots[0]);
    EXPECT_EQ(game_Record.OptionBits, 0u);

    // Exactly the 60 health left after the first blow, so reaching 0 is already lethal.
    level_KillPlayer(&p2, -60);
    EXPECT_EQ(game_Record.StatRows[1].Health, 0);
    EXPECT_EQ(game_Record.OptionBits, OPTION_PLAYER2_DEAD);
    EXPECT_EQ(p2.flags, ACTOR_DYING | ACTOR_DEAD | 0x1u);  // 0x80 cleared
    EXPECT_NE(actor_Objects[1].flagWord & OBJECT_GONE, 0u);
    EXPECT_EQ(p2.target, nullptr);
    EXPECT_EQ(body.flags, 0x40u | BODY_ON_FLOOR);
    EXPECT_EQ(body.contactTime, 0u);
    EXPECT_EQ(body.inputSpeed.z, 0.0f);
    EXPECT_EQ(body.airVelocity.y, 0.0f);
    EXPECT_EQ(model_Slots[1].displayFlags, MODEL_SOLID);
    // Dead already: a second kill changes nothing.
    game_Record.OptionBits = 0;
    // The option bits were zeroed just before, so a second report of the death would show here.
    level_KillPlayer(&p2, -60);
    EXPECT_EQ(game_Record.OptionBits, 0u);
}

} // namespace
