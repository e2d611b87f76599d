// The replay's digest: the game's tables after a run (records without
// their pointers, the game record, the random state, the front end's
// state, the effect lists), which two runs and the two builds must agree
// on.
#pragma once

#include <cstdint>
#include <string>

uint64_t ReplayTablesDigest();

// Writes the digest as replay/<name>.digest beside the tests (where the
// builds' digests are compared); false when it cannot be written.
bool WriteReplayDigest(const std::string& name, uint64_t digest);
