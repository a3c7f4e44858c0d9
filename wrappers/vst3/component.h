#pragma once
// One plug-in instance as a VST 3 host sees it: a single object that is both the processor
// (IComponent, IAudioProcessor) and the controller (IEditController), since the framework's
// instance already shares its parameters between the audio thread and the editor. It drives the
// framework's PluginInstance as a CLAP host would, through the framework's own calls.
//
// Threads: the host's audio thread calls process() only; every other call comes from the main
// thread (the editor's thread too). Reference counts may change on any thread.

#include <memory>

#include "buses.h"
#include "framework/plugin_instance.h"
#include "host_bridge.h"
#include "parameters.h"
#include "process_bridge.h"
#include "ref_count.h"
#include "vst3/abi/all.h"

namespace stavel_vst3 {

class PlugView;

// IComponent and IEditController both declare setState and getState; each side is routed to a
// function of its own here, so that one override does not answer both.
class ComponentSide : public vst3::IComponent {
public:
    vst3::tresult VST3_CALL setState(vst3::IBStream* state) final { return load_component_state(state); }
    vst3::tresult VST3_CALL getState(vst3::IBStream* state) final { return save_component_state(state); }
    virtual vst3::tresult load_component_state(vst3::IBStream* state) = 0;
    virtual vst3::tresult save_component_state(vst3::IBStream* state) = 0;

protected:
    ~ComponentSide() = default;
};

class ControllerSide : public vst3::IEditController {
public:
    vst3::tresult VST3_CALL setState(vst3::IBStream* state) final { return load_controller_state(state); }
    vst3::tresult VST3_CALL getState(vst3::IBStream* state) final { return save_controller_state(state); }
    virtual vst3::tresult load_controller_state(vst3::IBStream* state) = 0;
    virtual vst3::tresult save_controller_state(vst3::IBStream* state) = 0;

protected:
    ~ControllerSide() = default;
};

class Component final : public ComponentSide,
                        public vst3::IAudioProcessor,
                        public ControllerSide,
                        public vst3::IProcessContextRequirements,
                        public HostCallbacks,
                        public clapfw::PluginInstance::EditSink {
public:
    // Null when the plug-in cannot be built.
    static Component* create();

    // FUnknown
    vst3::tresult VST3_CALL queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::uint32 VST3_CALL addRef() override { return refs_.add(); }
    vst3::uint32 VST3_CALL release() override;

    // IPluginBase (both sides)
    vst3::tresult VST3_CALL initialize(vst3::FUnknown* context) override;
    vst3::tresult VST3_CALL terminate() override;

    // IComponent
    vst3::tresult VST3_CALL getControllerClassId(vst3::TUID class_id) override;
    vst3::tresult VST3_CALL setIoMode(vst3::IoMode) override { return vst3::kNotImplemented; }
    vst3::int32 VST3_CALL getBusCount(vst3::MediaType type, vst3::BusDirection dir) override;
    vst3::tresult VST3_CALL getBusInfo(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                                       vst3::BusInfo& bus) override;
    vst3::tresult VST3_CALL getRoutingInfo(vst3::RoutingInfo&, vst3::RoutingInfo&) override {
        return vst3::kNotImplemented;
    }
    vst3::tresult VST3_CALL activateBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                                        vst3::TBool state) override;
    vst3::tresult VST3_CALL setActive(vst3::TBool state) override;
    vst3::tresult load_component_state(vst3::IBStream* state) override;
    vst3::tresult save_component_state(vst3::IBStream* state) override;

    // IAudioProcessor
    vst3::tresult VST3_CALL setBusArrangements(vst3::SpeakerArrangement* inputs, vst3::int32 num_ins,
                                               vst3::SpeakerArrangement* outputs, vst3::int32 num_outs) override;
    vst3::tresult VST3_CALL getBusArrangement(vst3::BusDirection dir, vst3::int32 index,
                                              vst3::SpeakerArrangement& arr) override;
    vst3::tresult VST3_CALL canProcessSampleSize(vst3::int32 symbolic_sample_size) override;
    vst3::uint32 VST3_CALL getLatencySamples() override;
    vst3::tresult VST3_CALL setupProcessing(vst3::ProcessSetup& setup) override;
    vst3::tresult VST3_CALL setProcessing(vst3::TBool state) override;
    vst3::tresult VST3_CALL process(vst3::ProcessData& data) override;
    vst3::uint32 VST3_CALL getTailSamples() override;

    // IEditController
    vst3::tresult VST3_CALL setComponentState(vst3::IBStream* state) override;
    vst3::tresult load_controller_state(vst3::IBStream*) override { return vst3::kNotImplemented; }
    vst3::tresult save_controller_state(vst3::IBStream*) override { return vst3::kNotImplemented; }
    vst3::int32 VST3_CALL getParameterCount() override { return parameters_.count(); }
    vst3::tresult VST3_CALL getParameterInfo(vst3::int32 index, vst3::ParameterInfo& info) override;
    vst3::tresult VST3_CALL getParamStringByValue(vst3::ParamID id, vst3::ParamValue normalized,
                                                  vst3::String128 string) override;
    vst3::tresult VST3_CALL getParamValueByString(vst3::ParamID id, vst3::char16* string,
                                                  vst3::ParamValue& normalized) override;
    vst3::ParamValue VST3_CALL normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue normalized) override;
    vst3::ParamValue VST3_CALL plainParamToNormalized(vst3::ParamID id, vst3::ParamValue plain) override;
    vst3::ParamValue VST3_CALL getParamNormalized(vst3::ParamID id) override;
    vst3::tresult VST3_CALL setParamNormalized(vst3::ParamID id, vst3::ParamValue value) override;
    vst3::tresult VST3_CALL setComponentHandler(vst3::IComponentHandler* handler) override;
    vst3::IPlugView* VST3_CALL createView(vst3::FIDString name) override;

    // IProcessContextRequirements
    vst3::uint32 VST3_CALL getProcessContextRequirements() override;

    // For the editor view.
    clapfw::PluginInstance& instance() { return *instance_; }
    void view_gone(const PlugView* view);

private:
    Component();
    ~Component();

    // HostCallbacks
    void restart_for_latency() override;
    void parameters_rescanned() override;
    void state_dirty() override;
    bool request_editor_size(uint32_t width, uint32_t height) override;
    bool register_timer(uint32_t period_ms, uint32_t* timer_id) override;
    bool unregister_timer(uint32_t timer_id) override;
    bool register_fd(int fd, uint32_t flags) override;
    bool unregister_fd(int fd) override;

    // EditSink
    void take(const clapfw::ParamEdit& edit, const clapfw::Param& param) override;

    bool activate_with(const vst3::ProcessSetup& setup);
    void deactivate();
    void stop_processing();

    RefCount refs_;
    HostBridge host_;
    std::unique_ptr<clapfw::PluginInstance> instance_;
    Buses buses_;
    Parameters parameters_;
    ProcessBridge process_;
    vst3::ProcessSetup setup_{vst3::kRealtime, vst3::kSample32, 4096, 48000.0};
    bool initialized_ = false;
    vst3::IComponentHandler* handler_ = nullptr;
    vst3::IComponentHandler2* handler2_ = nullptr;
    PlugView* view_ = nullptr; // the open view, if any; it holds a reference to us
};

} // namespace stavel_vst3
