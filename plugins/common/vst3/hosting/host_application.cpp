#include "hosting/host_application.h"

#include "hosting/utf16.h"

namespace vst3::hosting {

tresult VST3_CALL HostApplication::getName(String128 name) {
    if (!name) return kInvalidArgument;
    write_utf16_field(host_name, name, 128);
    return kResultOk;
}

// The host offers no objects of its own (messages, attribute lists): the plug-in needs none.
tresult VST3_CALL HostApplication::createInstance(TUID, TUID, void** obj) {
    if (obj) *obj = nullptr;
    return kNoInterface;
}

} // namespace vst3::hosting
