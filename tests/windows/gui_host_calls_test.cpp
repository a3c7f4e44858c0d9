// The gui extension's host calls as a Windows host sees them: "win32" embedded is the only API,
// and, unlike on Linux, the editor needs no timer or descriptor support from the host (its own
// window timer drives it). No window is opened here, so no display is needed.

#include "host_fixture.h"

namespace stavel_test {
namespace {

using WindowsGui = HostFixture;

TEST_F(WindowsGui, OnlyWin32EmbeddedIsOffered) {
    const auto* gui = plugin().extension<clap::PluginGui>(clap::ext_gui);
    ASSERT_NE(gui, nullptr);
    const clap::Plugin* p = plugin().plugin();
    EXPECT_TRUE(gui->is_api_supported(p, "win32", false));
    EXPECT_FALSE(gui->is_api_supported(p, "win32", true));
    EXPECT_FALSE(gui->is_api_supported(p, "x11", false));
    EXPECT_FALSE(gui->is_api_supported(p, "cocoa", false));
    EXPECT_FALSE(gui->is_api_supported(p, nullptr, false));
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(gui->get_preferred_api(p, &api, &floating));
    EXPECT_STREQ(api, "win32");
    EXPECT_FALSE(floating);
    EXPECT_FALSE(gui->create(p, "win32", true));
    EXPECT_FALSE(gui->create(p, "x11", false));

    // Sizes at the boundary are physical pixels: size x scale.
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui->get_size(p, &w, &h));
    EXPECT_EQ(w, 980u);
    EXPECT_EQ(h, 660u);
    EXPECT_TRUE(gui->set_scale(p, 1.5));
    ASSERT_TRUE(gui->get_size(p, &w, &h));
    EXPECT_EQ(w, 1470u);
    EXPECT_EQ(h, 990u);
    EXPECT_FALSE(gui->can_resize(p));
    EXPECT_TRUE(gui->set_size(p, 1470, 990));
    EXPECT_FALSE(gui->set_size(p, 980, 660));

    EXPECT_TRUE(gui->create(p, "win32", false));
    EXPECT_FALSE(gui->create(p, "win32", false)); // one editor at a time
    gui->destroy(p);
    EXPECT_TRUE(gui->create(p, "win32", false));
    gui->destroy(p);
}

// Timer and descriptor support are Linux's way of driving an editor; a Windows host without them
// still gets one, and the plug-in offers neither extension.
TEST_F(WindowsGui, NeedsNoHostTimerOrDescriptorSupport) {
    clapfw::hosting::HostOptions options;
    options.offer_timer_support = false;
    options.offer_posix_fd_support = false;
    clapfw::hosting::Host host(options);
    clapfw::hosting::PluginHandle handle(module_.entry(), host, plugin_id);
    ASSERT_TRUE(handle);
    const auto* gui = handle.extension<clap::PluginGui>(clap::ext_gui);
    ASSERT_NE(gui, nullptr);
    EXPECT_TRUE(gui->create(handle.plugin(), "win32", false));
    gui->destroy(handle.plugin());
    EXPECT_EQ(handle.extension<void>(clap::ext_timer_support), nullptr);
    EXPECT_EQ(handle.extension<void>(clap::ext_posix_fd_support), nullptr);
}

} // namespace
} // namespace stavel_test
