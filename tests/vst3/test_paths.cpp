/*
 * Chooses the binaries under test: an environment variable that is set and not empty wins,
 * otherwise the path built in through the macro.
 */
#include "test_paths.h"

#include <cstdlib>

namespace stavel::test {

namespace {

std::string from_environment(const char* variable, const char* built) {
    const char* value = std::getenv(variable);
    return value && *value ? value : built;
}

} // namespace

std::string vst3_bundle_path() { return from_environment("STAVEL_TEST_VST3", STAVEL_VST3_PATH); }
std::string clap_module_path() { return from_environment("STAVEL_TEST_CLAP", STAVEL_CLAP_PATH); }

} // namespace stavel::test
