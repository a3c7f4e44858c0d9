#pragma once
// The context a host gives IPluginBase::initialize: its name, and no objects to create.

#include "hosting/host_object.h"

namespace vst3::hosting {

inline constexpr const char* host_name = "Stavel test host";

class HostApplication final : public HostObject<IHostApplication> {
public:
    tresult VST3_CALL getName(String128 name) override;
    tresult VST3_CALL createInstance(TUID cid, TUID iid, void** obj) override;
};

} // namespace vst3::hosting
