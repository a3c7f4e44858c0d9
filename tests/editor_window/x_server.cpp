/*
 * Runs Xvfb as a child process and settles once on the display name that the tests use. The
 * constructor forks, then blocks on a pipe until the child reports its display number, exits or
 * stays silent too long; the destructor terminates and reaps it.
 */
#include "x_server.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace window::test {

namespace {

bool can_connect(const std::string& name) {
    Display* display = XOpenDisplay(name.c_str());
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

class Xvfb {
public:
    Xvfb() {
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // Xvfb writes the display number it picked to this descriptor once it accepts clients.
            close(pipe_fds[0]);
            // A test process killed outright (a timeout) takes its server with it.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // The descriptor stays open across exec, so its number is all that Xvfb needs.
            const std::string fd = std::to_string(pipe_fds[1]);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
            }
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2560x1600x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            // Reached only when exec fails. _exit skips the exit handlers and static destructors
            // inherited from the test process.
            _exit(127);
        }
        // With this copy open, a child that dies early would never produce end of file on the read
        // end.
        close(pipe_fds[1]);
        if (pid_ < 0) {
            close(pipe_fds[0]);
            return;
        }
        std::string number;
        // The ten seconds apply to each byte, not to the whole number.
        pollfd wait_for{pipe_fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&wait_for, 1, 10000) > 0 && read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(pipe_fds[0]);
        if (!number.empty() && can_connect(":" + number)) display_ = ":" + number;
    }

    ~Xvfb() {
        // Without a child pid_ is -1, and kill(-1) would signal every process it may.
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace

const std::string& x_display() {
    // Must be constructed before `chosen`, whose initialiser reads it.
    static const Xvfb server;
    static const std::string chosen = [] {
        if (!server.display().empty()) return server.display();
        const char* existing = std::getenv("DISPLAY");
        return existing && can_connect(existing) ? std::string(existing) : std::string();
    }();
    // The plug-in opens its own connection through DISPLAY, as it would in a host.
    if (!chosen.empty()) setenv("DISPLAY", chosen.c_str(), 1);
    return chosen;
}

} // namespace window::test
