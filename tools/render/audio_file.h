#pragma once
// Audio files through libsndfile: a reader for any format it knows (or standard input, "-"), and
// a writer for WAV (RF64 past 4 GiB), W64, FLAC and AIFF on an OutputFile, so an error never
// leaves a partial output behind and an existing file is replaced only by the finished one.
// The reader hands its metadata (text strings, the broadcast time reference, cue points) to the
// writer, which keeps what the output type can hold.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "file_chunks.h"
#include "output_file.h"
#include "tpdf_dither.h"

typedef struct sf_private_tag SNDFILE; // as libsndfile declares it

namespace stavel::render {

enum class SampleFormat { Int16, Int24, Int32, Float32 };

const char* sample_format_name(SampleFormat format); // "16-bit", "24-bit", "32-bit", "float"

// Text strings, broadcast extension and cue points as libsndfile reads them.
struct AudioMetadata;

class AudioReader {
public:
    // Throws RenderError for a missing or unreadable file, one with no frames, or one that is
    // neither mono nor stereo. "-" reads standard input (held in an unnamed temporary file, as the
    // reader needs to seek). `name`, when given, stands for the file in messages.
    explicit AudioReader(const std::string& path, const std::string& name = "");
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    uint32_t channels() const { return channels_; }
    uint32_t sample_rate() const { return sample_rate_; }
    uint64_t frames() const { return frames_; }
    // Frames the file's header announces when it is more than the file holds (a cut or damaged
    // file); reads then stop at frames().
    std::optional<uint64_t> announced_frames() const { return announced_frames_; }
    const AudioMetadata& metadata() const { return *metadata_; }
    // The file's own sample format when it is one the writer offers, else float.
    SampleFormat natural_format() const { return natural_format_; }

    // Reads up to `frames` interleaved frames; returns how many were read (fewer only at the end).
    // Any thread, one at a time.
    uint64_t read(float* interleaved, uint64_t frames);
    void close();

private:
    void refuse_endless_lists(int fd); // throws RenderError, what libsndfile would never finish reading

    std::string path_;
    SNDFILE* file_ = nullptr;
    int spool_fd_ = -1; // standard input's copy
    uint32_t channels_ = 0, sample_rate_ = 0;
    uint64_t frames_ = 0;
    std::optional<uint64_t> announced_frames_;
    SampleFormat natural_format_ = SampleFormat::Float32;
    std::shared_ptr<AudioMetadata> metadata_;
};

// Throws UsageError for an extension other than .wav, .w64, .flac, .aif, .aiff (or none, for "-"
// and devices: WAV), or float or 32-bit in FLAC.
void check_output_type(const std::string& path, SampleFormat format);

class AudioWriter {
public:
    // `metadata`: copied into the file where its type holds it (null: none). `expected_frames`:
    // the length to come, when known, so that a .wav that fits in 4 GiB is plain WAV from the
    // start (with all its chunks) and only a longer one RF64; 0: RF64 that falls back to WAV.
    AudioWriter(const std::string& path, uint32_t channels, uint32_t sample_rate, SampleFormat format,
                const OutputRules& rules = {}, const AudioMetadata* metadata = nullptr, uint64_t expected_frames = 0);
    ~AudioWriter(); // without commit: nothing is left behind
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    // Any thread, one at a time. 16-bit output is TPDF-dithered.
    void write(const float* interleaved, uint64_t frames);
    // Finishes the file (headers, the input's chunks) but leaves it hidden; commit() then puts it
    // in place. What the file's type could not hold of the input's metadata is then named, once,
    // in output().notes().
    void finish();
    void commit();
    bool direct() const { return output_.direct(); }
    // For put_in_place, after finish().
    OutputFile& output() { return output_; }
    // Samples beyond full scale, clipped on the way to an integer format, and the largest
    // magnitude written (before clipping).
    uint64_t clipped_samples() const { return clipped_; }
    float peak() const { return peak_; }

private:
    int64_t write_samples(const float* interleaved, uint64_t frames); // frames written

    OutputFile output_;
    SNDFILE* file_ = nullptr;
    uint32_t channels_;
    bool integer_;
    bool dithered_; // 16-bit: dithered here, written as 16-bit samples
    TpdfDither dither_;
    std::vector<int16_t> dithered_samples_;
    std::string source_;                       // the input the metadata came from
    std::vector<FileChunk> chunks_to_append_;  // its chunks, after the audio
    std::vector<std::string> comments_to_add_; // its FLAC tags libsndfile does not write
    std::string comments_named_;
    std::vector<std::string> dropped_; // what of it the file cannot hold
    uint64_t clipped_ = 0;
    float peak_ = 0.0f;
};

// A text output (report, chart): its OutputFile is opened on construction (so a bad folder shows
// up before any audio is rendered); commit writes the text and puts it in place.
class TextFileWriter {
public:
    explicit TextFileWriter(const std::string& path, const OutputRules& rules = {}); // throws RenderError
    TextFileWriter(const TextFileWriter&) = delete;
    TextFileWriter& operator=(const TextFileWriter&) = delete;

    void write(const std::string& text); // the content, still hidden
    void commit();
    bool direct() const { return output_.direct(); }
    OutputFile& output() { return output_; } // for put_in_place

private:
    OutputFile output_;
};

} // namespace stavel::render
