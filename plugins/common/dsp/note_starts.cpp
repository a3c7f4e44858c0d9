// The note-start finder as a chain of stages, each in its own file, run frame by frame (1 ms):
//   note_bands      the input cut into the pluck, body and whole bands, decimated to about 6 kHz;
//   level_tracks    their level envelopes; running_range their running floor and loud level,
//                   from which the gate and each band's least level follow;
//   spectral_flux   the rise of the spectrum every 5.3 ms; pitch_hops a YIN pitch every 5 ms;
//   period_change   how far the waveform departs from itself one period back;
//   rise_finder     rises of each band's level; flux_attacks flux peaks placed at them;
//   legato_changes  changes of note in the pitch track; restart_finder a ringing note starting
//                   afresh; cut_finder a synth's dip, or a sampler's fall, where the key is
//                   played again;
//   start_confirmation  every candidate judged once the lookahead shows what follows it;
//   start_placement     each start moved from its frame to the sample where the signal changes.
// The rules are those of the renderer's whole-file finder (its header is the reference), made
// causal: a stage decides on a frame once the frames it needs after it have arrived, every window
// after a start fits in the lookahead, and the whole-file percentiles become running estimates.

#include "note_starts.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "cut_finder.h"
#include "flux_attacks.h"
#include "legato_changes.h"
#include "note_bands.h"
#include "note_tracks.h"
#include "period_change.h"
#include "pitch_hops.h"
#include "recent_events.h"
#include "restart_finder.h"
#include "rise_finder.h"
#include "running_range.h"
#include "spectral_flux.h"
#include "start_confirmation.h"
#include "start_placement.h"

namespace dsp {

namespace {

constexpr float pluck_rise_db = 6.0f, body_rise_db = 5.0f, whole_rise_db = 3.0f, weak_rise_db = 2.0f;
constexpr int attack_covers_ms = 35;                   // a pitch change this close after an attack is its note settling
constexpr int weak_before_ms = 35, weak_after_ms = 15; // a weak rise this close places a legato change
constexpr int vibration_search_ms = 8;                 // else the waveform changing this close
constexpr float vibration_changes = 0.06f;             // by this much over a period
constexpr float steady_range_db = 10.0f;               // a signal whose level stays within this range has no notes
constexpr float gate_over_floor_db = 12.0f, gate_under_loud_db = 30.0f, gate_min_db = -70.0f;
constexpr float band_under_loud_db = 45.0f;
constexpr float recent_loud_margin_db = 10.0f; // the loud level is at least this under the loudest lately
constexpr int recent_loud_ms = 1500;
constexpr float range_memory_ms = 8000.0f;
constexpr int range_update_frames = 32;
constexpr int history_ms = 2048;       // levels kept: the lookahead and what the stages look back at
constexpr uint32_t largest_block = 64; // a start is still within the lookahead after a block this long
constexpr int least_decide_ms = 100;   // the stages need at least this long after a start
constexpr int released_capacity = 64;
// A cut of the steadier level this close to one of the whole level is that one.
constexpr int cut_apart_ms = 110;
constexpr uint32_t placement_window_ms = 3;          // the windows a start is placed between
constexpr int cut_ringing_ms = 30, cut_held_ms = 20; // a cut's brightness: the ringing note's, the held level's
constexpr float cut_body_darker_db = 1.0f;           // a re-pluck's body band at least this much darker
constexpr float band_floor_db = 60.0f;               // a band this far under the whole counts as that far
constexpr float cut_vibration_changes = 0.2f;        // the waveform's change over a period at a re-pluck
constexpr int cut_sounds_on_ms = 40;                 // the new note still sounds this long after it holds,
constexpr float cut_fades_db = 4.0f;                 // within this of its level (a tail fades)
constexpr int cut_lead_ms = 5;                       // from this long before the fall

} // namespace

struct NoteStarts::State {
    State(float rate, uint64_t lookahead_samples)
        : bands(rate), flux_hop_frames(double(SpectralFlux::hop * bands.decimation()) / bands.frame_samples()),
          pitch(bands.analysis_rate(), bands.decimation(), bands.frame_samples()),
          period_change(pitch.longest_period(), bands.decimation(), bands.frame_samples(), history_ms),
          attacks(flux_hop_frames, double(SpectralFlux::window / 2 * bands.decimation()) / bands.frame_samples()),
          report_delay(report_delay_for(lookahead_samples, bands.frame_samples())),
          confirmation(report_delay - StartConfirmation::spacing_ms,
                       report_delay - StartConfirmation::spacing_ms - pitch.label_lag_frames() - pitch_hop_frames),
          lookahead(std::max<uint64_t>(lookahead_samples,
                                       uint64_t(report_delay + 1) * bands.frame_samples() + largest_block)) {
        tracks.levels.size_for(history_ms);
        tracks.pitch.size_for(history_ms / pitch_hop_frames, no_pitch);
        tracks.smoothed.size_for(history_ms / pitch_hop_frames, no_pitch);
        tracks.hop_lag = pitch.label_lag_frames();
        tracks.recent_peaks.size_for(history_ms);
        placement.size_for(
            lookahead + uint64_t(StartPlacement::reach_frames + 2 + placement_window_ms) * bands.frame_samples() +
                largest_block,
            placement_window_ms * bands.frame_samples());
        reset(0);
    }

