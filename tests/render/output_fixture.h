#pragma once
// A scratch folder with a short generated take (in.wav), for the tests of what the renderer does
// to the files around it: the tool run to the end, or started in the background and stopped.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "render_fixture.h"
#include "run_tool.h"

namespace stavel::test {

class OutputSafety : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        write_clip(path("in.wav"), make_clip(switch_up_notes(0.4, 3, 7), 1.5, 48000, 2));
        original_ = read_text(path("in.wav"));
    }
    // "DIR/name": the name in the scratch folder.
    std::string expand(const std::string& arg) const { return arg.rfind("DIR/", 0) == 0 ? path(arg.substr(4)) : arg; }
    ToolRun run(const std::vector<std::string>& args, const std::string& stdin_path = "") {
        std::vector<std::string> expanded;
        for (const std::string& a : args) expanded.push_back(expand(a));
        return run_tool(expanded, folder_, stdin_path);
    }
    // Starts the tool without waiting, its standard error into `err_path`.
    pid_t start(const std::vector<std::string>& args, const std::string& err_path) {
        std::vector<std::string> argv{STAVEL_RENDER_PATH};
        for (const std::string& a : args) argv.push_back(expand(a));
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(err, STDERR_FILENO);
            const int out = ::open("/dev/null", O_WRONLY);
            ::dup2(out, STDOUT_FILENO);
            ::execv(raw[0], raw.data());
            ::_exit(127);
        }
        return child;
    }
    // Polls `condition` for up to 20 s.
    static bool wait_for(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // The child's raw wait status; a child still running after 20 s is killed.
    static int wait_exit(pid_t child) {
        int raw = 0;
        if (!wait_for([&] { return ::waitpid(child, &raw, WNOHANG) != 0; })) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &raw, 0);
        }
        return raw;
    }
    // Whether a hidden temporary of `name` is in the folder.
    bool has_partial_of(const std::string& name) const {
        for (const std::string& n : files())
            if (n.rfind("." + name + ".", 0) == 0) return true;
        return false;
    }
    std::vector<std::string> hidden_files() const {
        std::vector<std::string> out;
        for (const std::string& n : files())
            if (n[0] == '.') out.push_back(n);
        return out;
    }
    // Only RIFF/WAVE audio starts this way; a report or an untouched file does not.
    static bool is_wav(const std::string& bytes) { return bytes.rfind("RIFF", 0) == 0 && bytes.substr(8, 4) == "WAVE"; }

    std::string original_;
};

} // namespace stavel::test
