#include "dsp/running_difference.h"

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
#define DSP_RUNNING_SSE2 1
#include <emmintrin.h>
#else
#define DSP_RUNNING_SSE2 0
#endif

namespace dsp {
namespace {

// sums[i] += (lagged[i] - x)^2 for i < n.
inline void add_squared_differences(float* sums, const float* lagged, float x, uint32_t n) {
    uint32_t i = 0;
#if DSP_RUNNING_SSE2
    const __m128 xv = _mm_set1_ps(x);
    for (; i + 4 <= n; i += 4) {
        const __m128 d = _mm_sub_ps(_mm_loadu_ps(lagged + i), xv);
        _mm_storeu_ps(sums + i, _mm_add_ps(_mm_loadu_ps(sums + i), _mm_mul_ps(d, d)));
    }
#endif
    for (; i < n; ++i) {
        const float d = lagged[i] - x;
        sums[i] += d * d;
    }
}

// out[i] += in[i] for i < n.
inline void add_to(float* out, const float* in, uint32_t n) {
    uint32_t i = 0;
#if DSP_RUNNING_SSE2
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(out + i, _mm_add_ps(_mm_loadu_ps(out + i), _mm_loadu_ps(in + i)));
#endif
    for (; i < n; ++i) out[i] += in[i];
}

} // namespace

RunningDifference::RunningDifference(uint32_t window, uint32_t longest_lag, uint32_t hop)
    : window_(window),
      lags_(longest_lag + 1),
      integration_(window - longest_lag - 1),
      hop_(hop),
      head_length_(integration_ % hop),
      full_chunks_(integration_ / hop),
      // A hop window's chunks stay needed until the hop that ends it, `window` samples after the
      // chunk began; two more cover the chunk being filled.
      chunks_(window / hop + 2),
      stride_((lags_ + 1 + 3) / 4 * 4),
      history_(lags_ + 1),
      reversed_(2 * static_cast<std::size_t>(history_), 0.0f),
      sums_(static_cast<std::size_t>(chunks_) * 2 * stride_, 0.0f) {
    for (Window& w : windows_) w.sums.assign(stride_, 0.0f);
    reset();
}

void RunningDifference::reset() {
    std::fill(reversed_.begin(), reversed_.end(), 0.0f);
    std::fill(sums_.begin(), sums_.end(), 0.0f);
    newest_ = 0;
    first_ = static_cast<uint64_t>(hop_) * (window_ / hop_ + 2);
    next_ = first_;
    forget_windows();
}

void RunningDifference::push(float x) {
    const uint64_t s = next_++;
    newest_ = (newest_ == 0 ? history_ : newest_) - 1;
    reversed_[newest_] = x;
    reversed_[newest_ + history_] = x;
    const float* lagged = reversed_.data() + newest_; // lagged[tau] = x[s - tau]

    // The terms this sample completes have a = s - tau for tau = 1 .. lags: walk a downward piece
    // by piece. Chunk c holds a with (a + window) / hop == c; its head piece the first
    // head_length_ of them.
    uint64_t a = s - 1;
    uint64_t chunk = (a + window_) / hop_;
    uint32_t offset = static_cast<uint32_t>((a + window_) % hop_);
    // The newest a begins a piece: its sums start from zero.
    if (offset == 0 && head_length_ > 0) std::fill_n(piece_sums(chunk, true), stride_, 0.0f);
    if (offset == head_length_) std::fill_n(piece_sums(chunk, false), stride_, 0.0f);

    uint32_t tau = 1;
    while (tau <= lags_) {
        const bool head = offset < head_length_;
        const uint32_t in_piece = head ? offset + 1 : offset - head_length_ + 1;
        const uint32_t n = std::min(in_piece, lags_ + 1 - tau);
        add_squared_differences(piece_sums(chunk, head) + tau, lagged + tau, x, n);
        tau += n;
        if (head || head_length_ == 0) {
            chunk -= 1;
            offset = hop_ - 1;
        } else {
            offset = head_length_ - 1;
        }
    }

    // Started windows: the terms whose a lies in their integration span.
    for (Window& w : windows_) {
        if (!w.used) continue;
        if (s >= w.first + window_) { // complete one sample ago and not taken: no analysis came
            w.used = false;
            continue;
        }
        if (s <= w.first) continue;
        // a = s - tau within [first, first + integration)
        const uint64_t lo = s >= w.first + integration_ ? s - (w.first + integration_) + 1 : 1;
        const uint64_t hi = std::min<uint64_t>(s - w.first, lags_);
        if (lo > hi) continue;
        add_squared_differences(w.sums.data() + lo, lagged + lo, x, static_cast<uint32_t>(hi - lo + 1));
    }
}

void RunningDifference::hop_differences(float* out) const {
    // The window ends with sample next_ - 1; its integration starts at next_ - window_, which is
    // the first a of chunk next_ / hop_.
    const uint64_t first_chunk = next_ / hop_;
    std::fill_n(out, lags_ + 1, 0.0f);
    for (uint32_t c = 0; c < full_chunks_; ++c) {
        add_to(out + 1, piece_sums(first_chunk + c, true) + 1, lags_);
        add_to(out + 1, piece_sums(first_chunk + c, false) + 1, lags_);
    }
    if (head_length_ > 0) add_to(out + 1, piece_sums(first_chunk + full_chunks_, true) + 1, lags_);
}

void RunningDifference::start_window() {
    for (Window& w : windows_) {
        if (w.used) continue;
        w.used = true;
        w.first = next_;
        std::fill(w.sums.begin(), w.sums.end(), 0.0f);
        return;
    }
}

bool RunningDifference::take_window(float* out) {
    for (Window& w : windows_) {
        if (!w.used || w.first + window_ != next_) continue;
        std::copy_n(w.sums.data() + 1, lags_, out + 1);
        w.used = false;
        return true;
    }
    return false;
}

void RunningDifference::forget_windows() {
    for (Window& w : windows_) w.used = false;
}

} // namespace dsp
