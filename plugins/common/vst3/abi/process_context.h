/*
 * Fixes the memory layout of the transport record that passes by pointer between host and plug-in.
 * Both sides are compiled separately, so field order, widths and padding are the contract, and the
 * assertions after each struct stop the build if any of them shifts.
 */
#pragma once
// The host's transport with each process call: tempo, song position, playing state. Each field
// counts only when its flag in `state` is set.

#include "vst3/abi/base.h"

namespace vst3 {

using TQuarterNotes = double;
using TSamples = int64;

struct FrameRate {
    uint32 framesPerSecond;
    uint32 flags;
};
static_assert(sizeof(FrameRate) == 8);

struct Chord {
    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;
};
static_assert(sizeof(Chord) == 4);

struct ProcessContext {
    // Single-bit flags to be tested with a mask: kTempoValid is 1 << 10, so `tempo` counts when
    // state & 1024 is not zero. Bits 1 to 3 describe what the transport is doing, while the Valid
    // bits vouch for fields. The numbering has gaps, so a flag can't be derived from its place in
    // the list.
    enum StatesAndFlags : uint32 {
        kPlaying = 1 << 1,
        kCycleActive = 1 << 2,
        kRecording = 1 << 3,
        kSystemTimeValid = 1 << 8,
        kProjectTimeMusicValid = 1 << 9,
        kTempoValid = 1 << 10,
        kBarPositionValid = 1 << 11,
        kCycleValid = 1 << 12,
        kTimeSigValid = 1 << 13,
        kSmpteValid = 1 << 14,
        kClockValid = 1 << 15,
        kContTimeValid = 1 << 17,
        kChordValid = 1 << 18,
    };
    // Four bytes of padding follow, because sampleRate has to start at offset 8.
    uint32 state;
    double sampleRate;
    TSamples projectTimeSamples;
    int64 systemTime;
    TSamples continousTimeSamples;
    TQuarterNotes projectTimeMusic;
    TQuarterNotes barPositionMusic;
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    double tempo;
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    int32 smpteOffsetSubframes;
    FrameRate frameRate;
    // Ends at byte 108; the 8-byte alignment of the doubles pads the struct to 112.
    int32 samplesToNextClock;
};
static_assert(sizeof(ProcessContext) == 112);
static_assert(offsetof(ProcessContext, sampleRate) == 8);
static_assert(offsetof(ProcessContext, projectTimeSamples) == 16);
static_assert(offsetof(ProcessContext, systemTime) == 24);
static_assert(offsetof(ProcessContext, continousTimeSamples) == 32);
static_assert(offsetof(ProcessContext, projectTimeMusic) == 40);
static_assert(offsetof(ProcessContext, barPositionMusic) == 48);
static_assert(offsetof(ProcessContext, cycleStartMusic) == 56);
static_assert(offsetof(ProcessContext, cycleEndMusic) == 64);
static_assert(offsetof(ProcessContext, tempo) == 72);
static_assert(offsetof(ProcessContext, timeSigNumerator) == 80);
static_assert(offsetof(ProcessContext, timeSigDenominator) == 84);
static_assert(offsetof(ProcessContext, chord) == 88);
static_assert(offsetof(ProcessContext, smpteOffsetSubframes) == 92);
static_assert(offsetof(ProcessContext, frameRate) == 96);
static_assert(offsetof(ProcessContext, samplesToNextClock) == 104);

} // namespace vst3
