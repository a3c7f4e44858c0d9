#pragma once
// The loudness of the written file at each part start, measured as the engine measures its
// input: the same "Measure from" high-pass and BS.1770 K-weighting, over its first 100 ms in 10 ms
// blocks, cut short where the next part begins. The filters start at rest on the DC level the
// part carries into the file, the input's level under the engine's part start times the gain
// the part is written with, so a DC offset adds no loudness here either. (The written file's
// own level before the part would not do: the 5 ms gain ramp into the part moves it.) So a part's
// "out" is what the file holds (output trim, bypass and clipping included), not its target.
// Parts at notes the plug-in finds in the audio are measured by the engine with filters that run
// on without a break, from the input's kept energies; with `unbroken_filters` the file is
// measured so too.
// Runs on the thread that produces the output; allocates nothing after construction.

#include <cstdint>
#include <vector>

#include "core/leveller.h"
#include "core/measure_filters.h"
#include "core/part_meter.h"
#include "render_job.h"

namespace stavel::render {

class OutputMeter {
public:
    // `trim_linear`: the output trim; `bypassed`: the file is the delayed input, no gain applied.
    OutputMeter(float sample_rate_hz, uint32_t channels, float measure_from_hz, const EngineLengths& lengths,
                float trim_linear, bool bypassed, bool unbroken_filters = false);

    // The next `frames` frames of the written file, from channel buffers at `offset`. `parts`
    // holds every part that starts at or before the last of these frames (the engine closes a
    // part before its first frame leaves the lookahead); their loudness_out is filled in.
    void add(const std::vector<std::vector<float>>& channels, uint64_t offset, uint64_t frames,
             std::vector<PartRow>& parts);
    // After the last frame: the part still measuring hears silence, as the engine did.
    void finish(std::vector<PartRow>& parts);

private:
    void start(const PartRow& part);
    void close(std::vector<PartRow>& parts);
    // `n` frames (at most `stretch`, at most what the part still needs) through the filters and
    // into the part measured while there is one, closing it when it is full.
    void measure(const StereoFrame* tap, uint32_t n, std::vector<PartRow>& parts);

    static constexpr uint64_t stretch = 256; // frames weighed at a time

    uint32_t channels_;
    uint64_t measure_frames_;
    float trim_linear_;
    bool bypassed_;
    bool unbroken_;
    MeasureHighpass highpass_;
    KWeighting k_weighting_;
    PartMeter meter_;
    uint64_t frame_ = 0;        // index of the next frame of the file
    std::size_t next_part_ = 0; // the next part to start
    std::size_t measuring_ = 0; // the part in the meter, when active
};

} // namespace stavel::render
