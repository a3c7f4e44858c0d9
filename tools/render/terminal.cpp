/*
 * Queries stderr's own descriptor, so redirecting stdout changes neither answer.
 */
#include "terminal.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace stavel::render {

bool stderr_is_terminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

int stderr_columns() {
#if !defined(_WIN32)
    struct winsize size {};
    // A terminal with no size set can succeed here yet report zero columns.
    if (ioctl(fileno(stderr), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
    // On Windows this is always the answer.
    return 80;
}

} // namespace stavel::render
