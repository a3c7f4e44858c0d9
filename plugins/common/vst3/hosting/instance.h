#pragma once
// One plug-in instance as a host makes it: the class's component from the factory, initialised
// with the host's context, and its processor and controller asked of the same object. Terminated
// and released when the Instance goes.

#include <optional>
#include <string>

#include "hosting/com_ptr.h"

namespace vst3::hosting {

// The id of the factory's first class of `category`, or nothing.
std::optional<Uid> find_class(IPluginFactory& factory, const char* category = kVstAudioEffectClass);

class Instance {
public:
    Instance(IPluginFactory& factory, const Uid& class_id, FUnknown* context);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Created, initialised, and answering all three interfaces.
    bool ok() const { return component_ && processor_ && controller_ && initialized_; }
    const std::string& error() const { return error_; }

    IComponent& component() const { return *component_; }
    IAudioProcessor& processor() const { return *processor_; }
    IEditController& controller() const { return *controller_; }

private:
    ComPtr<IComponent> component_;
    ComPtr<IAudioProcessor> processor_;
    ComPtr<IEditController> controller_;
    bool initialized_ = false;
    std::string error_;
};

} // namespace vst3::hosting
