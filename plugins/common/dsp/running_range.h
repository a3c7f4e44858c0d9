#pragma once
// The noise floor and the loud level of a level track as running estimates: its 5th and 97th
// percentiles over the last seconds (a histogram of 0.5 dB bins that forgets with a time
// constant), in place of the percentiles of a whole recording. No allocation after construction.

#include <array>
#include <cstdint>

namespace dsp {

class RunningRange {
public:
    // `memory_frames`: the time constant of the forgetting, in frames.
    explicit RunningRange(float memory_frames = 8000.0f);

    void reset();
    void add(float level_db);

    // The estimates as of the last `update()`; -120 dB before any level was added.
    float floor() const { return floor_; }
    float loud() const { return loud_; }
    // Recomputes the percentiles (a pass over the bins: call it every few frames).
    void update();

private:
    static constexpr float lowest_db = -120.0f, bin_db = 0.5f;
    static constexpr int bins = 300; // -120..+30 dB
    std::array<float, bins> weight_{};
    float increment_ = 1.0f, total_ = 0.0f, growth_;
    float floor_ = lowest_db, loud_ = lowest_db;
};

} // namespace dsp
