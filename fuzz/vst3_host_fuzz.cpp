// Stavel.vst3 under libFuzzer, seen from a host that breaks the rules on purpose: each input is a
// program of host calls (fuzz/vst3_host/session.h) on one instance made by the module's factory, in
// any order and with any arguments: buses with any indexes, any processing setup, process calls
// with any block lengths, buffers, parameter changes, events and transport, states from streams
// that fail, every controller call with any ids, values and texts, views without a window, and
// interface queries with any ids.
//
// Invariants: nothing crashes (ASan, UBSan), nothing leaks; every call gives back a result code;
// output samples are finite; parameters read back in 0..1; refusals where the contract leaves no
// doubt; every reference the plug-in took of a host object is given back.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_check.h"
#include "vst3_host/byte_program.h"
#include "vst3_host/plugin_module.h"
#include "vst3_host/session.h"

namespace {

vst3::IPluginFactory* factory = nullptr;
vst3::Uid audio_class{};

// The module's audio effect class, as a host finds it.
vst3::Uid find_audio_class(vst3::IPluginFactory& f) {
    for (vst3::int32 i = 0; i < f.countClasses(); ++i) {
        vst3::PClassInfo info{};
        if (f.getClassInfo(i, &info) == vst3::kResultOk &&
            std::strcmp(info.category, vst3::kVstAudioEffectClass) == 0) {
            vst3::Uid cid;
            std::memcpy(cid.bytes, info.cid, sizeof(cid.bytes));
            return cid;
        }
    }
    std::fprintf(stderr, "vst3_host_fuzz: the factory has no audio effect class\n");
    std::exit(2);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // No display: an editor asked to attach must fail to open its window, never reach a real one.
    unsetenv("DISPLAY");
    factory = stavel::fuzz::open_plugin_factory();
    audio_class = find_audio_class(*factory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    stavel::fuzz::ByteProgram program(data, size);
    stavel::fuzz::Session session(*factory, audio_class, program);
    session.run();
    return 0;
}
