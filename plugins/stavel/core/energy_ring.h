#pragma once
// The weighted energy of every recent input frame, kept long enough that a part found up to the
// lookahead after its first frame can still be measured from that frame. Allocation: the
// constructor only.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace stavel {

class EnergyRing {
public:
    // Holds at least `frames` frames.
    explicit EnergyRing(uint64_t frames) : energy_(round_up_to_power_of_two(frames), 0.0), mask_(energy_.size() - 1) {}

    void clear() { std::fill(energy_.begin(), energy_.end(), 0.0); }

    // The energies of frames first .. first + n - 1.
    void write(uint64_t first, const double* energy, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) energy_[(first + i) & mask_] = energy[i];
    }

    // Frames from .. to - 1 (at most `capacity()` back from the newest written) in order, as one
    // or two contiguous stretches: take(pointer, count).
    template <class Take>
    void read(uint64_t from, uint64_t to, Take&& take) const {
        while (from < to) {
            const uint64_t at = from & mask_;
            const uint64_t n = std::min<uint64_t>(to - from, energy_.size() - at);
            take(energy_.data() + at, static_cast<uint32_t>(n));
            from += n;
        }
    }

    // The sum of the energies of frames from .. to - 1, in four running sums (so that thousands of
    // frames cost a part's close little: one chain of additions would be four times as long).
    double sum(uint64_t from, uint64_t to) const {
        double s[4] = {0.0, 0.0, 0.0, 0.0};
        read(from, to, [&s](const double* e, uint32_t n) {
            uint32_t i = 0;
            for (; i + 4 <= n; i += 4) {
                s[0] += e[i];
                s[1] += e[i + 1];
                s[2] += e[i + 2];
                s[3] += e[i + 3];
            }
            for (; i < n; ++i) s[0] += e[i];
        });
        return (s[0] + s[1]) + (s[2] + s[3]);
    }

    uint64_t capacity() const { return energy_.size(); }

private:
    static uint64_t round_up_to_power_of_two(uint64_t n) {
        uint64_t size = 1;
        while (size < n) size <<= 1;
        return size;
    }

    std::vector<double> energy_;
    uint64_t mask_;
};

} // namespace stavel
