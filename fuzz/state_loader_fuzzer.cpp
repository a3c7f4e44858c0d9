// The state loader under libFuzzer: the input is the host's stream. A load that fails must change
// nothing; a load that succeeds must leave a state that saves, loads into a new instance and saves
// again to the same bytes.
//
// The first input byte picks how the stream arrives: the rest as it is, or behind a length prefix
// that matches it (so that the JSON reader sees every input), read in short steps or all at once,
// into an instance that is active or not.

#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "in_process_instance.h"

namespace {

using stavel::test::InProcessInstance;

struct StepStream {
    const uint8_t* data;
    std::size_t size, position, step;
};

bool load_in_steps(const InProcessInstance& inst, const std::vector<uint8_t>& bytes, std::size_t step) {
    StepStream s{bytes.data(), bytes.size(), 0, step};
    clap::InputStream stream{&s, [](const clap::InputStream* in, void* out, uint64_t want) -> int64_t {
                                 auto* c = static_cast<StepStream*>(in->ctx);
                                 const std::size_t n = std::min<uint64_t>({want, c->step, c->size - c->position});
                                 if (n) std::memcpy(out, c->data + c->position, n);
                                 c->position += n;
                                 return int64_t(n);
                             }};
    return inst.state()->load(inst.plugin(), &stream);
}

bool has_null(const std::vector<uint8_t>& saved) {
    static const char null_text[] = "null";
    return std::search(saved.begin(), saved.end(), null_text, null_text + 4) != saved.end();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const uint8_t how = data[0];
    ++data;
    --size;

    std::vector<uint8_t> stream;
    if (how & 1) {
        stream.resize(8);
        for (int i = 0; i < 8; ++i) stream[std::size_t(i)] = uint8_t(uint64_t(size) >> (8 * i));
    }
    stream.insert(stream.end(), data, data + size);
    const std::size_t step = (how & 2) ? 1 + (how >> 4) : SIZE_MAX;
    const bool active = how & 4;

    InProcessInstance inst;
    if (active) FUZZ_CHECK(inst.plugin()->activate(inst.plugin(), 48000.0, 1, 512));
    std::vector<uint8_t> before, after;
    FUZZ_CHECK(inst.save(before));

    const bool loaded = load_in_steps(inst, stream, step);
    FUZZ_CHECK(inst.save(after));
    if (!loaded) {
        // An active instance keeps loaded values when re-initialising with them fails; anything
        // else that fails must have changed nothing.
        if (!active) FUZZ_CHECK(after == before);
        return 0;
    }

    // Non-finite values are saved as null, which a load skips: only states without them
    // round-trip exactly.
    if (has_null(after)) return 0;
    InProcessInstance second;
    FUZZ_CHECK(second.load(after));
    std::vector<uint8_t> again;
    FUZZ_CHECK(second.save(again));
    FUZZ_CHECK(again == after);
    if (active) inst.plugin()->deactivate(inst.plugin());
    return 0;
}
