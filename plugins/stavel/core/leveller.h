#pragma once
// The leveller engine: splits the bass into parts, measures each part's loudness over its first
// 100 ms and gives the whole part one gain that is in place when the part reaches the output,
// span + 100 ms + 5 ms after it came in. Parts on the grid or at MIDI notes are measured one
// tracker span behind the input; parts at notes found in the audio start where the note finder
// places each note's first frame, up to span + 100 ms after it came in, and are measured from
// the energies of the input frames kept since.
//
// Threads: the audio thread owns the engine outright (or the host's initialisation path while no
// audio runs). Allocation: only `create` allocates (the delay line, the tracker's and the note
// finder's buffers, the energy ring); every other operation is allocation-, lock- and
// system-call-free.

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

#include "core/delay_line.h"
#include "core/energy_ring.h"
#include "core/engine_error.h"
#include "core/found_part_windows.h"
#include "core/grid_clock.h"
#include "core/measure_filters.h"
#include "core/output_stage.h"
#include "core/part_gain.h"
#include "core/part_meter.h"
#include "core/part_stats.h"
#include "core/settings.h"
#include "core/snapshot.h"
#include "core/stereo_frame.h"
#include "dsp/note_starts.h"
#include "dsp/tracker.h"

namespace stavel {

// Lengths fixed at construction, in samples.
struct EngineLengths {
    uint64_t span;       // the tracker's window span
    uint64_t measure;    // M: 100 ms
    uint64_t ramp;       // O: 5 ms
    uint64_t block;      // B: 10 ms, also the shortest spacing of part starts
    uint64_t delay_line; // span + M + O + 1 frames
};

// Sample rates the engine runs at, inclusive.
inline constexpr float min_sample_rate_hz = 8000.0f;
inline constexpr float max_sample_rate_hz = 384000.0f;

class Leveller;
// The engine, or UnsupportedSampleRate / UnsupportedChannelCount.
using LevellerOrError = std::variant<Leveller, EngineError>;

class Leveller {
public:
    // Sample rate min_sample_rate_hz..max_sample_rate_hz, 1 or 2 channels. The built-in settings are in force until the
    // first `apply_settings`, which is then taken as a first one too (no glides).
    static LevellerOrError create(float sample_rate_hz, uint32_t channels);

    Leveller(Leveller&&) noexcept = default;
    Leveller& operator=(Leveller&&) noexcept = default;
    Leveller(const Leveller&) = delete;
    Leveller& operator=(const Leveller&) = delete;

    // Nothing on success, else NonFiniteSetting or SettingOutOfRange; on error nothing changes.
    std::optional<EngineError> apply_settings(const Settings& settings);

    // The next part over the gate becomes the learned loudness. Arming twice arms once.
    void arm_learn();

    // Once per block, before its frames: host tempo (used when finite and > 0) and song position
    // in beats (given only while the host plays) at which the block's output is heard, as
    // delay-compensating hosts give it: latency_samples() before the position of its input.
    void set_transport(bool has_tempo, double tempo_bpm, bool has_position, double position_beats);

    // MIDI notes for the tracker, at the event's frame, before that frame is processed.
    void note_on(uint8_t note);
    void note_off(uint8_t note);

    // One input frame in, one output frame out (latency_samples later). With one channel the
    // right input is ignored and the right output is 0. NaN, infinite and subnormal input
    // samples are taken as 0; the output holds no subnormals.
    StereoFrame process_frame(float left, float right);

    // `frames` frames in place, exactly as that many process_frame calls. `right` may be null: a
    // stereo engine then hears silence on the right and nothing is written there; a mono engine
    // never touches it. MIDI notes, transport and snapshots fall between calls, so the caller
    // ends a block where one is due.
    void process_block(float* left, float* right, uint32_t frames);

    Snapshot snapshot() const;