    static int report_delay_for(uint64_t lookahead_samples, uint32_t frame_samples) {
        // A start may be placed up to the search of its placement before its frame.
        const auto frames = int64_t(lookahead_samples > largest_block ? lookahead_samples - largest_block : 0) /
                                int64_t(frame_samples) -
                            1 - StartPlacement::reach_frames;
        return int(std::clamp<int64_t>(frames, least_decide_ms + StartConfirmation::spacing_ms, history_ms / 2));
    }

    void reset(uint64_t next_sample) {
        base = next_sample;
        count = 0;
        bands.reset();
        spectrum.reset();
        pitch.reset();
        tracks.levels.reset();
        tracks.pitch.fill(no_pitch);
        tracks.smoothed.fill(no_pitch);
        tracks.hops = 0;
        tracks.recent_peaks.reset();
        tracks.gate = tracks.pluck_least = tracks.body_least = tracks.whole_least = -silence_db;
        for (RunningRange* r : {&whole_range, &pluck_range, &body_range}) r->reset();
        for (RiseFinder* r : {&pluck_rises, &body_rises, &whole_rises, &pluck_weak, &body_weak}) r->reset();
        rises.clear();
        weak_rises.clear();
        attack_history.clear();
        legato.reset();
        period_change.reset();
        restart_finder.reset();
        whole_cuts.reset();
        steady_cuts.reset();
        recent_cuts.clear();
        new_restarts.clear();
        attacks.reset();
        new_attacks.clear();
        confirmation.reset();
        released_first = released_count = 0;
        placement.reset();
        last_start = 0;
        have_started = false;
    }

    // In blocks of at most `largest_block`, so that the samples a start is placed among are kept.
    void push(const float* mono, uint32_t n) {
        for (uint32_t done = 0; done < n;) {
            const uint32_t part = std::min(n - done, largest_block);
            placement.add(mono + done, part);
            push_part(mono + done, part);
            done += part;
        }
    }

    void push_part(const float* mono, uint32_t n) {
        bands.process(
            mono, n,
            [this](float x) {
                pitch.add(x);
                period_change.add(x, pitch.period());
                if (spectrum.add(x)) attacks.add(spectrum.flux(), tracks.levels.frames());
            },
            [this](const BandPowers& powers) { end_frame(powers); });
        count += n;
    }

