#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "file_attributes.h"
#include "interrupt.h"
#include "partial_files.h"
#include "render_error.h"

namespace stavel::render {

namespace fs = std::filesystem;

namespace {

// Read once before main, while no other thread can create files: umask() can only be read by
// setting it.
const mode_t process_umask = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}();

bool is_stdio(const std::string& path) { return path == "-"; }

// /dev/stdout, /dev/fd/N, /proc/self/fd/N: a name for a stream the process already has open. It
// is written through, whatever the stream is (a terminal, a pipe, a file the shell opened).
bool names_open_stream(const std::string& path) {
    // Goes one link at a time and tests the name before each hop: following /proc/self/fd/1 to its
    // end would give the file behind the stream and lose the fact that it is open. With
    // /dev/stdout linked to /proc/self/fd/1, the second pass returns true.
    fs::path p = path;
    for (int hops = 0; hops < 40; ++hops) {
        const std::string text = p.lexically_normal().string();
        if (text.rfind("/proc/", 0) == 0 || text.rfind("/dev/fd/", 0) == 0) return true;
        std::error_code ec;
        if (!fs::is_symlink(p, ec)) return false;
        const fs::path link = fs::read_symlink(p, ec);
        if (ec) return false;
        // A relative link counts from the folder that holds it: /music/out linking to takes/a.wav
        // becomes /music/takes/a.wav.
        p = link.is_absolute() ? link : p.parent_path() / link;
    }
    return false;
}

// The path a write to `path` lands on: symlinks followed to their end (a dangling link to the
// file it names, which the write creates). Never throws; on a loop or a bad link the path itself.
std::string followed_path(const std::string& path) {
    fs::path p = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        // is_symlink() is false for a missing file too, which is how a dangling link ends at the
        // name it points to.
        if (!fs::is_symlink(p, ec)) return p.string();
        const fs::path link = fs::read_symlink(p, ec);
        if (ec) return p.string();
        p = link.is_absolute() ? link : p.parent_path() / link;
    }
    return path;
}

// The absolute path with every symlink resolved, as far as the path exists.
std::string resolved_path(const std::string& path) {
    std::error_code ec;
    // weakly_canonical() resolves the part that exists and appends the rest, so files not yet
    // created can be compared: with /music linking to /data/music, a new /music/a.wav gives
    // /data/music/a.wav. Links are followed first because a dangling one would otherwise keep its
    // own name.
    fs::path p = fs::weakly_canonical(fs::absolute(followed_path(path), ec), ec);
    return ec ? fs::absolute(path, ec).lexically_normal().string() : p.string();
}

std::string in_quotes(const std::string& path) { return "'" + path + "'"; }

// Resets the caller's descriptor to -1, so a repeated call does nothing.
void close_quietly(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// An unnamed file for content on its way to a device: nothing to clean up, whatever happens.
int anonymous_file(const std::string& destination) {
    const int fd = unnamed_temporary_file("stavel-render");
    if (fd < 0)
        throw RenderError("cannot write " + in_quotes(destination) + ": no room for its temporary file in " +
                          temporary_folder() + " (" + file_error_reason(errno) + ")");
    return fd;
}

// Opens a device, FIFO or terminal for writing. A FIFO without a reader is asked again every
// 20 ms rather than waited on, so that a stop request is seen whenever it comes.
int open_direct_target(const std::string& target, const std::string& destination) {
    for (;;) {
        stop_if_interrupted();
        // Through an open stream's name, append: the shell placed its offset (a `>>` or `>`).
        const int append = names_open_stream(target) ? O_APPEND : 0;
        // With O_NONBLOCK a FIFO that has no reader fails with ENXIO instead of blocking here.
        const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | append);
        // Blocking mode is restored once open: write_all() retries only EINTR, so a full pipe
        // would otherwise end the output with EAGAIN.
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (errno != ENXIO && errno != EINTR)
            throw RenderError("cannot write " + in_quotes(destination) + ": " + file_error_reason(errno));
        ::usleep(20000);
    }
}

// All of `from` from its start onto `to` at its offset; returns the bytes copied.
uint64_t copy_contents(int from, int to, const std::string& destination) {
    if (::lseek(from, 0, SEEK_SET) < 0)
        throw RenderError("cannot write " + in_quotes(destination) + ": " + file_error_reason(errno));
    char buffer[1 << 16];
    uint64_t copied = 0;
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            stop_if_interrupted();
            continue;
        }
        if (n < 0) throw RenderError("cannot write " + in_quotes(destination) + ": " + file_error_reason(errno));
        if (n == 0) return copied;
        write_all(to, buffer, std::size_t(n), destination);
        copied += uint64_t(n);
    }
}

} // namespace

