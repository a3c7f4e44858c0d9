#pragma once
// The editor as a VST 3 view, embedded in the host's window: the framework's editor extension
// driven as a CLAP host drives it, with sizes in pixels and the host's content scale. On Linux
// the editor's timer and X connection run on the host's run loop, which the plug frame answers.
// [main-thread]

#include <cstdint>
#include <vector>

#include "ref_count.h"
#include "vst3/abi/all.h"

namespace stavel_vst3 {

class Component;
class RunLoopHandler;

class PlugView final : public vst3::IPlugView, public vst3::IPlugViewContentScaleSupport {
public:
    // Holds a reference to `component` for as long as it lives.
    static PlugView* create(Component& component);

    vst3::tresult VST3_CALL queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::uint32 VST3_CALL addRef() override { return refs_.add(); }
    vst3::uint32 VST3_CALL release() override;

    vst3::tresult VST3_CALL isPlatformTypeSupported(vst3::FIDString type) override;
    vst3::tresult VST3_CALL attached(void* parent, vst3::FIDString type) override;
    vst3::tresult VST3_CALL removed() override;
    vst3::tresult VST3_CALL onWheel(float) override { return vst3::kResultFalse; }
    vst3::tresult VST3_CALL onKeyDown(vst3::char16, vst3::int16, vst3::int16) override { return vst3::kResultFalse; }
    vst3::tresult VST3_CALL onKeyUp(vst3::char16, vst3::int16, vst3::int16) override { return vst3::kResultFalse; }
    vst3::tresult VST3_CALL getSize(vst3::ViewRect* size) override;
    vst3::tresult VST3_CALL onSize(vst3::ViewRect* new_size) override;
    vst3::tresult VST3_CALL onFocus(vst3::TBool) override { return vst3::kResultOk; }
    vst3::tresult VST3_CALL setFrame(vst3::IPlugFrame* frame) override;
    vst3::tresult VST3_CALL canResize() override;
    vst3::tresult VST3_CALL checkSizeConstraint(vst3::ViewRect* rect) override;
    vst3::tresult VST3_CALL setContentScaleFactor(float factor) override;

    // The framework's requests, through the component.
    bool request_size(uint32_t width, uint32_t height);
    bool register_timer(uint32_t period_ms, uint32_t* timer_id);
    bool unregister_timer(uint32_t timer_id);
    bool register_fd(int fd, uint32_t flags);
    bool unregister_fd(int fd);

private:
    explicit PlugView(Component& component);
    ~PlugView();
    void close_editor();
    void drop_run_loop_handlers();

    RefCount refs_;
    Component& component_;
    vst3::IPlugFrame* frame_ = nullptr;
    vst3::linux_run_loop::IRunLoop* run_loop_ = nullptr;
    std::vector<RunLoopHandler*> handlers_; // registered on the run loop while attached
    uint32_t next_timer_id_ = 1;
    double scale_ = 1.0;
    bool attached_ = false;
};

} // namespace stavel_vst3
