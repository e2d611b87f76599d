#include "fatal.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

void fatal_Exit(const char* format, ...)
{
    // One buffer and one write, so the line is whole even if another thread
    // writes to standard error at the same moment.
    char line[512] = "qvk: fatal: ";
    const size_t head = std::strlen(line);
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line + head, sizeof line - head - 1, format, args);
    va_end(args);
    size_t len = head + (n < 0 ? 0 : (size_t)n);
    if (len > sizeof line - 2)
        len = sizeof line - 2;
    line[len++] = '\n';
    ssize_t written = write(STDERR_FILENO, line, len);
    (void)written;
    _exit(1);
}
