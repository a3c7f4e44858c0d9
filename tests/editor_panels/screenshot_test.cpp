// The editor as a user sees it: stavel.clap loaded with dlopen levels a generated bass line,
// then opens its editor in a real X11 window under Xvfb; the screenshots go to artifacts/ in
// the build tree and their pixels are checked for the parts history's out marks and target line.

#include "window_fixture.h"

#include "bass_line.h"
#include "framework/host_id.h"
#include "hosting/event_lists.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace window::test {
namespace {

using stavel::test::render_bass_line;
using stavel::test::switch_up_bass_line;

constexpr double sample_rate = 48000.0;
constexpr uint32_t block_frames = 512;
constexpr double host_tempo_bpm = 128.0;

constexpr Rgb accent{255, 1, 96};
constexpr Rgb plot_fill{9, 10, 11};
// The target line is the accent at half opacity over the plot's fill, or over the faint band of
// the output spread around it.
constexpr Rgb target_line_on_plot{132, 6, 54};
constexpr Rgb target_line_on_band{143, 5, 57};
// The LEARN button's middle, in points, in a 980-point-wide window.
constexpr struct { double x, y; } learn_button_pt{48.0, 316.0};

struct ScreenshotCase {
    const char* name;
    bool grid_mode;
    Size points;
    double scale = 1.0;
    // A mix as it goes on: "Target" moved to -20 LUFS halfway through the bass line, and this
    // much silence after it.
    bool target_moved = false;
    double silence_seconds = 0.0;
    bool bypassed = false;    // levelled with BYPASS on
    bool midi_source = false; // notes from MIDI, and none sent
    bool no_audio = false;    // the editor opens before any audio has run
    bool learn = false;       // LEARN pressed in the editor halfway through, the rest played after
};

void PrintTo(const ScreenshotCase& c, std::ostream* out) { *out << c.name; }

struct Box {
    uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0; // inclusive
    uint32_t width() const { return x1 - x0 + 1; }
    uint32_t height() const { return y1 - y0 + 1; }
};

// The parts history plot R: the largest block of the plot's fill, found from its widest row,
// and the 1-point outline around it.
std::optional<Box> find_plot(const Image& image) {
    uint32_t best_row = 0, best_len = 0, best_x = 0;
    for (uint32_t y = 0; y < image.height; ++y) {
        uint32_t run = 0;
        for (uint32_t x = 0; x < image.width; ++x) {
            run = close_to(image.at(x, y), plot_fill, 1) ? run + 1 : 0;
            if (run > best_len) best_len = run, best_row = y, best_x = x + 1 - run;
        }
    }
    if (best_len < 200) return std::nullopt;
    Box box{best_x, best_row, best_x + best_len - 1, best_row};
    // Up and down along a column near the plot's left edge, clear of bars and text.
    const uint32_t probe = best_x + 4;
    while (box.y0 > 0 && close_to(image.at(probe, box.y0 - 1), plot_fill, 1)) --box.y0;
    while (box.y1 + 1 < image.height && close_to(image.at(probe, box.y1 + 1), plot_fill, 1)) ++box.y1;
    if (box.x0 == 0 || box.y0 == 0 || box.x1 + 1 >= image.width || box.y1 + 1 >= image.height) return std::nullopt;
    return Box{box.x0 - 1, box.y0 - 1, box.x1 + 1, box.y1 + 1};
}

// Horizontal runs of accent pixels inside `box` at least `min_len` long: the out marks.
int count_marks(const Image& image, const Box& box, uint32_t min_len, uint32_t max_len) {
    int marks = 0;
    for (uint32_t y = box.y0; y <= box.y1; ++y) {
        uint32_t run = 0;
        for (uint32_t x = box.x0; x <= box.x1 + 1; ++x) {
            const bool on = x <= box.x1 && close_to(image.at(x, y), accent, 12);
            if (on) {
                ++run;
                continue;
            }
            // A mark is 3 points tall: count it on the row where it starts.
            if (run >= min_len && run <= max_len &&
                (y == box.y0 || !close_to(image.at(x - run / 2 - 1, y - 1), accent, 12)))
                ++marks;
            run = 0;
        }
    }
    return marks;
}

class EditorScreenshot : public EditorWindowFixture, public ::testing::WithParamInterface<ScreenshotCase> {
protected:
    // Activates the plug-in, sets where parts come from, and processes the bass line in
    // 512-frame blocks with the host transport playing at 128 BPM.
    // `part` 0: the whole line; 1 and 2: its first and second half (LEARN pressed between).
    void level_bass_line(const ScreenshotCase& c, int part = 0) {
        const bool grid_mode = c.grid_mode;
        if (part < 2) {
            ASSERT_TRUE(instance_->activate(sample_rate, 1, block_frames));
            ASSERT_TRUE(instance_->start_processing());
        }
        std::vector<float> mono = render_bass_line(switch_up_bass_line(), sample_rate);
        const std::size_t halfway = mono.size() / 2 / block_frames * block_frames;
        mono.resize(mono.size() + std::size_t(c.silence_seconds * sample_rate), 0.0f);
        std::vector<std::vector<float>> channels(2, std::vector<float>(block_frames));
        clapfw::hosting::InputEventList events;
        const std::size_t first = part == 2 ? halfway : 0;
        const std::size_t end = part == 1 ? halfway : mono.size();
        for (std::size_t start = first; start + block_frames <= end; start += block_frames) {
            for (auto& channel : channels) std::copy_n(mono.begin() + long(start), block_frames, channel.begin());
            events.clear();
            if (start == 0)
                events.add(clapfw::hosting::param_value_event(0, clapfw::host_id_of("segment"), grid_mode ? 1.0 : 0.0));
            if (start == 0 && c.midi_source)
                events.add(clapfw::hosting::param_value_event(0, clapfw::host_id_of("source"), 1.0));
            if (start == 0 && c.bypassed)
                events.add(clapfw::hosting::param_value_event(0, clapfw::host_id_of("bypass"), 1.0));
            if (start == halfway && c.target_moved)
                events.add(
                    clapfw::hosting::param_value_event(0, clapfw::host_id_of("target"), 0.5)); // normalized: -20 LUFS
            const double beats = double(start) / sample_rate * host_tempo_bpm / 60.0;
            const clap::TransportEvent transport = clapfw::hosting::transport_event(0, host_tempo_bpm, true, beats);
            ASSERT_EQ(instance_->process(channels, 0, block_frames, &events, nullptr, &transport),
                      clap::process_continue);
        }
        if (part != 1) instance_->stop_processing();
    }

