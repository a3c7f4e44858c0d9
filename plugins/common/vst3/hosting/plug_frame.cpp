/*
 * Logs a view's resize requests together with their answers, and hands out the run loop's own
 * interface when a view queries for it.
 */
#include "hosting/plug_frame.h"

namespace vst3::hosting {

PlugFrame::PlugFrame(linux_run_loop::IRunLoop* run_loop)
    : run_loop_(ComPtr<linux_run_loop::IRunLoop>::share(run_loop)) {}

tresult VST3_CALL PlugFrame::queryInterface(const TUID iid, void** obj) {
    if (run_loop_ && obj && same_uid(iid, linux_run_loop::IRunLoop_iid)) {
        // The caller receives a counted reference and has to release it.
        run_loop_->addRef();
        *obj = run_loop_.get();
        return kResultOk;
    }
    return HostObject::queryInterface(iid, obj);
}

tresult VST3_CALL PlugFrame::resizeView(IPlugView* view, ViewRect* new_size) {
    if (!view || !new_size) return kInvalidArgument;
    // Recorded first: a view may ask again from inside its onSize.
    const std::size_t index = requests_.size();
    requests_.push_back({*new_size, kNotImplemented});
    ViewRect size = *new_size;
    const tresult answer = handler_ ? handler_(*view, size) : kResultFalse;
    // Written by index, since a nested request may grow the vector and move its elements.
    requests_[index].answer = answer;
    return answer;
}

} // namespace vst3::hosting
