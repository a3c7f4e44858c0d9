/*
 * Does all its loading in the constructor and reports trouble as a gtest failure, so a test asks
 * ok() before it uses the accessors, which dereference their pointers unchecked. Saved state
 * passes through as plain byte vectors, wrapped in in-memory streams. The destructor terminates
 * the component while its module is still loaded, since members are destroyed only after the
 * destructor's body.
 */
#pragma once
// The built Stavel.vst3 loaded through the VST 3 SDK's hosting classes, as a DAW loads it: the
// module, its audio effect class, and the component initialised with a host application. The
// wrapper's component is also its controller.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/hosting/module.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace stavel::test {

class Vst3Instance {
public:
    Vst3Instance() {
        using namespace Steinberg;
        std::string error;
        module_ = VST3::Hosting::Module::create(STAVEL_VST3_PATH, error);
        if (!module_) {
            ADD_FAILURE() << error;
            return;
        }
        for (const auto& info : module_->getFactory().classInfos()) {
            if (info.category() == kVstAudioEffectClass) {
                component_ = module_->getFactory().createInstance<Vst::IComponent>(info.ID());
                break;
            }
        }
        if (!component_ || component_->initialize(&host_) != kResultOk) {
            ADD_FAILURE() << "no audio effect class, or it would not initialise";
            // Cleared so that ok() is false and the destructor does not terminate a component that
            // never initialised.
            component_ = nullptr;
            return;
        }
        // Both are interface queries on the one component; a null result shows up in ok().
        processor_ = FUnknownPtr<Vst::IAudioProcessor>(component_);
        controller_ = FUnknownPtr<Vst::IEditController>(component_);
    }
    ~Vst3Instance() {
        if (component_) component_->terminate();
    }
    Vst3Instance(const Vst3Instance&) = delete;
    Vst3Instance& operator=(const Vst3Instance&) = delete;

    bool ok() const { return component_ && processor_ && controller_; }
    Steinberg::Vst::IComponent& component() { return *component_; }
    Steinberg::Vst::IAudioProcessor& processor() { return *processor_; }
    Steinberg::Vst::IEditController& controller() { return *controller_; }

    bool set_state(const std::vector<uint8_t>& bytes) {
        // The stream works directly on the caller's bytes, so they must outlive the call; its
        // constructor takes a non-const pointer, hence the cast.
        Steinberg::MemoryStream stream(const_cast<uint8_t*>(bytes.data()), Steinberg::TSize(bytes.size()));
        return component_->setState(&stream) == Steinberg::kResultOk;
    }
    std::vector<uint8_t> state() {
        Steinberg::MemoryStream stream;
        EXPECT_EQ(component_->getState(&stream), Steinberg::kResultOk);
        const auto* data = reinterpret_cast<const uint8_t*>(stream.getData());
        return {data, data + stream.getSize()};
    }

private:
    Steinberg::Vst::HostApplication host_;
    // Declared before the interface pointers so that it is destroyed after them: their code lives
    // in the module.
    VST3::Hosting::Module::Ptr module_;
    Steinberg::IPtr<Steinberg::Vst::IComponent> component_;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor_;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller_;
};

} // namespace stavel::test
