"""Audio for the measurement: fluidsynth renders, WAV files (16-bit or float) and levels."""

import array
import math
import os
import struct
import subprocess
import sys

from .midi import write_midi

RATE = 48000
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"


class MeasureError(Exception):
    """A failed command or an unreadable file: an Exception, so a pool worker hands it back rather than
    dying."""


def run(cmd):
    result = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise MeasureError(f"failed: {' '.join(cmd)}\n{result.stderr}")
    return result.stdout


def synthesize(mid, wav):
    """Renders a MIDI file with the GM soundfont, 16-bit stereo at RATE."""
    run(["fluidsynth", "-ni", "-q", "-g", "0.6", "-r", str(RATE), "-O", "s16", "-T", "wav", "-F", wav, SOUNDFONT,
         mid])


def read_wav(path):
    """(samples interleaved as floats in -1..1, channels) of a 16-bit or 32-bit float PCM WAV."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] not in (b"RIFF", b"RF64") or data[8:12] != b"WAVE":
        raise MeasureError(f"{path}: not a WAV file")
    pos, fmt, body = 12, None, None
    while pos + 8 <= len(data):
        name, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if name == b"fmt ":
            fmt = struct.unpack("<HHIIHH", data[pos + 8:pos + 24])
            if fmt[0] == 0xFFFE:  # extensible: the sub-format's first two bytes are the code
                fmt = (struct.unpack("<H", data[pos + 32:pos + 34])[0],) + fmt[1:]
        elif name == b"data":
            body = data[pos + 8:pos + 8 + min(size, len(data) - pos - 8)]
            break
        pos += 8 + size + (size & 1)
    if fmt is None or body is None:
        raise MeasureError(f"{path}: no fmt or data chunk")
    code, channels, bits = fmt[0], fmt[1], fmt[5]
    if code == 1 and bits == 16:
        pcm = array.array("h")
        pcm.frombytes(body[:len(body) // 2 * 2])
        samples = array.array("d", (v / 32768.0 for v in pcm))
    elif code == 3 and bits == 32:
        samples = array.array("f")
        samples.frombytes(body[:len(body) // 4 * 4])
    else:
        raise MeasureError(f"{path}: expected 16-bit or float PCM")
    if sys.byteorder != "little":
        samples.byteswap()
    return samples, channels


def write_float_wav(path, samples, channels):
    """32-bit float WAV at RATE from interleaved samples."""
    body = array.array("f", samples)
    if sys.byteorder != "little":
        body.byteswap()
    raw = body.tobytes()
    fmt = struct.pack("<HHIIHH", 3, channels, RATE, RATE * channels * 4, channels * 4, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(raw)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(raw)) + raw)


def span_db(samples, channels, first, frames):
    """RMS level (dB) of `frames` frames from `first`, over all channels; None past the end."""
    begin, end = max(first, 0) * channels, (first + frames) * channels
    if end > len(samples) or end <= begin:
        return None
    chunk = samples[begin:end]
    return 10 * math.log10(math.fsum(v * v for v in chunk) / len(chunk) + 1e-20)


def spread_db(levels, keep=None):
    """Population standard deviation of the levels (None: left out), of those `keep` marks if given."""
    levels = [v for i, v in enumerate(levels) if v is not None and (keep is None or keep[i])]
    if not levels:
        return float("nan")
    mean = sum(levels) / len(levels)
    return math.sqrt(sum((x - mean) ** 2 for x in levels) / len(levels))


# K-weighting (BS.1770) at 48 kHz: a high shelf, then a high-pass, as the leveller measures.
def k_weighting(rate=RATE):
    def design(f0, q, shelf):
        k = math.tan(math.pi * f0 / rate)
        a0 = 1 + k / q + k * k
        if shelf:
            vh = 10 ** (3.999843853973347 / 20)
            vb = vh ** 0.4996667741545416
            b = ((vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0)
        else:
            b = (1.0, -2.0, 1.0)
        return b + (2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0)
    return [design(1681.974450955533, 0.7071752369554196, True), design(38.13547087602444, 0.5003270373238773, False)]


K_STAGES = k_weighting()


def part_loudness(samples, channels, start, frames):
    """The leveller's own measure of a part: K-weighted from rest at its first frame, in ten 10 ms
    blocks, the blocks more than 20 dB under the loudest left out, in LUFS."""
    block = RATE // 100
    sums = [0.0] * 10
    for c in range(channels):
        x = [samples[(start + i) * channels + c] for i in range(frames)]
        for b0, b1, b2, a1, a2 in K_STAGES:
            z1 = z2 = 0.0
            y = []
            for v in x:
                out = b0 * v + z1
                z1 = b1 * v - a1 * out + z2
                z2 = b2 * v - a2 * out
                y.append(out)
            x = y
        for i, v in enumerate(x):
            sums[min(i // block, 9)] += v * v
    used = [(s, block) for s in sums[:math.ceil(frames / block)]]
    loudest = max(s / n for s, n in used)
    kept = [(s, n) for s, n in used if s / n >= 0.01 * loudest]
    return 10 * math.log10(max(sum(s for s, _ in kept) / sum(n for _, n in kept), 1e-20)) - 0.691


def note_levels_db(path, truth, measure="rms", audio=None):
    """The level of each true note's first 100 ms in a rendered file: "rms", plain RMS over all
    channels; "lufs", the leveller's own part measure (K-weighted, quiet 10 ms blocks left out).
    None for a note closer than 100 ms to the end. `audio` is the file already read."""
    samples, channels = audio or read_wav(path)
    length = int(0.1 * RATE)
    levels = []
    for t, *_ in truth:
        s = int(round(t * RATE))
        if (s + length) * channels > len(samples):
            levels.append(None)
        elif measure == "lufs":
            levels.append(part_loudness(samples, channels, s, length))
        else:
            levels.append(span_db(samples, channels, s, length))
    return levels


def note_spread_db(path, truth, measure="rms", keep=None):
    return spread_db(note_levels_db(path, truth, measure), keep)


_onset_delays = {}
ATTACK_DB = {"attack": 20.0, "first sound": 40.0}


def onset_delay(program, key, velocity, folder, definition):
    """Seconds from a note-on to where the soundfont's note begins, rendered alone: by default its
    attack, the first millisecond within 20 dB of the note's loudest. Several sampled basses open
    with 20-45 ms of faint finger or pick noise 25-40 dB under the note, which any note still
    sounding masks and which carries no pitch: the note is heard where its attack begins. The
    other definition ("first sound": within 40 dB) places the start at that noise."""
    bucket = (program, key, min(127, (velocity // 16) * 16 + 8))
    if bucket not in _onset_delays:
        cache = os.path.join(folder, f"probe-{program}-{key}-{bucket[2]}.txt")
        if not os.path.exists(cache):
            # Named for this process: two measurements sharing a folder must not render over each
            # other's probe (a torn probe gives wrong true starts, cached for good).
            mid, wav = (os.path.join(folder, f"probe-{os.getpid()}.{ext}") for ext in ("mid", "wav"))
            write_midi(mid, [(0.0, bytes([0xC0, program])), (0.1, bytes([0x90, key, bucket[2]])),
                             (0.5, bytes([0x80, key, 0]))], 120.0)
            synthesize(mid, wav)
            samples, channels = read_wav(wav)
            ms = RATE // 1000
            levels = [span_db(samples, channels, k * ms, ms)
                      for k in range(int(0.1 * RATE) // ms, int(0.45 * RATE) // ms)]
            with open(cache + f".{os.getpid()}", "w") as f:
                f.write(" ".join(f"{v:.2f}" for v in levels))
            os.replace(cache + f".{os.getpid()}", cache)  # whole or not at all, for any reader
            for path in (mid, wav):
                os.remove(path)
        with open(cache) as f:
            _onset_delays[bucket] = [float(v) for v in f.read().split()]
    levels = _onset_delays[bucket]
    loudest = max(levels)
    return next(i for i, v in enumerate(levels) if v >= loudest - ATTACK_DB[definition]) / 1000.0
