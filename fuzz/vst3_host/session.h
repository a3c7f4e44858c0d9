#pragma once
// One plug-in instance driven by a fuzz program: created through the module's factory, then one
// host call per operation of the program (in any order, with any arguments), then released. Every
// call must come back with a result code; where the contract leaves no doubt, with the right one.
// After every operation of an initialized instance, every parameter reads back in 0..1.

#include <cstdint>
#include <memory>
#include <vector>

#include "vst3/abi/all.h"
#include "byte_program.h"
#include "host_context.h"
#include "host_stream.h"

namespace stavel::fuzz {

class Session {
public:
    Session(vst3::IPluginFactory& factory, const vst3::Uid& cid, ByteProgram& program);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void run();

private:
    void step();
    void expect_code(vst3::tresult r) const;
    void check_parameters();

    // component_calls.cpp
    void initialize();
    void terminate();
    void bus_info();
    void activate_bus();
    void set_arrangements();
    void get_arrangement();
    void setup_processing();
    void set_active();
    void set_processing();
    void activation_cycles();
    void component_queries();
    void save_state();
    void load_state();
    std::unique_ptr<HostStream> stream_to_load();
    vst3::int32 arranged_channels();

    // process_driver.cpp
    void process();

    // controller_calls.cpp
    void parameter_info();
    void parameter_values();
    void parameter_texts();
    void controller_calls();
    void react_to_callback();

    // view_calls.cpp
    void create_view();
    void view_calls();
    void release_view();
    void scale_view(vst3::IPlugView& view);

    // interface_queries.cpp
    void query_interface();
    void factory_calls();

    vst3::IPluginFactory& factory_;
    const vst3::Uid cid_;
    ByteProgram& in_;
    HostApplication app_;
    HostComponentHandler handler_;
    HostFrame frame_{false}, loop_frame_{true};
    vst3::IComponent* component_ = nullptr;
    vst3::IAudioProcessor* processor_ = nullptr;
    vst3::IEditController* controller_ = nullptr;
    std::vector<vst3::IPlugView*> views_;
    std::vector<vst3::uint8> saved_;
    bool initialized_ = false;
    bool reacting_ = false;
    bool active_ = false; // as far as the host knows: the last setActive that succeeded
    bool initialize_first_ = true;
    bool tidy_end_ = true; // stop, deactivate and terminate before the release
    bool views_outlive_instance_ = false;
    vst3::int32 max_block_ = 512;
    uint64_t frames_left_ = 1u << 16;
};

} // namespace stavel::fuzz
