// What a part is called under its slot: its note, its bar and beat, or its number.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "part_label.h"

namespace {

using stavel::PartPlace;
using stavel::PartRecord;

TEST(PartLabel, NamesTheNoteTheBarAndBeatOrTheNumber) {
    struct Case {
        PartPlace place;
        const char* label;
    };
    // Octaves start at C-1 for key 0, so 28 = 2 * 12 + 4 is E1. Beats count from 0 in fours,
    // rounding down: 7 gives 2.4 and -1 gives 0.4. INT64_MIN checks that the bar stops at -99999.
    const Case cases[] = {
        {{28, false, 0}, "E1"},   {{0, false, 0}, "C-1"},
        {{61, false, 0}, "C#4"},  {{127, false, 0}, "G9"},
        {{-1, true, 0}, "1.1"},   {{-1, true, 7}, "2.4"},
        {{-1, true, 45}, "12.2"}, {{-1, true, -1}, "0.4"},
        {{-1, true, -4}, "0.1"},  {{-1, true, INT64_MIN}, "-99999.1"},
        {{-1, false, 9}, "37"},
    };
    for (const Case& c : cases) {
        PartRecord part;
        // Only the last row, with key -1 and the flag false, shows this number; its beat 9 is
        // ignored.
        part.number = 37;
        part.place = c.place;
        char text[16];
        stavel::part_label(part, text);
        EXPECT_EQ(std::string(text), c.label) << "key " << c.place.key << ", beat " << c.place.beat;
    }
}

} // namespace
