// The ten parameters as a host sees them: info, values, texts, modulation and events.

#include <cmath>
#include <string>

#include "host_fixture.h"
#include "pinned_host_ids.h"

namespace stavel::test {
namespace {

using clapfw::hosting::InputEventList;
using clapfw::hosting::param_mod_event;
using clapfw::hosting::param_value_event;

// Drives the plug-in's parameter interface as a host would, and pins what it answers. Params wraps
// the raw calls: text and typed convert both ways, value reads back, and send pushes queued events
// through a flush. The event tests follow one path: fill an InputEventList, deliver it by flush or
// process, then read the result with value. Continuous parameters use a host scale of 0 to 1 and
// stepped ones count steps from 0, while units appear only in the texts.
constexpr uint32_t continuous = clap::param_is_automatable | clap::param_is_modulatable;
constexpr uint32_t stepped = continuous | clap::param_is_stepped;

// One row holds what a host must see for one parameter. The max and def fields are on the host
// scale, not in units: Target runs from -40 to 0 LUFS, so its default of -14 is 26 / 40 = 0.65.
struct ExpectedParam {
    uint32_t host_id;
    const char* name;
    uint32_t flags;
    double max, def;
    const char* default_text;
};

// Row order matters, because InfoInHostOrder compares row i with the parameter the plug-in lists
// at index i. That test also has the count 10 written out, so a new row needs both places changed.
const ExpectedParam expected_params[] = {
    {source_id, "Note source", stepped, 1, 0, "Audio"},
    {segment_id, "Parts from", stepped, 1, 1, "Grid"},
    {grid_id, "Grid", stepped, 4, 2, "1/4"},
    {target_id, "Target", continuous, 1, 0.65, "-14 LUFS"},
    {amount_id, "Amount", continuous, 1, 1, "100 %"},
    {range_id, "Range", continuous, 1, 0.5, "12 dB"},
    {from_id, "Measure from", continuous, 1, 0, "20 Hz"},
    {gate_id, "Gate", continuous, 1, 0.3, "-48 dB"},
    {output_id, "Output", continuous, 1, 0.5, "0 dB"},
    {bypass_id, "Bypass", stepped | clap::param_is_bypass, 1, 0, "Off"},
};

class Params : public HostFixture {
protected:
    // The zeroed buffer makes a refused conversion come back as an empty string. The check is
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    std::string text(uint32_t id, double value) {
        char buffer[256] = {};
        EXPECT_TRUE(params()->value_to_text(plugin().plugin(), id, value, buffer, sizeof(buffer))) << id;
        return buffer;
    }
    // Refusal becomes nullopt, so a test can tell text that was turned down from text that means
    // 0.
    std::optional<double> typed(uint32_t id, const char* text) {
        double value = -1;
        if (!params()->text_to_value(plugin().plugin(), id, text, &value)) return std::nullopt;
        return value;
    }
    // The starting -1 lies below every parameter's minimum of 0, so a failed read cannot pass for
    // an expected value.
    double value(uint32_t id) {
        double v = -1;
        EXPECT_TRUE(params()->get_value(plugin().plugin(), id, &v));
        return v;
    }
    // A flush delivers events without an audio block. The null last argument means no list is
    // offered for events going back to the host.
    void send(const InputEventList& events) { params()->flush(plugin().plugin(), events.clap_events(), nullptr); }
};

TEST_F(Params, InfoInHostOrder) {
    ASSERT_NE(params(), nullptr);
    ASSERT_EQ(params()->count(plugin().plugin()), 10u);
    for (uint32_t i = 0; i < 10; ++i) {
        const ExpectedParam& e = expected_params[i];
        // Cleared for each row, so a field left unfilled cannot keep the previous parameter's
        // answer.
        clap::ParamInfo info{};
        ASSERT_TRUE(params()->get_info(plugin().plugin(), i, &info));
        EXPECT_EQ(info.id, e.host_id) << e.name;
        EXPECT_STREQ(info.name, e.name);
        EXPECT_EQ(info.flags, e.flags) << e.name;
        EXPECT_STREQ(info.module, "");
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_EQ(info.max_value, e.max) << e.name;
        EXPECT_NEAR(info.default_value, e.def, 1e-6) << e.name;
        // A new instance must already stand at its defaults, not merely report them.
        EXPECT_NEAR(value(e.host_id), e.def, 1e-6) << e.name;
        EXPECT_EQ(text(e.host_id, info.default_value), e.default_text);
    }
    clap::ParamInfo info{};
    // Each refusal is tested alone: first the index just past the end with a good pointer, then a
    // good index with a null pointer.
    EXPECT_FALSE(params()->get_info(plugin().plugin(), 10, &info));
    EXPECT_FALSE(params()->get_info(plugin().plugin(), 0, nullptr));
}

TEST_F(Params, UnknownIdsFail) {
    double v = 0;
    char buffer[64];
    EXPECT_FALSE(params()->get_value(plugin().plugin(), 12345, &v));
    EXPECT_FALSE(params()->value_to_text(plugin().plugin(), 12345, 0.5, buffer, sizeof(buffer)));
    EXPECT_FALSE(params()->text_to_value(plugin().plugin(), 12345, "1", &v));
    // From here the id is known, so only the null pointer, the short buffer or the NaN can cause
    // the refusal. At 0.5 the text is "-20 LUFS", which needs nine bytes with its terminator. NaN
    // compares false with both bounds, so a range clamp alone would not stop it.
    EXPECT_FALSE(params()->get_value(plugin().plugin(), target_id, nullptr));
    EXPECT_FALSE(params()->text_to_value(plugin().plugin(), target_id, nullptr, &v));
    EXPECT_FALSE(params()->value_to_text(plugin().plugin(), target_id, 0.5, buffer, 3)); // too small
    EXPECT_FALSE(params()->value_to_text(plugin().plugin(), target_id, NAN, buffer, sizeof(buffer)));
}

TEST_F(Params, ValueToText) {
    struct Case {
        uint32_t id;
        double host_value;
        const char* text;
    };
    // Measure from is squared on its way to hertz: 20 + 280 * 0.5 * 0.5 = 90. Values beyond the
    // scale are clamped before display, and a switch goes to the nearer step, so Bypass at 0.4
    // reads Off.
    const Case cases[] = {
        {from_id, 0.5, "90 Hz"}, // skewed midpoint
        {amount_id, 0.001, "0.1 %"},  {output_id, 0.5, "0 dB"},
        {output_id, 0.0, "-12 dB"},   {range_id, 12.5 / 24.0, "12.5 dB"},
        {target_id, 0.0, "-40 LUFS"}, {target_id, 2.0, "0 LUFS"}, // clamped
        {grid_id, 3, "1/8"},          {grid_id, 0, "1 bar"},
        {source_id, 1, "MIDI"},       {segment_id, 0, "Notes"},
        {bypass_id, 1, "On"},         {bypass_id, 0.4, "Off"},
    };
    for (const Case& c : cases) EXPECT_EQ(text(c.id, c.host_value), c.text) << c.id << " " << c.host_value;
}

TEST_F(Params, TextToValue) {
    struct Case {
        uint32_t id;
        const char* typed;
        std::optional<double> host_value;
    };
    // The inverse of the display curve: 100 Hz gives sqrt((100 - 20) / 280), about 0.53, and -12
    // LUFS gives 28 / 40 = 0.7. A number below the range is clamped, but a wrong unit or one
    // joined to the number is refused. Variant names must match in case. Bypass differs: text it
    // does not recognise, even an empty one, reads as off instead of failing.
    const Case cases[] = {
        {from_id, "100", std::sqrt(80.0 / 280.0)},
        {from_id, "100 Hz", std::sqrt(80.0 / 280.0)},
        {target_id, "-100", 0.0},
        {target_id, "-12 LUFS", 0.7},
        {target_id, "  -12 LUFS LUFS\t", 0.7},
        {target_id, "\xc2\xa0-12\xe2\x80\x83", 0.7}, // Unicode spaces
        {target_id, "-12", 0.7},
        {target_id, "-12LUFS", std::nullopt},
        {target_id, "loud", std::nullopt},
        {target_id, "", std::nullopt},
        {target_id, "nan", std::nullopt},
        {target_id, "-12 dB", std::nullopt},
        {grid_id, "1/8", 3.0},
        {grid_id, "1 BAR", std::nullopt},
        {grid_id, "1 bar", 0.0},
        {source_id, "midi", std::nullopt},
        {source_id, "MIDI", 1.0},
        {bypass_id, "TRUE", 1.0},
        {bypass_id, "On", 1.0},
        {bypass_id, "yes", 0.0},
        {bypass_id, "", 0.0},
    };
    for (const Case& c : cases) {
        const auto got = typed(c.id, c.typed);
        // This has to stop the test on a mismatch, because the next line dereferences both
        // optionals after testing only one.
        ASSERT_EQ(got.has_value(), c.host_value.has_value()) << c.id << " '" << c.typed << "'";
        if (got) { EXPECT_NEAR(*got, *c.host_value, 1e-6) << c.id; }
    }
}

TEST_F(Params, TextRoundTripsForEveryParameter) {
    for (const ExpectedParam& e : expected_params) {
        for (double n : {0.0, 0.25, 0.5, 0.8, 1.0}) {
            // Only Grid has a max above 1, so only its values are moved to whole steps: 0.8 * 4 =
            // 3.2 becomes 3. The two-way switches do receive fractions such as 0.25.
            const double host_value = e.max > 1 ? std::round(n * e.max) : n;
            const std::string shown = text(e.host_id, host_value);
            const auto back = typed(e.host_id, shown.c_str());
            ASSERT_TRUE(back.has_value()) << e.name << " " << shown;
            // Texts are compared instead of values, because a switch at 0.25 can only come back as
            // a whole step.
            EXPECT_EQ(text(e.host_id, *back), shown) << e.name;
        }
    }
}

TEST_F(Params, ValueEventsAndModulation) {
    InputEventList events;
    events.add(param_value_event(0, target_id, 0.5)); // Target -20
    events.add(param_value_event(0, grid_id, 3.4));   // Grid 1/8 (rounds)
    events.add(param_value_event(0, 12345, 0.5));     // unknown: ignored
    events.add(param_value_event(0, amount_id, NAN)); // not a value: ignored
    send(events);
    EXPECT_NEAR(value(target_id), 0.5, 1e-7);
    EXPECT_EQ(value(grid_id), 3.0);
    EXPECT_EQ(value(amount_id), 1.0);

    // Cleared so the next flush carries modulation only and does not send the base values again.
    events.clear();
    events.add(param_mod_event(0, target_id, 0.25));
    events.add(param_mod_event(0, grid_id, 2.0)); // two steps up: 1/16 clamped at the top
    send(events);
    // Reading a value gives base plus modulation: 0.5 + 0.25 = 0.75, which is -40 + 30 = -10 LUFS.
    // Grid would reach 3 + 2 = 5 and stops at its last step, 4.
    EXPECT_NEAR(value(target_id), 0.75, 1e-7);
    EXPECT_EQ(value(grid_id), 4.0);
    EXPECT_EQ(text(target_id, value(target_id)), "-10 LUFS");

    events.clear();
    events.add(param_mod_event(0, target_id, 0.9)); // clamped at the top
    send(events);
    EXPECT_EQ(value(target_id), 1.0);

    // Zero modulation uncovers the base values again. This shows that modulation never overwrote
    // them, and that a new amount replaces the previous one instead of adding to it.
    events.clear();
    events.add(param_mod_event(0, target_id, 0.0));
    events.add(param_mod_event(0, grid_id, 0.0));
    send(events);
    EXPECT_NEAR(value(target_id), 0.5, 1e-7);
    EXPECT_EQ(value(grid_id), 3.0);
}

// None of the parameters is per note, key, channel or port: hosts that address their events (some
// send note id 0 and port 0 on every event) still move the parameter as a whole.
TEST_F(Params, AddressedEventsActOnTheWholeParameter) {
    struct Address {
        const char* what;
        int32_t note_id;
        int16_t port, channel, key;
    };
    // In CLAP, -1 in an address field matches anything, so each row narrows a different set of
    // fields.
    const Address addresses[] = {
        {"note id 0, port 0", 0, 0, -1, -1},
        {"all zero", 0, 0, 0, 0},
        {"key and channel", -1, -1, 9, 36},
        {"note id only", 1234, -1, -1, -1},
    };
    // A plug-in must be active and processing before it may be given a block, so this order is
    // required.
    ASSERT_TRUE(plugin().activate(48000));
    ASSERT_TRUE(plugin().start_processing());
    std::vector<std::vector<float>> audio(2, std::vector<float>(32));
    for (const Address& a : addresses) {
        // The event is taken by value and its type is left open, so the same helper stamps value
        // and modulation events and returns the changed copy.
        const auto addressed = [&a](auto e) {
            e.note_id = a.note_id;
            e.port_index = a.port;
            e.channel = a.channel;
            e.key = a.key;
            return e;
        };
        InputEventList events;
        events.add(addressed(param_value_event(0, target_id, 0.5))); // Target -20
        // The times 0, 3 and 5 rise and stay inside the 32-frame block, as CLAP requires of an
        // event list.
        events.add(addressed(param_value_event(3, grid_id, 3)));     // Grid 1/8
        events.add(addressed(param_mod_event(5, amount_id, -0.25))); // Amount 75 %
        plugin().process(audio, 0, 32, &events);
        EXPECT_NEAR(value(target_id), 0.5, 1e-7) << a.what;
        EXPECT_EQ(value(grid_id), 3.0) << a.what;
        EXPECT_NEAR(value(amount_id), 0.75, 1e-7) << a.what;

        events.clear(); // back to the defaults, through a flush this time
        // Putting the defaults back makes the next address prove itself; otherwise values left by
        // this pass would satisfy its checks. Amount needs only its modulation removed, since its
        // base was never changed.
        events.add(addressed(param_value_event(0, target_id, 0.65)));
        events.add(addressed(param_value_event(0, grid_id, 2)));
        events.add(addressed(param_mod_event(0, amount_id, 0.0)));
        send(events);
        EXPECT_NEAR(value(target_id), 0.65, 1e-7) << a.what;
        EXPECT_EQ(value(grid_id), 2.0) << a.what;
        EXPECT_EQ(value(amount_id), 1.0) << a.what;
    }
}

TEST_F(Params, ForeignAndMalformedEventsChangeNothing) {
    InputEventList events;
    auto foreign = param_value_event(0, target_id, 0.1);
    // An event type has meaning only within its space, and CLAP's own events use space 0, so this
    // one must not be read as a parameter change.
    foreign.header.space_id = 7;
    events.add(foreign);
    auto short_event = param_value_event(0, target_id, 0.1);
    // Twenty bytes cover the header but end before the value field, so the event must be dropped
    // rather than read past its stated size.
    short_event.header.size = 20;
    events.add(short_event);
    auto unknown = param_value_event(0, target_id, 0.1);
    unknown.header.type = 99;
    events.add(unknown);
    send(events);
    // A flush without an input list must also pass without effect.
    params()->flush(plugin().plugin(), nullptr, nullptr);
    // Still the default of 0.65; had one of the events been taken, this would read 0.1.
    EXPECT_NEAR(value(target_id), 0.65, 1e-6);
}

} // namespace
} // namespace stavel::test
