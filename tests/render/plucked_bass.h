#pragma once
// Generated bass lines with known note starts, played on a plucked-string model (a delay line
// with a damped loop, as in a real string: the loop length sets the pitch, a pluck excites it with
// filtered noise, a fretting finger changes its length without a new pluck). Every way a note can
// begin on a bass is covered: after a rest, re-plucked at the same pitch with no gap, a plucked
// change of note, a hammer-on or pull-off (a new length and a small excitation), the note at the
// end of a slide (the length glides there), an octave jump, and quiet ghost notes. Levels vary
// ±6 dB from note to note, and a little noise lies under everything. Options add what sampled and
// synthesised basses do to note starts: faint finger or pick noise before the attack, re-plucks
// over a string that is still ringing, and a synth's filter envelope that swells after the attack.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace stavel::test {

enum class NoteKind { AfterRest, SamePitch, Plucked, Hammer, Slide, Octave, Ghost };

struct TrueNote {
    uint64_t start_frame; // where the note begins: the pluck, the hammer-on, the end of the slide
    int key;
    NoteKind kind;
};

struct BassLine {
    uint32_t sample_rate = 48000;
    std::vector<float> mono;
    std::vector<TrueNote> notes;
};

struct BassStyle {
    double bpm = 120.0;
    double seconds = 16.0;
    // Relative weights of the ways a note begins.
    double after_rest = 1, same_pitch = 1, plucked = 1, hammer = 1, slide = 0.5, octave = 0.6, ghost = 0.6;
    double noise_db = -66.0; // white noise under the line, dB of full scale RMS
    uint32_t seed = 1;
    // < 0: each plucked note opens with `pre_noise_ms` of noise this far under the note, as a finger
    // or pick touches the string in a sampled bass; the note still begins at its attack.
    double pre_noise_db = 0.0, pre_noise_ms = 35.0;
    // A re-pluck at the same key (a repeat or a ghost note) does not stop the string first: the
    // new note starts under the ringing one and hardly raises the level.
    bool ring_through = false;
    // A re-pluck at the same key is played as a sampler plays it: the ringing note is released,
    // fading 40 dB over 40 ms beside the new note, which opens with a soft, dark excitation. The
    // level falls to the new note's and holds; the spectrum hardly changes.
    bool sampler_cut = false;
    // A synth's filter envelope on every plucked note: the level dips 14 dB within 15 ms of the
    // attack and swells back by 45 ms, a second rise that is no new note.
    bool swell = false;
};

