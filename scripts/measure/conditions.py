"""What a real bass track carries, applied to a clean render before levelling.

Each condition names the line style it is heard on (lines.STYLES) and makes the track from the
clean render. Processed tracks are matched to the clean render's overall RMS, so the leveller's
gate and target meet them where they meet the clean one. The true note starts stay those of the
clean notes.
"""

import math
import os
import random
import zlib
from dataclasses import dataclass

from . import audio
from .lines import kick_events
from .midi import write_midi


@dataclass
class Clip:
    """One clean render and what is known of it."""
    seed: int
    wav: str
    folder: str
    events: list
    truth: list  # (true start seconds, key, case)
    spans: list  # (note-on, note-off) seconds
    bpm: float
    seconds: float

    def rng(self, condition):
        return random.Random(self.seed * 1000003 + zlib.crc32(condition.encode()))

    def path(self, name):
        return os.path.join(self.folder, name)


def overall_db(samples):
    return 10 * math.log10(math.fsum(v * v for v in samples) / max(len(samples), 1) + 1e-20)


def median_note_db(clip):
    samples, channels = audio.read_wav(clip.wav)
    levels = sorted(v for v in audio.note_levels_db(None, clip.truth, audio=(samples, channels)) if v is not None)
    return levels[len(levels) // 2]


def sox(*args):
    audio.run(["sox", *args])


FLOAT = ["-e", "floating-point", "-b", "32"]


def effect_matched(clip, out, effect):
    """The clean render through a sox effect chain, matched to its overall RMS."""
    raw = out + ".raw.wav"
    sox(clip.wav, *FLOAT, raw, *effect)
    clean, _ = audio.read_wav(clip.wav)
    processed, channels = audio.read_wav(raw)
    gain = 10 ** ((overall_db(clean) - overall_db(processed)) / 20)
    audio.write_float_wav(out, [v * gain for v in processed], channels)
    os.remove(raw)


def mix_under(clip, out, layers):
    """The clean render with each (file, dB under the notes' median level) mixed in at that level
    as measured by its own `level_of(samples, channels)`."""
    notes_db = median_note_db(clip)
    args = ["-m", "-v", "1", clip.wav]
    for path, under_db, level_of in layers:
        samples, channels = audio.read_wav(path)
        args += ["-v", f"{10 ** ((notes_db - under_db - level_of(samples, channels)) / 20):.6g}", path]
    sox(*args, *FLOAT, out)


def whole_level(samples, _channels):
    return overall_db(samples)


def clean(clip, out):
    sox(clip.wav, *FLOAT, out)


def drive(clip, out):
    effect_matched(clip, out, ["overdrive", "14", "20"])


def compressor(clip, out):
    # 4:1 over -30 dB, 5 ms attack, 150 ms release: a few dB off every peak, as on a tracked bass
    effect_matched(clip, out, ["compand", "0.005,0.15", "3:-60,-60,-30,-30,0,-22.5", "0", "-90", "0"])


def reverb(clip, out):
    effect_matched(clip, out, ["reverb", "50", "50", "70", "100", "10", "0"])


def noise_and_hum(clip, out):
    rng = clip.rng("noise")
    frames = int(clip.seconds * audio.RATE) + audio.RATE
    noise, hum = clip.path("noise.wav"), clip.path("hum.wav")
    sox("-R", "-n", "-r", str(audio.RATE), "-c", "2", *FLOAT, noise, "synth", f"{frames}s", "pinknoise")
    phase = rng.uniform(0, 2 * math.pi)
    w = 2 * math.pi * 50 / audio.RATE
    tone = [math.sin(w * i + phase) + 0.5 * math.sin(2 * (w * i + phase)) + 0.3 * math.sin(3 * (w * i + phase))
            for i in range(frames)]
    audio.write_float_wav(hum, [v for v in tone for _ in range(2)], 2)
    mix_under(clip, out, [(noise, rng.uniform(45, 55), whole_level), (hum, rng.uniform(40, 50), whole_level)])
    for path in (noise, hum):
        os.remove(path)


def kick_bleed(clip, out):
    mid, kick = clip.path("kick.mid"), clip.path("kick.wav")
    hits = kick_events(clip.bpm, clip.seconds)
    write_midi(mid, hits, clip.bpm)
    audio.synthesize(mid, kick)
    onsets = [(t,) for t, m in hits if m[0] == 0x99]

    def hit_level(samples, channels):
        levels = sorted(v for v in audio.note_levels_db(None, onsets, audio=(samples, channels)) if v is not None)
        return levels[len(levels) // 2]

    mix_under(clip, out, [(kick, clip.rng("kick").uniform(15, 25), hit_level)])
    for path in (mid, kick):
        os.remove(path)


def release_noise(clip, out):
    """Short band-passed noise bursts (finger and string noise as a note is let go) at every note
    end followed by silence, 25-35 dB under the note they end."""
    rng = clip.rng("release")
    samples, channels = audio.read_wav(clip.wav)
    frames = len(samples) // channels
    levels = audio.note_levels_db(None, [(on,) for on, _ in clip.spans], audio=(samples, channels))
    ons = sorted(on for on, _ in clip.spans)
    layer = [0.0] * len(samples)
    for (on, off), level in zip(clip.spans, levels):
        following = [t for t in ons if t > off]
        if level is None or (following and following[0] - off < 0.04):
            continue
        burst = noise_burst(rng, int(rng.uniform(0.025, 0.05) * audio.RATE))
        gain = 10 ** ((level - rng.uniform(25, 35) - overall_db(burst)) / 20)
        first = int(off * audio.RATE)
        for i, v in enumerate(burst[:max(frames - first, 0)]):
            for c in range(channels):
                layer[(first + i) * channels + c] += gain * v
    mixed = [a + b for a, b in zip(samples, layer)]
    audio.write_float_wav(out, mixed, channels)


def noise_burst(rng, frames):
    """White noise through a one-pole high-pass (~800 Hz) and low-pass (~5 kHz), 2 ms rise, then an
    exponential fall over the burst."""
    hp = math.exp(-2 * math.pi * 800 / audio.RATE)
    lp = math.exp(-2 * math.pi * 5000 / audio.RATE)
    out, last_in, high, low = [], 0.0, 0.0, 0.0
    rise = 0.002 * audio.RATE
    for i in range(frames):
        x = rng.gauss(0, 1)
        high = hp * (high + x - last_in)
        last_in = x
        low = (1 - lp) * high + lp * low
        envelope = min(1.0, i / rise) * math.exp(-4.0 * i / frames)
        out.append(low * envelope)
    return out


@dataclass(frozen=True)
class Condition:
    style: str  # lines.STYLES
    make: object  # (Clip, output path) -> None
    what: str


CONDITIONS = {
    "clean": Condition("legato", clean, "the clean render"),
    "drive": Condition("legato", drive, "amp drive (sox overdrive 14 20)"),
    "compressor": Condition("legato", compressor, "a compressor on the track (4:1 over -30 dB, 5/150 ms)"),
    "reverb": Condition("staccato", reverb, "room reverb on staccato lines (tails between notes)"),
    "noise-hum": Condition("legato", noise_and_hum, "pink noise 45-55 dB and 50 Hz hum 40-50 dB under the notes"),
    "kick": Condition("legato", kick_bleed, "a GM kick on the beats, 15-25 dB under the bass"),
    "release": Condition("staccato", release_noise, "string/release noise bursts 25-35 dB under, at note ends"),
    "fast": Condition("fast", clean, "16ths at 170 BPM"),
    "ringing": Condition("ringing", clean, "long notes ringing out (2-4 beats)"),
}
