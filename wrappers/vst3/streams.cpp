#include "streams.h"

#include <algorithm>

namespace stavel_vst3 {

using namespace vst3;

namespace {
// The interface counts bytes in 32 bits; larger requests go in pieces.
constexpr uint64_t largest_call = 1u << 30;
} // namespace

InputStreamAdapter::InputStreamAdapter(IBStream* stream) : stream_(stream) {
    clap_.ctx = this;
    clap_.read = read;
}

int64_t CLAP_ABI_CALL InputStreamAdapter::read(const clap::InputStream* s, void* buffer, uint64_t size) {
    auto* self = static_cast<InputStreamAdapter*>(s->ctx);
    if (!self->stream_ || !buffer) return -1;
    const auto want = int32(std::min(size, largest_call));
    int32 got = 0;
    if (self->stream_->read(buffer, want, &got) != kResultOk) return -1;
    if (got < 0 || got > want) return -1; // a stream that claims more than it was asked for
    return got;
}

OutputStreamAdapter::OutputStreamAdapter(IBStream* stream) : stream_(stream) {
    clap_.ctx = this;
    clap_.write = write;
}

int64_t CLAP_ABI_CALL OutputStreamAdapter::write(const clap::OutputStream* s, const void* buffer, uint64_t size) {
    auto* self = static_cast<OutputStreamAdapter*>(s->ctx);
    if (!self->stream_ || !buffer) return -1;
    const auto want = int32(std::min(size, largest_call));
    int32 written = 0;
    // The interface's write takes a non-const buffer; it only reads it.
    if (self->stream_->write(const_cast<void*>(buffer), want, &written) != kResultOk) return -1;
    if (written < 0 || written > want) return -1;
    return written;
}

} // namespace stavel_vst3
