#pragma once
// Whether a candidate start leads to a note, from what the lookahead shows after it: a note over
// the gate within 30 ms, with a pitch (three pitched hops in a row in its first 100 ms, or as much
// of them as the lookahead shows), sounding without a break (never 30 dB under the gate from
// 30 ms to 35 ms, which the end of a note before a rest is), still sounding 35..50 ms on, over the
// gate and within 24 dB of
// the loudest level heard lately or 15 dB of its first peak (a release's string noise leads into
// a fading note). A start with no attack of its own (a change of pitch, a restart) must reach
// within 20 dB of that loudest level, and a restart must still sound 55..65 ms on within 8 dB of
// its first peak (a note fading into its release or a room's tail changes its waveform too). A
// flux attack must also stand out from what sounds around it: within 28 dB of the loudest level
// heard lately, or rising out of quiet (20 dB over the lowest level of the 30 ms before it), or at
// a restart; one at the key already ringing that raises no band (or the pluck band only for a
// moment, a click) and neither the whole nor the body level is a drum, a knock or a click under
// the note unless the note restarts there; and one that raises neither the whole nor the body
// level, after which the level falls 15 dB within 60 ms, is string noise as a note is let go. No
// allocation.

#include <cstdint>

#include "note_tracks.h"

namespace dsp {

struct Candidate {
    int64_t frame = 0;
    bool attack = false;         // must stand out from its neighbours' level
    bool risen = false;          // placed at a rise of the level
    bool restart = false;        // a ringing note's vibration starting afresh
    bool cut = false;            // a ringing note released for a new one at its key
    bool glide_end = false;      // where a glide arrives: kept on its frame (no attack to place it at)
    int64_t explained_until = 0; // a cut: another start from 80 ms before it to here explains it
};

// `restarted`: a ringing note restarts within 15 ms of the candidate; `check_frames`: how far
// after it the pitch is looked for (at most 100 ms).
bool leads_to_note(const NoteTracks& tracks, const Candidate& c, bool restarted, int check_frames);

// Frames after a start over which its level must reach the gate.
inline constexpr int gate_check_ms = 30;

} // namespace dsp
