#pragma once
// Loudness of one part over its first measure length (100 ms): K-weighted energy gathered in ten
// blocks of B samples (10 ms), blocks more than 20 dB under the loudest left out.
// Audio thread only; the blocks are a fixed array, nothing allocates.

#include <algorithm>
#include <array>
#include <cstdint>

namespace stavel {

class PartMeter {
public:
    static constexpr uint32_t block_count = 10;

    PartMeter(uint64_t measure_frames, uint64_t block_frames)
        : measure_frames_(measure_frames), block_frames_(block_frames) {}

    // Starts a new part on frame `start_frame`: blocks and measured count zeroed.
    void start(uint64_t start_frame) {
        active_ = true;
        start_frame_ = start_frame;
        measured_ = 0;
        block_ = 0;
        in_block_ = 0;
        blocks_ = {};
    }

    // Stops the part without a loudness (reset).
    void clear() {
        active_ = false;
        start_frame_ = 0;
        measured_ = 0;
        block_ = 0;
        in_block_ = 0;
        blocks_ = {};
    }

    // Adds one frame's weighted energy to the active part; true when the measure length is in
    // and the part is due to close. Samples past the tenth block go into the tenth.
    bool add(double energy) {
        // block_ == min(measured_ / B, 9), kept by counting instead of dividing every frame.
        blocks_[block_].sum += energy;
        blocks_[block_].count += 1;
        measured_ += 1;
        if (++in_block_ == block_frames_) {
            in_block_ = 0;
            if (block_ < block_count - 1) block_ += 1;
        }
        return measured_ >= measure_frames_;
    }

    // `add` for consecutive frames while the part is active: returns how many energies were taken,
    // all `n` or fewer when the measure length was reached on the last one taken (`full()`: the
    // part is due to close). Each block's sum runs in a register, in the same order.
    uint32_t add_run(const double* energy, uint32_t n) {
        uint32_t i = 0;
        while (i < n && measured_ < measure_frames_) {
            // The last block takes every sample past it.
            const uint64_t block_room = block_ < block_count - 1 ? block_frames_ - in_block_ : UINT64_MAX;
            const uint64_t room = std::min(block_room, measure_frames_ - measured_);
            const auto m = static_cast<uint32_t>(std::min<uint64_t>(room, n - i));
            double sum = blocks_[block_].sum;
            for (uint32_t k = 0; k < m; ++k) sum += energy[i + k];
            blocks_[block_].sum = sum;
            count_in(m);
            i += m;
        }
        return i;
    }
    bool full() const { return measured_ >= measure_frames_; }

    // Frames the active part still takes into its current block (the last block: up to the
    // measure length).
    uint64_t block_room() const {
        const uint64_t to_measure = measure_frames_ - measured_;
        return block_ < block_count - 1 ? std::min(block_frames_ - in_block_, to_measure) : to_measure;
    }
    // `count` frames (at most block_room()) whose energies sum to `sum`, as add_run of them gives
    // but for the order of the sum.
    void add_sum(double sum, uint64_t count) {
        blocks_[block_].sum += sum;
        count_in(count);
    }

    // Ends the part and returns its loudness in LUFS from the blocks it filled.
    float close();

    bool active() const { return active_; }
    uint64_t start_frame() const { return start_frame_; }
    uint64_t measured() const { return measured_; }

private:
    // `n` frames whose energy the current block has taken: counted, and the next block begun
    // when this one is full (the last block takes every frame past it).
    void count_in(uint64_t n) {
        blocks_[block_].count += n;
        measured_ += n;
        in_block_ += n;
        if (in_block_ >= block_frames_) {
            in_block_ -= block_frames_;
            if (block_ < block_count - 1) block_ += 1;
        }
    }

    struct Block {
        double sum = 0.0;
        uint64_t count = 0;
    };

    uint64_t measure_frames_;
    uint64_t block_frames_;
    bool active_ = false;
    uint64_t start_frame_ = 0;
    uint64_t measured_ = 0;
    uint32_t block_ = 0;    // block the next sample goes to
    uint64_t in_block_ = 0; // samples in the current block, 0..B-1
    std::array<Block, block_count> blocks_{};
};

} // namespace stavel
