#pragma once
// LEARN and the history of the last 32 parts over the gate, with the runs of parts under it
// between them, and the spreads of loudness before and after levelling. Audio thread only; the
// history is a fixed ring, nothing allocates.

#include <array>
#include <cstdint>
#include <limits>

#include "core/part_gain.h"
#include "core/snapshot.h"

namespace stavel {

class PartStats {
public:
    // Spreads use at most this many of the newest parts above the gate.
    static constexpr uint32_t spread_parts = 16;

    void arm_learn() { learn_armed_ = true; }

    // At every part close, after its gain is decided toward `target_lufs`. Only a part over the
    // gate can be learned or takes a place in the history; one below it leaves LEARN armed for
    // the next and joins the run of quiet parts before the next part over the gate.
    void on_part_closed(float loudness_lufs, const GainDecision& decision, float target_lufs, PartPlace place = {});

    // reset: empties the history and disarms LEARN; the learned value and count survive, so a
    // host reset does not look like a new LEARN to the editor.
    void clear_history();

    // Fills part_count, history, spreads and the learn fields of `out`.
    void fill(Snapshot& out) const;

private:
    bool learn_armed_ = false;
    float learned_lufs_ = std::numeric_limits<float>::quiet_NaN();
    uint32_t learn_count_ = 0;

    std::array<PartRecord, history_capacity> ring_{};
    uint32_t head_ = 0; // the slot the next record goes to
    uint32_t count_ = 0;
    QuietRun quiet_since_{};      // the parts under the gate since the newest in the ring
    uint32_t parts_numbered_ = 0; // parts over the gate since the start or the last reset
};

// Population standard deviation of `n` values, NaN for fewer than two.
float population_spread(const double* values, uint32_t n);

} // namespace stavel
