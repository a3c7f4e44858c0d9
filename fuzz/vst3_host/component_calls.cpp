// The processor side's calls: initialize and terminate, buses and arrangements, the processing
// setup, activation, and the saved state.

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include <sanitizer/allocator_interface.h>

#include "fuzz_check.h"
#include "param_ids.h"
#include "result_codes.h"
#include "session.h"

namespace stavel::fuzz {
namespace {

using vst3::int32;

// Stops at the given capacity, so a name without a terminator gives false instead of a read past
// the array.
bool terminated_within(const vst3::char16* text, std::size_t capacity) {
    for (std::size_t i = 0; i < capacity; ++i) {
        if (text[i] == 0) return true;
    }
    return false;
}

// Seven times in eight this is 0 or 1. Otherwise index() reads further bytes and may give an edge
// such as -1, or again a small valid number.
int32 media_type(ByteProgram& in) { return in.byte() < 224 ? int32(in.byte() % 2) : in.index(); }
int32 direction(ByteProgram& in) { return in.byte() < 224 ? int32(in.byte() % 2) : in.index(); }
// The rare branch passes a raw byte, so true may arrive as 2 or 0x80 and not just 1. Callers
// therefore test the value against zero.
vst3::TBool any_bool(ByteProgram& in) { return in.byte() < 224 ? vst3::TBool(in.byte() % 2) : in.byte(); }

// The params' values, to see that a refused call changed none.
std::vector<vst3::ParamValue> current_values(vst3::IEditController& controller) {
    std::vector<vst3::ParamValue> values;
    // The mask clears the top bit, which VST3 keeps out of the range for a plug-in's own parameter
    // ids.
    for (vst3::uint32 id : stavel::test::host_ids) values.push_back(controller.getParamNormalized(id & 0x7FFFFFFFu));
    return values;
}

// Three times in four the stream has no faults. Otherwise each fault is drawn by itself, so they
// can combine. A spent program reads 0 here and gets the defaults.
StreamFaults stream_faults(ByteProgram& in) {
    StreamFaults f;
    if (in.byte() < 192) return f;
    f.step = in.flag() ? int32(1 + in.byte() % 16) : 0;
    f.fail_from = in.flag() ? vst3::int64(in.u16()) : -1;
    f.seeks_fail = in.one_in(4);
    return f;
}

} // namespace

void Session::initialize() {
    vst3::FUnknown* context = &app_;
    // One time in eight the context is not the host application: it is null, or the handler, a
    // valid object of another kind.
    if (in_.one_in(8)) context = in_.flag() ? nullptr : static_cast<vst3::IComponentHandler*>(&handler_);
    // Either interface may receive the call, yet both share the one initialized_ flag. Success
    // through the component followed by success through the controller, with no terminate between,
    // breaks the check below.
    vst3::IPluginBase* base = in_.flag() ? static_cast<vst3::IPluginBase*>(component_) : controller_;
    const vst3::tresult r = base->initialize(context);
    expect_code(r);
    if (r == vst3::kResultOk) {
        FUZZ_CHECK(!initialized_); // a second initialize without terminate is refused
        initialized_ = true;
    }
}

void Session::terminate() {
    vst3::IPluginBase* base = in_.flag() ? static_cast<vst3::IPluginBase*>(component_) : controller_;
    const vst3::tresult r = base->terminate();
    expect_code(r);
    // Both flags fall together, since an instance that is terminated cannot still be active. A
    // refused terminate leaves them as they were.
    if (r == vst3::kResultOk) initialized_ = active_ = false;
}

void Session::bus_info() {
    // Declarators are evaluated left to right, so the operands leave the program in a fixed order.
    // Reading them inside the call's argument list would leave that order to the compiler, and a
    // saved input could replay differently.
    const int32 type = media_type(in_), dir = direction(in_), index = in_.index();
    const int32 count = component_->getBusCount(type, dir);
    FUZZ_CHECK(count >= 0 && count < 64);
    auto info = std::make_unique<vst3::BusInfo>();
    // With every byte at 0xFF the name holds no zero and channelCount reads as -1, so a call that
    // reports success without filling the struct fails the checks at the end.
    std::memset(info.get(), 0xFF, sizeof(vst3::BusInfo));
    const vst3::tresult r = component_->getBusInfo(type, dir, index, *info);
    expect_code(r);
    if (r != vst3::kResultOk) return;
    FUZZ_CHECK(index >= 0 && index < count);
    FUZZ_CHECK(info->channelCount >= 0 && terminated_within(info->name, 128));
}

void Session::activate_bus() {
    const int32 type = media_type(in_), dir = direction(in_), index = in_.index();
    const vst3::tresult r = component_->activateBus(type, dir, index, any_bool(in_));
    expect_code(r);
    if (r == vst3::kResultOk) FUZZ_CHECK(index >= 0 && index < component_->getBusCount(type, dir));
}

void Session::set_arrangements() {
    static const vst3::SpeakerArrangement arrangements[] = {
        vst3::SpeakerArr::kStereo,   vst3::SpeakerArr::kMono, vst3::SpeakerArr::kEmpty, 0x7, 0x3F, 0x1,
        ~vst3::SpeakerArrangement(0)};
    static const int32 odd_counts[] = {0, 2, 3, -1};
    // Fills the list and returns the count to announce. The two agree except for a count of -1,
    // which goes with an empty list because the size is held at 0 or more.
    auto make = [&](std::vector<vst3::SpeakerArrangement>& list) {
        const int32 n = in_.byte() < 224 ? 1 : in_.pick(odd_counts);
        list.resize(std::size_t(std::max(n, 0)));
        for (auto& a : list) a = in_.byte() < 240 ? in_.pick(arrangements) : in_.u64();
        return n;
    };
    std::vector<vst3::SpeakerArrangement> ins, outs;
    const int32 num_ins = make(ins), num_outs = make(outs);
    // The count stays as drawn when the pointer becomes null, so the call can be told of one bus
    // and given no array for it.
    vst3::SpeakerArrangement* in_ptr = in_.one_in(16) ? nullptr : ins.data();
    vst3::SpeakerArrangement* out_ptr = in_.one_in(16) ? nullptr : outs.data();
    const vst3::tresult r = processor_->setBusArrangements(in_ptr, num_ins, out_ptr, num_outs);
    expect_code(r);
    if (r != vst3::kResultOk) return;
    // Only stereo to stereo and mono to mono are taken.
    FUZZ_CHECK(num_ins == 1 && num_outs == 1 && in_ptr && out_ptr);
    // Reading element 0 relies on the check before it: a count of 1 means that make() sized that
    // list to one element.
    FUZZ_CHECK(ins[0] == outs[0] && (ins[0] == vst3::SpeakerArr::kStereo || ins[0] == vst3::SpeakerArr::kMono));
}

void Session::get_arrangement() {
    const int32 dir = direction(in_), index = in_.index();
    vst3::SpeakerArrangement arrangement = ~vst3::SpeakerArrangement(0);
    const vst3::tresult r = processor_->getBusArrangement(dir, index, arrangement);
    expect_code(r);
    if (r == vst3::kResultOk) FUZZ_CHECK(index == 0 && (dir == vst3::kInput || dir == vst3::kOutput));
}

// Counts the speakers in the input bus's arrangement, one bit each: stereo has two bits set and
// gives 2. An empty arrangement is raised to 1, anything above 8 is cut to 8, and a refused query
// counts as stereo.
int32 Session::arranged_channels() {
    vst3::SpeakerArrangement arrangement = 0;
    if (processor_->getBusArrangement(vst3::kInput, 0, arrangement) != vst3::kResultOk) return 2;
    return std::clamp(std::popcount(arrangement), 1, 8);
}

void Session::setup_processing() {
    static const int32 modes[] = {vst3::kRealtime, vst3::kPrefetch, vst3::kOffline};
    static const int32 odd_sizes[] = {vst3::kSample64, -1, 2};
    static const int32 blocks[] = {512,
                                   1,
                                   64,
                                   1024,
                                   4096,
                                   65536,
                                   65537,
                                   0,
                                   -1,
                                   std::numeric_limits<int32>::min(),
                                   std::numeric_limits<int32>::max()};
    static const double rates[] = {44100.0, 48000.0, 96000.0, 88200.0, 192000.0, 22050.0, 8000.0, 384000.0};
    vst3::ProcessSetup setup{};
    // Each field draws its own byte to choose between table and odd value, so a setup can be wrong
    // in one field and valid in the rest. The block table itself mixes both kinds: 65536 is the
    // largest size accepted, 65537 is just past it.
    setup.processMode = in_.byte() < 224 ? in_.pick(modes) : in_.i32();
    setup.symbolicSampleSize = in_.byte() < 224 ? vst3::kSample32 : in_.pick(odd_sizes);
    setup.maxSamplesPerBlock = in_.byte() < 224 ? in_.pick(blocks) : in_.i32();
    setup.sampleRate = in_.byte() < 160 ? in_.pick(rates) : in_.real();
    // VST3 passes the setup by non-const reference, so the checks use a copy of what was asked
    // for, whatever the call does to the struct.
    const vst3::ProcessSetup asked = setup;
    const vst3::tresult r = processor_->setupProcessing(setup);
    expect_code(r);
    if (r != vst3::kResultOk) return;
    // A setup is taken only with 32-bit samples, a block of 1 to 65536 frames and a real rate.
    FUZZ_CHECK(asked.symbolicSampleSize == vst3::kSample32);
    FUZZ_CHECK(asked.maxSamplesPerBlock >= 1 && asked.maxSamplesPerBlock <= 65536);
    FUZZ_CHECK(std::isfinite(asked.sampleRate) && asked.sampleRate > 0.0);
    // Reached after an accepted setup alone, so a refused one leaves the last accepted block size
    // in place.
    max_block_ = asked.maxSamplesPerBlock;
}

void Session::set_active() {
    const vst3::TBool state = any_bool(in_);
    const vst3::tresult r = component_->setActive(state);
    expect_code(r);
    // A refused call keeps the old flag, so active_ follows what the plug-in accepted and not what
    // was requested.
    if (r == vst3::kResultOk) active_ = state != 0;
}

void Session::set_processing() {
    const vst3::TBool state = any_bool(in_);
    const vst3::tresult r = processor_->setProcessing(state);
    expect_code(r);
    // The rule runs one way: stopping while inactive may give either result, and so may starting
    // while active.
    if (state && !active_) FUZZ_CHECK(r != vst3::kResultOk); // processing needs an active instance
}

// Activation cycles after the first leave the heap as they found it: nothing grows per cycle.
void Session::activation_cycles() {
    // Each cycle ends with setActive(0), so starting from an inactive instance means active_ is
    // still right afterwards and needs no update.
    if (active_ || !initialized_) return;
    auto cycle = [&] {
        const bool on = component_->setActive(1) == vst3::kResultOk;
        if (on && in_.flag()) {
            expect_code(processor_->setProcessing(1));
            expect_code(processor_->setProcessing(0));
        }
        expect_code(component_->setActive(0));
        return on;
    };
    // The first cycle may allocate memory that is kept for later ones, so the baseline is taken
    // after it. If it could not activate, there is nothing to measure.
    if (!cycle()) return;
    const std::size_t after_first = __sanitizer_get_current_allocated_bytes();
    // Each cycle draws its own flag, so a later one may start processing where the first did not;
    // that path must not add to the heap either.
    for (int i = 0; i < 3; ++i) cycle();
    FUZZ_CHECK(__sanitizer_get_current_allocated_bytes() <= after_first);
}

void Session::component_queries() {
    switch (in_.byte() % 6) {
    case 0: {
        auto cid = std::make_unique<vst3::int8[]>(16);
        expect_code(component_->getControllerClassId(cid.get()));
        break;
    }
    case 1: expect_code(component_->setIoMode(in_.index())); break;
    case 2: {
        vst3::RoutingInfo in_info{in_.index(), in_.index(), in_.index()}, out_info{};
        expect_code(component_->getRoutingInfo(in_info, out_info));
        break;
    }
    case 3: {
        const int32 size = in_.flag() ? int32(in_.byte() % 3) : in_.i32();
        const vst3::tresult r = processor_->canProcessSampleSize(size);
        expect_code(r);
        // Support for 32-bit samples is required once initialized, while 64-bit must be denied in
        // any state.
        if (size == vst3::kSample32 && initialized_) FUZZ_CHECK(r == vst3::kResultTrue);
        if (size == vst3::kSample64) FUZZ_CHECK(r != vst3::kResultTrue);
        break;
    }
    case 4:
        processor_->getLatencySamples();
        processor_->getTailSamples();
        break;
    default: {
        void* obj = nullptr;
        if (component_->queryInterface(vst3::IProcessContextRequirements_iid.tuid(), &obj) == vst3::kResultOk) {
            auto* requirements = static_cast<vst3::IProcessContextRequirements*>(obj);
            requirements->getProcessContextRequirements();
            // A successful queryInterface hands over a reference, which has to be given back here
            // or the object would outlive the session.
            requirements->release();
        }
        break;
    }
    }
}

void Session::save_state() {
    const bool faulty = in_.flag();
    HostStream stream({}, faulty ? stream_faults(in_) : StreamFaults{});
    const vst3::tresult r = component_->getState(in_.one_in(16) ? nullptr : &stream);
    expect_code(r);
    FUZZ_CHECK(stream.balanced());
    if (r != vst3::kResultOk || faulty) return;
    // Kept from fault-free saves alone, because stream_to_load() uses these bytes as its valid
    // starting point.
    saved_ = stream.bytes();
    if (!initialized_ || active_ || !in_.one_in(4)) return;
    // A saved state loads back and saves to the same bytes.
    HostStream load(saved_), again;
    FUZZ_CHECK(component_->setState(&load) == vst3::kResultOk);
    FUZZ_CHECK(component_->getState(&again) == vst3::kResultOk);
    FUZZ_CHECK(again.bytes() == saved_);
}

std::unique_ptr<HostStream> Session::stream_to_load() {
    std::vector<vst3::uint8> bytes;
    // Writes the length as eight bytes, lowest first: 300 becomes 0x2C, 0x01 and six zeros.
    auto length_prefix = [&](vst3::uint64 length) {
        for (int i = 0; i < 8; ++i) bytes.push_back(vst3::uint8(length >> (8 * i)));
    };
    switch (in_.byte() % 6) {
    case 0: bytes = saved_; break;
    case 1: // the saved state, changed at a few bytes
        bytes = saved_;
        // Makes one to four edits. The test for empty also guards below(), which would divide by
        // zero for a size of 0. Assignment evaluates its right side first, so the new value is
        // read from the program before its position.
        for (int edits = 1 + in_.byte() % 4; edits > 0 && !bytes.empty(); --edits)
            bytes[in_.below(uint32_t(bytes.size()))] = in_.byte();
        break;
    case 2: // the saved state, cut short
        bytes = saved_;
        // The new size is at most one less than the old, so a state that is not empty does lose
        // something.
        bytes.resize(bytes.empty() ? 0 : in_.below(uint32_t(bytes.size())));
        break;
    case 3: { // any document behind a matching length
        std::vector<vst3::uint8> doc(in_.u16() % 2048);
        for (auto& b : doc) b = in_.byte();
        length_prefix(doc.size());
        bytes.insert(bytes.end(), doc.begin(), doc.end());
        break;
    }
    case 4: { // a length that the bytes do not have
        static const vst3::uint64 lengths[] = {
            vst3::uint64(1) << 63, vst3::uint64(1) << 32, ~vst3::uint64(0), vst3::uint64(1) << 30, 9, 0};
        length_prefix(in_.pick(lengths));
        // The tail has 0 to 31 bytes, so the huge lengths cannot be met, while 9 may be too long,
        // exact or too short.
        for (int i = in_.byte() % 32; i > 0; --i) bytes.push_back(in_.byte());
        break;
    }
    default:
        // At most 15 bytes with no prefix added, so the stream can end inside the eight bytes of
        // the length.
        for (int i = in_.byte() % 16; i > 0; --i) bytes.push_back(in_.byte());
        break;
    }
    return std::make_unique<HostStream>(std::move(bytes), stream_faults(in_));
}

void Session::load_state() {
    std::unique_ptr<HostStream> stream = stream_to_load();
    // Values are read before the call and just for an initialized instance; otherwise the list
    // stays empty and the comparison at the end is skipped.
    const std::vector<vst3::ParamValue> before =
        initialized_ ? current_values(*controller_) : std::vector<vst3::ParamValue>{};
    const vst3::tresult r = component_->setState(in_.one_in(16) ? nullptr : stream.get());
    expect_code(r);
    FUZZ_CHECK(stream->balanced());
    // A refused state changes nothing.
    if (r != vst3::kResultOk && initialized_) FUZZ_CHECK(current_values(*controller_) == before);
}

} // namespace stavel::fuzz
