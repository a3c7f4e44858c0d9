#include "dsp/onset_gate.h"

#include <algorithm>
#include <limits>

namespace dsp {
namespace {

float level_db(float envelope) { return 20.0f * std::log10(std::max(envelope, 1e-9f)); }

// Smallest non-negative float e for which `holds(e)` is true, for a test that is false below some
// point and true from there on. `guess` is the analytic answer; several neighbouring floats share
// one dB value, so the boundary can sit some ulps away from it. NaN when no such e is found.
template <class Test>
float lowest_where(Test holds, float guess) {
    constexpr int max_steps = 256;
    constexpr float inf = std::numeric_limits<float>::infinity();
    if (holds(0.0f)) return 0.0f;
    float e = (guess >= 0.0f) ? guess : 0.0f; // NaN guess starts at 0
    if (holds(e)) {
        for (int i = 0; i < max_steps && e > 0.0f; ++i) {
            const float below = std::nextafter(e, 0.0f);
            if (!holds(below)) break;
            e = below;
        }
        return e;
    }
    for (int i = 0; i < max_steps && e < inf; ++i) {
        e = std::nextafter(e, inf);
        if (holds(e)) return e;
    }
    return std::numeric_limits<float>::quiet_NaN();
}

} // namespace

OnsetGate::OnsetGate(float release, uint64_t hold_samples, float gate_db)
    : release_(release), hold_samples_(hold_samples),
      gate_db_(std::numeric_limits<float>::quiet_NaN()), // never equal: set_level computes
      open_at_(0.0f), close_below_(0.0f) {
    set_level(gate_db);
}

void OnsetGate::set_level(float gate_db) {
    if (gate_db == gate_db_) return;
    gate_db_ = gate_db;
    const float lower_db = gate_db - 6.0f;
    open_at_ = lowest_where([&](float e) { return level_db(e) > gate_db; }, std::pow(10.0f, gate_db / 20.0f));
    close_below_ = lowest_where([&](float e) { return !(level_db(e) < lower_db); }, std::pow(10.0f, lower_db / 20.0f));
}

} // namespace dsp
