#include "pending/pending.h"
#include "loader.h"

PENDING_DEF void loader_LoadLevel() {}
PENDING_DEF void loader_ClearTables() {}
