/*
 * Carries what an audio file holds besides its samples from an input to an output that may be of
 * another type. Reading gathers it twice over where it can: as fields libsndfile understands and
 * as raw chunks, plus the FLAC comments it passes over. Writing prefers raw chunks when both files
 * share a chunk family and otherwise sets the fields the output type holds. Chunks and FLAC
 * comments are only handed back, to be added once libsndfile has finished the file, along with the
 * names of everything lost.
 */
#include "file_metadata.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "flac_tags.h"

namespace stavel::render {

namespace {

// The tags of a FLAC file libsndfile does not read, by name and whole.
void read_unread_flac_tags(int fd, AudioMetadata& m) {
    for (std::string& comment : flac_comments(fd)) {
        std::string name = comment_name(comment);
        if (is_string_tag(name)) continue;
        // Each name is listed once for messages, but every comment is kept: two comments of one
        // name give one entry here and two in unread_comments.
        if (std::find(m.unread_tags.begin(), m.unread_tags.end(), name) == m.unread_tags.end())
            m.unread_tags.push_back(std::move(name));
        m.unread_comments.push_back(std::move(comment));
    }
}

std::string string_name(int id) {
    // Indexed by distance from SF_STR_FIRST. libsndfile's ids jump from 9 (track number) to 16
    // (genre), hence the six empty places, which fall back to "text" like any id out of range.
    static constexpr std::array<const char*, 16> names = {
        "title",        "copyright", "software", "artist", "comment", "date", "album", "license",
        "track number", "",          "",         "",       "",        "",     "",      "genre"};
    const int at = id - SF_STR_FIRST;
    return at >= 0 && at < int(names.size()) && *names[std::size_t(at)] ? names[std::size_t(at)] : "text";
}

// What libsndfile 1.2 writes of its own fields into each file type, as read back: a field set on
// a type that does not hold it is accepted and then left out without a word.
struct TypeHolds {
    std::vector<int> strings;
    bool broadcast = false, cues = false, instrument = false;
};

// The mask strips the sample encoding and byte order from the format. Flags not named in a return
// stay false, so RF64 takes the broadcast extension but neither cues nor instrument, and a type
// not listed takes nothing.
TypeHolds holds(int major) {
    constexpr int title = SF_STR_TITLE, copyright = SF_STR_COPYRIGHT, software = SF_STR_SOFTWARE,
                  artist = SF_STR_ARTIST, comment = SF_STR_COMMENT, date = SF_STR_DATE, album = SF_STR_ALBUM,
                  license = SF_STR_LICENSE, track = SF_STR_TRACKNUMBER, genre = SF_STR_GENRE;
    switch (major & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
        return {{title, copyright, software, artist, comment, date, album, track, genre}, true, true, true};
    case SF_FORMAT_RF64: return {{title, copyright, software, artist, comment, date, album, track, genre}, true};
    case SF_FORMAT_AIFF: return {{title, copyright, software, artist, comment}};
    case SF_FORMAT_FLAC: return {{title, copyright, software, artist, comment, date, album, license, track, genre}};
    }
    return {};
}

bool has(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// What the file's own fields already stand for (text strings, cue points, instrument).
enum class Field { None, Strings, Cues, Instrument };

// None means that no field repeats the chunk's content, so if the chunk is not carried, its loss
// has to be reported under its own name.
Field field_of(const FileChunk& chunk) {
    if (list_form(chunk) == "INFO") return Field::Strings;
    if (chunk.id == "cue " || chunk.id == "MARK") return Field::Cues;
    if (chunk.id == "smpl" || chunk.id == "INST") return Field::Instrument;
    return Field::None;
}

// Flags are only ever turned on, so one carried chunk is enough to keep the matching field from
// being written a second time.
struct Covered {
    bool strings = false, cues = false, instrument = false;
    void add(Field f) {
        strings = strings || f == Field::Strings;
        cues = cues || f == Field::Cues;
        instrument = instrument || f == Field::Instrument;
    }
};

// Chunks for an output of their own family, as they were; returns the fields they cover.
Covered carry_chunks(int major, const AudioMetadata& m, MetadataWrite& write) {
    Covered covered;
    // Two types without chunks would compare equal, so None is ruled out first.
    const bool same_family = chunk_family(major) != ChunkFamily::None && chunk_family(major) == m.chunks.family;
    for (const FileChunk& chunk : m.chunks.chunks) {
        const Field field = field_of(chunk);
        if (same_family && is_carried_kind(chunk)) {
            write.chunks_to_append.push_back(chunk);
            covered.add(field);
            continue;
        }
        // A chunk whose content was also read as a field is not reported here, or the loss would
        // be named twice. From WAV to FLAC, a "cue " chunk read into m.cues is passed over and
        // write_metadata then reports "cue points", while a LIST adtl has no field and is reported
        // at once.
        const bool field_read = (field == Field::Strings && !m.strings.empty()) || (field == Field::Cues && m.cues) ||
                                (field == Field::Instrument && m.instrument);
        if (!field_read) write.dropped.push_back(chunk_description(chunk)); // else the field's own fate tells
    }
    return covered;
}

} // namespace

std::shared_ptr<AudioMetadata> read_metadata(SNDFILE* file, int format, int fd, const std::string& source) {
    auto m = std::make_shared<AudioMetadata>();
    m->source = source;
    for (int id = SF_STR_FIRST; id <= SF_STR_LAST; ++id)
        if (const char* text = sf_get_string(file, id)) m->strings.emplace_back(id, text);
    SF_BROADCAST_INFO bext{};
    if (sf_command(file, SFC_GET_BROADCAST_INFO, &bext, sizeof bext) == SF_TRUE) m->broadcast = bext;
    uint32_t cue_count = 0;
    if (sf_command(file, SFC_GET_CUE_COUNT, &cue_count, sizeof cue_count) && cue_count > 0) {
        auto cues = std::make_unique<SF_CUES>();
        if (sf_command(file, SFC_GET_CUE, cues.get(), sizeof(SF_CUES)) == SF_TRUE) m->cues = std::move(cues);
    }
    SF_INSTRUMENT instrument{};
    if (sf_command(file, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE) m->instrument = instrument;
    struct stat st {};
    // Without a usable descriptor the size is 0, which leaves read_chunks room for empty chunks
    // only: those with data are then listed as cut short.
    const uint64_t file_bytes = fd >= 0 && ::fstat(fd, &st) == 0 ? uint64_t(st.st_size) : 0;
    m->chunks = read_chunks(file, format, file_bytes);
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC && fd >= 0) read_unread_flac_tags(fd, *m);
    return m;
}

// An upper figure for each chunk, since the padding byte is counted even when the length is even:
// 5 bytes of data count as 14, which is exact, and 6 bytes as 15, though they take 14. Chunks that
// will not be carried are counted too.
uint64_t carried_chunk_bytes(const AudioMetadata& m) {
    uint64_t bytes = 0;
    for (const FileChunk& chunk : m.chunks.chunks) bytes += 8 + chunk.data.size() + 1; // id, size, padding
    return bytes;
}

// Call this before any audio is written, since libsndfile refuses a new broadcast extension after
// that. The chunks go first because they decide which fields may still be set: a field set beside
// its carried chunk would be in the file twice.
MetadataWrite write_metadata(SNDFILE* file, int major, const AudioMetadata& m) {
    MetadataWrite write;
    std::vector<std::string>& dropped = write.dropped;
    const Covered covered = carry_chunks(major, m, write);
    const TypeHolds type = holds(major);
    if (!covered.strings)
        for (const auto& [id, text] : m.strings) {
            // Decided string by string: a FLAC's title goes into a WAV, while its license is
            // reported as "the license text".
            if (has(type.strings, id)) sf_set_string(file, id, text.c_str());
            else dropped.push_back("the " + string_name(id) + " text");
        }
    // No carried chunk can cover this one, as read_chunks skips "bext" as structure, so even from
    // WAV to WAV it travels as a field. The copy is there because sf_command takes a pointer to
    // non-const data.
    if (m.broadcast) {
        SF_BROADCAST_INFO bext = *m.broadcast;
        if (!type.broadcast || sf_command(file, SFC_SET_BROADCAST_INFO, &bext, sizeof bext) != SF_TRUE)
            dropped.push_back("the broadcast extension (bext)");
    }
    if (m.cues && !covered.cues) {
        if (type.cues) sf_command(file, SFC_SET_CUE, m.cues.get(), sizeof(SF_CUES));
        else dropped.push_back("cue points");
    }
    if (m.instrument && !covered.instrument) {
        SF_INSTRUMENT instrument = *m.instrument;
        if (type.instrument) sf_command(file, SFC_SET_INSTRUMENT, &instrument, sizeof instrument);
        else dropped.push_back("sampler loops and root note");
    }
    // Damaged chunks are reported whatever the output type, as they are not carried even within
    // their own family.
    dropped.insert(dropped.end(), m.chunks.damaged.begin(), m.chunks.damaged.end());
    if (!m.unread_tags.empty()) {
        std::string tags;
        for (const std::string& t : m.unread_tags) tags += (tags.empty() ? "" : ", ") + t;
        // Only a FLAC output holds them; libsndfile writes its own comments, these go in after.
        if ((major & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) {
            write.comments_to_add = m.unread_comments;
            write.comments_named = "FLAC tags " + tags;
        } else {
            dropped.push_back("FLAC tags " + tags);
        }
    }
    return write;
}

// Expects at least one entry in dropped: with none, the sentence would still announce a loss.
// Entries are joined with semicolons because one may itself hold commas, as a list of FLAC tags
// does.
std::string dropped_metadata_note(const std::string& source, const std::string& destination,
                                  const std::vector<std::string>& dropped) {
    std::string what;
    for (const std::string& d : dropped) what += (what.empty() ? "" : "; ") + d;
    return "'" + destination + "' does not carry all that '" + source + "' holds besides its audio: " + what +
           " (dropped)";
}

} // namespace stavel::render
