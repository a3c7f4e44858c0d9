#pragma once
// Puts all the outputs of one run in place together, only once every one is ready, and keeps a
// record of every file the process has put in place, so that a stop or a failure can say exactly
// what was replaced.
//
// The order: every output is prepared (devices and pipes get their copy, the temporaries are
// flushed and closed); then every destination's folder and temporary is checked; then the new
// names are created and the existing files replaced last. A rename that fails all the same
// undoes the new names already made; the files already replaced stay replaced and are named in
// the error. A file with other hard links is replaced by writing into it, among the replaced
// ones: a write that fails midway says its content may be cut short.

#include <string>
#include <vector>

#include "output_file.h"

namespace stavel::render {

// Throws RenderError (or Interrupted, before any rename): nothing was put in place unless the
// message says so.
void put_in_place(const std::vector<OutputFile*>& outputs);

struct PlacedFile {
    std::string path; // as the user typed it
    bool replaced;    // an existing file was replaced (else the name is new)
};

// Every file put in place so far, by any thread, in order.
std::vector<PlacedFile> placed_files();

// "no file was replaced" or what was: "'a.wav' was replaced; 'b.wav' was created".
std::string placed_files_summary();

} // namespace stavel::render
