#include "render_loop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "core/leveller.h"
#include "core/part_gain.h"
#include "interrupt.h"
#include "io_threads.h"
#include "render_error.h"

namespace stavel::render {

using clapfw::hosting::InputEventList;

std::vector<TimedNote> notes_at_frames(const MidiFile& midi, uint32_t sample_rate) {
    std::vector<TimedNote> out;
    out.reserve(midi.notes.size());
    for (const MidiNote& n : midi.notes) out.push_back({uint64_t(std::llround(n.seconds * double(sample_rate))), n});
    return out; // already in time order
}

bool held_back_by_range(float loudness_in, const Settings& s) {
    return !s.bypass && decide_gain(loudness_in, s, 0.0f).held_back;
}

namespace {

// The per-block buffers of one plug-in instance, processed in place.
struct Lane {
    PluginSession* session;
    std::vector<std::vector<float>> channels;
    uint32_t latency = 0;
};

class BlockLoop {
public:
    explicit BlockLoop(LevellingPass& pass);
    PassOutcome run(const PassProgressFn& progress);

private:
    void read_input(uint32_t frames);
    void add_note_events(uint32_t frames);
    void process(uint32_t frames);
    void collect_parts();
    void compare_lanes(uint32_t frames);
    void write_output(uint32_t frames);
    void finish_output();
    clap::TransportEvent host_transport(const Lane& lane) const;

    LevellingPass& pass_;
    const Leveller& engine_;
    uint32_t channels_, sample_rate_, block_;
    uint64_t chunk_frames_;
    std::vector<Lane> lanes_;
    uint32_t max_latency_ = 0;
    ReadAhead read_ahead_;
    std::optional<WriteBehind> write_behind_;
    InputEventList events_;
    PassOutcome out_;

