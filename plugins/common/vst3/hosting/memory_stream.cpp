/*
 * Reads and writes a byte vector at one shared position, which both advance by the bytes actually
 * moved. Both ask allowance() first, so the configured limits apply to them alike. A short
 * transfer still returns kResultOk, so callers must go by the reported count.
 */
#include "hosting/memory_stream.h"

#include <algorithm>
#include <cstring>

namespace vst3::hosting {

MemoryStream::MemoryStream(std::vector<uint8_t> bytes, StreamLimits limits)
    : bytes_(std::move(bytes)), limits_(limits) {}

// With max_bytes_per_call 4 and fail_from 10, asking for 16 at position 8 gives min(16, 4) = 4,
// then min(4, 10 - 8) = 2. The next call, at position 10, gets -1. A request for 0 bytes doesn't
// fail even there.
int64 MemoryStream::allowance(int32 wanted) const {
    if (wanted > 0 && position_ >= limits_.fail_from) return -1;
    const int64 allowed = std::min<int64>(wanted, limits_.max_bytes_per_call);
    return std::min(allowed, std::max<int64>(limits_.fail_from - position_, 0));
}

tresult VST3_CALL MemoryStream::read(void* buffer, int32 num_bytes, int32* num_bytes_read) {
    ++calls_;
    if (num_bytes_read) *num_bytes_read = 0;
    if (num_bytes < 0 || (num_bytes > 0 && !buffer)) return kInvalidArgument;
    const int64 allowed = allowance(num_bytes);
    if (allowed < 0) return kResultFalse;
    // A seek may have gone past the end, which would make the difference negative; it counts as
    // nothing left, and the read succeeds with 0 bytes.
    const int64 available = std::max<int64>(int64(bytes_.size()) - position_, 0);
    const int64 n = std::min(allowed, available);
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, std::size_t(n));
    position_ += n;
    if (num_bytes_read) *num_bytes_read = int32(n);
    return kResultOk;
}

tresult VST3_CALL MemoryStream::write(void* buffer, int32 num_bytes, int32* num_bytes_written) {
    ++calls_;
    if (num_bytes_written) *num_bytes_written = 0;
    if (num_bytes < 0 || (num_bytes > 0 && !buffer)) return kInvalidArgument;
    const int64 n = allowance(num_bytes);
    if (n < 0) return kResultFalse;
    // Grows only when the write passes the end; a gap left by a seek is filled with zeros.
    if (position_ + n > int64(bytes_.size())) bytes_.resize(std::size_t(position_ + n));
    if (n > 0) std::memcpy(bytes_.data() + position_, buffer, std::size_t(n));
    position_ += n;
    if (num_bytes_written) *num_bytes_written = int32(n);
    return kResultOk;
}

tresult VST3_CALL MemoryStream::seek(int64 pos, int32 mode, int64* result) {
    int64 base = 0;
    switch (mode) {
    case kIBSeekSet: base = 0; break;
    case kIBSeekCur: base = position_; break;
    case kIBSeekEnd: base = int64(bytes_.size()); break;
    default: return kInvalidArgument;
    }
    // Rejected before position_ changes; a target past the end is accepted.
    if (base + pos < 0) return kInvalidArgument;
    position_ = base + pos;
    if (result) *result = position_;
    return kResultOk;
}

tresult VST3_CALL MemoryStream::tell(int64* pos) {
    if (!pos) return kInvalidArgument;
    *pos = position_;
    return kResultOk;
}

} // namespace vst3::hosting
