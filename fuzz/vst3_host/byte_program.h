#pragma once
// The fuzz input read as a program: bytes are taken from the front, in order, so that an input is
// a list of operations each followed by its operands. Past the end every read gives zero, which
// keeps short inputs meaningful.
//
// The value readers lean towards what breaks code at a boundary: the edges of each type, values
// just past the integer ranges a cast would overflow, non-finite and subnormal numbers.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

namespace stavel::fuzz {

class ByteProgram {
public:
    ByteProgram(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool done() const { return position_ >= size_; }

    uint8_t byte() { return position_ < size_ ? data_[position_++] : 0; }
    bool flag() { return (byte() & 1u) != 0; }
    // True about one time in `n`.
    bool one_in(unsigned n) { return byte() % n == 0; }
    uint16_t u16() { return uint16_t(byte() | (unsigned(byte()) << 8)); }
    uint32_t u32() { return uint32_t(u16()) | (uint32_t(u16()) << 16); }
    uint64_t u64() { return uint64_t(u32()) | (uint64_t(u32()) << 32); }
    int32_t i32() { return int32_t(u32()); }
    int64_t i64() { return int64_t(u64()); }

    // A value in 0..n-1 (n > 0).
    uint32_t below(uint32_t n) { return n <= 256 ? byte() % n : u32() % n; }

    template <typename T, std::size_t N>
    T pick(const T (&table)[N]) {
        return table[below(uint32_t(N))];
    }

    // Any double: mostly in 0..1 (normalized values), else the special values, else raw bits.
    double real() {
        static const double specials[] = {0.0,
                                          1.0,
                                          -1.0,
                                          0.5,
                                          -0.0,
                                          std::numeric_limits<double>::quiet_NaN(),
                                          std::numeric_limits<double>::infinity(),
                                          -std::numeric_limits<double>::infinity(),
                                          1e302,
                                          -1e302,
                                          1e-310,
                                          std::numeric_limits<double>::max(),
                                          2.2e9,  // past int32
                                          4.3e9,  // past uint32
                                          9.3e18, // past int64
                                          -9.3e18,
                                          1.0000001,
                                          -1e-9};
        const uint8_t kind = byte();
        if (kind < 96) return double(u16()) / 65535.0;
        if (kind < 208) return specials[kind % std::size(specials)];
        if (kind < 232) return double(int16_t(u16())) * 0.5;
        uint64_t bits = u64();
        double value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }

    // A double near `typical` (a tempo, a sample rate) or anything real() gives.
    double real_near(double typical) {
        switch (byte() % 4) {
        case 0: return typical;
        case 1: return typical * (0.5 + double(byte()) / 128.0);
        default: return real();
        }
    }

    float sample_float() {
        static const float specials[] = {0.0f,
                                         1.0f,
                                         -1.0f,
                                         std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(),
                                         std::numeric_limits<float>::max(),
                                         -std::numeric_limits<float>::max(),
                                         1e-41f,
                                         1e30f};
        const uint8_t kind = byte();
        if (kind < 128) return float(int16_t(u16())) / 32768.0f;
        if (kind < 224) return specials[kind % std::size(specials)];
        uint32_t bits = u32();
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }

    // A 32-bit index or count: small ones most often, then the edges, then anything.
    int32_t index() {
        static const int32_t edges[] = {-1,
                                        -2,
                                        16,
                                        64,
                                        128,
                                        65535,
                                        65536,
                                        65537,
                                        std::numeric_limits<int32_t>::min(),
                                        std::numeric_limits<int32_t>::max()};
        const uint8_t kind = byte();
        if (kind < 160) return kind % 4;
        if (kind < 240) return edges[kind % std::size(edges)];
        return i32();
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

} // namespace stavel::fuzz
