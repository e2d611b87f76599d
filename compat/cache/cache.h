// The program's cache folder and what the shader compiler and the device
// keep there between runs: where it is, atomic writes, whole-file reads and
// the strong hash that names and checks what is kept.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvkcache {

// A folder of the cache ("shaders", "pipelines") with a trailing '/', made
// on first use under $XDG_CACHE_HOME/qvk (else ~/.cache/qvk); empty when
// it cannot be made, and then the program says so once on standard error.
std::string Folder(const char* name);

// Writes the file whole or not at all: a temporary file beside it, then a
// rename. A failure is said once, and the cache is not written again in
// this run.
bool WriteAtomically(const std::string& path, const void* data, size_t size);

// Reads a whole file of at most limit bytes; false when it is missing,
// unreadable or larger.
bool ReadWhole(const std::string& path, size_t limit, std::vector<uint8_t>* out);

// Whether a write failed in this run (nothing more is written).
bool WritesFailed();

// Tests: forget the folders (the next use reads the environment again)
// and allow the warning once more.
void ResetForTesting();

// SHA-256.
using Digest = std::array<uint8_t, 32>;

class Hasher {
public:
    Hasher();
    // The bytes as they are.
    Hasher& Raw(const void* data, size_t size);
    // Length-prefixed, so that consecutive fields cannot run into each other.
    Hasher& Field(const void* data, size_t size);
    Hasher& Field(const std::string& s) { return Field(s.data(), s.size()); }
    Hasher& Number(uint64_t v);
    Digest Finish();

private:
    alignas(8) unsigned char state_[128];
};

Digest Sha256(const void* data, size_t size);
std::string Hex(const Digest& d);

} // namespace qvkcache
