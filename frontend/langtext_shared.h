// The texts every language shares: the developer pages' labels (entries 2 to
// 126, in English) and the two name lists of entries 0 and 1.
#pragma once

#include "frontend/lang.h"
#include "frontend/langtext.h"

// Entry 0: the characters by actor type.
const char* const lang_CharacterNames[LANG_CHARACTER_NAMES] = {
    "Orrik",          "Tarnvell",      "Haldor",         "Selka",         "Kuvar",           // 0
    "Kragg",          "Elyra",         "Brisco",         "Zhanu",         "Warlord",         // 5
    "Pibbo",          "Type 11",       "Type 12",        "Type 13",       "Type 14",         // 10
    "Pilot Mekron",   "Type 16",       "Battle Mekron",  "Rifle Mekron",  "Type 19",         // 15
    "Type 20",        "Flame Mekron",  "Storm Mekron",   "Type 23",       "Type 24",         // 20
    "Riding Beast",   "Destroyer",     "Type 27",        "Type 28",       "Type 29",         // 25
    "Loader",         "Troop Carrier", "Type 32",        "Racing Beast",  "Type 34",         // 30
    "Tank",           "Ruskar Raider", "Ruskar Rifleman", "Type 38",      "Type 39",         // 35
    "Desert Beast",   "Gun Turret",    "Type 42",        "Warlord II",    "Type 44",         // 40
    "Type 45",        "Type 46",       "Robot Fighter",  "Wembri",        "Dreva Ni",        // 45
    "Sarvik",         "Mercenary",     "Mireki Warrior", "Mireki Guard",  "Type 54",         // 50
    "Type 55",        "Type 56",       "Type 57",        "Type 58",       "Fuel Tanker",     // 55
    "Type 60",        "Type 61",       "Type 62",        "Type 63",       "Type 64",         // 60
    "Type 65",        "Type 66",       "Type 67",        "Type 68",       "Type 69",         // 65
    "Type 70",        "Type 71",       "Type 72",        "Pit Creature",  "Type 74",         // 70
    "Type 75",        "Spinning Blades", "Worm",         "Type 78",       "Pibbo (played)",  // 75
};

// Entry 1: the levels by level id, by their file names.
const char* const lang_LevelNames[LANG_LEVEL_NAMES] = {
    "council", "feyl",   "marsh",  "vexa",   "palace", "dunm",  "zenth1", "ruins",  "streets", "hangar",
    "core",    "mini1",  "mini2",  "mini3",  "mini4",  "zenth2", "train1", "train2", "train3", "train5",
    "train6",  "train7", "train4", "train1", "train1", "arena", "malto",  "vosa",   "(none)",  "(none)",
};

