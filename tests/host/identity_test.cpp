// Identity, ports, extensions and lifecycle answers, seen through clap_entry.

#include <cstring>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace stavel::test {
namespace {

using clapfw::hosting::LoadedModule;

// Loads the module without the fixture, since the entry and factory must answer before any
// instance exists.
TEST(Entry, OffersOnlyThePluginFactoryAndOneDescriptor) {
    LoadedModule module(STAVEL_CLAP_PATH);
    ASSERT_NE(module.entry(), nullptr) << module.error();
    const clap::PluginEntry* entry = module.entry();
    EXPECT_EQ(entry->clap_version.major, 1u);
    EXPECT_EQ(entry->clap_version.minor, 2u);
    EXPECT_EQ(entry->clap_version.revision, 2u);
    EXPECT_EQ(entry->get_factory("clap.preset-discovery-factory/2"), nullptr);
    EXPECT_EQ(entry->get_factory(""), nullptr);
    EXPECT_EQ(entry->get_factory(nullptr), nullptr);

    // init and deinit may come more than once.
    EXPECT_TRUE(entry->init(STAVEL_CLAP_PATH));
    // Balances only the init just above. The factory calls that follow must still work, so this
    // deinit may not tear down what the module's own loading set up.
    entry->deinit();

    const clap::PluginFactory* factory = module.factory();
    ASSERT_NE(factory, nullptr);
    ASSERT_EQ(factory->get_plugin_count(factory), 1u);
    // With a count of 1, index 0 is the only valid one and 1 is the first past the end.
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
    const clap::PluginDescriptor* d = factory->get_plugin_descriptor(factory, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->id, plugin_id);
    EXPECT_TRUE(std::string(d->id).ends_with(".ferrowick.stavel"));
    EXPECT_STREQ(d->name, "Stavel");
    EXPECT_STREQ(d->vendor, "Ferrowick");
    ASSERT_NE(d->url, nullptr);
    EXPECT_STREQ(d->url, "");
    EXPECT_EQ(d->manual_url, nullptr);
    EXPECT_EQ(d->support_url, nullptr);
    EXPECT_STREQ(d->version, "0.2.0");
    EXPECT_STREQ(d->description, "Levels every note or switch-up to one loudness with a single gain each");
    std::vector<std::string> features;
    // The feature list has no length; it ends at a null pointer. The comparison below fixes the
    // order of the entries as well as their names.
    for (auto f = d->features; *f; ++f) features.emplace_back(*f);
    EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "utility", "stereo", "mono"}));
}

// The ids tried are near misses, such as one character too many or one too few, so a prefix
// comparison in either direction would fail here, as would matching on the display name.
TEST(Entry, CreatesOnlyForTheExactId) {
    LoadedModule module(STAVEL_CLAP_PATH);
    const clap::PluginFactory* factory = module.factory();
    ASSERT_NE(factory, nullptr);
    clapfw::hosting::Host host;
    for (const char* id : {"com.ferrowick.stavel.", "com.ferrowick.stave", "com.ferrowick.stavelx", "", "STAVEL"})
        EXPECT_EQ(factory->create_plugin(factory, host.clap_host(), id), nullptr) << id;
    EXPECT_EQ(factory->create_plugin(factory, host.clap_host(), nullptr), nullptr);
    // The id is right this time, so the refusal can only come from the null host.
    EXPECT_EQ(factory->create_plugin(factory, nullptr, plugin_id), nullptr);
}

using Identity = HostFixture;

// The ids are written out as text instead of using the header's constants, so a wrong constant
// shows up here.
TEST_F(Identity, AnswersItsExtensionsAndNoOthers) {
    for (const char* id : {"clap.audio-ports-config", "clap.audio-ports", "clap.note-ports", "clap.params",
                           "clap.latency", "clap.tail", "clap.render", "clap.remote-controls/2"})
        EXPECT_NE(plugin().extension<void>(id), nullptr) << id;
    // Matching must be exact: "clap.params." has one character too many, and
    // "clap.remote-controls" lacks the "/2" that the answered id carries.
    for (const char* id : {"clap.voice-info", "clap.note-name", "clap.preset-load", "clap.audio-ports-activation",
                           "clap.surround", "clap.ambisonic", "clap.params.", "", "clap.remote-controls"})
        EXPECT_EQ(plugin().extension<void>(id), nullptr) << id;
    // Calls the plug-in's own function directly, to show that a null id is answered with null and
    // not dereferenced.
    EXPECT_EQ(plugin().plugin()->get_extension(plugin().plugin(), nullptr), nullptr);
}

