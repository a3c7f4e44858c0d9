/*
 * Drives the framework's GUI extension from the calls a VST 3 host makes on its view. attached
 * creates the editor and embeds it in the host's window, and removed or the destructor closes it;
 * size calls pass straight through to the extension. The frame given by setFrame serves resize
 * requests and, through its run loop, the editor's timers and file descriptors, so outside Windows
 * setFrame must come before attached. Each registration is a RunLoopHandler in handlers_, of which
 * the view holds one reference until it is unregistered or dropped.
 */
#include "plug_view.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "abi/gui.h"
#include "component.h"
#include "run_loop_handler.h"

namespace stavel_vst3 {

using namespace vst3;
using namespace vst3::linux_run_loop;

namespace {

#if defined(_WIN32)
// The two names must denote the same window system: the host's type is compared with the first,
// and the framework is asked to create an editor for the second.
constexpr const char* platform_type = kPlatformTypeHWND;
constexpr const char* clap_api = clap::window_api_win32;
#else
constexpr const char* platform_type = kPlatformTypeX11EmbedWindowID;
constexpr const char* clap_api = clap::window_api_x11;
#endif

// Null when the plug-in has no GUI extension, so callers test the result before using it.
const clap::PluginGui* gui_of(Component& component) {
    return static_cast<const clap::PluginGui*>(component.instance().get_extension(clap::ext_gui));
}

} // namespace

PlugView* PlugView::create(Component& component) { return new (std::nothrow) PlugView(component); }

// This reference keeps component_ valid for the view's whole life; the destructor gives it back as
// its last step.
PlugView::PlugView(Component& component) : component_(component) { component_.addRef(); }

// The order matters. The editor closes while the component and run loop are still there, handlers
// leave the run loop before it is released, and the component hears that the view is gone before
// the reference that may be keeping it alive is dropped.
PlugView::~PlugView() {
    if (attached_) close_editor();
    drop_run_loop_handlers();
    if (run_loop_) run_loop_->release();
    if (frame_) frame_->release();
    component_.view_gone(this);
    component_.release();
}

tresult PlugView::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    // Both base interfaces lead to FUnknown, so that id is answered through IPlugView, which gives
    // one unambiguous pointer and the same identity at each request.
    if (answer_if<IPlugView>(iid, IPlugView_iid, this, obj) ||
        answer_if<IPlugViewContentScaleSupport>(iid, IPlugViewContentScaleSupport_iid, this, obj) ||
        answer_if<IPlugView>(iid, FUnknown_iid, this, obj))
        return kResultOk;
    return kNoInterface;
}

uint32 PlugView::release() {
    // The count is copied first because refs_ is destroyed along with the object.
    const uint32 left = refs_.release();
    if (left == 0) delete this;
    return left;
}

tresult PlugView::isPlatformTypeSupported(FIDString type) {
    return type && std::strcmp(type, platform_type) == 0 ? kResultTrue : kResultFalse;
}

tresult PlugView::attached(void* parent, FIDString type) {
    if (attached_) return kResultFalse;
    if (!parent || isPlatformTypeSupported(type) != kResultTrue) return kResultFalse;
#if !defined(_WIN32)
    if (!run_loop_) return kResultFalse; // a Linux editor has no events without the host's run loop
#endif
    const clap::PluginGui* gui = gui_of(component_);
    const clap::Plugin* plugin = component_.instance().clap_plugin();
    if (!gui || !gui->create(plugin, clap_api, false)) return kResultFalse;
    // The scale is set before the editor is embedded and shown, so it opens at the right size.
    gui->set_scale(plugin, scale_);
    clap::Window window{};
    window.api = clap_api;
#if defined(_WIN32)
    window.win32 = parent;
#else
    // On X11 the host passes the window's id in the pointer argument itself; it is a number and
    // must not be dereferenced.
    window.x11 = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent));
#endif
    if (!gui->set_parent(plugin, &window)) {
        // attached_ is still false here, so neither removed nor the destructor would destroy this
        // editor. Handlers it registered while being created must go as well.
        gui->destroy(plugin);
        drop_run_loop_handlers();
        return kResultFalse;
    }
    gui->show(plugin);
    attached_ = true;
    return kResultOk;
}

// Handlers are dropped even when there is no GUI extension to call. The caller makes sure an
// editor is attached.
void PlugView::close_editor() {
    const clap::PluginGui* gui = gui_of(component_);
    const clap::Plugin* plugin = component_.instance().clap_plugin();
    if (gui) {
        gui->hide(plugin);
        gui->destroy(plugin);
    }
    drop_run_loop_handlers(); // the editor unregisters its own; a host that fires late reaches nothing
    attached_ = false;
}

tresult PlugView::removed() {
    if (!attached_) return kResultFalse;
    close_editor();
    return kResultOk;
}

tresult PlugView::getSize(ViewRect* size) {
    if (!size) return kInvalidArgument;
    uint32_t width = 0, height = 0;
    const clap::PluginGui* gui = gui_of(component_);
    if (!gui) return kResultFalse;
    const clap::Plugin* plugin = component_.instance().clap_plugin();
    if (!attached_) gui->set_scale(plugin, scale_); // the size the next attached will open with
    if (!gui->get_size(plugin, &width, &height)) return kResultFalse;
    *size = {0, 0, int32(width), int32(height)};
    return kResultOk;
}

