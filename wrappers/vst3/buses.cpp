/*
 * Answers a host's questions about buses from the plug-in definition and one selected index into
 * its port configurations. count decides which buses exist, and the check built on it guards info,
 * activate and arrangement. A proposed pair of arrangements is first matched with find_config,
 * which changes nothing here; the caller then commits the index with select, and channel counts
 * and arrangements follow from it.
 */
#include "buses.h"

#include <cstring>
#include <string>

#include "vst3/text/utf16.h"

namespace stavel_vst3 {

using namespace vst3;

namespace {
// Note input channels a host may address (a MIDI port's sixteen).
constexpr int32 note_channels = 16;
} // namespace

SpeakerArrangement arrangement_of(uint32 channels) {
    return channels == 1 ? SpeakerArr::kMono : channels == 2 ? SpeakerArr::kStereo : SpeakerArr::kEmpty;
}

Buses::Buses(const clapfw::PluginDefinition& definition) : definition_(definition) {}

int32 Buses::count(MediaType type, BusDirection dir) const {
    if (type == kAudio && (dir == kInput || dir == kOutput)) return 1;
    // Without a note input name there is no event bus, so info never reaches the name with a null
    // pointer.
    if (type == kEvent && dir == kInput) return definition_.note_input_name ? 1 : 0;
    return 0;
}

bool Buses::exists(MediaType type, BusDirection dir, int32 index) const {
    return index >= 0 && index < count(type, dir);
}

tresult Buses::info(MediaType type, BusDirection dir, int32 index, BusInfo& bus) const {
    if (!exists(type, dir, index)) return kInvalidArgument;
    std::memset(&bus, 0, sizeof(bus));
    bus.mediaType = type;
    bus.direction = dir;
    bus.busType = kMain;
    bus.flags = BusInfo::kDefaultActive;
    if (type == kAudio) {
        bus.channelCount = int32(channels());
        vst3::text::write_utf16_field(dir == kInput ? "Input" : "Output", bus.name, 128);
    } else {
        bus.channelCount = note_channels;
        vst3::text::write_utf16_field(definition_.note_input_name, bus.name, 128);
    }
    return kResultOk;
}

tresult Buses::activate(MediaType type, BusDirection dir, int32 index, bool state) {
    if (!exists(type, dir, index)) return kInvalidArgument;
    // dir can index the array because exists lets only input (0) and output (1) through.
    if (type == kAudio) audio_active_[dir] = state;
    else events_active_ = state;
    return kResultOk;
}

bool Buses::find_config(const SpeakerArrangement* in, int32 ins, const SpeakerArrangement* out, int32 outs,
                        std::size_t& config) const {
    // A configuration has one channel count for both sides, so mono in with stereo out finds
    // nothing.
    if (!in || !out || ins != 1 || outs != 1 || in[0] != out[0]) return false;
    for (std::size_t i = 0; i < definition_.port_configs.size(); ++i) {
        if (arrangement_of(definition_.port_configs[i].channels) == in[0]) {
            config = i;
            return true;
        }
    }
    return false;
}

tresult Buses::arrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) const {
    if (!exists(kAudio, dir, index)) return kInvalidArgument;
    arr = arrangement_of(channels());
    return kResultOk;
}

} // namespace stavel_vst3
