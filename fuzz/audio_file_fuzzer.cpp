// The renderer's audio-file front end under libFuzzer: any bytes given as an input file are
// either refused with RenderError or read as mono or stereo audio of the length the reader
// announced, with the metadata it found (strings, cue points, RIFF and AIFF chunks, FLAC tags).
// When the first byte is odd, the audio and metadata are also written again, as WAV or (for an
// AIFF input) AIFF, or as FLAC when the byte's second bit is set, and the output must read back
// as the same length of audio.

#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audio_file.h"
#include "file_metadata.h"
#include "fuzz_check.h"
#include "render_error.h"

namespace {

using stavel::render::AudioReader;
using stavel::render::AudioWriter;
using stavel::render::SampleFormat;

// The bytes as a file only this process sees; closed on destruction.
struct MemoryFile {
    explicit MemoryFile(const uint8_t* data, std::size_t size) : fd(::memfd_create("audio", MFD_CLOEXEC)) {
        FUZZ_CHECK(fd >= 0);
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size);
            FUZZ_CHECK(n > 0);
            data += n;
            size -= std::size_t(n);
        }
    }
    ~MemoryFile() { ::close(fd); }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd); }
    int fd;
};

std::vector<float> read_all(AudioReader& reader) {
    std::vector<float> samples;
    std::vector<float> chunk(1024 * reader.channels());
    for (;;) {
        const uint64_t got = reader.read(chunk.data(), 1024);
        FUZZ_CHECK(got <= 1024);
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + long(got * reader.channels()));
        if (got < 1024) break;
    }
    FUZZ_CHECK(samples.size() / reader.channels() <= reader.frames());
    return samples;
}

// A folder of this process's own for the outputs' hidden temporaries (never committed).
const std::string& scratch_folder() {
    static const std::string folder = [] {
        std::string name = "/tmp/stavel-audio-fuzz-XXXXXX";
        FUZZ_CHECK(::mkdtemp(name.data()) != nullptr);
        return name;
    }();
    return folder;
}

// Whether the unfinished output on `fd` reads as audio of that many frames, its chunks and all.
bool reads_back(int fd, uint64_t frames) {
    try {
        AudioReader again("/proc/self/fd/" + std::to_string(fd), "output");
        return again.frames() == frames;
    } catch (const stavel::render::RenderError&) { return false; }
}

// Writes the input again, in a type of its own family (its chunks carried) or as FLAC (its FLAC
// tags carried), and reads the unfinished output back: whatever the input's chunks hold, the output must stay readable audio
// of the same length. (That well-formed chunks come back byte for byte, the tests show.)
void write_again(AudioReader& reader, const std::vector<float>& samples, bool flac) {
    const auto& metadata = reader.metadata();
    const bool aiff = metadata.chunks.family == stavel::render::ChunkFamily::Aiff;
    const uint64_t frames = samples.size() / reader.channels();
    const char* name = flac ? "/out.flac" : aiff ? "/out.aiff" : "/out.wav";
    AudioWriter writer(scratch_folder() + name, reader.channels(), reader.sample_rate(), SampleFormat::Int16, {},
                       &metadata, frames);
    writer.write(samples.data(), frames);
    writer.finish();
    FUZZ_CHECK(reads_back(writer.output().descriptor(), frames));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool write = data[0] & 1, as_flac = data[0] & 2;
    const MemoryFile file(data + 1, size - 1);
    try {
        AudioReader reader(file.path(), "input");
        FUZZ_CHECK(reader.channels() == 1 || reader.channels() == 2);
        FUZZ_CHECK(reader.frames() > 0);
        if (reader.frames() > (uint64_t(1) << 22)) return 0; // a header's claim, not worth reading here
        const std::vector<float> samples = read_all(reader);
        if (write && !samples.empty() && reader.sample_rate() > 0) write_again(reader, samples, as_flac);
    } catch (const stavel::render::RenderError&) {}
    return 0;
}
