/*
 * Each function returns a byte vector and they nest: event and tempo_event put a delta time before
 * their data, track joins events into a length-prefixed chunk, and smf puts the header before
 * finished tracks.
 */
#pragma once
// Builds Standard MIDI Files byte by byte for the tests.

#include <cstdint>
#include <vector>

namespace stavel::test::smf {

using Bytes = std::vector<uint8_t>;
inline void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// Big-endian, keeping only the low count bytes: be(500000, 3) gives 07 a1 20.
inline Bytes be(uint32_t value, int count) {
    Bytes out;
    for (int i = count - 1; i >= 0; --i) out.push_back(uint8_t(value >> (8 * i)));
    return out;
}

inline Bytes vlq(uint32_t value) {
    // The last byte keeps its high bit clear; higher groups of seven bits go in front with it set,
    // so 200 becomes 81 48.
    Bytes out{uint8_t(value & 0x7f)};
    while (value >>= 7) out.insert(out.begin(), uint8_t(0x80 | (value & 0x7f)));
    return out;
}

inline Bytes tempo_event(uint32_t delta, uint32_t us_per_quarter) {
    Bytes e = vlq(delta);
    append(e, {0xff, 0x51, 0x03});
    append(e, be(us_per_quarter, 3));
    return e;
}

inline Bytes event(uint32_t delta, const Bytes& data) {
    Bytes e = vlq(delta);
    append(e, data);
    return e;
}

inline Bytes track(const std::vector<Bytes>& events) {
    Bytes body;
    for (const Bytes& e : events) append(body, e);
    // The end-of-track event is added here, so callers leave it out; the chunk length counts its
    // four bytes.
    append(body, {0x00, 0xff, 0x2f, 0x00});
    Bytes out{'M', 'T', 'r', 'k'};
    append(out, be(uint32_t(body.size()), 4));
    append(out, body);
    return out;
}

inline Bytes smf(uint16_t format, uint16_t division, const std::vector<Bytes>& tracks) {
    Bytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    append(out, be(format, 2));
    append(out, be(uint32_t(tracks.size()), 2));
    append(out, be(division, 2));
    for (const Bytes& t : tracks) append(out, t);
    return out;
}

} // namespace stavel::test::smf
