// What the open editor costs the host's GUI thread, as a share of one CPU core: a DAW-like host
// loads a .clap, opens its editor in an X11 window (run it under Xvfb with Mesa's llvmpipe, as the
// script does) and drives it with a 30 ms timer and the display's descriptor for a while, with the
// transport stopped, then playing a bass line in real time, then stopped with the pointer moving
// over the editor as a hand moves a mouse (a motion every 8 ms, the descriptor read after each).
//
//   editor_idle_cost <plugin.clap> <seconds per phase> [x-server pid]
//
// The cost counted is this process's CPU time (llvmpipe's threads included) less the time spent
// inside process(), plus the X server's CPU time when its pid is given (it receives every frame).
// One line per phase: "<phase> <percent of a core>".

#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "hosting/host.h"

namespace {

constexpr const char* plugin_id = "com.ferrowick.stavel";
constexpr double sample_rate = 48000.0;
constexpr uint32_t block_frames = 256;
constexpr auto tick_period = std::chrono::milliseconds(30);
constexpr auto motion_period = std::chrono::milliseconds(8);
constexpr int window_width = 980;
constexpr int window_height = 660;

double cpu_seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// utime + stime of another process, in seconds; 0 when it cannot be read.
double process_cpu_seconds(long pid) {
    if (pid <= 0) return 0.0;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0.0;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return 0.0;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoul(field);
        if (i == 15) stime = std::stoul(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// A bass line: a new note every 250 ms, each at its own level, a few harmonics.
class BassLine {
public:
    void fill(std::vector<std::vector<float>>& channels, uint32_t frames) {
        for (uint32_t i = 0; i < frames; ++i, ++frame_) {
            const uint64_t note = frame_ / 12000;
            const double freq = 41.2 * std::pow(2.0, double((note * 5) % 12) / 12.0);
            const double level = 0.1 + 0.15 * double((note * 7) % 5);
            const double phase = 2.0 * 3.141592653589793 * freq * double(frame_) / sample_rate;
            const float s =
                float(level * (std::sin(phase) + 0.3 * std::sin(2.0 * phase) + 0.1 * std::sin(3.0 * phase)));
            for (auto& channel : channels) channel[i] = s;
        }
    }

private:
    uint64_t frame_ = 0;
};

struct Phase {
    const char* name;
    bool open;
    bool playing;
    bool pointer_moving;
};

// Where the pointer is `seconds` into the phase: a slow figure over the whole window (header,
// cards, knobs and the empty space between them), never faster than a hand moves a mouse.
void move_pointer(Display* display, ::Window parent, double seconds) {
    constexpr double two_pi = 6.283185307179586;
    const double x = 0.5 * window_width + 0.45 * window_width * std::sin(two_pi * seconds / 4.0);
    const double y = 0.5 * window_height + 0.45 * window_height * std::sin(two_pi * seconds / 3.1);
    XWarpPointer(display, None, parent, 0, 0, 0, 0, int(x), int(y));
    XFlush(display);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <plugin.clap> <seconds per phase> [x-server pid]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const double seconds = std::atof(argv[2]);
    const long server_pid = argc > 3 ? std::atol(argv[3]) : 0;

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display (set DISPLAY)\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const ::Window parent = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, window_width, window_height,
                                                0, BlackPixel(display, screen), BlackPixel(display, screen));
    XMapWindow(display, parent);
    XSync(display, False);

    clapfw::hosting::LoadedModule module(path);
    if (!module.entry()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), module.error().c_str());
        return 1;
    }
    clapfw::hosting::Host host;
    auto instance = std::make_unique<clapfw::hosting::PluginHandle>(module.entry(), host, plugin_id);
    const auto* gui = instance->extension<clap::PluginGui>(clap::ext_gui);
    const auto* timer = instance->extension<clap::PluginTimerSupport>(clap::ext_timer_support);
    const auto* fd = instance->extension<clap::PluginPosixFdSupport>(clap::ext_posix_fd_support);
    if (!*instance || !gui || !timer || !fd || !instance->activate(sample_rate, block_frames, block_frames) ||
        !instance->start_processing()) {
        std::fprintf(stderr, "%s: the plug-in does not start\n", path.c_str());
        return 1;
    }

    std::vector<std::vector<float>> channels(2, std::vector<float>(block_frames));
    BassLine bass;
    double audio_budget_frames = 0.0;
    const Phase phases[] = {{"closed_playing", false, true, false},
                            {"open_stopped", true, false, false},
                            {"open_playing", true, true, false},
                            {"open_pointer_moving", true, false, true}};
    bool open = false;
    for (const Phase& phase : phases) {
        if (phase.open && !open) {
            clap::Window window{};
            window.api = clap::window_api_x11;
            window.x11 = parent;
            if (!gui->create(instance->plugin(), clap::window_api_x11, false) ||
                !gui->set_parent(instance->plugin(), &window)) {
                std::fprintf(stderr, "%s: the editor does not open\n", path.c_str());
                return 1;
            }
            open = true;
        }
        const double process_start = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
        const double server_start = process_cpu_seconds(server_pid);
        double audio_cpu = 0.0;
        const auto start = std::chrono::steady_clock::now();
        auto next_tick = start;
        while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
            if (phase.pointer_moving) {
                // Motions until the tick, each read by the editor as a host reads a ready descriptor.
                for (auto motion = std::chrono::steady_clock::now(); motion + motion_period < next_tick;
                     motion += motion_period) {
                    std::this_thread::sleep_until(motion + motion_period);
                    move_pointer(display, parent,
                                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
                    for (const auto& [descriptor, flags] : host.fds)
                        fd->on_fd(instance->plugin(), descriptor, clap::fd_read);
                }
            }
            std::this_thread::sleep_until(next_tick);
            next_tick += tick_period;
            if (phase.playing) {
                // The audio that came due since the last tick, in blocks, timed apart from the rest.
                audio_budget_frames += sample_rate * std::chrono::duration<double>(tick_period).count();
                const double before = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
                while (audio_budget_frames >= block_frames) {
                    bass.fill(channels, block_frames);
                    instance->process(channels, 0, block_frames);
                    audio_budget_frames -= block_frames;
                }
                audio_cpu += cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - before;
            }
            for (const auto& [id, period] : host.timers) timer->on_timer(instance->plugin(), id);
            for (const auto& [descriptor, flags] : host.fds) fd->on_fd(instance->plugin(), descriptor, clap::fd_read);
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double own = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - process_start - audio_cpu;
        const double server = process_cpu_seconds(server_pid) - server_start;
        std::printf("%s %.1f\n", phase.name, 100.0 * (own + server) / wall);
        std::fflush(stdout);
    }
    if (open) gui->destroy(instance->plugin());
    instance.reset();
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
    return 0;
}
