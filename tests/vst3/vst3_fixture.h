#pragma once
// The bundle loaded through our VST 3 test host as a DAW loads it, and instances of its class
// made the way hosts make them, for the VST 3 tests.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "hosting/bundle.h"
#include "hosting/host_application.h"
#include "hosting/instance.h"
#include "hosting/memory_stream.h"

namespace stavel::test {

using namespace vst3;
using vst3::hosting::ComPtr;
using vst3::hosting::make_host_object;
using vst3::hosting::query;

inline constexpr Uid stavel_class_id = make_uid(0x60D6DAE6, 0x2CA15FE5, 0xA2C94E31, 0xCDC2DBD1);
inline constexpr double default_rate = 48000.0;
inline constexpr int32 default_block = 512;

// The module and the host's context.
class Vst3Module : public ::testing::Test {
protected:
    void SetUp() override;

    IPluginFactory& factory() const { return *bundle_->factory(); }
    // A new instance of Stavel's class, initialised with the host's context.
    std::unique_ptr<hosting::Instance> new_instance() const;

    std::unique_ptr<hosting::Bundle> bundle_;
    ComPtr<hosting::HostApplication> host_ = make_host_object<hosting::HostApplication>();
};

// One instance, initialised.
class Vst3Plugin : public Vst3Module {
protected:
    void SetUp() override;
    void TearDown() override { instance_.reset(); }

    IComponent& component() const { return instance_->component(); }
    IAudioProcessor& processor() const { return instance_->processor(); }
    IEditController& controller() const { return instance_->controller(); }

    tresult setup(double rate = default_rate, int32 max_block = default_block, int32 mode = kRealtime) const;
    // Set up, the arrangement of `channels` on both sides, setActive(true), setProcessing(true).
    void start(double rate = default_rate, int32 max_block = default_block, int32 channels = 2) const;
    void stop() const;

    std::vector<uint8_t> save() const;
    tresult load(const std::vector<uint8_t>& bytes, hosting::StreamLimits limits = {}) const;

    std::unique_ptr<hosting::Instance> instance_;
};

// The speaker arrangement of `channels` (1 or 2).
SpeakerArrangement arrangement_of(int32 channels);

} // namespace stavel::test
