#include "flux_attacks.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace dsp {

namespace {

constexpr double threshold_ratio = 2.0, threshold_add = 0.2; // dB per bin, over the median
constexpr double flux_lead_ms = 6.0;                         // a flux peak comes this much before the attack
constexpr int follow_ms = 70;                                // a weaker peak this soon after an attack is the same note
constexpr float out_of_quiet_db = 20.0f;                     // unless it rises this far over the lowest level since
constexpr int out_of_quiet_ms = 30;                          // over this long
constexpr int glide_before_ms = 20, glide_after_ms = 5;      // where the pitch glides about a peak
constexpr float glide_step_min = 0.05f, glide_step_max = 1.5f, glide_span = 0.4f; // semitones

} // namespace

FluxAttacks::FluxAttacks(double hop_frames, double centre_lag_frames)
    : hop_frames_(hop_frames), centre_lag_(centre_lag_frames) {
    flux_.size_for(kept_hops, 0.0f);
    completed_.size_for(kept_hops, 0);
}

void FluxAttacks::reset() {
    flux_.fill(0.0f);
    completed_.fill(0);
    hops_ = next_ = 0;
    have_last_ = false;
}

void FluxAttacks::add(float flux, int64_t frame) {
    flux_[hops_] = flux;
    completed_[hops_] = frame;
    ++hops_;
}

float FluxAttacks::peak_between(int64_t from, int64_t to) const {
    float peak = 0.0f;
    for (int64_t h = std::max<int64_t>(0, hops_ - kept_hops + 1); h < hops_; ++h) {
        const double frame = double(completed_[h]) - centre_lag_ + flux_lead_ms;
        if (frame >= double(from) && frame <= double(to)) peak = std::max(peak, flux_[h]);
    }
    return peak;
}

int FluxAttacks::delay() const {
    return int(std::ceil(centre_lag_ + double(ahead_hops) * hop_frames_ + snap_before_ms + 1.0));
}

bool FluxAttacks::peak_at(int64_t h, int64_t& frame) const {
    const float v = flux_[h];
    for (int64_t j = std::max<int64_t>(0, h - peak_half_hops); j <= h + peak_half_hops; ++j)
        if (!(flux_[j] < v || (flux_[j] == v && j >= h))) return false; // the first of equal values
    const int64_t lo = std::max<int64_t>(0, h - behind_hops), hi = h + ahead_hops;
    // The median, not the mean: in a busy line the peaks of the neighbouring notes would raise a
    // mean over the flux between them.
    std::array<float, behind_hops + ahead_hops + 1> around;
    std::size_t n = 0;
    for (int64_t j = lo; j <= hi; ++j) around[n++] = flux_[j];
    std::nth_element(around.begin(), around.begin() + std::ptrdiff_t(n / 2), around.begin() + std::ptrdiff_t(n));
    if (double(v) < threshold_ratio * double(around[n / 2]) + threshold_add) return false;
    // Between hops: the vertex of the parabola through the peak and its neighbours, so that where a
    // peak is placed does not depend on where the hops happen to fall.
    const double before = double(flux_[h - 1]), after = double(flux_[h + 1]), curve = before - 2.0 * double(v) + after;
    const double offset = h > 0 && curve < 0.0 ? std::clamp(0.5 * (before - after) / curve, -0.5, 0.5) : 0.0;
    frame = int64_t(std::lround(double(completed_[h]) - centre_lag_ + offset * hop_frames_ + flux_lead_ms));
    return true;
}

bool FluxAttacks::keeps(const NoteTracks& tracks, FrameEvent a, FrameEvent& out) const {
    if (!a.backed && gliding(tracks, a.frame)) return false;
    if (have_last_ && a.frame - last_.frame < follow_ms && a.strength < last_.strength) {
        const FrameRing<float>& whole = tracks.levels.whole();
        const float quiet = quietest(whole, last_.frame, a.frame);
        const float peak = loudest(whole, a.frame, a.frame + out_of_quiet_ms);
        if (peak - quiet < out_of_quiet_db) return false;
    }
    out = a;
    return true;
}

// Every hop from glide_before_ms before the frame to glide_after_ms after it pitched, each moving
// the same way by glide_step_min..glide_step_max semitones (a leap is a new note), glide_span in all.
bool FluxAttacks::gliding(const NoteTracks& tracks, int64_t frame) {
    int hops = 0;
    float first = 0.0f, last = 0.0f, way = 0.0f;
    for (int64_t h = tracks.first_hop_from(frame - glide_before_ms);
         h < tracks.hops && tracks.hop_frame(h) <= frame + glide_after_ms; ++h, ++hops) {
        const float p = tracks.pitch[h], step = p - last;
        if (p < 0.0f) return false;
        if (hops == 0) first = p;
        else if (std::fabs(step) < glide_step_min || std::fabs(step) > glide_step_max || step * way < 0.0f)
            return false;
        if (hops > 0) way = step;
        last = p;
    }
    return hops >= 3 && std::fabs(last - first) >= glide_span;
}

} // namespace dsp
