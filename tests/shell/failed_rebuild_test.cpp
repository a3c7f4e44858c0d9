// A state load while active rebuilds the plug-in with the loaded values; when that rebuild is
// refused, the load fails, changes nothing (values and persisted fields) and says why in the
// host's log.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/plugin_instance.h"
#include "hosting/host.h"

namespace stavel::test {
namespace {

// Hooks whose initialize can be made to fail on demand. They hold one parameter and one persisted
// field, so a load has both kinds of value to change.
class RefusingHooks final : public clapfw::PluginHooks {
public:
    RefusingHooks() {
        clapfw::ParamDescription desc;
        desc.id = "level";
        desc.name = "Level";
        params_.add(desc);
        // The field's getter and setter work directly on the note member through the captured
        // pointer, and the setter accepts any text.
        params_.add_field({"note", [this] { return std::optional<std::string>(note); },
                           [this](const std::string& text) {
                               note = text;
                               return true;
                           }});
    }
    clapfw::ParamSet& params() override { return params_; }
    clapfw::InitResult initialize(const clapfw::AudioSetup&, std::optional<uint32_t>&) override {
        // This text must come back at the end of the host's log line, which the test compares in
        // full.
        if (refuse) return clapfw::InitResult::refused("out of buffers");
        return clapfw::InitResult::done();
    }
    void reset() override {}
    int32_t process(clapfw::ProcessBlock&) override { return clap::process_continue; }

    bool refuse = false;
    std::string note = "first";

private:
    clapfw::ParamSet params_;
};

const clap::PluginDescriptor descriptor{
    clap::version_1_2_2, "test.refusing", "Refusing", "", "", nullptr, nullptr, "1", "", nullptr};

// Builds a state as the plug-in reads it: the document's length as 8 bytes, lowest byte first,
// then the text. A 300-byte document starts with 0x2C, 0x01 and six zero bytes. Widening the size
// to 64 bits keeps the shift by 56 defined where size_t is narrower.
std::vector<uint8_t> framed(const std::string& doc) {
    std::vector<uint8_t> bytes(8 + doc.size());
    for (int i = 0; i < 8; ++i) bytes[std::size_t(i)] = uint8_t(uint64_t(doc.size()) >> (8 * i));
    std::copy(doc.begin(), doc.end(), bytes.begin() + 8);
    return bytes;
}

TEST(FailedRebuild, LoadChangesNothingAndIsLogged) {
    clapfw::PluginDefinition definition{
        &descriptor, {{0, "Stereo", 2, "stereo"}}, nullptr, [] { return std::make_unique<RefusingHooks>(); }, {}};
    clapfw::hosting::Host host;
    clapfw::hosting::PluginHandle plugin((new clapfw::PluginInstance(definition, host.clap_host()))->clap_plugin(),
                                         host);
    ASSERT_TRUE(plugin);
    auto& hooks = static_cast<RefusingHooks&>(clapfw::PluginInstance::from(plugin.plugin())->hooks());
    // Activation has to succeed first, since only a load into an active instance triggers the
    // rebuild.
    ASSERT_TRUE(plugin.activate(48000));
    std::vector<uint8_t> before;
    ASSERT_TRUE(plugin.save(before));

    // Set after activation, so the rebuild caused by the load is the first initialize to be
    // refused.
    hooks.refuse = true;
    EXPECT_FALSE(plugin.load(framed(R"({"params":{"level":{"f32":0.75}},"fields":{"note":"second"}})")));
    std::vector<uint8_t> after;
    ASSERT_TRUE(plugin.save(after));
    // Comparing the saved bytes covers the level too, which the test never reads directly.
    EXPECT_EQ(after, before);
    EXPECT_EQ(hooks.note, "first");
    // Asserted, not expected, because back() needs at least one entry.
    ASSERT_FALSE(host.log.empty());
    EXPECT_EQ(host.log.back().severity, clap::log_error);
    EXPECT_EQ(host.log.back().message, "state not loaded: rebuilding with it was refused: out of buffers");

    hooks.refuse = false; // the same document loads once the plug-in can be rebuilt
    // Success here shows that the earlier failure came from the refusal and not from a malformed
    // document.
    EXPECT_TRUE(plugin.load(framed(R"({"params":{"level":{"f32":0.75}},"fields":{"note":"second"}})")));
    EXPECT_EQ(hooks.note, "second");
}

} // namespace
} // namespace stavel::test
