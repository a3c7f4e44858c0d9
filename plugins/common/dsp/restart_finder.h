#pragma once
// Restarts of a ringing note, streamed: a re-pluck at the key still sounding, as a sampler replays
// it at about the same level, changes neither level nor spectrum much, but the waveform stops
// repeating itself. The change over a period holds at most 0.06 for 20 ms at one period, then
// reaches 0.12 within 12 ms, over the gate; over the 10..40 ms after, the level comes back to
// within 6 dB of where it was (a note fading into its release changes too, but fades); and within
// 60 ms the waveform repeats itself again (at most 0.06) at the same period, or half or twice it,
// within 3% (a slide or a new key keeps changing). A restart begins where the change first leaves
// 0.06. No allocation.

#include <cstdint>

#include "frame_ring.h"
#include "note_tracks.h"
#include "recent_events.h"

namespace dsp {

class RestartFinder {
public:
    void reset() { next_ = 0; }

    template <std::size_t N>
    void advance(const NoteTracks& tracks, const FrameRing<float>& change, const FrameRing<uint16_t>& period,
                 RecentEvents<N>& out) {
        while (next_ + ahead_frames <= tracks.newest()) {
            int64_t begin = 0;
            if (restart_at(tracks, change, period, next_, begin)) {
                out.insert({begin, 0.0f, false});
                next_ += skip_frames;
            }
            ++next_;
        }
    }

    static constexpr int ahead_frames = 62, skip_frames = 20;

private:
    static bool restart_at(const NoteTracks& tracks, const FrameRing<float>& change, const FrameRing<uint16_t>& period,
                           int64_t k, int64_t& begin);
    int64_t next_ = 0;
};

} // namespace dsp