std::string temporary_folder() {
    const char* env = std::getenv("TMPDIR");
    return env && *env ? env : "/tmp";
}

int unnamed_temporary_file(const std::string& prefix) {
    const std::string folder = temporary_folder();
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) { // a file system without O_TMPFILE: a named file, unlinked at once
        std::string name = folder + "/" + prefix + "-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) ::unlink(name.c_str());
    }
    return fd;
}

std::string OutputFile::failure_reason(int error_number) const {
    // A direct output is first written whole to a temporary file in TMPDIR: a full disk there is
    // not the destination's.
    if (direct_ && (error_number == ENOSPC || error_number == EDQUOT))
        return file_error_reason(error_number) + " in " + temporary_folder_ +
               " (TMPDIR), which holds the output until it is complete";
    return file_error_reason(error_number);
}

std::string file_error_reason(int error_number) {
    switch (error_number) {
    case ENOENT: return "no such directory";
    case ENOTDIR: return "a part of the path is not a directory";
    case EACCES:
    case EPERM: return "permission denied";
    case EROFS: return "read-only file system";
    case ENOSPC: return "no space left on device";
    case EDQUOT: return "over the disk quota";
    case EISDIR: return "it is a directory";
    case ENAMETOOLONG: return "the name is too long";
    case EPIPE: return "the reader went away";
    case EIO: return "input/output error on the device";
    case EFBIG: return "the file is too large for this file system";
    }
    return std::error_code(error_number, std::generic_category()).message();
}

void write_at(int fd, const void* data, std::size_t size, uint64_t offset, const std::string& path) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw RenderError("cannot finish '" + path + "': " + file_error_reason(n < 0 ? errno : EIO));
        bytes += n;
        offset += uint64_t(n);
        size -= std::size_t(n);
    }
}

void write_all(int fd, const void* data, std::size_t size, const std::string& path) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            // EINTR means that nothing was taken, so the same bytes are offered again unless a
            // stop was requested.
            if (errno == EINTR) {
                stop_if_interrupted();
                continue;
            }
            throw RenderError("cannot write " + in_quotes(path) + ": " + file_error_reason(errno));
        }
        // After a short write only the rest is sent: 40000 of 65536 bytes accepted leaves 25536
        // for the next turn.
        bytes += n;
        size -= std::size_t(n);
    }
}

namespace {

// What a named file is, for telling whether two names reach the same file or stream.
struct FileIdentity {
    bool known = false; // it exists (or, for "-", standard output is open)
    bool regular = false;
    bool sink = false;    // a device that takes any number of writers, such as /dev/null
    bool stdout_ = false; // standard output, however it is named
    dev_t device = 0;
    ino_t inode = 0;
};

FileIdentity identity_of(const std::string& path, bool is_output) {
    FileIdentity id;
    struct stat st;
    const bool dash = is_output && is_stdio(path);
    if (!(dash ? ::fstat(STDOUT_FILENO, &st) == 0 : ::stat(path.c_str(), &st) == 0)) {
        id.stdout_ = dash;
        return id;
    }
    id.known = true;
    id.regular = S_ISREG(st.st_mode);
    // The memory devices (/dev/null, /dev/zero, /dev/full) keep nothing of what is written.
    id.sink = S_ISCHR(st.st_mode) && major(st.st_rdev) == 1;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    struct stat out;
    id.stdout_ = dash || (is_output && ::fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == st.st_dev &&
                          out.st_ino == st.st_ino && !id.sink);
    return id;
}

} // namespace

bool is_standard_output(const std::string& path) { return identity_of(path, true).stdout_; }

