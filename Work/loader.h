// The level loader, its name tables and the tables of loaded data.
#pragma once

#include <cstdint>

void loader_LoadLevel();
void loader_ClearTables();