    void end_frame(const BandPowers& powers) {
        tracks.levels.add(powers);
        const int64_t k = tracks.newest();
        period_change.end_frame(k);
        const float whole = tracks.levels.whole()[k];
        tracks.recent_peaks.add(k, whole);
        whole_range.add(whole);
        pluck_range.add(tracks.levels.pluck()[k]);
        body_range.add(tracks.levels.body()[k]);
        // Also on every frame that rises out of a signal with nothing heard yet, so that the first
        // note is heard from its start.
        const bool rising_out = tracks.gate == -silence_db && whole >= whole_range.floor() + steady_range_db;
        if (k % range_update_frames == 0 || rising_out) update_gate(k);
        if ((k + 1) % pitch_hop_frames == 0) pitch_hop(k);

        pluck_rises.advance(tracks.levels.pluck(), k, tracks.pluck_least, rises);
        body_rises.advance(tracks.levels.body(), k, tracks.body_least, rises);
        whole_rises.advance(tracks.levels.whole(), k, tracks.whole_least, rises);
        pluck_weak.advance(tracks.levels.pluck(), k, tracks.pluck_least, weak_rises);
        body_weak.advance(tracks.levels.body(), k, tracks.body_least, weak_rises);
        rises.drop_before(k - history_ms / 4);
        weak_rises.drop_before(k - history_ms / 4);
        attacks.advance(tracks, rises, new_attacks);
        for (std::size_t i = 0; i < new_attacks.size(); ++i) {
            confirmation.add({new_attacks[i].frame, true, new_attacks[i].backed});
            attack_history.insert(new_attacks[i]);
        }
        new_attacks.clear();
        attack_history.drop_before(k - history_ms / 4);
        legato.advance(tracks, [this](const PitchChange& c) { legato_change(c); });
        whole_cuts.advance(tracks.levels.whole(), k, tracks.gate, [this](const Cut& c) { whole_cut(c); });
        steady_cuts.advance(tracks.levels.steady(), k, tracks.gate, [this](const Cut& c) { steady_cut(c); });
        restart_finder.advance(tracks, period_change.change(), period_change.period(), new_restarts);
        for (std::size_t i = 0; i < new_restarts.size(); ++i) confirmation.add_restart(new_restarts[i].frame);
        new_restarts.clear();
        confirmation.advance(tracks, [this](const Candidate& c) { release(c); });
    }

    // The gate and each band's least level from the running floor and loud level.
    void update_gate(int64_t k) {
        const float recent_loud = tracks.recent_peaks.loudest(k - recent_loud_ms, k) - recent_loud_margin_db;
        const auto loud = [&](const RunningRange& r) { return std::max(r.loud(), recent_loud); };
        for (RunningRange* r : {&whole_range, &pluck_range, &body_range}) r->update();
        const float whole_loud = loud(whole_range);
        if (whole_loud - whole_range.floor() < steady_range_db) {
            tracks.gate = tracks.pluck_least = tracks.body_least = tracks.whole_least = -silence_db;
            return;
        }
        tracks.gate = std::max({std::min(whole_range.floor() + gate_over_floor_db, whole_loud - gate_under_loud_db),
                                gate_min_db, user_gate});
        const auto least = [](const RunningRange& r) {
            return std::min(r.floor() + gate_over_floor_db, r.loud() - band_under_loud_db);
        };
        tracks.pluck_least = least(pluck_range);
        tracks.body_least = least(body_range);
        tracks.whole_least = least(whole_range);
    }

    // A change of note in the pitch track starts a note unless an attack explains it; the flux of
    // a glide, where no level rises, is the slide and no note. The note at the end of a slide
    // begins where the glide arrives, to the frame: no attack there to place it at.
    void legato_change(const PitchChange& c) {
        if (c.glided) {
            const auto glide = [&](const FrameEvent& a) {
                return !a.backed && a.frame >= c.glide_from && a.frame <= c.glide_to;
            };
            attack_history.remove_if(glide);
            confirmation.drop_glide(c.glide_from, c.glide_to);
        }
        if (attack_history.nearest(c.settled, c.explained_from, c.settled + attack_covers_ms)) return;
        if (c.slide_end) {
            Candidate end{c.begun, false, false};
            end.glide_end = true;
            confirmation.add(end);
            return;
        }
        const FrameEvent* weak = weak_rises.nearest(c.begun, c.begun - weak_before_ms, c.begun + weak_after_ms);
        confirmation.add({weak ? weak->frame : vibration_change_near(c.begun), false, false});
    }

