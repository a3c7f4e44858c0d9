#pragma once
// What the audio thread and the editor share besides the parameters: engine snapshots going to
// the editor, and the LEARN request coming back. One per instance, shared by the instance and
// the editor object.

#include <atomic>

#include "core/snapshot.h"
#include "model/snapshot_ring.h"

namespace stavel {

// The latency the plug-in last reported to the host, with the sample rate it was counted at.
// Aligned to its size so std::atomic stores it with one instruction on every compiler (no libatomic).
struct alignas(8) ReportedLatency {
    uint32_t samples = 0;
    float sample_rate = 0.0f; // 0 until the first activation
};

struct EditorBridge {
    SnapshotRing<Snapshot> snapshot_ring;
    // Stored by each successful activation (main thread), read by the editor: snapshots only
    // carry the latency once audio has run, while the host shows it from the activation on.
    std::atomic<ReportedLatency> reported_latency{ReportedLatency{}};
    static_assert(std::atomic<ReportedLatency>::is_always_lock_free);
    // Set by the editor (release), exchanged with false by the audio thread once per block
    // (acquire): any number of presses between two blocks arm LEARN once.
    std::atomic<bool> learn_request{false};
};

} // namespace stavel
