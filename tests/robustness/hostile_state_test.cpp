// State from hostile hosts and damaged files: every bad stream fails cleanly and changes nothing;
// streams that move a few bytes per call work; save, load elsewhere, save again is byte-exact.

#include <cstring>
#include <random>
#include <string>

#include "robust_fixture.h"

namespace stavel::test {
namespace {

std::vector<uint8_t> with_length(const std::string& doc, uint64_t announced) {
    std::vector<uint8_t> bytes(8 + doc.size());
    for (int i = 0; i < 8; ++i) bytes[std::size_t(i)] = uint8_t(announced >> (8 * i));
    if (!doc.empty()) std::memcpy(bytes.data() + 8, doc.data(), doc.size());
    return bytes;
}
std::vector<uint8_t> framed(const std::string& doc) { return with_length(doc, doc.size()); }

std::string document_of(const std::vector<uint8_t>& state) { return std::string(state.begin() + 8, state.end()); }

// An instance whose every parameter and the editor size are off their defaults, so that a load
// that changed anything would show in its next save.
class HostileState : public RobustFixture {
protected:
    void SetUp() override {
        RobustFixture::SetUp();
        const std::string doc =
            R"({"params":{"amount":{"f32":61.5},"bypass":{"bool":true},"from":{"f32":123.25},"gate":{"f32":-33.0},)"
            R"("grid":{"string":"1-16"},"output":{"f32":-2.5},"range":{"f32":7.75},"segment":{"string":"notes"},)"
            R"("source":{"string":"midi"},"target":{"f32":-20.5}},"fields":{"editor":"{\"size\":[1111,777]}"}})";
        ASSERT_TRUE(inst_.handle->load(framed(doc)));
        before_ = inst_.saved();
    }

    // Loads `bytes` (in chunks of `chunk`), expects failure and an unchanged instance.
    void expect_refused(const std::vector<uint8_t>& bytes, const std::string& what, std::size_t chunk = SIZE_MAX) {
        EXPECT_FALSE(inst_.handle->load(bytes, chunk)) << what;
        EXPECT_EQ(inst_.saved(), before_) << what;
    }

    Instance inst_;
    std::vector<uint8_t> before_;
};

TEST_F(HostileState, EmptyTruncatedAndOverlongStreamsFail) {
    expect_refused({}, "empty stream");
    expect_refused({0, 0, 0, 0, 0, 0, 0, 0}, "empty document");
    for (std::size_t cut = 1; cut < before_.size(); ++cut)
        expect_refused(std::vector<uint8_t>(before_.begin(), before_.begin() + std::ptrdiff_t(cut)),
                       "cut at " + std::to_string(cut));
    const std::string doc = document_of(before_);
    for (const uint64_t announced : {uint64_t(doc.size() + 1), uint64_t(doc.size() + 4096), uint64_t(16u << 20),
                                     uint64_t(16u << 20) + 1, uint64_t(1) << 40, uint64_t(1) << 63, UINT64_MAX})
        expect_refused(with_length(doc, announced), "announces " + std::to_string(announced));
    // A shorter announced length leaves an incomplete document; a longer document behind the
    // right length is trailing text.
    expect_refused(with_length(doc, doc.size() - 1), "announces one byte less");
    expect_refused(framed(doc + "}"), "trailing brace");
    expect_refused(framed(doc + " x"), "trailing text");
}

TEST_F(HostileState, MegabytesOfRandomBytesFail) {
    std::mt19937_64 rng(1234);
    for (int round = 0; round < 3; ++round) {
        std::vector<uint8_t> noise(1u << 20);
        for (auto& b : noise) b = uint8_t(rng());
        expect_refused(noise, "raw noise " + std::to_string(round));
        // The same noise behind a length that matches, so that the parser has to read it all.
        expect_refused(with_length(std::string(noise.begin(), noise.end() - 8), noise.size() - 8),
                       "framed noise " + std::to_string(round));
        // Noise that starts like a document.
        const std::string start = R"({"version":"0.2.0","params":{"target":{"f32":-3)";
        std::string doc = start + std::string(noise.begin(), noise.begin() + (1 << 19));
        expect_refused(framed(doc), "document that turns into noise " + std::to_string(round));
    }
}

