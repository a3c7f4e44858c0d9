#include "audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>

#include "render_error.h"

namespace stavel::render {

namespace fs = std::filesystem;

const char* sample_format_name(SampleFormat format) {
    switch (format) {
    case SampleFormat::Int16: return "16-bit";
    case SampleFormat::Int24: return "24-bit";
    case SampleFormat::Float32: return "float";
    }
    return "float";
}

// ---- reading ----------------------------------------------------------------------------------

AudioReader::AudioReader(const std::string& path) : path_(path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) throw RenderError("cannot open '" + path + "': no such file");
    if (fs::is_directory(path, ec)) throw RenderError("cannot open '" + path + "': it is a folder");
    SF_INFO info{};
    file_ = sf_open(path.c_str(), SFM_READ, &info);
    if (!file_) throw RenderError("cannot read '" + path + "': " + sf_strerror(nullptr));
    channels_ = uint32_t(std::max(info.channels, 0));
    sample_rate_ = uint32_t(std::max(info.samplerate, 0));
    frames_ = uint64_t(std::max<sf_count_t>(info.frames, 0));
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16: natural_format_ = SampleFormat::Int16; break;
    case SF_FORMAT_PCM_24: natural_format_ = SampleFormat::Int24; break;
    default: natural_format_ = SampleFormat::Float32; break;
    }
    if (frames_ == 0) {
        close();
        throw RenderError("'" + path + "' holds no audio");
    }
    if (channels_ != 1 && channels_ != 2) {
        close();
        throw RenderError("'" + path + "' has " + std::to_string(channels_) +
                          " channels: unsupported channel count (mono or stereo files only)");
    }
}

AudioReader::~AudioReader() { close(); }

void AudioReader::close() {
    if (file_) sf_close(file_);
    file_ = nullptr;
}

uint64_t AudioReader::read(float* interleaved, uint64_t frames) {
    const sf_count_t got = sf_readf_float(file_, interleaved, sf_count_t(frames));
    if (got < 0 || (got == 0 && sf_error(file_) != SF_ERR_NO_ERROR))
        throw RenderError("cannot read '" + path_ + "': " + sf_strerror(file_));
    return uint64_t(got);
}

// ---- writing ----------------------------------------------------------------------------------

namespace {

std::string lower_extension(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

int major_format_for(const std::string& path) {
    const std::string ext = lower_extension(path);
    if (ext == ".wav") return SF_FORMAT_WAV;
    if (ext == ".flac") return SF_FORMAT_FLAC;
    if (ext == ".aif" || ext == ".aiff") return SF_FORMAT_AIFF;
    throw RenderError("cannot write '" + path + "': unknown file type '" + ext +
                      "' (the output must end in .wav, .flac, .aif or .aiff)");
}

int subformat_for(SampleFormat format) {
    switch (format) {
    case SampleFormat::Int16: return SF_FORMAT_PCM_16;
    case SampleFormat::Int24: return SF_FORMAT_PCM_24;
    case SampleFormat::Float32: return SF_FORMAT_FLOAT;
    }
    return SF_FORMAT_FLOAT;
}

} // namespace

void check_output_type(const std::string& path, SampleFormat format) {
    if (major_format_for(path) == SF_FORMAT_FLAC && format == SampleFormat::Float32)
        throw RenderError("cannot write '" + path + "' as float: FLAC holds 16-bit or 24-bit samples (use --format 16 or 24)");
}

fs::path temporary_path_beside(const fs::path& destination) {
    std::random_device random;
    const uint32_t tag = random();
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", tag);
    std::string name = ".";
    name += destination.filename().string();
    name += '.';
    name += hex;
    name += ".partial";
    return destination.parent_path() / name;
}

AudioWriter::AudioWriter(const std::string& path, uint32_t channels, uint32_t sample_rate, SampleFormat format)
    : destination_(path), channels_(channels), integer_(format != SampleFormat::Float32) {
    check_output_type(path, format);
    std::error_code ec;
    if (fs::is_directory(destination_, ec)) throw RenderError("cannot write '" + path + "': it is a folder");
    temporary_ = temporary_path_beside(destination_);
    SF_INFO info{};
    info.channels = int(channels);
    info.samplerate = int(sample_rate);
    info.format = major_format_for(path) | subformat_for(format);
    if (!sf_format_check(&info))
        throw RenderError("cannot write '" + path + "': the file type does not take " + sample_format_name(format) +
                          " samples at " + std::to_string(sample_rate) + " Hz");
    file_ = sf_open(temporary_.string().c_str(), SFM_WRITE, &info);
    if (!file_) throw RenderError("cannot create '" + path + "': " + sf_strerror(nullptr));
    // Beyond full scale, integer formats clip rather than wrap around.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // No PEAK chunk: it carries a time stamp, and the same input and settings should give the
    // same file, byte for byte.
    sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

AudioWriter::~AudioWriter() {
    if (!file_) return;
    sf_close(file_);
    std::error_code ec;
    fs::remove(temporary_, ec);
}

void AudioWriter::write(const float* interleaved, uint64_t frames) {
    if (integer_) {
        const uint64_t n = frames * channels_;
        for (uint64_t i = 0; i < n; ++i) clipped_ += std::fabs(interleaved[i]) > 1.0f ? 1u : 0u;
    }
    if (sf_writef_float(file_, interleaved, sf_count_t(frames)) != sf_count_t(frames))
        throw RenderError("cannot write '" + destination_.string() + "': " + sf_strerror(file_));
}

void AudioWriter::commit() {
    const int closed = sf_close(file_);
    file_ = nullptr;
    std::error_code ec;
    if (closed != 0) {
        fs::remove(temporary_, ec);
        throw RenderError("cannot finish '" + destination_.string() + "': " + sf_error_number(closed));
    }
    fs::rename(temporary_, destination_, ec);
    if (ec) {
        fs::remove(temporary_, ec);
        throw RenderError("cannot put '" + destination_.string() + "' in place: " + ec.message());
    }
}

TextFileWriter::TextFileWriter(const std::string& path) : destination_(path) {
    std::error_code ec;
    if (fs::is_directory(destination_, ec)) throw RenderError("cannot write '" + path + "': it is a folder");
    temporary_ = temporary_path_beside(destination_);
    std::ofstream probe(temporary_, std::ios::binary);
    if (!probe) throw RenderError("cannot create '" + path + "': " + std::error_code(errno, std::generic_category()).message());
}

TextFileWriter::~TextFileWriter() {
    if (!pending_) return;
    std::error_code ec;
    fs::remove(temporary_, ec);
}

void TextFileWriter::commit(const std::string& text) {
    std::error_code ec;
    {
        std::ofstream out(temporary_, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) throw RenderError("cannot write '" + destination_.string() + "'");
    }
    fs::rename(temporary_, destination_, ec);
    if (ec) throw RenderError("cannot put '" + destination_.string() + "' in place: " + ec.message());
    pending_ = false;
}

} // namespace stavel::render
