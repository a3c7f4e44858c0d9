#pragma once
// Onset gate on the pre-filtered bass: a peak envelope with exponential release, opening above the
// gate level and closing only after `hold` samples below the gate level minus 6 dB (the hysteresis).
// Levels between the two neither open, close nor count down the hold.
//
// The level tests are made on the linear envelope against thresholds worked out once per gate
// level, so that no sample needs a logarithm; the thresholds are the exact float boundaries of
// 20*log10(max(envelope, 1e-9)) > gate_db and 20*log10(max(envelope, 1e-9)) < gate_db - 6, so the
// decisions are the same as comparing levels in dB. Audio thread only; no allocation.

#include <cmath>
#include <cstdint>

namespace dsp {

class OnsetGate {
public:
    enum class Change : uint8_t { None, Opened, Closed };

    // `release`: envelope factor per sample; `hold_samples`: samples below the lower level that
    // are tolerated before closing (the gate closes on the one after them); `gate_db`: level.
    OnsetGate(float release, uint64_t hold_samples, float gate_db);

    // Works out the thresholds for a gate level in dBFS (a few log10 calls; skipped when unchanged).
    void set_level(float gate_db);

    // Envelope, hold counter and open flag back to zero; the level stays.
    void reset() {
        envelope_ = 0.0f;
        hold_ = 0;
        open_ = false;
    }

    Change process(float y) {
        const float magnitude = std::fabs(y);
        envelope_ = magnitude > envelope_ ? magnitude : envelope_ * release_;
        if (envelope_ >= open_at_) {
            hold_ = hold_samples_;
            if (!open_) {
                open_ = true;
                return Change::Opened;
            }
        } else if (envelope_ < close_below_ && open_) {
            if (hold_ > 0) {
                --hold_;
            } else {
                open_ = false;
                return Change::Closed;
            }
        }
        return Change::None;
    }

    bool is_open() const { return open_; }
    float envelope() const { return envelope_; }
    // Lowest envelope that counts as above the gate level (NaN: nothing does).
    float open_threshold() const { return open_at_; }
    // Envelopes below this count as below the lower level (NaN: none do).
    float close_threshold() const { return close_below_; }

private:
    float release_;
    uint64_t hold_samples_;
    float gate_db_;
    float open_at_;
    float close_below_;
    float envelope_ = 0.0f;
    uint64_t hold_ = 0;
    bool open_ = false;
};

} // namespace dsp