TEST_F(HostileState, DeepNestingWrongTypesAndInvalidUtf8Fail) {
    std::vector<std::pair<std::string, std::string>> docs;
    for (const std::size_t depth : {std::size_t(1000), std::size_t(100000), std::size_t(1000000)}) {
        const std::string arrays = std::string(depth, '[') + std::string(depth, ']');
        const std::string objects = [&] {
            std::string s;
            for (std::size_t i = 0; i < depth / 8; ++i) s += "{\"a\":";
            return s + "1" + std::string(depth / 8, '}');
        }();
        docs.push_back({"nested arrays in version, depth " + std::to_string(depth),
                        R"({"version":)" + arrays + R"(,"params":{},"fields":{}})"});
        docs.push_back({"nested objects in a value, depth " + std::to_string(depth),
                        R"({"params":{"target":{"f32":)" + objects + R"(}},"fields":{}})"});
        docs.push_back({"unclosed nesting, depth " + std::to_string(depth), std::string(depth, '[')});
    }
    const std::pair<const char*, std::string> wrong[] = {
        {"document is an array", R"([{"params":{},"fields":{}}])"},
        {"document is a string", R"("params")"},
        {"document is null", "null"},
        {"params is an array", R"({"params":[],"fields":{}})"},
        {"params is a string", R"({"params":"target","fields":{}})"},
        {"fields is an array", R"({"params":{},"fields":[]})"},
        {"fields value is a number", R"({"params":{},"fields":{"editor":5}})"},
        {"fields value is an object", R"({"params":{},"fields":{"editor":{"size":[1,2]}}})"},
        {"version is a number", R"({"version":2,"params":{},"fields":{}})"},
        {"param value is a number", R"({"params":{"target":-20.0},"fields":{}})"},
        {"param value has two forms", R"({"params":{"target":{"f32":-20.0,"bool":true}},"fields":{}})"},
        {"param value has no form", R"({"params":{"target":{}},"fields":{}})"},
        {"f32 holds a string", R"({"params":{"target":{"f32":"-20"}},"fields":{}})"},
        {"bool holds a number", R"({"params":{"bypass":{"bool":1}},"fields":{}})"},
        {"i32 holds a float", R"({"params":{"grid":{"i32":1.5}},"fields":{}})"},
        {"i32 out of 32 bits", R"({"params":{"grid":{"i32":4294967296}},"fields":{}})"},
        {"unknown form", R"({"params":{"target":{"f64":-20.0}},"fields":{}})"},
        {"missing params", R"({"fields":{}})"},
        {"missing fields", R"({"params":{}})"},
        {"NaN literal", R"({"params":{"target":{"f32":NaN}},"fields":{}})"},
        {"comment", R"({"params":{},/*x*/"fields":{}})"},
        {"single quotes", R"({'params':{},'fields':{}})"},
        {"unterminated string", R"({"params":{"target":{"string":"abc}},"fields":{}})"},
        {"NUL inside", std::string("{\"params\":{}\0,\"fields\":{}}", 26)},
    };
    for (const auto& [what, doc] : wrong) docs.push_back({what, doc});
    // Invalid UTF-8 in every place a string can be.
    for (const std::string& bad : {std::string("\xff"), std::string("\xc3\x28"), std::string("\xed\xa0\x80"),
                                   std::string("\xf4\x90\x80\x80"), std::string("\xe2\x82"), std::string("\xc0\xaf")}) {
        docs.push_back({"bad UTF-8 in version", R"({"version":")" + bad + R"(","params":{},"fields":{}})"});
        docs.push_back({"bad UTF-8 in a key", R"({"params":{"targ)" + bad + R"(":{"f32":-20.0}},"fields":{}})"});
        docs.push_back({"bad UTF-8 in a variant", R"({"params":{"grid":{"string":"1-)" + bad + R"("}},"fields":{}})"});
        docs.push_back({"bad UTF-8 in a field", R"({"params":{},"fields":{"editor":")" + bad + R"("}})"});
    }
    for (const auto& [what, doc] : docs) expect_refused(framed(doc), what);

    // The editor field holds a document of its own: deep nesting or bad text there is ignored and
    // the rest of the state still loads.
    const std::string deep_field = std::string(1000000, '[') + std::string(1000000, ']');
    for (const std::string& field : {deep_field, std::string(1000000, '['), std::string("{\\\"size\\\":[1,")}) {
        const std::string doc = R"({"params":{"target":{"f32":-20.5}},"fields":{"editor":")" + field + R"("}})";
        EXPECT_TRUE(inst_.handle->load(framed(doc)));
        EXPECT_EQ(inst_.saved(), before_);
    }
}

