#include "support/quiet_output.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Present only in a sanitizer build.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

// The standard error the process started with, before a test captured or
// silenced it: where held output is shown.
const int shownError = fcntl(2, F_DUPFD_CLOEXEC, 3);
// The file the quiet parts write to (-1 until the first one), and how many
// are alive.
int held = -1;
int depth = 0;
struct sigaction previousAbort;

void Write(int fd, const char* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        p += w;
        n -= (size_t)w;
    }
}

void Text(int fd, const char* s) { Write(fd, s, std::strlen(s)); }

void OnAbort(int)
{
    quiet_ShowHeld("an abort");
    // Then the abort as it would have been.
    sigaction(SIGABRT, &previousAbort, nullptr);
    raise(SIGABRT);
}

// An exit inside a quiet part ends its pass early.
void OnExitInside()
{
    if (depth == 0)
        return;
    std::fflush(stdout);
    quiet_ShowHeld("the process ended");
}

void OnSanitizerReport() { quiet_ShowHeld("the sanitizer's report above"); }

// The held file, made on the first quiet part with the handlers that show it.
bool Ready()
{
    if (held >= 0)
        return true;
    held = memfd_create("qvk-quiet-output", MFD_CLOEXEC);
    if (held < 0)
        return false;
    struct sigaction onAbort {};
    onAbort.sa_handler = OnAbort;
    sigemptyset(&onAbort.sa_mask);
    sigaction(SIGABRT, &onAbort, &previousAbort);
    std::atexit(OnExitInside);
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(OnSanitizerReport);
    return true;
}

// Keeps the held file near its bound: its latest bytes moved to its start.
void Trim()
{
    const off_t size = lseek(held, 0, SEEK_END);
    if (size <= (off_t)(2 * kQuietHeldBytes))
        return;
    static char tail[kQuietHeldBytes];
    const ssize_t n = pread(held, tail, sizeof tail, size - (off_t)sizeof tail);
    if (ftruncate(held, 0) != 0 || n <= 0) {
        lseek(held, 0, SEEK_SET);
        return;
    }
    lseek(held, 0, SEEK_SET);
    Write(held, tail, (size_t)n);
}

} // namespace

QuietOutput::QuietOutput()
{
    std::fflush(stdout);
    std::fflush(stderr);
    out = dup(1);
    err = dup(2);
    // Without the held file or a copy to come back to, the output stays.
    if (Ready() && out >= 0 && err >= 0) {
        dup2(held, 1);
        dup2(held, 2);
    }
    ++depth;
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
    if (--depth == 0 && held >= 0)
        Trim();
}

extern "C" void quiet_ShowHeld(const char* why)
{
    if (held < 0 || shownError < 0)
        return;
    const off_t size = lseek(held, 0, SEEK_END);
    if (size > 0) {
        off_t at = size > (off_t)kQuietHeldBytes ? size - (off_t)kQuietHeldBytes : 0;
        Text(shownError, "\n---- what the silenced output held before ");
        Text(shownError, why);
        Text(shownError, at > 0 ? " (its latest 64 KiB) ----\n" : " ----\n");
        char chunk[4096];
        ssize_t n;
        while (at < size && (n = pread(held, chunk, sizeof chunk, at)) > 0) {
            Write(shownError, chunk, (size_t)n);
            at += n;
        }
        Text(shownError, "\n---- end of the silenced output ----\n");
    }
    quiet_ForgetHeld();
}

extern "C" void quiet_ForgetHeld()
{
    if (held < 0)
        return;
    if (ftruncate(held, 0) == 0)
        lseek(held, 0, SEEK_SET);
}
