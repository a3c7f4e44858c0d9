// The function tables of our VST 3 interfaces against the official ones: each interface of ours
// is implemented by a probe whose every method notes its name and arguments and returns a value
// of its own, and is then called, method by method, through the official interface of the same
// name, as a host calls our module's objects (and our module a host's). The probe's method of
// that name must run, with the arguments as given, and its value must come back. Signatures,
// layouts and ids are checked at compile time (vst3_twins_check.cpp); here also the texts the
// official headers give as plain constants. IProcessContextRequirements has no official twin in
// these headers and is not called here.

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

// Macros of the official headers that are names in ours.
#undef kVstAudioEffectClass
#undef FileDescriptor
#undef TimerInterval

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "vst3/abi/all.h"

namespace vst3::test {
namespace {

namespace sb = Steinberg;
namespace sv = Steinberg::Vst;

// Shared by the probes in this file and read by ran() right after its call. A probe method
// overwrites it, so it holds one call at a time and a test must check each call before making the
// next.
std::string last_call; // what the probe's method that ran last noted

// Writes one argument in a form that does not depend on its exact type, because the same argument
// is written twice: by the probe with our type and by the test with the official type or a plain
// literal. A pointer is written as its address, also when it is a char pointer, so a text argument
// passes only if the very same pointer arrives, and the memory behind it is not read.
template <class T>
void show(std::ostringstream& out, T value) {
    if constexpr (std::is_pointer_v<T>) {
        // The stream keeps its number base, so it is set back to decimal here. Otherwise the 18
        // that follows the handler in registerEventHandler would be written as 12 in a failure
        // message.
        out << "0x" << std::hex << reinterpret_cast<std::uintptr_t>(value) << std::dec;
    } else if constexpr (std::is_floating_point_v<T>) {
        out << value;
    } else {
        // Streaming a one-byte TBool directly would write it as a character. Through long long, a
        // TBool of 1 and the literal 1 in a test both give "1", and u'K' gives "75".
        out << static_cast<long long>(value); // bools, chars and char16_t as numbers
    }
}

// Builds the text by which a call is recognised, for example "addPoint(77, 0.8125, 0x...)".
// Arguments are taken by value, so arrays such as a TUID, a String128 or a buffer decay to
// pointers and are written as addresses. Structures have no written form here, so probes and tests
// pass their address instead.
template <class... Args>
std::string call_text(const char* method, Args... args) {
    std::ostringstream out;
    // 17 significant digits are enough to tell any two different doubles apart. With the default
    // of 6, a value changed slightly on the way could still give the same text.
    out.precision(17);
    out << method << '(';
    // The fold below runs from left to right: it writes the separator, then the argument, and then
    // sets the separator for the next one, so that no comma stands before the first argument or
    // after the last.
    [[maybe_unused]] const char* separator = ""; // unread when there are no arguments
    ((out << separator, show(out, args), separator = ", "), ...);
    out << ')';
    return out.str();
}

// What each probe method returns, by type, so that a value lost on the way back shows.
int answer_object;
// Picks the value from the return type alone, so ran() can work out what to expect from the
// official method's type without asking the probe. Methods with the same return type give the same
// value, and what tells them apart is the text in last_call.
template <class R>
R answer() {
    if constexpr (std::is_pointer_v<R>) {
        // The address serves only as a recognisable pointer value. There is no object of type R
        // behind it, so a returned pointer may be compared but not used.
        return reinterpret_cast<R>(&answer_object);
    } else if constexpr (std::is_floating_point_v<R>) {
        // This branch must come before the signed one, as std::is_signed is true for
        // floating-point types too. 0.375 is exact in binary, so comparing it with != is reliable.
        return R(0.375);
    } else if constexpr (std::is_signed_v<R>) {
        // A probe answers a tresult with this value. It has several nonzero bytes, so a result cut
        // to one or two bytes or replaced by 0 would not match.
        return R(0x1234567);
    } else {
        // The top bit is set, so this does not fit a signed 32-bit integer and differs from the
        // signed answer. An unsigned value that lost its upper bits on the way would not match
        // either.
        return R(0x89ABCDEFu);
    }
}

// The body of the probe methods: it records the call and then returns the answer for R. R has to
// be written out at the call because it cannot be deduced. The method name is a plain string, so
// it must be spelled as in the test that expects it; a new probe method with a copied name would
// make its test fail.
template <class R, class... Args>
R noted(const char* method, Args... args) {
    last_call = call_text(method, args...);
    if constexpr (std::is_void_v<R>) {
        // answer<void>() has no meaning, so for the void methods of the run loop handlers
        // recording the call is all there is to do.
        return;
    } else {
        return answer<R>();
    }
}

// Runs one call through an official interface: the probe's method `expected` names must be the
// one that ran, with those arguments, and the value it returned must arrive.
template <class Call>
testing::AssertionResult ran(Call call, const std::string& expected) {
    // Clears what the previous call left. Without this, a call that reached no probe method could
    // pass on an old text when the same call is made twice in a row. The expected text is already
    // built by now, as it is an argument of this function.
    last_call = "nothing";
    using R = decltype(call());
    // The lambda runs exactly once in whichever branch is taken; the decltype above does not
    // evaluate it. With no value to compare, a void call is judged by last_call alone.
    if constexpr (std::is_void_v<R>) {
        call();
    } else if constexpr (std::is_pointer_v<R>) {
        // Compared as plain addresses, since the official pointer type and the one the probe
        // returned are unrelated types to the compiler.
        if (static_cast<const void*>(call()) != &answer_object)
            return testing::AssertionFailure() << expected << " returned another pointer";
    } else {
        // R is the official return type here, while the probe used ours. If one were signed and
        // the other unsigned, 0x1234567 would meet 0x89ABCDEF and the check would fail.
        if (call() != answer<R>()) return testing::AssertionFailure() << expected << " returned another value";
    }
    // Catches a call that landed in a neighbouring method with the same return type, and arguments
    // that were swapped, cut short or lost. The message shows both texts. A wrong return value is
    // reported first, so in that case the method that ran is not named.
    if (last_call != expected) return testing::AssertionFailure() << "ran " << last_call << " for " << expected;
    return testing::AssertionSuccess();
}

// Our object, seen as the official interface: what crosses the module boundary is the pointer
// alone, so the compiler is not told where it came from.
template <class Official, class Ours>
Official* as_official(Ours* ours) {
    // Reading the pointer back from a volatile keeps the compiler from tracing it to the probe, so
    // it cannot resolve the calls at compile time and has to go through the function table.
    const void* volatile crossing = ours;
    // A cast from void* keeps the address as it is and adjusts nothing. The argument must
    // therefore already point to our interface and not to some other part of the probe, which is
    // why the tests cast with static_cast to the interface first.
    return static_cast<Official*>(const_cast<void*>(crossing));
}

// The probes: FUnknown's three methods and IPluginBase's two, then each interface's own.

template <class Interface>
class UnknownProbe : public Interface {
public:
    // Only notes the call: obj is left unwritten and no interface is handed out, so a test must
    // not use the pointer it passed in. The id decays to a pointer and is noted by address, not by
    // content.
    tresult VST3_CALL queryInterface(const TUID iid, void** obj) override {
        return noted<tresult>("queryInterface", iid, obj);
    }
    // Nothing is counted, and release destroys nothing. The probes are local variables of their
    // tests, so they outlive any number of these calls.
    uint32 VST3_CALL addRef() override { return noted<uint32>("addRef"); }
    uint32 VST3_CALL release() override { return noted<uint32>("release"); }

protected:
    // Protected and not virtual, so a probe cannot be deleted through this base. The final classes
    // derived from it are destroyed under their own type at the end of the test.
    ~UnknownProbe() = default;
};

// Used for the two interfaces that build on IPluginBase, IComponent and IEditController. Their
// tests pair it with expect_plugin_base, while the tests of the other probes call expect_unknown
// directly.
template <class Interface>
class PluginBaseProbe : public UnknownProbe<Interface> {
public:
    tresult VST3_CALL initialize(FUnknown* context) override { return noted<tresult>("initialize", context); }
    tresult VST3_CALL terminate() override { return noted<tresult>("terminate"); }

protected:
    ~PluginBaseProbe() = default;
};

// Checks the three methods the interfaces here share. It is called through the derived official
// interface and not through FUnknown, so it also shows that the table of that interface begins
// with them.
template <class Official>
void expect_unknown(Official* official) {
    // The id is not looked up. It gives queryInterface an address to carry, different from that of
    // obj, so that the two arguments cannot change places unnoticed.
    sb::TUID iid{};
    void* obj = nullptr;
    EXPECT_TRUE(ran([&] { return official->queryInterface(iid, &obj); }, call_text("queryInterface", iid, &obj)));
    EXPECT_TRUE(ran([&] { return official->addRef(); }, call_text("addRef")));
    EXPECT_TRUE(ran([&] { return official->release(); }, call_text("release")));
}

// Covers FUnknown's methods first and then the two that follow them in the table, so the test of a
// component or controller need only add the interface's own.
template <class Official>
void expect_plugin_base(Official* official) {
    expect_unknown(official);
    // A made-up context: the probe notes the address and does not call through it. The tests build
    // the stream, handler, frame and view pointers in the same way, and a probe that used one of
    // them would fail.
    auto* context = reinterpret_cast<sb::FUnknown*>(&answer_object);
    EXPECT_TRUE(ran([&] { return official->initialize(context); }, call_text("initialize", context)));
    EXPECT_TRUE(ran([&] { return official->terminate(); }, call_text("terminate")));
}

// read and write have the same parameter and return types, so if they changed places in the table,
// nothing but the noted name would show it.
class StreamProbe final : public UnknownProbe<IBStream> {
public:
    tresult VST3_CALL read(void* buffer, int32 num_bytes, int32* num_bytes_read) override {
        return noted<tresult>("read", buffer, num_bytes, num_bytes_read);
    }
    tresult VST3_CALL write(void* buffer, int32 num_bytes, int32* num_bytes_written) override {
        return noted<tresult>("write", buffer, num_bytes, num_bytes_written);
    }
    tresult VST3_CALL seek(int64 pos, int32 mode, int64* result) override {
        return noted<tresult>("seek", pos, mode, result);
    }
    tresult VST3_CALL tell(int64* pos) override { return noted<tresult>("tell", pos); }
};

// The buffer and the two counters are passed for their addresses. The probe neither fills nor
// reads them, so their contents mean nothing after the calls.
TEST(Vst3FunctionTables, StreamMethodsRunThroughTheOfficialInterface) {
    StreamProbe probe;
    auto* official = as_official<sb::IBStream>(static_cast<IBStream*>(&probe));
    expect_unknown(official);
    char buffer[4];
    sb::int32 count = 0;
    sb::int64 position = 0;
    // The lengths differ between the calls, 3 for read and 4 for write, so each expected text is
    // distinct in its arguments as well as its name.
    EXPECT_TRUE(ran([&] { return official->read(buffer, 3, &count); }, call_text("read", buffer, 3, &count)));
    EXPECT_TRUE(ran([&] { return official->write(buffer, 4, &count); }, call_text("write", buffer, 4, &count)));
    // The position needs more than 32 bits: cut to its low half, -5000000000 would arrive as
    // -705032704. The mode is expected as the literal 2, which also pins the number behind
    // kIBSeekEnd.
    EXPECT_TRUE(ran([&] { return official->seek(-5000000000LL, sb::IBStream::kIBSeekEnd, &position); },
                    call_text("seek", -5000000000LL, 2, &position)));
    EXPECT_TRUE(ran([&] { return official->tell(&position); }, call_text("tell", &position)));
}

// Implements the third factory interface, which takes in the methods of the first two, so one
// object can be called through all three.
class FactoryProbe final : public UnknownProbe<IPluginFactory3> {
public:
    tresult VST3_CALL getFactoryInfo(PFactoryInfo* info) override { return noted<tresult>("getFactoryInfo", info); }
    int32 VST3_CALL countClasses() override { return noted<int32>("countClasses"); }
    tresult VST3_CALL getClassInfo(int32 index, PClassInfo* info) override {
        return noted<tresult>("getClassInfo", index, info);
    }
    tresult VST3_CALL createInstance(FIDString cid, FIDString iid, void** obj) override {
        return noted<tresult>("createInstance", cid, iid, obj);
    }
    tresult VST3_CALL getClassInfo2(int32 index, PClassInfo2* info) override {
        return noted<tresult>("getClassInfo2", index, info);
    }
    tresult VST3_CALL getClassInfoUnicode(int32 index, PClassInfoW* info) override {
        return noted<tresult>("getClassInfoUnicode", index, info);
    }
    tresult VST3_CALL setHostContext(FUnknown* context) override { return noted<tresult>("setHostContext", context); }
};

// The class indexes 7, 8 and 9 belong to one getClassInfo variant each, so a call that ends in the
// wrong variant differs in its arguments too.
TEST(Vst3FunctionTables, FactoryMethodsRunThroughEachOfficialFactoryInterface) {
    FactoryProbe probe;
    auto* official = as_official<sb::IPluginFactory3>(static_cast<IPluginFactory3*>(&probe));
    expect_unknown(official);
    sb::PFactoryInfo factory_info;
    sb::PClassInfo info;
    sb::PClassInfo2 info2;
    sb::PClassInfoW info_w;
    // Two separate arrays, so that the ids have different addresses and a swap of cid and iid
    // shows in the text. Their contents are not looked at.
    const char cid[16] = {}, iid[16] = {};
    void* obj = nullptr;
    // The first two factory interfaces are the start of the third's table.
    sb::IPluginFactory* first = official;
    EXPECT_TRUE(ran([&] { return first->getFactoryInfo(&factory_info); }, call_text("getFactoryInfo", &factory_info)));
    EXPECT_TRUE(ran([&] { return first->countClasses(); }, call_text("countClasses")));
    EXPECT_TRUE(ran([&] { return first->getClassInfo(7, &info); }, call_text("getClassInfo", 7, &info)));
    EXPECT_TRUE(
        ran([&] { return first->createInstance(cid, iid, &obj); }, call_text("createInstance", cid, iid, &obj)));
    // Converting to the base interface leaves the object the same. The call goes through the
    // second interface's view of the table, where getClassInfo2 follows the methods of the first.
    sb::IPluginFactory2* second = official;
    EXPECT_TRUE(ran([&] { return second->getClassInfo2(8, &info2); }, call_text("getClassInfo2", 8, &info2)));
    EXPECT_TRUE(
        ran([&] { return official->getClassInfoUnicode(9, &info_w); }, call_text("getClassInfoUnicode", 9, &info_w)));
    auto* context = reinterpret_cast<sb::FUnknown*>(&answer_object);
    EXPECT_TRUE(ran([&] { return official->setHostContext(context); }, call_text("setHostContext", context)));
}

// Reference parameters such as bus are noted by address. For a call across the boundary a
// reference travels as a pointer, so the test can compare it with the address of the variable it
// passed.
class ComponentProbe final : public PluginBaseProbe<IComponent> {
public:
    tresult VST3_CALL getControllerClassId(TUID class_id) override {
        return noted<tresult>("getControllerClassId", class_id);
    }
    tresult VST3_CALL setIoMode(IoMode mode) override { return noted<tresult>("setIoMode", mode); }
    int32 VST3_CALL getBusCount(MediaType type, BusDirection dir) override {
        return noted<int32>("getBusCount", type, dir);
    }
    tresult VST3_CALL getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override {
        return noted<tresult>("getBusInfo", type, dir, index, &bus);
    }
    tresult VST3_CALL getRoutingInfo(RoutingInfo& in_info, RoutingInfo& out_info) override {
        return noted<tresult>("getRoutingInfo", &in_info, &out_info);
    }
    tresult VST3_CALL activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override {
        return noted<tresult>("activateBus", type, dir, index, state);
    }
    tresult VST3_CALL setActive(TBool state) override { return noted<tresult>("setActive", state); }
    tresult VST3_CALL setState(IBStream* state) override { return noted<tresult>("setState", state); }
    tresult VST3_CALL getState(IBStream* state) override { return noted<tresult>("getState", state); }
};

// Enumerators go in on the official side and plain numbers are expected, so the test also holds
// the numeric values our side receives, such as 2 for kOfflineProcessing.
TEST(Vst3FunctionTables, ComponentMethodsRunThroughTheOfficialInterface) {
    ComponentProbe probe;
    auto* official = as_official<sv::IComponent>(static_cast<IComponent*>(&probe));
    expect_plugin_base(official);
    sb::TUID class_id{};
    sv::BusInfo bus;
    sv::RoutingInfo in_info, out_info;
    auto* stream = reinterpret_cast<sb::IBStream*>(&answer_object);
    EXPECT_TRUE(
        ran([&] { return official->getControllerClassId(class_id); }, call_text("getControllerClassId", class_id)));
    EXPECT_TRUE(ran([&] { return official->setIoMode(sv::kOfflineProcessing); }, call_text("setIoMode", 2)));
    EXPECT_TRUE(ran([&] { return official->getBusCount(sv::kEvent, sv::kOutput); }, call_text("getBusCount", 1, 1)));
    // The media type and the direction have different numbers here, 1 and 0, so exchanging them
    // would be noticed. activateBus below checks the opposite pair, 0 and 1.
    EXPECT_TRUE(ran([&] { return official->getBusInfo(sv::kEvent, sv::kInput, 7, bus); },
                    call_text("getBusInfo", 1, 0, 7, &bus)));
    EXPECT_TRUE(ran([&] { return official->getRoutingInfo(in_info, out_info); },
                    call_text("getRoutingInfo", &in_info, &out_info)));
    // The bool becomes a TBool in the official signature and arrives as 1, which show() writes
    // like the literal in the expected text.
    EXPECT_TRUE(ran([&] { return official->activateBus(sv::kAudio, sv::kOutput, 3, true); },
                    call_text("activateBus", 0, 1, 3, 1)));
    EXPECT_TRUE(ran([&] { return official->setActive(true); }, call_text("setActive", 1)));
    EXPECT_TRUE(ran([&] { return official->setState(stream); }, call_text("setState", stream)));
    EXPECT_TRUE(ran([&] { return official->getState(stream); }, call_text("getState", stream)));
}

// getLatencySamples and getTailSamples both return uint32 and take no arguments, so they give the
// same answer and differ in the noted name alone.
class ProcessorProbe final : public UnknownProbe<IAudioProcessor> {
public:
    tresult VST3_CALL setBusArrangements(SpeakerArrangement* inputs, int32 num_ins, SpeakerArrangement* outputs,
                                         int32 num_outs) override {
        return noted<tresult>("setBusArrangements", inputs, num_ins, outputs, num_outs);
    }
    tresult VST3_CALL getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override {
        return noted<tresult>("getBusArrangement", dir, index, &arr);
    }
    tresult VST3_CALL canProcessSampleSize(int32 symbolic_sample_size) override {
        return noted<tresult>("canProcessSampleSize", symbolic_sample_size);
    }
    uint32 VST3_CALL getLatencySamples() override { return noted<uint32>("getLatencySamples"); }
    tresult VST3_CALL setupProcessing(ProcessSetup& setup) override {
        return noted<tresult>("setupProcessing", &setup);
    }
    tresult VST3_CALL setProcessing(TBool state) override { return noted<tresult>("setProcessing", state); }
    tresult VST3_CALL process(ProcessData& data) override { return noted<tresult>("process", &data); }
    uint32 VST3_CALL getTailSamples() override { return noted<uint32>("getTailSamples"); }
};

TEST(Vst3FunctionTables, AudioProcessorMethodsRunThroughTheOfficialInterface) {
    ProcessorProbe probe;
    auto* official = as_official<sv::IAudioProcessor>(static_cast<IAudioProcessor*>(&probe));
    expect_unknown(official);
    // Arrays of different sizes, with the counts 2 and 3 to match, so that mixing up the input and
    // output pairs changes both the addresses and the numbers.
    sv::SpeakerArrangement inputs[2] = {}, outputs[3] = {};
    sv::SpeakerArrangement arrangement = 0;
    sv::ProcessSetup setup{};
    sv::ProcessData data;
    EXPECT_TRUE(ran([&] { return official->setBusArrangements(inputs, 2, outputs, 3); },
                    call_text("setBusArrangements", inputs, 2, outputs, 3)));
    // The arrangement is passed by reference and noted as an address. The probe writes nothing to
    // it, so it is still 0 afterwards.
    EXPECT_TRUE(ran([&] { return official->getBusArrangement(sv::kOutput, 4, arrangement); },
                    call_text("getBusArrangement", 1, 4, &arrangement)));
    EXPECT_TRUE(
        ran([&] { return official->canProcessSampleSize(sv::kSample64); }, call_text("canProcessSampleSize", 1)));
    EXPECT_TRUE(ran([&] { return official->getLatencySamples(); }, call_text("getLatencySamples")));
    EXPECT_TRUE(ran([&] { return official->setupProcessing(setup); }, call_text("setupProcessing", &setup)));
    EXPECT_TRUE(ran([&] { return official->setProcessing(true); }, call_text("setProcessing", 1)));
    EXPECT_TRUE(ran([&] { return official->process(data); }, call_text("process", &data)));
    EXPECT_TRUE(ran([&] { return official->getTailSamples(); }, call_text("getTailSamples")));
}

// Events are noted by address: the fields of an Event are not compared here, only that the same
// event arrives.
class EventListProbe final : public UnknownProbe<IEventList> {
public:
    int32 VST3_CALL getEventCount() override { return noted<int32>("getEventCount"); }
    tresult VST3_CALL getEvent(int32 index, Event& e) override { return noted<tresult>("getEvent", index, &e); }
    tresult VST3_CALL addEvent(Event& e) override { return noted<tresult>("addEvent", &e); }
};

// getPoint hands out its offset and value through references and addPoint takes them by value, so
// the first is noted with addresses and the second with the numbers themselves.
class ParamValueQueueProbe final : public UnknownProbe<IParamValueQueue> {
public:
    ParamID VST3_CALL getParameterId() override { return noted<ParamID>("getParameterId"); }
    int32 VST3_CALL getPointCount() override { return noted<int32>("getPointCount"); }
    tresult VST3_CALL getPoint(int32 index, int32& sample_offset, ParamValue& value) override {
        return noted<tresult>("getPoint", index, &sample_offset, &value);
    }
    tresult VST3_CALL addPoint(int32 sample_offset, ParamValue value, int32& index) override {
        return noted<tresult>("addPoint", sample_offset, value, &index);
    }
};

// The queue pointers returned here are the address of answer_object. They serve to check that a
// pointer comes back whole, and nothing may be called through them.
class ParameterChangesProbe final : public UnknownProbe<IParameterChanges> {
public:
    int32 VST3_CALL getParameterCount() override { return noted<int32>("getParameterCount"); }
    IParamValueQueue* VST3_CALL getParameterData(int32 index) override {
        return noted<IParamValueQueue*>("getParameterData", index);
    }
    IParamValueQueue* VST3_CALL addParameterData(const ParamID& id, int32& index) override {
        return noted<IParamValueQueue*>("addParameterData", &id, &index);
    }
};

// Three probes are checked in turn. They share last_call, but ran() clears it before each call, so
// no result carries over from one probe to the next.
TEST(Vst3FunctionTables, EventAndParameterChangeMethodsRunThroughTheOfficialInterfaces) {
    EventListProbe events_probe;
    auto* events = as_official<sv::IEventList>(static_cast<IEventList*>(&events_probe));
    expect_unknown(events);
    sv::Event event{};
    EXPECT_TRUE(ran([&] { return events->getEventCount(); }, call_text("getEventCount")));
    EXPECT_TRUE(ran([&] { return events->getEvent(5, event); }, call_text("getEvent", 5, &event)));
    EXPECT_TRUE(ran([&] { return events->addEvent(event); }, call_text("addEvent", &event)));

    ParamValueQueueProbe queue_probe;
    auto* queue = as_official<sv::IParamValueQueue>(static_cast<IParamValueQueue*>(&queue_probe));
    expect_unknown(queue);
    sb::int32 offset = 0, index = 0;
    sv::ParamValue value = 0;
    EXPECT_TRUE(ran([&] { return queue->getParameterId(); }, call_text("getParameterId")));
    EXPECT_TRUE(ran([&] { return queue->getPointCount(); }, call_text("getPointCount")));
    EXPECT_TRUE(ran([&] { return queue->getPoint(6, offset, value); }, call_text("getPoint", 6, &offset, &value)));
    // An integer, a double and a reference in one call: many calling conventions pass doubles in
    // other registers than integers, so this shows that each arrives in its own place. 0.8125 is
    // exact in binary and is written as it stands.
    EXPECT_TRUE(ran([&] { return queue->addPoint(77, 0.8125, index); }, call_text("addPoint", 77, 0.8125, &index)));

    ParameterChangesProbe changes_probe;
    auto* changes = as_official<sv::IParameterChanges>(static_cast<IParameterChanges*>(&changes_probe));
    expect_unknown(changes);
    // The parameter id is passed by const reference and noted by address, so it must be a named
    // variable of the exact type. A literal or another integer type would bind to a temporary, and
    // its address would not match &id.
    const sv::ParamID id = 42;
    EXPECT_TRUE(ran([&] { return changes->getParameterCount(); }, call_text("getParameterCount")));
    EXPECT_TRUE(ran([&] { return changes->getParameterData(3); }, call_text("getParameterData", 3)));
    EXPECT_TRUE(ran([&] { return changes->addParameterData(id, index); }, call_text("addParameterData", &id, &index)));
}

// Its setState and getState have the same names as the component's but are separate entries in
// another table, placed after setComponentState, so they are checked again here.
class ControllerProbe final : public PluginBaseProbe<IEditController> {
public:
    tresult VST3_CALL setComponentState(IBStream* state) override { return noted<tresult>("setComponentState", state); }
    tresult VST3_CALL setState(IBStream* state) override { return noted<tresult>("setState", state); }
    tresult VST3_CALL getState(IBStream* state) override { return noted<tresult>("getState", state); }
    int32 VST3_CALL getParameterCount() override { return noted<int32>("getParameterCount"); }
    tresult VST3_CALL getParameterInfo(int32 param_index, ParameterInfo& info) override {
        return noted<tresult>("getParameterInfo", param_index, &info);
    }
    tresult VST3_CALL getParamStringByValue(ParamID id, ParamValue value_normalized, String128 string) override {
        return noted<tresult>("getParamStringByValue", id, value_normalized, string);
    }
    tresult VST3_CALL getParamValueByString(ParamID id, char16* string, ParamValue& value_normalized) override {
        return noted<tresult>("getParamValueByString", id, string, &value_normalized);
    }
    ParamValue VST3_CALL normalizedParamToPlain(ParamID id, ParamValue value_normalized) override {
        return noted<ParamValue>("normalizedParamToPlain", id, value_normalized);
    }
    ParamValue VST3_CALL plainParamToNormalized(ParamID id, ParamValue plain_value) override {
        return noted<ParamValue>("plainParamToNormalized", id, plain_value);
    }
    ParamValue VST3_CALL getParamNormalized(ParamID id) override { return noted<ParamValue>("getParamNormalized", id); }
    tresult VST3_CALL setParamNormalized(ParamID id, ParamValue value) override {
        return noted<tresult>("setParamNormalized", id, value);
    }
    tresult VST3_CALL setComponentHandler(IComponentHandler* handler) override {
        return noted<tresult>("setComponentHandler", handler);
    }
    IPlugView* VST3_CALL createView(FIDString name) override { return noted<IPlugView*>("createView", name); }
};

// The parameter ids run from 11 to 16, one for each call that takes an id, so a failure message
// tells at once which call it came from.
TEST(Vst3FunctionTables, EditControllerMethodsRunThroughTheOfficialInterface) {
    ControllerProbe probe;
    auto* official = as_official<sv::IEditController>(static_cast<IEditController*>(&probe));
    expect_plugin_base(official);
    auto* stream = reinterpret_cast<sb::IBStream*>(&answer_object);
    auto* handler = reinterpret_cast<sv::IComponentHandler*>(&answer_object);
    sv::ParameterInfo info;
    // Passed as a pointer to its first character, both as the output of getParamStringByValue and
    // as the input of getParamValueByString. The probe neither writes nor reads the text.
    sv::String128 text{};
    sv::ParamValue value = 0;
    const char* name = "editor";
    EXPECT_TRUE(ran([&] { return official->setComponentState(stream); }, call_text("setComponentState", stream)));
    EXPECT_TRUE(ran([&] { return official->setState(stream); }, call_text("setState", stream)));
    EXPECT_TRUE(ran([&] { return official->getState(stream); }, call_text("getState", stream)));
    EXPECT_TRUE(ran([&] { return official->getParameterCount(); }, call_text("getParameterCount")));
    EXPECT_TRUE(ran([&] { return official->getParameterInfo(9, info); }, call_text("getParameterInfo", 9, &info)));
    EXPECT_TRUE(ran([&] { return official->getParamStringByValue(11, 0.25, text); },
                    call_text("getParamStringByValue", 11, 0.25, text)));
    EXPECT_TRUE(ran([&] { return official->getParamValueByString(12, text, value); },
                    call_text("getParamValueByString", 12, text, &value)));
    EXPECT_TRUE(
        ran([&] { return official->normalizedParamToPlain(13, 0.5); }, call_text("normalizedParamToPlain", 13, 0.5)));
    // The conversions return a ParamValue, so the 0.375 from answer() is expected back here. It
    // equals none of the values passed in, so an argument returned by mistake would not pass.
    EXPECT_TRUE(ran([&] { return official->plainParamToNormalized(14, -24.5); },
                    call_text("plainParamToNormalized", 14, -24.5)));
    EXPECT_TRUE(ran([&] { return official->getParamNormalized(15); }, call_text("getParamNormalized", 15)));
    EXPECT_TRUE(ran([&] { return official->setParamNormalized(16, 0.75); }, call_text("setParamNormalized", 16, 0.75)));
    EXPECT_TRUE(ran([&] { return official->setComponentHandler(handler); }, call_text("setComponentHandler", handler)));
    // Checked by pointer in both directions: the name must arrive as the same address, and the
    // view returned must be the address of answer_object.
    EXPECT_TRUE(ran([&] { return official->createView(name); }, call_text("createView", name)));
}

// beginEdit and endEdit have the same signature, so only the name and the id passed, 21 or 23,
// tell them apart.
class ComponentHandlerProbe final : public UnknownProbe<IComponentHandler> {
public:
    tresult VST3_CALL beginEdit(ParamID id) override { return noted<tresult>("beginEdit", id); }
    tresult VST3_CALL performEdit(ParamID id, ParamValue value_normalized) override {
        return noted<tresult>("performEdit", id, value_normalized);
    }
    tresult VST3_CALL endEdit(ParamID id) override { return noted<tresult>("endEdit", id); }
    tresult VST3_CALL restartComponent(int32 flags) override { return noted<tresult>("restartComponent", flags); }
};

class ComponentHandler2Probe final : public UnknownProbe<IComponentHandler2> {
public:
    tresult VST3_CALL setDirty(TBool state) override { return noted<tresult>("setDirty", state); }
    tresult VST3_CALL requestOpenEditor(FIDString name) override { return noted<tresult>("requestOpenEditor", name); }
    tresult VST3_CALL startGroupEdit() override { return noted<tresult>("startGroupEdit"); }
    tresult VST3_CALL finishGroupEdit() override { return noted<tresult>("finishGroupEdit"); }
};

// createInstance also exists in the factory, but there the ids are FIDString and here TUID. Both
// arrive as pointers and are noted by address.
class HostApplicationProbe final : public UnknownProbe<IHostApplication> {
public:
    tresult VST3_CALL getName(String128 name) override { return noted<tresult>("getName", name); }
    tresult VST3_CALL createInstance(TUID cid, TUID iid, void** obj) override {
        return noted<tresult>("createInstance", cid, iid, obj);
    }
};

// These are the objects a host gives to a module, so the calls stand for a module calling its host
// through the official declarations.
TEST(Vst3FunctionTables, HostMethodsRunThroughTheOfficialInterfaces) {
    ComponentHandlerProbe handler_probe;
    auto* handler = as_official<sv::IComponentHandler>(static_cast<IComponentHandler*>(&handler_probe));
    expect_unknown(handler);
    EXPECT_TRUE(ran([&] { return handler->beginEdit(21); }, call_text("beginEdit", 21)));
    EXPECT_TRUE(ran([&] { return handler->performEdit(22, 0.625); }, call_text("performEdit", 22, 0.625)));
    EXPECT_TRUE(ran([&] { return handler->endEdit(23); }, call_text("endEdit", 23)));
    // The flag is expected as the literal 8, so the number behind kLatencyChanged is checked along
    // with the call.
    EXPECT_TRUE(ran([&] { return handler->restartComponent(sv::kLatencyChanged); }, call_text("restartComponent", 8)));

    ComponentHandler2Probe handler2_probe;
    auto* handler2 = as_official<sv::IComponentHandler2>(static_cast<IComponentHandler2*>(&handler2_probe));
    expect_unknown(handler2);
    const char* name = "editor";
    EXPECT_TRUE(ran([&] { return handler2->setDirty(true); }, call_text("setDirty", 1)));
    EXPECT_TRUE(ran([&] { return handler2->requestOpenEditor(name); }, call_text("requestOpenEditor", name)));
    EXPECT_TRUE(ran([&] { return handler2->startGroupEdit(); }, call_text("startGroupEdit")));
    EXPECT_TRUE(ran([&] { return handler2->finishGroupEdit(); }, call_text("finishGroupEdit")));

    HostApplicationProbe host_probe;
    auto* host = as_official<sv::IHostApplication>(static_cast<IHostApplication*>(&host_probe));
    expect_unknown(host);
    sv::String128 host_name{};
    sb::TUID cid{}, iid{};
    void* obj = nullptr;
    EXPECT_TRUE(ran([&] { return host->getName(host_name); }, call_text("getName", host_name)));
    EXPECT_TRUE(ran([&] { return host->createInstance(cid, iid, &obj); }, call_text("createInstance", cid, iid, &obj)));
}

// onKeyDown and onKeyUp take the same arguments, and several methods take a single ViewRect
// pointer, so for those the noted name is what proves that the right entry ran.
class PlugViewProbe final : public UnknownProbe<IPlugView> {
public:
    tresult VST3_CALL isPlatformTypeSupported(FIDString type) override {
        return noted<tresult>("isPlatformTypeSupported", type);
    }
    tresult VST3_CALL attached(void* parent, FIDString type) override {
        return noted<tresult>("attached", parent, type);
    }
    tresult VST3_CALL removed() override { return noted<tresult>("removed"); }
    tresult VST3_CALL onWheel(float distance) override { return noted<tresult>("onWheel", distance); }
    tresult VST3_CALL onKeyDown(char16 key, int16 key_code, int16 modifiers) override {
        return noted<tresult>("onKeyDown", key, key_code, modifiers);
    }
    tresult VST3_CALL onKeyUp(char16 key, int16 key_code, int16 modifiers) override {
        return noted<tresult>("onKeyUp", key, key_code, modifiers);
    }
    tresult VST3_CALL getSize(ViewRect* size) override { return noted<tresult>("getSize", size); }
    tresult VST3_CALL onSize(ViewRect* new_size) override { return noted<tresult>("onSize", new_size); }
    tresult VST3_CALL onFocus(TBool state) override { return noted<tresult>("onFocus", state); }
    tresult VST3_CALL setFrame(IPlugFrame* frame) override { return noted<tresult>("setFrame", frame); }
    tresult VST3_CALL canResize() override { return noted<tresult>("canResize"); }
    tresult VST3_CALL checkSizeConstraint(ViewRect* rect) override {
        return noted<tresult>("checkSizeConstraint", rect);
    }
};

TEST(Vst3FunctionTables, PlugViewMethodsRunThroughTheOfficialInterface) {
    PlugViewProbe probe;
    auto* official = as_official<sb::IPlugView>(static_cast<IPlugView*>(&probe));
    expect_unknown(official);
    sb::ViewRect rect;
    auto* frame = reinterpret_cast<sb::IPlugFrame*>(&answer_object);
    // Any address will do for the parent window, as it is only noted. It is that of rect, so it
    // differs from the frame's, which is that of answer_object.
    void* parent = &rect;
    // The platform type is noted by address, and both sides use the official constant, so the text
    // matches. Whether our constant has the same characters is checked in the constants test at
    // the end.
    EXPECT_TRUE(ran([&] { return official->isPlatformTypeSupported(sb::kPlatformTypeX11EmbedWindowID); },
                    call_text("isPlatformTypeSupported", sb::kPlatformTypeX11EmbedWindowID)));
    EXPECT_TRUE(ran([&] { return official->attached(parent, sb::kPlatformTypeHWND); },
                    call_text("attached", parent, sb::kPlatformTypeHWND)));
    EXPECT_TRUE(ran([&] { return official->removed(); }, call_text("removed")));
    EXPECT_TRUE(ran([&] { return official->onWheel(-1.5f); }, call_text("onWheel", -1.5f)));
    // Three small integers of two types in a row: the key arrives as a number, so the text is
    // "onKeyDown(75, 31, 5)". The values all differ, so a change in their order shows.
    EXPECT_TRUE(ran([&] { return official->onKeyDown(u'K', 31, 5); }, call_text("onKeyDown", u'K', 31, 5)));
    EXPECT_TRUE(ran([&] { return official->onKeyUp(u'L', 32, 6); }, call_text("onKeyUp", u'L', 32, 6)));
    EXPECT_TRUE(ran([&] { return official->getSize(&rect); }, call_text("getSize", &rect)));
    EXPECT_TRUE(ran([&] { return official->onSize(&rect); }, call_text("onSize", &rect)));
    EXPECT_TRUE(ran([&] { return official->onFocus(true); }, call_text("onFocus", 1)));
    EXPECT_TRUE(ran([&] { return official->setFrame(frame); }, call_text("setFrame", frame)));
    EXPECT_TRUE(ran([&] { return official->canResize(); }, call_text("canResize")));
    EXPECT_TRUE(ran([&] { return official->checkSizeConstraint(&rect); }, call_text("checkSizeConstraint", &rect)));
}

// Both arguments are pointers, so the test gives them different addresses to make their order
// visible.
class PlugFrameProbe final : public UnknownProbe<IPlugFrame> {
public:
    tresult VST3_CALL resizeView(IPlugView* view, ViewRect* new_size) override {
        return noted<tresult>("resizeView", view, new_size);
    }
};

class ContentScaleProbe final : public UnknownProbe<IPlugViewContentScaleSupport> {
public:
    tresult VST3_CALL setContentScaleFactor(float factor) override {
        return noted<tresult>("setContentScaleFactor", factor);
    }
};

// The official headers declare the run loop's interfaces for Linux builds only.
#if !defined(_WIN32)
class EventHandlerProbe final : public UnknownProbe<linux_run_loop::IEventHandler> {
public:
    // A void method has no answer to check, so noted() is called for the record it leaves and
    // nothing is returned.
    void VST3_CALL onFDIsSet(linux_run_loop::FileDescriptor fd) override { noted<void>("onFDIsSet", fd); }
};

class TimerHandlerProbe final : public UnknownProbe<linux_run_loop::ITimerHandler> {
public:
    void VST3_CALL onTimer() override { noted<void>("onTimer"); }
};

// Handlers are noted by address and not kept or called back, so registering one here has no effect
// and needs no matching call to unregister it.
class RunLoopProbe final : public UnknownProbe<linux_run_loop::IRunLoop> {
public:
    tresult VST3_CALL registerEventHandler(linux_run_loop::IEventHandler* handler,
                                           linux_run_loop::FileDescriptor fd) override {
        return noted<tresult>("registerEventHandler", handler, fd);
    }
    tresult VST3_CALL unregisterEventHandler(linux_run_loop::IEventHandler* handler) override {
        return noted<tresult>("unregisterEventHandler", handler);
    }
    tresult VST3_CALL registerTimer(linux_run_loop::ITimerHandler* handler,
                                    linux_run_loop::TimerInterval milliseconds) override {
        return noted<tresult>("registerTimer", handler, milliseconds);
    }
    tresult VST3_CALL unregisterTimer(linux_run_loop::ITimerHandler* handler) override {
        return noted<tresult>("unregisterTimer", handler);
    }
};
#endif

// The frame and content scale parts run on every platform. The run loop part has the same
// condition as its probes above, and the two must stay alike, or the test would name classes that
// do not exist.
TEST(Vst3FunctionTables, FrameScaleAndRunLoopMethodsRunThroughTheOfficialInterfaces) {
    PlugFrameProbe frame_probe;
    auto* frame = as_official<sb::IPlugFrame>(static_cast<IPlugFrame*>(&frame_probe));
    expect_unknown(frame);
    auto* view = reinterpret_cast<sb::IPlugView*>(&answer_object);
    sb::ViewRect rect;
    EXPECT_TRUE(ran([&] { return frame->resizeView(view, &rect); }, call_text("resizeView", view, &rect)));

    ContentScaleProbe scale_probe;
    auto* scale =
        as_official<sb::IPlugViewContentScaleSupport>(static_cast<IPlugViewContentScaleSupport*>(&scale_probe));
    expect_unknown(scale);
    // The factor stays a float from the official call to the text. 1.75 is exact in that type, so
    // both sides write the same digits.
    EXPECT_TRUE(ran([&] { return scale->setContentScaleFactor(1.75f); }, call_text("setContentScaleFactor", 1.75f)));

#if !defined(_WIN32)

    EventHandlerProbe event_probe;
    auto* event_handler =
        as_official<sb::Linux::IEventHandler>(static_cast<linux_run_loop::IEventHandler*>(&event_probe));
    expect_unknown(event_handler);
    // The lambda has no return statement, so ran() takes its void branch, and the file descriptor
    // 17 in the text is the proof that the call arrived.
    EXPECT_TRUE(ran([&] { event_handler->onFDIsSet(17); }, call_text("onFDIsSet", 17)));

    TimerHandlerProbe timer_probe;
    auto* timer_handler =
        as_official<sb::Linux::ITimerHandler>(static_cast<linux_run_loop::ITimerHandler*>(&timer_probe));
    expect_unknown(timer_handler);
    EXPECT_TRUE(ran([&] { timer_handler->onTimer(); }, call_text("onTimer")));

    RunLoopProbe loop_probe;
    auto* loop = as_official<sb::Linux::IRunLoop>(static_cast<linux_run_loop::IRunLoop*>(&loop_probe));
    expect_unknown(loop);
    // The handler is a real probe from above, seen as the official interface. as_official does not
    // change addresses, so the pointer our side notes as its own handler type gives the same text.
    EXPECT_TRUE(ran([&] { return loop->registerEventHandler(event_handler, 18); },
                    call_text("registerEventHandler", event_handler, 18)));
    EXPECT_TRUE(ran([&] { return loop->unregisterEventHandler(event_handler); },
                    call_text("unregisterEventHandler", event_handler)));
    // The interval needs more than 32 bits: cut to its low half, 5000000000 would arrive as
    // 705032704 and the text would not match.
    EXPECT_TRUE(ran([&] { return loop->registerTimer(timer_handler, 5000000000ULL); },
                    call_text("registerTimer", timer_handler, 5000000000ULL)));
    EXPECT_TRUE(ran([&] { return loop->unregisterTimer(timer_handler); }, call_text("unregisterTimer", timer_handler)));
#endif
}

// The texts and the one id the official headers give as plain constants, not compile-time ones.
TEST(Vst3Constants, TextsAndTheBaseInterfaceIdAreTheOfficialOnes) {
    // EXPECT_STREQ compares the characters. Ours and the official constant are separate pointers,
    // so comparing their addresses would say nothing about the text.
    EXPECT_STREQ(kPlatformTypeX11EmbedWindowID, sb::kPlatformTypeX11EmbedWindowID);
    EXPECT_STREQ(kPlatformTypeHWND, sb::kPlatformTypeHWND);
    EXPECT_STREQ(kEditorViewType, sv::ViewType::kEditor);
    EXPECT_TRUE(same_uid(sb::FUnknown_iid, FUnknown_iid));
}

} // namespace
} // namespace vst3::test
