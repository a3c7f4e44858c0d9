// The built Stavel.vst3, loaded through the VST 3 SDK's hosting classes as a DAW loads it, against
// the built stavel.clap loaded with dlopen: the same audio bit for bit (audio-detected and MIDI
// notes), the same latency, the same saved-state bytes, the same parameter ids, Bypass flagged as
// the VST 3 bypass parameter, and the same maker in the factory and the bundle's moduleinfo.json.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/host_id.h"
#include "hosting/host.h"
#include "public.sdk/source/vst/hosting/eventlist.h"
#include "public.sdk/source/vst/hosting/processdata.h"
#include "public.sdk/source/vst/moduleinfo/moduleinfoparser.h"
#include "vst3_instance.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using stavel::test::Vst3Instance;

constexpr double sample_rate = 48000.0;
constexpr uint32_t block_frames = 512;
// Keep this a multiple of block_frames: both runs step in whole blocks, and a partial last block
// would make the copies run past the end of the clip.
constexpr uint32_t clip_frames = 48000 * 4; // 375 blocks

// A bass line of ten notes, 0.4 s apart, alternating quiet and loud (a switch-up every note), on
// both channels with a small difference between them.
std::vector<std::vector<float>> bass_clip() {
    std::vector<std::vector<float>> clip(2, std::vector<float>(clip_frames, 0.0f));
    for (uint32_t i = 0; i < clip_frames; ++i) {
        const double t = i / sample_rate;
        // Index of the current note; since is the time from its start, so the oscillator phase and
        // the envelope restart with each note.
        const int note = int(t / 0.4);
        const double since = t - note * 0.4;
        // The pitch climbs a semitone per note and wraps after five: notes 0 and 5 are at 41.2 Hz,
        // note 4 at about 51.9 Hz. These are the pitches of the MIDI keys 28 to 32 that
        // bass_notes() sends.
        const double hz = 41.2 * std::pow(2.0, (note % 5) / 12.0);
        const double level = note % 2 ? 0.5 : 0.08;
        // A linear rise over the first 5 ms (240 frames), multiplied by a decay that leaves about
        // 45% of the level by the end of the note, exp(-0.8).
        const double envelope = std::min(1.0, since / 0.005) * std::exp(-since * 2.0);
        const double s = level * envelope * std::sin(2.0 * M_PI * hz * since);
        clip[0][i] = float(s);
        clip[1][i] = float(s * 0.9 + 0.001 * std::sin(2.0 * M_PI * 3.0 * hz * since));
    }
    return clip;
}

// One note-on every 0.4 s, each ending 0.3 s later: (frame, key, on).
struct Note {
    // Counted from the start of the clip; the runs turn it into an offset within the block.
    uint32_t frame;
    int16_t key;
    bool on;
};
// The list comes out sorted by frame, which the runs rely on because they walk it with an index
// that only moves forward. Note 1 starts at 19200 and ends at 33600, before note 2 starts at
// 38400; the last note-off, at 187200, still falls inside the clip's 192000 frames.
std::vector<Note> bass_notes() {
    std::vector<Note> notes;
    for (int i = 0; i < 10; ++i) {
        const auto start = uint32_t(i * 0.4 * sample_rate);
        notes.push_back({start, int16_t(28 + i % 5), true});
        notes.push_back({start + uint32_t(0.3 * sample_rate), int16_t(28 + i % 5), false});
    }
    return notes;
}

// A saved state as the plug-in writes it: 8-byte little-endian length, then the document.
std::vector<uint8_t> state_bytes(const std::string& params_json) {
    const std::string doc = R"({"version":"0.2.0","params":)" + params_json + R"(,"fields":{}})";
    std::vector<uint8_t> bytes(8 + doc.size());
    // Lowest byte first: with "{}" as parameters the document is 43 bytes long, so the prefix is
    // 2B followed by seven zeros. The size is widened to 64 bits first because the last shift is
    // by 56.
    for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(uint64_t(doc.size()) >> (8 * i));
    std::copy(doc.begin(), doc.end(), bytes.begin() + 8);
    return bytes;
}

// --- The CLAP side -----------------------------------------------------------------------------

struct ClapRun {
    // Indexed by channel, then frame; stays empty when the plug-in could not be loaded, which the
    // caller's size check catches.
    std::vector<std::vector<float>> out;
    uint32_t latency = 0;
};

