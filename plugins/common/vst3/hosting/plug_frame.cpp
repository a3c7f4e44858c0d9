#include "vst3/hosting/plug_frame.h"

namespace vst3::hosting {

PlugFrame* PlugFrame::create(linux_run_loop::IRunLoop* run_loop) { return new PlugFrame(run_loop); }

PlugFrame::PlugFrame(linux_run_loop::IRunLoop* run_loop) : run_loop_(run_loop) {
    if (run_loop_) run_loop_->addRef();
}

PlugFrame::~PlugFrame() {
    if (run_loop_) run_loop_->release();
}

tresult VST3_CALL PlugFrame::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (same_uid(iid, IPlugFrame_iid) || same_uid(iid, FUnknown_iid)) {
        addRef();
        *obj = static_cast<IPlugFrame*>(this);
        return kResultOk;
    }
    if (run_loop_ && same_uid(iid, linux_run_loop::IRunLoop_iid)) {
        run_loop_->addRef();
        *obj = run_loop_;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 VST3_CALL PlugFrame::addRef() { return ++references_; }

uint32 VST3_CALL PlugFrame::release() {
    const uint32 left = --references_;
    if (left == 0) delete this;
    return left;
}

tresult VST3_CALL PlugFrame::resizeView(IPlugView* view, ViewRect* new_size) {
    if (!view || !new_size) return kInvalidArgument;
    // Recorded first: a view may ask again from inside its onSize.
    const std::size_t index = requests_.size();
    requests_.push_back({*new_size, kNotImplemented});
    ViewRect size = *new_size;
    const tresult answer = handler_ ? handler_(*view, size) : kResultFalse;
    requests_[index].answer = answer;
    return answer;
}

} // namespace vst3::hosting
