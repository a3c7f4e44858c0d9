#pragma once
// One registration of the framework's editor on a Linux host's run loop: a timer or a file
// descriptor, calling the framework's timer or fd extension when the run loop fires it.
// [main-thread]

#include <cstdint>

#include "abi/plugin.h"
#include "ref_count.h"
#include "vst3/abi/view.h"

namespace stavel_vst3 {

class RunLoopHandler final : public vst3::linux_run_loop::ITimerHandler, public vst3::linux_run_loop::IEventHandler {
public:
    enum class Kind { Timer, Fd };
    // `id` is the timer id or the descriptor.
    static RunLoopHandler* create(const clap::Plugin* plugin, Kind kind, int64_t id);

    Kind kind() const { return kind_; }
    int64_t id() const { return id_; }
    // After this the handler calls nothing, even if a host fires it once more.
    void disarm() { plugin_ = nullptr; }

    vst3::tresult VST3_CALL queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::uint32 VST3_CALL addRef() override { return refs_.add(); }
    vst3::uint32 VST3_CALL release() override;
    void VST3_CALL onTimer() override;
    void VST3_CALL onFDIsSet(vst3::linux_run_loop::FileDescriptor fd) override;

private:
    RunLoopHandler(const clap::Plugin* plugin, Kind kind, int64_t id) : plugin_(plugin), kind_(kind), id_(id) {}
    ~RunLoopHandler() = default;

    RefCount refs_;
    const clap::Plugin* plugin_;
    Kind kind_;
    int64_t id_;
};

} // namespace stavel_vst3
