#include "part_label.h"

#include <algorithm>
#include <cstdio>

namespace stavel {

namespace {

constexpr int beats_per_bar = 4;

// MIDI key 60 is C4.
void note_name(int key, char (&text)[16]) {
    static constexpr const char* names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    std::snprintf(text, sizeof(text), "%s%d", names[key % 12], key / 12 - 1);
}

// Beat 0 is bar 1, beat 1; a beat before the song counts back into bar 0 and below. Bars past
// the hundred-thousandth (55 hours at 120 BPM) show as that one.
void bar_and_beat(int64_t song_beat, char (&text)[16]) {
    const int64_t beat = std::clamp<int64_t>(song_beat, -400000, 400000);
    const int64_t bar = beat >= 0 ? beat / beats_per_bar : -((-beat + beats_per_bar - 1) / beats_per_bar);
    const int in_bar = static_cast<int>(beat - bar * beats_per_bar) + 1;
    const int shown_bar = static_cast<int>(std::clamp<int64_t>(bar + 1, -99999, 99999));
    std::snprintf(text, sizeof(text), "%d.%d", shown_bar, std::clamp(in_bar, 1, beats_per_bar));
}

} // namespace

void part_label(const PartRecord& part, char (&text)[16]) {
    if (part.place.key >= 0 && part.place.key <= 127) note_name(part.place.key, text);
    else if (part.place.on_grid) bar_and_beat(part.place.beat, text);
    else std::snprintf(text, sizeof(text), "%u", part.number);
}

} // namespace stavel
