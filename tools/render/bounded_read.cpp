/*
 * Reads a file through a plain descriptor, growing the buffer in steps of up to 64 KiB until the
 * end or the bound. Interrupted calls are retried after stop_if_interrupted() has had its chance
 * to end the run.
 */
#include "bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "interrupt.h"
#include "output_file.h"
#include "render_error.h"

namespace stavel::render {

namespace {

std::string open_reason(int error_number) {
    if (error_number == ENOENT) return "no such file";
    return file_error_reason(error_number);
}

int open_for_reading(const std::string& path, const std::string& what) {
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) return fd;
        if (errno != EINTR) throw RenderError("cannot open " + what + " '" + path + "': " + open_reason(errno));
        stop_if_interrupted();
    }
}

// Closes the descriptor on each way out, the throws included.
struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
};

} // namespace

std::optional<std::vector<uint8_t>> read_at_most(const std::string& path, std::size_t limit, const std::string& what) {
    const int fd = open_for_reading(path, what);
    const Closer closer{fd};
    struct stat st;
    if (::fstat(fd, &st) == 0) {
        if (S_ISDIR(st.st_mode)) throw RenderError("cannot open " + what + " '" + path + "': it is a directory");
        // Pipes and devices have no meaningful size, and a file may grow after this look, so the
        // loop below keeps the bound by itself.
        if (S_ISREG(st.st_mode) && uint64_t(st.st_size) > limit) return std::nullopt; // nothing read
    }
    std::vector<uint8_t> bytes;
    constexpr std::size_t step = 1 << 16;
    // With a limit of 100, the first read asks for 101 bytes. A file of 100 then gets a second
    // read of 1, which returns 0 and ends it; a file of 101 ends the loop.
    while (bytes.size() <= limit) {
        const std::size_t have = bytes.size();
        // One byte past the bound tells a file of exactly `limit` bytes from a longer one.
        const std::size_t want = std::min(step, limit + 1 - have);
        bytes.resize(have + want);
        const ssize_t n = ::read(fd, bytes.data() + have, want);
        if (n < 0 && errno == EINTR) {
            // Takes back the room made for this read, so no zero bytes stay among the data.
            bytes.resize(have);
            stop_if_interrupted();
            continue;
        }
        if (n < 0) throw RenderError("cannot read " + what + " '" + path + "': " + file_error_reason(errno));
        bytes.resize(have + std::size_t(n));
        if (n == 0) return bytes;
    }
    return std::nullopt;
}

} // namespace stavel::render
