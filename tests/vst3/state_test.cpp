// The saved state through IComponent: the .clap's bytes, read from and written to streams that
// move a few bytes per call, bad streams refused with nothing changed, and a state saved by
// release 0.2.0's bundle opening as it was saved.

#include <algorithm>
#include <string>
#include <vector>

#include "clap_reference.h"
#include "pinned_host_ids.h"
#include "test_paths.h"
#include "vst3_fixture.h"

namespace stavel::test {
namespace {

using Vst3State = Vst3Plugin;
using hosting::MemoryStream;
using hosting::StreamLimits;

const std::string some_settings =
    R"({"bypass":{"bool":true},"grid":{"string":"1-8"},"target":{"f32":-20.0},"source":{"string":"midi"}})";

// What release 0.2.0's Stavel.vst3 saved for a project with these settings and a larger editor.
const std::string saved_by_0_2_0 =
    R"({"version":"0.2.0","params":{"amount":{"f32":100.0},"bypass":{"bool":true},"from":{"f32":123.25},)"
    R"("gate":{"f32":-48.0},"grid":{"string":"1-8"},"output":{"f32":0.0},"range":{"f32":12.0},)"
    R"("segment":{"string":"grid"},"source":{"string":"midi"},"target":{"f32":-20.5}},)"
    R"("fields":{"editor":"{\"size\":[1200,800]}"}})";

// Puts the length in front of a document taken as it stands, where state_bytes would wrap its
// argument in a document first. This allows malformed documents and complete ones: an empty string
// gives just eight zero bytes.
std::vector<uint8_t> with_length(const std::string& document) {
    std::vector<uint8_t> bytes(8 + document.size());
    for (int i = 0; i < 8; ++i) bytes[std::size_t(i)] = uint8_t(uint64_t(document.size()) >> (8 * i));
    std::copy(document.begin(), document.end(), bytes.begin() + 8);
    return bytes;
}

// The .clap's saved bytes after loading `bytes` (none: as created).
std::vector<uint8_t> clap_saved(const std::vector<uint8_t>* bytes) {
    // A new instance for each call, so nothing loaded earlier shows in the result. A failure to
    // open, load or save gives an empty vector.
    ClapReference clap(clap_module_path());
    EXPECT_TRUE(clap.ok()) << clap.error();
    if (!clap.ok() || (bytes && !clap.load(*bytes))) return {};
    return clap.save().value_or(std::vector<uint8_t>{});
}

TEST_F(Vst3State, SavedAsTheClapSavesIt) {
    EXPECT_EQ(save(), clap_saved(nullptr)) << "as created";
    const std::vector<uint8_t> loaded = state_bytes(some_settings);
    ASSERT_EQ(load(loaded), kResultOk);
    EXPECT_EQ(save(), clap_saved(&loaded));
    EXPECT_EQ(controller().getParamNormalized(bypass_id), 1.0) << "the controller shows what was loaded";
    EXPECT_EQ(controller().getParamNormalized(grid_id), 0.75);
}

TEST_F(Vst3State, StreamsOfAFewBytesPerCall) {
    const std::vector<uint8_t> loaded = state_bytes(some_settings);
    ASSERT_EQ(load(loaded), kResultOk);
    const std::vector<uint8_t> expected = save();
    // Sizes around the 8-byte length: 1, 3 and 7 split it over several calls, 8 ends exactly with
    // it, and 9 brings the first byte of the document along.
    for (const int32 per_call : {1, 3, 7, 8, 9}) {
        SCOPED_TRACE(per_call);
        // Each size starts from a new instance; one already holding these settings would save the
        // expected bytes even if the load had done nothing.
        const auto fresh = new_instance();
        ASSERT_TRUE(fresh->ok());
        auto in = make_host_object<MemoryStream>(loaded, StreamLimits{.max_bytes_per_call = per_call});
        ASSERT_EQ(fresh->component().setState(in.get()), kResultOk);
        auto out = make_host_object<MemoryStream>(std::vector<uint8_t>{}, StreamLimits{.max_bytes_per_call = per_call});
        ASSERT_EQ(fresh->component().getState(out.get()), kResultOk);
        EXPECT_EQ(out->bytes(), expected);
    }
}

TEST_F(Vst3State, BadStreamsAreRefusedAndChangeNothing) {
    ASSERT_EQ(load(state_bytes(some_settings)), kResultOk);
    const std::vector<uint8_t> before = save();
    // The target of -30 differs from the -20 already loaded, so a bad stream applied even in part
    // would show in the next save.
    const std::vector<uint8_t> good = state_bytes(R"({"target":{"f32":-30.0}})");
    std::vector<uint8_t> truncated = good;
    truncated.resize(good.size() - 5);
    std::vector<uint8_t> short_length = good;
    // The document is 65 bytes, so its length fits in the lowest byte, which becomes 55 without a
    // borrow.
    short_length[0] = uint8_t(short_length[0] - 10);
    std::vector<uint8_t> huge_length = good;
    // Sets the highest byte, giving a length just below 2^63 while the stream holds 73 bytes.
    huge_length[7] = 0x7F;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        StreamLimits limits;
    } cases[] = {
        {"empty", {}, {}},
        {"less than the length", {1, 2, 3}, {}},
        {"a document shorter than its length says", truncated, {}},
        {"a length cutting the document short", short_length, {}},
        {"a length far past the end", huge_length, {}},
        {"a length of 0", with_length(""), {}},
        {"not JSON", with_length("Stavel state"), {}},
        {"JSON that is not an object", with_length("[1,2,3]"), {}},
        {"a stream failing after the length", good, {.fail_from = 8}},
        {"a stream failing half-way", good, {.max_bytes_per_call = 16, .fail_from = 40}},
    };
    ClapReference clap(clap_module_path());
    ASSERT_TRUE(clap.ok()) << clap.error();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only cases with the default fail_from go to the .clap: its load takes bytes, not a
        // stream, and the bytes of the two failing streams are good in themselves.
        if (c.limits.fail_from == StreamLimits{}.fail_from) {
            EXPECT_FALSE(clap.load(c.bytes)) << "the .clap refuses the bytes too";
        }
        EXPECT_EQ(load(c.bytes, c.limits), kResultFalse);
        EXPECT_EQ(save(), before);
    }
    EXPECT_NE(component().setState(nullptr), kResultOk);
    EXPECT_EQ(save(), before);
}

// The document is already complete, its editor field included, so with_length is used. Comparing
// bytes means that the order of the keys, the way numbers are written and the editor's size must
// all survive loading and saving.
TEST_F(Vst3State, AStateSavedByRelease020OpensAsSaved) {
    const std::vector<uint8_t> saved = with_length(saved_by_0_2_0);
    ASSERT_EQ(load(saved), kResultOk);
    EXPECT_EQ(save(), saved);
    EXPECT_EQ(save(), clap_saved(&saved));
}

// The controller takes the component's state through setComponentState, but its own getState and
// setState answer kNotImplemented, and the refused getState must not have written to the stream.
TEST_F(Vst3State, TheControllerHasNoStateOfItsOwn) {
    auto stream = make_host_object<MemoryStream>(state_bytes(some_settings));
    EXPECT_EQ(controller().setComponentState(stream.get()), kResultOk);
    auto empty = make_host_object<MemoryStream>();
    EXPECT_EQ(controller().getState(empty.get()), kNotImplemented);
    EXPECT_EQ(controller().setState(empty.get()), kNotImplemented);
    EXPECT_TRUE(empty->bytes().empty());
}

} // namespace
} // namespace stavel::test
