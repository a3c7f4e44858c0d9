/*
 * Drives the levelling engine from the host's calls and publishes snapshots for the editor.
 * initialize builds the engine, both loudness meters and the snapshot interval; process returns
 * early while there is no engine. Each block takes over settings, a pending LEARN request and the
 * transport first, then is cut into runs that end at the next note or snapshot point. A run is
 * metered, processed in place, metered again and counted. The bridge carries LEARN requests in,
 * and latency and snapshots out.
 */
#include "leveller_plugin.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "abi/plugin.h"
#include "model/settings_view.h"

namespace stavel {

LevellerPlugin::LevellerPlugin()
    : params_(std::make_shared<PluginParams>()), bridge_(std::make_shared<EditorBridge>()) {}

namespace {

// The engine's refusal in words for the host's log, with what it does take.
std::string refusal_text(EngineError error) {
    std::string text = describe(error);
    char detail[80] = "";
    if (error == EngineError::UnsupportedSampleRate)
        std::snprintf(detail, sizeof detail, " (the engine runs at %g to %g Hz)", double(min_sample_rate_hz),
                      double(max_sample_rate_hz));
    else if (error == EngineError::UnsupportedChannelCount)
        std::snprintf(detail, sizeof detail, " (mono or stereo only)");
    return text + detail;
}

// A meter's loudness as the editor gets it: silence under the floor.
float meter_reading(const MomentaryLoudness& meter) {
    // A NaN reading fails the comparison too, so it also goes out as minus infinity.
    const float lufs = meter.lufs();
    return lufs >= momentary_floor_lufs ? lufs : -std::numeric_limits<float>::infinity();
}

} // namespace

clapfw::InitResult LevellerPlugin::initialize(const clapfw::AudioSetup& setup,
                                              std::optional<uint32_t>& latency_samples) {
    // Build the new engine aside; the previous one stays in place when anything fails.
    LevellerOrError created = Leveller::create(static_cast<float>(setup.sample_rate), setup.channels);
    if (const auto* error = std::get_if<EngineError>(&created))
        return clapfw::InitResult::refused(refusal_text(*error));
    Leveller& engine = std::get<Leveller>(created);
    // The parameters only ever hold values in range, so the engine takes them.
    if (const auto error = engine.apply_settings(settings_from(*params_)))
        return clapfw::InitResult::refused(refusal_text(*error));
    // `engine` refers into `created` and is moved from here, so everything below reads engine_
    // instead.
    engine_.emplace(std::move(engine));
    input_loudness_.emplace(static_cast<float>(setup.sample_rate));
    output_loudness_.emplace(static_cast<float>(setup.sample_rate));
    // At 48000 Hz this is 1600 frames. The minimum of 1 keeps the interval from being zero, which
    // would leave process with runs of no frames and no progress.
    snapshot_interval_ = std::max<uint64_t>(1, static_cast<uint64_t>(setup.sample_rate / 30.0));
    latency_samples = engine_->latency_samples();
    bridge_->reported_latency.store({engine_->latency_samples(), static_cast<float>(setup.sample_rate)},
                                    std::memory_order_release);
    return clapfw::InitResult::done();
}

void LevellerPlugin::reset() {
    if (engine_) engine_->reset();
    if (input_loudness_) input_loudness_->clear();
    if (output_loudness_) output_loudness_->clear();
    // Zero makes the next snapshot take fresh meter readings rather than repeat those from before
    // the reset.
    snapshots_since_meter_reading_ = 0;
    held_count_ = 0;
    samples_since_snapshot_ = 0;
}

void LevellerPlugin::forget_key(uint8_t key) {
    // Compacts in place: the keys that stay move down over the removed one and keep their order,
    // so 60, 64, 67 without 64 becomes 60, 67.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < held_count_; ++i)
        if (held_keys_[i] != key) held_keys_[kept++] = held_keys_[i];
    held_count_ = kept;
}

void LevellerPlugin::handle_note(const clapfw::NoteMessage& note) {
    // A note-on with velocity 0 falls through and is handled as a note-off.
    if (note.kind == clapfw::NoteKind::On && note.velocity > 0.0) {
        if (note.key < 0 || note.key > 127) return;
        const auto key = uint8_t(note.key);
        forget_key(key);
        // Since forget_key has just removed this key, at most 127 others are held and the write
        // stays inside the 128 slots, even when a key is struck again without a release.
        held_keys_[held_count_++] = key;
        engine_->note_on(key);
        return;
    }
    if (note.key >= 0 && note.key <= 127) {
        forget_key(uint8_t(note.key));
        engine_->note_off(uint8_t(note.key));
        return;
    }
    // A wildcard off or choke releases every held key, oldest first.
    for (uint32_t i = 0; i < held_count_; ++i) engine_->note_off(held_keys_[i]);
    held_count_ = 0;
}

void LevellerPlugin::set_transport(const clap::TransportEvent* t) {
    const bool has_tempo = t && (t->flags & clap::transport_has_tempo);
    const double tempo = has_tempo ? t->tempo : 0.0;
    bool has_position = false;
    double beats = 0.0;
    // A stopped transport, or none at all, gives no position; the tempo is still passed on if the
    // host sent one.
    if (t && (t->flags & clap::transport_is_playing)) {
        if (t->flags & clap::transport_has_beats_timeline) {
            has_position = true;
            beats = double(t->song_pos_beats) / double(clap::beattime_factor);
        } else if ((t->flags & clap::transport_has_seconds_timeline) && has_tempo) {
            has_position = true;
            // Seconds become beats through the tempo, which is why this branch requires one: 30 s
            // at 120 BPM is beat 60. It takes the current tempo as having held since the song's
            // start.
            beats = double(t->song_pos_seconds) / double(clap::sectime_factor) * tempo / 60.0;
        }
    }
    engine_->set_transport(has_tempo, tempo, has_position, beats);
}

void LevellerPlugin::count_frames(uint32_t frames) {
    samples_since_snapshot_ += frames;
    if (samples_since_snapshot_ < snapshot_interval_) return;
    // Meters are read when the counter is 0, then it steps 1, 2, 3, 4 and back to 0; the four
    // snapshots between repeat the stored readings.
    if (snapshots_since_meter_reading_ == 0) {
        meter_reading_in_ = meter_reading(*input_loudness_);
        meter_reading_out_ = meter_reading(*output_loudness_);
    }
    snapshots_since_meter_reading_ = (snapshots_since_meter_reading_ + 1) % snapshots_per_meter_reading;
    Snapshot snapshot = engine_->snapshot();
    snapshot.momentary_in_lufs = meter_reading_in_;
    snapshot.momentary_out_lufs = meter_reading_out_;
    bridge_->snapshot_ring.push(snapshot);
    samples_since_snapshot_ = 0;
}

void LevellerPlugin::meter(MomentaryLoudness& meter, const float* left, const float* right, uint32_t frames) {
    if (left) meter.add(left, right, frames);
    else meter.add_silence(frames);
}

void LevellerPlugin::run_engine(float* left, float* right, uint32_t frames) {
    // The input has to be metered first, because process_block overwrites the same buffers with
    // the output.
    meter(*input_loudness_, left, right, frames);
    if (left) {
        engine_->process_block(left, right, frames);
        meter(*output_loudness_, left, right, frames);
        return;
    }
    // No audio buffers: the engine still hears silence and counts the frames.
    constexpr uint32_t stretch = 64;
    // Refilled before every call, since the engine writes its output into this buffer.
    float silence[stretch];
    while (frames > 0) {
        const uint32_t n = frames < stretch ? frames : stretch;
        for (uint32_t i = 0; i < n; ++i) silence[i] = 0.0f;
        engine_->process_block(silence, nullptr, n);
        output_loudness_->add(silence, nullptr, n);
        frames -= n;
    }
}

int32_t LevellerPlugin::process(clapfw::ProcessBlock& block) {
    if (!engine_) return clap::process_continue_if_not_quiet; // audio passes through untouched

    engine_->apply_settings(settings_from(*params_)); // rejected settings keep the last good ones
    // The exchange reads and clears the flag in one step, so one request arms LEARN once and a
    // request arriving meanwhile is kept for the next block.
    if (bridge_->learn_request.exchange(false, std::memory_order_acquire)) engine_->arm_learn();
    set_transport(block.transport);

    float* left = block.channel_count > 0 ? block.channels[0] : nullptr;
    float* right = block.channel_count > 1 && engine_->channels() == 2 ? block.channels[1] : nullptr;
    clapfw::NoteMessage note;
    bool have_note = block.notes.next(note);
    // Runs of frames between note events and snapshots, each note handed over before its frame.
    uint32_t i = 0;
    while (i < block.frames) {
        // Using <= also takes notes stamped earlier than i, so after this loop a waiting note lies
        // ahead of i and the run has at least one frame.
        while (have_note && note.time <= i) {
            handle_note(note);
            have_note = block.notes.next(note);
        }
        uint32_t end = block.frames;
        if (have_note && note.time < end) end = note.time;
        // With an interval of 1600 and 1536 frames counted, a 512-frame block is cut after 64
        // frames; count_frames publishes there and starts again from 0 for the rest.
        const uint64_t to_snapshot = snapshot_interval_ - samples_since_snapshot_;
        if (to_snapshot < end - i) end = i + static_cast<uint32_t>(to_snapshot);
        // A mono layout never touches a second channel.
        run_engine(left ? left + i : nullptr, right ? right + i : nullptr, end - i);
        count_frames(end - i);
        i = end;
    }
    while (have_note) { // notes stamped past the block's end still reach the tracker
        handle_note(note);
        have_note = block.notes.next(note);
    }
    return clap::process_continue;
}

} // namespace stavel
