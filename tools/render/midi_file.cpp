/*
 * Turns the bytes of a Standard MIDI File into a time-ordered list of note messages stamped in
 * seconds. parse_midi checks the header and walks the chunks, giving each track to read_track
 * through a ByteReader confined to that chunk. The tracks append to two shared lists, notes and
 * tempo changes, both still in ticks. Only once all tracks are read and both lists sorted can
 * ticks become seconds, because a tempo change in one track governs the notes of the others.
 * read_midi_file adds the size limit and puts the path in front of parse errors.
 */
#include "midi_file.h"

#include <algorithm>
#include <system_error>
#include <iterator>

#include "bounded_read.h"
#include "render_error.h"

namespace stavel::render {

namespace {

constexpr double default_us_per_quarter = 500000.0; // 120 BPM until the file says otherwise

// A cursor over bytes [begin, end). It keeps a reference, so the vector must outlive it, and end
// must not exceed the vector's size, since reads are checked against end_ alone.
class ByteReader {
public:
    ByteReader(const std::vector<uint8_t>& bytes, std::size_t begin, std::size_t end)
        : bytes_(bytes), pos_(begin), end_(end) {}

    bool done() const { return pos_ >= end_; }
    std::size_t position() const { return pos_; }

    uint8_t byte() {
        if (pos_ >= end_) throw RenderError("malformed MIDI file: an event runs past the end of its track");
        return bytes_[pos_++];
    }
    uint8_t peek() const {
        if (pos_ >= end_) throw RenderError("malformed MIDI file: an event runs past the end of its track");
        return bytes_[pos_];
    }
    uint32_t big_endian(int count) {
        uint32_t v = 0;
        // The first byte ends up highest; a count over 4 would shift the leading bytes out of v.
        for (int i = 0; i < count; ++i) v = (v << 8) | byte();
        return v;
    }
    // Variable-length quantity: at most four bytes of seven bits each.
    uint32_t vlq() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = byte();
            // The low seven bits carry the value and the top bit says more follow: 0x81 0x48 gives
            // (1 << 7) | 72 = 200.
            v = (v << 7) | (b & 0x7fu);
            if (!(b & 0x80u)) return v;
        }
        throw RenderError("malformed MIDI file: a length or delta time is longer than four bytes");
    }
    void skip(std::size_t count) {
        // Compared with what is left, not as pos_ + count, so a huge count cannot wrap past the
        // check.
        if (count > end_ - pos_) throw RenderError("malformed MIDI file: an event runs past the end of its track");
        pos_ += count;
    }

private:
    const std::vector<uint8_t>& bytes_;
    std::size_t pos_, end_;
};

struct TickNote {
    uint64_t tick;
    uint32_t track;
    uint32_t order; // position within its track
    MidiNote note;
};

struct TempoChange {
    uint64_t tick;
    uint32_t track;
    uint32_t order;
    double us_per_quarter;
};

// Program change (0xc0) and channel pressure (0xd0) carry one data byte. Meaningful for channel
// messages only; read_track handles 0xf0 and above before calling it.
uint32_t data_bytes_of(uint8_t status) {
    const uint8_t kind = status & 0xf0u;
    return (kind == 0xc0u || kind == 0xd0u) ? 1u : 2u;
}

void read_track(ByteReader& in, uint32_t track, std::vector<TickNote>& notes, std::vector<TempoChange>& tempos) {
    uint64_t tick = 0;
    uint8_t running = 0; // 0: no running status in force
    uint32_t order = 0;
    while (!in.done()) {
        // Delta times count from the previous event of any kind, so skipped events must still add
        // theirs.
        tick += in.vlq();
        // Only peeked at: under running status this byte is already the first data byte and must
        // stay unread.
        uint8_t status = in.peek();
        if (status & 0x80u) {
            in.byte();
        } else if (running) {
            status = running; // running status: the data bytes follow directly
        } else {
            throw RenderError("malformed MIDI file: a data byte with no status before it");
        }

        if (status == 0xffu) { // meta event
            running = 0;
            const uint8_t type = in.byte();
            const uint32_t length = in.vlq();
            // Bytes left after this are ignored; the caller finds the next chunk from the chunk
            // length, not from this reader.
            if (type == 0x2fu) return; // end of track
            if (type == 0x51u && length == 3) {
                const uint32_t us = in.big_endian(3);
                // A tempo of zero is dropped and the one before stays in force. Notes and tempo
                // changes draw on the same order counter.
                if (us > 0) tempos.push_back({tick, track, order++, double(us)});
            } else {
                in.skip(length);
            }
            continue;
        }
        if (status == 0xf0u || status == 0xf7u) { // system exclusive
            running = 0;
            in.skip(in.vlq());
            continue;
        }
        if (status >= 0xf0u) throw RenderError("malformed MIDI file: a system message inside a track");

        running = status;
        const uint8_t d1 = in.byte();
        const uint8_t d2 = data_bytes_of(status) == 2 ? in.byte() : 0;
        if ((d1 | d2) & 0x80u) throw RenderError("malformed MIDI file: a status byte where data was expected");
        const uint8_t kind = status & 0xf0u;
        // Tested only after the data bytes are consumed, so that other channel messages leave the
        // reader at the next delta time.
        if (kind != 0x80u && kind != 0x90u) continue;
        MidiNote note;
        note.key = d1;
        note.channel = status & 0x0fu;
        note.on = kind == 0x90u && d2 > 0;
        note.velocity = note.on ? d2 : 0;
        notes.push_back({tick, track, order++, note});
    }
}

} // namespace

