/*
 * Fixes the binary layout through which a host sets up and runs the audio side of a plug-in. The
 * host reads and activates buses through IComponent, passes a ProcessSetup to IAudioProcessor
 * while the component is inactive, activates it and then calls process block by block. ProcessData
 * carries a block's sizes and points to its audio, parameter changes, events and timing. The two
 * interfaces do not inherit from each other, so a caller holding one gets the other through
 * queryInterface.
 */
#pragma once
// The processor side: IComponent (buses, activation, saved state), IAudioProcessor (setup,
// arrangements, process), IProcessContextRequirements, and the structs a process call carries.

#include "vst3/abi/base.h"

namespace vst3 {

class IEventList;
class IParameterChanges;
struct ProcessContext;

using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using SpeakerArrangement = uint64;
using Sample32 = float;
using Sample64 = double;
using SampleRate = double;

// An int32 base lets these plain enums convert implicitly to the aliases above. Their names land
// directly in vst3 and must not clash: kOffline is a process mode, kOfflineProcessing an I/O mode.
enum MediaTypes : int32 { kAudio = 0, kEvent = 1, kNumMediaTypes = 2 };
enum BusDirections : int32 { kInput = 0, kOutput = 1 };
enum BusTypes : int32 { kMain = 0, kAux = 1 };
enum IoModes : int32 { kSimple = 0, kAdvanced = 1, kOfflineProcessing = 2 };

// Speaker arrangements: one bit per speaker.
namespace SpeakerArr {
inline constexpr SpeakerArrangement kEmpty = 0;
// The cast comes before the shift so that it is done in 64 bits; a plain int could not reach the
// upper half of the mask. An arrangement has as many channels as set bits: one here (0x80000), two
// in 0x3.
inline constexpr SpeakerArrangement kMono = SpeakerArrangement(1) << 19; // the M speaker
inline constexpr SpeakerArrangement kStereo = 0x3;                       // L and R
} // namespace SpeakerArr

struct BusInfo {
    enum BusFlags : uint32 { kDefaultActive = 1 << 0 };
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    char16 name[128];
    BusType busType;
    uint32 flags;
};
static_assert(sizeof(BusInfo) == 276);
static_assert(offsetof(BusInfo, channelCount) == 8);
static_assert(offsetof(BusInfo, name) == 12);
static_assert(offsetof(BusInfo, busType) == 268);
static_assert(offsetof(BusInfo, flags) == 272);

struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};
static_assert(sizeof(RoutingInfo) == 12);

class IComponent : public IPluginBase {
public:
    virtual tresult VST3_CALL getControllerClassId(TUID class_id) = 0;
    virtual tresult VST3_CALL setIoMode(IoMode mode) = 0;
    virtual int32 VST3_CALL getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult VST3_CALL getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
    virtual tresult VST3_CALL getRoutingInfo(RoutingInfo& in_info, RoutingInfo& out_info) = 0;
    virtual tresult VST3_CALL activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    virtual tresult VST3_CALL setActive(TBool state) = 0;
    virtual tresult VST3_CALL setState(IBStream* state) = 0;
    virtual tresult VST3_CALL getState(IBStream* state) = 0;

protected:
    ~IComponent() = default;
};
inline constexpr Uid IComponent_iid = make_uid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);

// Class flags of PClassInfo2 for a component.
enum ComponentFlags : uint32 { kDistributable = 1 << 0, kSimpleModeSupported = 1 << 1 };

enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };
enum ProcessModes : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };

// kInfiniteTail is the largest uint32, so test for it before doing arithmetic on a tail: adding 1
// wraps it to 0, which reads as kNoTail.
inline constexpr uint32 kNoTail = 0;
inline constexpr uint32 kInfiniteTail = 0xFFFFFFFFu;

struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};
static_assert(sizeof(ProcessSetup) == 24);
static_assert(offsetof(ProcessSetup, maxSamplesPerBlock) == 8);
static_assert(offsetof(ProcessSetup, sampleRate) == 16);

struct AudioBusBuffers {
    int32 numChannels;
    uint64 silenceFlags; // bit c set: channel c is silent
    // Nothing in this struct says which member is live. symbolicSampleSize in ProcessData decides:
    // kSample32 means the float pointers, kSample64 the double ones.
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};
static_assert(sizeof(AudioBusBuffers) == 24);
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8);
static_assert(offsetof(AudioBusBuffers, channelBuffers32) == 16);

struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};
// Five int32 fields take 20 bytes, 4 bytes of padding bring the first pointer to 24, and seven
// 8-byte pointers end at 80. With 4-byte pointers the total would be 48, so the build stops on
// 32-bit targets.
static_assert(sizeof(ProcessData) == 80);
static_assert(offsetof(ProcessData, numOutputs) == 16);
static_assert(offsetof(ProcessData, inputs) == 24);
static_assert(offsetof(ProcessData, outputs) == 32);
static_assert(offsetof(ProcessData, inputParameterChanges) == 40);
static_assert(offsetof(ProcessData, outputParameterChanges) == 48);
static_assert(offsetof(ProcessData, inputEvents) == 56);
static_assert(offsetof(ProcessData, outputEvents) == 64);
static_assert(offsetof(ProcessData, processContext) == 72);

// A class that implements both this and IComponent contains two FUnknown bases. Converting it to
// FUnknown* is ambiguous unless one path is named, and its queryInterface must return the pointer
// cast to the requested interface, because each base has its own function table.
class IAudioProcessor : public FUnknown {
public:
    virtual tresult VST3_CALL setBusArrangements(SpeakerArrangement* inputs, int32 num_ins, SpeakerArrangement* outputs,
                                                 int32 num_outs) = 0;
    virtual tresult VST3_CALL getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
    // The answer is kResultTrue or kResultFalse. Since kResultTrue is 0, compare by name: used as
    // a bool, a yes would count as false.
    virtual tresult VST3_CALL canProcessSampleSize(int32 symbolic_sample_size) = 0;
    virtual uint32 VST3_CALL getLatencySamples() = 0;
    virtual tresult VST3_CALL setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult VST3_CALL setProcessing(TBool state) = 0;
    virtual tresult VST3_CALL process(ProcessData& data) = 0;
    virtual uint32 VST3_CALL getTailSamples() = 0;

protected:
    ~IAudioProcessor() = default;
};
inline constexpr Uid IAudioProcessor_iid = make_uid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);

// Which parts of the process context a processor reads, so that a host can skip the rest.
class IProcessContextRequirements : public FUnknown {
public:
    // The bits combine with |: tempo and transport state together are 64 + 1024 = 1088.
    enum Flags : uint32 {
        kNeedSystemTime = 1 << 0,
        kNeedContinousTimeSamples = 1 << 1,
        kNeedProjectTimeMusic = 1 << 2,
        kNeedBarPositionMusic = 1 << 3,
        kNeedCycleMusic = 1 << 4,
        kNeedSamplesToNextClock = 1 << 5,
        kNeedTempo = 1 << 6,
        kNeedTimeSignature = 1 << 7,
        kNeedChord = 1 << 8,
        kNeedFrameRate = 1 << 9,
        kNeedTransportState = 1 << 10,
    };
    virtual uint32 VST3_CALL getProcessContextRequirements() = 0;

protected:
    ~IProcessContextRequirements() = default;
};
inline constexpr Uid IProcessContextRequirements_iid = make_uid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);

} // namespace vst3
