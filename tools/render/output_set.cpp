/*
 * Commits a run's outputs as close to all-or-nothing as renames allow, and keeps a process-wide
 * list of what landed. put_in_place() goes through its phases in a fixed order: prepare, interrupt
 * check, placeability check, then place, with brand-new names ahead of replacements. The list is
 * shared by all threads under one mutex, and the same helpers word both that list and the
 * survivors of a failed call.
 */
#include "output_set.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "interrupt.h"
#include "render_error.h"

namespace stavel::render {

namespace {

std::mutex placed_mutex;
std::vector<PlacedFile> placed; // guarded by placed_mutex

void record(const std::vector<PlacedFile>& files) {
    const std::lock_guard<std::mutex> lock(placed_mutex);
    placed.insert(placed.end(), files.begin(), files.end());
}

std::string quoted_list(const std::vector<PlacedFile>& files, bool replaced) {
    std::string text;
    for (const PlacedFile& f : files) {
        if (f.replaced != replaced) continue;
        text += (text.empty() ? "'" : ", '") + f.path + "'";
    }
    return text;
}

std::string summary_of(const std::vector<PlacedFile>& files) {
    const std::string replaced = quoted_list(files, true), created = quoted_list(files, false);
    if (replaced.empty() && created.empty()) return "no file was replaced";
    std::string text;
    if (!replaced.empty()) text = "already replaced: " + replaced;
    if (!created.empty()) text += (text.empty() ? "" : "; ") + std::string("already created: ") + created;
    return text + (replaced.empty() ? "; no file was replaced" : "");
}

} // namespace

void put_in_place(const std::vector<OutputFile*>& outputs) {
    // Devices and pipes first: a FIFO may wait for its reader, and a stop then still replaces nothing.
    for (const bool direct : {true, false})
        for (OutputFile* o : outputs)
            if (o->direct() == direct) o->prepare();
    stop_if_interrupted();
    std::vector<OutputFile*> order;
    for (OutputFile* o : outputs)
        if (!o->direct()) order.push_back(o);
    try {
        for (const OutputFile* o : order) o->check_placeable();
    } catch (const RenderError& e) { throw RenderError(std::string(e.what()) + "; no file was replaced"); }
    // New names first: they can be taken back. Existing files are replaced only after them.
    std::vector<bool> replaces;
    std::stable_partition(order.begin(), order.end(), [](const OutputFile* o) { return !o->replaces_existing(); });
    // Saved index for index with `order` before any place(): once files are in place, asking
    // whether the destination exists no longer tells a new name from a replaced one.
    for (const OutputFile* o : order) replaces.push_back(o->replaces_existing());

    std::vector<PlacedFile> done;
    for (std::size_t i = 0; i < order.size(); ++i) {
        try {
            order[i]->place();
        } catch (const RenderError& e) {
            // With new a and b, then existing c and d, a failure at d (i = 3) unlinks a and b and
            // keeps c, so c alone is recorded and named.
            std::vector<PlacedFile> kept;
            for (std::size_t j = 0; j < i; ++j)
                if (replaces[j]) kept.push_back(done[j]);
                else ::unlink(order[j]->placed_path().c_str()); // a new name: taken back
            record(kept);
            throw RenderError(std::string(e.what()) + "; " + summary_of(kept));
        }
        done.push_back({order[i]->destination(), replaces[i]});
    }
    record(done);
}

// Returns a copy, so that the caller can read it without the lock while other threads go on
// recording.
std::vector<PlacedFile> placed_files() {
    const std::lock_guard<std::mutex> lock(placed_mutex);
    return placed;
}

std::string placed_files_summary() { return summary_of(placed_files()); }

} // namespace stavel::render
