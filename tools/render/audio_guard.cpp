/*
 * Looks at what an output would overwrite, then at what it is called. The content test needs an
 * existing regular file and compares its first bytes before the slower try with libsndfile; the
 * name test uses the extension alone, so it also stops files that do not exist yet. Either hit
 * becomes a UsageError built from the option's role.
 */
#include "audio_guard.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "render_error.h"

namespace stavel::render {

namespace {

bool starts_with_audio_header(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[12] = {};
    in.read(head, sizeof head);
    // A short or unreadable file leaves fewer than 12 bytes here. The size checks must come before
    // at(), as compare() throws when the offset lies past the end.
    const std::string bytes(head, std::size_t(in.gcount()));
    const auto at = [&](std::size_t offset, const char* tag) {
        return bytes.compare(offset, std::strlen(tag), tag) == 0;
    };
    if (bytes.size() >= 12 && at(0, "RIFF") && at(8, "WAVE")) return true;
    if (bytes.size() >= 12 && at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC"))) return true;
    for (const char* tag : {"RF64", "BW64", "riff", "fLaC", "OggS", ".snd", "caff", "ID3"})
        if (bytes.size() >= std::strlen(tag) && at(0, tag)) return true;
    return false;
}

bool opens_as_audio(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return false;
    sf_close(file);
    return true;
}

bool has_audio_extension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    // tolower() is undefined for negative values, which a plain char can hold, hence the unsigned
    // char.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* audio : {".wav", ".wave", ".bwf", ".rf64", ".w64", ".flac", ".aif", ".aiff", ".aifc", ".ogg",
                              ".oga", ".opus", ".mp3", ".caf", ".au", ".snd", ".m4a", ".wv"})
        if (ext == audio) return true;
    return false;
}

std::string what_is_written(const std::string& role) {
    if (role == "--chart") return "the chart";
    if (role == "--write-midi") return "the MIDI file";
    if (role == "--report-csv" || role == "--report-json") return "the report";
    return "it";
}

} // namespace

bool holds_audio(const std::string& path) {
    struct stat st;
    // stat() follows symlinks, so a link to a recording counts as one. Devices and FIFOs stop
    // here, before an open that could block or consume data.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return starts_with_audio_header(path) || opens_as_audio(path);
}

void refuse_audio_as_other_output(const std::vector<NamedPath>& outputs) {
    for (const NamedPath& out : outputs) {
        // Standard output has no file to lose and no extension to judge.
        if (out.role == "the output" || out.path == "-") continue;
        const std::string thing = what_is_written(out.role);
        const std::string slip =
            "; did you forget " + thing + (thing == "the MIDI file" ? "'s name?" : "'s file name?");
        if (holds_audio(out.path))
            throw UsageError(out.role + " " + out.path + ": " + out.path + " is an audio file" + slip);
        if (has_audio_extension(out.path))
            throw UsageError(out.role + " " + out.path + ": " + thing + " would be written under an audio file's name" +
                             slip);
    }
}

} // namespace stavel::render
