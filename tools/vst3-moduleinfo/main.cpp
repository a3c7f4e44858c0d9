// stavel-vst3-moduleinfo <bundle> -version <version> [-output <file>]
// Loads the bundle as a host does and writes its moduleinfo.json (to standard output without
// -output). Exit status 0 on success, 1 when the bundle cannot be loaded or the file written, 2
// for a bad command line.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "hosting/bundle.h"
#include "module_info.h"

namespace {

struct Options {
    std::string bundle;
    std::string version;
    std::string output; // empty: standard output
};

constexpr const char* usage = "usage: stavel-vst3-moduleinfo <bundle> -version <version> [-output <file>]\n";

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "-version" && has_value) {
            options.version = argv[++i];
        } else if (arg == "-output" && has_value) {
            options.output = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && options.bundle.empty()) {
            options.bundle = arg;
        } else {
            return std::nullopt;
        }
    }
    if (options.bundle.empty() || options.version.empty()) return std::nullopt;
    return options;
}

// The module's name: the bundle folder's, without ".vst3".
std::string module_name(const std::string& bundle) {
    std::filesystem::path path(bundle);
    if (!path.has_filename()) path = path.parent_path();
    return path.stem().string();
}

bool write(const std::string& text, const std::string& output) {
    if (output.empty()) {
        std::cout << text;
        return bool(std::cout.flush());
    }
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    return bool(file);
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::string text;
    {
        const vst3::hosting::Bundle bundle(options->bundle);
        if (!bundle.factory()) {
            std::fprintf(stderr, "stavel-vst3-moduleinfo: %s\n", bundle.error().c_str());
            return 1;
        }
        text = stavel::moduleinfo::describe_module(*bundle.factory(), module_name(options->bundle), options->version)
                   .dump(2) +
               "\n";
    }
    if (!write(text, options->output)) {
        std::fprintf(stderr, "stavel-vst3-moduleinfo: cannot write %s\n", options->output.c_str());
        return 1;
    }
    return 0;
}
