// --set takes a value as people type it: a unit without its space or in other letters, a value
// name in other letters; the plug-in then shows it in its own spelling. Wrong values stay wrong.

#include <gtest/gtest.h>

#include <string>

#include "plugin_session.h"
#include "render_error.h"

namespace {

using stavel::render::PluginSession;

// Each case gives one typed value to a new PluginSession and checks the answer: the text the
// parameter then shows, or the message of the UsageError thrown. Both tests share one case type,
// and this helper reads the shown text back by parameter id.
std::string shown(const PluginSession& session, const std::string& id) {
    for (const auto& p : session.parameters())
        if (p.id == id) return p.text;
    // An unknown id gives a text that no case expects, so the comparison fails and prints it.
    return "(no such parameter)";
}

struct Spelling {
    const char* id;
    const char* typed;
    // In the first test the whole text shown afterwards; in the second, a fragment of the error
    // message.
    const char* shown;
};

TEST(ParameterSpelling, TypedAsPeopleTypeItShownAsThePlugInSpellsIt) {
    for (const Spelling& s :
         {Spelling{"amount", "50%", "50 %"}, Spelling{"amount", " 75 % ", "75 %"},
          Spelling{"target", "-12LUFS", "-12 LUFS"}, Spelling{"target", "-16 lufs", "-16 LUFS"},
          Spelling{"target", "-18", "-18 LUFS"}, Spelling{"gate", "-40DB", "-40 dB"}, Spelling{"from", "80hz", "80 Hz"},
          Spelling{"segment", "notes", "Notes"}, Spelling{"segment", "GRID", "Grid"},
          Spelling{"source", "midi", "MIDI"}, Spelling{"grid", "1 BAR", "1 bar"}, Spelling{"bypass", "on", "On"},
          Spelling{"bypass", "OFF", "Off"}, Spelling{"bypass", "true", "On"}}) {
        SCOPED_TRACE(std::string(s.id) + "=" + s.typed);
        // A new session for each case, so no value set by an earlier one can carry over.
        PluginSession session;
        ASSERT_NO_THROW(session.set_parameter(s.id, s.typed));
        EXPECT_EQ(shown(session, s.id), s.shown);
    }
}

TEST(ParameterSpelling, WrongValuesAreStillRefusedInTheUsersWords) {
    // The cases fail in different ways: 150% is well formed but above 100, while "note" shows that
    // the start of a value's name is not enough.
    for (const Spelling& s :
         {Spelling{"amount", "50%%", "'50%%' is not a value of Amount"},
          Spelling{"target", "-12 dB", "'-12 dB' is not a value of Target"},
          Spelling{"amount", "150%", "amount=150% is outside the range of Amount: 0 to 100 %"},
          Spelling{"segment", "note", "one of Notes, Grid"}, Spelling{"bypass", "maybe", "is not a value of Bypass"}}) {
        SCOPED_TRACE(std::string(s.id) + "=" + s.typed);
        PluginSession session;
        try {
            session.set_parameter(s.id, s.typed);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const stavel::render::UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(s.shown), std::string::npos) << e.what();
        }
    }
}

} // namespace
