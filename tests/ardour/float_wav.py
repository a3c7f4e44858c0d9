"""32-bit float WAV files, the format Ardour writes its own audio files in: written plain, read
with any further chunks (Ardour's export adds a broadcast-wave header) skipped."""

import array
import struct
import sys

FLOAT_FORMAT = 3


def write(path, rate, channels):
    """channels: equal-length lists of samples, one a channel."""
    frames = len(channels[0])
    interleaved = array.array("f", (channels[c][i] for i in range(frames) for c in range(len(channels))))
    if sys.byteorder != "little":
        interleaved.byteswap()
    data = interleaved.tobytes()
    block = 4 * len(channels)
    fmt = struct.pack("<HHIIHH", FLOAT_FORMAT, len(channels), rate, rate * block, block, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def read(path):
    """Returns (rate, channels); raises ValueError on anything but 32-bit float PCM."""
    blob = open(path, "rb").read()
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    chunks, pos = {}, 12
    while pos + 8 <= len(blob):
        cid, size = blob[pos:pos + 4], struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        chunks.setdefault(cid, blob[pos + 8:pos + 8 + size])
        pos += 8 + size + (size & 1)
    tag, count, rate, _, _, bits = struct.unpack("<HHIIHH", chunks[b"fmt "][:16])
    if tag != FLOAT_FORMAT or bits != 32:
        raise ValueError(f"{path}: format {tag}, {bits} bits; expected 32-bit float")
    samples = array.array("f")
    samples.frombytes(chunks[b"data"][:len(chunks[b"data"]) // 4 * 4])
    if sys.byteorder != "little":
        samples.byteswap()
    return rate, [samples[c::count] for c in range(count)]