// Streams that hand over only a few bytes per call, and streams that fail or misbehave.
TEST_F(HostileState, ShortStepsWorkAndFailingStreamsFail) {
    for (const std::size_t chunk : {std::size_t(1), std::size_t(7), std::size_t(13), std::size_t(4096)}) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(inst_.handle->save(bytes, chunk)) << chunk;
        EXPECT_EQ(bytes, before_) << "saved " << chunk << " bytes per call";
        Instance other;
        ASSERT_TRUE(other.handle->load(bytes, chunk)) << chunk;
        EXPECT_EQ(other.saved(), before_) << "loaded " << chunk << " bytes per call";
    }

    const auto* state = inst_.handle->extension<clap::PluginState>(clap::ext_state);
    struct Script {
        const std::vector<uint8_t>* source;
        std::size_t position;
        int64_t fail_at; // the call that returns -1 (or `bogus`)
        int64_t calls;
        int64_t bogus;
    };
    const auto read = [](const clap::InputStream* s, void* buffer, uint64_t size) -> int64_t {
        auto* c = static_cast<Script*>(s->ctx);
        if (c->calls++ == c->fail_at) return c->bogus;
        const std::size_t n = std::min<std::size_t>({size, 5, c->source->size() - c->position});
        std::memcpy(buffer, c->source->data() + c->position, n);
        c->position += n;
        return int64_t(n);
    };
    for (const int64_t bogus : {int64_t(-1), int64_t(-1000), int64_t(1) << 40}) {
        for (const int64_t fail_at : {int64_t(0), int64_t(1), int64_t(2), int64_t(40)}) {
            Script script{&before_, 0, fail_at, 0, bogus};
            clap::InputStream stream{&script, read};
            Instance fresh;
            const std::vector<uint8_t> fresh_state = fresh.saved();
            EXPECT_FALSE(state->load(fresh.plugin(), &stream)) << bogus << " at call " << fail_at;
            EXPECT_EQ(fresh.saved(), fresh_state);
        }
    }
    // Writers that fail, stall or claim more than they were given make save fail.
    for (const int64_t answer : {int64_t(-1), int64_t(0), int64_t(1) << 40}) {
        int64_t calls = 0;
        std::pair<int64_t*, int64_t> ctx{&calls, answer};
        clap::OutputStream stream{&ctx, [](const clap::OutputStream* s, const void*, uint64_t size) -> int64_t {
                                      auto* c = static_cast<std::pair<int64_t*, int64_t>*>(s->ctx);
                                      return ++*c->first > 3 ? c->second : int64_t(std::min<uint64_t>(size, 2));
                                  }};
        EXPECT_FALSE(state->save(inst_.plugin(), &stream)) << answer;
    }
    EXPECT_FALSE(state->load(inst_.plugin(), nullptr));
    EXPECT_FALSE(state->save(inst_.plugin(), nullptr));
    EXPECT_EQ(inst_.saved(), before_);
}

// Save, load into a new instance, save again: the same bytes, for many random parameter sets,
// with modulation (never saved) and at every state of the instance.
TEST_F(HostileState, SaveLoadSaveIsByteExact) {
    std::mt19937 rng(99);
    for (int round = 0; round < 60; ++round) {
        Instance a;
        RandomEvents random(uint32_t(round), a.host_params());
        EventBuilder b;
        for (int i = 0; i < 30; ++i) {
            b.add(random.param_value(0));
            b.add(random.param_mod(0));
        }
        clapfw::hosting::InputEventList list;
        b.build(list);
        a.flush(list);
        if (round % 3 == 1) { ASSERT_TRUE(a.handle->activate(48000.0, 1, 512)); }
        const std::string editor = R"({\"size\":[)" + std::to_string(rng() % 5000) + "," + std::to_string(rng()) + "]}";
        const std::string doc = R"({"params":{},"fields":{"editor":")" + editor + R"("}})";
        ASSERT_TRUE(a.handle->load(framed(doc)));

        const std::vector<uint8_t> first = a.saved();
        Instance b2;
        if (round % 3 == 2) { ASSERT_TRUE(b2.handle->activate(96000.0, 1, 512)); }
        ASSERT_TRUE(b2.handle->load(first, 1 + rng() % 11));
        EXPECT_EQ(b2.saved(), first) << document_of(first);
        // The host reads the same values back, to the last bit (modulation is not saved, so
        // the first instance is read without it).
        EventBuilder unmodulate;
        for (const HostParam& p : a.host_params()) unmodulate.add(clapfw::hosting::param_mod_event(0, p.id, 0.0));
        unmodulate.build(list);
        a.flush(list);
        for (const HostParam& p : a.host_params()) EXPECT_EQ(b2.value(p.id), a.value(p.id)) << "parameter " << p.id;
    }
}

} // namespace
} // namespace stavel::test