// Loads the state before activating, so that the latency read afterwards belongs to the
// configuration under test. run_vst3() follows the same order with the same blocks and notes,
// which is what makes the two outputs comparable.
ClapRun run_clap(const std::vector<uint8_t>& state) {
    ClapRun run;
    clapfw::hosting::Host host;
    clapfw::hosting::LoadedModule module(STAVEL_CLAP_PATH);
    EXPECT_TRUE(module.entry()) << module.error();
    // EXPECT_TRUE records the failure but carries on, so the function has to leave by itself
    // before it uses the factory.
    if (!module.entry()) return run;
    const clap::PluginDescriptor* desc = module.factory()->get_plugin_descriptor(module.factory(), 0);
    clapfw::hosting::PluginHandle plugin(module.entry(), host, desc->id);
    EXPECT_TRUE(plugin.load(state));
    // As the wrapper activates: min and max frames both the host's largest block.
    EXPECT_TRUE(plugin.activate(sample_rate, block_frames, block_frames));
    EXPECT_TRUE(plugin.start_processing());
    run.latency = plugin.extension<clap::PluginLatency>(clap::ext_latency)->get(plugin.plugin());

    // The output starts as a copy of the input clip and is processed in place, block by block.
    run.out = bass_clip();
    const std::vector<Note> notes = bass_notes();
    // Without a host process context the wrapper hands over a transport with no flags set.
    clap::TransportEvent transport{};
    transport.header = {sizeof(transport), 0, clap::core_event_space, clap::event_transport, 0};
    std::size_t next_note = 0;
    for (uint32_t offset = 0; offset < clip_frames; offset += block_frames) {
        clapfw::hosting::InputEventList events;
        // Takes the notes that start before the end of this block; the index persists across
        // blocks, so each note is sent once. The note at frame 19200 goes into the block starting
        // at 18944, with offset 256.
        for (; next_note < notes.size() && notes[next_note].frame < offset + block_frames; ++next_note) {
            const Note& n = notes[next_note];
            clap::NoteEvent e = clapfw::hosting::note_event(n.on ? clap::event_note_on : clap::event_note_off,
                                                            n.frame - offset, n.key, double(0.75f));
            // -1 means no particular note id in CLAP; the VST 3 events below carry -1 as well.
            e.note_id = -1;
            events.add(e);
        }
        plugin.process(run.out, offset, block_frames, &events, nullptr, &transport);
    }
    plugin.stop_processing();
    plugin.deactivate();
    return run;
}

// --- The VST 3 side ----------------------------------------------------------------------------

struct Vst3Run {
    std::vector<std::vector<float>> out;
    uint32_t latency = 0;
};

// Drives the processor through the VST 3 call sequence: setup and bus arrangement while inactive,
// then activation, then processing. Returns an empty output if the instance did not load.
Vst3Run run_vst3(const std::vector<uint8_t>& state) {
    Vst3Run run;
    Vst3Instance vst;
    if (!vst.ok()) return run;
    EXPECT_TRUE(vst.set_state(state));
    ProcessSetup setup{kRealtime, kSample32, int32(block_frames), sample_rate};
    EXPECT_EQ(vst.processor().setupProcessing(setup), kResultOk);
    SpeakerArrangement stereo = SpeakerArr::kStereo;
    EXPECT_EQ(vst.processor().setBusArrangements(&stereo, 1, &stereo, 1), kResultOk);
    vst.component().activateBus(kAudio, kInput, 0, true);
    vst.component().activateBus(kAudio, kOutput, 0, true);
    // The MIDI notes arrive on this event bus, so it is activated along with the audio buses.
    vst.component().activateBus(kEvent, kInput, 0, true);
    EXPECT_EQ(vst.component().setActive(true), kResultOk);
    EXPECT_EQ(vst.processor().setProcessing(true), kResultOk);
    run.latency = vst.processor().getLatencySamples();

    HostProcessData data;
    // Allocates the channel buffers from the component's bus layout, so it has to follow
    // setBusArrangements().
    EXPECT_TRUE(data.prepare(vst.component(), int32(block_frames), kSample32));
    EventList events;
    // Only the pointer is stored: the same list is refilled for every block and must outlive the
    // processing loop.
    data.inputEvents = &events;
    data.processContext = nullptr;

    const std::vector<std::vector<float>> in = bass_clip();
    const std::vector<Note> notes = bass_notes();
    run.out.assign(2, std::vector<float>(clip_frames, 0.0f));
    std::size_t next_note = 0;
    for (uint32_t offset = 0; offset < clip_frames; offset += block_frames) {
        // Without this the notes of earlier blocks would be sent again.
        events.clear();
        for (; next_note < notes.size() && notes[next_note].frame < offset + block_frames; ++next_note) {
            const Note& n = notes[next_note];
            Event e{};
            e.busIndex = 0;
            e.sampleOffset = int32(n.frame - offset);
            if (n.on) {
                e.type = Event::kNoteOnEvent;
                // The fields are channel, pitch, tuning, velocity, length and note id. The
                // velocity 0.75 is exact in both float and double, so the CLAP side's double holds
                // the same value.
                e.noteOn = {0, n.key, 0.0f, 0.75f, 0, -1};
            } else {
                e.type = Event::kNoteOffEvent;
                // The order differs from note-on: channel, pitch, velocity, note id, tuning.
                e.noteOff = {0, n.key, 0.75f, -1, 0.0f};
            }
            events.addEvent(e);
        }
        data.numSamples = int32(block_frames);
        for (int c = 0; c < 2; ++c) {
            // Input and output have their own buffers here, unlike the in-place CLAP run, so each
            // block is copied in before the call and out after it.
            std::memcpy(data.inputs[0].channelBuffers32[c], in[c].data() + offset, block_frames * sizeof(float));
        }
        EXPECT_EQ(vst.processor().process(data), kResultOk);
        for (int c = 0; c < 2; ++c) {
            std::memcpy(run.out[c].data() + offset, data.outputs[0].channelBuffers32[c], block_frames * sizeof(float));
        }
    }
    vst.processor().setProcessing(false);
    vst.component().setActive(false);
    return run;
}

