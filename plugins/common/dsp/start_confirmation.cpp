#include "start_confirmation.h"

#include <algorithm>
#include <cmath>

namespace dsp {

namespace {

constexpr float noise_under_db = 20.0f; // finger or pick noise this far under the attack it leads into
constexpr int check_ms = 100;           // a start must lead to a pitched note in this time
constexpr int gate_check_ms = 30;       // and over the gate in this time
constexpr int min_pitched_hops = 3;     // in a row,
constexpr float pitch_run_step = 1.0f;  // each within a semitone of the one before
constexpr int local_window_ms = 1500;   // an attack reaches within 28 dB of the loudest of this long
constexpr float local_under_loud_db = 28.0f;
constexpr float unattacked_under_loud_db = 20.0f; // a start with no attack of its own (a pitch change, a restart)
constexpr float out_of_quiet_db = 20.0f;          // unless it rises this far over the lowest level of
constexpr int out_of_quiet_ms = 30;               // this long before it
constexpr int restart_confirms_ms = 15;           // an attack this close to a restart is a new pluck
constexpr int restart_apart_ms = 30;              // another start this close before is the same note,
constexpr int restart_lead_ms = 50;               // and one this close after is a note whose finger noise this is
constexpr int cut_after_start_ms = 80;            // a fall this soon after a start is that note's own decay
constexpr int restart_holds_from_ms = 55, restart_holds_to_ms = 65; // a restarted note still sounds then
constexpr float restart_fade_db = 8.0f;                             // within this of its first peak
constexpr int key_before_from_ms = 40, key_before_to_ms = 10, key_after_from_ms = 25, key_after_to_ms = 50;
constexpr float same_key_within = 0.4f; // semitones
constexpr float no_rise_db = 3.0f;      // of the whole and the body band
constexpr int body_rise_ms = 10;
constexpr int sounds_on_from_ms = 35, sounds_on_to_ms = 50; // the note still sounds this long after it begins,
constexpr float sounds_on_under_loud_db = 24.0f;            // within this of the loudest level lately
constexpr float sounds_on_fall_db = 15.0f;                  // or fallen less than this from its first peak

} // namespace

StartConfirmation::StartConfirmation(int decide_delay, int check_frames)
    : decide_delay_(decide_delay), check_frames_(std::clamp(check_frames, 1, check_ms)) {}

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

namespace {

// The first pitched hop labelled within frames from..to-1, or no_pitch.
float pitch_within(const NoteTracks& tracks, int64_t from, int64_t to) {
    for (int64_t h = tracks.first_hop_from(from); h < tracks.hops && tracks.hop_frame(h) < to; ++h)
        if (tracks.smoothed[h] >= 0.0f) return tracks.smoothed[h];
    return no_pitch;
}

} // namespace

// A flux attack placed at no rise of a band, at the key already ringing, with no rise of the whole
// or body level: a drum or a knock under the note, not a new one (a re-pluck that hardly raises
// the level shows as a restart).
bool StartConfirmation::same_key_unrisen(const NoteTracks& tracks, int64_t s) {
    const float before = pitch_within(tracks, s - key_before_from_ms, s - key_before_to_ms);
    const float after = pitch_within(tracks, s + key_after_from_ms, s + key_after_to_ms);
    if (before < 0.0f || after < 0.0f || std::fabs(before - after) > same_key_within) return false;
    const FrameRing<float>& whole = tracks.levels.whole();
    const FrameRing<float>& body = tracks.levels.body();
    const float whole_rise = loudest(whole, s, s + gate_check_ms) - loudest(whole, s - out_of_quiet_ms, s);
    const float body_rise = loudest(body, s, s + body_rise_ms) - loudest(body, s - out_of_quiet_ms, s);
    return whole_rise < no_rise_db && body_rise < no_rise_db;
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

bool StartConfirmation::leads_to_note(const NoteTracks& tracks, const Candidate& c) const {
    const FrameRing<float>& whole = tracks.levels.whole();
    const int64_t s = c.frame;
    const float early_peak = loudest(whole, s, s + gate_check_ms);
    if (early_peak < tracks.gate) return false;
    const float local_loud = tracks.recent_peaks.loudest(s - local_window_ms, tracks.newest());
    // A note goes on sounding: noise as a note is let go leads into the note's release, which is
    // soon far under what sounds around it.
    const float later = loudest(whole, s + sounds_on_from_ms, s + sounds_on_to_ms);
    if (later < tracks.gate || (later < local_loud - sounds_on_under_loud_db && later < early_peak - sounds_on_fall_db))
        return false;
    // A start with no attack of its own must sound as loud as the music around it: a reverb tail
    // changes pitch and waveform too, far under the notes.
    if (!c.attack && early_peak < local_loud - unattacked_under_loud_db) return false;
    // A re-plucked string rings on at its level; a note fading into its release or a room's tail
    // changes its waveform too, but fades.
    if (c.restart && loudest(whole, s + restart_holds_from_ms, s + restart_holds_to_ms) < early_peak - restart_fade_db)
        return false;
    if (c.attack) {
        const bool near_loud = early_peak >= local_loud - local_under_loud_db;
        const bool out_of_quiet = early_peak - quietest(whole, s - out_of_quiet_ms, s) >= out_of_quiet_db;
        if (!near_loud && !out_of_quiet && !restarted(s)) return false;
        if (!c.risen && !c.cut && same_key_unrisen(tracks, s) && !restarted(s)) return false;
    }
    // A pitch that holds for a few hops in a row: a drum's thump reads a pitch now and then.
    int run = 0, longest = 0;
    float last = no_pitch;
    for (int64_t h = tracks.first_hop_from(s); h < tracks.hops && tracks.hop_frame(h) < s + check_frames_; ++h) {
        const float p = tracks.smoothed[h];
        run = p < 0.0f ? 0 : last >= 0.0f && std::fabs(p - last) <= pitch_run_step ? run + 1 : 1;
        longest = std::max(longest, run);
        last = p;
    }
    return longest >= min_pitched_hops;
}

void StartConfirmation::judge(const NoteTracks& tracks, const Candidate& c) {
    const FrameRing<float>& whole = tracks.levels.whole();
    if ((c.restart || c.cut) && explained(c)) return;
    if (have_kept_ && c.frame - kept_.frame < spacing_ms) {
        const float noise = loudest(whole, kept_.frame, c.frame);
        const float note = loudest(whole, c.frame, c.frame + gate_check_ms);
        if (note - noise < noise_under_db && !(c.risen && !kept_.risen)) return;
    }
    if (!leads_to_note(tracks, c)) return; // a held start stays
    kept_ = c;
    have_kept_ = true;
}

} // namespace dsp