inline BassLine make_bass_line(const BassStyle& style, uint32_t sample_rate = 48000) {
    std::mt19937 rng(style.seed);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    const double rate = sample_rate;
    const auto total = uint64_t(style.seconds * rate);
    BassLine line;
    line.sample_rate = sample_rate;
    line.mono.assign(total, 0.0f);

    // The string: a delay line whose length (in samples, fractional) sets the pitch.
    std::vector<double> loop(uint32_t(rate / 25.0) + 4, 0.0);
    std::size_t write = 0;
    double length = rate / 55.0, target_length = length, glide_step = 0.0;
    double loss = 0.999, brightness = 0.5, lowpass_state = 0.0;
    double excite_left = 0, excite_amp = 0, excite_lp = 0, excite_colour = 0.5;
    uint64_t damp_from = total; // after this frame the string is muted: 40 dB in 20 ms
    const double mute = std::pow(10.0, -40.0 / 20.0 / (0.02 * rate));

    const int scale[] = {0, 2, 3, 5, 7, 8, 10};
    auto key_near = [&](int key) {
        const int step = int(uni(rng) * 5.0) - 2;
        int k = key + step;
        if (uni(rng) < 0.4) k = 28 + 12 * int(uni(rng) * 2.0) + scale[int(uni(rng) * 7.0)];
        return std::clamp(k, 28, 55);
    };
    const auto hz = [](double key) { return 440.0 * std::pow(2.0, (key - 69.0) / 12.0); };

    const double sixteenth = 60.0 / style.bpm / 4.0;
    const double weights[] = {style.after_rest, style.same_pitch, style.plucked, style.hammer,
                              style.slide,      style.octave,     style.ghost};
    double weight_sum = 0;
    for (double w : weights) weight_sum += w;

    int key = 33;
    double t = 0.25;
    struct Event {
        uint64_t frame;
        int key;
        NoteKind kind;
        double amp;
        uint64_t end;
    };
    std::vector<Event> plan;
    NoteKind kind = NoteKind::AfterRest;
    while (t < style.seconds - 0.6) {
        double amp = std::pow(10.0, (uni(rng) * 12.0 - 6.0) / 20.0);
        int steps = uni(rng) < 0.5 ? 2 : (uni(rng) < 0.5 ? 1 : 4);
        if (kind == NoteKind::Ghost) {
            amp *= std::pow(10.0, -(15.0 + 5.0 * uni(rng)) / 20.0);
            steps = 1;
        }
        if (kind == NoteKind::Octave) key = key < 42 ? key + 12 : key - 12;
        else if (kind != NoteKind::SamePitch && kind != NoteKind::Ghost) {
            int k = key_near(key);
            if (k == key) k = key + (key < 50 ? 2 : -2);
            key = k;
        }
        const auto start = uint64_t(t * rate);
        const double note_s = steps * sixteenth;
        // What comes next decides whether this note is cut short by a rest.
        // A slide starts from a plucked or fretted note, not from the end of another slide.
        int next = 0;
        do {
            double pick = uni(rng) * weight_sum;
            next = 0;
            while (next < 6 && pick >= weights[next]) pick -= weights[next++];
        } while (kind == NoteKind::Slide && NoteKind(next) == NoteKind::Slide);
        const auto next_kind = NoteKind(next);
        const double rest_s = next_kind == NoteKind::AfterRest ? sixteenth * (1 + int(uni(rng) * 2.0)) : 0.0;
        const uint64_t end =
            next_kind == NoteKind::AfterRest ? uint64_t((t + note_s * (0.5 + 0.4 * uni(rng))) * rate) : total;
        plan.push_back({start, key, kind, amp, end});
        t += note_s + rest_s;
        kind = next_kind;
    }

    std::normal_distribution<double> gauss(0.0, 1.0);
    const auto plucked = [](NoteKind k) { return k != NoteKind::Hammer && k != NoteKind::Slide; };
    const auto pre_noise_frames = uint64_t(style.pre_noise_ms * 0.001 * rate);
    uint64_t pre_noise_left = 0, swell_from = total;
    // The released note of a sampler cut: its last period, replayed as it fades.
    std::vector<double> released;
    std::size_t released_at = 0;
    uint64_t released_left = 0;
    const auto release_frames = uint64_t(0.04 * rate);
    const double release_step = std::pow(10.0, -40.0 / 20.0 / double(release_frames));
    double released_gain = 0.0;
    double pre_noise_amp = 0.0, pre_noise_lp = 0.0;
    std::size_t next_event = 0;
    for (uint64_t i = 0; i < total; ++i) {
        if (style.pre_noise_db < 0.0 && next_event < plan.size() && plucked(plan[next_event].kind) &&
            i + pre_noise_frames == plan[next_event].frame) {
            pre_noise_left = pre_noise_frames;
            pre_noise_amp = plan[next_event].amp * std::pow(10.0, style.pre_noise_db / 20.0);
        }
        // A slide glides the length toward the next note so that it arrives at that note's start.
        if (next_event < plan.size() && plan[next_event].kind == NoteKind::Slide) {
            const auto glide = uint64_t(0.06 * rate);
            if (i + glide == plan[next_event].frame) {
                target_length = rate / hz(plan[next_event].key);
                glide_step = (target_length - length) / double(glide);
            }
        }
        if (next_event < plan.size() && i == plan[next_event].frame) {
            const Event& e = plan[next_event++];
            line.notes.push_back({e.frame, e.key, e.kind});
            const double new_length = rate / hz(e.key);
            damp_from = e.end;
            loss = std::pow(10.0, -(20.0 + 40.0 * uni(rng)) / 20.0 / (rate / new_length)); // 20..60 dB per second
            brightness = 0.25 + 0.5 * uni(rng);
            switch (e.kind) {
            case NoteKind::Hammer: // the fretting finger sets a new length and taps the string a little
                length = target_length = new_length;
                glide_step = 0.0;
                excite_amp = 0.25 * e.amp;
                excite_left = new_length;
                excite_colour = 0.2;
                break;
            case NoteKind::Slide:
                length = target_length = new_length;
                glide_step = 0.0;
                break;
            default: { // a pluck: the finger stops the old vibration and plucks anew
                const bool same_key = e.kind == NoteKind::SamePitch || e.kind == NoteKind::Ghost;
                const bool cut = style.sampler_cut && same_key;
                if (cut) {
                    const auto period = std::size_t(std::lround(length));
                    released.resize(period);
                    for (std::size_t j = 0; j < period; ++j)
                        released[j] = loop[(write + loop.size() - period + j) % loop.size()];
                    released_at = 0;
                    released_left = release_frames;
                    released_gain = 1.0;
                    for (double& v : loop) v = 0.0;
                } else if (!(style.ring_through && same_key)) {
                    for (double& v : loop) v *= 0.15;
                }
                swell_from = i;
                length = target_length = new_length;
                glide_step = 0.0;
                excite_amp = e.amp;
                excite_left = new_length;
                const double colour = 0.3 + 0.6 * uni(rng); // soft finger .. bright pick
                excite_colour = cut ? 0.05 : colour;
            }
            }
        }
        if (glide_step != 0.0) {
            length += glide_step;
            if ((glide_step > 0) == (length >= target_length)) {
                length = target_length;
                glide_step = 0.0;
            }
        }
        double in = 0.0;
        if (excite_left > 0) {
            excite_lp += excite_colour * (gauss(rng) - excite_lp);
            in = excite_amp * excite_lp;
            excite_left -= 1.0;
        }
        // Fractional delay read, then the loop's loss and low-pass.
        const double read = double(write) - length + double(loop.size());
        const auto r0 = std::size_t(read) % loop.size();
        const double frac = read - std::floor(read);
        const double delayed = loop[r0] * (1.0 - frac) + loop[(r0 + 1) % loop.size()] * frac;
        lowpass_state += brightness * (delayed - lowpass_state);
        const double muted = i >= damp_from ? mute : 1.0;
        const double y = in + loss * muted * lowpass_state;
        loop[write] = y;
        write = (write + 1) % loop.size();
        double out = y;
        if (released_left > 0) {
            out += released_gain * released[released_at];
            released_at = (released_at + 1) % released.size();
            released_gain *= release_step;
            --released_left;
        }
        if (style.swell && i >= swell_from) { // dB: 0 for 5 ms, down to -14 at 15 ms, back to 0 at 45 ms
            const double ms = double(i - swell_from) * 1000.0 / rate;
            const double db = ms < 5.0    ? 0.0
                              : ms < 15.0 ? -1.4 * (ms - 5.0)
                              : ms < 45.0 ? -14.0 + 14.0 * (ms - 15.0) / 30.0
                                          : 0.0;
            out *= std::pow(10.0, db / 20.0);
        }
        if (pre_noise_left > 0) { // a scrape: noise rising over its length, brighter than the note
            pre_noise_lp += 0.6 * (gauss(rng) - pre_noise_lp);
            out += pre_noise_amp * pre_noise_lp * double(pre_noise_frames - pre_noise_left) / double(pre_noise_frames);
            --pre_noise_left;
        }
        line.mono[i] = float(out);
    }
    // Scale to a peak of -3 dBFS, then add the noise.
    float peak = 1e-9f;
    for (float v : line.mono) peak = std::max(peak, std::fabs(v));
    const double gain = std::pow(10.0, -3.0 / 20.0) / double(peak), noise = std::pow(10.0, style.noise_db / 20.0);
    for (float& v : line.mono) v = float(double(v) * gain + noise * gauss(rng));
    return line;
}

} // namespace stavel::test