void check_distinct_files(const std::vector<NamedPath>& inputs, const std::vector<NamedPath>& outputs) {
    struct Seen {
        const NamedPath* named;
        bool is_input;
        FileIdentity id;
        std::string resolved; // empty for standard output
    };
    std::vector<Seen> seen;
    const auto describe = [](const Seen& s) { return s.named->role + " " + in_quotes(s.named->path); };
    const auto add = [&](const NamedPath& named, bool is_input) {
        if (is_input && is_stdio(named.path)) return; // standard input is copied before it is read
        Seen s{&named, is_input, identity_of(named.path, !is_input),
               is_stdio(named.path) ? std::string() : resolved_path(named.path)};
        // An input that is not a regular file is read once, into a copy, before anything is written.
        if (is_input && s.id.known && !s.id.regular && !s.id.stdout_) return;
        for (const Seen& other : seen) {
            if (is_input && other.is_input) continue; // reading one file twice harms nothing
            if (s.id.stdout_ && other.id.stdout_)
                throw UsageError(describe(s) + " is the same file as " + describe(other) +
                                 " (both are standard output): only one output can go to standard output");
            const bool same_file =
                s.id.known && other.id.known && s.id.device == other.id.device && s.id.inode == other.id.inode;
            if (same_file && (s.id.sink || (!s.id.regular && other.is_input))) continue;
            if (!same_file && (s.resolved.empty() || s.resolved != other.resolved)) continue;
            throw UsageError(describe(s) + " is the same file as " + describe(other) +
                             (other.is_input ? ": the input would be destroyed" : "") + "; nothing was written");
        }
        seen.push_back(std::move(s));
    };
    for (const NamedPath& in : inputs) add(in, true);
    for (const NamedPath& out : outputs) add(out, false);
}

OutputFile::OutputFile(const std::string& destination, const OutputRules& rules)
    : destination_(destination), no_clobber_(rules.no_clobber) {
    if (is_stdio(destination) || names_open_stream(destination)) {
        direct_ = true;
        target_ = destination;
        fd_ = anonymous_file(destination);
        temporary_folder_ = temporary_folder();
        return;
    }
    target_ = followed_path(destination);
    struct stat st;
    if (::stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) throw RenderError("cannot write " + in_quotes(destination) + ": it is a directory");
        if (!S_ISREG(st.st_mode)) {
            if (S_ISSOCK(st.st_mode)) throw RenderError("cannot write " + in_quotes(destination) + ": it is a socket");
            direct_ = true; // device, FIFO, terminal: written to, never replaced
            fd_ = anonymous_file(destination);
            temporary_folder_ = temporary_folder();
            return;
        }
        if (no_clobber_) throw RenderError(in_quotes(destination) + " exists and -n/--no-clobber keeps it");
        if (st.st_uid != ::geteuid())
            throw RenderError("will not replace " + in_quotes(destination) + ": it belongs to another user");
        if (!(st.st_mode & S_IWUSR) || ::access(target_.c_str(), W_OK) != 0)
            throw RenderError("will not replace " + in_quotes(destination) + ": it is write-protected");
        mode_ = st.st_mode & 07777;
        group_ = st.st_gid;
        replacing_ = true;
        in_place_ = st.st_nlink > 1;
    } else if (errno != ENOENT) {
        throw RenderError("cannot create " + in_quotes(destination) + ": " + file_error_reason(errno));
    } else {
        mode_ = 0666 & ~process_umask;
    }

    const fs::path target = target_;
    remove_stale_partials(target.parent_path().string(), target.filename().string());
    std::string name = partial_template(target.parent_path().string(), target.filename().string());
    fd_ = ::mkostemps(name.data(), int(sizeof ".partial" - 1), O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        std::error_code ec;
        const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
        if (error == ENOENT || !fs::is_directory(parent, ec))
            throw RenderError("cannot create " + in_quotes(destination) + ": no such directory");
        throw RenderError("cannot create " + in_quotes(destination) + ": " + file_error_reason(error));
    }
    temporary_ = name;
}

OutputFile::~OutputFile() { discard(); }

