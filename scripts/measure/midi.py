"""Standard MIDI files of one track and one tempo: written for fluidsynth and the plug-in's note
input, read back from stavel-render --write-midi."""

import struct


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def write_midi(path, events, bpm, ppq=960):
    """events: (seconds, bytes) in time order."""
    track = bytearray()
    us = round(60e6 / bpm)
    track += vlq(0) + b"\xff\x51\x03" + us.to_bytes(3, "big")
    last = 0
    for seconds, message in events:
        tick = round(seconds * bpm / 60.0 * ppq)
        track += vlq(max(tick - last, 0)) + message
        last = max(tick, last)
    track += vlq(0) + b"\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, ppq))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


def read_smf_note_ons(path):
    """Note-on times (seconds) and keys from a format 0/1 SMF with one tempo (our own writer's)."""
    with open(path, "rb") as f:
        data = f.read()
    ppq = struct.unpack(">H", data[12:14])[0]
    pos = 14
    us = 500000
    notes = []
    while pos + 8 <= len(data):
        length = struct.unpack(">I", data[pos + 4:pos + 8])[0]
        p, end, tick, running = pos + 8, pos + 8 + length, 0, 0
        while p < end:
            delta = 0
            while True:
                b = data[p]
                p += 1
                delta = (delta << 7) | (b & 0x7F)
                if not b & 0x80:
                    break
            tick += delta
            status = data[p]
            if status & 0x80:
                p += 1
            else:
                status = running
            if status == 0xFF:
                mtype, mlen = data[p], data[p + 1]
                if mtype == 0x51:
                    us = int.from_bytes(data[p + 2:p + 5], "big")
                p += 2 + mlen
                continue
            running = status
            size = 1 if status & 0xF0 in (0xC0, 0xD0) else 2
            d = data[p:p + size]
            p += size
            if status & 0xF0 == 0x90 and d[1] > 0:
                notes.append((tick, d[0]))
        pos = end
    return [(tick / ppq * us * 1e-6, key) for tick, key in notes]