    uint64_t position_ = 0; // frames handed to the plug-in so far: the host's sample time
    const float* in_chunk_ = nullptr;
    uint64_t in_chunk_start_ = 0, in_chunk_frames_ = 0;
    float* out_chunk_ = nullptr;
    uint64_t out_chunk_frames_ = 0;
    std::size_t next_note_ = 0;
    uint64_t seen_parts_ = 0;
};

// The file is read and written in
// chunks of many blocks (libsndfile's cost per call is not small next to a 10 ms block), on
// threads of their own, overlapped with the plug-in.
BlockLoop::BlockLoop(LevellingPass& pass)
    : pass_(pass), engine_(*pass.built_in.engine()), channels_(pass.reader.channels()),
      sample_rate_(pass.reader.sample_rate()),
      block_(uint32_t(std::min<uint64_t>(engine_.lengths().block, max_block_frames))),
      chunk_frames_(uint64_t(block_) * 64), read_ahead_(pass.reader, chunk_frames_, pass.reader.frames()) {
    lanes_.push_back({&pass.built_in, {}, pass.built_in.latency_samples()});
    if (pass.external) lanes_.push_back({pass.external, {}, pass.external->latency_samples()});
    for (Lane& lane : lanes_) {
        lane.channels.assign(channels_, std::vector<float>(block_, 0.0f));
        max_latency_ = std::max(max_latency_, lane.latency);
    }
    if (pass.writer) write_behind_.emplace(*pass.writer, chunk_frames_, channels_);
    out_.input_frames = pass.reader.frames(); // corrected if the file ends early
}

PassOutcome BlockLoop::run(const PassProgressFn& progress) {
    while (position_ < out_.input_frames + max_latency_) {
        stop_if_interrupted();
        const auto frames = uint32_t(std::min<uint64_t>(block_, out_.input_frames + max_latency_ - position_));
        read_input(frames);
        process(frames);
        collect_parts();
        if (pass_.external) compare_lanes(frames);
        write_output(frames);
        position_ += frames;
        if (progress) progress(position_, out_.input_frames + max_latency_);
    }
    finish_output();
    // Parts that begin in the flushed silence after the file are not the file's.
    std::erase_if(out_.parts, [&](const PartRow& p) { return p.start_frame >= int64_t(out_.input_frames); });
    return std::move(out_);
}

// The file into every lane, then silence that flushes the lookahead out. Samples that are not
// finite are counted here; the plug-in itself takes them as silence.
void BlockLoop::read_input(uint32_t frames) {
    if (position_ >= in_chunk_start_ + in_chunk_frames_ && position_ < out_.input_frames) {
        in_chunk_start_ = position_;
        const uint64_t wanted = std::min(chunk_frames_, out_.input_frames - position_);
        in_chunk_ = read_ahead_.next(in_chunk_frames_);
        if (in_chunk_frames_ < wanted) out_.input_frames = position_ + in_chunk_frames_;
        for (uint32_t c = 0; c < channels_; ++c) {
            const float* samples = in_chunk_ + c * chunk_frames_;
            out_.non_finite_samples +=
                uint64_t(std::count_if(samples, samples + in_chunk_frames_, [](float x) { return !std::isfinite(x); }));
        }
    }
    const uint64_t offset = position_ - in_chunk_start_;
    const uint64_t got = position_ < out_.input_frames ? std::min<uint64_t>(frames, in_chunk_frames_ - offset) : 0;
    for (Lane& lane : lanes_)
        for (uint32_t c = 0; c < channels_; ++c) {
            float* dst = lane.channels[c].data();
            std::copy_n(in_chunk_ + c * chunk_frames_ + offset, got, dst);
            std::fill(dst + got, dst + frames, 0.0f);
        }
}

void BlockLoop::add_note_events(uint32_t frames) {
    const std::vector<TimedNote>& notes = pass_.notes;
    while (next_note_ < notes.size() && notes[next_note_].frame < position_ + frames) {
        const TimedNote& t = notes[next_note_++];
        const auto time = uint32_t(t.frame - position_);
        if (t.note.on && t.frame < out_.input_frames) out_.notes_within += 1;
        if (t.note.on)
            events_.add(clapfw::hosting::note_event(clap::event_note_on, time, t.note.key, t.note.velocity / 127.0,
                                                    t.note.channel));
        else events_.add(clapfw::hosting::note_event(clap::event_note_off, time, t.note.key, 0.0, t.note.channel));
    }
}

// The transport a delay-compensating host gives while it plays the file from beat 0: it reads the
// file one latency ahead, so the block whose input starts at file frame `position_` is heard, and
// reported, `latency` frames earlier in the song.
clap::TransportEvent BlockLoop::host_transport(const Lane& lane) const {
    const double heard_beats =
        (double(position_) - double(lane.latency)) / double(sample_rate_) * pass_.tempo_bpm / 60.0;
    return clapfw::hosting::transport_event(0, pass_.tempo_bpm, pass_.playing, heard_beats);
}

void BlockLoop::process(uint32_t frames) {
    events_.clear();
    add_note_events(frames);
    for (Lane& lane : lanes_) lane.session->process(lane.channels, frames, events_, host_transport(lane));
}

// A 10 ms block closes at most a few parts, far fewer than the engine keeps, so reading its
// closed parts after every block sees every part.
void BlockLoop::collect_parts() {
    const uint64_t closed = engine_.closed_part_count();
    if (closed > seen_parts_ + Leveller::closed_part_memory)
        throw RenderError("internal error: parts closed faster than the report reads them");
    for (; seen_parts_ < closed; ++seen_parts_) {
        const PartReport part = engine_.closed_part(seen_parts_);
        const int64_t start = int64_t(part.start_frame) - int64_t(engine_.lengths().span);
        // A part that began in the lookahead's silence before the file (the grid's first line
        // with a playing transport) and stayed under the gate changed nothing: not the file's.
        if (start < 0 && part.below_gate) continue;
        PartRow row{start, part.loudness_in, part.gain_db, part.below_gate, part.lead_in};
        row.held_back = !part.below_gate && held_back_by_range(part.loudness_in, pass_.settings);
        out_.parts.push_back(row);
    }
}

void BlockLoop::compare_lanes(uint32_t frames) {
    for (uint32_t c = 0; c < channels_; ++c)
        for (uint32_t i = 0; i < frames; ++i)
            out_.differing_samples +=
                std::memcmp(&lanes_[0].channels[c][i], &lanes_[1].channels[c][i], sizeof(float)) != 0;
}

// Plug-in frame f carries input frame f - latency; the lookahead before the file's first frame is
// dropped.
void BlockLoop::write_output(uint32_t frames) {
    const Lane& written = lanes_.back();
    const uint64_t first = std::max<uint64_t>(position_, written.latency);
    const uint64_t last = std::max(first, std::min<uint64_t>(position_ + frames, written.latency + out_.input_frames));
    if (pass_.meter) pass_.meter->add(written.channels, first - position_, last - first, out_.parts);
    if (!write_behind_) return;
    for (uint64_t i = first - position_, end = last - position_; i < end;) {
        const uint64_t n = std::min(end - i, chunk_frames_ - out_chunk_frames_);
        if (!out_chunk_) out_chunk_ = write_behind_->buffer();
        for (uint32_t c = 0; c < channels_; ++c)
            std::copy_n(written.channels[c].data() + i, n, out_chunk_ + c * chunk_frames_ + out_chunk_frames_);
        out_chunk_frames_ += n;
        i += n;
        if (out_chunk_frames_ == chunk_frames_) {
            write_behind_->submit(out_chunk_frames_);
            out_chunk_ = nullptr;
            out_chunk_frames_ = 0;
        }
    }
}

void BlockLoop::finish_output() {
    if (write_behind_) {
        if (out_chunk_frames_) write_behind_->submit(out_chunk_frames_);
        write_behind_->finish();
    }
    if (pass_.meter) pass_.meter->finish(out_.parts);
}

} // namespace

PassOutcome run_levelling_pass(LevellingPass& pass, const PassProgressFn& progress) {
    return BlockLoop(pass).run(progress);
}

} // namespace stavel::render
