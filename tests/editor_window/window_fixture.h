#pragma once
// Hosts the built stavel.clap's editor in a real X11 window, as a Linux DAW does: the test owns a
// parent window on its own display connection, opens the editor inside it through the gui
// extension and drives the plug-in's frames itself through the timer and descriptor callbacks
// that the plug-in registered with the test host.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hosting/host.h"
#include "screen_image.h"
#include "x_server.h"

namespace window::test {

inline constexpr char plugin_id[] = "com.ferrowick.stavel";

class EditorWindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // gui create("x11", embedded), set_scale, set_parent: true when all three succeed.
    bool open_editor(double scale);
    void close_editor();

    // Drives `count` frames: every registered timer, then every registered descriptor.
    void tick(int count = 1);
    // Ticks until `done` holds, at most `max_ticks` times; true when it did. The window rests
    // after a slow frame, so a test waits for the effect it expects rather than counting ticks.
    bool tick_until(const std::function<bool()>& done, int max_ticks = 60);

    // The editor's child window inside the parent; 0 when there is none.
    ::Window child() const;
    Size child_size() const;
    Size gui_size() const;
    Image capture() const;

    // Synthetic pointer events at pixel positions inside the child, as the server would send.
    void send_button(bool press, int x_px, int y_px);
    void send_motion(int x_px, int y_px, bool button_held);
    // A click with a frame after each step.
    void click(int x_px, int y_px);
    // A key pressed and released with the pointer over the editor, as the server delivers it: to
    // the editor's window if it selects keys, else on up to the parent.
    void press_key(KeySym sym, unsigned int state = 0);
    // One key event as press_key sends it, without a frame after it. `state` is the modifiers
    // held before it.
    void send_key(KeySym sym, bool press, unsigned int state, unsigned long time_ms);
    // Key symbols the parent received since the last call.
    std::vector<KeySym> parent_key_presses();
    // The window with the X input focus.
    ::Window input_focus() const;

    const clap::Plugin* plugin() const { return instance_->plugin(); }

    Display* display_ = nullptr;
    ::Window parent_ = 0;
    std::unique_ptr<clapfw::hosting::LoadedModule> module_;
    clapfw::hosting::Host host_;
    std::unique_ptr<clapfw::hosting::PluginHandle> instance_;
    const clap::PluginGui* gui_ = nullptr;
    const clap::PluginTimerSupport* timer_ = nullptr;
    const clap::PluginPosixFdSupport* fd_ = nullptr;
};

} // namespace window::test
