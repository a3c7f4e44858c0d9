/*
 * Puts one framework plug-in instance behind the VST 3 component, processor and controller
 * interfaces. Host calls go down to the instance through helpers for buses, parameters and audio
 * blocks, while the framework's requests and editor gestures come back up to the host's handlers
 * or the open view. The host settles arrangements and the processing setup while the instance is
 * inactive, then activates it, then starts processing; blocks are refused before that last step.
 * The stored setup and the selected port configuration are what each activation applies.
 */
#include "component.h"

#include <cmath>
#include <cstring>
#include <new>

#include "abi/params.h"
#include "abi/state.h"
#include "module_facts.h"
#include "plug_view.h"
#include "streams.h"

namespace stavel_vst3 {

using namespace vst3;

namespace {

// The largest block a host may announce: beyond it, setupProcessing refuses rather than letting
// the plug-in size its buffers for a block no host plays.
constexpr int32 largest_block = 65536;

// Replaces a counted reference; either side may be null. The new value is referenced before the
// old one is released, so setting the same pointer again cannot drop its last reference in
// between.
template <class T>
void set_reference(T*& slot, T* value) {
    if (value) value->addRef();
    if (slot) slot->release();
    slot = value;
}

} // namespace

// The caller receives a reference of its own and must release it, as the factory does once the
// host's query is answered.
Component* Component::create() {
    auto* component = new (std::nothrow) Component();
    return component;
}

// Members are built in the order the class declares them, and that order matters: the instance
// needs the host bridge, and the parameters need the instance. Reordering the declarations would
// hand out objects not yet constructed.
Component::Component()
    : host_(*this, "VST 3 host"),
      instance_(std::make_unique<clapfw::PluginInstance>(clapfw::plugin_definition(), host_.host())),
      buses_(clapfw::plugin_definition()), parameters_(instance_->params()) {
    instance_->set_edit_sink(this);
}

// terminate runs here for a host that released the object without calling it, so an active
// instance is deactivated before its members are destroyed. Setting the handlers to null gives
// their references back.
Component::~Component() {
    if (initialized_) terminate();
    set_reference(handler_, static_cast<IComponentHandler*>(nullptr));
    set_reference(handler2_, static_cast<IComponentHandler2*>(nullptr));
}

uint32 Component::release() {
    // The count is kept in a local because no member may be read after the delete.
    const uint32 left = refs_.release();
    if (left == 0) delete this;
    return left;
}

tresult Component::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    // IPluginBase and FUnknown are reachable through several bases. Both are answered through the
    // IComponent base, so every query for FUnknown yields the same pointer, which hosts may
    // compare to tell objects apart.
    if (answer_if<IComponent>(iid, IComponent_iid, this, obj) ||
        answer_if<IAudioProcessor>(iid, IAudioProcessor_iid, this, obj) ||
        answer_if<IEditController>(iid, IEditController_iid, this, obj) ||
        answer_if<IProcessContextRequirements>(iid, IProcessContextRequirements_iid, this, obj) ||
        answer_if<IComponent>(iid, IPluginBase_iid, this, obj) || answer_if<IComponent>(iid, FUnknown_iid, this, obj))
        return kResultOk;
    return kNoInterface;
}

// --- IPluginBase --------------------------------------------------------------------------------

tresult Component::initialize(FUnknown*) {
    // A second call without terminate in between is refused, so init does not run twice in a row.
    if (initialized_) return kResultFalse;
    // On failure the flag stays false, and the destructor then skips terminate.
    if (!instance_->init()) return kResultFalse;
    initialized_ = true;
    return kResultOk;
}

tresult Component::terminate() {
    if (instance_->is_active()) deactivate(); // a host that forgot setActive(false)
    initialized_ = false;
    return kResultOk;
}

// --- IComponent: buses, activation, state --------------------------------------------------------

tresult Component::getControllerClassId(TUID) {
    return kNotImplemented; // one object is both sides: hosts ask it for IEditController
}

int32 Component::getBusCount(MediaType type, BusDirection dir) { return buses_.count(type, dir); }

tresult Component::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) {
    return buses_.info(type, dir, index, bus);
}

tresult Component::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) {
    return buses_.activate(type, dir, index, state != 0);
}

// Applies a setup and the selected port configuration, then activates for blocks of 1 to
// maxSamplesPerBlock frames. Both callers make sure the instance is inactive, as CLAP allows a
// configuration change only then. The block bridge is prepared with the same rate and size before
// activation, and a configuration the instance refuses ends the attempt before anything else is
// touched.
bool Component::activate_with(const ProcessSetup& setup) {
    if (!instance_->select_port_config(instance_->definition().port_configs[buses_.selected()].id)) return false;
    process_.prepare(setup.sampleRate, uint32_t(setup.maxSamplesPerBlock));
    instance_->set_render_mode(setup.processMode == kOffline ? clap::render_offline : clap::render_realtime);
    return instance_->activate(setup.sampleRate, 1, uint32_t(setup.maxSamplesPerBlock));
}

