#pragma once
// Clean stops on SIGINT, SIGTERM and SIGHUP. The handler only notes the signal; the render loops
// and blocking file calls ask for it and throw Interrupted, so the stack unwinds through every
// writer's destructor and no temporary file is left behind. Handlers are installed without
// SA_RESTART, so a call blocked on a FIFO or a pipe returns and sees the note.

#include "render_error.h"

namespace stavel::render {

// Its message names the signal; what was put in place before it came is output_set's to say.
class Interrupted : public RenderError {
public:
    explicit Interrupted(int signal_number);
    int signal_number() const { return signal_; }
    int exit_status() const { return 128 + signal_; } // 130, 143, 129: as shells report it

private:
    int signal_;
};

// Main thread, once, before any work.
void catch_interrupts();
// The signal that asked to stop, or 0; any thread.
int interrupt_signal();
// Throws Interrupted when a stop was asked for; any thread.
void stop_if_interrupted();

} // namespace stavel::render
