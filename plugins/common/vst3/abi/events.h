/*
 * Fixes the binary layout of the timed input and output of a process call. Events form a flat
 * list: a reader asks for the count, has each Event filled in by index and picks the union member
 * by its type. Parameter changes are nested: a list of queues, one queue per changed parameter,
 * each holding points of sample offset and value. The add calls write the same structures for
 * output.
 */
#pragma once
// What arrives with a process call besides audio: note events on the event buses (IEventList)
// and sample-accurate parameter changes (IParameterChanges, one IParamValueQueue per parameter).

#include "vst3/abi/process_context.h"

namespace vst3 {

using ParamID = uint32;
using ParamValue = double;

struct NoteOnEvent {
    int16 channel;
    int16 pitch; // 0..127
    float tuning;
    float velocity; // 0..1
    int32 length;
    int32 noteId; // -1: none
};
static_assert(sizeof(NoteOnEvent) == 20);
static_assert(offsetof(NoteOnEvent, velocity) == 8);
static_assert(offsetof(NoteOnEvent, noteId) == 16);

// The field order differs from NoteOnEvent: velocity is at byte 4 here but at 8 there, where byte
// 4 holds tuning. Reading the wrong union member therefore yields a plausible but wrong number.
struct NoteOffEvent {
    int16 channel;
    int16 pitch;
    float velocity;
    int32 noteId;
    float tuning;
};
static_assert(sizeof(NoteOffEvent) == 16);
static_assert(offsetof(NoteOffEvent, noteId) == 8);

// The event holds only a pointer to its data, so copying an Event does not copy the bytes. The
// same goes for the text pointers in the events below.
struct DataEvent {
    uint32 size;
    uint32 type;
    const uint8* bytes;
};
static_assert(sizeof(DataEvent) == 16);

struct PolyPressureEvent {
    int16 channel;
    int16 pitch;
    float pressure;
    int32 noteId;
};
static_assert(sizeof(PolyPressureEvent) == 12);

// The two note-expression events are naturally aligned on 64-bit targets (the interface packs
// them to 4 bytes on 32-bit Windows only).
struct NoteExpressionValueEvent {
    uint32 typeId;
    int32 noteId;
    double value;
};
struct NoteExpressionTextEvent {
    uint32 typeId;
    int32 noteId;
    uint32 textLen;
    const char16* text;
};
static_assert(sizeof(NoteExpressionValueEvent) == 16 && alignof(NoteExpressionValueEvent) == 8);
static_assert(sizeof(NoteExpressionTextEvent) == 24);
static_assert(offsetof(NoteExpressionTextEvent, text) == 16);

struct ChordEvent {
    int16 root;
    int16 bassNote;
    int16 mask;
    uint16 textLen;
    const char16* text;
};
static_assert(sizeof(ChordEvent) == 16);

// Three 16-bit fields take 6 bytes and 2 bytes of padding align the pointer at 8, which gives the
// same size as ChordEvent with its four.
struct ScaleEvent {
    int16 root;
    int16 mask;
    uint16 textLen;
    const char16* text;
};
static_assert(sizeof(ScaleEvent) == 16);

struct LegacyMIDICCOutEvent {
    uint8 controlNumber;
    int8 channel;
    int8 value;
    int8 value2;
};
static_assert(sizeof(LegacyMIDICCOutEvent) == 4);

// The header ends at byte 20, but the union starts at 24 because its pointers and double need
// 8-byte alignment. Its largest member, NoteExpressionTextEvent, takes 24 bytes, hence 48 in all.
struct Event {
    enum EventFlags : uint16 { kIsLive = 1 << 0, kUserReserved1 = 1 << 14, kUserReserved2 = 1 << 15 };
    enum EventTypes : uint16 {
        kNoteOnEvent = 0,
        kNoteOffEvent = 1,
        kDataEvent = 2,
        kPolyPressureEvent = 3,
        kNoteExpressionValueEvent = 4,
        kNoteExpressionTextEvent = 5,
        kChordEvent = 6,
        kScaleEvent = 7,
        kLegacyMIDICCOutEvent = 65535,
    };
    int32 busIndex;
    int32 sampleOffset; // frames from the start of the block
    TQuarterNotes ppqPosition;
    uint16 flags;
    // An EventTypes value that tells which union member is valid; check it before touching the
    // union.
    uint16 type;
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        NoteExpressionValueEvent noteExpressionValue;
        NoteExpressionTextEvent noteExpressionText;
        ChordEvent chord;
        ScaleEvent scale;
        LegacyMIDICCOutEvent midiCCOut;
    };
};
static_assert(sizeof(Event) == 48);
static_assert(offsetof(Event, sampleOffset) == 4);
static_assert(offsetof(Event, ppqPosition) == 8);
static_assert(offsetof(Event, flags) == 16);
static_assert(offsetof(Event, type) == 18);
static_assert(offsetof(Event, noteOn) == 24);

class IEventList : public FUnknown {
public:
    virtual int32 VST3_CALL getEventCount() = 0;
    virtual tresult VST3_CALL getEvent(int32 index, Event& e) = 0;
    virtual tresult VST3_CALL addEvent(Event& e) = 0;

protected:
    ~IEventList() = default;
};
inline constexpr Uid IEventList_iid = make_uid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);

class IParamValueQueue : public FUnknown {
public:
    virtual ParamID VST3_CALL getParameterId() = 0;
    virtual int32 VST3_CALL getPointCount() = 0;
    // Points describe a curve joined by straight lines: with 0.2 at offset 0 and 0.6 at offset 64,
    // the value at offset 32 is 0.4.
    virtual tresult VST3_CALL getPoint(int32 index, int32& sample_offset, ParamValue& value) = 0;
    virtual tresult VST3_CALL addPoint(int32 sample_offset, ParamValue value, int32& index) = 0;

protected:
    ~IParamValueQueue() = default;
};
inline constexpr Uid IParamValueQueue_iid = make_uid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);

class IParameterChanges : public FUnknown {
public:
    virtual int32 VST3_CALL getParameterCount() = 0;
    // The index is a position in this list, not a ParamID. If only parameters 7 and 40 changed,
    // the indices are 0 and 1, and getParameterId on each queue tells which is which.
    virtual IParamValueQueue* VST3_CALL getParameterData(int32 index) = 0;
    virtual IParamValueQueue* VST3_CALL addParameterData(const ParamID& id, int32& index) = 0;

protected:
    ~IParameterChanges() = default;
};
inline constexpr Uid IParameterChanges_iid = make_uid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);

} // namespace vst3
