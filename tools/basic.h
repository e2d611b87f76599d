// The BASIC program store and runner that the debug console drives.
#pragma once

#include <cstdint>

void basic_New();
void basic_EnterLine(const char* line);
void basic_List(int32_t from, int32_t to);
void basic_Free();
void basic_Save(const char* name, int32_t card);
void basic_Load(const char* name, int32_t card);
void basic_Prepare();
// 1 while the program still runs, 0 when it has ended.
int32_t basic_Step();
