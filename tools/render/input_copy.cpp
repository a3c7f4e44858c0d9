/*
 * Lets an input that cannot be rewound be opened again and again. InputCopy asks reads_only_once
 * about the path; an ordinary file keeps its own path, while the others are drained into an
 * unnamed file whose descriptor the object holds. Reads, writes and opens cut short by a signal
 * call stop_if_interrupted and are tried again if no stop was asked for.
 */
#include "input_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "interrupt.h"
#include "output_file.h"
#include "render_error.h"

namespace stavel::render {

namespace {

std::string error_text(int error_number) { return std::error_code(error_number, std::generic_category()).message(); }

int unnamed_file(const std::string& name) {
    const int fd = unnamed_temporary_file("stavel-render-in");
    if (fd < 0) throw RenderError("cannot read " + name + ": no room for its copy in " + temporary_folder());
    return fd;
}

void copy_all(int source, int copy, const std::string& name) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(source, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            stop_if_interrupted();
            continue;
        }
        if (n < 0) throw RenderError("cannot read " + name + ": " + error_text(errno));
        if (n == 0) return;
        // write may take only part of the buffer, so the rest is offered again until all `n` bytes
        // are in the copy.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(copy, buffer + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR) {
                stop_if_interrupted();
                continue;
            }
            if (w < 0)
                throw RenderError("cannot read " + name + ": its copy in " + temporary_folder() +
                                  " cannot be written (" + file_error_reason(errno) + ")");
            done += w;
        }
    }
}

// A FIFO's open waits for its writer; a signal ends the wait (no SA_RESTART).
int open_for_reading(const std::string& path) {
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) return fd;
        if (errno != EINTR) throw RenderError("cannot open '" + path + "': " + file_error_reason(errno));
        stop_if_interrupted();
    }
}

} // namespace

bool reads_only_once(const std::string& path) {
    if (path == "-") return true;
    struct stat st;
    // A path that cannot be examined counts as an ordinary file; the error is left to whoever
    // opens it.
    if (::stat(path.c_str(), &st) != 0) return false;
    // The memory devices (/dev/zero, /dev/urandom) never end: read where they are, they are
    // refused as not audio instead of filling TMPDIR.
    if (S_ISCHR(st.st_mode)) return major(st.st_rdev) != 1;
    return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

int copy_into_unnamed_file(int source, const std::string& name) {
    const int copy = unnamed_file(name);
    // The descriptor passes to the caller only on success; until then it is closed here.
    try {
        copy_all(source, copy, name);
    } catch (...) {
        ::close(copy);
        throw;
    }
    ::lseek(copy, 0, SEEK_SET);
    return copy;
}

InputCopy::InputCopy(const std::string& path) : readable_(path), name_(path == "-" ? "standard input" : path) {
    if (!reads_only_once(path)) return;
    if (path == "-") {
        fd_ = copy_into_unnamed_file(STDIN_FILENO, name_);
    } else {
        // The source is needed only while copying and is closed on both ways out. A constructor
        // that throws gets no destructor call, so the closing cannot be left to ~InputCopy.
        const int source = open_for_reading(path);
        try {
            fd_ = copy_into_unnamed_file(source, "'" + path + "'");
        } catch (...) {
            ::close(source);
            throw;
        }
        ::close(source);
    }
    // The copy has no name in a folder, so it is reached through the descriptor. The path works
    // only while fd_ is open: keep the InputCopy alive as long as the file may be opened again.
    readable_ = "/proc/self/fd/" + std::to_string(fd_);
}

InputCopy::~InputCopy() {
    if (fd_ >= 0) ::close(fd_);
}

} // namespace stavel::render
