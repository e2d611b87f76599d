// Compiling ahead: the shaders a start-up will ask for, compiled on worker
// threads while the rest of the start goes on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvkdxc {

// One compilation as its caller will ask for it: the file read as
// IDxcUtils::LoadFile reads it (with no file, the text itself), the
// arguments of IDxcCompiler3::Compile, and whether the utilities' default
// include handler comes with it.
struct AheadShader {
    std::string file;
    std::string text;
    std::vector<std::string> arguments;
    bool includes = true;
};

// While one lives, the listed compilations run on worker threads in the
// order listed, and a Compile of the same source and arguments, whose
// included files still read the same through its own handler, takes the
// ready result instead of compiling again: the same code and diagnostics,
// and the cache keeps it as that compile would have. A listed compilation
// that fails, that cannot be read or is not started when asked for is
// compiled by its caller as before, messages and all. One at a time; a
// second one while one lives does nothing.
class ShaderCompileAhead {
public:
    explicit ShaderCompileAhead(const std::vector<AheadShader>& shaders);
    ~ShaderCompileAhead();
    ShaderCompileAhead(const ShaderCompileAhead&) = delete;
    ShaderCompileAhead& operator=(const ShaderCompileAhead&) = delete;

    // Waits until every listed compilation has run, been taken or been
    // left to its caller.
    void Wait();

private:
    bool owner = false;
};

// Tests: how many Compile calls in this process took a result compiled
// ahead.
uint64_t AheadTakenCount();

} // namespace qvkdxc
