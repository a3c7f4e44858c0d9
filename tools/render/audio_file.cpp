/*
 * Reads mono or stereo audio files into interleaved float frames and writes rendered frames back
 * out as WAV, RF64, W64, FLAC or AIFF, with libsndfile doing the coding. The reader does its
 * checking and metadata reading in its constructor, so once one exists only read() is left to
 * call. The writer takes metadata at construction, then audio through write(), then commit(),
 * which closes the sound file, adds what libsndfile could not carry and only then commits the
 * output. Text output uses the same output object without the audio steps. Failures surface as
 * exceptions whose messages name the path.
 */
#include "audio_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <vector>

#include "file_metadata.h"
#include "flac_comment_writer.h"
#include "input_copy.h"
#include "interrupt.h"
#include "render_error.h"
#include "riff_guard.h"

namespace stavel::render {

namespace fs = std::filesystem;

const char* sample_format_name(SampleFormat format) {
    switch (format) {
    case SampleFormat::Int16: return "16-bit";
    case SampleFormat::Int24: return "24-bit";
    case SampleFormat::Int32: return "32-bit";
    case SampleFormat::Float32: return "float";
    }
    return "float";
}

namespace {

std::string in_quotes(const std::string& path) { return "'" + path + "'"; }

// Bytes per frame of uncompressed sample formats; 0 for the others.
uint64_t bytes_per_frame(int format, int channels) {
    // The format word also holds the container type, so the mask leaves only the sample coding. A
    // 24-bit stereo file gives 3 * 2 = 6 bytes per frame.
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return uint64_t(channels);
    case SF_FORMAT_PCM_16: return 2u * uint64_t(channels);
    case SF_FORMAT_PCM_24: return 3u * uint64_t(channels);
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 4u * uint64_t(channels);
    case SF_FORMAT_DOUBLE: return 8u * uint64_t(channels);
    }
    // Zero tells the reader's constructor to skip its announced-length comparison, because coded
    // bytes cannot be divided into frames.
    return 0;
}

// The data length a WAV or AIFF header announces when the file holds less. libsndfile reads what
// is there and notes the header's figure in its log as "data : N (should be M)" (SSND in AIFF).
std::optional<uint64_t> announced_data_bytes(SNDFILE* file) {
    char log[8192] = {};
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
    // The leading newline makes the text match only at the start of a log line, not inside another
    // chunk's entry.
    for (const char* chunk : {"\ndata : ", "\nSSND : "}) {
        const char* at = std::strstr(log, chunk);
        if (!at) continue;
        at += std::strlen(chunk);
        char* end = nullptr;
        const unsigned long long said = std::strtoull(at, &end, 10);
        // The parenthesis appears only when the lengths disagree. "data : 4000 (should be 2400)"
        // returns 4000, while a plain "data : 4000" falls through to the next chunk name.
        if (end && std::strncmp(end, " (should be ", 12) == 0) return said;
    }
    return std::nullopt;
}

} // namespace

// ---- reading ----------------------------------------------------------------------------------

