#pragma once
// The host objects that outlive a call: the application given to initialize, the component
// handler that receives edits and restarts, and the editor's frame, which on Linux may also be
// the run loop. Each checks what the plug-in hands it.

#include <cmath>
#include <functional>
#include <vector>

#include "vst3/abi/controller.h"
#include "vst3/abi/view.h"
#include "host_object.h"

namespace stavel::fuzz {

class HostApplication final : public vst3::IHostApplication {
public:
    bool balanced() const { return refs_.balanced(); }

    vst3::tresult VST3_CALL queryInterface(const vst3::TUID iid, void** obj) override {
        return answer_query(iid, obj, refs_, {{vst3::FUnknown_iid, this}, {vst3::IHostApplication_iid, this}});
    }
    vst3::uint32 VST3_CALL addRef() override { return refs_.add(); }
    vst3::uint32 VST3_CALL release() override { return refs_.drop(); }

    vst3::tresult VST3_CALL getName(vst3::String128 name) override {
        if (!name) return vst3::kInvalidArgument;
        const char text[] = "Stavel fuzz host";
        for (std::size_t i = 0; i < sizeof(text); ++i) name[i] = vst3::char16(text[i]);
        return vst3::kResultOk;
    }
    // The host makes no objects for the plug-in (messages, attribute lists).
    vst3::tresult VST3_CALL createInstance(vst3::TUID, vst3::TUID, void** obj) override {
        if (obj) *obj = nullptr;
        return vst3::kNoInterface;
    }

private:
    HostRefs refs_;
};

// The component handler; `react` is what the host does at once when the plug-in calls it (a
// restart, a dirty state, an edit): hosts call straight back into the plug-in from there.
class HostComponentHandler final : public vst3::IComponentHandler, public vst3::IComponentHandler2 {
public:
    std::function<void()> react;

    bool balanced() const { return refs_.balanced(); }

    vst3::tresult VST3_CALL queryInterface(const vst3::TUID iid, void** obj) override {
        auto* first = static_cast<vst3::IComponentHandler*>(this);
        return answer_query(iid, obj, refs_,
                            {{vst3::FUnknown_iid, first},
                             {vst3::IComponentHandler_iid, first},
                             {vst3::IComponentHandler2_iid, static_cast<vst3::IComponentHandler2*>(this)}});
    }
    vst3::uint32 VST3_CALL addRef() override { return refs_.add(); }
    vst3::uint32 VST3_CALL release() override { return refs_.drop(); }

    vst3::tresult VST3_CALL beginEdit(vst3::ParamID) override { return vst3::kResultOk; }
    vst3::tresult VST3_CALL performEdit(vst3::ParamID, vst3::ParamValue value) override {
        FUZZ_CHECK(std::isfinite(value) && value >= 0.0 && value <= 1.0); // edits are normalized
        return reacted();
    }
    vst3::tresult VST3_CALL endEdit(vst3::ParamID) override { return vst3::kResultOk; }
    vst3::tresult VST3_CALL restartComponent(vst3::int32) override { return reacted(); }

    vst3::tresult VST3_CALL setDirty(vst3::TBool) override { return reacted(); }
    vst3::tresult VST3_CALL requestOpenEditor(vst3::FIDString) override { return vst3::kResultFalse; }
    vst3::tresult VST3_CALL startGroupEdit() override { return vst3::kResultOk; }
    vst3::tresult VST3_CALL finishGroupEdit() override { return vst3::kResultOk; }

private:
    vst3::tresult reacted() {
        if (react) react();
        return vst3::kResultOk;
    }

    HostRefs refs_;
};

// The editor's frame; with `run_loop` it also answers IRunLoop and keeps what is registered there,
// so that the fuzzer can fire the timers and descriptors and see everything unregistered.
class HostFrame final : public vst3::IPlugFrame, public vst3::linux_run_loop::IRunLoop {
public:
    explicit HostFrame(bool run_loop) : run_loop_(run_loop) {}

    bool balanced() const { return refs_.balanced(); }
    bool nothing_registered() const { return timers_.empty() && handlers_.empty(); }

    // What the host's run loop does when it turns: every timer fires, every descriptor is ready.
    void turn() {
        for (auto* t : std::vector(timers_)) t->onTimer();
        for (auto* h : std::vector(handlers_)) h->onFDIsSet(-1);
    }

    vst3::tresult VST3_CALL queryInterface(const vst3::TUID iid, void** obj) override {
        auto* frame = static_cast<vst3::IPlugFrame*>(this);
        if (!run_loop_)
            return answer_query(iid, obj, refs_, {{vst3::FUnknown_iid, frame}, {vst3::IPlugFrame_iid, frame}});
        auto* loop = static_cast<vst3::linux_run_loop::IRunLoop*>(this);
        return answer_query(
            iid, obj, refs_,
            {{vst3::FUnknown_iid, frame}, {vst3::IPlugFrame_iid, frame}, {vst3::linux_run_loop::IRunLoop_iid, loop}});
    }
    vst3::uint32 VST3_CALL addRef() override { return refs_.add(); }
    vst3::uint32 VST3_CALL release() override { return refs_.drop(); }

    vst3::tresult VST3_CALL resizeView(vst3::IPlugView* view, vst3::ViewRect* new_size) override {
        FUZZ_CHECK(view && new_size);
        FUZZ_CHECK(new_size->width() >= 0 && new_size->height() >= 0);
        return vst3::kResultOk;
    }

    vst3::tresult VST3_CALL registerEventHandler(vst3::linux_run_loop::IEventHandler* handler, int) override {
        if (!handler) return vst3::kInvalidArgument;
        handlers_.push_back(handler);
        return vst3::kResultOk;
    }
    vst3::tresult VST3_CALL unregisterEventHandler(vst3::linux_run_loop::IEventHandler* handler) override {
        return remove(handlers_, handler);
    }
    vst3::tresult VST3_CALL registerTimer(vst3::linux_run_loop::ITimerHandler* handler, vst3::uint64) override {
        if (!handler) return vst3::kInvalidArgument;
        timers_.push_back(handler);
        return vst3::kResultOk;
    }
    vst3::tresult VST3_CALL unregisterTimer(vst3::linux_run_loop::ITimerHandler* handler) override {
        return remove(timers_, handler);
    }

private:
    template <typename T>
    static vst3::tresult remove(std::vector<T*>& list, T* item) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (*it == item) {
                list.erase(it);
                return vst3::kResultOk;
            }
        }
        return vst3::kInvalidArgument;
    }

    HostRefs refs_;
    bool run_loop_;
    std::vector<vst3::linux_run_loop::ITimerHandler*> timers_;
    std::vector<vst3::linux_run_loop::IEventHandler*> handlers_;
};

} // namespace stavel::fuzz
