#pragma once
// Where the renderer's outputs go, and the rules that keep a user's files safe (POSIX). Any
// writer (audio, reports, chart, MIDI) builds on OutputFile and lists its path for
// check_distinct_files:
//   - an output that is an input or another output (same device and inode, or the same path once
//     symlinks are resolved) is refused before anything is written;
//   - an existing regular file is replaced only when it belongs to the user and its mode lets
//     the user write it, and never with no_clobber; the new file keeps the old file's mode, its
//     group where the user may give it, and its extended attributes (those that cannot be set
//     on the new file are named in notes()). One with other hard links is written in place
//     instead, through its own inode, once the new content is complete, so every link sees it
//     (and keeps its group, mode and attributes as they are);
//   - a symlink is followed: its target is replaced and the link stays;
//   - a device, FIFO or terminal, and "-" (standard output), is written to directly, never
//     replaced by a regular file;
//   - a regular file is written as a hidden temporary beside its destination and renamed into
//     place on commit; without commit (an error, an exception, an interrupt) it is removed. The
//     temporary's name carries the writer's process id, so that a later run to the same
//     destination removes those whose writer died (SIGKILL, a crash), and stays within NAME_MAX
//     for any valid destination name;
//   - with no_clobber the destination is created exclusively: a file that appears under its name
//     while rendering, even at the last instant, is kept and the run refused.
// Construction and commit run on one thread; different OutputFiles may live on different threads.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace stavel::render {

struct OutputRules {
    bool no_clobber = false; // refuse to replace any existing file
};

// A file named on the command line, with what it is for messages ("the input", "--report-csv").
struct NamedPath {
    std::string role;
    std::string path;
};

// Throws UsageError when an output is one of the inputs or another output. Two outputs that reach
// one stream are refused alike: standard output however it is named ("-", /dev/stdout,
// /proc/self/fd/1, the file or pipe the shell opened), one FIFO, terminal or device. Only a sink
// such as /dev/null may take more than one output.
void check_distinct_files(const std::vector<NamedPath>& inputs, const std::vector<NamedPath>& outputs);

// Whether writing to `path` lands on standard output: "-", /dev/stdout, /proc/self/fd/1 or the
// very file or pipe standard output is (a sink such as /dev/null never counts).
bool is_standard_output(const std::string& path);

class OutputFile {
public:
    // Checks the destination and opens the temporary file that will become it. Throws RenderError
    // with the file and the reason in plain words.
    explicit OutputFile(const std::string& destination, const OutputRules& rules = {});
    ~OutputFile(); // without commit: the temporary file is removed, the destination untouched
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The temporary file, open for reading and writing and seekable (libsndfile rewrites headers).
    // It stays owned by this object.
    int descriptor() const { return fd_; }
    const std::string& destination() const { return destination_; }
    // A device, FIFO, terminal or standard output: the content is copied there on commit.
    bool direct() const { return direct_; }
    // Why writing the content failed, in plain words, for an errno value: naming TMPDIR when a
    // direct output's temporary file is what ran out of room.
    std::string failure_reason(int error_number) const;

    // Puts the written content in place: renamed over a regular destination (with its mode), or
    // copied to a direct one. Throws RenderError (or Interrupted) and then leaves no temporary.
    // The same as prepare() then place().
    void commit();

    // The two halves of commit, for putting several outputs in place together (output_set):
    // prepare() copies a direct output to its device, or gives the temporary its mode, flushes it
    // to the disk and closes it; place() renames it into place. Both throw RenderError; a failed
    // place() keeps the temporary (the destructor removes it).
    void prepare();
    void place();
    // Throws RenderError when place() is sure to fail: the temporary or its folder is gone, the
    // folder is write-protected or the destination has become a directory.
    void check_placeable() const;
    // Whether place() would replace an existing file (false for a direct output).
    bool replaces_existing() const;
    // The file place() renamed into place, for undoing a new one.
    const std::string& placed_path() const { return target_; }
    // What could not be kept of the replaced file (an extended attribute the new one cannot take),
    // for the run's warnings.
    const std::vector<std::string>& notes() const { return notes_; }
    // A writer's own note for the run's warnings (what a file type could not hold).
    void add_note(std::string note) { notes_.push_back(std::move(note)); }

private:
    void discard();
    void copy_to_direct_target();
    void place_exclusively();
    void keep_group_and_attributes();
    void write_in_place();

    std::string destination_; // as the user typed it, for messages
    std::string target_;      // the file that receives the content: symlinks followed
    std::string temporary_;   // empty for an anonymous temporary (direct outputs)
    int fd_ = -1;
    bool direct_ = false;
    std::string temporary_folder_; // of a direct output's temporary file
    bool no_clobber_ = false;
    bool prepared_ = false;
    bool replacing_ = false; // an existing regular file
    bool in_place_ = false;  // it has other hard links: written through its own inode
    unsigned mode_ = 0;      // of the new file
    unsigned group_ = 0;     // of the replaced file
    std::vector<std::string> notes_;
};

// TMPDIR, else /tmp.
std::string temporary_folder();
// An unnamed file in temporary_folder(), open for reading and writing (O_TMPFILE, else a file
// named `prefix`-XXXXXX and unlinked at once); -1 with errno set when none can be made.
int unnamed_temporary_file(const std::string& prefix);

// A plain-words reason for an errno value from creating or writing a file ("no such directory").
std::string file_error_reason(int error_number);

// Writes all of `size` bytes to `fd`, retrying short writes; throws RenderError naming `path`.
void write_all(int fd, const void* data, std::size_t size, const std::string& path);
// Writes all of `size` bytes at `offset` of `fd` (a file being finished in place); throws
// RenderError naming `path`.
void write_at(int fd, const void* data, std::size_t size, uint64_t offset, const std::string& path);

} // namespace stavel::render