    // One silent block, in which the plug-in takes the edits the editor made (as a host's next
    // block or flush hands them over).
    void hand_over_edits() {
        ASSERT_TRUE(instance_->start_processing());
        std::vector<std::vector<float>> silence(2, std::vector<float>(block_frames));
        clapfw::hosting::InputEventList events;
        instance_->process(silence, 0, block_frames, &events, nullptr, nullptr);
        instance_->stop_processing();
    }

    // Drags the corner handle out until the editor is `points` large.
    void grow_to(Size points, double scale) {
        const int corner_x = int(child_size().width) - int(8 * scale),
                  corner_y = int(child_size().height) - int(8 * scale);
        send_motion(corner_x, corner_y, false);
        tick();
        send_button(true, corner_x, corner_y);
        tick();
        const int to_x = int(std::lround((points.width - 8) * scale)),
                  to_y = int(std::lround((points.height - 8) * scale));
        send_motion(to_x, to_y, true);
        const Size wanted{uint32_t(std::lround(points.width * scale)), uint32_t(std::lround(points.height * scale))};
        EXPECT_TRUE(tick_until([&] { return child_size() == wanted; }));
        send_button(false, to_x, to_y);
        tick(2);
    }

    // Drags the corner handle toward the top-left: the editor asks for, and gets, 900 x 620.
    void shrink_to_smallest(double scale) {
        const int corner_x = int(child_size().width) - int(8 * scale),
                  corner_y = int(child_size().height) - int(8 * scale);
        send_motion(corner_x, corner_y, false);
        tick();
        send_button(true, corner_x, corner_y);
        tick();
        send_motion(10, 10, true);
        const Size smallest{uint32_t(std::lround(900 * scale)), uint32_t(std::lround(620 * scale))};
        EXPECT_TRUE(tick_until([&] { return child_size() == smallest; }));
        send_button(false, 10, 10);
        tick(2);
    }
};

TEST_P(EditorScreenshot, ShowsLevelledPartsAndTarget) {
    const ScreenshotCase& c = GetParam();
    if (!c.no_audio) level_bass_line(c, c.learn ? 1 : 0);
    ASSERT_TRUE(open_editor(c.scale));
    tick(3);
    if (c.learn) {
        // LEARN, in the status card under the gain meter; the next part over the gate sets the target.
        click(int(std::lround(learn_button_pt.x * c.scale)), int(std::lround(learn_button_pt.y * c.scale)));
        level_bass_line(c, 2);
        tick(3); // the learned loudness goes to "Target"
        hand_over_edits();
        tick(3);
    }
    const auto px = [&](double points) { return uint32_t(std::lround(points * c.scale)); };
    if (c.points.width < 980) shrink_to_smallest(c.scale);
    if (c.points.width > 980) grow_to(c.points, c.scale);
    // Away from every control, so nothing is hovered in the picture.
    send_motion(int(c.points.width * c.scale) / 2, int(12 * c.scale), false);
    tick(3);

    const Size pixels{uint32_t(std::lround(c.points.width * c.scale)),
                      uint32_t(std::lround(c.points.height * c.scale))};
    ASSERT_EQ(child_size(), pixels);
    const Image image = capture();
    ASSERT_EQ(image.width, pixels.width);
    EXPECT_TRUE(image.save_png(std::string(STAVEL_ARTIFACT_DIR) + "/" + c.name + ".png"));

    const std::optional<Box> plot = find_plot(image);
    ASSERT_TRUE(plot.has_value()) << "no parts history plot";
    // A 1-point outline at 1.5 pixels a point blends into its neighbours: a pixel either way.
    const double outline_blur = c.scale == 1.0 ? 1.0 : 3.0;
    // In the smallest window grid mode leaves the plot its 300 points; a taller one gives it more.
    if (c.points.width == 900 && c.grid_mode) {
        EXPECT_NEAR(double(plot->height()), 300.0 * c.scale, outline_blur) << "the plot keeps its 300-point height";
    } else {
        EXPECT_GE(double(plot->height()), 300.0 * c.scale - outline_blur);
    }
    if (c.points.height > 660) {
        EXPECT_GE(double(plot->height()), (300.0 + c.points.height - 660) * c.scale) << "the plot takes the height";
    }
    if (c.no_audio) return;

    // Out marks: accent strokes over 80 % of a slot, one for each part over the gate; the slots end
    // 10 points short of the meters' 64-point column.
    const float slot = float(plot->width() - px(44) - px(12) - px(64) - px(10)) / 32.0f;
    // Below the legend, whose sample of an out mark is no part's.
    const Box parts_area{plot->x0, plot->y0 + px(44), plot->x1, plot->y1};
    const int marks = count_marks(image, parts_area, uint32_t(0.8f * slot) - 2, uint32_t(0.8f * slot) + 3);
    if (c.midi_source) {
        EXPECT_EQ(marks, 0) << "no parts without MIDI notes";
        return;
    }
    if (c.bypassed) {
        // The parts lie under a veil: their marks are no longer in the accent colour.
        EXPECT_EQ(marks, 0) << "out marks dimmed";
        return;
    }
    EXPECT_GE(marks, 20) << "out marks in the accent colour";

    if (c.learn) return; // the target is the learned part's loudness, seen in the picture

    // The target line at −14 (or −20) LUFS: 14/42 (20/42) of the plot height below its top,
    // across the plot.
    const double target_below_top = c.target_moved ? 20.0 : 14.0;
    const uint32_t plot_top = plot->y0 + px(46), plot_bottom = plot->y1 - px(26);
    const auto line_y = uint32_t(std::lround(plot_top + (plot_bottom - plot_top) * target_below_top / 42.0));
    std::size_t on_line = 0;
    for (uint32_t x = plot->x0 + px(44); x <= plot->x1 - px(12) - px(74); ++x) {
        for (uint32_t y = line_y - 1; y <= line_y + 1; ++y) { // a 1-point line at 1.5 pixels a point
            const Rgb pixel = image.at(x, y);
            // Between pixel rows the line blends with what lies beside it.
            const int tolerance = c.scale == 1.0 ? 6 : 40;
            if (close_to(pixel, target_line_on_plot, tolerance) || close_to(pixel, target_line_on_band, tolerance)) {
                ++on_line;
                break;
            }
        }
    }
    EXPECT_GT(on_line, (plot->width() - px(130)) / 3) << "the target line at row " << line_y;
}

INSTANTIATE_TEST_SUITE_P(
    Editor, EditorScreenshot,
    ::testing::Values(
        ScreenshotCase{"editor_notes_980x660", false, {980, 660}},
        ScreenshotCase{"editor_grid_980x660", true, {980, 660}},
        ScreenshotCase{"editor_notes_900x620", false, {900, 620}},
        ScreenshotCase{"editor_grid_900x620", true, {900, 620}},
        ScreenshotCase{"editor_notes_980x660_at_150", false, {980, 660}, 1.5},
        ScreenshotCase{"editor_grid_900x620_at_150", true, {900, 620}, 1.5},
        // The parts stay in the picture through silence and keep the targets they were
        // levelled toward.
        ScreenshotCase{"editor_grid_after_silence", true, {980, 660}, 1.0, true, 16.0},
        ScreenshotCase{"editor_notes_after_silence_at_150", false, {980, 660}, 1.5, true, 16.0},
        ScreenshotCase{"editor_bypassed", false, {980, 660}, 1.0, false, 0.0, true},
        ScreenshotCase{"editor_bypassed_at_150", true, {900, 620}, 1.5, false, 0.0, true},
        ScreenshotCase{"editor_midi_without_notes", false, {980, 660}, 1.0, false, 0.0, false, true},
        ScreenshotCase{"editor_midi_without_notes_at_150", false, {900, 620}, 1.5, false, 0.0, false, true},
        // Before any audio (a host that has not started yet), and after a LEARN.
        ScreenshotCase{"editor_stopped", false, {980, 660}, 1.0, false, 0.0, false, false, true},
        ScreenshotCase{"editor_stopped_at_150", true, {900, 620}, 1.5, false, 0.0, false, false, true},
        ScreenshotCase{"editor_after_learn", false, {980, 660}, 1.0, false, 0.0, false, false, false, true},
        ScreenshotCase{"editor_after_learn_at_150", true, {980, 660}, 1.5, false, 0.0, false, false, false, true},
        // A large window: the parts history takes the height.
        ScreenshotCase{"editor_large_1400x1000", false, {1400, 1000}},
        ScreenshotCase{"editor_large_1160x840_at_150", true, {1160, 840}, 1.5}),
    [](const ::testing::TestParamInfo<ScreenshotCase>& test) { return std::string(test.param.name); });

} // namespace
} // namespace window::test
