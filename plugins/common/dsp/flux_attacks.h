#pragma once
// Attacks from the spectral flux, streamed: its peaks (the highest within ±2 hops) that stand 0.2
// dB over twice its median over the 20 hops before to the 10 after. A peak hears a new sound a
// little before it begins: where a level rises from 20 ms before to 12 ms after it the attack is
// placed at the rise, else 6 ms after the peak; with no rise there, a peak where the pitch glides
// is a bend or slide of the sounding note and no attack. A weaker peak within 70 ms after an
// attack is that note developing, unless the level died away in between and rises out of that
// quiet again. No allocation after construction.

#include <cstdint>

#include "frame_ring.h"
#include "note_tracks.h"
#include "recent_events.h"

namespace dsp {

class FluxAttacks {
public:
    // `hop_frames`: 1 ms frames per flux hop; `centre_lag_frames`: how far a hop's window centre
    // lies before the frame that completes it.
    FluxAttacks(double hop_frames, double centre_lag_frames);
    void reset();

    // The flux of the hop completed on frame `frame`.
    void add(float flux, int64_t frame);

    // Decides every peak the hops so far allow; each attack goes to `out`. `rises`: the rises of
    // the level envelopes found so far.
    template <std::size_t N, std::size_t M>
    void advance(const NoteTracks& tracks, const RecentEvents<M>& rises, RecentEvents<N>& out) {
        while (next_ + ahead_hops < hops_) {
            FrameEvent attack;
            if (attack_at(tracks, next_, rises, attack)) {
                out.insert(attack);
                last_ = attack;
                have_last_ = true;
            }
            ++next_;
        }
    }

    // The highest flux of the hops placed within frames from..to (as far back as the hops are kept).
    float peak_between(int64_t from, int64_t to) const;

    // The most frames an attack lies before the newest frame when it is decided.
    int delay() const;

    static constexpr int64_t ahead_hops = 10, behind_hops = 20, peak_half_hops = 2, kept_hops = 64;

private:
    template <std::size_t M>
    bool attack_at(const NoteTracks& tracks, int64_t h, const RecentEvents<M>& rises, FrameEvent& out) {
        const FrameEvent* rise = nullptr;
        int64_t frame = 0;
        if (!peak_at(h, frame)) return false;
        rise = rises.nearest(frame, frame - snap_before_ms, frame + snap_after_ms);
        // A note out of silence begins where its level left the silence, however its attack
        // develops after that (a quiet note's pluck may rise again some ms in).
        for (std::size_t i = 0; i < rises.size(); ++i)
            if (rises[i].frame >= frame - snap_before_ms && rises[i].frame <= frame + snap_after_ms &&
                rises[i].strength >= silence_rise_db && out_of_silence(tracks, rises[i].frame)) {
                rise = &rises[i];
                break;
            }
        FrameEvent a{rise ? rise->frame : frame, flux_[h], rise != nullptr};
        return keeps(tracks, a, out);
    }
    bool peak_at(int64_t h, int64_t& frame) const;
    // A rise out of silence straight into the note (not into the finger noise that opens some
    // sampled notes, far under the note).
    static bool out_of_silence(const NoteTracks& tracks, int64_t frame) {
        const FrameRing<float>& whole = tracks.levels.whole();
        return whole[frame - 1] < tracks.gate &&
               whole[frame + into_note_ms] >= loudest(whole, frame, frame + note_peak_ms) - into_note_db;
    }
    static constexpr int into_note_ms = 3, note_peak_ms = 30;
    static constexpr float silence_rise_db = 20.0f; // out of silence, not out of a noise floor
    static constexpr float into_note_db = 15.0f;
    bool keeps(const NoteTracks& tracks, FrameEvent a, FrameEvent& out) const;
    static bool gliding(const NoteTracks& tracks, int64_t frame);

    static constexpr int snap_before_ms = 20, snap_after_ms = 12;

    double hop_frames_, centre_lag_;
    FrameRing<float> flux_;
    FrameRing<int64_t> completed_; // the frame each hop was completed on
    int64_t hops_ = 0, next_ = 0;
    FrameEvent last_;
    bool have_last_ = false;
};

} // namespace dsp
