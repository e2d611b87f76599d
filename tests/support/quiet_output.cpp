#include "support/quiet_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

QuietOutput::QuietOutput()
{
    static const int nullFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::fflush(stdout);
    std::fflush(stderr);
    out = dup(1);
    err = dup(2);
    // Without the null device or a copy to come back to, the output stays.
    if (nullFd >= 0 && out >= 0 && err >= 0) {
        dup2(nullFd, 1);
        dup2(nullFd, 2);
    }
}

QuietOutput::~QuietOutput()
{
    std::fflush(stdout);
    std::fflush(stderr);
    if (out >= 0) {
        dup2(out, 1);
        close(out);
    }
    if (err >= 0) {
        dup2(err, 2);
        close(err);
    }
}
