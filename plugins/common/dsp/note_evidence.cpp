#include "note_evidence.h"

#include <algorithm>
#include <cmath>

namespace dsp {

namespace {

constexpr int check_ms = 100;          // a start must lead to a pitched note in this time
constexpr int min_pitched_hops = 3;    // in a row,
constexpr float pitch_run_step = 1.0f; // each within a semitone of the one before
constexpr int local_window_ms = 1500;  // an attack reaches within 28 dB of the loudest of this long
constexpr float local_under_loud_db = 28.0f;
constexpr float unattacked_under_loud_db = 20.0f; // a start with no attack of its own (a pitch change, a restart)
constexpr int slid_from_ms = 60, slid_to_ms = 30; // the note slid from, before the glide arrived
constexpr float slid_fade_db = 4.0f;              // the slide's end within this of it
constexpr float out_of_quiet_db = 20.0f;          // unless it rises this far over the lowest level of
constexpr int out_of_quiet_ms = 30;               // this long before it
constexpr int restart_holds_from_ms = 55, restart_holds_to_ms = 65; // a restarted note still sounds then
constexpr float restart_fade_db = 8.0f;                             // within this of its first peak
constexpr int key_before_from_ms = 40, key_before_to_ms = 10, key_after_from_ms = 25, key_after_to_ms = 50;
constexpr float same_key_within = 0.4f; // semitones
constexpr float no_rise_db = 3.0f;      // of the whole and the body band
constexpr int body_rise_ms = 10;
constexpr int sounds_on_from_ms = 35, sounds_on_to_ms = 50; // the note still sounds this long after it begins,
constexpr float sounds_on_under_loud_db = 24.0f;            // within this of the loudest level lately
constexpr float sounds_on_fall_db = 15.0f;                  // or fallen less than this from its first peak
constexpr float silence_under_gate_db = 30.0f;          // without a break: nothing this far under the gate in between
constexpr int released_at_ms = 55, released_to_ms = 65; // string noise as a note is let go: by then
constexpr float released_fall_db = 15.0f;               // the level has fallen this far from its peak,
constexpr float noise_only_rise_db = 1.0f;              // and neither the whole nor the body band rose
constexpr int click_gone_from_ms = 5, click_gone_to_ms = 15; // a click: by then the pluck band is back
constexpr float click_back_db = 3.0f;                        // within this of its level before

// The first pitched hop labelled within frames from..to-1, or no_pitch.
float pitch_within(const NoteTracks& tracks, int64_t from, int64_t to) {
    for (int64_t h = tracks.first_hop_from(from); h < tracks.hops && tracks.hop_frame(h) < to; ++h)
        if (tracks.smoothed[h] >= 0.0f) return tracks.smoothed[h];
    return no_pitch;
}

// A flux attack placed at no rise of a band, at the key already ringing, with no rise of the whole
// or body level: a drum or a knock under the note, not a new one (a re-pluck that hardly raises
// the level shows as a restart).
bool same_key_unrisen(const NoteTracks& tracks, int64_t s, float rise_db) {
    const float before = pitch_within(tracks, s - key_before_from_ms, s - key_before_to_ms);
    const float after = pitch_within(tracks, s + key_after_from_ms, s + key_after_to_ms);
    if (before < 0.0f || after < 0.0f || std::fabs(before - after) > same_key_within) return false;
    const FrameRing<float>& whole = tracks.levels.whole();
    const FrameRing<float>& body = tracks.levels.body();
    const float whole_rise = loudest(whole, s, s + gate_check_ms) - loudest(whole, s - out_of_quiet_ms, s);
    const float body_rise = loudest(body, s, s + body_rise_ms) - loudest(body, s - out_of_quiet_ms, s);
    return whole_rise < rise_db && body_rise < rise_db;
}

// Noise over the pluck band as a note is let go: the whole and body levels do not rise with it, and
// the note fades away under it.
bool released_noise(const NoteTracks& tracks, int64_t s, float early_peak) {
    const FrameRing<float>& whole = tracks.levels.whole();
    const FrameRing<float>& body = tracks.levels.body();
    if (loudest(whole, s + released_at_ms, s + released_to_ms) >= early_peak - released_fall_db) return false;
    const float whole_rise = early_peak - loudest(whole, s - out_of_quiet_ms, s);
    const float body_rise = loudest(body, s, s + body_rise_ms) - loudest(body, s - out_of_quiet_ms, s);
    return whole_rise < noise_only_rise_db && body_rise < noise_only_rise_db;
}

// A click (a dropped sample, a knock): the pluck band leaps for a moment and is back at its level
// within a few ms.
bool click(const NoteTracks& tracks, int64_t s) {
    const FrameRing<float>& pluck = tracks.levels.pluck();
    const float pluck_before = loudest(pluck, s - out_of_quiet_ms, s);
    return loudest(pluck, s + click_gone_from_ms, s + click_gone_to_ms) < pluck_before + click_back_db;
}

} // namespace

bool leads_to_note(const NoteTracks& tracks, const Candidate& c, bool restarted, int check_frames) {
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
    // ... without a break: a start whose sound stops before then was the end of a note, and what
    // sounds on is the next one.
    if (quietest(whole, s + gate_check_ms, s + sounds_on_from_ms) < tracks.gate - silence_under_gate_db) return false;
    // A start with no attack of its own must sound as loud as the music around it: a reverb tail
    // changes pitch and waveform too, far under the notes.
    // The end of a slide is as loud as the note slid from, however quiet that was: it must not
    // have faded into it (a tail), and stands within an attack's reach of the music around it.
    const bool slid_on = c.glide_end && early_peak >= loudest(whole, s - slid_from_ms, s - slid_to_ms) - slid_fade_db;
    const float unattacked_reach_db = slid_on ? local_under_loud_db : unattacked_under_loud_db;
    if (!c.attack && early_peak < local_loud - unattacked_reach_db) return false;
    // A re-plucked string rings on at its level; a note fading into its release or a room's tail
    // changes its waveform too, but fades.
    if (c.restart && loudest(whole, s + restart_holds_from_ms, s + restart_holds_to_ms) < early_peak - restart_fade_db)
        return false;
    if (c.attack && released_noise(tracks, s, early_peak)) return false;
    if (c.attack) {
        const bool near_loud = early_peak >= local_loud - local_under_loud_db;
        const bool out_of_quiet = early_peak - quietest(whole, s - out_of_quiet_ms, s) >= out_of_quiet_db;
        if (!near_loud && !out_of_quiet && !restarted) return false;
        // At the ringing key with no rise of the whole or body level: a drum or a knock under the
        // note, or a click, not a new one.
        if (!c.cut && !restarted &&
            (c.risen ? click(tracks, s) && same_key_unrisen(tracks, s, noise_only_rise_db)
                     : same_key_unrisen(tracks, s, no_rise_db)))
            return false;
    }
    // A pitch that holds for a few hops in a row: a drum's thump reads a pitch now and then.
    int run = 0, longest = 0;
    float last = no_pitch;
    for (int64_t h = tracks.first_hop_from(s);
         h < tracks.hops && tracks.hop_frame(h) < s + std::min(check_frames, check_ms); ++h) {
        const float p = tracks.smoothed[h];
        run = p < 0.0f ? 0 : last >= 0.0f && std::fabs(p - last) <= pitch_run_step ? run + 1 : 1;
        longest = std::max(longest, run);
        last = p;
    }
    return longest >= min_pitched_hops;
}

} // namespace dsp