// --- The tests ---------------------------------------------------------------------------------

TEST(Vst3Module, ProcessesBitForBitAsTheClap) {
    // Each case is a params object for state_bytes(). The note events are sent in every case,
    // including those that do not select MIDI as the source.
    const struct {
        const char* what;
        std::string params;
    } cases[] = {
        {"defaults: grid parts, running free", "{}"},
        {"parts at notes found in the audio",
         R"({"segment":{"string":"notes"},"target":{"f32":-18.0},"from":{"f32":80.0}})"},
        {"parts at MIDI notes from the event bus",
         R"({"source":{"string":"midi"},"segment":{"string":"notes"},"output":{"f32":-3.0},"range":{"f32":6.0}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> state = state_bytes(c.params);
        const ClapRun clap = run_clap(state);
        const Vst3Run vst3 = run_vst3(state);
        // Fatal checks: after a failed load the outputs are empty, and the indexing below would go
        // out of bounds.
        ASSERT_EQ(clap.out.size(), 2u);
        ASSERT_EQ(vst3.out.size(), 2u);
        EXPECT_GT(clap.latency, 0u);
        EXPECT_EQ(vst3.latency, clap.latency);
        for (int ch = 0; ch < 2; ++ch) {
            // Compares the bytes, not the values, so even 0.0 against -0.0 would count as a
            // difference; no tolerance is allowed.
            EXPECT_EQ(std::memcmp(clap.out[ch].data(), vst3.out[ch].data(), clip_frames * sizeof(float)), 0)
                << "channel " << ch;
        }
        // Levelling happened: the output is not the input.
        EXPECT_NE(std::memcmp(clap.out[0].data(), bass_clip()[0].data(), clip_frames * sizeof(float)), 0);
    }
}

TEST(Vst3Module, SavesTheClapStateBytes) {
    const std::vector<uint8_t> loaded =
        state_bytes(R"({"bypass":{"bool":true},"grid":{"string":"1-8"},"target":{"f32":-20.0}})");
    clapfw::hosting::Host host;
    clapfw::hosting::LoadedModule module(STAVEL_CLAP_PATH);
    ASSERT_TRUE(module.entry()) << module.error();
    clapfw::hosting::PluginHandle clap(module.entry(), host,
                                       module.factory()->get_plugin_descriptor(module.factory(), 0)->id);
    std::vector<uint8_t> clap_fresh, clap_loaded;
    // Saved before anything is loaded, so these are the default state's bytes; they are compared
    // with a VST 3 instance that is just as fresh.
    ASSERT_TRUE(clap.save(clap_fresh));
    ASSERT_TRUE(clap.load(loaded));
    ASSERT_TRUE(clap.save(clap_loaded));

    Vst3Instance vst;
    ASSERT_TRUE(vst.ok());
    EXPECT_EQ(vst.state(), clap_fresh);
    ASSERT_TRUE(vst.set_state(loaded));
    // Compared with what the CLAP saves after the same load, not with the loaded bytes, so the
    // plug-in may write the document differently from the hand-made one.
    EXPECT_EQ(vst.state(), clap_loaded);
    // The controller follows the load (hosts show and automate its values).
    EXPECT_EQ(vst.controller().getParamNormalized(clapfw::host_id_of("bypass")), 1.0);
    // A project saved by the VST3 opens in the CLAP, and back.
    ASSERT_TRUE(clap.load(vst.state()));
    std::vector<uint8_t> again;
    ASSERT_TRUE(clap.save(again));
    // The state has now gone through VST 3 and back into the CLAP, and must come out unchanged.
    EXPECT_EQ(again, clap_loaded);
}

TEST(Vst3Module, ParametersKeepTheClapHostIdsAndBypassIsTheBypass) {
    clapfw::hosting::Host host;
    clapfw::hosting::LoadedModule module(STAVEL_CLAP_PATH);
    ASSERT_TRUE(module.entry()) << module.error();
    clapfw::hosting::PluginHandle clap(module.entry(), host,
                                       module.factory()->get_plugin_descriptor(module.factory(), 0)->id);
    const auto* params = clap.extension<clap::PluginParams>(clap::ext_params);
    ASSERT_TRUE(params);

    Vst3Instance vst;
    ASSERT_TRUE(vst.ok());
    const uint32_t count = params->count(clap.plugin());
    ASSERT_EQ(count, 10u);
    int bypass_params = 0;
    for (uint32_t i = 0; i < count; ++i) {
        clap::ParamInfo info{};
        ASSERT_TRUE(params->get_info(clap.plugin(), i, &info));
        SCOPED_TRACE(info.name);
        bool found = false;
        // Looks the parameter up by id, so the order may differ between the formats. The search
        // runs only from CLAP to VST 3: a VST 3 parameter with no CLAP counterpart does not fail
        // the test.
        for (int32 j = 0; j < vst.controller().getParameterCount(); ++j) {
            ParameterInfo v{};
            ASSERT_EQ(vst.controller().getParameterInfo(j, v), kResultOk);
            if (v.id != info.id) continue;
            found = true;
            const bool is_bypass = (info.flags & clap::param_is_bypass) != 0;
            EXPECT_EQ((v.flags & ParameterInfo::kIsBypass) != 0, is_bypass);
            // Counted over the matched parameters, so the final check also fails if neither format
            // flags a bypass, a case in which the comparison above would still agree.
            bypass_params += (v.flags & ParameterInfo::kIsBypass) ? 1 : 0;
            EXPECT_NE(v.flags & ParameterInfo::kCanAutomate, 0);
        }
        EXPECT_TRUE(found) << "no VST3 parameter with id " << info.id;
    }
    EXPECT_EQ(bypass_params, 1);
}

// The maker as hosts show it, from the factory and from moduleinfo.json (which hosts read without
// loading the module): the descriptor's vendor, and the web address and contact of the project.
TEST(Vst3Module, FactoryAndModuleInfoNameTheMaker) {
    clapfw::hosting::LoadedModule clap(STAVEL_CLAP_PATH);
    ASSERT_TRUE(clap.entry()) << clap.error();
    // Taken from the CLAP descriptor rather than written out here, so the two formats are checked
    // against each other.
    const std::string vendor = clap.factory()->get_plugin_descriptor(clap.factory(), 0)->vendor;
    ASSERT_FALSE(vendor.empty());

    std::string error;
    // The factory information is available from the loaded module alone, so no component is
    // created.
    const auto vst3 = VST3::Hosting::Module::create(STAVEL_VST3_PATH, error);
    ASSERT_TRUE(vst3) << error;
    const auto info = vst3->getFactory().info();
    EXPECT_EQ(info.vendor(), vendor);
    EXPECT_EQ(info.url(), STAVEL_VENDOR_URL);
    EXPECT_EQ(info.email(), STAVEL_CONTACT_EMAIL);

    // The VST 3 path is a bundle directory, so the file can be opened beneath it.
    std::ifstream file(std::string(STAVEL_VST3_PATH) + "/Contents/Resources/moduleinfo.json");
    ASSERT_TRUE(file) << "no moduleinfo.json in the bundle";
    std::stringstream json;
    json << file.rdbuf();
    std::stringstream parse_errors;
    // Yields no value when the JSON does not parse; the reasons are then in parse_errors.
    const auto moduleinfo = ModuleInfoLib::parseJson(json.str(), &parse_errors);
    ASSERT_TRUE(moduleinfo) << parse_errors.str();
    EXPECT_EQ(moduleinfo->factoryInfo.vendor, vendor);
    EXPECT_EQ(moduleinfo->factoryInfo.url, STAVEL_VENDOR_URL);
    EXPECT_EQ(moduleinfo->factoryInfo.email, STAVEL_CONTACT_EMAIL);
    // Fatal, because the next line indexes the first class.
    ASSERT_EQ(moduleinfo->classes.size(), 1u);
    EXPECT_EQ(moduleinfo->classes[0].vendor, vendor);
}

} // namespace
