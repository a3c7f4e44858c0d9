#include "start_confirmation.h"

#include <algorithm>

namespace dsp {

namespace {
constexpr float noise_under_db = 20.0f; // finger or pick noise this far under the attack it leads into
constexpr int restart_confirms_ms = 15; // an attack this close to a restart is a new pluck
constexpr int restart_apart_ms = 30;    // another start this close before is the same note,
constexpr int restart_lead_ms = 50;     // and one this close after is a note whose finger noise this is
constexpr int cut_after_start_ms = 80;  // a fall this soon after a start is that note's own decay
} // namespace

StartConfirmation::StartConfirmation(int decide_delay, int check_frames)
    : decide_delay_(decide_delay), check_frames_(std::max(check_frames, 1)) {}

void StartConfirmation::reset() {
    count_ = 0;
    have_kept_ = false;
    last_released_ = -1;
    restarts_.clear();
    others_.clear();
}

void StartConfirmation::add_restart(int64_t frame) {
    restarts_.insert({frame, 0.0f, false});
    restarts_.drop_before(frame - 1000);
    add({frame, false, false, true});
}

bool StartConfirmation::restarted(int64_t frame) const {
    return restarts_.nearest(frame, frame - restart_confirms_ms, frame + restart_confirms_ms) != nullptr;
}

// Whether another start (a flux attack or a change of pitch) accounts for a restart or a cut.
bool StartConfirmation::explained(const Candidate& c) const {
    if (c.restart) return others_.nearest(c.frame, c.frame - restart_apart_ms, c.frame + restart_lead_ms) != nullptr;
    return others_.nearest(c.frame, c.frame - cut_after_start_ms, c.explained_until) != nullptr;
}

void StartConfirmation::add(const Candidate& c) {
    if (c.frame <= last_released_) return; // too late to be told
    if (!c.restart && !c.cut) {
        others_.insert({c.frame, 0.0f, false});
        others_.drop_before(c.frame - 1000);
    }
    if (count_ == capacity) return; // a burst of candidates: the latest are not judged
    std::size_t i = count_++;
    for (; i > 0 && pending_[i - 1].frame > c.frame; --i) pending_[i] = pending_[i - 1];
    pending_[i] = c;
}

void StartConfirmation::drop_glide(int64_t from, int64_t to) {
    const auto glide = [&](const Candidate& c) { return c.attack && !c.risen && c.frame >= from && c.frame <= to; };
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count_; ++i)
        if (!glide(pending_[i])) pending_[kept++] = pending_[i];
    count_ = kept;
    if (have_kept_ && glide(kept_)) have_kept_ = false;
}

int64_t StartConfirmation::settled_until(int64_t newest) const {
    int64_t until = newest - decide_delay_ - spacing_ms;
    if (have_kept_) until = std::min(until, kept_.frame);
    if (count_ > 0) until = std::min(until, pending_[0].frame);
    return std::max<int64_t>(until, last_released_ + 1);
}

void StartConfirmation::judge(const NoteTracks& tracks, const Candidate& c) {
    const FrameRing<float>& whole = tracks.levels.whole();
    if ((c.restart || c.cut) && explained(c)) return;
    if (have_kept_ && c.frame - kept_.frame < spacing_ms) {
        const float noise = loudest(whole, kept_.frame, c.frame);
        const float note = loudest(whole, c.frame, c.frame + gate_check_ms);
        if (note - noise < noise_under_db && !(c.risen && !kept_.risen)) return;
    }
    if (!leads_to_note(tracks, c, restarted(c.frame), check_frames_)) return; // a held start stays
    kept_ = c;
    have_kept_ = true;
}

} // namespace dsp