// Checks the list of configurations first, then that the ports follow the selected one. The
// instance is never activated here, as CLAP allows a selection only while the plug-in is inactive.
TEST_F(Identity, PortConfigurationsAndSelection) {
    const auto* configs = plugin().extension<clap::PluginAudioPortsConfig>(clap::ext_audio_ports_config);
    const auto* ports = plugin().extension<clap::PluginAudioPorts>(clap::ext_audio_ports);
    ASSERT_TRUE(configs && ports);
    ASSERT_EQ(configs->count(plugin().plugin()), 2u);
    struct Expected {
        clap::Id id;
        const char* name;
        uint32_t channels;
        const char* type;
    };
    // Index and id agree for both entries, so id 1 passed to select below means mono.
    const Expected expected[] = {{0, "Stereo", 2, "stereo"}, {1, "Mono", 1, "mono"}};
    for (uint32_t i = 0; i < 2; ++i) {
        clap::AudioPortsConfig c{};
        ASSERT_TRUE(configs->get(plugin().plugin(), i, &c));
        EXPECT_EQ(c.id, expected[i].id);
        EXPECT_STREQ(c.name, expected[i].name);
        EXPECT_EQ(c.input_port_count, 1u);
        EXPECT_EQ(c.output_port_count, 1u);
        EXPECT_TRUE(c.has_main_input);
        EXPECT_TRUE(c.has_main_output);
        EXPECT_EQ(c.main_input_channel_count, expected[i].channels);
        EXPECT_EQ(c.main_output_channel_count, expected[i].channels);
        EXPECT_STREQ(c.main_input_port_type, expected[i].type);
        EXPECT_STREQ(c.main_output_port_type, expected[i].type);
    }
    clap::AudioPortsConfig unused{};
    // Two configurations exist, so index 2 is the first past the end.
    EXPECT_FALSE(configs->get(plugin().plugin(), 2, &unused));

    // Run after each selection to compare both directions with the expected layout. A failed
    // ASSERT in here leaves only the lambda, and the test goes on with the next selection.
    const auto check_ports = [&](uint32_t channels, const char* type) {
        for (bool is_input : {true, false}) {
            ASSERT_EQ(ports->count(plugin().plugin(), is_input), 1u);
            clap::AudioPortInfo info{};
            ASSERT_TRUE(ports->get(plugin().plugin(), 0, is_input, &info));
            EXPECT_EQ(info.id, is_input ? 0u : 1u);
            EXPECT_STREQ(info.name, is_input ? "Input" : "Output");
            EXPECT_EQ(info.flags, uint32_t(clap::audio_port_is_main));
            EXPECT_EQ(info.channel_count, channels);
            EXPECT_STREQ(info.port_type, type);
            // Each port names the id of its opposite: the input, id 0, gives 1, and the output, id
            // 1, gives 0. This pairing lets a host pass one buffer for both, as the impulse test
            // in the driver tests does.
            EXPECT_EQ(info.in_place_pair, is_input ? 1u : 0u);
            EXPECT_FALSE(ports->get(plugin().plugin(), 1, is_input, &info));
        }
    };
    check_ports(2, "stereo");
    // An unknown id is refused and the stereo layout stays, which the repeated check confirms.
    EXPECT_FALSE(configs->select(plugin().plugin(), 2));
    check_ports(2, "stereo");
    EXPECT_TRUE(configs->select(plugin().plugin(), 1));
    check_ports(1, "mono");
    // Selecting back to stereo shows that the change works in both directions, not just away from
    // the default.
    EXPECT_TRUE(configs->select(plugin().plugin(), 0));
    check_ports(2, "stereo");
}

// The port exists on the input side only; the boolean passed to count and get is true for input.
TEST_F(Identity, OneNoteInputPort) {
    const auto* notes = plugin().extension<clap::PluginNotePorts>(clap::ext_note_ports);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->count(plugin().plugin(), true), 1u);
    EXPECT_EQ(notes->count(plugin().plugin(), false), 0u);
    clap::NotePortInfo info{};
    ASSERT_TRUE(notes->get(plugin().plugin(), 0, true, &info));
    EXPECT_EQ(info.id, 0u);
    EXPECT_STREQ(info.name, "Note Input");
    // Compared as a whole bit mask, so offering a further dialect fails here just as dropping one
    // does.
    EXPECT_EQ(info.supported_dialects, uint32_t(clap::note_dialect_clap | clap::note_dialect_midi));
    EXPECT_EQ(info.preferred_dialect, uint32_t(clap::note_dialect_clap));
    EXPECT_FALSE(notes->get(plugin().plugin(), 1, true, &info));
    // Index 0 is valid for input but not for output, where the count is 0, so get has to look at
    // the direction as well as the index.
    EXPECT_FALSE(notes->get(plugin().plugin(), 0, false, &info));
}

// Before activation there is no sample rate to derive a latency from and no block has run, so
// latency and tail are both 0.
TEST_F(Identity, LatencyTailAndRenderBeforeActivation) {
    const auto* latency = plugin().extension<clap::PluginLatency>(clap::ext_latency);
    const auto* tail = plugin().extension<clap::PluginTail>(clap::ext_tail);
    const auto* render = plugin().extension<clap::PluginRender>(clap::ext_render);
    const auto* remote = plugin().extension<clap::PluginRemoteControls>(clap::ext_remote_controls);
    ASSERT_TRUE(latency && tail && render && remote);
    EXPECT_EQ(latency->get(plugin().plugin()), 0u);
    EXPECT_EQ(tail->get(plugin().plugin()), 0u);
    EXPECT_FALSE(render->has_hard_realtime_requirement(plugin().plugin()));
    EXPECT_TRUE(render->set(plugin().plugin(), clap::render_offline));
    // 7 is neither of CLAP's two render modes, realtime and offline, so it must be refused.
    EXPECT_FALSE(render->set(plugin().plugin(), 7));
    // The extension is answered although it has no pages, so even page 0 must be refused.
    EXPECT_EQ(remote->count(plugin().plugin()), 0u);
    clap::RemoteControlsPage page{};
    EXPECT_FALSE(remote->get(plugin().plugin(), 0, &page));
}

} // namespace
} // namespace stavel::test