MidiFile parse_midi(const std::vector<uint8_t>& bytes) {
    ByteReader header(bytes, 0, bytes.size());
    // The size test comes first, so a tiny file gets this message and not the reader's: 8 bytes of
    // chunk head plus 6 of header fields.
    if (bytes.size() < 14 || header.big_endian(4) != 0x4d546864u) // "MThd"
        throw RenderError("not a Standard MIDI File (no MThd header)");
    const uint32_t header_length = header.big_endian(4);
    if (header_length < 6) throw RenderError("malformed MIDI file: header too short");
    const uint32_t format = header.big_endian(2);
    const uint32_t track_count = header.big_endian(2);
    const uint32_t division = header.big_endian(2);
    if (format > 1)
        throw RenderError("MIDI file format " + std::to_string(format) + " is not supported (only 0 and 1)");
    if (division == 0) throw RenderError("malformed MIDI file: zero ticks per quarter note");

    // SMPTE time: the top byte is minus the frame rate, the low byte the ticks per frame; the
    // tempo map then plays no part.
    double smpte_seconds_per_tick = 0.0;
    if (division & 0x8000u) {
        // For example 0xe728: the top byte 0xe7 is -25, so 25 frames a second, and 0x28 is 40
        // ticks a frame, giving 1 / (25 * 40) = 1 ms per tick.
        const int fps = -static_cast<int8_t>(division >> 8);
        const uint32_t ticks_per_frame = division & 0xffu;
        if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || ticks_per_frame == 0)
            throw RenderError("malformed MIDI file: unknown SMPTE time division");
        smpte_seconds_per_tick = 1.0 / ((fps == 29 ? 29.97 : double(fps)) * double(ticks_per_frame));
    }

    std::vector<TickNote> notes;
    std::vector<TempoChange> tempos;
    // Uses the stated header length, so fields beyond the six known bytes are passed over.
    std::size_t pos = 8 + std::size_t(header_length);
    uint32_t tracks_read = 0;
    while (pos + 8 <= bytes.size() && tracks_read < track_count) {
        ByteReader chunk(bytes, pos, bytes.size());
        const uint32_t id = chunk.big_endian(4);
        const std::size_t length = chunk.big_endian(4);
        const std::size_t begin = pos + 8;
        // The loop condition guarantees begin <= bytes.size(), so the subtraction cannot wrap.
        if (length > bytes.size() - begin) throw RenderError("truncated MIDI file: a track is cut short");
        if (id == 0x4d54726bu) { // "MTrk"; other chunk types are read past
            ByteReader track(bytes, begin, begin + length);
            read_track(track, tracks_read++, notes, tempos);
        }
        pos = begin + length;
    }
    if (tracks_read < track_count) throw RenderError("truncated MIDI file: fewer tracks than its header names");

    // Tracks each count from tick 0, so their events must be interleaved. Track and order break
    // ties, which std::sort alone would leave in unspecified order.
    const auto by_time = [](const auto& a, const auto& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        if (a.track != b.track) return a.track < b.track;
        return a.order < b.order;
    };
    std::sort(tempos.begin(), tempos.end(), by_time);
    std::sort(notes.begin(), notes.end(), by_time);

    MidiFile file;
    if (!tempos.empty() && smpte_seconds_per_tick == 0.0) file.first_tempo_bpm = 60.0e6 / tempos.front().us_per_quarter;

    // Walk the notes and the tempo changes together: seconds accumulate segment by segment.
    const double ticks_per_quarter = double(division);
    std::size_t next_tempo = 0;
    uint64_t segment_tick = 0;
    double segment_seconds = 0.0;
    double us_per_quarter = default_us_per_quarter;
    file.notes.reserve(notes.size());
    for (const TickNote& n : notes) {
        MidiNote note = n.note;
        if (smpte_seconds_per_tick > 0.0) {
            note.seconds = double(n.tick) * smpte_seconds_per_tick;
        } else {
            // A change at the note's own tick is applied first. next_tempo only moves forward,
            // which relies on both lists being sorted.
            while (next_tempo < tempos.size() && tempos[next_tempo].tick <= n.tick) {
                const TempoChange& t = tempos[next_tempo++];
                // Closes the segment at the old tempo before switching. With 480 ticks a quarter
                // and a change to 250000 at tick 480, a note at tick 960 falls at 0.5 + 0.25 =
                // 0.75 s.
                segment_seconds += double(t.tick - segment_tick) / ticks_per_quarter * us_per_quarter * 1e-6;
                segment_tick = t.tick;
                us_per_quarter = t.us_per_quarter;
            }
            note.seconds = segment_seconds + double(n.tick - segment_tick) / ticks_per_quarter * us_per_quarter * 1e-6;
        }
        file.notes.push_back(note);
    }
    return file;
}

MidiFile read_midi_file(const std::string& path) {
    const std::optional<std::vector<uint8_t>> read = read_at_most(path, midi_file_limit, "MIDI file");
    if (!read)
        throw UsageError("'" + path + "' is larger than " + std::to_string(midi_file_limit >> 20) +
                         " MB: not a MIDI file this tool reads (a Standard MIDI File of notes is far smaller)");
    const std::vector<uint8_t>& bytes = *read;
    // Only parsing is inside the try, so errors thrown while reading the file pass through without
    // this prefix.
    try {
        return parse_midi(bytes);
    } catch (const RenderError& e) { throw RenderError("'" + path + "': " + e.what()); }
}

} // namespace stavel::render
