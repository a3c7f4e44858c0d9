#pragma once
// Keeps activation, reset and re-initialisation from overlapping a processed block.
//
// The audio thread only ever tries the lock: it never waits, so a main thread that holds it (a
// state load rebuilding the engine) costs that block its processing, never a stall.

#include <atomic>
#include <thread>

namespace clapfw {

class InstanceLock {
public:
    bool try_lock() noexcept { return !held_.exchange(true, std::memory_order_acquire); }
    // Main thread only: waits for the block in progress, which is short.
    void lock() noexcept {
        while (!try_lock()) std::this_thread::yield();
    }
    void unlock() noexcept { held_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> held_{false};
};

class InstanceLockGuard {
public:
    explicit InstanceLockGuard(InstanceLock& lock) : lock_(lock) { lock_.lock(); }
    ~InstanceLockGuard() { lock_.unlock(); }
    InstanceLockGuard(const InstanceLockGuard&) = delete;
    InstanceLockGuard& operator=(const InstanceLockGuard&) = delete;

private:
    InstanceLock& lock_;
};

} // namespace clapfw
