#pragma once
// The last stage of the note-start finder: every candidate start must lead to a note over the gate
// within 30 ms, with a pitch (three pitched hops in a row in its first 100 ms, or as much of
// them as the lookahead shows), still sounding 35..50 ms on, over the gate and within 24 dB of the loudest
// level heard lately or 15 dB of its first peak (a release's string noise leads into a fading
// note). A start with no attack of its own (a change of pitch, a restart) must reach within 20 dB
// of that loudest level, and a restart must still sound 55..65 ms on within 8 dB of its first
// peak (a note fading into its release or a room's tail changes its waveform too); a flux attack must also stand out from what sounds around it: within 28 dB of
// the loudest level heard lately, or rising out of quiet (20 dB over the lowest level of the 30 ms
// before it). Starts closer than 40 ms to the one before are dropped, unless the one before led
// only to a sound 20 dB or more under this one (the finger or pick noise of its attack) or was a
// flux attack at no rise of the level while this one is at a rise: then this one replaces it.
// A kept start is held until no later candidate can replace it. No allocation.

#include <cstdint>

#include "note_tracks.h"
#include "recent_events.h"

namespace dsp {

struct Candidate {
    int64_t frame = 0;
    bool attack = false;         // must stand out from its neighbours' level
    bool risen = false;          // placed at a rise of the level
    bool restart = false;        // a ringing note's vibration starting afresh
    bool cut = false;            // a ringing note released for a new one at its key
    int64_t explained_until = 0; // a cut: another start from 80 ms before it to here explains it
};

class StartConfirmation {
public:
    // `decide_delay`: frames after a candidate's frame at which it is judged; a kept start is
    // released `hold_frames` later.
    StartConfirmation(int decide_delay, int check_frames);
    void reset();

    void add(const Candidate& c);
    // A ringing note's vibration starting afresh: an attack there is a new pluck however quiet, and
    // the restart is a note of its own when no other start explains it.
    void add_restart(int64_t frame);
    // Forgets the flux attacks at no rise of the level within frames from..to, not yet released:
    // the spectrum of a slide.
    void drop_glide(int64_t from, int64_t to);

    // Judges the candidates the newest frame allows; a start released goes to `started` (frame).
    template <class Started>
    void advance(const NoteTracks& tracks, Started started) {
        const int64_t newest = tracks.newest();
        while (count_ > 0 && pending_[0].frame + decide_delay_ <= newest) {
            const Candidate c = pending_[0];
            for (std::size_t i = 1; i < count_; ++i) pending_[i - 1] = pending_[i];
            --count_;
            if (have_kept_ && c.frame - kept_.frame >= spacing_ms) release(started);
            judge(tracks, c);
        }
        if (have_kept_ && kept_.frame + decide_delay_ + spacing_ms <= newest) release(started);
    }
    // Candidates before this frame have all been judged and released.
    int64_t settled_until(int64_t newest) const;

    static constexpr int spacing_ms = 40;

private:
    template <class Started>
    void release(Started& started) {
        started(kept_.frame);
        last_released_ = kept_.frame;
        have_kept_ = false;
    }
    void judge(const NoteTracks& tracks, const Candidate& c);
    bool leads_to_note(const NoteTracks& tracks, const Candidate& c) const;
    bool restarted(int64_t frame) const;
    bool explained(const Candidate& c) const;
    static bool same_key_unrisen(const NoteTracks& tracks, int64_t s);

    int decide_delay_, check_frames_;
    static constexpr std::size_t capacity = 32;
    Candidate pending_[capacity];
    std::size_t count_ = 0;
    Candidate kept_;
    bool have_kept_ = false;
    int64_t last_released_ = -1;
    RecentEvents<16> restarts_;
    RecentEvents<32> others_; // every candidate but the restarts, judged or not
};

} // namespace dsp
