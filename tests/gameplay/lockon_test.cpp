// Lock-on and targeting: which actor is picked, the toggle with its marker
// and sound, the upkeep that holds or breaks the lock, and the release
// flash; on bodies, effects and an animation player of our own.
#include "actor.h"
#include "actor_control.h"
#include "ai.h"
#include "body.h"
#include "effects.h"
#include "filesys.h"
#include "frontend/effect.h"
#include "heap.h"
#include "host/pad.h"
#include "host/sound.h"
#include "host/texture.h"
#include "model.h"
#include "moves_fixture.h"
#include "support/effect_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Rows of filesys_EffectTable that Prepare fills with the two ring files below. The lock code has
// to ask for these same rows, or the tests would find no marker and no flash.
constexpr int kMarker = 44, kFlash = 63;

// Kept outside the fixture because the sound hook is a plain function with no way to reach the
// test object. Prepare empties it, so the sounds of one case don't count in the next.
std::vector<std::string> gSounds;
// Takes the place of sound_PlayAt through actor_LockSound. Row and name are joined into one
// string, so "xlockon" for stat row 0 is stored as "0:xlockon" and a single comparison checks
// both.
uint16_t RecordSound(const int32_t*, int32_t row, const char* name, int32_t)
{
    gSounds.push_back(std::to_string(row) + ":" + name);
    return 1;
}

class LockOnTest : public MovesFixture {
public:
    BodyRecord* body = nullptr;
    // Enemy hands out pointers into this array, indexed by actor slot, so it has to live as long
    // as the actors of the test.
    AiBrain brains[ACTOR_SLOTS] = {};
    // The marker's ring lives long, the flash's briefly.
    Bytes marker = WriteEffectFile({RingElement(RingFields{.life = 100000})});
    Bytes flash = WriteEffectFile({RingElement(RingFields{.life = 5000})});
    MaterialSlot material{};
    // The material table is global and Prepare overwrites its first entry. This copy lets TearDown
    // put the whole table back.
    MaterialHandle savedMaterials[EFFECT_MATERIAL_COUNT];

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MovesFixture::SetUp());
        // Has to come before Prepare, which would otherwise have its own material saved as the
        // original.
        std::memcpy(savedMaterials, filesys_EffectMaterials, sizeof savedMaterials);
        Prepare();
    }
    // A fresh actor of type 1 at the origin, no one else, no effects.
    void Prepare()
    {
        // SetUp runs this once, and the table tests run it again before each row, so flags,
        // health, level, sounds and rings start afresh. Any change a row makes to shared state has
        // to be undone here.
        Reset();
        std::memset(model_Slots, 0, sizeof model_Slots);
        heap_Init();
        effect_ResetLists();
        material.width = material.height = 64;
        filesys_EffectMaterials[0] = &material;
        filesys_EffectCount = EFFECT_FILE_COUNT;
        // The table holds bare pointers into the fixture's byte vectors. They must not be resized
        // while a test runs, and TearDown clears the table before the vectors are destroyed.
        filesys_EffectTable[kMarker] = {marker.data(), (int32_t)marker.size(), 1};
        filesys_EffectTable[kFlash] = {flash.data(), (int32_t)flash.size(), 1};
        actor_LockSound = RecordSound;
        gSounds.clear();
        actor_InitBodies(0);
        body = actor_AttachBody(obj);
        game_SetMaxHealth(0, 100);
        game_SetHealth(0, 100);
        a->type = 1;
        actor_SetPosition(a, 0, 0, 0);
        actor_ResetDistanceCache();
    }
    // The globals set by Prepare point at members of this object, so they are restored or cleared
    // while those members still exist. The base fixture is torn down last.
    void TearDown() override
    {
        actor_LockSound = sound_PlayAt;
        std::memcpy(filesys_EffectMaterials, savedMaterials, sizeof savedMaterials);
        std::memset(filesys_EffectTable, 0, sizeof filesys_EffectTable);
        std::memset(model_Slots, 0, sizeof model_Slots);
        effect_ResetLists();
        MovesFixture::TearDown();
    }

    // An enemy in slot s with a brain of the kind (-1: none), at the point.
    ActorRecord* Enemy(int s, int32_t x, int32_t y, int32_t z, int kind = 2, int type = 20)
    {
        ObjectRecord& o = actor_Objects[s];
        ActorRecord& e = actor_Slots[s];
        o.index = s;
        o.links[LINK_ACTOR] = &e;
        o.links[LINK_MODEL] = &model_Slots[s];
        // Bit 0x4 of this word hides an actor from the target choice, so each enemy starts with it
        // clear.
        model_Slots[s].linkWord = 0;
        e.object = &o;
        e.slot = s;
        e.statRow = (int16_t)s;
        e.type = (int16_t)type;
        if (kind >= 0) {
            brains[s] = AiBrain{};
            brains[s].kind = kind;
            e.brain = &brains[s];
        }
        // A non-fatal check, since the fatal ASSERT macros can't be used in a function that
        // returns a value.
        EXPECT_NE(actor_AttachBody(&o), nullptr);
        game_SetMaxHealth(s, 100);
        game_SetHealth(s, 100);
        // Comes after the body is attached, because CacheDistances measures between bodies and not
        // between actors.
        actor_SetPosition(&e, x, y, z);
        return &e;
    }
    // The frame's distances, as the body update leaves them.
    static void CacheDistances()
    {
        for (int i = 0; i < BODY_SLOTS; ++i)
            for (int j = i + 1; j < BODY_SLOTS; ++j) {
                // Only pairs with i below j are filled, so a reader has to look up the smaller
                // body index first. A negative slot marks an unused body, which is skipped.
                const BodyRecord &p = body_Table[i], &q = body_Table[j];
                if (p.slot < 0 || q.slot < 0)
                    continue;
                const float dx = q.position.x - p.position.x, dy = q.position.y - p.position.y,
                            dz = q.position.z - p.position.z;
                DistanceCache[i][j] = std::sqrt(dx * dx + dy * dy + dz * dz);
            }
    }
    int Picked(int kind = 2)
    {
        // The choice reads cached distances, so they are filled after the case has placed its
        // enemies. The result is the slot of the picked body, or -1 when there is none.
        CacheDistances();
        const BodyRecord* b = actor_PickTarget(a, kind);
        return b ? b->slot : -1;
    }
    void Press(uint32_t pressed, uint32_t held = 0)
    {
        // The first word holds the newly pressed buttons, the second those held down. A new press
        // is added to the held word too, so Press(0, button) stands for a button kept down since
        // an earlier frame.
        uint32_t pad[2] = {pressed, held | pressed};
        actor_ToggleLockOn(pad, a);
    }
    static std::vector<EffectRingRecord*> Rings()
    {
        std::vector<EffectRingRecord*> out;
        // Nodes that are not rings are passed over. A ring whose expiry was set to 0 is still
        // counted until a frame update takes it out.
        for (auto* n = (EffectNode*)EffectObjectLists[EffectObjectList].head; n; n = n->next)
            if (EffectRingRecord* r = effect_AsRing(n))
                out.push_back(r);
        return out;
    }
    static uint32_t LockButton() { return actor_RoleButton(ROLE_LOCK_ON); }
};

