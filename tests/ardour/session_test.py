#!/usr/bin/env python3
"""Stavel.vst3 in a headless Ardour 7 session: added, set, saved, closed and reopened.

Through Ardour's own Lua API (ardour7-lua, Ardour 7.3 on its dummy backend at 48 kHz): a new
session with a stereo track, Stavel added to it as a user adds a plug-in, its latency as Ardour
sees it (8264 samples at 48 kHz, the engine's lookahead, which Ardour compensates), its ten
parameters in host order, and every one of SETTINGS (saved_settings.py) set through Ardour. The
session is saved and closed, then reopened as saved and with only the plug-in's own state; both
must find the plug-in and every value as set.

usage: session_test.py BUNDLE
"""

import sys

import ardour_host
import saved_settings


def check_session(checks, bundle):
    with ardour_host.Sandbox(bundle) as sandbox:
        sandbox.scan()
        folder = sandbox.new_path("session")
        created = sandbox.lua("session.lua", "create", folder, "levelled", *saved_settings.setting_args())
        saved_settings.check_report(checks, created, sandbox, "as set")
        saved_settings.check_reopened(checks, sandbox, folder / "levelled.ardour")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    ardour_host.main("ardour_session", lambda checks: check_session(checks, sys.argv[1]))
