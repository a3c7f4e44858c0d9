#pragma once
// A private X server for the window tests: Xvfb on a free display number, started once per test
// process and stopped at its end, so the tests need nothing from the machine but Xvfb and Mesa.
// When Xvfb cannot be started, an X server named by DISPLAY serves instead; without either the
// window tests skip.

#include <string>

namespace window::test {

// DISPLAY of a usable X server, or empty when there is none. Starts Xvfb on first use.
const std::string& x_display();

} // namespace window::test