    // Every closed part, for offline reports: poll the count after each block; the last
    // `closed_part_memory` closed parts can be read, part n for n < closed_part_count(). Start
    // frames count frames since create or reset at the measurement tap, `lengths().span` behind
    // the input. A run of frames (up to 64) closes at most a few parts.
    static constexpr uint32_t closed_part_memory = 16;
    uint64_t closed_part_count() const { return closed_part_count_; }
    PartReport closed_part(uint64_t n) const { return closed_parts_[n % closed_part_memory]; }
    PartReport last_closed_part() const { return closed_part(closed_part_count_ - 1); }

    // Clears the running state; keeps tempo, grid position and line, the learned value and
    // count, and the settings (applied again without glides).
    void reset();

    uint32_t latency_samples() const { return static_cast<uint32_t>(lengths_.span + lengths_.measure + lengths_.ramp); }
    float sample_rate() const { return sample_rate_hz_; }
    uint32_t channels() const { return channels_; }
    const EngineLengths& lengths() const { return lengths_; }
    const Settings& settings() const { return settings_; }

private:
    Leveller(float sample_rate_hz, uint32_t channels, dsp::PitchTracker tracker, dsp::NoteStarts note_starts);
    // The engine with its tracker and note finder (allocates).
    static Leveller build(float sample_rate_hz, uint32_t channels);
    // Runs the paths a first note takes once, on an engine of its own (this one is untouched).
    static void warm_up(float sample_rate_hz, uint32_t channels);

    // Frames are processed in runs of at most this many, with their working arrays on the stack.
    static constexpr uint32_t max_run_frames = 64;
    static_assert(max_run_frames <= dsp::PitchTracker::max_filter_run, "a run is one filter run of the tracker");
    // A run's working arrays, on the stack of process_run.
    struct Run;
    void process_run(float* left, float* right, uint32_t frames);
    // The steps of a run, in order.
    void take_input(const float* left, const float* right, uint32_t frames, Run& run);
    uint32_t filter_taps(uint32_t frames, Run& run);
    void mark_part_starts(uint32_t frames, Run& run);
    void measure_tap_parts(uint32_t frames, uint32_t weighed_ahead, Run& run);
    void follow_found_notes(uint32_t frames, const Run& run);
    void emit_output(float* left, float* right, uint32_t frames, Run& run);

    // Parts start where the note finder places them: notes from the audio.
    bool follows_found_notes() const {
        return settings_.segment == Segment::Notes && settings_.source == Source::Audio;
    }
    void switch_part_source(bool found_notes);
    void close_found_part(uint64_t first_input_frame, uint64_t end_input_frame);
    PartPlace place_of_tap_part(double grid_position_beats) const;

    // `lead_in`: the DC level of the measurement tap before the part, on which its filters start.
    // False when the start is refused (too close to the running part's).
    bool begin_part(StereoFrame lead_in);
    void close_part();

    float sample_rate_hz_;
    uint32_t channels_;
    EngineLengths lengths_;

    dsp::PitchTracker tracker_; // MIDI notes only
    dsp::NoteStarts note_starts_;
    EnergyRing input_energy_; // of the input frames, while parts come from the note finder
    FoundPartWindows found_windows_;
    StereoDelayLine delay_;
    DcLevel dc_;
    MeasureHighpass highpass_;
    KWeighting k_weighting_;
    PartMeter meter_;
    PartGain gain_;
    OutputStage output_;
    GridClock clock_;
    PartStats stats_;

    // A run's output taps. A member rather than on the stack: the compiler cannot tell that the
    // delay line fills it before the output stage reads it, and zeroing it for every run costs.
    StereoFrame run_output_taps_[max_run_frames] = {};

    StereoFrame part_lead_in_{}; // of the part being measured
    PartPlace part_place_{};     // of the part being measured
    uint64_t closed_part_count_ = 0;
    std::array<PartReport, closed_part_memory> closed_parts_{};
    uint64_t frame_counter_ = 0; // frames since create or reset; part start frames count in it
    // The input counts as heard until this frame after it last peaked over the gate, so the
    // editor can tell a track that plays but makes no parts (MIDI notes that never come).
    uint64_t input_heard_until_ = 0;
    uint64_t input_hold_frames_ = 0;
    float gate_peak_ = 0.0f; // the gate as a sample magnitude
    Settings settings_;
    bool first_apply_ = true;
};

} // namespace stavel
