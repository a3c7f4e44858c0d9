// What a file carries besides its audio reaches the levelled file, or the run says what it could
// not carry: RIFF chunks (iXML, cue labels, sampler loops, tempo) as they were, FLAC tags beyond
// the few libsndfile reads, and the fields a target type cannot hold.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "flac_tags.h"
#include "render_error.h"
#include "render_fixture.h"
#include "render_job.h"

namespace stavel::test {
namespace {

using Bytes = std::vector<unsigned char>;
using stavel::render::RenderOptions;
using stavel::render::RenderResult;

void put_le32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((unsigned char)(v >> (8 * i)));
}

Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes riff_chunk(const std::string& id, const Bytes& data) {
    Bytes c = text_bytes(id);
    put_le32(c, uint32_t(data.size()));
    c.insert(c.end(), data.begin(), data.end());
    if (data.size() % 2) c.push_back(0);
    return c;
}

Bytes cat(std::initializer_list<Bytes> pieces) {
    Bytes all;
    for (const Bytes& p : pieces) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A mono 16-bit WAV of a plucked note, with the chunks a recorder, a sampler and a DAW leave.
struct TaggedWav {
    Bytes ixml = text_bytes("<?xml version=\"1.0\"?><BWFXML><SCENE>12</SCENE><TAKE>3</TAKE></BWFXML>");
    Bytes smpl, acid, labels, unknown = text_bytes("odd"); // an unknown chunk of odd length
    uint64_t frames = 48000;

    Bytes bytes() {
        Bytes fmt;
        for (uint32_t v : {0x00010001u, 48000u, 96000u, 0x00100002u}) put_le32(fmt, v);
        const Clip clip = make_clip({{0.1, 0.8, 55.0, -12.0}}, 1.0, 48000, 1);
        Bytes data;
        for (float x : clip.interleaved) {
            const auto s = int16_t(std::lrint(x * 32767.0f));
            data.push_back((unsigned char)(s & 0xff));
            data.push_back((unsigned char)((s >> 8) & 0xff));
        }
        for (uint32_t v : {0u, 0u, 20833u, 33u, 0u, 0u, 0u, 1u, 0u, 7u, 0u, 1000u, 40000u, 0u, 0u}) put_le32(smpl, v);
        for (uint32_t v : {1u, 0x00000021u, 0u, 4u, 0x00040004u, 0x42f00000u}) put_le32(acid, v); // 120 BPM
        Bytes cue;
        put_le32(cue, 2);
        for (uint32_t id : {1u, 2u}) {
            const uint32_t at = id == 1 ? 4800u : 24000u;
            put_le32(cue, id), put_le32(cue, at), cue.insert(cue.end(), {'d', 'a', 't', 'a'});
            put_le32(cue, 0), put_le32(cue, 0), put_le32(cue, at);
        }
        Bytes verse, chorus;
        put_le32(verse, 1), put_le32(chorus, 2);
        for (char c : std::string("Verse")) verse.push_back((unsigned char)c);
        for (char c : std::string("Chorus")) chorus.push_back((unsigned char)c);
        verse.push_back(0), chorus.push_back(0);
        labels = cat({text_bytes("adtl"), riff_chunk("labl", verse), riff_chunk("labl", chorus)});
        const Bytes info = cat({text_bytes("INFO"), riff_chunk("INAM", text_bytes(std::string("Bass take 3\0", 12)))});
        const Bytes body =
            cat({text_bytes("WAVE"), riff_chunk("fmt ", fmt), riff_chunk("LIST", info), riff_chunk("iXML", ixml),
                 riff_chunk("smpl", smpl), riff_chunk("acid", acid), riff_chunk("cue ", cue), riff_chunk("data", data),
                 riff_chunk("LIST", labels), riff_chunk("zzzz", unknown)});
        Bytes file = text_bytes("RIFF");
        put_le32(file, uint32_t(body.size()));
        return cat({file, body});
    }
};

void write_bytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The chunks of a file as libsndfile's iterator gives them, by id (LIST by its form).
std::vector<std::pair<std::string, Bytes>> chunks_of(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<std::pair<std::string, Bytes>> chunks;
    if (!file) return chunks;
    for (SF_CHUNK_ITERATOR* it = sf_get_chunk_iterator(file, nullptr); it; it = sf_next_chunk_iterator(it)) {
        SF_CHUNK_INFO ci{};
        sf_get_chunk_size(it, &ci);
        Bytes data(ci.datalen);
        ci.data = data.data();
        sf_get_chunk_data(it, &ci);
        chunks.emplace_back(std::string(ci.id, 4), std::move(data));
    }
    sf_close(file);
    return chunks;
}

const Bytes* find_chunk(const std::vector<std::pair<std::string, Bytes>>& chunks, const std::string& id,
                        const std::string& list_form = "") {
    for (const auto& [cid, data] : chunks)
        if (cid == id &&
            (list_form.empty() || (data.size() >= 4 && std::string(data.begin(), data.begin() + 4) == list_form)))
            return &data;
    return nullptr;
}

std::string all_warnings(const RenderResult& r) {
    std::string all;
    for (const std::string& w : r.warnings) all += w + "\n";
    return all;
}

RenderResult render(const std::string& in, const std::string& out) {
    RenderOptions o;
    o.input = in;
    o.output = out;
    o.settings = {{"segment", "Grid"}};
    return stavel::render::render_file(o);
}

class CarriedMetadata : public ScratchFolder {};

TEST_F(CarriedMetadata, AWavKeepsItsChunksAsTheyWereAndNamesOnlyTheUnknownOne) {
    TaggedWav wav;
    write_bytes(path("in.wav"), wav.bytes());
    const RenderResult r = render(path("in.wav"), path("out.wav"));

    const auto out = chunks_of(path("out.wav"));
    ASSERT_TRUE(find_chunk(out, "iXML") && find_chunk(out, "smpl") && find_chunk(out, "acid"));
    EXPECT_EQ(*find_chunk(out, "iXML"), wav.ixml);
    EXPECT_EQ(*find_chunk(out, "smpl"), wav.smpl);
    EXPECT_EQ(*find_chunk(out, "acid"), wav.acid);
    ASSERT_NE(find_chunk(out, "LIST", "adtl"), nullptr);
    EXPECT_EQ(*find_chunk(out, "LIST", "adtl"), wav.labels);
    EXPECT_EQ(find_chunk(out, "zzzz"), nullptr);

    SF_INFO info{};
    SNDFILE* file = sf_open(path("out.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    SF_CUES cues{}; // the labels name cue points 1 and 2: they keep their ids and places
    ASSERT_EQ(sf_command(file, SFC_GET_CUE, &cues, sizeof cues), SF_TRUE);
    ASSERT_EQ(cues.cue_count, 2u);
    EXPECT_EQ(cues.cue_points[0].indx, 1u);
    EXPECT_EQ(cues.cue_points[1].indx, 2u);
    EXPECT_EQ(cues.cue_points[1].sample_offset, 24000u);
    EXPECT_STREQ(sf_get_string(file, SF_STR_TITLE), "Bass take 3");
    sf_close(file);
    // The cue points are written once, as the input's own chunk.
    int cue_chunks = 0;
    for (const auto& c : out) cue_chunks += c.first == "cue ";
    EXPECT_EQ(cue_chunks, 1);

    ASSERT_EQ(r.warnings.size(), 1u) << all_warnings(r);
    EXPECT_NE(r.warnings[0].find("chunk 'zzzz'"), std::string::npos) << r.warnings[0];
    EXPECT_EQ(r.warnings[0].find("iXML"), std::string::npos) << r.warnings[0];
}

// A chunk whose entries do not add up to its length (here cue labels, one of them running past the
// end of its list) is not carried, where it could lead a reader astray, and is named.
TEST_F(CarriedMetadata, ADamagedChunkIsNamedNotCarried) {
    TaggedWav wav;
    Bytes bytes = wav.bytes();
    const auto adtl = std::search(bytes.begin(), bytes.end(), std::begin("adtl"), std::end("adtl") - 1);
    const auto chorus = std::search(adtl, bytes.end(), std::begin("labl"), std::end("labl") - 1) + 18;
    ASSERT_EQ(std::string(chorus, chorus + 4), "labl");
    chorus[4] = 200; // its length
    write_bytes(path("in.wav"), bytes);
    const RenderResult r = render(path("in.wav"), path("out.wav"));
    const auto out = chunks_of(path("out.wav"));
    EXPECT_EQ(find_chunk(out, "LIST", "adtl"), nullptr);
    EXPECT_NE(find_chunk(out, "iXML"), nullptr); // the rest is carried
    ASSERT_EQ(r.warnings.size(), 1u) << all_warnings(r);
    EXPECT_NE(r.warnings[0].find("cue labels (LIST adtl) (damaged)"), std::string::npos) << r.warnings[0];
}

// Into a type that holds fewer of them, each thing dropped is named once, in one warning.
struct DroppedCase {
    const char* output;
    std::vector<const char*> named;
    std::vector<const char*> not_named;
};

class DroppedMetadata : public ScratchFolder, public ::testing::WithParamInterface<DroppedCase> {};

TEST_P(DroppedMetadata, IsNamedInOneWarning) {
    write_bytes(path("in.wav"), TaggedWav().bytes());
    const RenderResult r = render(path("in.wav"), path(GetParam().output));
    ASSERT_EQ(r.warnings.size(), 1u) << all_warnings(r);
    for (const char* what : GetParam().named)
        EXPECT_NE(r.warnings[0].find(what), std::string::npos) << what << " in: " << r.warnings[0];
    for (const char* what : GetParam().not_named)
        EXPECT_EQ(r.warnings[0].find(what), std::string::npos) << what << " in: " << r.warnings[0];

    SF_INFO info{};
    SNDFILE* file = sf_open(path(GetParam().output).c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(sf_get_string(file, SF_STR_TITLE), "Bass take 3"); // every type holds the title
    sf_close(file);
}

INSTANTIATE_TEST_SUITE_P(Types, DroppedMetadata,
                         ::testing::Values(DroppedCase{"out.flac",
                                                       {"iXML", "cue labels", "tempo and loop (acid)", "cue points",
                                                        "sampler loops and root note", "chunk 'zzzz'"},
                                                       {"title", "INFO"}},
                                           DroppedCase{"out.aiff",
                                                       {"iXML", "cue labels", "cue points",
                                                        "sampler loops and root note", "chunk 'zzzz'"},
                                                       {"title"}}),
                         [](const auto& test) { return std::to_string(test.index); });

// A FLAC file's tags with names of their own, patched into the Vorbis comment block libsndfile
// wrote (it writes only its own names).
void add_flac_tags(const std::string& path, const std::vector<std::string>& comments) {
    std::ifstream in(path, std::ios::binary);
    Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(std::string(file.begin(), file.begin() + 4), "fLaC");
    std::size_t at = 4;
    for (;;) {
        ASSERT_LT(at + 4, file.size());
        const bool last = file[at] & 0x80;
        const std::size_t length = std::size_t(file[at + 1]) << 16 | std::size_t(file[at + 2]) << 8 | file[at + 3];
        if ((file[at] & 0x7f) == 4) {
            Bytes body(file.begin() + long(at + 4), file.begin() + long(at + 4 + length));
            const uint32_t vendor = body[0] | body[1] << 8 | body[2] << 16 | uint32_t(body[3]) << 24;
            uint32_t count = 0;
            std::memcpy(&count, &body[4 + vendor], 4);
            count += uint32_t(comments.size());
            std::memcpy(&body[4 + vendor], &count, 4);
            for (const std::string& c : comments) {
                put_le32(body, uint32_t(c.size()));
                body.insert(body.end(), c.begin(), c.end());
            }
            Bytes header = {file[at], (unsigned char)(body.size() >> 16), (unsigned char)(body.size() >> 8),
                            (unsigned char)body.size()};
            Bytes patched(file.begin(), file.begin() + long(at));
            patched = cat({patched, header, body, Bytes(file.begin() + long(at + 4 + length), file.end())});
            write_bytes(path, patched);
            return;
        }
        ASSERT_FALSE(last) << "no Vorbis comment block";
        at += 4 + length;
    }
}

TEST_F(CarriedMetadata, FlacTagsLibsndfileCannotReadReachAFlacOutputAndAreNamedElsewhere) {
    const Clip clip = make_clip({{0.1, 0.8, 55.0, -12.0}}, 1.0, 48000, 1);
    const auto write_flac = [&](const std::string& name) {
        SF_INFO info{};
        info.channels = 1;
        info.samplerate = 48000;
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path(name).c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        sf_set_string(file, SF_STR_TITLE, "Bass take 3");
        sf_writef_float(file, clip.interleaved.data(), sf_count_t(clip.frames()));
        sf_close(file);
    };
    write_flac("in.flac");
    add_flac_tags(path("in.flac"), {"BPM=120", "KEY=Am", "bpm=121", "Artist=The bassist"});

    const int fd = ::open(path("in.flac").c_str(), O_RDONLY | O_CLOEXEC);
    const std::vector<std::string> names = stavel::render::flac_tag_names(fd);
    ::close(fd);
    EXPECT_EQ(names, (std::vector<std::string>{"TITLE", "BPM", "KEY", "ARTIST"}));

    // A FLAC output keeps them, written in after libsndfile's own comments, values and all.
    const RenderResult flac = render(path("in.flac"), path("out.flac"));
    EXPECT_TRUE(flac.warnings.empty()) << all_warnings(flac);
    const int out_fd = ::open(path("out.flac").c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<std::string> comments = stavel::render::flac_comments(out_fd);
    ::close(out_fd);
    for (const char* kept : {"BPM=120", "KEY=Am", "bpm=121", "title=Bass take 3"})
        EXPECT_NE(std::find(comments.begin(), comments.end(), kept), comments.end()) << kept;
    // Its audio is untouched by the larger comment block: that of the file without those tags.
    write_flac("plain.flac");
    render(path("plain.flac"), path("plain-out.flac"));
    EXPECT_EQ(read_clip(path("out.flac")).interleaved, read_clip(path("plain-out.flac")).interleaved);
    SF_INFO info{};
    SNDFILE* file = sf_open(path("out.flac").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(sf_get_string(file, SF_STR_ARTIST), "The bassist");
    sf_close(file);

    // Any other type has no place for them: they are named.
    const RenderResult wav = render(path("in.flac"), path("out.wav"));
    ASSERT_EQ(wav.warnings.size(), 1u) << all_warnings(wav);
    EXPECT_NE(wav.warnings[0].find("FLAC tags BPM, KEY"), std::string::npos) << wav.warnings[0];
}

// libsndfile never finishes reading a LIST whose entry of a name it does not know states a length
// of 2 GiB or more (it steps back onto what it has read): such a file is refused as damaged at
// once, and nothing is written.
TEST_F(CarriedMetadata, AListEntryOfGigabytesIsRefusedAsDamage) {
    for (const uint32_t length : {0xFFFFFFF8u, 0x80000000u}) {
        Bytes wav = TaggedWav().bytes();
        const auto inam = std::search(wav.begin(), wav.end(), std::begin("INAM"), std::end("INAM") - 1);
        ASSERT_NE(inam, wav.end());
        std::copy_n("IXYZ", 4, inam);
        for (int i = 0; i < 4; ++i) inam[4 + i] = (unsigned char)(length >> (8 * i));
        write_bytes(path("in.wav"), wav);
        try {
            render(path("in.wav"), path("out.wav"));
            ADD_FAILURE() << "a damaged file was read";
        } catch (const stavel::render::RenderError& e) {
            EXPECT_NE(std::string(e.what()).find("the file is damaged"), std::string::npos) << e.what();
        }
        EXPECT_EQ(files(), std::vector<std::string>{"in.wav"});
    }
}

TEST(FlacTagNames, ADamagedCommentBlockGivesWhatCameBeforeTheDamage) {
    Bytes block;
    put_le32(block, 3);
    block.insert(block.end(), {'v', 'e', 'n'});
    put_le32(block, 3); // three comments announced
    put_le32(block, 7);
    for (char c : std::string("BPM=120")) block.push_back((unsigned char)c);
    put_le32(block, 4);
    for (char c : std::string("=odd")) block.push_back((unsigned char)c); // no name: skipped
    put_le32(block, 1000);                                                // runs past the end
    block.insert(block.end(), {'K', 'E', 'Y'});
    EXPECT_EQ(stavel::render::vorbis_comment_names(block.data(), block.size()), std::vector<std::string>{"BPM"});
    put_le32(block, 0xffffffffu);
    EXPECT_TRUE(stavel::render::vorbis_comment_names(block.data(), 6).empty()); // the vendor runs past the end
}

} // namespace
} // namespace stavel::test
