#pragma once
// A stream over bytes in memory, for saved states. A test can make it deliver at most a few bytes
// per read or write (as some hosts' streams do), or fail every call past a given position.

#include <cstdint>
#include <limits>
#include <vector>

#include "hosting/host_object.h"

namespace vst3::hosting {

struct StreamLimits {
    int32 max_bytes_per_call = std::numeric_limits<int32>::max();
    int64 fail_from = std::numeric_limits<int64>::max(); // a read or write reaching here fails
};

class MemoryStream final : public HostObject<IBStream> {
public:
    explicit MemoryStream(std::vector<uint8_t> bytes = {}, StreamLimits limits = {});

    tresult VST3_CALL read(void* buffer, int32 num_bytes, int32* num_bytes_read) override;
    tresult VST3_CALL write(void* buffer, int32 num_bytes, int32* num_bytes_written) override;
    tresult VST3_CALL seek(int64 pos, int32 mode, int64* result) override;
    tresult VST3_CALL tell(int64* pos) override;

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    int64 position() const { return position_; }
    int calls() const { return calls_; } // reads and writes so far

private:
    // How many bytes a call asking for `wanted` may move, or -1 when it fails.
    int64 allowance(int32 wanted) const;

    std::vector<uint8_t> bytes_;
    StreamLimits limits_;
    int64 position_ = 0;
    int calls_ = 0;
};

} // namespace vst3::hosting
