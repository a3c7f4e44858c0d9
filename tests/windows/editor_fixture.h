#pragma once
// Hosts the Windows stavel.clap's editor as a Windows DAW does: the test owns a top-level window,
// opens the editor inside it through the gui extension ("win32", embedded) and runs the thread's
// message loop, which is all the editor needs to draw (its own window timer drives the frames).
// Under wine the frame of an embedded GL child window is not on the screen; the test reads it back
// from the child's own GL drawable with a context of its own on the child's device context.

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "hosting/host.h"

namespace win32_editor_test {

inline constexpr char plugin_id[] = "com.ferrowick.stavel";

struct Rgb {
    int r = 0, g = 0, b = 0;
};

inline bool close_to(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline std::ostream& operator<<(std::ostream& out, Rgb c) {
    return out << '(' << c.r << ',' << c.g << ',' << c.b << ')';
}

struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb; // rows top to bottom, 3 bytes a pixel

    Rgb at(uint32_t x, uint32_t y) const {
        const std::size_t i = (std::size_t(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    std::size_t count_near(Rgb colour, int tolerance) const;
    // Writes a PNG; false when the file cannot be written.
    bool save_png(const std::string& path) const;
};

struct Size {
    uint32_t width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, Size s) { return out << s.width << 'x' << s.height; }

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // gui create("win32", embedded), set_scale, set_parent: success when all three succeed,
    // else which one failed.
    ::testing::AssertionResult open_editor(double scale);
    void close_editor();

    // Runs the thread's message loop for `milliseconds`, as a host's GUI thread does.
    void pump(int milliseconds);

    // The editor's child window inside the parent; null when there is none.
    HWND child() const;
    Size child_size() const;
    Size gui_size() const;
    // The child's last presented frame, read back from its GL drawable. Empty when it cannot be
    // read.
    Image capture() const;
    // Paints the child's drawable one flat colour from outside the plug-in, as stale content would
    // look.
    bool overpaint(Rgb colour) const;

    // The pointer, in pixels inside the child, as the system reports it to the editor.
    void send_motion(int x, int y, bool button_held);
    void send_button(bool down, int x, int y);

    HWND create_parent();

    clapfw::hosting::Host host_;
    std::unique_ptr<clapfw::hosting::LoadedModule> module_;
    std::unique_ptr<clapfw::hosting::PluginHandle> instance_;
    const clap::PluginGui* gui_ = nullptr;
    HWND parent_ = nullptr;

    const clap::Plugin* plugin() const { return instance_->plugin(); }
};

} // namespace win32_editor_test