TEST_F(LockOnTest, TargetChoice)
{
    struct Row {
        const char* name;
        std::function<void(LockOnTest&)> place;
        int kind;
        int want;
    };
    // In the first row the distances are 1000, 600 and 800, so slot 3 wins. In the row with 300
    // above, slot 2 is only about 316 away and would beat the one at 900 if height were ignored.
    // The rows at 256 and 300 bracket the height limit.
    const Row rows[] = {
        {"the nearest wins",
         [](LockOnTest& t) { t.Enemy(2, 1000, 0, 0); t.Enemy(3, 0, 0, 600); t.Enemy(4, 0, 0, -800); }, 2, 3},
        {"nobody within 8,192", [](LockOnTest& t) { t.Enemy(2, 8200, 0, 0); }, 2, -1},
        {"300 above is skipped", [](LockOnTest& t) { t.Enemy(2, 100, 300, 0); t.Enemy(3, 900, 0, 0); }, 2, 3},
        {"300 below is skipped", [](LockOnTest& t) { t.Enemy(2, 100, -300, 0); }, 2, -1},
        {"256 above is in reach", [](LockOnTest& t) { t.Enemy(2, 100, 256, 0); }, 2, 2},
        {"type 47 at any height", [](LockOnTest& t) { t.Enemy(2, 100, 1000, 0, 2, 47); }, 2, 2},
        {"the other kind of brain", [](LockOnTest& t) { t.Enemy(2, 100, 0, 0, 3); t.Enemy(3, 900, 0, 0); }, 2, 3},
        {"asked for that kind", [](LockOnTest& t) { t.Enemy(2, 100, 0, 0, 3); t.Enemy(3, 900, 0, 0); }, 3, 2},
        {"no brain: any kind", [](LockOnTest& t) { t.Enemy(2, 100, 0, 0, -1); }, 5, 2},
        {"hidden", [](LockOnTest& t) { t.Enemy(2, 100, 0, 0); model_Slots[2].linkWord |= 0x4; }, 2, -1},
        {"hidden boss",
         [](LockOnTest& t) {
             t.Enemy(2, 100, 0, 0)->flags |= ACTOR_BOSS;
             model_Slots[2].linkWord |= 0x4;
         },
         2, 2},
        {"gone", [](LockOnTest& t) { t.Enemy(2, 100, 0, 0)->object->flagWord |= OBJECT_GONE; }, 2, -1},
        {"no health", [](LockOnTest& t) { t.Enemy(2, 100, 0, 0); game_SetHealth(2, 0); }, 2, -1},
        {"type 72 on level 20",
         [](LockOnTest& t) { t.Enemy(2, 100, 0, 0, 2, 72); game_Record.ActiveLevelId = 20; }, 2, -1},
        {"type 72 elsewhere", [](LockOnTest& t) { t.Enemy(2, 100, 0, 0, 2, 72); }, 2, 2},
        {"the other player only in battle mode", [](LockOnTest& t) { t.Enemy(1, 100, 0, 0, -1, 2); }, 2, -1},
        {"battle mode",
         [](LockOnTest& t) {
             t.Enemy(1, 100, 0, 0, -1, 2);
             game_Record.VersusMode = 1;
         },
         2, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The rows depend on this reset: the one on level 20 is followed by one that needs type 72
        // to be pickable again.
        Prepare();
        r.place(*this);
        EXPECT_EQ(Picked(r.kind), r.want);
    }
}

TEST_F(LockOnTest, TheToggleLocksOnWithMarkerAndSound)
{
    // Offsets of 400 and 300 put the target 500 away, and the differing x and z would show up
    // swapped coordinates in the marker.
    ActorRecord* t = Enemy(2, 400, 0, 300);
    CacheDistances();
    Press(LockButton());
    ASSERT_TRUE(a->flags & ACTOR_LOCKED_ON);
    EXPECT_EQ(a->target, t);
    EXPECT_EQ(gSounds, std::vector<std::string>{"0:xlockon"});
    ASSERT_NE(a->heldEffect, nullptr);
    const EffectRingRecord* m = a->heldEffect;
    EXPECT_TRUE(m->ringFlags & RING_OWN_COLOUR);
    EXPECT_EQ(m->colourIndex, (int32_t)(roster_SabreColour(1) >> 24));
    EXPECT_EQ(m->position[0], 400);
    // The target stands at height 0, and the marker is drawn 2 above it.
    EXPECT_EQ(m->position[1], 2);
    EXPECT_EQ(m->position[2], 300);

    // Held, not newly pressed: nothing changes.
    Press(0, LockButton());
    EXPECT_TRUE(a->flags & ACTOR_LOCKED_ON);

    // Pressed again: the flash at the target, the marker ended.
    const EffectRingRecord* marker = a->heldEffect;
    // The release clears heldEffect, so the marker's pointer was copied beforehand. The ring
    // itself stays in the list with expiry 0, which is why it can still be read and why two rings
    // are counted below.
    Press(LockButton());
    EXPECT_FALSE(a->flags & ACTOR_LOCKED_ON);
    EXPECT_EQ(a->target, nullptr);
    EXPECT_EQ(a->heldEffect, nullptr);
    EXPECT_EQ(marker->expiry, 0u);
    const std::vector<EffectRingRecord*> rings = Rings();
    ASSERT_EQ(rings.size(), 2u);
    // Takes whichever ring is not the marker, so the test doesn't depend on the order of the list.
    const EffectRingRecord* f = rings[0] == marker ? rings[1] : rings[0];
    EXPECT_TRUE(f->ringFlags & RING_OWN_COLOUR);
    EXPECT_EQ(f->position[1], 2);
    // Still the one sound from locking on: the release adds none.
    EXPECT_EQ(gSounds.size(), 1u);
}

TEST_F(LockOnTest, WhoCannotLockOn)
{
    struct Row {
        const char* name;
        int level, type;
        uint32_t flags;
        bool withTarget;
    };
    // Apart from the first row, each has a target 100 away, so the refusal can only come from the
    // level, flag or type in that row.
    const Row rows[] = {
        {"nobody in range", 1, 1, 0, false}, {"the streets level", 8, 1, 0, true},
        {"no-block state", 1, 1, 0x8000, true}, {"type 15", 1, 15, 0, true},
        {"type 26", 1, 26, 0, true},           {"type 53", 1, 53, 0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Prepare();
        game_Record.ActiveLevelId = (uint8_t)r.level;
        a->type = (int16_t)r.type;
        a->flags |= r.flags;
        if (r.withTarget)
            Enemy(2, 100, 0, 0);
        CacheDistances();
        Press(LockButton());
        EXPECT_FALSE(a->flags & ACTOR_LOCKED_ON);
        EXPECT_EQ(a->target, nullptr);
        EXPECT_TRUE(gSounds.empty());
        EXPECT_TRUE(Rings().empty());
    }
}

TEST_F(LockOnTest, UpkeepHoldsOrBreaksTheLock)
{
    struct Row {
        const char* name;
        // Receives the fixture to alter the player and the enemy to alter the target, and runs
        // after the lock has been made.
        std::function<void(LockOnTest&, ActorRecord*)> change;
        bool holds;
    };
    const Row rows[] = {
        {"in reach", [](LockOnTest&, ActorRecord*) {}, true},
        {"1,536 away", [](LockOnTest&, ActorRecord* t) { actor_SetPosition(t, 1536, 0, 0); }, true},
        {"1,537 away", [](LockOnTest&, ActorRecord* t) { actor_SetPosition(t, 1537, 0, 0); }, false},
        {"airborne", [](LockOnTest& f, ActorRecord*) { f.a->flags |= ACTOR_AIRBORNE; }, false},
        {"hanging", [](LockOnTest& f, ActorRecord*) { f.a->flags |= ACTOR_HANGING; }, false},
        {"the target dying", [](LockOnTest&, ActorRecord* t) { t->flags |= ACTOR_DYING; }, false},
        {"the target gone", [](LockOnTest&, ActorRecord* t) { t->object->flagWord |= OBJECT_GONE; }, false},
        {"the target without health", [](LockOnTest&, ActorRecord*) { game_SetHealth(2, 0); }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Prepare();
        // Starts at 1000, inside the 1,536 limit, so the lock succeeds before the row changes
        // anything.
        ActorRecord* t = Enemy(2, 1000, 0, 0);
        CacheDistances();
        Press(LockButton());
        ASSERT_NE(a->heldEffect, nullptr);
        EffectRingRecord* m = a->heldEffect;
        r.change(*this, t);
        // Drops the distance stored before the change, so the upkeep can't judge a moved target by
        // its old 1000.
        actor_ResetDistanceCache();
        BodyRecord* tb = body_OfActor(t);
        // Fractions and a negative part show that the marker follows the target's movement and how
        // the sum is cut to whole numbers.
        tb->moveVector = FloatVector{3.5f, -1.5f, 2.25f};
        // Moves the clock on, so a marker whose expiry was not renewed by the upkeep would fail
        // the check below.
        GameClock += 5 * TICKS_PER_FRAME;
        actor_LockUpkeep(a);
        if (r.holds) {
            EXPECT_TRUE(a->flags & ACTOR_LOCKED_ON);
            EXPECT_EQ(a->heldEffect, m);
            EXPECT_EQ(m->expiry, GameClock + 7680);
            // For a target at 1000, 1003.5 is cut to 1003. For the height, -1.5 is cut to -1 and
            // raised to 1, where rounding down would give 0.
            EXPECT_EQ(m->position[0], tb->positionInt.x + 3);
            EXPECT_EQ(m->position[1], 1);  // 0 - 1.5 truncated, raised by 2
            EXPECT_EQ(m->position[2], 2);
            EXPECT_EQ(actor_GetHeading(a), actor_HeadingTo(a, t));
            EXPECT_EQ(Rings().size(), 1u);
        } else {
            EXPECT_FALSE(a->flags & ACTOR_LOCKED_ON);
            EXPECT_EQ(a->target, nullptr);
            EXPECT_EQ(a->heldEffect, nullptr);
            EXPECT_EQ(m->expiry, 0u);
            EXPECT_EQ(Rings().size(), 2u);  // the release flash beside the ended marker
        }
    }
}

TEST_F(LockOnTest, AMarkerLeftWithoutTheLockIsReleased)
{
    ActorRecord* t = Enemy(2, 500, 0, 0);
    CacheDistances();
    Press(LockButton());
    EffectRingRecord* m = a->heldEffect;
    ASSERT_NE(m, nullptr);
    // A jump clears the flag; the next upkeep ends the marker.
    actor_SetJumpParams(a, 1);
    EXPECT_FALSE(a->flags & ACTOR_LOCKED_ON);
    actor_LockUpkeep(a);
    EXPECT_EQ(a->heldEffect, nullptr);
    EXPECT_EQ(m->expiry, 0u);
    // Releasing the leftover marker leaves the target set, unlike the toggle and a broken lock,
    // which both clear it.
    EXPECT_EQ(a->target, t);
    // A marker that ends by itself is forgotten by the actor.
    actor_SpawnLockMarker(a);
    ASSERT_NE(a->heldEffect, nullptr);
    for (EffectRingRecord* r : Rings())
        r->expiry = GameClock;
    // An expiry equal to the current clock already counts as over, so this update removes the
    // ring. It must also clear the actor's pointer, which would otherwise refer to a ring that has
    // ended.
    effect_FrameUpdate(nullptr);
    EXPECT_EQ(a->heldEffect, nullptr);
}

} // namespace
