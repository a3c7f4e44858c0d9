#pragma once
// The YIN difference function kept up to date as each decimated sample arrives, so that an
// analysis only finishes sums that are already there instead of doing all its work at once.
//
// Each term (x[a] - x[a + tau])^2 is formed once, when x[a + tau] arrives, and added to a partial
// sum per lag for the piece of the window axis that a lies in. Hop windows start every hop on a
// fixed phase, so their integration spans are whole pieces: a hop's difference function is the
// sum of about a dozen partial sums per lag. Windows that start elsewhere (the analysis an onset
// asks for one span after it) get a full sum of their own, registered when the onset happens and
// filled as their samples come in. Each partial sum runs over a in order; only the sums of the
// pieces are added in another order than a direct sum would use.
//
// Allocation: the constructor only. Audio thread only.

#include <array>
#include <cstdint>
#include <vector>

namespace dsp {

class RunningDifference {
public:
    // `window` N decimated samples, lags 1 .. `longest_lag` + 1, integration N - longest_lag - 1,
    // a hop every `hop` samples.
    RunningDifference(uint32_t window, uint32_t longest_lag, uint32_t hop);

    // Forgets everything: the samples before now count as zeros, the next sample starts a hop.
    void reset();

    // One decimated sample.
    void push(float x);

    // The difference function of the window that ends with the latest sample, which must end a
    // hop (a multiple of `hop` samples pushed since construction or reset): out[tau] for
    // tau = 1 .. longest_lag + 1.
    void hop_differences(float* out) const;

    // Starts a full sum for the window that begins with the next sample pushed (an onset whose
    // analysis comes one window later). Without a free slot nothing is kept and the analysis
    // falls back to a direct sum.
    void start_window();
    // The difference function of a started window that ends with the latest sample, if there is
    // one; its slot is then free again.
    bool take_window(float* out);
    // Drops the started windows (their analyses will not happen).
    void forget_windows();

private:
    static constexpr uint32_t window_slots = 4;

    float* piece_sums(uint64_t chunk, bool head) {
        return sums_.data() + ((chunk % chunks_) * 2 + (head ? 0 : 1)) * stride_;
    }
    const float* piece_sums(uint64_t chunk, bool head) const {
        return sums_.data() + ((chunk % chunks_) * 2 + (head ? 0 : 1)) * stride_;
    }

    uint32_t window_, lags_, integration_, hop_;
    uint32_t head_length_;  // integration % hop: the start of a chunk that a window ends on
    uint32_t full_chunks_;  // integration / hop
    uint64_t chunks_;       // chunks kept in the ring of partial sums
    uint32_t stride_;       // floats per piece (lags + 1, padded)
    uint32_t history_;      // samples kept for the lags

    // Newest sample first, written twice so that x[s - tau] = reversed_[newest_ + tau] for every
    // lag without a wrap.
    std::vector<float> reversed_;
    uint32_t newest_ = 0;
    // Index of the next sample. Starts high enough that every a the sums reach is positive, and at
    // a multiple of the hop, so that a window ending on a hop starts a chunk.
    uint64_t next_ = 0;
    uint64_t first_ = 0;

    // Partial sums: per chunk of `hop` values of a, a head piece (its first head_length_ values)
    // and a tail piece (the rest), each indexed by lag.
    std::vector<float> sums_;

    struct Window {
        bool used = false;
        uint64_t first; // index of its first sample
        std::vector<float> sums;
    };
    std::array<Window, window_slots> windows_;
};

} // namespace dsp
