#pragma once
// What the VST 3 tests run against: the built bundle and .clap, or others named by environment
// variables (STAVEL_TEST_VST3, STAVEL_TEST_CLAP), so the same tests can run against any build.

#include <string>

namespace stavel::test {

std::string vst3_bundle_path();
std::string clap_module_path();

} // namespace stavel::test
