// Stand-in definitions for calls into modules that are not written yet. They
// are weak, so the real definition replaces each one as soon as it exists;
// delete an entry here when its module lands.
#pragma once

#define PENDING_DEF __attribute__((weak))
