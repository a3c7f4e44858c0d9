"""Debian's Ardour 7, headless, as the host of a Stavel.vst3 bundle in the tests of this folder.

Each test runs in a sandbox: a temporary HOME (and XDG folders) whose ~/.vst3, where Ardour looks
for VST 3 bundles on Linux, holds only a link to the bundle under test, so nothing of the user's
is read or written. Ardour's own scanner (ardour-vst3-scanner) reads the bundle and writes
Ardour's plug-in cache; the headless Lua session tool (ardour7-lua, on Ardour's dummy audio
backend) then finds the plug-in in that cache, as Ardour does after a scan. Written against
Ardour 7.3.0 (Debian 12's package ardour, 1:7.3.0+ds0-1). A test exits with SKIP (77) only when
that Ardour is not installed.
"""

import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

ARDOUR_LIB = pathlib.Path("/usr/lib/ardour7")
SCANNER = ARDOUR_LIB / "ardour-vst3-scanner"
LUA_TOOL = "ardour7-lua"
LUA_DIR = pathlib.Path(__file__).resolve().parent / "lua"
SKIP = 77
# One Ardour process takes a few seconds here; a hung one must not hold the suite.
TIMEOUT_SECONDS = 180
# The marker of the lines our Lua scripts print for the test to read.
REPORT_MARK = "STAVEL"


class HostError(Exception):
    """Ardour did not do what the test asked of it (the message holds Ardour's output)."""


def skip_unless_installed():
    if not SCANNER.is_file() or shutil.which(LUA_TOOL) is None:
        print(f"Ardour 7 is not installed ({SCANNER}, {LUA_TOOL}): skipped")
        sys.exit(SKIP)


def run(command, env, what):
    try:
        done = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, errors="replace",
                              timeout=TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired as e:
        raise HostError(f"{what}: no answer within {TIMEOUT_SECONDS} s\n{e.output or ''}")
    if done.returncode != 0:
        raise HostError(f"{what}: exit code {done.returncode}\n{done.stdout}")
    return done.stdout


class Sandbox:
    """A temporary HOME with the bundle linked into ~/.vst3; removed on leaving the with-block."""

    def __init__(self, bundle):
        self.bundle = pathlib.Path(bundle).resolve()
        if not (self.bundle / "Contents" / "x86_64-linux").is_dir():
            raise HostError(f"{self.bundle} is not a Linux VST 3 bundle")
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="stavel-ardour-"))
        self.home = self.root / "home"
        self.vst3_dir = self.home / ".vst3"
        self.vst3_dir.mkdir(parents=True)
        self.linked_bundle = self.vst3_dir / "Stavel.vst3"
        self.linked_bundle.symlink_to(self.bundle, target_is_directory=True)
        self.config_dir = self.home / ".config"
        self.cache_dir = self.home / ".cache"
        self.env = dict(os.environ, HOME=str(self.home), XDG_CONFIG_HOME=str(self.config_dir),
                        XDG_CACHE_HOME=str(self.cache_dir), XDG_DATA_HOME=str(self.home / ".local/share"))
        self.env.pop("VST3_PATH", None)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.root, ignore_errors=True)

    def folder(self, name):
        path = self.root / name
        path.mkdir()
        return path

    def new_path(self, name):
        """A path in the sandbox that does not exist yet (ardour7-lua creates sessions only there)."""
        return self.root / name

    def scan(self):
        """Ardour's scanner over the linked bundle; returns what it printed."""
        env = dict(self.env, LD_LIBRARY_PATH=str(ARDOUR_LIB))
        return run([str(SCANNER), "--force", "--verbose", str(self.linked_bundle)], env, "ardour-vst3-scanner")

    def cache_files(self):
        return sorted((self.cache_dir / "ardour7" / "vst").glob("*.v3i"))

    def lua(self, script, *args):
        """Runs lua/SCRIPT in ardour7-lua; returns the report lines, each a list of fields."""
        output = run([LUA_TOOL, str(LUA_DIR / script), *map(str, args)], self.env, f"ardour7-lua {script}")
        lines = [line.split("\t")[1:] for line in output.splitlines() if line.startswith(REPORT_MARK + "\t")]
        return Report(lines, output)


class Report:
    """What a Lua script reported of the session and its Stavel, with Ardour's whole output."""

    def __init__(self, lines, output):
        self.lines = lines
        self.output = output

    def values(self, key):
        return [fields[1:] for fields in self.lines if fields and fields[0] == key]

    def value(self, key):
        found = self.values(key)
        return found[0][0] if len(found) == 1 and found[0] else None


class Checks:
    """Collects failed expectations, so one run shows every mismatch."""

    def __init__(self, name):
        self.name = name
        self.failures = []

    def expect(self, ok, what):
        if not ok:
            self.failures.append(what)
            print(f"FAILED: {what}")
        return ok

    def finish(self):
        if self.failures:
            print(f"{self.name}: {len(self.failures)} expectation(s) not met")
            sys.exit(1)
        print(f"{self.name}: as expected")
        sys.exit(0)


def main(name, body):
    """Runs body(checks) with Ardour's errors, and files Ardour wrote that the test cannot read,
    turned into failures that say so."""
    skip_unless_installed()
    checks = Checks(name)
    try:
        body(checks)
    except (HostError, ValueError) as e:
        checks.expect(False, str(e))
    checks.finish()
