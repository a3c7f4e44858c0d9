#include "core/leveller.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "core/level_math.h"

namespace stavel {

namespace {

dsp::TrackerConfig engine_tracker_config() {
    dsp::TrackerConfig c;
    c.min_hz = 30.0f;
    c.max_hz = 500.0f;
    c.prefilter_hz = 1000.0f;
    c.analysis_rate_hz = 6000.0f;
    return c;
}

EngineLengths lengths_for(float sample_rate_hz, uint64_t span) {
    EngineLengths l{};
    l.span = span;
    l.measure = samples_for_ms(100.0f, sample_rate_hz);
    l.ramp = samples_for_ms(5.0f, sample_rate_hz);
    l.block = samples_for_ms(10.0f, sample_rate_hz);
    l.delay_line = span + l.measure + l.ramp + 1;
    return l;
}

// The latest a found note's start may come: its part is measured over the next M frames and
// decided by span + M after its first frame (its gain due then), less two runs of room.
uint64_t found_note_lookahead(const EngineLengths& l, uint32_t max_run) {
    return l.span + l.measure - 2 * uint64_t{max_run};
}

} // namespace

void Leveller::warm_up(float sample_rate_hz, uint32_t channels) {
    // A throwaway engine hears one note from its start until its gain reaches the output: the
    // onset analysis, a part's start and close, the gain decision and ramp and the hop analyses
    // all run once, so that the first real note after activation finds their code and branch
    // history warm instead of costing the audio thread a block several times the usual one.
    Leveller engine = build(sample_rate_hz, channels);
    Settings settings;
    settings.segment = Segment::Notes;
    settings.source = Source::Audio;
    engine.apply_settings(settings);
    engine.reset();
    const uint64_t frames = engine.latency_samples() + engine.lengths_.block;
    const double step = 2.0 * std::numbers::pi * 55.0 / static_cast<double>(sample_rate_hz);
    alignas(16) float left[max_run_frames], right[max_run_frames];
    for (uint64_t done = 0; done < frames; done += max_run_frames) {
        for (uint32_t i = 0; i < max_run_frames; ++i) {
            const double phase = step * static_cast<double>(done + i);
            left[i] = right[i] = static_cast<float>(0.3 * std::sin(phase) + 0.15 * std::sin(2.0 * phase));
        }
        engine.process_block(left, right, max_run_frames);
    }
}

LevellerOrError Leveller::create(float sample_rate_hz, uint32_t channels) {
    if (!(sample_rate_hz >= min_sample_rate_hz && sample_rate_hz <= max_sample_rate_hz)) {
        return EngineError::UnsupportedSampleRate;
    }
    if (channels != 1 && channels != 2) { return EngineError::UnsupportedChannelCount; }
    warm_up(sample_rate_hz, channels);
    return LevellerOrError{std::in_place_index<0>, build(sample_rate_hz, channels)};
}

Leveller Leveller::build(float sample_rate_hz, uint32_t channels) {
    dsp::PitchTracker tracker = dsp::PitchTracker::create(sample_rate_hz, engine_tracker_config());
    // The tracker follows MIDI notes only; notes from the audio come from the note finder.
    tracker.follow_midi_only();
    const EngineLengths lengths = lengths_for(sample_rate_hz, tracker.span());
    dsp::NoteStarts starts = dsp::NoteStarts::create(sample_rate_hz, found_note_lookahead(lengths, max_run_frames));
    return Leveller(sample_rate_hz, channels, std::move(tracker), std::move(starts));
}

Leveller::Leveller(float sample_rate_hz, uint32_t channels, dsp::PitchTracker tracker, dsp::NoteStarts note_starts)
    : sample_rate_hz_(sample_rate_hz), channels_(channels), lengths_(lengths_for(sample_rate_hz, tracker.span())),
      tracker_(std::move(tracker)), note_starts_(std::move(note_starts)),
      input_energy_(note_starts_.lookahead() + 4 * uint64_t{max_run_frames}),
      found_windows_(lengths_.measure, lengths_.block, note_starts_.lookahead()),
      delay_(lengths_.delay_line, lengths_.span), dc_(sample_rate_hz), k_weighting_(sample_rate_hz),
      meter_(lengths_.measure, lengths_.block), gain_(lengths_.measure, lengths_.ramp), output_(sample_rate_hz),
      clock_(sample_rate_hz, lengths_.span, latency_samples()),
      input_hold_frames_(samples_for_ms(500.0f, sample_rate_hz)) {
    first_apply_ = true;
    apply_settings(Settings{});
    first_apply_ = true; // the driver's first apply, with the real parameters, jumps too
}

std::optional<EngineError> Leveller::apply_settings(const Settings& settings) {
    if (const auto error = validate_settings(settings)) return error;

    // A change of source forgets held and queued MIDI notes, as a tracker changing source does.
    if (!first_apply_ && settings.source != settings_.source) tracker_.reset();
    tracker_.set_settings(settings.gate, dsp::Source::Midi);
    note_starts_.set_gate(settings.gate);
    if (first_apply_ || settings.measure_from != settings_.measure_from) {
        highpass_.design(settings.measure_from, sample_rate_hz_);
    }
    const bool was_following = follows_found_notes();
    settings_ = settings;
    if (follows_found_notes() != was_following) switch_part_source(follows_found_notes());
    gate_peak_ = db_to_linear(settings.gate);
    clock_.set_grid(settings.grid);
    output_.set_targets(settings.output, settings.bypass, first_apply_);
    first_apply_ = false;
    return std::nullopt;
}

void Leveller::arm_learn() { stats_.arm_learn(); }

void Leveller::set_transport(bool has_tempo, double tempo_bpm, bool has_position, double position_beats) {
    clock_.set_transport(has_tempo, tempo_bpm, has_position, position_beats);
}

void Leveller::note_on(uint8_t note) { tracker_.note_on(note); }
void Leveller::note_off(uint8_t note) { tracker_.note_off(note); }

StereoFrame Leveller::process_frame(float left, float right) {
    float l = left, r = right;
    process_run(&l, &r, 1);
    return {l, channels_ == 2 ? r : 0.0f};
}

void Leveller::process_block(float* left, float* right, uint32_t frames) {
    while (frames > 0) {
        const uint32_t n = frames < max_run_frames ? frames : max_run_frames;
        process_run(left, right, n);
        left += n;
        if (right) right += n;
        frames -= n;
    }
}

// A run's working arrays. On the stack: zeroing them for every run would cost, and each step
// fills what the next reads.
struct Leveller::Run {
    alignas(16) float in_left[max_run_frames];
    alignas(16) float in_right[max_run_frames];
    alignas(16) float mono[max_run_frames];
    alignas(16) float part_gain[max_run_frames];
    alignas(16) double energy[max_run_frames];
    alignas(16) double grid_position[max_run_frames];
    bool new_note[max_run_frames];
    bool boundary[max_run_frames];
    StereoFrame measure[max_run_frames], lead_in[max_run_frames];
    uint64_t first_frame; // the engine's frame counter at the run's first frame
};

// The steps of a frame run stage by stage over the frames of a run, which gives what running
// them frame by frame gives: the tracker, the delay line and the DC level hear only the input;
// the measurement filters run between part starts, which are handled on their own frames; a
// decided gain is taken from the queue at least one frame after its part closed (and the queue
// of at most M / B + 1 parts never fills), so the gain steps can follow the run's measurement;
// the output step needs only each frame's part gain and output tap.
void Leveller::process_run(float* left, float* right, uint32_t frames) {
    Run run; // NOLINT: every array is filled before it is read
    run.first_frame = frame_counter_;
    take_input(left, right, frames, run);
    // The delay line: the measurement tap is one span late, the output tap span + M + O late.
    delay_.push_block(run.in_left, run.in_right, frames, run.measure, run_output_taps_);
    const uint32_t weighed_ahead = filter_taps(frames, run);
    mark_part_starts(frames, run);
    measure_tap_parts(frames, weighed_ahead, run);
    if (follows_found_notes()) follow_found_notes(frames, run);
    // Gain: start due ramps, advance them, count the frames.
    gain_.run(run.first_frame, frames, run.part_gain);
    frame_counter_ = run.first_frame + frames;
    emit_output(left, right, frames, run);
}

// Cleaned input; the tracker and the note finder hear the mono sum, halves before the sum so two
// huge samples cannot overflow.
void Leveller::take_input(const float* left, const float* right, uint32_t frames, Run& run) {
    const bool stereo = channels_ == 2;
    clean_input_block(left, run.in_left, frames);
    if (stereo && right) {
        clean_input_block(right, run.in_right, frames);
    } else {
        for (uint32_t i = 0; i < frames; ++i) run.in_right[i] = 0.0f;
    }
    if (stereo) {
        for (uint32_t i = 0; i < frames; ++i) run.mono[i] = run.in_left[i] * 0.5f + run.in_right[i] * 0.5f;
    } else {
        for (uint32_t i = 0; i < frames; ++i) run.mono[i] = run.in_left[i];
    }
    float peak = 0.0f;
    for (uint32_t i = 0; i < frames; ++i) peak = std::max(peak, std::fabs(run.mono[i]));
    if (peak > gate_peak_) input_heard_until_ = run.first_frame + frames + input_hold_frames_;
}

// The tracker's pre-filter, the DC level of the measurement tap and the grid clock's position in
// one loop (their recursions overlap), lead_in[i] being the level a part starting on frame i
// settles on; then the tracker's other steps. While a part is measured at the tap, its filters
// run in the same loop ahead of knowing where the next part starts: over the frames the part
// still needs, which are right unless a part starts among them. The frames after those run in a
// loop of their own without the filters, so that neither loop tests each frame and each keeps
// its recursions' states in registers. Returns how many frames were weighed ahead.
uint32_t Leveller::filter_taps(uint32_t frames, Run& run) {
    const uint32_t weighed_ahead =
        meter_.active() ? static_cast<uint32_t>(std::min<uint64_t>(frames, lengths_.measure - meter_.measured())) : 0;
    const auto filter_frames = [&]<bool Weigh, bool Highpass>(uint32_t from, uint32_t to) {
        DcLevelRun dc(dc_);
        GridClock::Positions clock(clock_);
        WeighRun<Highpass> weigh(highpass_, k_weighting_);
        tracker_.filter_run<dsp::CascadeRun>(run.mono, from, to, [&](uint32_t i) {
            dc.add(run.measure[i], run.lead_in[i]);
            run.grid_position[i] = clock.next();
            if constexpr (Weigh) run.energy[i] = weigh.weigh(run.measure[i]);
        });
    };
    if (weighed_ahead > 0) {
        if (highpass_.passes_through()) filter_frames.template operator()<true, false>(0, weighed_ahead);
        else filter_frames.template operator()<true, true>(0, weighed_ahead);
    }
    if (weighed_ahead < frames) filter_frames.template operator()<false, false>(weighed_ahead, frames);
    tracker_.finish_run(frames, run.new_note);
    return weighed_ahead;
}

// Part starts at the measurement tap: grid lines or MIDI notes. The grid clock runs in every
// mode; notes found in the audio start their parts elsewhere (follow_found_notes).
void Leveller::mark_part_starts(uint32_t frames, Run& run) {
    if (settings_.segment == Segment::Grid) {
        clock_.cross_lines(run.grid_position, frames, run.boundary);
        return;
    }
    clock_.keep_line(run.grid_position[frames - 1]);
    if (settings_.source == Source::Audio) std::fill(run.boundary, run.boundary + frames, false);
    else std::copy(run.new_note, run.new_note + frames, run.boundary);
}

// Measurement at the tap, in stretches between part starts: the filters run while a part is
// measured (a part start settles them on the DC level, so what they would hear between parts is
// never read), and the energy counts. The energies weighed ahead hold up to the first part that
// starts; from there on the filters run again, from its settled states.
void Leveller::measure_tap_parts(uint32_t frames, uint32_t weighed_ahead, Run& run) {
    uint32_t weighed_to = weighed_ahead; // energy[0 .. weighed_to) is right
    uint32_t i = 0;
    while (i < frames) {
        if (run.boundary[i]) {
            frame_counter_ = run.first_frame + i;
            const PartPlace place = place_of_tap_part(run.grid_position[i]);
            if (begin_part(run.lead_in[i])) {
                weighed_to = std::min(weighed_to, i);
                part_place_ = place;
            }
        }
        // The next part start (memchr scans many bools at a time).
        static_assert(sizeof(bool) == 1 && static_cast<unsigned char>(true) == 1);
        const void* next_start = std::memchr(run.boundary + i + 1, true, frames - i - 1);
        const uint32_t end =
            next_start ? static_cast<uint32_t>(static_cast<const bool*>(next_start) - run.boundary) : frames;
        const uint64_t unmeasured = meter_.active() ? lengths_.measure - meter_.measured() : 0;
        const auto weigh_n = static_cast<uint32_t>(std::min<uint64_t>(end - i, unmeasured));
        // Without a part start the part's frames in this run were all weighed ahead; after one,
        // none was.
        if (i + weigh_n > weighed_to) weigh_stretch(highpass_, k_weighting_, run.measure + i, run.energy + i, weigh_n);
        while (i < end && meter_.active()) {
            i += meter_.add_run(run.energy + i, end - i);
            if (meter_.full()) close_part();
        }
        i = end;
    }
}

// Notes found in the audio: the input's weighted energies are kept, the note finder hears the
// input, and each part it starts is measured from its first frame once its frames are in.
// Frames here count input frames, which the engine's frame counter counts too.
void Leveller::follow_found_notes(uint32_t frames, const Run& run) {
    StereoFrame input[max_run_frames];
    for (uint32_t i = 0; i < frames; ++i) input[i] = {run.in_left[i], run.in_right[i]};
    double energy[max_run_frames];
    weigh_stretch(highpass_, k_weighting_, input, energy, frames);
    input_energy_.write(run.first_frame, energy, frames);
    // The finder hears at most +18 dBFS: a louder sample is a fault upstream, not a bass note,
    // and must not hold its sense of what is loud up for seconds after.
    float heard[max_run_frames];
    for (uint32_t i = 0; i < frames; ++i) heard[i] = std::clamp(run.mono[i], -8.0f, 8.0f);
    note_starts_.push(heard, frames);

    const uint64_t pushed = run.first_frame + frames;
    const auto close = [this](uint64_t from, uint64_t to) { close_found_part(from, to); };
    uint64_t start = 0;
    while (note_starts_.take_start(start)) found_windows_.start(start, pushed, close);
    found_windows_.settle(pushed, note_starts_.settled_until(), close);
}

// Where a part starting at the tap begins in the music: on the grid its beat, at a MIDI note
// its key (the tracker's note once the run's events are in; parts lie 10 ms apart, so a run
// starts at most one).
PartPlace Leveller::place_of_tap_part(double grid_position_beats) const {
    PartPlace place;
    if (settings_.segment == Segment::Grid) {
        place.on_grid = true;
        place.beat = floor_to_int64_saturating(grid_position_beats);
    } else if (tracker_.state() != dsp::NoteState::Idle) {
        place.key = static_cast<int16_t>(std::clamp(std::lround(tracker_.note()), 0L, 127L));
    }
    return place;
}

// A found part over input frames from .. to - 1. Its start frame, like a tap part's, is the
// frame count when its first frame reaches the tap, one span after it came in.
void Leveller::close_found_part(uint64_t from, uint64_t to) {
    meter_.start(from + lengths_.span);
    part_place_ = {};
    for (uint64_t at = from; at < to && !meter_.full();) {
        const uint64_t n = std::min(to - at, meter_.block_room());
        meter_.add_sum(input_energy_.sum(at, at + n), n);
        at += n;
    }
    part_lead_in_ = dc_.level();
    close_part();
}

// Parts from the note finder begin or end. Filters and finder start afresh on the next frame;
// the part measured so far by the other source closes with what it has.
void Leveller::switch_part_source(bool found_notes) {
    if (found_notes) {
        if (meter_.active()) close_part();
        note_starts_.reset(frame_counter_);
        found_windows_.clear();
        highpass_.clear();
        k_weighting_.clear();
    } else {
        found_windows_.flush(frame_counter_, [this](uint64_t from, uint64_t to) { close_found_part(from, to); });
    }
}

// Output trim and bypass on the output tap.
void Leveller::emit_output(float* left, float* right, uint32_t frames, Run& run) {
    StereoFrame* out = run.measure; // free again
    output_.process_block(run_output_taps_, run.part_gain, out, frames);
    clean_output_block(out, left, channels_ == 2 ? right : nullptr, frames);
}

bool Leveller::begin_part(StereoFrame lead_in) {
    if (meter_.active()) {
        // Parts start at least B samples apart: a closer start is refused and the running part
        // goes on; otherwise the running part closes with what it has measured.
        if (meter_.measured() < lengths_.block) return false;
        close_part();
    }
    meter_.start(frame_counter_);
    part_lead_in_ = lead_in;
    // The filters start at rest on the DC level that leads into the part rather than at zero: a
    // DC offset is then no step and adds no loudness. After silence this is zeroing them.
    k_weighting_.settle(highpass_.settle(lead_in));
    return true;
}

void Leveller::close_part() {
    const uint64_t start_frame = meter_.start_frame();
    const float loudness = meter_.close();
    const GainDecision d = gain_.decide(loudness, settings_, start_frame);
    stats_.on_part_closed(loudness, d, settings_.target, part_place_);
    closed_parts_[closed_part_count_ % closed_part_memory] = {start_frame, loudness, d.gain_db, d.below_gate,
                                                              part_lead_in_};
    ++closed_part_count_;
}

Snapshot Leveller::snapshot() const {
    Snapshot s;
    stats_.fill(s);
    s.tempo_bpm = clock_.tempo_bpm();
    s.gain_now_db = linear_to_db(gain_.current_linear());
    s.latency_samples = latency_samples();
    s.sample_rate = sample_rate_hz_;
    s.host_transport = clock_.host_transport();
    s.input_heard = frame_counter_ < input_heard_until_;
    return s;
}

void Leveller::reset() {
    tracker_.reset();
    note_starts_.reset(0);
    input_energy_.clear();
    found_windows_.clear();
    delay_.clear();
    dc_.clear();
    highpass_.clear();
    k_weighting_.clear();
    frame_counter_ = 0;
    input_heard_until_ = 0;
    meter_.clear();
    gain_.clear();
    stats_.clear_history();
    first_apply_ = true;
    const Settings stored = settings_;
    apply_settings(stored);
}

} // namespace stavel
