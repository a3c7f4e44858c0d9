/*
 * Finds a class in a factory and brings one instance of it to life: create, initialise, then query
 * the other two interfaces. A failure sets error_ and ends construction early, and the destructor
 * copes with each such partial state.
 */
#include "hosting/instance.h"

#include <cstring>

namespace vst3::hosting {

std::optional<Uid> find_class(IPluginFactory& factory, const char* category) {
    for (int32 i = 0; i < factory.countClasses(); ++i) {
        PClassInfo info{};
        if (factory.getClassInfo(i, &info) != kResultOk) continue;
        // The comparison is bounded by the field, so a category that fills it without a terminator
        // isn't read past its end.
        if (std::strncmp(info.category, category, sizeof info.category) != 0) continue;
        Uid id;
        std::memcpy(id.bytes, info.cid, sizeof id.bytes);
        return id;
    }
    return std::nullopt;
}

Instance::Instance(IPluginFactory& factory, const Uid& class_id, FUnknown* context) {
    if (factory.createInstance(class_id.tuid(), tuid_of<IComponent>(), component_.out()) != kResultOk || !component_) {
        error_ = "the factory made no component";
        return;
    }
    initialized_ = component_->initialize(context) == kResultOk;
    if (!initialized_) {
        error_ = "the component would not initialise";
        return;
    }
    processor_ = query<IAudioProcessor>(component_);
    controller_ = query<IEditController>(component_);
    if (!processor_ || !controller_) error_ = "the component is not also the processor and the controller";
}

Instance::~Instance() {
    // The queried references go before terminate(), while component_ is released after it, by its
    // own destructor.
    processor_.reset();
    controller_.reset();
    if (initialized_) component_->terminate();
}

} // namespace vst3::hosting
