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
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "hosting/host.h"
#include "screen_image.h"

namespace window::test {

inline constexpr char plugin_id[] = "com.ferrowick.stavel";

class EditorFixture : public ::testing::Test {
public:
    // Virtual keys of the presses the host's window received, oldest first.
    static std::vector<WPARAM>& host_key_presses();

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
    // A click at (x, y) with a few frames around it.
    void click(int x, int y);
    // Runs the message loop until `done` holds, at most `max_milliseconds`; true when it did. The
    // editor rests after a slow frame, so a test waits for the effect it expects.
    bool pump_until(const std::function<bool()>& done, int max_milliseconds = 2000);

    // A key pressed and released, delivered as the system does: to the window with keyboard
    // focus, `typed` (if any) as the character the host's message loop translates it to.
    void press_key(WPARAM virtual_key, wchar_t typed = 0);

    HWND create_parent();

    clapfw::hosting::Host host_;
    std::unique_ptr<clapfw::hosting::LoadedModule> module_;
    std::unique_ptr<clapfw::hosting::PluginHandle> instance_;
    const clap::PluginGui* gui_ = nullptr;
    HWND parent_ = nullptr;

    const clap::Plugin* plugin() const { return instance_->plugin(); }
};

} // namespace window::test
