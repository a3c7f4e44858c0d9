#pragma once
// The editor window's size, a pending resize request and whether the window is open, shared by
// the plug-in's parameters (which persist the size), the editor and the window host.
// Each field is one atomic unit; the size pair can never be seen half-written.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace clapfw {

struct WindowSize {
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const WindowSize&) const = default;
};

class EditorWindowState {
public:
    EditorWindowState(uint32_t width, uint32_t height) : size_(pack({width, height})) {}

    WindowSize size() const { return unpack(size_.load(std::memory_order_acquire)); }
    void set_size(WindowSize size) { size_.store(pack(size), std::memory_order_release); }

    // A request made by the editor (its corner handle); taken and cleared by the window host.
    void request_size(WindowSize size) { pending_.store(pack(size), std::memory_order_release); }
    bool has_request() const { return pending_.load(std::memory_order_acquire) != no_request; }
    std::optional<WindowSize> take_request() {
        const uint64_t raw = pending_.exchange(no_request, std::memory_order_acq_rel);
        if (raw == no_request) return std::nullopt;
        return unpack(raw);
    }

    // The size the window host is asking the host for right now. Hosts often answer a resize
    // request by calling gui.set_size with the new size before the request returns.
    void set_resizing_to(std::optional<WindowSize> size) {
        resizing_to_.store(size ? pack(*size) : no_request, std::memory_order_release);
    }
    std::optional<WindowSize> resizing_to() const {
        const uint64_t raw = resizing_to_.load(std::memory_order_acquire);
        if (raw == no_request) return std::nullopt;
        return unpack(raw);
    }

    bool is_open() const { return open_.load(std::memory_order_acquire); }
    void set_open(bool open) { open_.store(open, std::memory_order_release); }

    // The persisted form: {"size":[W,H]}.
    std::string serialize() const;
    // False, with nothing changed, unless `text` holds "size" as two unsigned 32-bit integers.
    bool deserialize(const std::string& text);

private:
    // Both values packed into one word so that readers never see half of a change. The editor
    // never requests the all-ones size, so it marks "no request".
    static constexpr uint64_t no_request = UINT64_MAX;
    static uint64_t pack(WindowSize s) { return (uint64_t(s.width) << 32) | s.height; }
    static WindowSize unpack(uint64_t raw) { return {uint32_t(raw >> 32), uint32_t(raw)}; }

    std::atomic<uint64_t> size_;
    std::atomic<uint64_t> pending_{no_request};
    std::atomic<uint64_t> resizing_to_{no_request};
    std::atomic<bool> open_{false};
};

} // namespace clapfw
