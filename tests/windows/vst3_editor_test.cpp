// The Windows Stavel.vst3's editor as a Windows DAW embeds it: the module loaded through the VST 3
// SDK's hosting classes, the controller's view attached to an HWND of the test's own, the thread's
// message loop running, and the view removed and released again.

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <chrono>
#include <string>

#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/hosting/module.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "screen_image.h"

namespace window::test {
namespace {

using namespace Steinberg;

constexpr wchar_t parent_class[] = L"StavelVst3TestHostWindow";
constexpr Size default_size{980, 660};

// Runs the thread's message loop for `milliseconds`, as a host's GUI thread does.
void pump(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        MSG message;
        while (std::chrono::steady_clock::now() < end && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

HWND create_parent() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = parent_class;
    RegisterClassExW(&window_class);
    return CreateWindowExW(0, parent_class, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1400,
                           1000, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

Size client_size(HWND window) {
    RECT rect{};
    if (!window || !GetClientRect(window, &rect)) return {};
    return {uint32_t(rect.right - rect.left), uint32_t(rect.bottom - rect.top)};
}

// A view's life in a Windows host: the platform type, the size, attaching to the host's HWND (the
// editor's window is a child of it at the view's size, and its own window timer keeps it going in
// the host's message loop), removal (the child is gone with it), and the release.
TEST(Vst3Editor, EmbedsAsAChildOfTheHostHwnd) {
    std::string error;
    const auto module = VST3::Hosting::Module::create(STAVEL_VST3_PATH, error);
    ASSERT_TRUE(module) << error;
    Vst::HostApplication host;
    IPtr<Vst::IComponent> component;
    for (const auto& info : module->getFactory().classInfos())
        if (info.category() == kVstAudioEffectClass)
            component = module->getFactory().createInstance<Vst::IComponent>(info.ID());
    ASSERT_TRUE(component);
    ASSERT_EQ(component->initialize(&host), kResultOk);
    FUnknownPtr<Vst::IEditController> controller(component);
    ASSERT_TRUE(controller);

    const HWND parent = create_parent();
    ASSERT_NE(parent, nullptr);
    {
        IPtr<IPlugView> view = owned(controller->createView(Vst::ViewType::kEditor));
        ASSERT_TRUE(view);
        EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultTrue);
        EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultFalse);
        ViewRect rect;
        ASSERT_EQ(view->getSize(&rect), kResultOk);
        EXPECT_EQ((Size{uint32_t(rect.getWidth()), uint32_t(rect.getHeight())}), default_size);

        ASSERT_EQ(view->attached(parent, kPlatformTypeHWND), kResultOk);
        pump(300);
        const HWND child = GetWindow(parent, GW_CHILD);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(client_size(child), default_size);
        EXPECT_TRUE(IsWindowVisible(child));

        ASSERT_EQ(view->removed(), kResultOk);
        EXPECT_FALSE(IsWindow(child)) << "the editor's window outlived removed()";
        EXPECT_EQ(GetWindow(parent, GW_CHILD), nullptr);
        pump(100); // the host's loop runs on without the editor
    }
    component->terminate();
    DestroyWindow(parent);
    pump(10);
}

} // namespace
} // namespace window::test
