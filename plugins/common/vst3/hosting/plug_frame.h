#pragma once
// The host's IPlugFrame for one view: records the view's resize requests and answers them as a
// host does (by default it grants the size and tells the view through onSize from inside the
// request, as most hosts do). Given a run loop (Linux), it also answers IRunLoop through
// queryInterface, which is how a Linux view finds the host's loop. GUI thread only.

#include <functional>
#include <utility>
#include <vector>

#include "hosting/host_object.h"

namespace vst3::hosting {

// Made with make_host_object<PlugFrame>(run_loop).
class PlugFrame final : public HostObject<IPlugFrame> {
public:
    // `run_loop` may be null (Windows, or a Linux host that offers none); the frame holds a
    // reference to it.
    explicit PlugFrame(linux_run_loop::IRunLoop* run_loop = nullptr);

    // FUnknown: IPlugFrame and FUnknown, and IRunLoop (the run loop object itself) when it has one.
    tresult VST3_CALL queryInterface(const TUID iid, void** obj) override;

    // IPlugFrame: recorded, then answered by the resize handler. A null view or size ->
    // kInvalidArgument, not recorded.
    tresult VST3_CALL resizeView(IPlugView* view, ViewRect* new_size) override;

    // Not "ResizeRequest": Xlib defines that as a macro.
    struct RequestedSize {
        ViewRect size;
        tresult answer; // what resizeView returned (kNotImplemented while it runs)
    };
    const std::vector<RequestedSize>& resize_requests() const { return requests_; }

    // What the host does with a request, in place of the default: resizes its own window, say,
    // and calls the view's onSize (or refuses); returns resizeView's answer.
    using ResizeHandler = std::function<tresult(IPlugView& view, ViewRect& size)>;
    void set_resize_handler(ResizeHandler handler) { handler_ = std::move(handler); }
    // The default: grants the size by calling view.onSize(size), whose answer is the request's.
    static tresult grant(IPlugView& view, ViewRect& size) { return view.onSize(&size); }

private:
    ComPtr<linux_run_loop::IRunLoop> run_loop_;
    ResizeHandler handler_ = grant;
    std::vector<RequestedSize> requests_;
};

} // namespace vst3::hosting