    // The pitch track places a change only to its 5 ms hops: where, close by, the waveform stops
    // repeating itself (the new note's vibration) places it to the frame.
    // Where it does not cross that, the steepest rise of the change close by does (the hop grid
    // would not move with the signal).
    int64_t vibration_change_near(int64_t frame) const {
        const FrameRing<float>& change = period_change.change();
        int64_t steepest = frame;
        float steepest_rise = 0.0f;
        for (int64_t k = frame - vibration_search_ms; k <= frame + vibration_search_ms; ++k) {
            if (change[k - 1] < 0.0f || change[k] < 0.0f) continue;
            if (change[k - 1] < vibration_changes && change[k] >= vibration_changes) return k;
            if (change[k] - change[k - 1] > steepest_rise) {
                steepest_rise = change[k] - change[k - 1];
                steepest = k;
            }
        }
        return steepest;
    }

    // A cut is a note of its own where no other start explains it. Cuts are looked for in the whole
    // band's level, which resolves a synth's dip, and in its level over 32 ms, steady over a low
    // note's period (the 16 ms level of a note under 45 Hz flickers by several dB with every
    // period): one found only there, 110 ms or more from every cut of the first, is added. A dip
    // starts a note; a level that falls and holds only where it shows a re-pluck (replucked), as
    // it is as often a note let go into a room's tail, and a start in a tail is the worst fault
    // there is.
    void whole_cut(const Cut& c) {
        recent_cuts.insert({c.begin, 0.0f, false});
        recent_cuts.drop_before(c.begin - history_ms / 4);
        add_cut(c);
    }
    void steady_cut(const Cut& c) {
        if (!recent_cuts.nearest(c.begin, c.begin - cut_apart_ms, c.begin + cut_apart_ms)) add_cut(c);
    }
    void add_cut(const Cut& c) {
        if (!c.dip && !replucked(c)) return;
        Candidate start{c.voice, !c.dip, false};
        start.cut = true;
        start.explained_until = c.settled;
        confirmation.add(start);
    }

    // A level that falls and holds is a note let go into a room's tail as often as a re-pluck at
    // the ringing key. The tail keeps the highs as the note's low end goes, so the upper bands
    // stand higher over the whole than before; a fresh, soft pluck is no brighter than the string
    // it replaces. The new vibration must break the waveform's repetition, and the new note sound
    // on where a tail fades.
    bool replucked(const Cut& c) const {
        const FrameRing<float>& change = period_change.change();
        float changed = 0.0f;
        for (int64_t k = c.begin - cut_lead_ms; k <= c.settled; ++k) changed = std::max(changed, change[k]);
        const auto brightness = [&](const FrameRing<float>& band, int64_t from, int64_t to) {
            const FrameRing<float>& whole = tracks.levels.whole();
            double sum = 0.0;
            for (int64_t k = from; k < to; ++k) sum += double(std::max(band[k], whole[k] - band_floor_db) - whole[k]);
            return float(sum / double(to - from));
        };
        const int64_t held = c.settled - cut_held_ms;
        const FrameRing<float>& whole = tracks.levels.whole();
        return changed >= cut_vibration_changes &&
               whole[c.settled + cut_sounds_on_ms] >= whole[c.settled] - cut_fades_db &&
               brightness(tracks.levels.pluck(), held, c.settled) <=
                   brightness(tracks.levels.pluck(), c.begin - cut_ringing_ms, c.begin) &&
               brightness(tracks.levels.body(), held, c.settled) <=
                   brightness(tracks.levels.body(), c.begin - cut_ringing_ms, c.begin) - cut_body_darker_db;
    }

