/*
 * Gives each test its own host and plug-in instance, so call counts and log entries start from
 * nothing; a failed load stops the test in SetUp.
 */
#pragma once
// Loads the built stavel.clap and creates one instance, as a host does.

#include <gtest/gtest.h>

#include "hosting/host.h"

namespace stavel::test {

inline constexpr char plugin_id[] = "com.ferrowick.stavel";

class HostFixture : public ::testing::Test {
protected:
    HostFixture() : module_(STAVEL_CLAP_PATH) {}

    void SetUp() override {
        ASSERT_NE(module_.entry(), nullptr) << module_.error();
        instance_ = std::make_unique<clapfw::hosting::PluginHandle>(module_.entry(), host_, plugin_id);
        ASSERT_TRUE(*instance_);
    }

    clapfw::hosting::PluginHandle& plugin() { return *instance_; }
    const clap::PluginParams* params() { return plugin().extension<clap::PluginParams>(clap::ext_params); }

    // Members are destroyed in reverse order: the instance goes first, then the host it refers to,
    // and last the module.
    clapfw::hosting::LoadedModule module_;
    clapfw::hosting::Host host_;
    std::unique_ptr<clapfw::hosting::PluginHandle> instance_;
};

} // namespace stavel::test
