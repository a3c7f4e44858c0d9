#pragma once
// A host's stream over bytes in memory, for saved states, with the faults a host's stream may
// have: reads that deliver a few bytes at a time, reads and writes that fail from some position
// on, writes that take fewer bytes than offered, seeks that fail.

#include <algorithm>
#include <cstring>
#include <vector>

#include "vst3/abi/base.h"
#include "host_object.h"

namespace stavel::fuzz {

struct StreamFaults {
    vst3::int32 step = 0;       // at most this many bytes per read or write (0: no limit)
    vst3::int64 fail_from = -1; // reads and writes reaching past this position fail (-1: never)
    bool seeks_fail = false;
};

class HostStream final : public vst3::IBStream {
public:
    explicit HostStream(std::vector<vst3::uint8> bytes = {}, StreamFaults faults = {})
        : bytes_(std::move(bytes)), faults_(faults) {}

    const std::vector<vst3::uint8>& bytes() const { return bytes_; }
    bool balanced() const { return refs_.balanced(); }

    vst3::tresult VST3_CALL queryInterface(const vst3::TUID iid, void** obj) override {
        return answer_query(iid, obj, refs_, {{vst3::FUnknown_iid, this}, {vst3::IBStream_iid, this}});
    }
    vst3::uint32 VST3_CALL addRef() override { return refs_.add(); }
    vst3::uint32 VST3_CALL release() override { return refs_.drop(); }

    vst3::tresult VST3_CALL read(void* buffer, vst3::int32 num_bytes, vst3::int32* num_bytes_read) override {
        if (num_bytes_read) *num_bytes_read = 0;
        if (num_bytes < 0 || (!buffer && num_bytes > 0)) return vst3::kInvalidArgument;
        const vst3::int64 available = std::max<vst3::int64>(0, vst3::int64(bytes_.size()) - position_);
        bool failed = false;
        const vst3::int32 n = allowed(std::min<vst3::int64>(num_bytes, available), failed);
        if (n > 0) std::memcpy(buffer, bytes_.data() + position_, std::size_t(n));
        position_ += n;
        if (num_bytes_read) *num_bytes_read = n;
        return failed ? vst3::kResultFalse : vst3::kResultOk;
    }

    vst3::tresult VST3_CALL write(void* buffer, vst3::int32 num_bytes, vst3::int32* num_bytes_written) override {
        if (num_bytes_written) *num_bytes_written = 0;
        if (num_bytes < 0 || (!buffer && num_bytes > 0)) return vst3::kInvalidArgument;
        bool failed = false;
        const vst3::int32 n = allowed(num_bytes, failed);
        if (n > 0) {
            if (bytes_.size() < std::size_t(position_ + n)) bytes_.resize(std::size_t(position_ + n));
            std::memcpy(bytes_.data() + position_, buffer, std::size_t(n));
        }
        position_ += n;
        if (num_bytes_written) *num_bytes_written = n;
        return failed ? vst3::kResultFalse : vst3::kResultOk;
    }

    vst3::tresult VST3_CALL seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result) override {
        if (faults_.seeks_fail) return vst3::kResultFalse;
        vst3::int64 base = 0;
        switch (mode) {
        case kIBSeekSet: base = 0; break;
        case kIBSeekCur: base = position_; break;
        case kIBSeekEnd: base = vst3::int64(bytes_.size()); break;
        default: return vst3::kInvalidArgument;
        }
        // No stream is longer than 2^31 bytes here: a seek past that is refused as a real
        // stream refuses one past its end's reach.
        if (pos < -base || pos > (vst3::int64(1) << 31) - base) return vst3::kInvalidArgument;
        position_ = base + pos;
        if (result) *result = position_;
        return vst3::kResultOk;
    }

    vst3::tresult VST3_CALL tell(vst3::int64* pos) override {
        if (!pos) return vst3::kInvalidArgument;
        *pos = position_;
        return vst3::kResultOk;
    }

private:
    // How much of a transfer of `wanted` bytes at the current position goes through.
    vst3::int32 allowed(vst3::int64 wanted, bool& failed) const {
        vst3::int64 n = wanted;
        if (faults_.step > 0) n = std::min<vst3::int64>(n, faults_.step);
        if (faults_.fail_from >= 0 && position_ + n > faults_.fail_from) {
            n = std::max<vst3::int64>(0, faults_.fail_from - position_);
            failed = true;
        }
        return vst3::int32(n);
    }

    HostRefs refs_;
    std::vector<vst3::uint8> bytes_;
    StreamFaults faults_;
    vst3::int64 position_ = 0;
};

} // namespace stavel::fuzz
