// The state extension: an 8-byte little-endian length, then the JSON document. [main-thread]

#include <cstring>
#include <string>
#include <vector>

#include "framework/editor_hooks.h"
#include "framework/extensions.h"
#include "framework/plugin_instance.h"
#include "framework/state_codec.h"

namespace clapfw {

namespace {

// Our documents are a few hundred bytes; a longer one is refused before it is read.
constexpr uint64_t largest_document = 16u << 20;

bool write_all(const clap::OutputStream* stream, const void* data, uint64_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const int64_t written = stream->write(stream, bytes, size);
        if (written <= 0 || uint64_t(written) > size) return false;
        bytes += written;
        size -= uint64_t(written);
    }
    return true;
}

// Reads exactly `size` bytes, however few the stream hands over per call.
bool read_exactly(const clap::InputStream* stream, void* data, uint64_t size) {
    auto* bytes = static_cast<uint8_t*>(data);
    while (size > 0) {
        const int64_t got = stream->read(stream, bytes, size);
        if (got <= 0 || uint64_t(got) > size) return false;
        bytes += got;
        size -= uint64_t(got);
    }
    return true;
}

bool CLAP_ABI_CALL state_save(const clap::Plugin* p, const clap::OutputStream* stream) {
    auto* self = PluginInstance::from(p);
    if (!self || !stream || !stream->write) return false;
    const std::string doc = encode_state(self->params(), self->definition().descriptor->version);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = uint8_t(uint64_t(doc.size()) >> (8 * i));
    return write_all(stream, length, sizeof(length)) && write_all(stream, doc.data(), doc.size());
}

bool CLAP_ABI_CALL state_load(const clap::Plugin* p, const clap::InputStream* stream) {
    auto* self = PluginInstance::from(p);
    if (!self || !stream || !stream->read) return false;
    uint8_t length_bytes[8];
    if (!read_exactly(stream, length_bytes, sizeof(length_bytes))) return false;
    uint64_t length = 0;
    for (int i = 0; i < 8; ++i) length |= uint64_t(length_bytes[i]) << (8 * i);
    if (length > largest_document) return false;

    // Grow with what actually arrives rather than trusting the announced length.
    std::string doc;
    char chunk[4096];
    while (doc.size() < length) {
        const uint64_t want = std::min<uint64_t>(sizeof(chunk), length - doc.size());
        if (!read_exactly(stream, chunk, want)) return false;
        doc.append(chunk, want);
    }
    if (!decode_state(self->params(), doc)) return false;

    const bool ok = self->reinitialize_after_load();
    // The host's view of the values (automation lanes, a wrapper's own parameter copies) must
    // follow the loaded state.
    const clap::HostParams* host_params = self->host_extensions().params;
    if (host_params && host_params->rescan) host_params->rescan(self->host(), clap::param_rescan_values);
    if (EditorHooks* editor = self->editor()) editor->parameters_changed();
    request_resize_to_stored_size(*self);
    return ok;
}

const clap::PluginState state_extension{state_save, state_load};

} // namespace

const void* find_state_extension(PluginInstance&, const char* id) {
    return std::strcmp(id, clap::ext_state) == 0 ? &state_extension : nullptr;
}

} // namespace clapfw
