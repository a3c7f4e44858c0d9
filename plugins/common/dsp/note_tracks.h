#pragma once
// What the stages of the note-start finder share: the level envelopes, the gated pitch track (one
// value per 5 ms hop), the gate and the loudest level heard lately, all kept in fixed rings.

#include <algorithm>
#include <cstdint>

#include "frame_ring.h"
#include "level_db.h"
#include "level_tracks.h"
#include "pitch_hops.h"

namespace dsp {

// The loudest level over the last frames, kept per block of frames so that a look over seconds
// costs one value per block.
class BlockPeaks {
public:
    static constexpr int block = 32;
    void size_for(uint64_t frames) {
        peaks_.size_for(frames / block + 2, silence_db);
        span_ = int64_t(frames / block);
    }
    void reset() { peaks_.fill(silence_db); }
    void add(int64_t frame, float level) {
        float& peak = peaks_[frame / block];
        peak = frame % block == 0 ? level : std::max(peak, level);
    }
    // The loudest of the blocks holding frames from..to (from clamped to what is kept).
    float loudest(int64_t from, int64_t to) const {
        float peak = silence_db;
        for (int64_t b = std::max({from / block, to / block - span_, int64_t(0)}); b <= to / block; ++b)
            peak = std::max(peak, peaks_[b]);
        return peak;
    }

private:
    FrameRing<float> peaks_;
    int64_t span_ = 0;
};

// The highest and lowest of a level track over frames from..to-1 (-120 and +120 dB over none).
inline float loudest(const FrameRing<float>& level, int64_t from, int64_t to) {
    float peak = silence_db;
    for (int64_t k = from; k < to; ++k) peak = std::max(peak, level[k]);
    return peak;
}
inline float quietest(const FrameRing<float>& level, int64_t from, int64_t to) {
    float low = -silence_db;
    for (int64_t k = from; k < to; ++k) low = std::min(low, level[k]);
    return low;
}

struct NoteTracks {
    LevelTracks levels;
    FrameRing<float> pitch;    // per hop: a fractional MIDI key, or no_pitch (none, or under the gate)
    FrameRing<float> smoothed; // per hop: the median of three of `pitch`
    int64_t hops = 0;          // hops estimated
    int hop_lag = 0;           // frames from a hop's label back from the frame that completed it
    BlockPeaks recent_peaks;   // of the whole band
    float gate = 0.0f;         // dB; no note is heard under it
    float pluck_least = 0.0f, body_least = 0.0f, whole_least = 0.0f; // a band's rise must reach this

    int64_t newest() const { return levels.frames() - 1; }
    // Hop h was estimated on frame (h + 1) x 5 - 1 and is labelled hop_lag frames before it.
    int64_t hop_frame(int64_t h) const { return (h + 1) * pitch_hop_frames - 1 - hop_lag; }
    // The first hop labelled at or after a frame.
    int64_t first_hop_from(int64_t frame) const {
        const int64_t h = (frame + hop_lag + 1 + pitch_hop_frames - 1) / pitch_hop_frames - 1;
        return std::max<int64_t>(h, 0);
    }
};

} // namespace dsp
