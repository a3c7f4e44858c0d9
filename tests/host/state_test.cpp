// The saved state through the host's stream interface: exact bytes, every load rule, failures
// that change nothing.

#include <cstdio>
#include <cstring>
#include <string>

#include "host_fixture.h"
#include "pinned_host_ids.h"

namespace stavel::test {
namespace {

// Saves and loads the plug-in's state through the host's stream calls and checks bytes, values and
// refusals. A state is an eight-byte length followed by a JSON document; document builds the JSON
// from chosen members and framed adds the length. Tests hand the result to load, then judge it
// through value, editor_size or a fresh save. Loading has three outcomes to keep apart: entries
// that are applied, entries that are skipped or brought into range while the load succeeds, and
// documents refused as a whole. The text below is the exact state of a new instance and also
// serves as a reset.
constexpr char fresh_document[] =
    R"({"version":"0.2.0","params":{"amount":{"f32":100.0},"bypass":{"bool":false},"from":{"f32":20.0},)"
    R"("gate":{"f32":-48.0},"grid":{"string":"1-4"},"output":{"f32":0.0},"range":{"f32":12.0},)"
    R"("segment":{"string":"grid"},"source":{"string":"audio"},"target":{"f32":-14.0}},)"
    R"("fields":{"editor":"{\"size\":[980,660]}"}})";

// The announced length is separate from the real one, so a test can build a stream that claims
// more than it holds.
std::vector<uint8_t> framed(const std::string& doc, uint64_t announced) {
    std::vector<uint8_t> bytes(8 + doc.size());
    // Low byte first: a length of 300 is written as 44, 1 and six zeros, whatever the byte order
    // of the machine.
    for (int i = 0; i < 8; ++i) bytes[std::size_t(i)] = uint8_t(announced >> (8 * i));
    if (!doc.empty()) std::memcpy(bytes.data() + 8, doc.data(), doc.size());
    return bytes;
}
std::vector<uint8_t> framed(const std::string& doc) { return framed(doc, doc.size()); }

// A document with only the given "params" members and "fields" members.
std::string document(const std::string& params, const std::string& fields = "") {
    // No version is written, so tests using this helper also rely on the version being optional.
    // Both "params" and "fields" always appear, because a document lacking either one is refused.
    return R"({"params":{)" + params + R"(},"fields":{)" + fields + "}}";
}

class State : public HostFixture {
protected:
    std::vector<uint8_t> saved() {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(plugin().save(bytes));
        return bytes;
    }
    double value(uint32_t id) {
        double v = -1;
        EXPECT_TRUE(params()->get_value(plugin().plugin(), id, &v));
        return v;
    }
    // A missing extension short-circuits the check before the call, and the size then stays 0 by
    // 0.
    std::pair<uint32_t, uint32_t> editor_size() {
        const auto* gui = plugin().extension<clap::PluginGui>(clap::ext_gui);
        uint32_t w = 0, h = 0;
        EXPECT_TRUE(gui && gui->get_size(plugin().plugin(), &w, &h));
        return {w, h};
    }
};

TEST_F(State, FreshInstanceSavesTheDocumentedBytes) {
    // This compares bytes, not meaning, so member order, number format and the escaped editor text
    // are all fixed. Changing any of them changes what projects store.
    EXPECT_EQ(saved(), framed(fresh_document));
    std::vector<uint8_t> in_sevens;
    // Seven is less than the eight-byte length, so even the prefix is split across two writes and
    // the saver has to continue after a partial one.
    ASSERT_TRUE(plugin().save(in_sevens, 7)); // a stream that takes 7 bytes per call
    EXPECT_EQ(in_sevens, framed(fresh_document));
}

TEST_F(State, SaveLoadSaveIsIdentical) {
    clapfw::hosting::InputEventList events;
    // These values all differ from the defaults (0.65, 2 and 0), so a parameter lost in the save
    // or the load would show in the bytes.
    events.add(clapfw::hosting::param_value_event(0, target_id, 0.3));
    events.add(clapfw::hosting::param_value_event(0, grid_id, 4));
    events.add(clapfw::hosting::param_value_event(0, bypass_id, 1));
    params()->flush(plugin().plugin(), events.clap_events(), nullptr);
    const auto bytes = saved();

    // A second instance starts at its defaults, so whatever it saves after the load must have come
    // from the stream.
    clapfw::hosting::PluginHandle other(module_.entry(), host_, plugin_id);
    ASSERT_TRUE(other.load(bytes, 7));
    std::vector<uint8_t> again;
    ASSERT_TRUE(other.save(again));
    EXPECT_EQ(again, bytes);

    // The fresh document names every parameter and the editor size, so loading it over a changed
    // instance must undo all the changes.
    ASSERT_TRUE(plugin().load(framed(fresh_document)));
    EXPECT_EQ(saved(), framed(fresh_document));
}

