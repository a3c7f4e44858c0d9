// The editor's view without a window: created by any name, sized, constrained, scaled, focused,
// given key and wheel input, framed and unframed, attached to parents that are not there (the
// fuzzer runs with no display), and released in any order.

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "fuzz_check.h"
#include "result_codes.h"
#include "session.h"

namespace stavel::fuzz {
namespace {

using vst3::int32;

// create_view goes one over this for a moment: a third view is pushed first, then release_view
// drops one of the three, perhaps the new one.
constexpr std::size_t max_views = 2;

// The first byte modulo 16 gives the length, 0 to 15. The bytes may include zeros, and a reader of
// c_str() sees the name end at the first of them.
std::string any_name(ByteProgram& in) {
    std::string name;
    for (int n = in.byte() % 16; n > 0; --n) name.push_back(char(in.byte()));
    return name;
}

// A first byte below 224 (7 in 8 of the byte values) picks from the table; the rest take a raw
// 32-bit value.
int32 coordinate(ByteProgram& in) {
    static const int32 values[] = {0,
                                   100,
                                   620,
                                   660,
                                   900,
                                   980,
                                   1960,
                                   -1,
                                   -100000,
                                   100000,
                                   std::numeric_limits<int32>::min(),
                                   std::numeric_limits<int32>::max()};
    return in.byte() < 224 ? in.pick(values) : in.i32();
}

// Compares the edges instead of subtracting them, since a width such as max - (-100000) would
// overflow int32. An empty rectangle passes.
bool sane(const vst3::ViewRect& r) { return r.right >= r.left && r.bottom >= r.top; }

} // namespace

void Session::create_view() {
    static const char* const names[] = {"editor", "editor", "editor", "Editor", "", "editor ", "view"};
    // 0 to 6 index the table, 7 is an empty name, 8 a null pointer, 9 a name built from the input.
    const uint8_t kind = in_.byte() % 10;
    const std::string own_name = kind == 9 ? any_name(in_) : std::string(kind < 7 ? names[kind] : "");
    const char* name = kind == 8 ? nullptr : own_name.c_str();
    vst3::IPlugView* view = controller_->createView(name);
    // Checked one way only: a null view for "editor" is accepted too. strcmp stops at the first
    // zero byte, so a drawn name of "editor", zero, "x" counts as "editor".
    if (!name || std::strcmp(name, vst3::kEditorViewType) != 0) FUZZ_CHECK(!view); // only "editor" has a view
    if (!view) return;
    // views_ holds the reference from createView until release_view gives it back.
    views_.push_back(view);
    if (views_.size() > max_views) release_view();
}

void Session::view_calls() {
    if (views_.empty()) return;
    vst3::IPlugView& view = *views_[in_.below(uint32_t(views_.size()))];
    // The braced list below evaluates left to right, so the same input always yields the same four
    // edges.
    auto rect = std::make_unique<vst3::ViewRect>();
    *rect = {coordinate(in_), coordinate(in_), coordinate(in_), coordinate(in_)};
    vst3::ViewRect* rect_or_null = in_.one_in(32) ? nullptr : rect.get();
    // Values 0 to 12 have their own case; 13 falls to the default.
    switch (in_.byte() % 14) {
    case 0: {
        static const char* const types[] = {
            vst3::kPlatformTypeX11EmbedWindowID, vst3::kPlatformTypeHWND, "NSView", "", "X11EmbedWindowIDx", nullptr};
        const char* type = in_.pick(types);
        const vst3::tresult r = view.isPlatformTypeSupported(type);
        expect_code(r);
        if (type && std::strcmp(type, vst3::kPlatformTypeX11EmbedWindowID) == 0) FUZZ_CHECK(r == vst3::kResultTrue);
        if (!type || std::strcmp(type, vst3::kPlatformTypeX11EmbedWindowID) != 0) FUZZ_CHECK(r != vst3::kResultTrue);
        break;
    }
    case 1: {
        const vst3::tresult r = view.getSize(rect_or_null);
        expect_code(r);
        // Success with a null rectangle fails here, before *rect is looked at.
        if (r == vst3::kResultOk) FUZZ_CHECK(rect_or_null && sane(*rect));
        break;
    }
    case 2: expect_code(view.onSize(rect_or_null)); break;
    case 3: {
        const vst3::tresult r = view.checkSizeConstraint(rect_or_null);
        expect_code(r);
        // Unlike getSize above, success with a null rectangle is let through.
        if (r == vst3::kResultOk && rect_or_null) FUZZ_CHECK(sane(*rect));
        break;
    }
    case 4: expect_code(view.canResize()); break;
    case 5: expect_code(view.onFocus(in_.byte())); break;
    case 6: expect_code(view.onWheel(in_.sample_float())); break;
    case 7: {
        const auto key = vst3::char16(in_.u16());
        // Declarators are evaluated in order, so the key code is drawn before the modifiers; as
        // call arguments their order would be unspecified.
        const auto code = vst3::int16(in_.u16()), modifiers = vst3::int16(in_.u16());
        expect_code(in_.flag() ? view.onKeyDown(key, code, modifiers) : view.onKeyUp(key, code, modifiers));
        break;
    }
    case 8: {
        const uint8_t which = in_.byte() % 3;
        expect_code(view.setFrame(which == 0 ? nullptr : which == 1 ? &frame_ : &loop_frame_));
        break;
    }
    case 9: {
        // A parent window id that no display has: the attach must fail, or succeed and be undone.
        static const char* const types[] = {vst3::kPlatformTypeX11EmbedWindowID, vst3::kPlatformTypeHWND, "", nullptr};
        void* parent = reinterpret_cast<void*>(uintptr_t(in_.flag() ? in_.u32() : 0));
        const vst3::tresult r = view.attached(parent, in_.pick(types));
        expect_code(r);
        // Undone at once, so a successful attach never carries over into a later step.
        if (r == vst3::kResultOk) expect_code(view.removed());
        break;
    }
    case 10: expect_code(view.removed()); break;
    case 11: scale_view(view); break;
    case 12: loop_frame_.turn(); break;
    default: {
        void* obj = nullptr;
        vst3::TUID iid;
        for (auto& b : iid) b = vst3::int8(in_.byte());
        const vst3::tresult r = view.queryInterface(iid, &obj);
        expect_code(r);
        // obj starts null, so a refusal that leaves it untouched passes, while success without an
        // object or a refusal with one fails.
        FUZZ_CHECK((r == vst3::kResultOk) == (obj != nullptr));
        if (obj) static_cast<vst3::FUnknown*>(obj)->release();
        break;
    }
    }
}

void Session::scale_view(vst3::IPlugView& view) {
    void* obj = nullptr;
    // A view without the scale interface ends the step quietly; it is no failure.
    if (view.queryInterface(vst3::IPlugViewContentScaleSupport_iid.tuid(), &obj) != vst3::kResultOk) return;
    FUZZ_CHECK(obj);
    auto* scale = static_cast<vst3::IPlugViewContentScaleSupport*>(obj);
    static const float factors[] = {1.0f,
                                    2.0f,
                                    1.5f,
                                    1.25f,
                                    0.0f,
                                    -1.0f,
                                    std::numeric_limits<float>::quiet_NaN(),
                                    std::numeric_limits<float>::infinity(),
                                    1e30f,
                                    1e-30f,
                                    64.0f,
                                    0.01f};
    const float factor = in_.byte() < 224 ? in_.pick(factors) : in_.sample_float();
    const vst3::tresult r = scale->setContentScaleFactor(factor);
    expect_code(r);
    // 1.25 and even 1e-30 must be accepted. For 0, -1, NaN, infinity or 64, any result code will
    // do.
    if (std::isfinite(factor) && factor > 0.0f && factor <= 4.0f) FUZZ_CHECK(r == vst3::kResultOk);
    // Gives back the reference from queryInterface; the one in views_ keeps the view alive for
    // getSize below.
    scale->release();
    vst3::ViewRect size{};
    // Checked after refused factors as well, so a bad scale must not spoil the size.
    if (view.getSize(&size) == vst3::kResultOk) FUZZ_CHECK(sane(size));
}

void Session::release_view() {
    if (views_.empty()) return;
    const std::size_t i = views_.size() == 1 ? 0 : in_.below(uint32_t(views_.size()));
    vst3::IPlugView* view = views_[i];
    // Taken out of the list before the release, so views_ never holds a pointer to a view that may
    // be gone.
    views_.erase(views_.begin() + std::ptrdiff_t(i));
    view->release();
}

} // namespace stavel::fuzz
