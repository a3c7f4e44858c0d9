#include "core/leveller.h"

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

} // namespace

LevellerOrError Leveller::create(float sample_rate_hz, uint32_t channels) {
    if (!(sample_rate_hz >= min_sample_rate_hz && sample_rate_hz <= max_sample_rate_hz)) {
        return EngineError::UnsupportedSampleRate;
    }
    if (channels != 1 && channels != 2) { return EngineError::UnsupportedChannelCount; }
    dsp::PitchTracker tracker = dsp::PitchTracker::create(sample_rate_hz, engine_tracker_config());
    return LevellerOrError{std::in_place_index<0>, Leveller(sample_rate_hz, channels, std::move(tracker))};
}

Leveller::Leveller(float sample_rate_hz, uint32_t channels, dsp::PitchTracker tracker)
    : sample_rate_hz_(sample_rate_hz), channels_(channels), lengths_(lengths_for(sample_rate_hz, tracker.span())),
      tracker_(std::move(tracker)), delay_(lengths_.delay_line, lengths_.span), dc_(sample_rate_hz),
      k_weighting_(sample_rate_hz), meter_(lengths_.measure, lengths_.block), gain_(lengths_.measure, lengths_.ramp),
      output_(sample_rate_hz), clock_(sample_rate_hz, lengths_.span) {
    first_apply_ = true;
    apply_settings(Settings{});
    first_apply_ = true; // the driver's first apply, with the real parameters, jumps too
}

std::optional<EngineError> Leveller::apply_settings(const Settings& settings) {
    if (const auto error = validate_settings(settings)) return error;

    tracker_.set_settings(settings.gate, settings.source);
    if (first_apply_ || settings.measure_from != settings_.measure_from) {
        highpass_.design(settings.measure_from, sample_rate_hz_);
    }
    settings_ = settings;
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
    const bool stereo = channels_ == 2;
    left = clean_input_sample(left);
    right = stereo ? clean_input_sample(right) : 0.0f;

    // 1. Tracker on the mono sum; halves before the sum so two huge samples cannot overflow.
    const float mono = stereo ? left * 0.5f + right * 0.5f : left;
    const bool new_note = tracker_.process(mono);

    // 2. Delay line: the measurement tap is one span late, the output tap span + M + O late.
    const DelayTaps taps = delay_.push(left, right);

    // 3. Part boundaries. The grid clock runs in both segment modes.
    const bool grid_line = clock_.advance();
    const bool new_part = settings_.segment == Segment::Grid ? grid_line : new_note;
    if (new_part) begin_part(dc_.level());
    dc_.add(taps.measure);

    // 4. Measurement: the filters always run; the energy counts while a part is active.
    const StereoFrame weighted = k_weighting_.process(highpass_.process(taps.measure));
    double energy = static_cast<double>(weighted[0]) * static_cast<double>(weighted[0]);
    if (stereo) energy += static_cast<double>(weighted[1]) * static_cast<double>(weighted[1]);
    if (meter_.active() && meter_.add(energy)) close_part();

    // 5. Gain: start a due ramp, advance it, count the frame.
    gain_.step(frame_counter_);
    frame_counter_ += 1;

    // 6. Output trim and bypass on the output tap.
    const StereoFrame out = output_.process(taps.output[0], taps.output[1], gain_.current_linear());
    return {clean_sample(out[0]), stereo ? clean_sample(out[1]) : 0.0f};
}

void Leveller::begin_part(StereoFrame lead_in) {
    if (meter_.active()) {
        // Parts start at least B samples apart: a closer start is refused and the running part
        // goes on; otherwise the running part closes with what it has measured.
        if (meter_.measured() < lengths_.block) return;
        close_part();
    }
    meter_.start(frame_counter_);
    // The filters start at rest on the DC level that leads into the part rather than at zero: a
    // DC offset is then no step and adds no loudness. After silence this is zeroing them.
    k_weighting_.settle(highpass_.settle(lead_in));
}

void Leveller::close_part() {
    const uint64_t start_frame = meter_.start_frame();
    const float loudness = meter_.close();
    const GainDecision d = gain_.decide(loudness, settings_, start_frame);
    stats_.on_part_closed(loudness, d.gain_db, d.below_gate);
    last_closed_part_ = {start_frame, loudness, d.gain_db, d.below_gate};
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
    return s;
}

void Leveller::reset() {
    tracker_.reset();
    delay_.clear();
    dc_.clear();
    highpass_.clear();
    k_weighting_.clear();
    frame_counter_ = 0;
    meter_.clear();
    gain_.clear();
    stats_.clear_history();
    first_apply_ = true;
    const Settings stored = settings_;
    apply_settings(stored);
}

} // namespace stavel
