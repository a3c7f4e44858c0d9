/*
 * Loads the plug-in bundle and wraps the calls the VST 3 tests share. Set-up is layered: the
 * module first, then one instance made from its factory and the host context. Between start and
 * stop the instance is processing; save and load carry its state as plain bytes.
 */
#include "vst3_fixture.h"

#include "test_paths.h"

namespace stavel::test {

void Vst3Module::SetUp() {
    ASSERT_FALSE(vst3_bundle_path().empty()) << "no bundle in this build: set STAVEL_TEST_VST3 to one";
    bundle_ = std::make_unique<hosting::Bundle>(vst3_bundle_path());
    ASSERT_NE(bundle_->factory(), nullptr) << bundle_->error();
}

std::unique_ptr<hosting::Instance> Vst3Module::new_instance() const {
    return std::make_unique<hosting::Instance>(factory(), stavel_class_id, host_.get());
}

void Vst3Plugin::SetUp() {
    Vst3Module::SetUp();
    // A fatal assertion returns only from the base SetUp, so without this check new_instance()
    // would dereference a null factory.
    if (HasFatalFailure()) return;
    instance_ = new_instance();
    ASSERT_TRUE(instance_->ok()) << instance_->error();
}

tresult Vst3Plugin::setup(double rate, int32 max_block, int32 mode) const {
    ProcessSetup setup{mode, kSample32, max_block, rate};
    return processor().setupProcessing(setup);
}

// Any count but 1 gives stereo, even 0 or 6.
SpeakerArrangement arrangement_of(int32 channels) { return channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo; }

void Vst3Plugin::start(double rate, int32 max_block, int32 channels) const {
    // VST 3 accepts the setup and arrangements only while inactive, so both precede
    // setActive(true).
    ASSERT_EQ(setup(rate, max_block), kResultOk);
    SpeakerArrangement in = arrangement_of(channels), out = in;
    ASSERT_EQ(processor().setBusArrangements(&in, 1, &out, 1), kResultOk);
    ASSERT_EQ(component().setActive(true), kResultOk);
    ASSERT_EQ(processor().setProcessing(true), kResultOk);
}

void Vst3Plugin::stop() const {
    // Reverse order of start; EXPECT lets deactivation run even if this fails.
    EXPECT_EQ(processor().setProcessing(false), kResultOk);
    EXPECT_EQ(component().setActive(false), kResultOk);
}

std::vector<uint8_t> Vst3Plugin::save() const {
    auto stream = make_host_object<hosting::MemoryStream>();
    EXPECT_EQ(component().getState(stream.get()), kResultOk);
    return stream->bytes();
}

tresult Vst3Plugin::load(const std::vector<uint8_t>& bytes, hosting::StreamLimits limits) const {
    auto stream = make_host_object<hosting::MemoryStream>(bytes, limits);
    return component().setState(stream.get());
}

} // namespace stavel::test
