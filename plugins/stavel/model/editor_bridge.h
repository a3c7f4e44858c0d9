#pragma once
// What the audio thread and the editor share besides the parameters: engine snapshots going to
// the editor, and the LEARN request coming back. One per instance, shared by the instance and
// the editor object.

#include <atomic>

#include "core/snapshot.h"
#include "model/snapshot_ring.h"

namespace stavel {

struct EditorBridge {
    SnapshotRing<Snapshot> snapshot_ring;
    // Set by the editor (release), exchanged with false by the audio thread once per block
    // (acquire): any number of presses between two blocks arm LEARN once.
    std::atomic<bool> learn_request{false};
};

} // namespace stavel
