// Compile-only, for Linux and for the Windows build: our VST 3 declarations
// (plugins/common/vst3/abi/) against the official interface headers (unpacked by
// scripts/official-headers.sh). Every struct has the size and alignment of its twin and each
// field sits at the same offset with a twin type; every interface derives from the twin of its
// base and declares each method with a twin signature; every interface id has the official bytes
// (big-endian words on Linux, the COM layout on Windows); every constant has the official value.
// Nothing here runs: the build fails on the first difference. The order of the methods in the
// function table is checked by running them (vst3_vtable_test.cpp).
//
// The official headers are of SDK 3.6.13; the few later additions we declare (one parameter
// flag, IProcessContextRequirements) are written here as numbers. A new struct or interface in
// abi/ gets a line in the table of twins, its fields or methods below, and a probe in the
// vtable test.

#include "pluginterfaces/base/funknown.h"

// The official headers declare each interface id as a const array, which a static_assert cannot
// read; the same bytes, from the same INLINE_UID, declared constexpr can be. FUnknown's own id
// (declared above, whose bytes read the same in both layouts) is compared by the vtable test.
#undef DECLARE_CLASS_IID
// Keeps the name ClassName_iid that the official macro gives. It has to stand after funknown.h,
// which defines INLINE_UID and the original macro, and before the headers that expand it. They
// include funknown.h again, but its include guard keeps the original from coming back.
#define DECLARE_CLASS_IID(ClassName, l1, l2, l3, l4) \
    static constexpr ::Steinberg::TUID ClassName##_iid = INLINE_UID(l1, l2, l3, l4);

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
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <cstddef>
#include <string_view>
#include <type_traits>

// Names the official headers define as macros and we declare as names of our own.
namespace official {
// The order matters here: first the values are saved under names of our own, then the macros are
// removed, then our header is included. With FileDescriptor still defined, the preprocessor would
// replace that name inside our own declarations. Removing a macro that a platform does not define
// is allowed.
constexpr std::string_view audio_effect_class = kVstAudioEffectClass;
#if SMTG_OS_LINUX
using file_descriptor = FileDescriptor;          // the Linux run loop's, defined as int
using timer_interval = Steinberg::TimerInterval; // and as uint64
#endif
} // namespace official
#undef kVstAudioEffectClass
#undef FileDescriptor
#undef TimerInterval

#include "vst3/abi/all.h"

namespace sb = Steinberg;
namespace sv = Steinberg::Vst;

namespace {

// Which official struct or interface each of ours stands for; one without a twin here has none.
template <class Ours>
struct OfficialTwin {};

// Declared early because signatures lead to parameter types and a parameter type can be a function
// pointer, which leads back to signatures.
template <class Ours, class Official>
constexpr bool twin_types();

// Only the types of the two arguments matter. They are null pointers whose results and parameter
// lists are deduced, then compared pair by pair.
template <class R1, class... A1, class R2, class... A2>
constexpr bool twin_signatures(R1 (*)(A1...), R2 (*)(A2...)) {
    // Lists of different length must not reach the fold below, which can expand two packs together
    // only when they are equally long.
    if constexpr (sizeof...(A1) != sizeof...(A2)) {
        return false;
    } else {
        return twin_types<R1, R2>() && (twin_types<A1, A2>() && ...);
    }
}

// Takes a pointer to a method apart into its class, result and parameters. The classes must be
// twins by the table, and the rest goes to twin_signatures as plain function types. The class is
// the one that declares the method: naming an inherited method through a derived interface gives
// the base. A const method does not fit the pattern and stops the build at the call.
template <class R1, class C1, class... A1, class R2, class C2, class... A2>
constexpr bool twin_methods(R1 (C1::*)(A1...), R2 (C2::*)(A2...)) {
    return twin_types<C1, C2>() &&
           twin_signatures(static_cast<R1 (*)(A1...)>(nullptr), static_cast<R2 (*)(A2...)>(nullptr));
}

// Scalars are twins when they are passed and stored alike: the official char16 is wchar_t on
// Windows and its 64-bit integers are long long, where ours are char16_t and int64_t.
template <class A, class B>
constexpr bool twin_scalars() {
    // Each test separates types that the others let through: the integral test a float from a
    // 32-bit integer, the sign test int32 from uint32, the bool test a bool from an unsigned byte.
    // Size tells float from double. On Windows wchar_t and char16_t both have two unsigned bytes,
    // so they pass.
    return sizeof(A) == sizeof(B) && std::is_integral_v<A> == std::is_integral_v<B> &&
           std::is_signed_v<A> == std::is_signed_v<B> && std::is_same_v<A, bool> == std::is_same_v<B, bool>;
}

// Peels equal layers off both types (array, reference, pointer, function) and calls itself on the
// inside, until a struct, a scalar or void decides.
template <class Ours, class Official>
constexpr bool twin_types() {
    using A = std::remove_cv_t<Ours>;
    using B = std::remove_cv_t<Official>;
    // Checked again at each layer. A reference itself is never const, so for const T& the const is
    // found one call later, once the reference is gone.
    if constexpr (std::is_const_v<Ours> != std::is_const_v<Official>) {
        return false;
    } else if constexpr (std::is_array_v<A> || std::is_array_v<B>) {
        // Arrays come from fields; an array parameter has already become a pointer in the
        // function's type. An array against anything else fails, because the extent of the other
        // side is 0.
        return std::extent_v<A> == std::extent_v<B> && twin_types<std::remove_extent_t<A>, std::remove_extent_t<B>>();
    } else if constexpr (std::is_lvalue_reference_v<A> && std::is_lvalue_reference_v<B>) {
        // Both sides must be references. A reference against a pointer drops to the last branch
        // and fails, even though the two may be passed alike.
        return twin_types<std::remove_reference_t<A>, std::remove_reference_t<B>>();
    } else if constexpr (std::is_pointer_v<A> && std::is_pointer_v<B>) {
        return twin_types<std::remove_pointer_t<A>, std::remove_pointer_t<B>>();
    } else if constexpr (std::is_function_v<A> && std::is_function_v<B>) {
        // GetFactoryProc, a pointer to a function, comes this way after its pointer layer.
        return twin_signatures(static_cast<A*>(nullptr), static_cast<B*>(nullptr));
    } else if constexpr (std::is_class_v<A>) {
        // Structs and interfaces alike are settled by their entry in the table. One that is not
        // listed gives false here instead of an error about a missing type.
        if constexpr (requires { typename OfficialTwin<A>::type; }) {
            // Nothing inside the struct is visited. IPlugView and IPlugFrame, which refer to each
            // other, would otherwise never come to an end.
            return std::is_same_v<typename OfficialTwin<A>::type, B>;
        } else {
            return false;
        }
    } else if constexpr (std::is_enum_v<A> || std::is_enum_v<B>) {
        return false; // neither side passes an enum type across the interface
    } else if constexpr (std::is_arithmetic_v<A> && std::is_arithmetic_v<B>) {
        return twin_scalars<A, B>();
    } else {
        return std::is_same_v<A, B>; // void
    }
}

// Compares an id byte by byte. N comes from the official array, and the assertion ties it to the
// length of ours, so the loop stays inside both.
template <std::size_t N>
constexpr bool same_bytes(const vst3::Uid& ours, const sb::int8 (&official)[N]) {
    static_assert(N == sizeof ours.bytes);
    for (std::size_t i = 0; i < N; ++i) {
        // The official bytes are of a char type that can be signed, where 0xEF reads as -17. The
        // cast turns it into 239 before it meets our unsigned byte.
        if (ours.bytes[i] != static_cast<vst3::uint8>(official[i])) return false;
    }
    return true;
}

} // namespace

