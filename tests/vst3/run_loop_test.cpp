// The test host's run loop and frame, which the editor tests rely on to see what a view
// registers: timers are called when due, descriptor handlers when their descriptor is readable,
// nothing unregistered earlier in a turn is called, and every registration holds one reference.

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

#include "hosting/plug_frame.h"
#include "hosting/run_loop.h"

namespace vst3::hosting::test {
namespace {

using linux_run_loop::IEventHandler;
using linux_run_loop::ITimerHandler;

class Timer final : public HostObject<ITimerHandler> {
public:
    void VST3_CALL onTimer() override {
        ++calls;
        if (then) then();
    }
    int calls = 0;
    std::function<void()> then;
};

class Watcher final : public HostObject<IEventHandler> {
public:
    void VST3_CALL onFDIsSet(linux_run_loop::FileDescriptor fd) override {
        ++calls;
        last_fd = fd;
        char byte = 0;
        if (drain) (void)!read(fd, &byte, 1);
        if (then) then();
    }
    int calls = 0;
    int last_fd = -1;
    bool drain = true;
    std::function<void()> then;
};

// A view that only keeps the size it is given.
class SizedView final : public HostObject<IPlugView> {
public:
    tresult VST3_CALL isPlatformTypeSupported(FIDString) override { return kResultFalse; }
    tresult VST3_CALL attached(void*, FIDString) override { return kResultFalse; }
    tresult VST3_CALL removed() override { return kResultOk; }
    tresult VST3_CALL onWheel(float) override { return kResultFalse; }
    tresult VST3_CALL onKeyDown(char16, int16, int16) override { return kResultFalse; }
    tresult VST3_CALL onKeyUp(char16, int16, int16) override { return kResultFalse; }
    tresult VST3_CALL getSize(ViewRect* rect) override {
        *rect = size;
        return kResultOk;
    }
    tresult VST3_CALL onSize(ViewRect* rect) override {
        size = *rect;
        return kResultOk;
    }
    tresult VST3_CALL onFocus(TBool) override { return kResultOk; }
    tresult VST3_CALL setFrame(IPlugFrame*) override { return kResultOk; }
    tresult VST3_CALL canResize() override { return kResultTrue; }
    tresult VST3_CALL checkSizeConstraint(ViewRect*) override { return kResultOk; }
    ViewRect size{0, 0, 980, 660};
};

class Pipe {
public:
    Pipe() { EXPECT_EQ(pipe(fds_), 0); }
    ~Pipe() {
        close(fds_[0]);
        close(fds_[1]);
    }
    int read_end() const { return fds_[0]; }
    void write_byte() const { EXPECT_EQ(write(fds_[1], "x", 1), 1); }

private:
    int fds_[2] = {-1, -1};
};

// Timers run at their interval; a descriptor handler runs only while its descriptor has data.
TEST(RunLoop, CallsTimersWhenDueAndHandlersWhenReadable) {
    const auto loop = make_host_object<RunLoop>();
    const auto timer = make_host_object<Timer>();
    const auto watcher = make_host_object<Watcher>();
    const Pipe pipe;
    ASSERT_EQ(loop->registerTimer(timer.get(), 20), kResultOk);
    ASSERT_EQ(loop->registerEventHandler(watcher.get(), pipe.read_end()), kResultOk);

    loop->run_for(210);
    EXPECT_GE(timer->calls, 4); // fewer on a busy machine, never a burst of more
    EXPECT_LE(timer->calls, 11);
    EXPECT_EQ(watcher->calls, 0) << "nothing to read";

    pipe.write_byte();
    EXPECT_TRUE(loop->run_until([&] { return watcher->calls > 0; }, 100));
    EXPECT_EQ(watcher->calls, 1);
    EXPECT_EQ(watcher->last_fd, pipe.read_end());
    loop->run_for(50);
    EXPECT_EQ(watcher->calls, 1) << "the handler read the byte";

    EXPECT_EQ(loop->unregisterTimer(timer.get()), kResultOk);
    EXPECT_EQ(loop->unregisterEventHandler(watcher.get()), kResultOk);
    const int timer_calls = timer->calls;
    pipe.write_byte();
    loop->run_for(50);
    EXPECT_EQ(timer->calls, timer_calls);
    EXPECT_EQ(watcher->calls, 1);
}

// Each registration holds one reference, given back when unregistered; what a host refuses holds
// none.
TEST(RunLoop, HoldsAReferencePerRegistrationAndRefusesMisuse) {
    auto loop = make_host_object<RunLoop>();
    const auto timer = make_host_object<Timer>();
    const auto watcher = make_host_object<Watcher>();
    const Pipe pipe, other;

    EXPECT_EQ(loop->registerTimer(nullptr, 10), kInvalidArgument);
    EXPECT_EQ(loop->registerEventHandler(nullptr, pipe.read_end()), kInvalidArgument);
    EXPECT_EQ(loop->registerEventHandler(watcher.get(), -1), kInvalidArgument);
    EXPECT_EQ(loop->unregisterTimer(timer.get()), kInvalidArgument);
    EXPECT_EQ(loop->unregisterEventHandler(watcher.get()), kInvalidArgument);

    ASSERT_EQ(loop->registerTimer(timer.get(), 10), kResultOk);
    EXPECT_EQ(loop->registerTimer(timer.get(), 10), kInvalidArgument);
    ASSERT_EQ(loop->registerEventHandler(watcher.get(), pipe.read_end()), kResultOk);
    EXPECT_EQ(loop->registerEventHandler(watcher.get(), pipe.read_end()), kInvalidArgument);
    ASSERT_EQ(loop->registerEventHandler(watcher.get(), other.read_end()), kResultOk);
    EXPECT_EQ(timer->references(), 2u);
    EXPECT_EQ(watcher->references(), 3u);
    EXPECT_EQ(loop->timer_intervals(), std::vector<linux_run_loop::TimerInterval>{10});
    EXPECT_EQ(loop->event_fds(), (std::vector<int>{pipe.read_end(), other.read_end()}));

    EXPECT_EQ(loop->unregisterEventHandler(watcher.get()), kResultOk); // both descriptors
    EXPECT_EQ(loop->event_handler_count(), 0u);
    EXPECT_EQ(watcher->references(), 1u);
    EXPECT_EQ(loop->unregisterTimer(timer.get()), kResultOk);
    EXPECT_EQ(timer->references(), 1u);

    // A loop destroyed with handlers still registered lets go of them.
    ASSERT_EQ(loop->registerTimer(timer.get(), 10), kResultOk);
    loop.reset();
    EXPECT_EQ(timer->references(), 1u);
}

// A callback that unregisters another handler of the same turn keeps it from being called, and
// one that unregisters itself is not released from under its own call.
TEST(RunLoop, SkipsWhatAnEarlierCallbackUnregistered) {
    const auto loop = make_host_object<RunLoop>();
    auto first = make_host_object<Timer>();
    const auto second = make_host_object<Timer>();
    const auto watcher = make_host_object<Watcher>();
    const Pipe pipe;
    ASSERT_EQ(loop->registerTimer(first.get(), 5), kResultOk);
    ASSERT_EQ(loop->registerTimer(second.get(), 5), kResultOk);
    ASSERT_EQ(loop->registerEventHandler(watcher.get(), pipe.read_end()), kResultOk);
    Timer* const first_raw = first.get();
    first->then = [&] {
        loop->unregisterTimer(second.get());
        loop->unregisterEventHandler(watcher.get());
        loop->unregisterTimer(first_raw);
    };
    first.reset(); // the loop's registration is the only reference left
    pipe.write_byte();
    usleep(10000); // both timers due in the same turn, the first one first
    EXPECT_TRUE(loop->run_until([&] { return loop->timer_count() == 0; }, 200));
    EXPECT_EQ(second->calls, 0);
    EXPECT_EQ(watcher->calls, 0);
}

// The frame answers IRunLoop only when it has one, and records each resize request with the
// answer its handler gave.
TEST(PlugFrame, AnswersTheRunLoopAndRecordsResizeRequests) {
    const auto loop = make_host_object<RunLoop>();
    {
        const auto frame = make_host_object<PlugFrame>(loop.get());
        const ComPtr<linux_run_loop::IRunLoop> found = query<linux_run_loop::IRunLoop>(frame);
        EXPECT_EQ(found.get(), static_cast<linux_run_loop::IRunLoop*>(loop.get()));
        EXPECT_TRUE(query<IPlugFrame>(frame));
        EXPECT_FALSE(query<IPlugView>(frame));
        EXPECT_EQ(loop->references(), 3u); // ours, the frame's, the query's
    }
    EXPECT_EQ(loop->references(), 1u);
    const auto bare = make_host_object<PlugFrame>();
    EXPECT_FALSE(query<linux_run_loop::IRunLoop>(bare));

    const auto view = make_host_object<SizedView>();
    ViewRect size{0, 0, 1000, 700};
    EXPECT_EQ(bare->resizeView(nullptr, &size), kInvalidArgument);
    EXPECT_TRUE(bare->resize_requests().empty());
    EXPECT_EQ(bare->resizeView(view.get(), &size), kResultOk); // granted: the view's onSize
    EXPECT_EQ(view->size.width(), 1000);
    bare->set_resize_handler(
        [](IPlugView&, ViewRect& asked) { return asked.width() > 990 ? kResultFalse : kResultOk; });
    size.right = 1200;
    EXPECT_EQ(bare->resizeView(view.get(), &size), kResultFalse);
    EXPECT_EQ(view->size.width(), 1000);
    ASSERT_EQ(bare->resize_requests().size(), 2u);
    EXPECT_EQ(bare->resize_requests()[0].size.width(), 1000);
    EXPECT_EQ(bare->resize_requests()[0].answer, kResultOk);
    EXPECT_EQ(bare->resize_requests()[1].size.width(), 1200);
    EXPECT_EQ(bare->resize_requests()[1].answer, kResultFalse);
}

} // namespace
} // namespace vst3::hosting::test
