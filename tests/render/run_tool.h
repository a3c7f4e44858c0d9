/*
 * Builds one command line from quoted pieces, lets the shell redirect standard output and error
 * into two files, then reads both back into a ToolRun and deletes them.
 */
#pragma once
// Runs the built stavel-render with arguments and captures its exit status and output.

#include <cstdlib>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include "render_fixture.h"

namespace stavel::test {

struct ToolRun {
    int status = -1;
    std::string out, err;
};

inline std::string quoted(const std::string& arg) {
    std::string q = "\"";
    for (char c : arg) {
        // Inside double quotes a POSIX shell still interprets these four characters, so each gets
        // a backslash: a$b is passed as "a\$b".
        if (c == '"' || c == '\\' || c == '$' || c == '`') q += '\\';
        q += c;
    }
    return q + "\"";
}

// `stdin_path`: a file given as standard input (else the test's own).
inline ToolRun run_tool(const std::vector<std::string>& args, const fs::path& capture_folder,
                        const std::string& stdin_path = "") {
    std::string command = quoted(STAVEL_RENDER_PATH);
    for (const std::string& a : args) {
        command += ' ';
        command += quoted(a);
    }
    // The file names are fixed, so runs that overlap in time need separate capture folders.
    const fs::path out = capture_folder / "stdout.txt", err = capture_folder / "stderr.txt";
    command += " >";
    command += quoted(out.string());
    command += " 2>";
    command += quoted(err.string());
    if (!stdin_path.empty()) command += " <" + quoted(stdin_path);
    const int raw = std::system(command.c_str());
    ToolRun run;
#if defined(_WIN32)
    run.status = raw;
#else
    // Here std::system returns a wait status, not the exit code itself; anything but a normal exit
    // gives -1.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
    run.out = read_text(out);
    run.err = read_text(err);
    fs::remove(out);
    fs::remove(err);
    return run;
}

} // namespace stavel::test
