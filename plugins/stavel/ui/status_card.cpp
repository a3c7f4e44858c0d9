#include "status_card.h"

#include <algorithm>

#include "card.h"
#include "gain_meter.h"
#include "layout.h"
#include "status_texts.h"
#include "ui/fonts.h"
#include "ui/palette.h"
#include "ui/widgets.h"

namespace stavel {
namespace {

constexpr float spread_text_pt = 34.0f;
constexpr float small_text_pt = 12.0f;
constexpr const char* spread_heading = "SPREAD OF THE LAST PARTS";
constexpr const char* spread_caption = "in \xC2\xB7 out, standard deviation";
constexpr const char* spread_missing = "\xE2\x80\x94"; // an em dash

} // namespace

void draw_status_card(const Settings& settings, EditorState& state, const Snapshot& snapshot, float min_height) {
    char spread[status_text_capacity];
    const bool has_spread = format_spread(snapshot, spread);
    const char* spread_shown = has_spread ? spread : spread_missing;
    char gain[status_text_capacity];
    format_gain_now(snapshot.gain_now_db, gain);
    char target[status_text_capacity];
    format_target(settings.target, target);
    char status[status_text_capacity];
    format_status_line(settings, snapshot, status);

    // As wide as its widest line, within 250..300 points; a longer status line wraps.
    const float natural_width =
        std::max({ui::text_size(spread_shown, spread_text_pt, ui::FontFamily::Medium).x,
                  ui::text_size(spread_caption, small_text_pt).x, ui::text_size(status, small_text_pt).x});
    const float width = std::clamp(natural_width, status_min_width_pt, status_max_width_pt);

    const CardStart card = begin_card(width);
    {
        ui::section_label(spread_heading);
        // Bypassed, the readouts tell what the levelling would do, not what is heard: dimmed.
        const bool bypassed = settings.bypass;
        ui::text(spread_shown, spread_text_pt, has_spread && !bypassed ? ui::palette::text_strong : ui::palette::track,
                 ui::FontFamily::Medium);
        ui::text(spread_caption, small_text_pt, ui::palette::text_muted);
        ui::vertical_space(12.0f);
        // Under the gate the gain in force is kept, not decided again: say so while it is.
        const bool held = snapshot.part_count > 0 && snapshot.quiet_since.parts > 0;
        const char* gain_caption = bypassed ? "GAIN NOW \xC2\xB7 BYPASSED"
                                   : held   ? "GAIN NOW \xC2\xB7 HELD"
                                            : "GAIN NOW";
        // The live value: large, over a centre-zero bar with the Range marked.
        ui::section_label(gain_caption);
        ui::text(gain, gain_now_text_pt, bypassed ? ui::palette::track : ui::palette::accent, ui::FontFamily::Medium);
        gain_meter(snapshot.gain_now_db, settings.range, width, bypassed);
        ui::vertical_space(ui::readout_gap_pt);
        ui::readout("TARGET", target, ui::palette::text_strong);

        const ButtonResult learn =
            selectable_label("learn", snapshot.learn_armed ? "LISTENING" : "LEARN", snapshot.learn_armed);
        if (learn.clicked) state.learn_requested = true;
        offer_hint(state, learn_help_text, learn.hovered, learn.focused);

        ui::vertical_space(10.0f);
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
        ui::text(status, small_text_pt, ui::palette::text_muted);
        ImGui::PopTextWrapPos();
    }
    end_card(card, min_height);
}

} // namespace stavel