TEST_F(State, LoadRules) {
    struct Case {
        const char* what;
        std::string doc;
        uint32_t id;
        double expected_host_value;
    };
    // Expected values are on the host scale: -20 LUFS is 20 / 40 = 0.5, and grid "1-8" is step 3
    // whether given by id or by index. A skipped entry leaves its parameter where the reset put
    // it, so those rows expect the default. The "volume" row also shows that skipping one entry
    // does not stop the next from being applied.
    const Case cases[] = {
        {"no version", document(R"("target":{"f32":-20.0})"), target_id, 0.5},
        {"f32 as integer", document(R"("target":{"f32":-20})"), target_id, 0.5},
        {"grid by id", document(R"("grid":{"string":"1-8"})"), grid_id, 3},
        {"grid by index", document(R"("grid":{"i32":3})"), grid_id, 3},
        {"unknown variant skipped", document(R"("grid":{"string":"1-32"})"), grid_id, 2},
        {"wrong kind skipped", document(R"("bypass":{"f32":1.0})"), bypass_id, 0},
        {"unknown id skipped", document(R"("volume":{"f32":1.0},"amount":{"f32":50.0})"), amount_id, 0.5},
        {"other top-level keys", R"({"version":"9","x":[1],"params":{"bypass":{"bool":true}},"fields":{}})", bypass_id,
         1},
        {"trailing white space", document(R"("bypass":{"bool":true})") + " \n\t", bypass_id, 1},
        {"non-finite keeps the value", document(R"("target":{"f32":null})"), target_id, 0.65},
    };
    for (const Case& c : cases) {
        // Resets first, because earlier cases leave their mark: Grid is at 3 when the unknown
        // variant is tried, and only the reset makes 2 the right answer.
        ASSERT_TRUE(plugin().load(framed(fresh_document)));
        ASSERT_TRUE(plugin().load(framed(c.doc))) << c.what;
        EXPECT_NEAR(value(c.id), c.expected_host_value, 1e-6) << c.what;
    }
}

TEST_F(State, UnmentionedParametersKeepTheirValues) {
    clapfw::hosting::InputEventList events;
    // Set away from its default of 1, so a load that reset parameters the document leaves out
    // would be caught.
    events.add(clapfw::hosting::param_value_event(0, amount_id, 0.25));
    params()->flush(plugin().plugin(), events.clap_events(), nullptr);
    ASSERT_TRUE(plugin().load(framed(document(R"("target":{"f32":-20.0})"))));
    EXPECT_NEAR(value(target_id), 0.5, 1e-7);
    EXPECT_NEAR(value(amount_id), 0.25, 1e-7);
}

