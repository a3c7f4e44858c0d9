#pragma once
// The host's process context as the framework's CLAP transport. Values that are not finite or
// that no song reaches are treated as absent, never cast. [audio-thread]

#include "abi/events.h"
#include "vst3/abi/process_context.h"

namespace stavel_vst3 {

// `setup_rate` stands in for a context whose own sample rate is unusable.
clap::TransportEvent transport_from(const vst3::ProcessContext& context, double setup_rate);
// The same transport `frames` later, for a piece of a block that starts there.
void advance_transport(clap::TransportEvent& transport, uint32_t frames, double sample_rate);

} // namespace stavel_vst3
