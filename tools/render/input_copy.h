#pragma once
// Inputs that can be read only once: standard input ("-"), a FIFO, a pipe such as <(cat in.wav),
// a socket or a character device. The renderer may read its input more than once (the notes
// first, then the levelling) and libsndfile seeks, so such an input is copied once into an
// unnamed temporary file in TMPDIR, gone when the process ends however it ends, and read from
// there: every mode works the same whatever the input is.

#include <string>

namespace stavel::render {

// "-", a FIFO, a socket or a character device other than the memory devices (/dev/zero).
bool reads_only_once(const std::string& path);

class InputCopy {
public:
    // Copies `path` when reads_only_once; else only names it. Throws RenderError (Interrupted on
    // a signal, also while a FIFO waits for its writer).
    explicit InputCopy(const std::string& path);
    ~InputCopy();
    InputCopy(const InputCopy&) = delete;
    InputCopy& operator=(const InputCopy&) = delete;

    // The file to open, as often as needed: the input itself or its copy (/proc/self/fd/N).
    const std::string& path() const { return readable_; }
    // The input for messages: "standard input" or the path as given.
    const std::string& name() const { return name_; }

private:
    int fd_ = -1;
    std::string readable_, name_;
};

// Everything `source` gives until its end, in a new unnamed temporary file in TMPDIR; returns
// that file's descriptor at offset 0. `name` is the source in messages.
int copy_into_unnamed_file(int source, const std::string& name);

} // namespace stavel::render