TEST_F(State, EditorSizeField) {
    ASSERT_TRUE(plugin().load(framed(document("", R"("editor":"{\"size\":[1200,800]}")"))));
    EXPECT_EQ(editor_size(), std::make_pair(1200u, 800u));
    // The editor text is a JSON document inside a string, and a fault inside it does not fail the
    // load; the last good size stays. The cases are broken JSON, a negative number, a fraction, a
    // width above the 32-bit limit of 4294967295, and no editor entry.
    for (const char* bad :
         {R"("editor":"{size")", R"("editor":"{\"size\":[-1,800]}")", R"("editor":"{\"size\":[1.5,2]}")",
          R"("editor":"{\"size\":[5000000000,2]}")", R"("other":"x")"}) {
        ASSERT_TRUE(plugin().load(framed(document("", bad)))) << bad;
        EXPECT_EQ(editor_size(), std::make_pair(1200u, 800u)) << bad;
    }
}

TEST_F(State, BadStreamsAndDocumentsChangeNothing) {
    // Starts at -30, which is neither the default of -14 nor the -20 used in the bad documents, so
    // both an unwanted reset and a partial load would show.
    ASSERT_TRUE(plugin().load(framed(document(R"("target":{"f32":-30.0})"))));
    const auto before = saved();
    const std::string valid = document(R"("target":{"f32":-20.0})");
    // Many of these carry a valid target of -20 beside the fault. A loader that applied members
    // while still reading would change Target before it met the error, so the whole document has
    // to be checked first.
    const std::vector<std::vector<uint8_t>> bad = {
        {},                                                                           // empty stream
        {1, 0, 0},                                                                    // short length
        framed(valid, valid.size() + 10),                                             // announces more than follows
        framed(valid, UINT64_MAX),                                                    // absurd length
        framed(valid + "x"),                                                          // trailing text
        framed(R"({"params":{"target":{"f32":-20.0}}})"),                             // no fields
        framed(R"({"fields":{}})"),                                                   // no params
        framed(R"({"params":[],"fields":{}})"),                                       // params not an object
        framed(document(R"("target":{"f32":-20.0})", R"("editor":7)")),               // field not a string
        framed(document(R"("target":{"f32":-20.0},"amount":{"f64":1.0})")),           // unknown form
        framed(document(R"("target":{"f32":-20.0},"amount":{"f32":"1"})")),           // wrong JSON type
        framed(document(R"("target":{"f32":-20.0},"grid":{"i32":1.5})")),             // not an integer
        framed(document(R"("target":{"f32":-20.0},"grid":{"i32":1,"f32":2})")),       // two forms
        framed(R"({"version":3,"params":{"target":{"f32":-20.0}},"fields":{}})"),     // version not a string
        framed(document(R"("target":{"f32":-20.0},"source":{"string":"\xff\xfe"})")), // invalid UTF-8
        framed(std::string(100000, '[') + std::string(100000, ']')),                  // deep nesting
        framed("not json at all"),
    };
    // The inactive pass comes first; the instance then stays active for the whole second pass.
    for (const bool active : {false, true}) {
        if (active) { ASSERT_TRUE(plugin().activate(48000)); }
        for (std::size_t i = 0; i < bad.size(); ++i) {
            EXPECT_FALSE(plugin().load(bad[i])) << "case " << i << (active ? " while active" : "");
            // Comparing the full save covers every parameter and the editor size, not only the one
            // the bad document names.
            EXPECT_EQ(saved(), before) << "case " << i << (active ? " while active" : "");
        }
    }
}

// Damaged, hand-edited or newer projects: a float outside its range is clamped into it and an
// enumeration index outside its variants takes the default, so the load succeeds and the
// instance activates, inactive or active when loaded, and still takes its own earlier save.
TEST_F(State, OutOfRangeValuesAreBroughtIntoRangeAndTheInstanceRuns) {
    struct Case {
        std::string member;
        uint32_t id;
        double expected_host_value;
    };
    struct FloatParam {
        const char* key;
        uint32_t id;
        float min, max;
    };
    // Ranges in real units, as the document stores them. The host scale puts min at 0 and max at
    // 1, which is why the cases below expect exactly those two values.
    const FloatParam floats[] = {{"target", target_id, -40, 0}, {"amount", amount_id, 0, 100},
                                 {"range", range_id, 0, 24},    {"from", from_id, 20, 300},
                                 {"gate", gate_id, -60, -20},   {"output", output_id, -12, 12}};
    std::vector<Case> cases;
    // Builds one "params" member. Nine significant digits are enough to identify any float, and
    // large values come out in exponent form, such as 1e+300, which JSON accepts.
    const auto f32 = [](const char* key, double v) {
        char text[96];
        std::snprintf(text, sizeof text, R"("%s":{"f32":%.9g})", key, v);
        return std::string(text);
    };
    for (const FloatParam& p : floats) {
        cases.push_back({f32(p.key, double(p.min) - 0.01), p.id, 0.0}); // just below the range
        cases.push_back({f32(p.key, double(p.max) + 0.01), p.id, 1.0}); // just above
        cases.push_back({f32(p.key, 1000.0), p.id, 1.0});               // far above
        // A float ends near 3.4e38, so 1e300 fits only in a double. It must still land on the
        // maximum instead of being refused or treated as non-finite. The -3e38 case below does fit
        // in a float and is merely far out of range.
        cases.push_back({f32(p.key, 1e300), p.id, 1.0});                // past the float range
        cases.push_back({f32(p.key, -3e38), p.id, 0.0});
    }
    // Variants have no nearest value, so a bad index falls back to the default instead of the
    // closest end: Grid 9 gives 2, not 4.
    cases.push_back({R"("grid":{"i32":9})", grid_id, 2}); // default "1/4"
    cases.push_back({R"("grid":{"i32":-1})", grid_id, 2});
    cases.push_back({R"("source":{"i32":2})", source_id, 0});             // default "Audio"
    cases.push_back({R"("segment":{"i32":-2147483648})", segment_id, 1}); // default "Grid"

    for (const bool active : {false, true}) {
        for (const Case& c : cases) {
            const std::string what = c.member + (active ? " while active" : " while inactive");
            // A new instance for each case, so no value brought into range by one case can hide a
            // failure in the next.
            clapfw::hosting::PluginHandle h(module_.entry(), host_, plugin_id);
            std::vector<uint8_t> own;
            // Taken before the damaged load, so it holds the defaults and can be offered again at
            // the end.
            ASSERT_TRUE(h.save(own));
            if (active) { ASSERT_TRUE(h.activate(48000)) << what; }
            // A valid editor size travels with the damaged member, so the document is otherwise
            // well formed.
            ASSERT_TRUE(h.load(framed(document(c.member, R"("editor":"{\"size\":[1200,800]}")")))) << what;
            double v = -1;
            const auto* p = h.extension<clap::PluginParams>(clap::ext_params);
            ASSERT_TRUE(p->get_value(h.plugin(), c.id, &v));
            // Exact comparison is meant here: a clamped value must sit on the edge itself, not
            // close to it.
            EXPECT_EQ(v, c.expected_host_value) << what;
            // Two sample rates make the instance set itself up twice with the values it has just
            // loaded.
            EXPECT_TRUE(h.activate(44100)) << what;
            EXPECT_TRUE(h.activate(48000)) << what;
            EXPECT_TRUE(h.load(own)) << what;
        }
    }
}

// A document at the edges of every range is kept to the bit: clamping never moves a value that
// was in range, so save -> load -> save is unchanged.
TEST_F(State, DocumentsAtTheRangeEdgesRoundTripExactly) {
    // The first document holds every float at its minimum, the second at its maximum, and the
    // third mostly a hair inside a bound, such as 20.000002 against 20. Converting to the 0 to 1
    // host scale and back could shift such last digits, so these catch a save that takes that
    // route.
    const std::string edges[] = {
        R"({"version":"0.2.0","params":{"amount":{"f32":0.0},"bypass":{"bool":true},"from":{"f32":20.0},)"
        R"("gate":{"f32":-60.0},"grid":{"string":"bar"},"output":{"f32":-12.0},"range":{"f32":0.0},)"
        R"("segment":{"string":"notes"},"source":{"string":"audio"},"target":{"f32":-40.0}},)"
        R"("fields":{"editor":"{\"size\":[900,620]}"}})",
        R"({"version":"0.2.0","params":{"amount":{"f32":100.0},"bypass":{"bool":false},"from":{"f32":300.0},)"
        R"("gate":{"f32":-20.0},"grid":{"string":"1-16"},"output":{"f32":12.0},"range":{"f32":24.0},)"
        R"("segment":{"string":"grid"},"source":{"string":"midi"},"target":{"f32":0.0}},)"
        R"("fields":{"editor":"{\"size\":[4000,3000]}"}})",
        R"({"version":"0.2.0","params":{"amount":{"f32":0.1},"bypass":{"bool":false},"from":{"f32":20.000002},)"
        R"("gate":{"f32":-20.000002},"grid":{"string":"1-2"},"output":{"f32":-11.999999},"range":{"f32":23.999998},)"
        R"("segment":{"string":"grid"},"source":{"string":"midi"},"target":{"f32":-0.0000001}},)"
        R"("fields":{"editor":"{\"size\":[980,660]}"}})",
    };
    for (const bool active : {false, true}) {
        for (const std::string& doc : edges) {
            if (active) { ASSERT_TRUE(plugin().activate(48000)); }
            ASSERT_TRUE(plugin().load(framed(doc))) << doc;
            // Each document names every parameter and the editor size, so nothing left by the
            // previous one can affect the match.
            EXPECT_EQ(saved(), framed(doc)) << doc;
        }
    }
}

TEST_F(State, LoadWhileActiveKeepsLatencyAndReportsInitialize) {
    ASSERT_TRUE(plugin().activate(48000));
    ASSERT_TRUE(plugin().start_processing());
    const auto* latency = plugin().extension<clap::PluginLatency>(clap::ext_latency);
    EXPECT_EQ(latency->get(plugin().plugin()), 8264u);
    // Activation may already have raised these counters, so they are read here and only a change
    // caused by the load counts.
    const int changed = host_.calls.latency_changed, restarts = host_.calls.request_restart;
    ASSERT_TRUE(plugin().load(framed(document(R"("target":{"f32":-20.0})"))));
    // A CLAP plug-in may change its latency only around activation, so a load while active has to
    // keep the figure and ask the host for nothing.
    EXPECT_EQ(latency->get(plugin().plugin()), 8264u);
    EXPECT_EQ(host_.calls.latency_changed, changed);
    EXPECT_EQ(host_.calls.request_restart, restarts);
    // A value below the range is no reason to refuse the load while running either; it becomes the
    // minimum, which is 0 on the host scale.
    EXPECT_TRUE(plugin().load(framed(document(R"("target":{"f32":-50.0})")))); // clamped to -40
    EXPECT_EQ(value(target_id), 0.0);
}

} // namespace
} // namespace stavel::test
