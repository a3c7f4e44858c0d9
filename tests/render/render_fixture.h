#pragma once
// Generated clips and helpers for the renderer's tests: plucked harmonic notes at chosen levels,
// written and read back through the renderer's own libsndfile layer, and a scratch folder per test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "audio_file.h"

namespace stavel::test {

namespace fs = std::filesystem;

// One note of a generated clip: a fundamental with decaying overtones.
struct ClipNote {
    double start_s;
    double length_s;
    double hz;
    double level_db; // peak amplitude of the note, dB below full scale
};

struct Clip {
    uint32_t sample_rate = 48000;
    uint32_t channels = 2;
    std::vector<float> interleaved;
    uint64_t frames() const { return interleaved.size() / channels; }
    float at(uint64_t frame, uint32_t channel) const { return interleaved[frame * channels + channel]; }
};

inline Clip make_clip(const std::vector<ClipNote>& notes, double seconds, uint32_t sample_rate, uint32_t channels) {
    Clip clip;
    clip.sample_rate = sample_rate;
    clip.channels = channels;
    const auto frames = uint64_t(seconds * sample_rate);
    clip.interleaved.assign(frames * channels, 0.0f);
    const double pi = 3.14159265358979323846;
    for (const ClipNote& n : notes) {
        const auto start = uint64_t(n.start_s * sample_rate);
        const auto length = uint64_t(n.length_s * sample_rate);
        const double peak = std::pow(10.0, n.level_db / 20.0);
        const auto attack = uint64_t(0.003 * sample_rate), release = uint64_t(0.010 * sample_rate);
        for (uint64_t i = 0; i < length && start + i < frames; ++i) {
            const double t = double(i) / double(sample_rate);
            double x = 0.0;
            for (int k = 1; k <= 6; ++k) x += std::sin(2.0 * pi * n.hz * k * t) * std::exp(-t * (1.5 + 1.2 * k)) / k;
            const double edge = i < attack ? double(i) / double(attack)
                                           : (i + release > length ? double(length - i) / double(release) : 1.0);
            const double sample = 0.6 * peak * x * edge;
            for (uint32_t c = 0; c < channels; ++c)
                clip.interleaved[(start + i) * channels + c] += float(c == 0 ? sample : 0.8 * sample); // a wider right
        }
    }
    return clip;
}

// Steady levels changing from note to note: a bass line with switch-ups.
inline std::vector<ClipNote> switch_up_notes(double beat_s, int count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> level(-32.0, -6.0);
    const double keys_hz[] = {41.2, 55.0, 61.7, 73.4, 82.4, 98.0, 110.0};
    std::vector<ClipNote> notes;
    for (int i = 0; i < count; ++i) notes.push_back({0.25 + i * beat_s, beat_s * 0.9, keys_hz[i % 7], level(rng)});
    return notes;
}

inline void write_clip(const std::string& path, const Clip& clip,
                       stavel::render::SampleFormat format = stavel::render::SampleFormat::Float32) {
    stavel::render::AudioWriter writer(path, clip.channels, clip.sample_rate, format);
    writer.write(clip.interleaved.data(), clip.frames());
    writer.commit();
}

inline Clip read_clip(const std::string& path) {
    stavel::render::AudioReader reader(path);
    Clip clip;
    clip.sample_rate = reader.sample_rate();
    clip.channels = reader.channels();
    clip.interleaved.assign(reader.frames() * reader.channels(), 0.0f);
    reader.read(clip.interleaved.data(), reader.frames());
    return clip;
}

inline std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A fresh folder for one test, removed afterwards.
class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        std::replace(name.begin(), name.end(), '/', '_'); // parameterised tests carry slashes
        // The process id keeps test runs of several build trees on one machine apart.
        folder_ = fs::temp_directory_path() / ("stavel-render-tests-" + std::to_string(::getpid())) / name;
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        if (HasFailure()) return; // kept for a look
        fs::remove_all(folder_);
        std::error_code ec;
        fs::remove(folder_.parent_path(), ec); // the process's folder, once empty
    }
    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    // Every file in the folder, for checks that nothing was left behind.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder_)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path folder_;
};

} // namespace stavel::test
