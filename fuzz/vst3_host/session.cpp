/*
 * Creates an instance, applies up to 256 operations chosen by program bytes, and takes it down in
 * one of several ways. The constructor leaves one reference each on the component, processor and
 * controller interfaces, and the destructor gives them back. The operations share these pointers
 * and the flags that record what the host believes, such as initialized_, which decides whether
 * parameters are checked after a step. Host objects are judged last, once nothing of the plug-in
 * should hold them.
 */
#include "session.h"

#include <cmath>

#include "fuzz_check.h"
#include "param_ids.h"
#include "result_codes.h"

namespace stavel::fuzz {
namespace {

constexpr int max_operations = 256;

// A refusal gives null and is left to the caller to judge, but success with a null pointer is a
// fault. The result carries a reference that the caller must release.
template <typename Interface>
Interface* query(vst3::FUnknown* object, const vst3::Uid& iid) {
    void* obj = nullptr;
    if (object->queryInterface(iid.tuid(), &obj) != vst3::kResultOk) return nullptr;
    FUZZ_CHECK(obj);
    return static_cast<Interface*>(obj);
}

} // namespace

// The first byte: which interface the instance is created with, whether the host initializes it
// first, and how the host takes it down at the end.
Session::Session(vst3::IPluginFactory& factory, const vst3::Uid& cid, ByteProgram& program)
    : factory_(factory), cid_(cid), in_(program) {
    const uint8_t header = in_.byte();
    static const vst3::Uid* const created_as[] = {&vst3::IComponent_iid, &vst3::IAudioProcessor_iid,
                                                  &vst3::IEditController_iid, &vst3::FUnknown_iid};
    // Bits 3 and 4 pick the interface. A header of 26, binary 11010, gives index 3 for FUnknown,
    // initializes first because bit 0 is clear, and skips the tidy end because bit 1 is set.
    const vst3::Uid& iid = *created_as[(header >> 3) & 3];
    void* obj = nullptr;
    const vst3::tresult r = factory_.createInstance(cid.tuid(), iid.tuid(), &obj);
    FUZZ_CHECK(r == vst3::kResultOk && obj);
    // Every interface starts with FUnknown's table, so any of them serves as one.
    auto* unknown = static_cast<vst3::FUnknown*>(obj);
    component_ = query<vst3::IComponent>(unknown, vst3::IComponent_iid);
    processor_ = query<vst3::IAudioProcessor>(unknown, vst3::IAudioProcessor_iid);
    controller_ = query<vst3::IEditController>(unknown, vst3::IEditController_iid);
    FUZZ_CHECK(component_ && processor_ && controller_);
    // Drops the reference from createInstance; the three queried ones now keep the object alive.
    unknown->release();
    initialize_first_ = (header & 1u) == 0;
    tidy_end_ = (header & 2u) == 0;
    views_outlive_instance_ = (header & 4u) != 0;
    handler_.react = [this] { react_to_callback(); };
}

void Session::run() {
    if (initialize_first_) {
        const vst3::tresult r = component_->initialize(&app_);
        expect_code(r);
        // After a refused initialize the operations still run, only without the parameter check.
        initialized_ = r == vst3::kResultOk;
    }
    for (int op = 0; op < max_operations && !in_.done(); ++op) {
        step();
        if (initialized_) check_parameters();
    }
}

void Session::step() {
    // Several values lead to the same call to weight it: process gets 4 of the 28, most others 1.
    switch (in_.byte() % 28) {
    case 0: initialize(); break;
    case 1: terminate(); break;
    case 2: bus_info(); break;
    case 3: activate_bus(); break;
    case 4: set_arrangements(); break;
    case 5: get_arrangement(); break;
    case 6: setup_processing(); break;
    case 7: set_active(); break;
    case 8: set_processing(); break;
    case 9:
    case 10:
    case 11:
    case 12: process(); break;
    case 13: save_state(); break;
    case 14: load_state(); break;
    case 15: parameter_info(); break;
    case 16:
    case 17: parameter_values(); break;
    case 18: parameter_texts(); break;
    case 19: controller_calls(); break;
    case 20: component_queries(); break;
    case 21: create_view(); break;
    case 22:
    case 23: view_calls(); break;
    case 24: release_view(); break;
    case 25: query_interface(); break;
    case 26: factory_calls(); break;
    default: activation_cycles(); break;
    }
}

void Session::expect_code(vst3::tresult r) const { FUZZ_CHECK(is_result_code(r)); }

// NaN fails the range test as well, since it compares false with both bounds.
void Session::check_parameters() {
    const vst3::int32 count = controller_->getParameterCount();
    FUZZ_CHECK(count >= 0 && count < 4096);
    for (vst3::uint32 id : stavel::test::host_ids) {
        const vst3::ParamValue n = controller_->getParamNormalized(id & 0x7FFFFFFFu);
        FUZZ_CHECK(n >= 0.0 && n <= 1.0);
    }
}

// The order matters: the optional shutdown calls need live interfaces, and the component goes last
// so that its release returns the final count. A tidy end accepts any known result code, because
// the program may have left the instance uninitialized or already terminated.
Session::~Session() {
    if (tidy_end_) {
        expect_code(processor_->setProcessing(0));
        expect_code(component_->setActive(0));
        expect_code(component_->terminate());
    }
    if (!views_outlive_instance_) {
        while (!views_.empty()) release_view();
    }
    processor_->release();
    controller_->release();
    const vst3::uint32 left = component_->release();
    // The instance is gone with the last reference, unless a view still holds one.
    if (views_.empty()) FUZZ_CHECK(left == 0);
    while (!views_.empty()) release_view();
    // Whatever the plug-in kept of the host's objects, it gave back.
    FUZZ_CHECK(app_.balanced() && handler_.balanced());
    // This has to follow the release of the remaining views, which could still hold a frame or a
    // registration with it.
    FUZZ_CHECK(frame_.balanced() && loop_frame_.balanced());
    FUZZ_CHECK(frame_.nothing_registered() && loop_frame_.nothing_registered());
}

} // namespace stavel::fuzz