void Component::stop_processing() {
    if (instance_->is_processing()) instance_->stop_processing();
}

// Processing stops first because process() tests only the processing flag and takes it to mean
// that the instance is active.
void Component::deactivate() {
    stop_processing();
    instance_->deactivate();
}

tresult Component::setActive(TBool state) {
    if (!state) {
        if (instance_->is_active()) deactivate();
        return kResultOk;
    }
    if (instance_->is_active()) return kResultOk; // already active with this setup
    // The setup is the last one setupProcessing accepted, or the member's initial 48000 Hz and
    // 4096 frames when there was none.
    return activate_with(setup_) ? kResultOk : kResultFalse;
}

// State passes through the instance's own CLAP state extension, with the adapter presenting the
// host's stream as a CLAP one for the length of this call. A missing extension and a failed load
// both give kResultFalse.
tresult Component::load_component_state(IBStream* state) {
    if (!state) return kInvalidArgument;
    const auto* ext = static_cast<const clap::PluginState*>(instance_->get_extension(clap::ext_state));
    InputStreamAdapter stream(state);
    return ext && ext->load(instance_->clap_plugin(), stream.get()) ? kResultOk : kResultFalse;
}

tresult Component::save_component_state(IBStream* state) {
    if (!state) return kInvalidArgument;
    const auto* ext = static_cast<const clap::PluginState*>(instance_->get_extension(clap::ext_state));
    OutputStreamAdapter stream(state);
    return ext && ext->save(instance_->clap_plugin(), stream.get()) ? kResultOk : kResultFalse;
}

// --- IAudioProcessor ----------------------------------------------------------------------------

tresult Component::setBusArrangements(SpeakerArrangement* inputs, int32 num_ins, SpeakerArrangement* outputs,
                                      int32 num_outs) {
    std::size_t config = 0;
    if (!buses_.find_config(inputs, num_ins, outputs, num_outs, config)) return kResultFalse;
    // The port configuration cannot change while active, but a host may propose the current one
    // again.
    if (instance_->is_active() && config != buses_.selected()) return kResultFalse;
    // This only records the choice; the instance receives it at the next activation.
    buses_.select(config);
    return kResultOk;
}

tresult Component::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) {
    return buses_.arrangement(dir, index, arr);
}

tresult Component::canProcessSampleSize(int32 size) { return size == kSample32 ? kResultTrue : kResultFalse; }

uint32 Component::getLatencySamples() { return instance_->latency_samples(); }

// A rate the engine cannot run is refused here, where the interface allows a refusal, by trying an
// activation with it; a host does not expect setActive to fail.
tresult Component::setupProcessing(ProcessSetup& setup) {
    // The finite test is needed beside the comparison: a NaN rate is not <= 0.0 and would pass it.
    if (setup.symbolicSampleSize != kSample32 || setup.maxSamplesPerBlock < 1 ||
        setup.maxSamplesPerBlock > largest_block || !std::isfinite(setup.sampleRate) || setup.sampleRate <= 0.0)
        return kResultFalse;
    // An active instance cannot be activated for a trial. Repeating the current rate and block
    // size succeeds, anything else is refused, and setup_ stays as it was.
    if (instance_->is_active()) {
        const bool same =
            setup.sampleRate == setup_.sampleRate && setup.maxSamplesPerBlock == setup_.maxSamplesPerBlock;
        return same ? kResultOk : kResultFalse;
    }
    if (!activate_with(setup)) return kResultFalse;
    instance_->deactivate();
    // Stored only after the trial succeeded, so a refused setup leaves the earlier one for
    // setActive.
    setup_ = setup;
    return kResultOk;
}

tresult Component::setProcessing(TBool state) {
    if (!state) {
        stop_processing();
        return kResultOk;
    }
    // Activation has to come first; a repeated start or stop while active changes nothing.
    if (!instance_->is_active()) return kNotInitialized;
    if (!instance_->is_processing()) instance_->start_processing();
    return kResultOk;
}

tresult Component::process(ProcessData& data) {
    // Processing implies active: deactivation stops it first. The flag is the one atomic of the two.
    if (!instance_->is_processing()) return kNotInitialized;
    return process_.process(*instance_, data);
}

uint32 Component::getTailSamples() {
    const uint32 tail = instance_->tail_samples();
    // CLAP counts any tail from 0x7FFFFFFF up as infinite, while VST 3 has one value for it. A
    // tail of 48000 samples passes through unchanged.
    return tail >= 0x7FFFFFFFu ? kInfiniteTail : tail;
}