// Can run in any state: after a commit the descriptor is -1 and the temporary name is empty, so
// nothing is removed.
void OutputFile::discard() {
    close_quietly(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

void OutputFile::commit() {
    prepare();
    place();
}

void OutputFile::prepare() {
    if (fd_ < 0) throw RenderError("internal error: " + in_quotes(destination_) + " committed twice");
    try {
        stop_if_interrupted();
        if (direct_) {
            copy_to_direct_target();
            close_quietly(fd_);
            return;
        }
        if (in_place_) { // the temporary stays open: place() copies it into the existing file
            prepared_ = true;
            return;
        }
        if (replacing_) keep_group_and_attributes();
        // Flushed before the rename, so that a crash after it cannot leave an empty file in place.
        if (::fchmod(fd_, mode_t(mode_)) != 0 || ::fsync(fd_) != 0 || ::close(fd_) != 0) {
            fd_ = -1;
            throw RenderError("cannot finish " + in_quotes(destination_) + ": " + file_error_reason(errno));
        }
        fd_ = -1;
        prepared_ = true;
    } catch (...) {
        discard();
        throw;
    }
}

// As cp keeps them: the group where the user may give it (a member of it, or root), the extended
// attributes where the file system and the user's rights take them. The mode follows (fchown
// may clear set-id bits).
void OutputFile::keep_group_and_attributes() {
    struct stat st;
    if (::fstat(fd_, &st) == 0 && st.st_gid != gid_t(group_) && !give_group(fd_, gid_t(group_)))
        notes_.push_back(in_quotes(destination_) + " was replaced with your group, not its own (group " +
                         std::to_string(group_) + "): only a member of that group may give it");
    const std::vector<std::string> skipped = copy_extended_attributes(target_, fd_);
    if (skipped.empty()) return;
    std::string names;
    for (const std::string& n : skipped) names += (names.empty() ? "" : ", ") + n;
    notes_.push_back(in_quotes(destination_) +
                     " was replaced without the extended attributes the new file cannot take: " + names);
}

void OutputFile::copy_to_direct_target() {
    int out = STDOUT_FILENO;
    if (!is_stdio(destination_)) out = open_direct_target(target_, destination_);
    struct Closer {
        int fd;
        ~Closer() {
            if (fd != STDOUT_FILENO) ::close(fd);
        }
    } closer{out};
    copy_contents(fd_, out, destination_);
}

void OutputFile::check_placeable() const {
    if (direct_ || !prepared_) return;
    if (in_place_) {
        if (::access(target_.c_str(), W_OK) != 0)
            throw RenderError("cannot write " + in_quotes(destination_) + " in place: it is " +
                              (errno == ENOENT ? "gone" : "now write-protected"));
        return;
    }
    struct stat st;
    const fs::path parent = fs::path(target_).parent_path();
    const std::string folder = parent.empty() ? "." : parent.string();
    if (::stat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw RenderError("cannot put " + in_quotes(destination_) + " in place: it is now a directory");
    if (::access(folder.c_str(), W_OK | X_OK) != 0 && errno != ENOENT)
        throw RenderError("cannot put " + in_quotes(destination_) + " in place: its folder " + in_quotes(folder) +
                          " is now write-protected");
    if (::lstat(temporary_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        throw RenderError("cannot put " + in_quotes(destination_) + " in place: its folder " + in_quotes(folder) +
                          " is gone");
    throw RenderError("cannot put " + in_quotes(destination_) + " in place: its hidden temporary file " +
                      in_quotes(temporary_) + " was removed");
}

bool OutputFile::replaces_existing() const {
    struct stat st;
    return !direct_ && (in_place_ || ::lstat(target_.c_str(), &st) == 0);
}

void OutputFile::place() {
    if (direct_) return;
    if (!prepared_) throw RenderError("internal error: " + in_quotes(destination_) + " placed before it was ready");
    if (in_place_) write_in_place();
    else if (no_clobber_) place_exclusively();
    else if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw RenderError("cannot put " + in_quotes(destination_) + " in place: " + file_error_reason(errno));
    temporary_.clear();
    prepared_ = false;
}

// The complete new content over the existing file's, through its own inode, so that its other
// hard links see it; its group, mode and attributes stay as they are. The temporary goes after.
void OutputFile::write_in_place() {
    const int out = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (out < 0)
        throw RenderError("cannot write " + in_quotes(destination_) + " in place: " + file_error_reason(errno));
    try {
        const uint64_t size = copy_contents(fd_, out, destination_);
        if (::ftruncate(out, off_t(size)) != 0 || ::fsync(out) != 0)
            throw RenderError("cannot write " + in_quotes(destination_) + " in place: " + file_error_reason(errno));
    } catch (const Interrupted&) {
        ::close(out);
        throw;
    } catch (const RenderError& e) {
        ::close(out);
        throw RenderError(std::string(e.what()) + " (its content may be cut short)");
    }
    ::close(out);
    discard();
}

// The final name is created in one step that fails when it exists, so two runs racing for one
// new name cannot both succeed: renameat2 without replacing, or a hard link where the file
// system lacks it.
void OutputFile::place_exclusively() {
    const auto appeared = [&] {
        return RenderError(in_quotes(destination_) + " appeared while rendering and -n/--no-clobber keeps it");
    };
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno == EEXIST) throw appeared();
    if (errno != EINVAL && errno != ENOSYS)
        throw RenderError("cannot put " + in_quotes(destination_) + " in place: " + file_error_reason(errno));
    if (::link(temporary_.c_str(), target_.c_str()) != 0) {
        if (errno == EEXIST) throw appeared();
        throw RenderError("cannot put " + in_quotes(destination_) + " in place: " + file_error_reason(errno));
    }
    ::unlink(temporary_.c_str());
}

} // namespace stavel::render
