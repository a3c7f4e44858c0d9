#pragma once
// A host's IBStream seen as the framework's CLAP streams, so that a VST 3 project holds exactly
// the bytes the .clap saves. A stream's failures and short reads are passed on as they are; the
// framework's state code loops and checks.

#include "abi/state.h"
#include "vst3/abi/base.h"

namespace stavel_vst3 {

class InputStreamAdapter {
public:
    explicit InputStreamAdapter(vst3::IBStream* stream);
    const clap::InputStream* get() const { return &clap_; }

private:
    static int64_t CLAP_ABI_CALL read(const clap::InputStream* s, void* buffer, uint64_t size);
    vst3::IBStream* stream_;
    clap::InputStream clap_{};
};

class OutputStreamAdapter {
public:
    explicit OutputStreamAdapter(vst3::IBStream* stream);
    const clap::OutputStream* get() const { return &clap_; }

private:
    static int64_t CLAP_ABI_CALL write(const clap::OutputStream* s, const void* buffer, uint64_t size);
    vst3::IBStream* stream_;
    clap::OutputStream clap_{};
};

} // namespace stavel_vst3