namespace {

// A named file's bytes, for what libsndfile does not read of it; closed as it goes.
struct FileBytes {
    // A failed open leaves fd at -1, which the destructor skips and refuse_endless_lists() accepts
    // as nothing to check. Copying is deleted because two owners would close the same descriptor.
    explicit FileBytes(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~FileBytes() {
        if (fd >= 0) ::close(fd);
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    int fd;
};

} // namespace

AudioReader::AudioReader(const std::string& path, const std::string& name) : path_(name.empty() ? path : name) {
    SF_INFO info{};
    if (path == "-") {
        path_ = "standard input";
        // The input is copied first because a pipe can be read only once, while the list check,
        // libsndfile and the metadata reader all go over the same bytes.
        spool_fd_ = copy_into_unnamed_file(STDIN_FILENO, path_);
        refuse_endless_lists(spool_fd_);
        // SF_FALSE leaves the descriptor ours after sf_close(), so close() has to release it
        // separately.
        file_ = sf_open_fd(spool_fd_, SFM_READ, &info, SF_FALSE);
        if (!file_) {
            // A constructor that throws never gets its destructor run, so whatever is already open
            // must be released by hand before each throw from here on.
            close();
            throw RenderError("cannot read standard input: not audio in a format this tool reads");
        }
    } else {
        std::error_code ec;
        if (!fs::exists(path, ec)) throw RenderError("cannot open " + in_quotes(path_) + ": no such file");
        if (fs::is_directory(path, ec)) throw RenderError("cannot open " + in_quotes(path_) + ": it is a directory");
        if (::access(path.c_str(), R_OK) != 0)
            throw RenderError("cannot open " + in_quotes(path_) + ": permission denied");
        // The temporary lives until the end of this statement, so the descriptor stays open during
        // the check and is closed before libsndfile opens the file by name.
        refuse_endless_lists(FileBytes(path).fd);
        file_ = sf_open(path.c_str(), SFM_READ, &info);
        if (!file_) throw RenderError("cannot read " + in_quotes(path_) + ": not audio in a format this tool reads");
    }
    // Negative values are raised to 0 before the unsigned conversion, which would otherwise turn
    // them into huge counts. Zero frames or zero channels are then refused below.
    channels_ = uint32_t(std::max(info.channels, 0));
    sample_rate_ = uint32_t(std::max(info.samplerate, 0));
    frames_ = uint64_t(std::max<sf_count_t>(info.frames, 0));
    // The narrowest output format that loses nothing for integer sources: 8-bit input maps to
    // 16-bit. Float, double and codings without a fixed integer width map to float.
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16: natural_format_ = SampleFormat::Int16; break;
    case SF_FORMAT_PCM_24: natural_format_ = SampleFormat::Int24; break;
    case SF_FORMAT_PCM_32: natural_format_ = SampleFormat::Int32; break;
    default: natural_format_ = SampleFormat::Float32; break;
    }
    if (frames_ == 0) {
        close();
        throw RenderError(in_quotes(path_) + " holds no audio");
    }
    if (channels_ != 1 && channels_ != 2) {
        close();
        throw RenderError(in_quotes(path_) + " has " + std::to_string(channels_) +
                          " channels: unsupported channel count (mono or stereo files only)");
    }
    // A header that announces more than the file holds. A streaming writer's "unknown length"
    // (0 or all ones) is no damage.
    const uint64_t frame_bytes = bytes_per_frame(info.format, info.channels);
    if (const auto said = announced_data_bytes(file_); said && frame_bytes && *said != 0 && *said < 0xFFFFFFF0ull) {
        // With 16-bit stereo at 4 bytes per frame, a header announcing 4000 bytes means 1000
        // frames; if libsndfile found 600, announced_frames_ becomes 1000. The division drops a
        // partial last frame.
        const uint64_t said_frames = *said / frame_bytes;
        if (said_frames > frames_) announced_frames_ = said_frames;
    }
    if (spool_fd_ >= 0) {
        metadata_ = read_metadata(file_, info.format, spool_fd_, path_);
    } else {
        const FileBytes bytes(path);
        metadata_ = read_metadata(file_, info.format, bytes.fd, path_);
    }
}

AudioReader::~AudioReader() { close(); }

// Must run before libsndfile opens the file, and after path_ is set, since the message uses it.
void AudioReader::refuse_endless_lists(int fd) {
    if (fd < 0 || !has_endless_list_entry(fd)) return;
    close();
    throw RenderError("cannot read " + in_quotes(path_) +
                      ": the file is damaged (an entry of its LIST chunk states a length of gigabytes)");
}

// Can be called repeatedly, since each handle is cleared once released. The sound file goes first
// because it reads through the spool descriptor.
void AudioReader::close() {
    if (file_) sf_close(file_);
    file_ = nullptr;
    if (spool_fd_ >= 0) ::close(spool_fd_);
    spool_fd_ = -1;
}

// The buffer must hold frames times channels floats. A short count is returned as it is, and 0
// means the end of the audio; only a zero count with an error set, or a negative one, throws.
uint64_t AudioReader::read(float* interleaved, uint64_t frames) {
    const sf_count_t got = sf_readf_float(file_, interleaved, sf_count_t(frames));
    if (got < 0 || (got == 0 && sf_error(file_) != SF_ERR_NO_ERROR))
        throw RenderError("cannot read " + in_quotes(path_) + ": the file is damaged");
    return uint64_t(got);
}

// ---- writing ----------------------------------------------------------------------------------

namespace {

std::string lower_extension(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    // Going through unsigned char matters because tolower() is undefined for negative values,
    // which bytes of non-ASCII names can be.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// Standard output under any name is WAV, whether the shell gave it a pipe or a file.
bool is_device_or_stdout(const std::string& path) {
    if (is_standard_output(path)) return true;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

int major_format_for(const std::string& path) {
    const std::string ext = lower_extension(path);
    // WAV as RF64 that falls back to plain WAV when the data fits in 4 GiB.
    if (ext == ".wav" || (ext.empty() && is_device_or_stdout(path))) return SF_FORMAT_RF64;
    if (ext == ".w64") return SF_FORMAT_W64;
    if (ext == ".flac") return SF_FORMAT_FLAC;
    if (ext == ".aif" || ext == ".aiff") return SF_FORMAT_AIFF;
    throw UsageError("cannot write " + in_quotes(path) + ": unknown file type '" + ext +
                     "' (the output must end in .wav, .w64, .flac, .aif or .aiff)");
}

int subformat_for(SampleFormat format) {
    switch (format) {
    case SampleFormat::Int16: return SF_FORMAT_PCM_16;
    case SampleFormat::Int24: return SF_FORMAT_PCM_24;
    case SampleFormat::Int32: return SF_FORMAT_PCM_32;
    case SampleFormat::Float32: return SF_FORMAT_FLOAT;
    }
    return SF_FORMAT_FLOAT;
}

} // namespace

// Needs only the path and format, so it can run before any audio is produced. The FLAC case is
// refused here by name, ahead of the general sf_format_check() in the writer.
void check_output_type(const std::string& path, SampleFormat format) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw RenderError("cannot write " + in_quotes(path) + ": it is a directory");
    if (major_format_for(path) == SF_FORMAT_FLAC && (format == SampleFormat::Float32 || format == SampleFormat::Int32))
        throw UsageError("cannot write " + in_quotes(path) + " as " + sample_format_name(format) +
                         ": FLAC holds 16-bit or 24-bit samples (use --format 16 or 24)");
}

// The type check sits inside the initializer of output_, so an unsuitable path or format throws
// before the output object is constructed.
AudioWriter::AudioWriter(const std::string& path, uint32_t channels, uint32_t sample_rate, SampleFormat format,
                         const OutputRules& rules, const AudioMetadata* metadata, uint64_t expected_frames)
    : output_((check_output_type(path, format), path), rules), channels_(channels),
      integer_(format != SampleFormat::Float32), dithered_(format == SampleFormat::Int16) {
    int major = major_format_for(path);
    // Plain WAV's sizes are 32-bit: the data and a generous allowance for the header's chunks.
    const uint64_t sample_bytes = format == SampleFormat::Int16 ? 2 : format == SampleFormat::Int24 ? 3 : 4;
    const uint64_t header_bytes = (uint64_t(1) << 20) + (metadata ? carried_chunk_bytes(*metadata) : 0);
    // Stereo float takes 8 bytes per frame, so without metadata plain WAV is chosen below
    // 536,739,840 frames, about three hours at 48 kHz. An expected length of 0 means unknown and
    // keeps RF64.
    if (major == SF_FORMAT_RF64 && expected_frames > 0 &&
        expected_frames * channels * sample_bytes + header_bytes < (uint64_t(1) << 32))
        major = SF_FORMAT_WAV;
    SF_INFO info{};
    info.channels = int(channels);
    info.samplerate = int(sample_rate);
    info.format = major | subformat_for(format);
    if (!sf_format_check(&info))
        throw UsageError("cannot write " + in_quotes(path) + ": the file type does not take " +
                         sample_format_name(format) + " samples at " + std::to_string(sample_rate) + " Hz");
    errno = 0;
    // The descriptor stays with output_, because finish() still writes through it after
    // sf_close().
    file_ = sf_open_fd(output_.descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (!file_) {
        // libsndfile says only that it failed; the system's error says why (a full disk).
        const int error = errno;
        throw RenderError("cannot create " + in_quotes(path) + ": " +
                          (error ? output_.failure_reason(error) : std::string("the audio file could not be started")));
    }
    if (major == SF_FORMAT_RF64) sf_command(file_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    // Beyond full scale, integer formats clip rather than wrap around.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // No PEAK chunk: it carries a time stamp, and the same input and settings should give the
    // same file, byte for byte.
    sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    if (!metadata) return;
    // Metadata goes in before the first audio frame. What has to wait for the closed file is kept
    // for finish(), together with the list of what was dropped.
    MetadataWrite written = write_metadata(file_, major, *metadata);
    source_ = metadata->source;
    dropped_ = std::move(written.dropped);
    chunks_to_append_ = std::move(written.chunks_to_append);
    comments_to_add_ = std::move(written.comments_to_add);
    comments_named_ = std::move(written.comments_named);
}

// Closes the handle without finishing or committing, so a writer abandoned after an error appends
// nothing. After finish() the handle is null and is not closed twice.
AudioWriter::~AudioWriter() {
    if (file_) sf_close(file_);
}

void AudioWriter::write(const float* interleaved, uint64_t frames) {
    const uint64_t n = frames * channels_;
    float peak = peak_;
    uint64_t clipped = 0;
    for (uint64_t i = 0; i < n; ++i) {
        const float a = std::fabs(interleaved[i]);
        peak = std::max(peak, a);
        clipped += a > 1.0f ? 1u : 0u;
    }
    peak_ = peak;
    // Float output keeps values beyond full scale, so only integer formats count them. Samples are
    // counted, not frames: a stereo frame of 1.2 and -1.3 adds two, and exactly 1.0 adds none.
    if (integer_) clipped_ += clipped;
    errno = 0;
    if (write_samples(interleaved, frames) != sf_count_t(frames)) {
        const int error = errno;
        throw RenderError("cannot write " + in_quotes(output_.destination()) + ": " +
                          (error ? output_.failure_reason(error) : std::string("the audio file could not be written")));
    }
}

int64_t AudioWriter::write_samples(const float* interleaved, uint64_t frames) {
    if (!dithered_) return sf_writef_float(file_, interleaved, sf_count_t(frames));
    // Sized in samples, so 1024 stereo frames need 2048 entries; the buffer is a member so that
    // later blocks can reuse its memory.
    dithered_samples_.resize(std::size_t(frames * channels_));
    dither_.to_int16(interleaved, dithered_samples_.data(), dithered_samples_.size());
    return sf_writef_short(file_, dithered_samples_.data(), sf_count_t(frames));
}

void AudioWriter::finish() {
    if (!file_) return;
    const int closed = sf_close(file_);
    // Cleared before the error check, so neither the destructor nor a second finish() touches the
    // closed handle.
    file_ = nullptr;
    if (closed != 0)
        throw RenderError("cannot finish " + in_quotes(output_.destination()) + ": " + output_.failure_reason(errno));
    // Appending waits until sf_close() has written the final header. A refused append is not
    // fatal: its chunks join dropped_, and one note at the end covers everything lost.
    if (!chunks_to_append_.empty() && !append_chunks(output_.descriptor(), chunks_to_append_, output_.destination()))
        for (const FileChunk& chunk : chunks_to_append_) dropped_.push_back(chunk_description(chunk));
    if (!comments_to_add_.empty() && !add_flac_comments(output_.descriptor(), comments_to_add_, output_.destination()))
        dropped_.push_back(comments_named_);
    if (!dropped_.empty()) output_.add_note(dropped_metadata_note(source_, output_.destination(), dropped_));
}

void AudioWriter::commit() {
    // Has no effect if finish() was already called. If it throws, the output is not committed.
    finish();
    output_.commit();
}

TextFileWriter::TextFileWriter(const std::string& path, const OutputRules& rules) : output_(path, rules) {}

void TextFileWriter::write(const std::string& text) {
    // Text goes straight to the descriptor with no buffer here, so successive calls follow one
    // another in the file.
    write_all(output_.descriptor(), text.data(), text.size(), output_.destination());
}

void TextFileWriter::commit() { output_.commit(); }

} // namespace stavel::render
