#pragma once
// Measures of found notes against known ones: precision and recall of the starts (each true start
// matches at most one found start within the tolerance, nearest first), and the spread of the
// notes' levels over their first 100 ms.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace stavel::test {

struct OnsetScore {
    std::size_t truth = 0, found = 0, matched = 0;
    std::size_t key_right = 0; // matched notes whose key is within a semitone
    double precision() const { return found ? double(matched) / double(found) : 1.0; }
    double recall() const { return truth ? double(matched) / double(truth) : 1.0; }
    double f_measure() const {
        const double p = precision(), r = recall();
        return p + r > 0 ? 2 * p * r / (p + r) : 0.0;
    }
    OnsetScore& operator+=(const OnsetScore& o) {
        truth += o.truth;
        found += o.found;
        matched += o.matched;
        key_right += o.key_right;
        return *this;
    }
};

struct KeyedStart {
    uint64_t frame;
    int key;
};

// Both lists in time order.
inline OnsetScore score_onsets(const std::vector<KeyedStart>& truth, const std::vector<KeyedStart>& found,
                               uint64_t tolerance_frames) {
    OnsetScore s;
    s.truth = truth.size();
    s.found = found.size();
    std::vector<bool> used(found.size(), false);
    std::size_t from = 0;
    for (const KeyedStart& t : truth) {
        while (from < found.size() && found[from].frame + tolerance_frames < t.frame) ++from;
        std::size_t best = found.size();
        for (std::size_t i = from; i < found.size() && found[i].frame <= t.frame + tolerance_frames; ++i) {
            if (used[i]) continue;
            const auto distance = [&](std::size_t k) { return std::llabs(int64_t(found[k].frame) - int64_t(t.frame)); };
            if (best == found.size() || distance(i) < distance(best)) best = i;
        }
        if (best == found.size()) continue;
        used[best] = true;
        ++s.matched;
        s.key_right += std::abs(found[best].key - t.key) <= 1;
    }
    return s;
}

// Population standard deviation, in dB, of the RMS level of each note's first 100 ms (all
// channels) in an interleaved signal; notes closer than 100 ms to the end are left out.
inline double first_100ms_spread_db(const std::vector<float>& interleaved, uint32_t channels, uint32_t sample_rate,
                                    const std::vector<uint64_t>& starts) {
    const auto length = uint64_t(0.1 * sample_rate);
    const uint64_t frames = interleaved.size() / channels;
    double n = 0, sum = 0, sq = 0;
    for (uint64_t s : starts) {
        if (s + length > frames) continue;
        double energy = 0;
        for (uint64_t i = s * channels; i < (s + length) * channels; ++i)
            energy += double(interleaved[i]) * double(interleaved[i]);
        const double db = 10.0 * std::log10(energy / double(length * channels) + 1e-20);
        n += 1;
        sum += db;
        sq += db * db;
    }
    if (n < 2) return 0.0;
    const double mean = sum / n;
    return std::sqrt(std::max(sq / n - mean * mean, 0.0));
}

} // namespace stavel::test