tresult PlugView::onSize(ViewRect* new_size) {
    if (!new_size) return kInvalidArgument;
    // In 64 bits: a host's rectangle may span more than an int32.
    const int64_t width = int64_t(new_size->right) - new_size->left;
    const int64_t height = int64_t(new_size->bottom) - new_size->top;
    // A rectangle from -2147483648 to 2147483647 is 4294967295 wide and is refused here; in 32
    // bits the subtraction would overflow. Empty and inverted rectangles are refused too.
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return kResultFalse;
    const clap::PluginGui* gui = gui_of(component_);
    if (!gui) return kResultFalse;
    return gui->set_size(component_.instance().clap_plugin(), uint32_t(width), uint32_t(height)) ? kResultOk
                                                                                                 : kResultFalse;
}

tresult PlugView::setFrame(IPlugFrame* frame) {
    // The new reference is taken before the old one is released, so setting the same frame again
    // cannot destroy it in between.
    if (frame) frame->addRef();
    if (frame_) frame_->release();
    frame_ = frame;
    IRunLoop* run_loop = nullptr;
    if (frame) frame->queryInterface(IRunLoop_iid.tuid(), reinterpret_cast<void**>(&run_loop));
    // Handlers are known only to the loop they were registered on, so they must leave it before it
    // is replaced or released. When the frame answers with the same loop they stay, and releasing
    // the old reference below leaves exactly one.
    if (run_loop_ && run_loop_ != run_loop) drop_run_loop_handlers();
    if (run_loop_) run_loop_->release();
    run_loop_ = run_loop; // holds the reference queryInterface gave
    return kResultOk;
}

// The editor resizes itself from its corner grip, asking the host; the host offers no resizing.
tresult PlugView::canResize() { return kResultFalse; }

// The proposed left and top stay and the size becomes the editor's current one: with left at 100
// and an editor 640 wide, right becomes 740. The sums are checked in 64 bits before being stored.
tresult PlugView::checkSizeConstraint(ViewRect* rect) {
    if (!rect) return kInvalidArgument;
    ViewRect current{};
    if (getSize(&current) != kResultOk) return kResultFalse;
    if (int64_t(rect->left) + current.right > INT32_MAX || int64_t(rect->top) + current.bottom > INT32_MAX)
        return kResultFalse;
    rect->right = rect->left + current.right;
    rect->bottom = rect->top + current.bottom;
    return kResultOk;
}

tresult PlugView::setContentScaleFactor(float factor) {
    // The finite test is needed because NaN would pass both comparisons.
    if (!std::isfinite(factor) || factor <= 0.0f || factor > 16.0f) return kResultFalse;
    if (attached_) return kResultFalse; // an open editor keeps its scale
    scale_ = double(factor);
    return kResultOk;
}

bool PlugView::request_size(uint32_t width, uint32_t height) {
    // ViewRect holds signed 32-bit coordinates, so larger sizes cannot be expressed.
    if (!frame_ || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return false;
    ViewRect rect{0, 0, int32(width), int32(height)};
    return frame_->resizeView(this, &rect) == kResultOk;
}

// --- The Linux run loop -------------------------------------------------------------------------

bool PlugView::register_timer(uint32_t period_ms, uint32_t* timer_id) {
    if (!run_loop_ || !timer_id) return false;
    // The handler gets the next id before registration, but the counter and the caller's id change
    // only once the run loop accepts it. A failed attempt therefore uses up no id.
    RunLoopHandler* handler =
        RunLoopHandler::create(component_.instance().clap_plugin(), RunLoopHandler::Kind::Timer, next_timer_id_);
    if (!handler) return false;
    if (run_loop_->registerTimer(handler, period_ms) != kResultOk) {
        handler->release();
        return false;
    }
    *timer_id = next_timer_id_++;
    handlers_.push_back(handler);
    return true;
}

// The run loop's registration call takes no event flags, so the requested ones are dropped. The
// descriptor itself serves as the handler's id.
bool PlugView::register_fd(int fd, uint32_t) {
    if (!run_loop_ || fd < 0) return false;
    RunLoopHandler* handler = RunLoopHandler::create(component_.instance().clap_plugin(), RunLoopHandler::Kind::Fd, fd);
    if (!handler) return false;
    if (run_loop_->registerEventHandler(handler, fd) != kResultOk) {
        handler->release();
        return false;
    }
    handlers_.push_back(handler);
    return true;
}

bool PlugView::unregister_timer(uint32_t timer_id) {
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
        RunLoopHandler* handler = *it;
        // The kind is compared as well as the id, since timer 3 and file descriptor 3 can both be
        // in the list.
        if (handler->kind() != RunLoopHandler::Kind::Timer || handler->id() != timer_id) continue;
        handler->disarm();
        if (run_loop_) run_loop_->unregisterTimer(handler);
        handler->release();
        // Erasing invalidates the iterator, so the function returns without continuing the loop.
        handlers_.erase(it);
        return true;
    }
    return false;
}

bool PlugView::unregister_fd(int fd) {
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
        RunLoopHandler* handler = *it;
        if (handler->kind() != RunLoopHandler::Kind::Fd || handler->id() != fd) continue;
        handler->disarm();
        if (run_loop_) run_loop_->unregisterEventHandler(handler);
        handler->release();
        handlers_.erase(it);
        return true;
    }
    return false;
}

// Disarms each handler before unregistering and releasing it, because the run loop may still hold
// a reference of its own. The list ends up empty, so a second call does nothing.
void PlugView::drop_run_loop_handlers() {
    for (RunLoopHandler* handler : handlers_) {
        handler->disarm();
        if (run_loop_) {
            if (handler->kind() == RunLoopHandler::Kind::Timer) run_loop_->unregisterTimer(handler);
            else run_loop_->unregisterEventHandler(handler);
        }
        handler->release();
    }
    handlers_.clear();
}

} // namespace stavel_vst3
