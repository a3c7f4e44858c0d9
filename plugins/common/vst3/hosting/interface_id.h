/*
 * Ties interface types to their ids at compile time. query() and make-your-own host objects both
 * reach the ids through this table, by way of tuid_of() or InterfaceId directly, so one entry
 * serves both directions: asking an object for an interface and answering such a request.
 */
#pragma once
// The interface id of each VST 3 interface type, so that a query names only the type it wants.

#include "vst3/abi/all.h"

namespace vst3::hosting {

// Left undefined on purpose of the lookup: using a type that has no entry below fails to compile
// instead of sending a wrong id.
template <typename Interface>
struct InterfaceId;

// The entry holds a reference to the id constant, not a copy. The macro leaves out the last
// semicolon, which each use supplies.
#define STAVEL_VST3_INTERFACE_ID(Interface, id) \
    template <>                                 \
    struct InterfaceId<Interface> {             \
        static constexpr const Uid& value = id; \
    }

// A new interface needs its line here before it can be queried or listed in a HostObject. Type and
// id must match, because query() casts the pointer it gets back to the type without a further
// check.
STAVEL_VST3_INTERFACE_ID(FUnknown, FUnknown_iid);
STAVEL_VST3_INTERFACE_ID(IPluginBase, IPluginBase_iid);
STAVEL_VST3_INTERFACE_ID(IBStream, IBStream_iid);
STAVEL_VST3_INTERFACE_ID(IPluginFactory, IPluginFactory_iid);
STAVEL_VST3_INTERFACE_ID(IPluginFactory2, IPluginFactory2_iid);
STAVEL_VST3_INTERFACE_ID(IPluginFactory3, IPluginFactory3_iid);
STAVEL_VST3_INTERFACE_ID(IComponent, IComponent_iid);
STAVEL_VST3_INTERFACE_ID(IAudioProcessor, IAudioProcessor_iid);
STAVEL_VST3_INTERFACE_ID(IProcessContextRequirements, IProcessContextRequirements_iid);
STAVEL_VST3_INTERFACE_ID(IEventList, IEventList_iid);
STAVEL_VST3_INTERFACE_ID(IParamValueQueue, IParamValueQueue_iid);
STAVEL_VST3_INTERFACE_ID(IParameterChanges, IParameterChanges_iid);
STAVEL_VST3_INTERFACE_ID(IComponentHandler, IComponentHandler_iid);
STAVEL_VST3_INTERFACE_ID(IComponentHandler2, IComponentHandler2_iid);
STAVEL_VST3_INTERFACE_ID(IEditController, IEditController_iid);
STAVEL_VST3_INTERFACE_ID(IHostApplication, IHostApplication_iid);
STAVEL_VST3_INTERFACE_ID(IPlugView, IPlugView_iid);
STAVEL_VST3_INTERFACE_ID(IPlugFrame, IPlugFrame_iid);
STAVEL_VST3_INTERFACE_ID(IPlugViewContentScaleSupport, IPlugViewContentScaleSupport_iid);
STAVEL_VST3_INTERFACE_ID(linux_run_loop::IEventHandler, linux_run_loop::IEventHandler_iid);
STAVEL_VST3_INTERFACE_ID(linux_run_loop::ITimerHandler, linux_run_loop::ITimerHandler_iid);
STAVEL_VST3_INTERFACE_ID(linux_run_loop::IRunLoop, linux_run_loop::IRunLoop_iid);

#undef STAVEL_VST3_INTERFACE_ID

// An interface's id as the TUID argument queryInterface and createInstance take.
template <typename Interface>
const int8* tuid_of() {
    return InterfaceId<Interface>::value.tuid();
}

} // namespace vst3::hosting
