/*
 * Fixes the binary layout for the traffic between a host and a plug-in's controller. The host
 * lists parameters by index, then addresses them by ParamID, with values crossing in normalized
 * form, 0 to 1. It hands the controller an IComponentHandler through setComponentHandler, and user
 * edits travel back through that object. State arrives as streams, and createView yields the
 * editor.
 */
#pragma once
// The controller side: IEditController (parameters, their texts, the editor view), the host's
// IComponentHandler (edits, restarts) and IHostApplication (the context given to initialize).

#include "vst3/abi/events.h"

namespace vst3 {

class IPlugView;

using String128 = char16[128];
using UnitID = int32;
inline constexpr UnitID kRootUnitId = 0;

struct ParameterInfo {
    enum ParameterFlags : int32 {
        kNoFlags = 0,
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1,
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,
        kIsHidden = 1 << 4,
        kIsProgramChange = 1 << 15,
        kIsBypass = 1 << 16,
    };
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // With stepCount 3 the four normalized positions are 0, 1/3, 2/3 and 1; an on/off switch has
    // stepCount 1.
    int32 stepCount; // 0: continuous; n: n + 1 discrete values
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};
static_assert(sizeof(ParameterInfo) == 792);
static_assert(offsetof(ParameterInfo, title) == 4);
static_assert(offsetof(ParameterInfo, shortTitle) == 260);
static_assert(offsetof(ParameterInfo, units) == 516);
static_assert(offsetof(ParameterInfo, stepCount) == 772);
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776);
static_assert(offsetof(ParameterInfo, unitId) == 784);
static_assert(offsetof(ParameterInfo, flags) == 788);

// Flags for one restartComponent call combine with |: new parameter values and a new latency
// together are 4 + 8 = 12.
enum RestartFlags : int32 {
    kReloadComponent = 1 << 0,
    kIoChanged = 1 << 1,
    kParamValuesChanged = 1 << 2,
    kLatencyChanged = 1 << 3,
    kParamTitlesChanged = 1 << 4,
    kMidiCCAssignmentChanged = 1 << 5,
    kNoteExpressionChanged = 1 << 6,
    kIoTitlesChanged = 1 << 7,
    kPrefetchableSupportChanged = 1 << 8,
    kRoutingInfoChanged = 1 << 9,
};

// The host implements this and the controller calls it. One gesture, such as a knob drag, is a
// beginEdit, any number of performEdit calls and an endEdit for the same id, so the host can
// record it as a unit.
class IComponentHandler : public FUnknown {
public:
    virtual tresult VST3_CALL beginEdit(ParamID id) = 0;
    virtual tresult VST3_CALL performEdit(ParamID id, ParamValue value_normalized) = 0;
    virtual tresult VST3_CALL endEdit(ParamID id) = 0;
    virtual tresult VST3_CALL restartComponent(int32 flags) = 0;

protected:
    ~IComponentHandler() = default;
};
inline constexpr Uid IComponentHandler_iid = make_uid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

// Not derived from IComponentHandler: a controller asks the handler for it with queryInterface and
// must cope with a host that lacks it.
class IComponentHandler2 : public FUnknown {
public:
    virtual tresult VST3_CALL setDirty(TBool state) = 0;
    virtual tresult VST3_CALL requestOpenEditor(FIDString name) = 0;
    virtual tresult VST3_CALL startGroupEdit() = 0;
    virtual tresult VST3_CALL finishGroupEdit() = 0;

protected:
    ~IComponentHandler2() = default;
};
inline constexpr Uid IComponentHandler2_iid = make_uid(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);

// The name of the one view type (createView).
inline constexpr const char* kEditorViewType = "editor";

class IEditController : public IPluginBase {
public:
    // Takes the stream written by the component's getState, so that the controller can show the
    // same values. setState and getState below are for the controller's own data.
    virtual tresult VST3_CALL setComponentState(IBStream* state) = 0;
    virtual tresult VST3_CALL setState(IBStream* state) = 0;
    virtual tresult VST3_CALL getState(IBStream* state) = 0;
    virtual int32 VST3_CALL getParameterCount() = 0;
    virtual tresult VST3_CALL getParameterInfo(int32 param_index, ParameterInfo& info) = 0;
    // An array parameter is really a pointer, so sizeof(string) gives the pointer's size; the
    // caller's buffer holds 128 char16 units, terminator included.
    virtual tresult VST3_CALL getParamStringByValue(ParamID id, ParamValue value_normalized, String128 string) = 0;
    virtual tresult VST3_CALL getParamValueByString(ParamID id, char16* string, ParamValue& value_normalized) = 0;
    virtual ParamValue VST3_CALL normalizedParamToPlain(ParamID id, ParamValue value_normalized) = 0;
    virtual ParamValue VST3_CALL plainParamToNormalized(ParamID id, ParamValue plain_value) = 0;
    virtual ParamValue VST3_CALL getParamNormalized(ParamID id) = 0;
    virtual tresult VST3_CALL setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult VST3_CALL setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* VST3_CALL createView(FIDString name) = 0;

protected:
    ~IEditController() = default;
};
inline constexpr Uid IEditController_iid = make_uid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);

class IHostApplication : public FUnknown {
public:
    virtual tresult VST3_CALL getName(String128 name) = 0;
    virtual tresult VST3_CALL createInstance(TUID cid, TUID iid, void** obj) = 0;

protected:
    ~IHostApplication() = default;
};
inline constexpr Uid IHostApplication_iid = make_uid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);

} // namespace vst3
