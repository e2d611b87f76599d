// Projectiles and their types.
#pragma once

// Writes the types' sound names (level start).
void shot_InitTypeTable();
