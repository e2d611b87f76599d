// The effects of the sample tree: the 84 definitions, the particle table
// and the 50 effect textures, so that hits and rings show in play.
#include "sample/sample.h"

#include "support/effect_files.h"

#include <cstdio>

bool sample_WriteEffects(const std::string& resDir)
{
    const bool ok = WriteEffectTree(resDir);
    if (!ok)
        std::fprintf(stderr, "qvk_sample: cannot write the effect files in %s/effects\n", resDir.c_str());
    return ok;
}
