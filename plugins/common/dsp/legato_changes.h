#pragma once
// Legato changes of note, streamed from the pitch track: the median-smoothed track is cut into
// runs that stay within half a semitone for at least 30 ms (a run under 60 ms whose pitch drifts
// by 0.4 semitone is part of a slide, not a note). A run at another note after the run before it
// is a change, judged once the new run has lasted 60 ms (or ended): where it begins, whether the
// pitch slid there, and whether it is only the estimator's octave error. A run the pitch glided
// into (moving steadily one way, a semitone or more) is a change too where no run before it is
// one: in a fast line the note slid from may be too short for a run of its own. No allocation.

#include <cstdint>

#include "note_tracks.h"

namespace dsp {

// A change of note found in the pitch track.
struct PitchChange {
    int64_t settled;                      // frame where the new run has settled (a plucked note's pitch settles late)
    int64_t begun;                        // frame where the new note begins
    bool glided = false;                  // the pitch glided between the notes: flux there with no rise is the slide
    bool slide_end = false;               // `begun` is where the glide arrived, to the frame
    int64_t glide_from = 0, glide_to = 0; // frames of that glide's flux
    int64_t explained_from = 0;           // an attack from here on is this note's own (before: the note slid from)
};

class LegatoChanges {
public:
    void reset();

    // Follows the runs through every hop whose smoothed pitch is final; `changed(PitchChange)` for
    // each change found.
    template <class Changed>
    void advance(const NoteTracks& tracks, Changed changed) {
        PitchChange change;
        while (next_hop_ + 2 < tracks.hops)
            if (step(tracks, change)) changed(change);
    }

    // The most frames a change's start lies before the newest frame when it is found.
    int delay(const NoteTracks& tracks) const;

private:
    struct Run {
        int64_t first = 0, last = 0;
        double sum = 0.0;
        int count = 0;
        bool judged = false;
        float mean() const { return float(sum / count); }
        int64_t span() const { return last - first + 1; }
    };
    // Takes the next hop; true when it completes a change.
    bool step(const NoteTracks& tracks, PitchChange& change);
    bool close(const NoteTracks& tracks, PitchChange& change);
    bool judge(const NoteTracks& tracks, const Run& before, const Run& after, PitchChange& change) const;
    bool glided_into(const NoteTracks& tracks, const Run& after, PitchChange& change) const;
    static int64_t arrival(const NoteTracks& tracks, const Run& run, float mean);
    static int64_t arrived_frame(const NoteTracks& tracks, int64_t arrive, float mean, float span);
    static bool fits(const Run& run, float p);
    static float settled_mean(const NoteTracks& tracks, const Run& run);

    Run current_, previous_;
    bool in_run_ = false, have_previous_ = false;
    int64_t next_hop_ = 0;
};

} // namespace dsp
