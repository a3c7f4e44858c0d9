#pragma once
// The last stage of the note-start finder: the candidates of every stage, judged in time order
// once the lookahead shows what follows each (note_evidence). A restart or a cut that another
// start explains is that note's. Starts closer than 40 ms to the one before are dropped, unless
// the one before led only to a sound 20 dB or more under this one (the finger or pick noise of its
// attack) or was a flux attack at no rise of the level while this one is at a rise: then this one
// replaces it. A kept start is held until no later candidate can replace it. No allocation.

#include <cstdint>

#include "note_evidence.h"
#include "note_tracks.h"
#include "recent_events.h"

namespace dsp {

class StartConfirmation {
public:
    // `decide_delay`: frames after a candidate's frame at which it is judged (a kept start is
    // released 40 ms later); `check_frames`: how far after a start its pitch is looked for.
    StartConfirmation(int decide_delay, int check_frames);
    void reset();

    void add(const Candidate& c);
    // A ringing note's vibration starting afresh: an attack there is a new pluck however quiet, and
    // the restart is a note of its own when no other start explains it.
    void add_restart(int64_t frame);
    // Forgets the flux attacks at no rise of the level within frames from..to, not yet released:
    // the spectrum of a slide.
    void drop_glide(int64_t from, int64_t to);

    // Judges the candidates the newest frame allows; a start released goes to `started` (Candidate).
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
        started(kept_);
        last_released_ = kept_.frame;
        have_kept_ = false;
    }
    void judge(const NoteTracks& tracks, const Candidate& c);
    bool restarted(int64_t frame) const;
    bool explained(const Candidate& c) const;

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
