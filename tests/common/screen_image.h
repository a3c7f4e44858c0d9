#pragma once
// A window's pixels read back by the editor tests (X11 and Windows alike), with the colour checks
// they make and a PNG writer for the screenshots kept as build artifacts.

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace window::test {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Not named "near": windows.h defines near and far as macros.
inline bool close_to(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline std::ostream& operator<<(std::ostream& out, Rgb c) {
    return out << '(' << c.r << ',' << c.g << ',' << c.b << ')';
}

struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb; // rows top to bottom, 3 bytes a pixel

    Rgb at(uint32_t x, uint32_t y) const {
        const std::size_t i = (std::size_t(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    std::size_t count_near(Rgb colour, int tolerance) const {
        std::size_t n = 0;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) n += close_to(at(x, y), colour, tolerance) ? 1 : 0;
        return n;
    }
    // Writes a PNG (creating its folder); false when the file cannot be written.
    bool save_png(const std::string& path) const;
};

struct Size {
    uint32_t width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, Size s) { return out << s.width << 'x' << s.height; }

} // namespace window::test