// Specializes OfficialTwin for one type. The vst3:: prefix is added here, so a name from a nested
// namespace is passed as linux_run_loop::IRunLoop. Entries must come before the first check that
// looks the type up, in the namespace that holds the template.
#define TWIN(ours, official)          \
    template <>                       \
    struct OfficialTwin<vst3::ours> { \
        using type = official;        \
    }
// Needs no typename, since it is only used with concrete types, outside templates.
#define OFFICIAL(ours) OfficialTwin<vst3::ours>::type
// Alignment is checked beside size because packing can change one and leave the other: a 16-byte
// struct may be aligned to 4 or to 8.
#define SAME_SIZE(ours)                                                                                           \
    static_assert(sizeof(vst3::ours) == sizeof(OFFICIAL(ours)) && alignof(vst3::ours) == alignof(OFFICIAL(ours)), \
                  #ours " differs in size or alignment from its twin")
// First the place, then the type. Members of a union share an offset, so for them the type check
// tells one from another.
#define SAME_FIELD(ours, field)                                                                                \
    static_assert(offsetof(vst3::ours, field) == offsetof(OFFICIAL(ours), field), #ours "::" #field " moved"); \
    static_assert(twin_types<decltype(vst3::ours::field), decltype(OFFICIAL(ours)::field)>(),                  \
                  #ours "::" #field " has another type")
// An interface: one pointer (to its function table), the same base, the same id.
#define SAME_INTERFACE(ours, base, official_iid)                                                                       \
    static_assert(sizeof(vst3::ours) == sizeof(void*) && std::is_polymorphic_v<vst3::ours>, #ours " is no interface"); \
    static_assert(std::is_base_of_v<vst3::base, vst3::ours> && std::is_base_of_v<OFFICIAL(base), OFFICIAL(ours)> &&    \
                      same_ancestors<vst3::ours>(Interfaces{}),                                                        \
                  #ours " derives from other interfaces");                                                             \
    static_assert(same_bytes(vst3::ours##_iid, official_iid), #ours "_iid differs from " #official_iid)
// Finds the method by name on both sides, so ours must keep the official spelling and must not be
// overloaded, or its address would be ambiguous. Pure virtual methods are fine: taking the address
// of one needs no body.
#define SAME_METHOD(ours, method)                                             \
    static_assert(twin_methods(&vst3::ours::method, &OFFICIAL(ours)::method), \
                  #ours "::" #method " has another signature")
// Widening both sides to long long lets constants from different enums, or of different integer
// types, compare by value.
#define SAME_VALUE(ours, official)                                                        \
    static_assert(static_cast<long long>(vst3::ours) == static_cast<long long>(official), \
                  #ours " differs from " #official)

namespace {

// An interface with a twin takes an entry here and one in the Interfaces list below, then a
// SAME_INTERFACE line; a struct takes an entry here and a SAME_SIZE line.
TWIN(FUnknown, sb::FUnknown);
TWIN(IPluginBase, sb::IPluginBase);
TWIN(IBStream, sb::IBStream);
TWIN(PFactoryInfo, sb::PFactoryInfo);
TWIN(PClassInfo, sb::PClassInfo);
TWIN(PClassInfo2, sb::PClassInfo2);
TWIN(PClassInfoW, sb::PClassInfoW);
TWIN(IPluginFactory, sb::IPluginFactory);
TWIN(IPluginFactory2, sb::IPluginFactory2);
TWIN(IPluginFactory3, sb::IPluginFactory3);
// Structs that are fields or parameters of others need entries too: getBusInfo fills a BusInfo
// through a reference, and its signature fails without this line.
TWIN(BusInfo, sv::BusInfo);
TWIN(RoutingInfo, sv::RoutingInfo);
TWIN(IComponent, sv::IComponent);
TWIN(ProcessSetup, sv::ProcessSetup);
TWIN(AudioBusBuffers, sv::AudioBusBuffers);
TWIN(ProcessData, sv::ProcessData);
TWIN(IAudioProcessor, sv::IAudioProcessor);
TWIN(FrameRate, sv::FrameRate);
TWIN(Chord, sv::Chord);
TWIN(ProcessContext, sv::ProcessContext);
TWIN(NoteOnEvent, sv::NoteOnEvent);
TWIN(NoteOffEvent, sv::NoteOffEvent);
TWIN(DataEvent, sv::DataEvent);
TWIN(PolyPressureEvent, sv::PolyPressureEvent);
TWIN(NoteExpressionValueEvent, sv::NoteExpressionValueEvent);
TWIN(NoteExpressionTextEvent, sv::NoteExpressionTextEvent);
TWIN(ChordEvent, sv::ChordEvent);
TWIN(ScaleEvent, sv::ScaleEvent);
TWIN(LegacyMIDICCOutEvent, sv::LegacyMIDICCOutEvent);
// Event holds the event structs listed above by value, and each of those fields is looked up in
// this table.
TWIN(Event, sv::Event);
TWIN(IEventList, sv::IEventList);
TWIN(IParamValueQueue, sv::IParamValueQueue);
TWIN(IParameterChanges, sv::IParameterChanges);
TWIN(ParameterInfo, sv::ParameterInfo);
TWIN(IComponentHandler, sv::IComponentHandler);
TWIN(IComponentHandler2, sv::IComponentHandler2);
TWIN(IEditController, sv::IEditController);
TWIN(IHostApplication, sv::IHostApplication);
TWIN(ViewRect, sb::ViewRect);
TWIN(IPlugView, sb::IPlugView);
TWIN(IPlugFrame, sb::IPlugFrame);
TWIN(IPlugViewContentScaleSupport, sb::IPlugViewContentScaleSupport);
#if SMTG_OS_LINUX // the official headers declare the run loop for Linux alone
TWIN(linux_run_loop::IEventHandler, sb::Linux::IEventHandler);
TWIN(linux_run_loop::ITimerHandler, sb::Linux::ITimerHandler);
TWIN(linux_run_loop::IRunLoop, sb::Linux::IRunLoop);
#endif

// Every interface that has a twin: each of ours derives from those of them whose twins its own
// twin derives from, and from no other.
template <class... I>
struct InterfaceList {};
using Interfaces = InterfaceList<
    vst3::FUnknown, vst3::IPluginBase, vst3::IBStream, vst3::IPluginFactory, vst3::IPluginFactory2,
    vst3::IPluginFactory3, vst3::IComponent, vst3::IAudioProcessor, vst3::IEventList, vst3::IParamValueQueue,
    vst3::IParameterChanges, vst3::IComponentHandler, vst3::IComponentHandler2, vst3::IEditController,
    vst3::IHostApplication, vst3::IPlugView, vst3::IPlugFrame, vst3::IPlugViewContentScaleSupport
#if SMTG_OS_LINUX
    ,
    vst3::linux_run_loop::IEventHandler, vst3::linux_run_loop::ITimerHandler, vst3::linux_run_loop::IRunLoop
#endif
    >;
template <class Ours, class... I>
constexpr bool same_ancestors(InterfaceList<I...>) {
    using Official = typename OfficialTwin<Ours>::type;
    return ((std::is_base_of_v<I, Ours> == std::is_base_of_v<typename OfficialTwin<I>::type, Official>)&&...);
}

// base.h
static_assert(std::is_polymorphic_v<vst3::FUnknown> && sizeof(vst3::FUnknown) == sizeof(void*));
// The root has no base to name, so it has no SAME_INTERFACE line; the assertion above makes sure
// that it is a single function table pointer.
SAME_METHOD(FUnknown, queryInterface);
SAME_METHOD(FUnknown, addRef);
SAME_METHOD(FUnknown, release);
// The second argument is the direct base. Further ancestors are covered by same_ancestors.
SAME_INTERFACE(IPluginBase, FUnknown, sb::IPluginBase_iid);
SAME_METHOD(IPluginBase, initialize);
SAME_METHOD(IPluginBase, terminate);
SAME_INTERFACE(IBStream, FUnknown, sb::IBStream_iid);
SAME_METHOD(IBStream, read);
SAME_METHOD(IBStream, write);
// Positions in a stream have 64 bits. Where int64_t is long, the official long long is a different
// type of the same size and sign, which twin_scalars accepts.
SAME_METHOD(IBStream, seek);
SAME_METHOD(IBStream, tell);
SAME_SIZE(PFactoryInfo);
// The three texts are stored in the struct with 64, 256 and 128 bytes, so url starts at 64, email
// at 320 and flags at 448.
SAME_FIELD(PFactoryInfo, vendor);
SAME_FIELD(PFactoryInfo, url);
SAME_FIELD(PFactoryInfo, email);
SAME_FIELD(PFactoryInfo, flags);
SAME_SIZE(PClassInfo);
// The id takes 16 bytes, which puts cardinality at 16, category at 20 and name at 20 + 32 = 52.
// The struct ends at 116.
SAME_FIELD(PClassInfo, cid);
SAME_FIELD(PClassInfo, cardinality);
SAME_FIELD(PClassInfo, category);
SAME_FIELD(PClassInfo, name);
SAME_SIZE(PClassInfo2);
// Begins with the same four fields as PClassInfo and goes on with classFlags at 116. It is a
// struct of its own on both sides, so all its fields are checked again.
SAME_FIELD(PClassInfo2, cid);
SAME_FIELD(PClassInfo2, cardinality);
SAME_FIELD(PClassInfo2, category);
SAME_FIELD(PClassInfo2, name);
SAME_FIELD(PClassInfo2, classFlags);
SAME_FIELD(PClassInfo2, subCategories);
SAME_FIELD(PClassInfo2, vendor);
SAME_FIELD(PClassInfo2, version);
SAME_FIELD(PClassInfo2, sdkVersion);
SAME_SIZE(PClassInfoW);
SAME_FIELD(PClassInfoW, cid);
SAME_FIELD(PClassInfoW, cardinality);
SAME_FIELD(PClassInfoW, category);
// In this variant name has 16-bit characters, as have vendor, version and sdkVersion, while
// category and subCategories keep 8-bit ones. The element type in the array check catches a
// mix-up.
SAME_FIELD(PClassInfoW, name);
SAME_FIELD(PClassInfoW, classFlags);
SAME_FIELD(PClassInfoW, subCategories);
SAME_FIELD(PClassInfoW, vendor);
SAME_FIELD(PClassInfoW, version);
SAME_FIELD(PClassInfoW, sdkVersion);
SAME_INTERFACE(IPluginFactory, FUnknown, sb::IPluginFactory_iid);
SAME_METHOD(IPluginFactory, getFactoryInfo);
SAME_METHOD(IPluginFactory, countClasses);
SAME_METHOD(IPluginFactory, getClassInfo);
SAME_METHOD(IPluginFactory, createInstance);
// The factories form a chain, each derived from the one before, so only the methods that a version
// adds are listed under it.
SAME_INTERFACE(IPluginFactory2, IPluginFactory, sb::IPluginFactory2_iid);
SAME_METHOD(IPluginFactory2, getClassInfo2);
SAME_INTERFACE(IPluginFactory3, IPluginFactory2, sb::IPluginFactory3_iid);
SAME_METHOD(IPluginFactory3, getClassInfoUnicode);
SAME_METHOD(IPluginFactory3, setHostContext);
// The type of the module's entry function. Its result is a pointer to IPluginFactory, so this
// check too goes through the table.
static_assert(twin_types<vst3::GetFactoryProc, ::GetFactoryProc>(), "GetFactoryProc has another signature");

// component.h
SAME_SIZE(BusInfo);
SAME_FIELD(BusInfo, mediaType);
SAME_FIELD(BusInfo, direction);
SAME_FIELD(BusInfo, channelCount);
// The name is 128 characters of 16 bits. After three 32-bit fields it starts at 12, and busType
// follows at 268.
SAME_FIELD(BusInfo, name);
SAME_FIELD(BusInfo, busType);
SAME_FIELD(BusInfo, flags);
SAME_SIZE(RoutingInfo);
SAME_FIELD(RoutingInfo, mediaType);
SAME_FIELD(RoutingInfo, busIndex);
SAME_FIELD(RoutingInfo, channel);
SAME_INTERFACE(IComponent, IPluginBase, sv::IComponent_iid);
// The id is an array parameter and so arrives as a plain pointer; its length is not part of the
// signature.
SAME_METHOD(IComponent, getControllerClassId);
SAME_METHOD(IComponent, setIoMode);
SAME_METHOD(IComponent, getBusCount);
// The BusInfo is filled through a reference, which twin_types removes on both sides before it
// looks the struct up.
SAME_METHOD(IComponent, getBusInfo);
SAME_METHOD(IComponent, getRoutingInfo);
SAME_METHOD(IComponent, activateBus);
SAME_METHOD(IComponent, setActive);
SAME_METHOD(IComponent, setState);
SAME_METHOD(IComponent, getState);
SAME_SIZE(ProcessSetup);
SAME_FIELD(ProcessSetup, processMode);
SAME_FIELD(ProcessSetup, symbolicSampleSize);
SAME_FIELD(ProcessSetup, maxSamplesPerBlock);
SAME_FIELD(ProcessSetup, sampleRate);
SAME_SIZE(AudioBusBuffers);
SAME_FIELD(AudioBusBuffers, numChannels);
SAME_FIELD(AudioBusBuffers, silenceFlags);
// channelBuffers32 and channelBuffers64 are members of a union in the official struct: both lines
// expect the same offset, and the types differ only in float against double.
SAME_FIELD(AudioBusBuffers, channelBuffers32);
SAME_FIELD(AudioBusBuffers, channelBuffers64);
SAME_SIZE(ProcessData);
SAME_FIELD(ProcessData, processMode);
SAME_FIELD(ProcessData, symbolicSampleSize);
SAME_FIELD(ProcessData, numSamples);
SAME_FIELD(ProcessData, numInputs);
SAME_FIELD(ProcessData, numOutputs);
SAME_FIELD(ProcessData, inputs);
SAME_FIELD(ProcessData, outputs);
// From here on the fields point to interfaces. They are matched by their entries in the table, and
// the methods of each interface are checked in its own lines.
SAME_FIELD(ProcessData, inputParameterChanges);
SAME_FIELD(ProcessData, outputParameterChanges);
SAME_FIELD(ProcessData, inputEvents);
SAME_FIELD(ProcessData, outputEvents);
SAME_FIELD(ProcessData, processContext);
SAME_INTERFACE(IAudioProcessor, FUnknown, sv::IAudioProcessor_iid);
SAME_METHOD(IAudioProcessor, setBusArrangements);
SAME_METHOD(IAudioProcessor, getBusArrangement);
SAME_METHOD(IAudioProcessor, canProcessSampleSize);
SAME_METHOD(IAudioProcessor, getLatencySamples);
SAME_METHOD(IAudioProcessor, setupProcessing);
SAME_METHOD(IAudioProcessor, setProcessing);
// All the audio and events of a block pass through the one ProcessData reference, so the signature
// says little by itself and the struct's field lines above carry the weight.
SAME_METHOD(IAudioProcessor, process);
SAME_METHOD(IAudioProcessor, getTailSamples);
// IProcessContextRequirements came after SDK 3.6.13: one method after FUnknown's, and its id.
static_assert(sizeof(vst3::IProcessContextRequirements) == sizeof(void*) &&
              std::is_base_of_v<vst3::FUnknown, vst3::IProcessContextRequirements>);
// Without an official twin the expected type is written out in full. The class is part of it, so
// this also proves that the method is declared in this interface and not inherited.
static_assert(std::is_same_v<decltype(&vst3::IProcessContextRequirements::getProcessContextRequirements),
                             vst3::uint32 (VST3_CALL vst3::IProcessContextRequirements::*)()>);
// The words go through the official INLINE_UID, which orders the bytes for the platform: the first
// word gives 2A 65 43 03 on Linux and 03 43 65 2A in the COM layout. The braced list binds to the
// array parameter, and N follows from its length.
static_assert(same_bytes(vst3::IProcessContextRequirements_iid,
                         INLINE_UID(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0)));

// process_context.h
SAME_SIZE(FrameRate);
// FrameRate and Chord come before ProcessContext, which holds one of each by value.
SAME_FIELD(FrameRate, framesPerSecond);
SAME_FIELD(FrameRate, flags);
SAME_SIZE(Chord);
SAME_FIELD(Chord, keyNote);
SAME_FIELD(Chord, rootNote);
SAME_FIELD(Chord, chordMask);
SAME_SIZE(ProcessContext);
SAME_FIELD(ProcessContext, state);
SAME_FIELD(ProcessContext, sampleRate);
SAME_FIELD(ProcessContext, projectTimeSamples);
SAME_FIELD(ProcessContext, systemTime);
// The spelling without the second "u" is the official one. The macro uses one name for both sides,
// so correcting ours would break the build.
SAME_FIELD(ProcessContext, continousTimeSamples);
SAME_FIELD(ProcessContext, projectTimeMusic);
SAME_FIELD(ProcessContext, barPositionMusic);
SAME_FIELD(ProcessContext, cycleStartMusic);
SAME_FIELD(ProcessContext, cycleEndMusic);
SAME_FIELD(ProcessContext, tempo);
SAME_FIELD(ProcessContext, timeSigNumerator);
SAME_FIELD(ProcessContext, timeSigDenominator);
// A struct by value, so its size moves the fields after it.
SAME_FIELD(ProcessContext, chord);
SAME_FIELD(ProcessContext, smpteOffsetSubframes);
SAME_FIELD(ProcessContext, frameRate);
SAME_FIELD(ProcessContext, samplesToNextClock);

// events.h
SAME_SIZE(NoteOnEvent);
SAME_FIELD(NoteOnEvent, channel);
SAME_FIELD(NoteOnEvent, pitch);
// Here tuning follows the two 16-bit fields directly, at offset 4.
SAME_FIELD(NoteOnEvent, tuning);
SAME_FIELD(NoteOnEvent, velocity);
SAME_FIELD(NoteOnEvent, length);
SAME_FIELD(NoteOnEvent, noteId);
SAME_SIZE(NoteOffEvent);
SAME_FIELD(NoteOffEvent, channel);
SAME_FIELD(NoteOffEvent, pitch);
SAME_FIELD(NoteOffEvent, velocity);
SAME_FIELD(NoteOffEvent, noteId);
// In this struct tuning comes last, at offset 12, and not at 4 as in NoteOnEvent. Both fields are
// floats, so code that treated the two structs alike would compile.
SAME_FIELD(NoteOffEvent, tuning);
SAME_SIZE(DataEvent);
SAME_FIELD(DataEvent, size);
SAME_FIELD(DataEvent, type);
SAME_FIELD(DataEvent, bytes);
SAME_SIZE(PolyPressureEvent);
SAME_FIELD(PolyPressureEvent, channel);
SAME_FIELD(PolyPressureEvent, pitch);
SAME_FIELD(PolyPressureEvent, pressure);
SAME_FIELD(PolyPressureEvent, noteId);
SAME_SIZE(NoteExpressionValueEvent);
SAME_FIELD(NoteExpressionValueEvent, typeId);
SAME_FIELD(NoteExpressionValueEvent, noteId);
// The value is a double here, unlike the float velocity and pressure of the note events;
// twin_scalars separates them by size.
SAME_FIELD(NoteExpressionValueEvent, value);
SAME_SIZE(NoteExpressionTextEvent);
SAME_FIELD(NoteExpressionTextEvent, typeId);
SAME_FIELD(NoteExpressionTextEvent, noteId);
SAME_FIELD(NoteExpressionTextEvent, textLen);
// The event holds a pointer to the text, not the text itself, so textLen carries the length and
// the array branch plays no part.
SAME_FIELD(NoteExpressionTextEvent, text);
SAME_SIZE(ChordEvent);
SAME_FIELD(ChordEvent, root);
SAME_FIELD(ChordEvent, bassNote);
SAME_FIELD(ChordEvent, mask);
SAME_FIELD(ChordEvent, textLen);
SAME_FIELD(ChordEvent, text);
SAME_SIZE(ScaleEvent);
SAME_FIELD(ScaleEvent, root);
SAME_FIELD(ScaleEvent, mask);
SAME_FIELD(ScaleEvent, textLen);
SAME_FIELD(ScaleEvent, text);
SAME_SIZE(LegacyMIDICCOutEvent);
// Four fields of one byte each, where only signedness can tell the types apart; the sign test in
// twin_scalars does that.
SAME_FIELD(LegacyMIDICCOutEvent, controlNumber);
SAME_FIELD(LegacyMIDICCOutEvent, channel);
SAME_FIELD(LegacyMIDICCOutEvent, value);
SAME_FIELD(LegacyMIDICCOutEvent, value2);
SAME_SIZE(Event);
SAME_FIELD(Event, busIndex);
SAME_FIELD(Event, sampleOffset);
SAME_FIELD(Event, ppqPosition);
SAME_FIELD(Event, flags);
SAME_FIELD(Event, type);
// The fields from noteOn to midiCCOut are members of a union, so each of these lines expects the
// same offset. Which one is meant is told by the type field, and the largest of them sets the size
// that SAME_SIZE compares.
SAME_FIELD(Event, noteOn);
SAME_FIELD(Event, noteOff);
SAME_FIELD(Event, data);
SAME_FIELD(Event, polyPressure);
SAME_FIELD(Event, noteExpressionValue);
SAME_FIELD(Event, noteExpressionText);
SAME_FIELD(Event, chord);
SAME_FIELD(Event, scale);
SAME_FIELD(Event, midiCCOut);
SAME_INTERFACE(IEventList, FUnknown, sv::IEventList_iid);
SAME_METHOD(IEventList, getEventCount);
// Hands the event out through a reference, so a caller supplies the storage and its size must
// match on both sides.
SAME_METHOD(IEventList, getEvent);
SAME_METHOD(IEventList, addEvent);
SAME_INTERFACE(IParamValueQueue, FUnknown, sv::IParamValueQueue_iid);
SAME_METHOD(IParamValueQueue, getParameterId);
SAME_METHOD(IParamValueQueue, getPointCount);
SAME_METHOD(IParamValueQueue, getPoint);
SAME_METHOD(IParamValueQueue, addPoint);
SAME_INTERFACE(IParameterChanges, FUnknown, sv::IParameterChanges_iid);
SAME_METHOD(IParameterChanges, getParameterCount);
// The result is a pointer to an IParamValueQueue; results are compared by the same rules as
// parameters.
SAME_METHOD(IParameterChanges, getParameterData);
SAME_METHOD(IParameterChanges, addParameterData);

// controller.h
SAME_SIZE(ParameterInfo);
SAME_FIELD(ParameterInfo, id);
SAME_FIELD(ParameterInfo, title);
SAME_FIELD(ParameterInfo, shortTitle);
SAME_FIELD(ParameterInfo, units);
SAME_FIELD(ParameterInfo, stepCount);
// The texts take 256 bytes each and start at 4, 260 and 516, so stepCount is at 772 and this
// double at 776.
SAME_FIELD(ParameterInfo, defaultNormalizedValue);
SAME_FIELD(ParameterInfo, unitId);
SAME_FIELD(ParameterInfo, flags);
SAME_INTERFACE(IComponentHandler, FUnknown, sv::IComponentHandler_iid);
SAME_METHOD(IComponentHandler, beginEdit);
SAME_METHOD(IComponentHandler, performEdit);
SAME_METHOD(IComponentHandler, endEdit);
SAME_METHOD(IComponentHandler, restartComponent);
// Despite its name this interface derives from FUnknown and not from IComponentHandler, unlike the
// numbered factories. If ours derived from IComponentHandler, same_ancestors would fail.
SAME_INTERFACE(IComponentHandler2, FUnknown, sv::IComponentHandler2_iid);
SAME_METHOD(IComponentHandler2, setDirty);
SAME_METHOD(IComponentHandler2, requestOpenEditor);
SAME_METHOD(IComponentHandler2, startGroupEdit);
SAME_METHOD(IComponentHandler2, finishGroupEdit);
SAME_INTERFACE(IEditController, IPluginBase, sv::IEditController_iid);
SAME_METHOD(IEditController, setComponentState);
// IComponent has methods of the same name. Each belongs to its own interface, and twin_methods
// compares the declaring class as well.
SAME_METHOD(IEditController, setState);
SAME_METHOD(IEditController, getState);
SAME_METHOD(IEditController, getParameterCount);
SAME_METHOD(IEditController, getParameterInfo);
SAME_METHOD(IEditController, getParamStringByValue);
SAME_METHOD(IEditController, getParamValueByString);
SAME_METHOD(IEditController, normalizedParamToPlain);
SAME_METHOD(IEditController, plainParamToNormalized);
SAME_METHOD(IEditController, getParamNormalized);
SAME_METHOD(IEditController, setParamNormalized);
SAME_METHOD(IEditController, setComponentHandler);
// Returns a pointer to an IPlugView, an interface whose own methods are checked further down; the
// order does not matter, because the table is complete before the first check.
SAME_METHOD(IEditController, createView);
SAME_INTERFACE(IHostApplication, FUnknown, sv::IHostApplication_iid);
SAME_METHOD(IHostApplication, getName);
SAME_METHOD(IHostApplication, createInstance);

// view.h
SAME_SIZE(ViewRect);
// Four 32-bit edges. Member functions that are not virtual add nothing to the size, so it does not
// matter if only one side has some.
SAME_FIELD(ViewRect, left);
SAME_FIELD(ViewRect, top);
SAME_FIELD(ViewRect, right);
SAME_FIELD(ViewRect, bottom);
SAME_INTERFACE(IPlugView, FUnknown, sb::IPlugView_iid);
SAME_METHOD(IPlugView, isPlatformTypeSupported);
SAME_METHOD(IPlugView, attached);
SAME_METHOD(IPlugView, removed);
SAME_METHOD(IPlugView, onWheel);
// The key is a 16-bit character, wchar_t in the official headers on Windows, so this passes thanks
// to twin_scalars and not by identity of types.
SAME_METHOD(IPlugView, onKeyDown);
SAME_METHOD(IPlugView, onKeyUp);
SAME_METHOD(IPlugView, getSize);
SAME_METHOD(IPlugView, onSize);
SAME_METHOD(IPlugView, onFocus);
// The view receives its frame here, and the frame's resizeView takes the view: two interfaces that
// name each other.
SAME_METHOD(IPlugView, setFrame);
SAME_METHOD(IPlugView, canResize);
SAME_METHOD(IPlugView, checkSizeConstraint);
SAME_INTERFACE(IPlugFrame, FUnknown, sb::IPlugFrame_iid);
SAME_METHOD(IPlugFrame, resizeView);
SAME_INTERFACE(IPlugViewContentScaleSupport, FUnknown, sb::IPlugViewContentScaleSupport_iid);
SAME_METHOD(IPlugViewContentScaleSupport, setContentScaleFactor);
#if SMTG_OS_LINUX
// In the macro ## joins _iid to the last token only, so the qualified name turns into
// linux_run_loop::IEventHandler_iid, as intended.
SAME_INTERFACE(linux_run_loop::IEventHandler, FUnknown, sb::Linux::IEventHandler_iid);
SAME_METHOD(linux_run_loop::IEventHandler, onFDIsSet);
SAME_INTERFACE(linux_run_loop::ITimerHandler, FUnknown, sb::Linux::ITimerHandler_iid);
SAME_METHOD(linux_run_loop::ITimerHandler, onTimer);
SAME_INTERFACE(linux_run_loop::IRunLoop, FUnknown, sb::Linux::IRunLoop_iid);
SAME_METHOD(linux_run_loop::IRunLoop, registerEventHandler);
SAME_METHOD(linux_run_loop::IRunLoop, unregisterEventHandler);
// Takes a TimerInterval, whose own type is compared below.
SAME_METHOD(linux_run_loop::IRunLoop, registerTimer);
SAME_METHOD(linux_run_loop::IRunLoop, unregisterTimer);
// Compared with the aliases saved at the top, since the official names were macros and are gone by
// now.
static_assert(twin_types<vst3::linux_run_loop::FileDescriptor, official::file_descriptor>());
static_assert(twin_types<vst3::linux_run_loop::TimerInterval, official::timer_interval>());
#endif

} // namespace

// Result codes: COM's HRESULTs on Windows, small numbers elsewhere.
SAME_VALUE(kNoInterface, sb::kNoInterface);
SAME_VALUE(kResultOk, sb::kResultOk);
// The official kResultTrue is the same number as kResultOk, so a switch cannot have a case for
// each.
SAME_VALUE(kResultTrue, sb::kResultTrue);
SAME_VALUE(kResultFalse, sb::kResultFalse);
// The failure codes in the HRESULT form have the top bit set and are negative as 32-bit integers:
// 0x80004002 is -2147467262. An unsigned constant would widen to 2147500034 and fail.
SAME_VALUE(kInvalidArgument, sb::kInvalidArgument);
SAME_VALUE(kNotImplemented, sb::kNotImplemented);
SAME_VALUE(kInternalError, sb::kInternalError);
SAME_VALUE(kNotInitialized, sb::kNotInitialized);
SAME_VALUE(kOutOfMemory, sb::kOutOfMemory);

// The modes that IBStream::seek takes as a plain integer, so no signature check would notice a
// wrong value.
SAME_VALUE(IBStream::kIBSeekSet, sb::IBStream::kIBSeekSet);
SAME_VALUE(IBStream::kIBSeekCur, sb::IBStream::kIBSeekCur);
SAME_VALUE(IBStream::kIBSeekEnd, sb::IBStream::kIBSeekEnd);

SAME_VALUE(PFactoryInfo::kNoFlags, sb::PFactoryInfo::kNoFlags);
SAME_VALUE(PFactoryInfo::kClassesDiscardable, sb::PFactoryInfo::kClassesDiscardable);
SAME_VALUE(PFactoryInfo::kLicenseCheck, sb::PFactoryInfo::kLicenseCheck);
SAME_VALUE(PFactoryInfo::kUnicode, sb::PFactoryInfo::kUnicode);
// The lengths were compared as array extents above. These lines bind the named constants, so that
// a limit taken from a name fits the array it is used for.
SAME_VALUE(PFactoryInfo::kURLSize, sb::PFactoryInfo::kURLSize);
SAME_VALUE(PFactoryInfo::kEmailSize, sb::PFactoryInfo::kEmailSize);
SAME_VALUE(PFactoryInfo::kNameSize, sb::PFactoryInfo::kNameSize);
SAME_VALUE(PClassInfo::kManyInstances, sb::PClassInfo::kManyInstances);
SAME_VALUE(PClassInfo::kCategorySize, sb::PClassInfo::kCategorySize);
SAME_VALUE(PClassInfo::kNameSize, sb::PClassInfo::kNameSize);
SAME_VALUE(PClassInfo2::kVendorSize, sb::PClassInfo2::kVendorSize);
SAME_VALUE(PClassInfo2::kVersionSize, sb::PClassInfo2::kVersionSize);
SAME_VALUE(PClassInfo2::kSubCategoriesSize, sb::PClassInfo2::kSubCategoriesSize);
SAME_VALUE(PClassInfoW::kVendorSize, sb::PClassInfoW::kVendorSize);
SAME_VALUE(PClassInfoW::kVersionSize, sb::PClassInfoW::kVersionSize);
SAME_VALUE(PClassInfoW::kSubCategoriesSize, sb::PClassInfoW::kSubCategoriesSize);
// Compares the characters with the copy saved before the macro was removed.
static_assert(std::string_view(vst3::kVstAudioEffectClass) == official::audio_effect_class);

// These small enums each count from 0, so kAudio, kInput and kMain are equal numbers. The types of
// the fields they go into, all plain integers, do not keep them apart.
SAME_VALUE(kAudio, sv::kAudio);
SAME_VALUE(kEvent, sv::kEvent);
SAME_VALUE(kNumMediaTypes, sv::kNumMediaTypes);
SAME_VALUE(kInput, sv::kInput);
SAME_VALUE(kOutput, sv::kOutput);
SAME_VALUE(kMain, sv::kMain);
SAME_VALUE(kAux, sv::kAux);
SAME_VALUE(kSimple, sv::kSimple);
SAME_VALUE(kAdvanced, sv::kAdvanced);
SAME_VALUE(kOfflineProcessing, sv::kOfflineProcessing);
SAME_VALUE(BusInfo::kDefaultActive, sv::BusInfo::kDefaultActive);
// Speaker arrangements are 64-bit masks with one bit per speaker; kStereo is 3, the left and the
// right bit.
SAME_VALUE(SpeakerArr::kEmpty, sv::SpeakerArr::kEmpty);
SAME_VALUE(SpeakerArr::kMono, sv::SpeakerArr::kMono);
SAME_VALUE(SpeakerArr::kStereo, sv::SpeakerArr::kStereo);
SAME_VALUE(kDistributable, sv::kDistributable);
SAME_VALUE(kSimpleModeSupported, sv::kSimpleModeSupported);
// The sample size constants are indices, 0 and 1, and not numbers of bits.
SAME_VALUE(kSample32, sv::kSample32);
SAME_VALUE(kSample64, sv::kSample64);
SAME_VALUE(kRealtime, sv::kRealtime);
SAME_VALUE(kPrefetch, sv::kPrefetch);
SAME_VALUE(kOffline, sv::kOffline);
SAME_VALUE(kNoTail, sv::kNoTail);
// All 32 bits set in an unsigned number, 4294967295. A signed -1 of ours would not match.
SAME_VALUE(kInfiniteTail, sv::kInfiniteTail);

// IProcessContextRequirements' flags, as numbers (see above).
SAME_VALUE(IProcessContextRequirements::kNeedSystemTime, 1 << 0);
SAME_VALUE(IProcessContextRequirements::kNeedContinousTimeSamples, 1 << 1);
SAME_VALUE(IProcessContextRequirements::kNeedProjectTimeMusic, 1 << 2);
SAME_VALUE(IProcessContextRequirements::kNeedBarPositionMusic, 1 << 3);
SAME_VALUE(IProcessContextRequirements::kNeedCycleMusic, 1 << 4);
SAME_VALUE(IProcessContextRequirements::kNeedSamplesToNextClock, 1 << 5);
SAME_VALUE(IProcessContextRequirements::kNeedTempo, 1 << 6);
SAME_VALUE(IProcessContextRequirements::kNeedTimeSignature, 1 << 7);
SAME_VALUE(IProcessContextRequirements::kNeedChord, 1 << 8);
SAME_VALUE(IProcessContextRequirements::kNeedFrameRate, 1 << 9);
SAME_VALUE(IProcessContextRequirements::kNeedTransportState, 1 << 10);

// Bits of ProcessContext::state. Those ending in Valid say which fields the host has filled in, so
// a misplaced bit would have stale or unset values read as real ones.
SAME_VALUE(ProcessContext::kPlaying, sv::ProcessContext::kPlaying);
SAME_VALUE(ProcessContext::kCycleActive, sv::ProcessContext::kCycleActive);
SAME_VALUE(ProcessContext::kRecording, sv::ProcessContext::kRecording);
SAME_VALUE(ProcessContext::kSystemTimeValid, sv::ProcessContext::kSystemTimeValid);
SAME_VALUE(ProcessContext::kProjectTimeMusicValid, sv::ProcessContext::kProjectTimeMusicValid);
SAME_VALUE(ProcessContext::kTempoValid, sv::ProcessContext::kTempoValid);
SAME_VALUE(ProcessContext::kBarPositionValid, sv::ProcessContext::kBarPositionValid);
SAME_VALUE(ProcessContext::kCycleValid, sv::ProcessContext::kCycleValid);
SAME_VALUE(ProcessContext::kTimeSigValid, sv::ProcessContext::kTimeSigValid);
SAME_VALUE(ProcessContext::kSmpteValid, sv::ProcessContext::kSmpteValid);
SAME_VALUE(ProcessContext::kClockValid, sv::ProcessContext::kClockValid);
SAME_VALUE(ProcessContext::kContTimeValid, sv::ProcessContext::kContTimeValid);
SAME_VALUE(ProcessContext::kChordValid, sv::ProcessContext::kChordValid);

// The first three are bits for the flags field. The constants after them are values of the type
// field and choose the member of the union that is read.
SAME_VALUE(Event::kIsLive, sv::Event::kIsLive);
SAME_VALUE(Event::kUserReserved1, sv::Event::kUserReserved1);
SAME_VALUE(Event::kUserReserved2, sv::Event::kUserReserved2);
SAME_VALUE(Event::kNoteOnEvent, sv::Event::kNoteOnEvent);
SAME_VALUE(Event::kNoteOffEvent, sv::Event::kNoteOffEvent);
SAME_VALUE(Event::kDataEvent, sv::Event::kDataEvent);
SAME_VALUE(Event::kPolyPressureEvent, sv::Event::kPolyPressureEvent);
SAME_VALUE(Event::kNoteExpressionValueEvent, sv::Event::kNoteExpressionValueEvent);
SAME_VALUE(Event::kNoteExpressionTextEvent, sv::Event::kNoteExpressionTextEvent);
SAME_VALUE(Event::kChordEvent, sv::Event::kChordEvent);
SAME_VALUE(Event::kScaleEvent, sv::Event::kScaleEvent);
// This id is 65535, far from the small ones before it and the largest that a 16-bit type field can
// hold.
SAME_VALUE(Event::kLegacyMIDICCOutEvent, sv::Event::kLegacyMIDICCOutEvent);

SAME_VALUE(kRootUnitId, sv::kRootUnitId);
SAME_VALUE(ParameterInfo::kNoFlags, sv::ParameterInfo::kNoFlags);
SAME_VALUE(ParameterInfo::kCanAutomate, sv::ParameterInfo::kCanAutomate);
SAME_VALUE(ParameterInfo::kIsReadOnly, sv::ParameterInfo::kIsReadOnly);
SAME_VALUE(ParameterInfo::kIsWrapAround, sv::ParameterInfo::kIsWrapAround);
SAME_VALUE(ParameterInfo::kIsList, sv::ParameterInfo::kIsList);
SAME_VALUE(ParameterInfo::kIsHidden, 1 << 4); // came after SDK 3.6.13
// The official bits jump from 1 << 3 for kIsList to 1 << 15 here, which leaves room for kIsHidden
// between them.
SAME_VALUE(ParameterInfo::kIsProgramChange, sv::ParameterInfo::kIsProgramChange);
SAME_VALUE(ParameterInfo::kIsBypass, sv::ParameterInfo::kIsBypass);

// Bits for IComponentHandler::restartComponent, which takes them combined in one 32-bit integer;
// the signature alone cannot tell one reason from another.
SAME_VALUE(kReloadComponent, sv::kReloadComponent);
SAME_VALUE(kIoChanged, sv::kIoChanged);
SAME_VALUE(kParamValuesChanged, sv::kParamValuesChanged);
SAME_VALUE(kLatencyChanged, sv::kLatencyChanged);
SAME_VALUE(kParamTitlesChanged, sv::kParamTitlesChanged);
SAME_VALUE(kMidiCCAssignmentChanged, sv::kMidiCCAssignmentChanged);
SAME_VALUE(kNoteExpressionChanged, sv::kNoteExpressionChanged);
SAME_VALUE(kIoTitlesChanged, sv::kIoTitlesChanged);
SAME_VALUE(kPrefetchableSupportChanged, sv::kPrefetchableSupportChanged);
SAME_VALUE(kRoutingInfoChanged, sv::kRoutingInfoChanged);