uint32 Component::getProcessContextRequirements() {
    return IProcessContextRequirements::kNeedTempo | IProcessContextRequirements::kNeedTransportState |
           IProcessContextRequirements::kNeedProjectTimeMusic | IProcessContextRequirements::kNeedTimeSignature |
           IProcessContextRequirements::kNeedBarPositionMusic;
}

// --- IEditController ----------------------------------------------------------------------------

// The controller's values are the processor's: the component state was loaded already.
tresult Component::setComponentState(IBStream*) { return kResultOk; }

tresult Component::getParameterInfo(int32 index, ParameterInfo& info) { return parameters_.info(index, info); }

tresult Component::getParamStringByValue(ParamID id, ParamValue normalized, String128 string) {
    return parameters_.text_of(id, normalized, string);
}

tresult Component::getParamValueByString(ParamID id, char16* string, ParamValue& normalized) {
    return parameters_.value_of(id, string, normalized);
}

ParamValue Component::normalizedParamToPlain(ParamID id, ParamValue normalized) {
    return parameters_.to_plain(id, normalized);
}

ParamValue Component::plainParamToNormalized(ParamID id, ParamValue plain) {
    return parameters_.to_normalized(id, plain);
}

ParamValue Component::getParamNormalized(ParamID id) { return parameters_.current(id); }

tresult Component::setParamNormalized(ParamID id, ParamValue value) {
    const tresult result = parameters_.set(id, value);
    // The editor is told only about a value that was accepted, and only if the plug-in has an
    // editor.
    if (result == kResultOk && instance_->editor()) instance_->editor()->parameters_changed();
    return result;
}

// The optional second interface is asked for anew with each handler. It stays null when the
// handler is null or lacks it, which also clears the one kept from an earlier handler.
tresult Component::setComponentHandler(IComponentHandler* handler) {
    set_reference(handler_, handler);
    IComponentHandler2* second = nullptr;
    if (handler) handler->queryInterface(IComponentHandler2_iid.tuid(), reinterpret_cast<void**>(&second));
    set_reference(handler2_, second);
    if (second) second->release(); // set_reference holds its own
    return kResultOk;
}

// One view may be open at a time, and only the editor type is offered. view_ takes no reference:
// the host owns the returned view, and view_gone must clear the pointer before another can be
// created.
IPlugView* Component::createView(FIDString name) {
    if (!name || std::strcmp(name, kEditorViewType) != 0 || !instance_->editor() || view_) return nullptr;
    view_ = PlugView::create(*this);
    return view_;
}

void Component::view_gone(const PlugView* view) {
    // The comparison keeps a view other than the current one from clearing the pointer.
    if (view_ == view) view_ = nullptr;
}

// --- What the framework asks of its host ---------------------------------------------------------

void Component::restart_for_latency() {
    // Without a handler there is no one to tell, and the request is dropped.
    if (handler_) handler_->restartComponent(kLatencyChanged);
}

void Component::parameters_rescanned() {
    if (handler_) handler_->restartComponent(kParamValuesChanged);
}

void Component::state_dirty() {
    // setDirty belongs to the second handler interface, so a host lacking it gets no notice.
    if (handler2_) handler2_->setDirty(1);
}

// Editor sizes, timers and file descriptors are all served by the open view. With no view open,
// each of these requests returns false.
bool Component::request_editor_size(uint32_t width, uint32_t height) {
    return view_ && view_->request_size(width, height);
}

bool Component::register_timer(uint32_t period_ms, uint32_t* timer_id) {
    return view_ && view_->register_timer(period_ms, timer_id);
}

bool Component::unregister_timer(uint32_t timer_id) { return view_ && view_->unregister_timer(timer_id); }

bool Component::register_fd(int fd, uint32_t flags) { return view_ && view_->register_fd(fd, flags); }

bool Component::unregister_fd(int fd) { return view_ && view_->unregister_fd(fd); }

// An editor gesture, on the editor's thread: the host records and automates it, and sends the
// values back with the next blocks.
void Component::take(const clapfw::ParamEdit& edit, const clapfw::Param& param) {
    if (!handler_) return;
    const ParamID id = param.host_id();
    switch (edit.step) {
    case clapfw::EditStep::Begin: handler_->beginEdit(id); break;
    case clapfw::EditStep::Set:
        // The value is read from the parameter without its modulation, since the host records it
        // as automation and would otherwise store the modulated result.
        handler_->performEdit(id, Parameters::vst3_value(param, param.unmodulated_normalized()));
        break;
    case clapfw::EditStep::End: handler_->endEdit(id); break;
    }
}

} // namespace stavel_vst3
