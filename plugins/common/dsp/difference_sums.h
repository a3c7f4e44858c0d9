#pragma once
// The YIN difference function of the analysis windows, summed as the decimated samples arrive
// instead of all at once when a window is analysed.
//
// A hop window (the last N samples when the hop counter wraps) starts on a chunk boundary: the
// samples are cut into chunks of one hop, and each chunk into a head of W mod H samples and a
// tail of the rest. For every head and tail the sums over its own samples, lag by lag, are taken
// thirty-two lags at a time as soon as the later samples of those lags have arrived. A window's
// difference is then the sum of its first W / H chunks and the head of the next: the same terms
// as the direct sum over the window, in another order (equal within float rounding).
//
// An onset window (the N samples from a given sample on) is summed whole, thirty-two lags at a time
// as they become complete, in the order of the direct sum, so it is exact.
//
// While no hop window can be analysed (the tracker idle) the chunks are not summed; a chunk a hop
// window needs that was left unsummed is summed when the window is read, with the same sums.
//
// Allocation: the constructor only. Audio thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dsp {

class DifferenceSums {
public:
    // `window`: N; `lags`: the lags summed, 1..lags (L + 1); `hop`: H, also the chunk length. The
    // integration length is W = window - lags.
    DifferenceSums(uint32_t window, uint32_t lags, uint32_t hop);

    // Back to an all-zero history: as if zeros had arrived for ever. Forgets the onset windows.
    void reset();

    // One decimated sample; sums whatever it completes (the chunks only while summing).
    void push(float x);

    // Whether the chunks are summed as the samples arrive (on after construction and reset).
    // Switched on, it sums the chunks from the previous one on; older ones wait until a window
    // reads them.
    void set_summing(bool on) {
        if (on && !summing_) leave_older_chunks();
        summing_ = on;
    }

    // Samples pushed since reset.
    uint64_t count() const { return count_; }

    // A hop window ends on the newest sample: true when `count()` is a whole number of hops.
    // out[i] = d(first_lag + i) of the window made of the last N samples. Sums the window's
    // chunks that were left unsummed.
    void hop_window_difference(uint32_t first_lag, uint32_t lag_count, float* out);

    // Starts summing the onset window whose first sample will be the `start`-th pushed (counted
    // from 0 at reset). False when all onset slots are taken (that window is then summed directly).
    bool watch_onset_window(uint64_t start);
    // The sums of the window made of the last N samples, when that window was watched and is
    // complete; null otherwise. The slot is released either way.
    const float* take_onset_window();
    // Forgets the onset windows being summed (their events were dropped).
    void forget_onset_windows();

    // Lags summed per step: a step of one head, tail or onset window costs lag_step x its length.
    static constexpr uint32_t lag_step = 32;
    // The chunks take their steps every this many samples (the onset windows on every sample).
    static constexpr uint32_t step_interval = 8;

private:
    // Sums over samples start .. start + length - 1 for lags 1 .. done, the next lags to come.
    struct Run {
        int64_t start = 0;
        uint32_t length = 0;
        uint32_t done = 0;
        uint64_t next = 0;     // the count at which the next step can be taken
        float* sums = nullptr; // sums[tau], tau = 1 .. lags
    };

    // Takes the steps the samples pushed so far allow; cheap when none is due.
    void advance(Run& run) {
        if (count_ >= run.next) step(run);
    }
    void step(Run& run);
    void schedule(Run& run);
    void leave_older_chunks();
    void find_window_chunks();
    void start_chunk(int64_t start, Run& head, Run& tail);
    const float* history_at(int64_t index) const;
    uint32_t chunk_slot(int64_t chunk) const;
    int64_t chunk_of(int64_t index) const;

    uint32_t window_, lags_, hop_, integration_;
    uint32_t head_length_;   // W mod H
    uint32_t window_chunks_; // W / H whole chunks in a window
    int64_t phase_;          // chunk boundaries lie at phase + k x hop
    uint32_t stride_;        // floats per sums row: lags + 1, and room to read 16 lags past the last

    // Mirrored history: sample i at i mod size and again at that + size, so any run of up to
    // `size` samples is contiguous.
    std::vector<float> history_;
    uint32_t history_size_;

    uint32_t chunk_slots_;
    std::vector<Run> heads_, tails_;
    std::vector<float*> wholes_;            // per chunk: head + tail, formed once its sums are complete
    std::vector<const float*> window_rows_; // the rows a hop window adds: its whole chunks, the next head
    std::vector<uint8_t> whole_ready_;
    static constexpr uint32_t onset_slots = 4;
    Run onsets_[onset_slots];
    bool onset_busy_[onset_slots] = {};
    std::vector<float> storage_;

    uint64_t count_ = 0;
    uint32_t write_ = 0;        // history position of the next sample
    uint32_t chunk_offset_ = 0; // position of the next sample within its chunk
    uint32_t newest_chunk_ = 0; // slot of the chunk the newest sample belongs to
    uint32_t busy_chunks_;      // chunks that can still be summing: the newest and those before
    bool summing_ = true;
    // Slots of the first chunk and of the closing head of the hop window ending at a count.
    uint64_t window_slots_for_ = UINT64_MAX;
    uint32_t first_slot_ = 0, last_slot_ = 0;
};

} // namespace dsp
