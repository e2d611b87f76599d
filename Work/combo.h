// Combos: the button strings of the characters' moves. Each frame the
// newly pressed buttons are appended as letters to the actor's input
// string, which is then looked up in the actor's combo table.
#pragma once

#include "actor.h"
#include "types.h"

#include <cstddef>
#include <cstdint>

constexpr int COMBO_ENTRY_BYTES = 60;
constexpr int COMBO_MAX_ENTRIES = 48;
constexpr int COMBO_INPUT_MAX = 31;   // characters of the input string
constexpr int COMBO_INPUT_KEEP = 24;  // kept after an unmatched frame
constexpr int COMBO_BUTTONS_MAX = 31; // characters read of an entry's string
constexpr int COMBO_HOLD_TIMERS = 16;
constexpr int COMBO_CLASSES = 8;
// The move byte that marks a chain instead of naming a move.
constexpr int32_t COMBO_CHAIN_MARKER = 255;
// Added to the move of a second-set entry for the player characters.
constexpr int32_t COMBO_SECOND_SET_OFFSET = 59;

// Entry flags.
enum : uint32_t {
    COMBO_HELD_LONG_MASK = 0x0000FFFF,
    COMBO_QUEUE = 0x00020000,
    COMBO_LOCK_WINDOW = 0x00040000,
    COMBO_END = 0x00080000,
    COMBO_CHAIN = 0x00200000,
    COMBO_NEEDS_MOVE = 0x01000000,
    COMBO_SECOND_SET = 0x04000000,
};

// Actor flags of the combo input.
enum : uint32_t {
    ACTOR_ATTACKING = 0x10,
    ACTOR_LOCK_WINDOW_OPEN = 0x20000,
    ACTOR_COMBO_MATCHED = 0x200000,  // also holds back the rest of control
    ACTOR_CHAIN_PENDING = 0x1000000,
    ACTOR_COMBO_LOCKOUT = 0x2000000,
};

// One 60-byte entry of a combo file, used in place (little-endian).
struct ComboEntry {
    uint8_t bytes[COMBO_ENTRY_BYTES];

    int16_t length() const { return (int16_t)(uint16_t)(bytes[0] | bytes[1] << 8); }
    void setLength(int16_t v)
    {
        bytes[0] = (uint8_t)v;
        bytes[1] = (uint8_t)((uint16_t)v >> 8);
    }
    uint8_t alternateMove() const { return bytes[2]; }
    uint8_t move() const { return bytes[3]; }
    uint32_t flags() const
    {
        return (uint32_t)bytes[4] | (uint32_t)bytes[5] << 8 | (uint32_t)bytes[6] << 16 | (uint32_t)bytes[7] << 24;
    }
    // The button string; it need not end inside its 32 bytes.
    const char* buttons() const { return (const char*)bytes + 12; }
    size_t buttonLength() const;
    int16_t windowMin() const { return S16(44); }
    int16_t windowMax() const { return S16(46); }
    uint16_t lockLength() const { return (uint16_t)S16(48); }
    int16_t comboClass() const { return S16(50); }
    void setClass(int16_t v)
    {
        bytes[50] = (uint8_t)v;
        bytes[51] = (uint8_t)((uint16_t)v >> 8);
    }
    int16_t followUp() const { return S16(52); }
    int32_t requiredMove() const
    {
        return (int32_t)((uint32_t)bytes[56] | (uint32_t)bytes[57] << 8 | (uint32_t)bytes[58] << 16 |
                         (uint32_t)bytes[59] << 24);
    }

private:
    int16_t S16(int at) const { return (int16_t)(uint16_t)(bytes[at] | bytes[at + 1] << 8); }
};
static_assert(sizeof(ComboEntry) == COMBO_ENTRY_BYTES, "a combo entry is 60 bytes");

// The highest class of entry each actor slot may use (the unlock tier).
extern uint8_t ComboUnlockTier[ACTOR_SLOTS];

// Entry i of the actor's table, or null outside its count (at most 48).
ComboEntry* combo_Entry(const ActorRecord* actor, int32_t i);
// The entries of the actor's table that exist (0 without a table).
int32_t combo_EntryCount(const ActorRecord* actor);
// The move an entry starts: its move byte, raised into the second move set
// for the player characters; the chain marker stays 255.
int32_t combo_EntryMove(const ActorRecord* actor, const ComboEntry* entry);

// Pad pairs are the frame's words: pad[0] newly pressed, pad[1] held.
// Appends the frame's presses to the input string and keeps the timers.
void combo_ReadCombo(uint32_t* pad, ActorRecord* actor);
// Looks the input up in the table; 1 when an entry matched (its move
// started, the chain marker matched or the start failed), else 0.
int32_t combo_MatchInput(uint32_t* pad, ActorRecord* actor);
// The hold timers of the buttons in mask; a button is held long once more
// than holdUnits x 512 ticks have passed since it went down.
void combo_UpdateHoldTimers(uint32_t* pad, ActorRecord* actor, uint32_t mask, int32_t holdUnits);
// Empties the input and its timing state, at time `value`.
void combo_ResetInput(int32_t value, ActorRecord* actor);
void combo_AppendPressed(ActorRecord* actor, uint32_t* pad);
// The letters of the held buttons, for display.
void combo_ButtonNames(ActorRecord* actor, uint32_t* pad);
// After a table is loaded: lengths, order, classes and the unlock tier.
// A table out of order ends the process with exit code 1.
void combo_PrepareTable(ActorRecord* actor);
// The first entry whose string sorts before the one in front of it of the
// same length, or -1 when the table is in order.
int32_t combo_CheckOrder(const ActorRecord* actor);
// The preparation without the order check.
void combo_PrepareEntries(ActorRecord* actor);
// 1 when the slot's tier reaches the class of its actor's entry.
int32_t combo_IsUnlocked(int32_t player, int32_t entry);
// An older tail match over the chain entries; nothing calls it.
int32_t combo_MatchChainTail(uint32_t* pad, ActorRecord* actor);
// GameClock since the lowest button of mask went down; nothing calls it.
uint32_t combo_TimeSinceFirstHeld(const uint32_t* timers, uint32_t mask);

uint32_t actor_TimeSince(uint32_t t);
// The 1-based number of the lowest set bit, 0 for none.
int32_t actor_LowestBitNumber(uint16_t bits);
int32_t actor_LowestBitNumber32(uint32_t bits);
