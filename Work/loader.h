// The level loader.
#pragma once

// The short name of LevelId ("council", "feyl", ...).
const char* loader_GetLevelName();
void loader_LoadLevel();
void loader_ClearTables();
