// Interface queries with known and unknown ids on every object the host holds, and the factory's
// calls: its infos with any index, instances of any class and interface, its host context.

#include <cstring>
#include <memory>

#include "fuzz_check.h"
#include "result_codes.h"
#include "session.h"

namespace stavel::fuzz {
namespace {

using vst3::int32;

// Mixes ids of plug-in and host interfaces, so a plug-in object is also asked for things such as
// IBStream or IPlugFrame.
const vst3::Uid* const known_ids[] = {&vst3::FUnknown_iid,
                                      &vst3::IPluginBase_iid,
                                      &vst3::IComponent_iid,
                                      &vst3::IAudioProcessor_iid,
                                      &vst3::IEditController_iid,
                                      &vst3::IProcessContextRequirements_iid,
                                      &vst3::IPlugView_iid,
                                      &vst3::IPlugViewContentScaleSupport_iid,
                                      &vst3::IBStream_iid,
                                      &vst3::IPluginFactory_iid,
                                      &vst3::IPluginFactory2_iid,
                                      &vst3::IPluginFactory3_iid,
                                      &vst3::IComponentHandler_iid,
                                      &vst3::IComponentHandler2_iid,
                                      &vst3::IHostApplication_iid,
                                      &vst3::IEventList_iid,
                                      &vst3::IParamValueQueue_iid,
                                      &vst3::IParameterChanges_iid,
                                      &vst3::IPlugFrame_iid,
                                      &vst3::linux_run_loop::IRunLoop_iid,
                                      &vst3::linux_run_loop::ITimerHandler_iid,
                                      &vst3::linux_run_loop::IEventHandler_iid};

// A known id, one a byte away from a known one, or any 16 bytes.
vst3::Uid any_id(ByteProgram& in) {
    // A copy, so the changes below leave the table's ids as they are. Two of the four cases return
    // it unchanged.
    vst3::Uid id = *in.pick(known_ids);
    switch (in.byte() % 4) {
    // Flips a single bit, so the result differs from the id it came from: a byte 0x41 with bit 3
    // flipped becomes 0x49. This finds comparisons that skip part of the 16 bytes.
    case 0: id.bytes[in.below(16)] ^= vst3::uint8(1u << (in.byte() % 8)); break;
    case 1:
        for (auto& b : id.bytes) b = in.byte();
        break;
    default: break;
    }
    return id;
}

// memchr stops at capacity, so an unterminated field is not read past its end.
bool terminated_within(const char* text, std::size_t capacity) { return std::memchr(text, 0, capacity) != nullptr; }

// A call through an interface the plug-in just handed out, to see that it is the interface asked
// for; then the reference goes back.
void use_interface(const vst3::Uid& id, void* obj) {
    // A void pointer carries no type, so each cast must name the very interface that was asked
    // for; another one would call through the wrong function table. Ids without a branch here get
    // just the reference calls below.
    if (std::memcmp(&id, &vst3::IComponent_iid, 16) == 0) {
        static_cast<vst3::IComponent*>(obj)->getBusCount(vst3::kAudio, vst3::kInput);
    } else if (std::memcmp(&id, &vst3::IAudioProcessor_iid, 16) == 0) {
        static_cast<vst3::IAudioProcessor*>(obj)->getLatencySamples();
    } else if (std::memcmp(&id, &vst3::IEditController_iid, 16) == 0) {
        static_cast<vst3::IEditController*>(obj)->getParameterCount();
    } else if (std::memcmp(&id, &vst3::IProcessContextRequirements_iid, 16) == 0) {
        static_cast<vst3::IProcessContextRequirements*>(obj)->getProcessContextRequirements();
    } else if (std::memcmp(&id, &vst3::IPlugView_iid, 16) == 0) {
        static_cast<vst3::IPlugView*>(obj)->canResize();
    }
    // Works for whichever id was answered, because COM-style interfaces all begin with the
    // FUnknown methods.
    auto* unknown = static_cast<vst3::FUnknown*>(obj);
    unknown->addRef();
    unknown->release();
    // The first release undoes the addRef above, this one gives back the reference that
    // queryInterface took. The object may be gone afterwards, so obj must not be used again.
    unknown->release();
}

// The factory's host context outlives every session: a factory may keep it.
HostApplication factory_context;

} // namespace

void Session::query_interface() {
    // The last slot is null while no view is open, and drawing it ends the call early.
    vst3::FUnknown* objects[] = {component_, processor_, controller_, views_.empty() ? nullptr : views_.front()};
    vst3::FUnknown* object = objects[in_.byte() % 4];
    if (!object) return;
    const vst3::Uid id = any_id(in_);
    void* obj = reinterpret_cast<void*>(uintptr_t(0x1)); // must be overwritten
    const bool no_result = in_.one_in(32);
    const vst3::tresult r = object->queryInterface(id.tuid(), no_result ? nullptr : &obj);
    expect_code(r);
    if (no_result) {
        // With nowhere to put the answer, success is not acceptable. The function returns here
        // because obj still holds its starting value and says nothing.
        FUZZ_CHECK(r != vst3::kResultOk);
        return;
    }
    // A refusal that leaves the 0x1 in place fails as well: the left side is false and the right
    // side true.
    FUZZ_CHECK((r == vst3::kResultOk) == (obj != nullptr)); // an answer, or null on a refusal
    // Hands over the reference along with the pointer; use_interface releases it.
    if (obj) use_interface(id, obj);
}

void Session::factory_calls() {
    // Index and count are taken before the choice, so the cases that have no use for the index
    // consume it from the input too.
    const int32 index = in_.index();
    const int32 count = factory_.countClasses();
    FUZZ_CHECK(count >= 0);
    // Values 4 and 5 both land in default, so creating an instance gets two of the six values.
    switch (in_.byte() % 6) {
    case 0: {
        auto info = std::make_unique<vst3::PFactoryInfo>();
        // Without a terminator written by the factory, the texts fail the check below. That
        // includes success on a null pointer, which leaves these bytes untouched.
        std::memset(info.get(), 0xFF, sizeof(vst3::PFactoryInfo));
        const vst3::tresult r = factory_.getFactoryInfo(in_.one_in(16) ? nullptr : info.get());
        expect_code(r);
        if (r == vst3::kResultOk)
            FUZZ_CHECK(terminated_within(info->vendor, sizeof(info->vendor)) &&
                       terminated_within(info->url, sizeof(info->url)) &&
                       terminated_within(info->email, sizeof(info->email)));
        break;
    }
    case 1: {
        auto info = std::make_unique<vst3::PClassInfo>();
        const vst3::tresult r = factory_.getClassInfo(index, in_.one_in(16) ? nullptr : info.get());
        expect_code(r);
        // With two classes, success for index -1 or 2 breaks this check; refusing a valid index is
        // allowed.
        if (r == vst3::kResultOk) FUZZ_CHECK(index >= 0 && index < count);
        break;
    }
    case 2: {
        void* obj = nullptr;
        // Leaves without a release, since a refused query gives no reference.
        if (factory_.queryInterface(vst3::IPluginFactory2_iid.tuid(), &obj) != vst3::kResultOk) break;
        auto* factory2 = static_cast<vst3::IPluginFactory2*>(obj);
        auto info = std::make_unique<vst3::PClassInfo2>();
        const vst3::tresult r = factory2->getClassInfo2(index, in_.one_in(16) ? nullptr : info.get());
        expect_code(r);
        if (r == vst3::kResultOk) FUZZ_CHECK(index >= 0 && index < count);
        // Returns the reference taken by the query above; every path after a successful query
        // passes here.
        factory2->release();
        break;
    }
    case 3: {
        void* obj = nullptr;
        if (factory_.queryInterface(vst3::IPluginFactory3_iid.tuid(), &obj) != vst3::kResultOk) break;
        auto* factory3 = static_cast<vst3::IPluginFactory3*>(obj);
        auto info = std::make_unique<vst3::PClassInfoW>();
        const vst3::tresult r = factory3->getClassInfoUnicode(index, in_.one_in(16) ? nullptr : info.get());
        expect_code(r);
        if (r == vst3::kResultOk) FUZZ_CHECK(index >= 0 && index < count);
        // Passing null asks the factory to do without a host context. The other object is static,
        // so a pointer the factory keeps stays valid after this session ends.
        expect_code(factory3->setHostContext(in_.one_in(4) ? nullptr : &factory_context));
        factory3->release();
        break;
    }
    default: {
        // Another instance beside the session's, of any class id and interface.
        vst3::Uid cid = cid_;
        // Otherwise the session's own class id stays, which lets the call get past the class
        // lookup to the choice of interface.
        if (in_.flag()) cid = any_id(in_);
        const vst3::Uid iid = any_id(in_);
        void* obj = reinterpret_cast<void*>(uintptr_t(0x1)); // must be overwritten
        // Drawn one after another before the call, because the order in which a call's arguments
        // are evaluated is not fixed and the same input could otherwise take different paths.
        const bool null_cid = in_.one_in(32), null_iid = in_.one_in(32), no_result = in_.one_in(32);
        const vst3::tresult r = factory_.createInstance(null_cid ? nullptr : cid.tuid(),
                                                        null_iid ? nullptr : iid.tuid(), no_result ? nullptr : &obj);
        expect_code(r);
        if (no_result || null_cid || null_iid) {
            // Any one of the three nulls is enough to demand a refusal.
            FUZZ_CHECK(r != vst3::kResultOk);
            if (r == vst3::kResultOk && !no_result) static_cast<vst3::FUnknown*>(obj)->release();
            break;
        }
        // As for queries, success must come with an object, and a refusal must overwrite the
        // starting 0x1 with null.
        FUZZ_CHECK((r == vst3::kResultOk) == (obj != nullptr));
        // The new instance has a single owner here, so one release must bring its count to 0; a
        // higher count would mean that creation left a reference behind.
        if (obj) FUZZ_CHECK(static_cast<vst3::FUnknown*>(obj)->release() == 0);
        break;
    }
    }
}

} // namespace stavel::fuzz
