#pragma once
// A fixed ring of per-frame values addressed by absolute frame number: the last `capacity` frames
// written are kept. Allocates only when sized.

#include <bit>
#include <cstdint>
#include <vector>

namespace dsp {

template <class T>
class FrameRing {
public:
    // Keeps at least `frames` frames (rounded up to a power of two), all `fill` to begin with.
    void size_for(uint64_t frames, T fill) {
        values_.assign(std::bit_ceil(frames < 2 ? uint64_t(2) : frames), fill);
        mask_ = values_.size() - 1;
    }
    void fill(T value) {
        for (T& v : values_) v = value;
    }
    T& operator[](int64_t frame) { return values_[uint64_t(frame) & mask_]; }
    const T& operator[](int64_t frame) const { return values_[uint64_t(frame) & mask_]; }
    uint64_t capacity() const { return values_.size(); }
    T* data() { return values_.data(); }

private:
    std::vector<T> values_;
    uint64_t mask_ = 0;
};

} // namespace dsp