// Supplies the part of the TextTable that stays the same when the language changes. lang_Place
// copies the list into the source table while compiling, so the build stops if numbers fail to
// rise, leave the range 2 to 126, or carry an empty text. To leave an entry blank, omit its
// number, as with 2: it then points to the common empty string. Numbers 0 and 1 must stay out
// because lang_SourceTable fills them with the name lists, and 127 onwards belongs to the language
// blocks. Code finds a text by its number, so changing one means changing its users.
inline constexpr LangText kTextsShared[] = {
    // 2 stays empty: a menu row with it draws nothing.
    {3, "DEBUG MENU"},
    {4, "OTHER"},
    // Memory-card diagnostics.
    {5, "CARD SLOT 1"},
    {6, "CARD SLOT 2"},
    {7, "CARD STATUS:"},
    {8, "FREE BLOCKS:"},
    {9, "FILES:"},
    {10, "CARD READ ERROR"},
    {11, "CARD WRITE ERROR"},
    {12, "CARD FULL"},
    {13, "AI Debug:"},
    {14, "Invincible"},
    {15, "Screen Shots"},
    {16, "Scan Levels"},
    {17, "ComboCombo?"},
    {18, "All Combos"},
    {19, "Long Fall:"},
    {20, "Unlock All"},
    {21, "Infinite Force"},
    {22, "Infinite Lives"},
    {23, "One Hit Kills"},
    {24, "Frame Rate"},
    {25, "Camera Menu"},
    // Difficulty and cheat modes.
    {26, "NORMAL"},
    {27, "EASY"},
    {28, "HARD"},
    {29, "CHEAT"},
    {30, "SHOW HUD"},
    {31, "HIDE HUD"},
    {32, "SURFACE:"},
    // Surface types.
    {33, "NONE"},
    {34, "BIGSLIDE"},
    {35, "SLIDE"},
    {36, "WATER"},
    {37, "DAMAGE"},
    {38, "SLIDENORTH"},
    {39, "SLIDESOUTH"},
    {40, "SLIDEEAST"},
    {41, "SLIDEWEST"},
    {42, "LAVA"},
    {43, "ICE"},
    {44, "DEATH"},
    {45, "CLIMB"},
    {46, "LEDGE"},
    {47, "NOJUMP"},
    {48, "TRIGGER"},
    // A nine-step slider.
    {49, ">o                <"},
    {50, ">  o              <"},
    {51, ">    o            <"},
    {52, ">      o          <"},
    {53, ">        o        <"},
    {54, ">          o      <"},
    {55, ">            o    <"},
    {56, ">              o  <"},
    {57, ">                o<"},
    // Cameras.
    {58, "Camera"},
    {59, "Motion Cam"},
    {60, "Effect Cam"},
    {61, "Editor"},
    {62, "POV"},
    {63, "Score"},
    // AI tuning.
    {64, "AI Damage:"},
    {65, "Kesh Damage:"},
    {66, "Kesh:"},
    {67, "HTH Rate:"},
    {68, "Ranged Rate:"},
    {69, "Block Rate:"},
    {70, "Poop Level:"},
    {71, "Force Level:"},
    // Stream-audio test.
    {72, "Play XA"},
    {73, "Loop XA"},
    {74, "XA Volume:"},
    {75, "Stop XA"},
    {76, "XA Track: "},
    {77, "Pause XA"},
    {78, "Unpause XA"},
    {79, "Debug"},
    {80, "Memory"},
    {81, "Write Protect"},
    {82, "Unformat"},
    {83, "Format"},
    {84, "Rescan"},
    {85, "POS write"},
    {86, "POS read"},
    {87, "Warp to Check Point"},
    {88, "Secret Bit:"},
    {89, "Unlock Bit:"},
    {90, "OFF"},
    {91, "ON"},
    {92, "Heap Dump"},
    // Movies.
    {93, "Opening"},
    {94, "The Guild Ship"},
    {95, "The Streets: Orrik"},
    {96, "The Streets: Tarnvell"},
    {97, "The Streets: Haldor"},
    {98, "The Streets: Selka"},
    {99, "The Streets: Kuvar"},
    {100, "Ending"},
    {101, "Combo select:"},
    {102, "Load Combos"},
    {103, "Save Combos"},
    {104, "Combo Player:"},
    {105, "Clear Combos"},
    {106, "Pool Usage"},
    {107, "Heap Usage"},
    {108, "Actors:"},
    {109, "Debug Level:"},
    // Debug levels.
    {110, "DEBUG-00"},
    {111, "DEBUG-01"},
    {112, "DEBUG-02"},
    {113, "DEBUG-03"},
    {114, "DEBUG-04"},
    {115, "DEBUG-05"},
    {116, "DEBUG-06"},
    {117, "DEBUG-07"},
    {118, "DEBUG-08"},
    {119, "DEBUG-09"},
    {120, "DEBUG-10"},
    {121, "DEBUG-11"},
    {122, "DEBUG-12"},
    {123, "SOUND TEST"},
    {124, "TEXTURES"},
    // The two control schemes.
    {125, "Classic"},
    {126, "Modern"},
};
