#include "dsp/difference_sums.h"

#include <algorithm>

#include "dsp/yin.h"

// GCC and Clang on x86 add the window's rows eight lags to a register where AVX2 is there.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define DSP_SUMS_AVX2 1
#include <immintrin.h>
#else
#define DSP_SUMS_AVX2 0
#endif

namespace dsp {
namespace {

int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

int64_t positive_mod(int64_t a, int64_t b) { return ((a % b) + b) % b; }

} // namespace

DifferenceSums::DifferenceSums(uint32_t window, uint32_t lags, uint32_t hop)
    : window_(window), lags_(lags), hop_(hop), integration_(window - lags), head_length_(integration_ % hop),
      window_chunks_(integration_ / hop), phase_(positive_mod(-static_cast<int64_t>(window), hop)),
      stride_((lags + 1 + 16 + 7) / 8 * 8), history_size_(window + 8), chunk_slots_(window / hop + 3),
      busy_chunks_(std::min(chunk_slots_, (lags + hop - 1) / hop + 2)) {
    history_.assign(2 * static_cast<std::size_t>(history_size_), 0.0f);
    heads_.resize(chunk_slots_);
    tails_.resize(chunk_slots_);
    wholes_.resize(chunk_slots_);
    window_rows_.resize(window_chunks_ + 1);
    whole_ready_.assign(chunk_slots_, 0);
    storage_.assign(static_cast<std::size_t>(stride_) * (3 * chunk_slots_ + onset_slots), 0.0f);
    float* row = storage_.data();
    for (uint32_t s = 0; s < chunk_slots_; ++s) {
        heads_[s].sums = row;
        row += stride_;
        tails_[s].sums = row;
        row += stride_;
        wholes_[s] = row;
        row += stride_;
    }
    for (Run& onset : onsets_) {
        onset.sums = row;
        row += stride_;
    }
    reset();
}

int64_t DifferenceSums::chunk_of(int64_t index) const { return floor_div(index - phase_, hop_); }

uint32_t DifferenceSums::chunk_slot(int64_t chunk) const {
    return static_cast<uint32_t>(positive_mod(chunk, chunk_slots_));
}

const float* DifferenceSums::history_at(int64_t index) const {
    // Counted back from the next write position; runs reach back at most `history_size_` samples.
    const auto back = static_cast<uint64_t>(static_cast<int64_t>(count_) - index);
    const uint64_t at = write_ >= back ? write_ - back : write_ + history_size_ - back;
    return history_.data() + at;
}

void DifferenceSums::start_chunk(int64_t start, Run& head, Run& tail) {
    whole_ready_[static_cast<std::size_t>(&head - heads_.data())] = 0;
    head.start = start;
    head.length = head_length_;
    tail.start = start + head_length_;
    tail.length = hop_ - head_length_;
    for (Run* run : {&head, &tail}) {
        // Lags whose later samples all lie before the first one pushed pair zeros: their sums are 0.
        const int64_t end = run->start + run->length - 1;
        const int64_t all_zero = run->length == 0 ? lags_ : std::clamp<int64_t>(-1 - end, 0, lags_);
        run->done = static_cast<uint32_t>(all_zero);
        std::fill(run->sums, run->sums + stride_, 0.0f);
        schedule(*run);
    }
}

void DifferenceSums::schedule(Run& run) {
    // Lag tau is complete once sample start + length - 1 + tau has arrived, that is once the count
    // exceeds that index; a step waits for lag_step lags, the last one for what is left.
    const uint32_t upto = std::min(run.done + lag_step, lags_);
    const int64_t due = run.start + run.length + upto;
    run.next = run.done == lags_ ? UINT64_MAX : static_cast<uint64_t>(std::max<int64_t>(due, 0));
}

void DifferenceSums::reset() {
    count_ = 0;
    summing_ = true;
    std::fill(whole_ready_.begin(), whole_ready_.end(), 0);
    window_slots_for_ = UINT64_MAX; // the counts start again
    write_ = 0;
    std::fill(history_.begin(), history_.end(), 0.0f);
    // Every chunk the first windows reach back into begins before the first sample.
    for (uint32_t s = 0; s < chunk_slots_; ++s) {
        for (Run* run : {&heads_[s], &tails_[s]}) {
            run->done = lags_;
            run->next = UINT64_MAX;
        }
    }
    for (int64_t k = chunk_of(-static_cast<int64_t>(window_)); k <= chunk_of(-1); ++k) {
        const uint32_t s = chunk_slot(k);
        start_chunk(phase_ + k * hop_, heads_[s], tails_[s]);
    }
    newest_chunk_ = chunk_slot(chunk_of(-1));
    chunk_offset_ = static_cast<uint32_t>(positive_mod(-phase_, hop_));
    forget_onset_windows();
}

void DifferenceSums::forget_onset_windows() {
    for (bool& busy : onset_busy_) busy = false;
}

void DifferenceSums::step(Run& run) {
    const int64_t newest = static_cast<int64_t>(count_) - 1;
    const int64_t ready = std::clamp<int64_t>(newest - (run.start + run.length - 1), 0, lags_);
    const auto available = static_cast<uint32_t>(ready);
    while (run.done < available && (available - run.done >= lag_step || available == lags_)) {
        const uint32_t n = std::min(lag_step, available - run.done);
        yin_difference(history_at(run.start), run.length, run.done + 1, n, run.sums + run.done + 1);
        run.done += n;
    }
    schedule(run);
}

void DifferenceSums::push(float x) {
    history_[write_] = x;
    history_[write_ + history_size_] = x;
    if (++write_ == history_size_) write_ = 0;
    if (chunk_offset_ == 0) {
        if (++newest_chunk_ == chunk_slots_) newest_chunk_ = 0;
        start_chunk(static_cast<int64_t>(count_), heads_[newest_chunk_], tails_[newest_chunk_]);
    }
    if (++chunk_offset_ == hop_) chunk_offset_ = 0;
    ++count_;

    // The newest chunks, the only ones still summing, every few samples: fewer visits for the
    // same sums. A window sums the lags of its last chunk that wait when it is read.
    if (summing_ && count_ % step_interval == 0) {
        uint32_t s = newest_chunk_;
        for (uint32_t k = 0; k < busy_chunks_; ++k) {
            advance(heads_[s]);
            advance(tails_[s]);
            s = s == 0 ? chunk_slots_ - 1 : s - 1;
        }
    }
    for (uint32_t i = 0; i < onset_slots; ++i)
        if (onset_busy_[i]) advance(onsets_[i]);
}

void DifferenceSums::leave_older_chunks() {
    // Chunks before the previous one, not summed meanwhile, would all be summed on the next
    // sample at once; a window that needs one sums it when it is read instead.
    uint32_t s = newest_chunk_;
    for (uint32_t k = 0; k < busy_chunks_; ++k) {
        if (k >= 2) heads_[s].next = tails_[s].next = UINT64_MAX;
        s = s == 0 ? chunk_slots_ - 1 : s - 1;
    }
}

void DifferenceSums::find_window_chunks() {
    // The window's first chunk, worked out once per window (integer division is slow).
    const int64_t first_chunk = chunk_of(static_cast<int64_t>(count_) - window_);
    first_slot_ = chunk_slot(first_chunk);
    last_slot_ = chunk_slot(first_chunk + window_chunks_);
    window_slots_for_ = count_;
    // Every lag of the window's chunks has arrived (the window holds them): a chunk left unsummed
    // is summed whole now, in the steps it would have taken.
    uint32_t s = first_slot_;
    for (uint32_t c = 0; c < window_chunks_; ++c) {
        if (heads_[s].done < lags_) step(heads_[s]);
        if (tails_[s].done < lags_) step(tails_[s]);
        s = s + 1 == chunk_slots_ ? 0 : s + 1;
    }
    if (heads_[last_slot_].done < lags_) step(heads_[last_slot_]);
    // Each whole chunk's head + tail once, for the dozen windows that hold it.
    s = first_slot_;
    for (uint32_t c = 0; c < window_chunks_; ++c) {
        if (!whole_ready_[s]) {
            const float* __restrict head = heads_[s].sums;
            const float* __restrict tail = tails_[s].sums;
            float* __restrict whole = wholes_[s];
            for (uint32_t i = 0; i < stride_; ++i) whole[i] = head[i] + tail[i];
            whole_ready_[s] = true;
        }
        s = s + 1 == chunk_slots_ ? 0 : s + 1;
    }
}

namespace {

// Sixteen lags from `lag` on of the rows added in order, from zero: sum[i] = ((0 + rows[0][lag +
// i]) + rows[1][lag + i]) + ..., four lags to a register.
void add_rows(const float* const* rows, uint32_t row_count, uint32_t lag, float* sum) {
    for (uint32_t i = 0; i < 16; ++i) sum[i] = 0.0f;
    for (uint32_t r = 0; r < row_count; ++r) {
        const float* __restrict row = rows[r] + lag;
        for (uint32_t i = 0; i < 16; ++i) sum[i] += row[i];
    }
}

#if DSP_SUMS_AVX2
// The same sums eight lags to a register.
__attribute__((target("avx2"))) void add_rows_avx2(const float* const* rows, uint32_t row_count, uint32_t lag,
                                                   float* sum) {
    __m256 a = _mm256_setzero_ps(), b = _mm256_setzero_ps();
    for (uint32_t r = 0; r < row_count; ++r) {
        a = _mm256_add_ps(a, _mm256_loadu_ps(rows[r] + lag));
        b = _mm256_add_ps(b, _mm256_loadu_ps(rows[r] + lag + 8));
    }
    _mm256_storeu_ps(sum, a);
    _mm256_storeu_ps(sum + 8, b);
    _mm256_zeroupper();
}
#endif

} // namespace

void DifferenceSums::hop_window_difference(uint32_t first_lag, uint32_t lag_count, float* out) {
    if (window_slots_for_ != count_) find_window_chunks();
    // The whole chunks, each as head + tail, then the head of the next chunk; sixteen lags at a
    // time (the rows hold 16 lags past the last).
    const float** rows = window_rows_.data();
    uint32_t s = first_slot_;
    for (uint32_t c = 0; c < window_chunks_; ++c) {
        rows[c] = wholes_[s];
        s = s + 1 == chunk_slots_ ? 0 : s + 1;
    }
    rows[window_chunks_] = heads_[last_slot_].sums;
    const uint32_t row_count = window_chunks_ + 1;
    for (uint32_t done = 0; done < lag_count; done += 16) {
        float sum[16];
#if DSP_SUMS_AVX2
        if (has_avx2()) add_rows_avx2(rows, row_count, first_lag + done, sum);
        else add_rows(rows, row_count, first_lag + done, sum);
#else
        add_rows(rows, row_count, first_lag + done, sum);
#endif
        const uint32_t n = std::min(16u, lag_count - done);
        std::copy(sum, sum + n, out + done);
    }
}

bool DifferenceSums::watch_onset_window(uint64_t start) {
    const int64_t passed = static_cast<int64_t>(count_) - window_; // windows starting before are gone
    for (uint32_t i = 0; i < onset_slots; ++i) {
        if (onset_busy_[i] && onsets_[i].start >= passed) continue;
        Run& run = onsets_[i];
        run.start = static_cast<int64_t>(start);
        run.length = integration_;
        run.done = 0;
        schedule(run);
        onset_busy_[i] = true;
        return true;
    }
    return false;
}

const float* DifferenceSums::take_onset_window() {
    const int64_t start = static_cast<int64_t>(count_) - window_;
    const float* found = nullptr;
    for (uint32_t i = 0; i < onset_slots; ++i) {
        if (!onset_busy_[i] || onsets_[i].start > start) continue;
        // This window, or one that was never taken (its events were dropped): released.
        if (onsets_[i].start == start && onsets_[i].done == lags_) found = onsets_[i].sums;
        onset_busy_[i] = false;
    }
    return found;
}

} // namespace dsp
