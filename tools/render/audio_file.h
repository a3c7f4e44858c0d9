#pragma once
// Audio files through libsndfile: a reader for any format it knows, and a writer for WAV, FLAC
// and AIFF that writes to a temporary file beside the destination and puts it in place only on
// commit, so an error never leaves a partial output file behind.

#include <cstdint>
#include <filesystem>
#include <string>

typedef struct sf_private_tag SNDFILE; // as libsndfile declares it

namespace stavel::render {

enum class SampleFormat { Int16, Int24, Float32 };

const char* sample_format_name(SampleFormat format); // "16-bit", "24-bit", "float"

class AudioReader {
public:
    // Throws RenderError for a missing or unreadable file, one with no frames, or one that is
    // neither mono nor stereo.
    explicit AudioReader(const std::string& path);
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    uint32_t channels() const { return channels_; }
    uint32_t sample_rate() const { return sample_rate_; }
    uint64_t frames() const { return frames_; }
    // The file's own sample format when it is one the writer offers, else float.
    SampleFormat natural_format() const { return natural_format_; }

    // Reads up to `frames` interleaved frames; returns how many were read (fewer only at the end).
    uint64_t read(float* interleaved, uint64_t frames);
    void close();

private:
    std::string path_;
    SNDFILE* file_ = nullptr;
    uint32_t channels_ = 0, sample_rate_ = 0;
    uint64_t frames_ = 0;
    SampleFormat natural_format_ = SampleFormat::Float32;
};

// Throws RenderError for an extension other than .wav, .flac, .aif, .aiff, or float in FLAC.
void check_output_type(const std::string& path, SampleFormat format);

class AudioWriter {
public:
    AudioWriter(const std::string& path, uint32_t channels, uint32_t sample_rate, SampleFormat format);
    ~AudioWriter(); // without commit: the temporary file is removed
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    void write(const float* interleaved, uint64_t frames);
    void commit(); // closes the file and renames it to the destination
    // Samples beyond full scale, clipped on the way to an integer format.
    uint64_t clipped_samples() const { return clipped_; }

private:
    std::filesystem::path destination_, temporary_;
    SNDFILE* file_ = nullptr;
    uint32_t channels_;
    bool integer_;
    uint64_t clipped_ = 0;
};

// A temporary path beside `destination`, for writers that rename into place on success.
std::filesystem::path temporary_path_beside(const std::filesystem::path& destination);

// A text output (report, chart) that is created as a temporary file beside its destination as
// soon as it is constructed (so a bad folder shows up before any audio is rendered) and renamed
// into place on commit; without commit the temporary file is removed.
class TextFileWriter {
public:
    explicit TextFileWriter(const std::string& path); // throws RenderError
    ~TextFileWriter();
    TextFileWriter(const TextFileWriter&) = delete;
    TextFileWriter& operator=(const TextFileWriter&) = delete;

    void commit(const std::string& text);

private:
    std::filesystem::path destination_, temporary_;
    bool pending_ = true;
};

} // namespace stavel::render