    // A pitch estimate for the hop ending on frame k, none where its window's middle is under the
    // gate (YIN finds pitches in noise).
    void pitch_hop(int64_t k) {
        const int64_t h = tracks.hops;
        const bool heard = tracks.levels.whole()[k - tracks.hop_lag] >= tracks.gate;
        float p = no_pitch;
        if (heard) p = pitch.estimate();
        else pitch.skip();
        tracks.pitch[h] = p;
        tracks.smoothed[h] = p;
        // The hop before, now with both neighbours: the median of three.
        const float a = tracks.pitch[h - 2], b = tracks.pitch[h - 1];
        if (h >= 2 && a >= 0.0f && b >= 0.0f && p >= 0.0f)
            tracks.smoothed[h - 1] = std::max(std::min(a, b), std::min(std::max(a, b), p));
        tracks.hops = h + 1;
    }

    void release(const Candidate& c) {
        if (released_count == released_capacity) return;
        const uint64_t sample = uint64_t(c.frame) * bands.frame_samples();
        uint64_t start = c.glide_end ? sample : placement.place(sample, bands.frame_samples());
        if (have_started && start <= last_start) start = last_start + 1;
        last_start = start;
        have_started = true;
        released[(released_first + released_count) % released_capacity] = base + start;
        ++released_count;
    }

    NoteBands bands;
    double flux_hop_frames;
    SpectralFlux spectrum;
    PitchHops pitch;
    PeriodChange period_change;
    RestartFinder restart_finder;
    CutFinder whole_cuts, steady_cuts;
    RecentEvents<8> recent_cuts;
    RecentEvents<8> new_restarts;
    NoteTracks tracks;
    RunningRange whole_range{range_memory_ms}, pluck_range{range_memory_ms}, body_range{range_memory_ms};
    RiseFinder pluck_rises{pluck_window_ms, pluck_rise_db, true}, body_rises{body_window_ms, body_rise_db, true},
        whole_rises{whole_window_ms, whole_rise_db, false};
    RiseFinder pluck_weak{pluck_window_ms, weak_rise_db, true}, body_weak{body_window_ms, weak_rise_db, true};
    RecentEvents<32> rises, weak_rises, attack_history;
    LegatoChanges legato;
    FluxAttacks attacks;
    RecentEvents<16> new_attacks;
    int report_delay;
    StartConfirmation confirmation;
    uint64_t lookahead;
    float user_gate = -200.0f;
    uint64_t base = 0, count = 0;
    std::array<uint64_t, released_capacity> released{};
    std::size_t released_first = 0, released_count = 0;
    StartPlacement placement;
    uint64_t last_start = 0;
    bool have_started = false;
};

NoteStarts NoteStarts::create(float sample_rate_hz, uint64_t lookahead_samples) {
    return NoteStarts(std::make_unique<State>(sample_rate_hz, lookahead_samples));
}

NoteStarts::NoteStarts(std::unique_ptr<State> state) : state_(std::move(state)) {}
NoteStarts::NoteStarts(NoteStarts&&) noexcept = default;
NoteStarts& NoteStarts::operator=(NoteStarts&&) noexcept = default;
NoteStarts::~NoteStarts() = default;

void NoteStarts::set_gate(float gate_db) { state_->user_gate = std::isfinite(gate_db) ? gate_db : -200.0f; }

void NoteStarts::reset(uint64_t next_sample) { state_->reset(next_sample); }

void NoteStarts::push(const float* mono, uint32_t count) { state_->push(mono, count); }

bool NoteStarts::take_start(uint64_t& first_sample) {
    State& s = *state_;
    if (s.released_count == 0) return false;
    first_sample = s.released[s.released_first];
    s.released_first = (s.released_first + 1) % released_capacity;
    --s.released_count;
    return true;
}

uint64_t NoteStarts::settled_until() const {
    const State& s = *state_;
    const int64_t frame = s.confirmation.settled_until(s.tracks.newest()) - StartPlacement::reach_frames;
    const uint64_t sample = uint64_t(std::max<int64_t>(frame, 0)) * s.bands.frame_samples();
    return s.base + (s.have_started ? std::max(sample, s.last_start + 1) : sample);
}

uint64_t NoteStarts::pushed() const { return state_->base + state_->count; }

uint64_t NoteStarts::lookahead() const { return state_->lookahead; }

} // namespace dsp
