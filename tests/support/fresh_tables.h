// The run-wide tables the actor tests start from, reset as a level start
// leaves them.
#pragma once

// The model slots, hit zones, objects, actors, bodies, animation players and
// the distance cache.
void ResetActorTables();
// The level's tables and record, the pointer index, the game record, the
// options and the secret bits as a fresh program has them, then the actor
// tables and the loader's.
void ResetLevelTables();
