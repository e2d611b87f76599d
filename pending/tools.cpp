/*
 * Gives the basic_ calls empty bodies so that their callers link: arguments are ignored and
 * basic_Step just answers 0.
 */
#include "pending/pending.h"
#include "tools/basic.h"

PENDING_DEF void basic_New() {}
PENDING_DEF void basic_EnterLine(const char*) {}
PENDING_DEF void basic_List(int32_t, int32_t) {}
PENDING_DEF void basic_Free() {}
PENDING_DEF void basic_Save(const char*, int32_t) {}
PENDING_DEF void basic_Load(const char*, int32_t) {}
PENDING_DEF void basic_Prepare() {}
PENDING_DEF int32_t basic_Step() { return 0; }
