#pragma once
// The editor view: IPlugView (embedded in the host's window), the host's IPlugFrame (resize
// requests), content scale, and on Linux the host's run loop (timers and file descriptors), which
// is how a Linux editor gets its events without a thread of its own.

#include "vst3/abi/base.h"

namespace vst3 {

struct ViewRect {
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;
    int32 width() const { return right - left; }
    int32 height() const { return bottom - top; }
};
static_assert(sizeof(ViewRect) == 16);

inline constexpr const char* kPlatformTypeHWND = "HWND";
inline constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

class IPlugFrame;

class IPlugView : public FUnknown {
public:
    virtual tresult VST3_CALL isPlatformTypeSupported(FIDString type) = 0;
    virtual tresult VST3_CALL attached(void* parent, FIDString type) = 0;
    virtual tresult VST3_CALL removed() = 0;
    virtual tresult VST3_CALL onWheel(float distance) = 0;
    virtual tresult VST3_CALL onKeyDown(char16 key, int16 key_code, int16 modifiers) = 0;
    virtual tresult VST3_CALL onKeyUp(char16 key, int16 key_code, int16 modifiers) = 0;
    virtual tresult VST3_CALL getSize(ViewRect* size) = 0;
    virtual tresult VST3_CALL onSize(ViewRect* new_size) = 0;
    virtual tresult VST3_CALL onFocus(TBool state) = 0;
    virtual tresult VST3_CALL setFrame(IPlugFrame* frame) = 0;
    virtual tresult VST3_CALL canResize() = 0;
    virtual tresult VST3_CALL checkSizeConstraint(ViewRect* rect) = 0;

protected:
    ~IPlugView() = default;
};
inline constexpr Uid IPlugView_iid = make_uid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);

class IPlugFrame : public FUnknown {
public:
    virtual tresult VST3_CALL resizeView(IPlugView* view, ViewRect* new_size) = 0;

protected:
    ~IPlugFrame() = default;
};
inline constexpr Uid IPlugFrame_iid = make_uid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);

class IPlugViewContentScaleSupport : public FUnknown {
public:
    virtual tresult VST3_CALL setContentScaleFactor(float factor) = 0;

protected:
    ~IPlugViewContentScaleSupport() = default;
};
inline constexpr Uid IPlugViewContentScaleSupport_iid = make_uid(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);

// The Linux run loop, which the host's IPlugFrame also answers. Declared on every platform (the
// ids and tables are the same); only Linux hosts offer it.
namespace linux_run_loop {

using FileDescriptor = int;
using TimerInterval = uint64; // milliseconds

class IEventHandler : public FUnknown {
public:
    virtual void VST3_CALL onFDIsSet(FileDescriptor fd) = 0;

protected:
    ~IEventHandler() = default;
};
inline constexpr Uid IEventHandler_iid = make_uid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);

class ITimerHandler : public FUnknown {
public:
    virtual void VST3_CALL onTimer() = 0;

protected:
    ~ITimerHandler() = default;
};
inline constexpr Uid ITimerHandler_iid = make_uid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);

class IRunLoop : public FUnknown {
public:
    virtual tresult VST3_CALL registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    virtual tresult VST3_CALL unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult VST3_CALL registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult VST3_CALL unregisterTimer(ITimerHandler* handler) = 0;

protected:
    ~IRunLoop() = default;
};
inline constexpr Uid IRunLoop_iid = make_uid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);

} // namespace linux_run_loop

} // namespace vst3
