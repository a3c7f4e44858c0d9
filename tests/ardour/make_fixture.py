#!/usr/bin/env python3
"""Writes fixtures/stavel-settings/stavel-settings.ardour: an Ardour 7 session whose stereo track
"Bass" holds a Stavel.vst3 set to SETTINGS (saved_settings.py), saved with the bundle given.

The committed file was written with Ardour 7.3 (Debian 12) and the Stavel.vst3 of release 0.2.0
(the module built through the earlier VST 3 wrapper); fixture_test.py opens it with the bundle
under test. Rewrite it only on purpose: it stands for the projects users have saved. Only the
.ardour file is kept: Ardour makes the session's folders again when it opens the session.

usage: make_fixture.py BUNDLE
"""

import pathlib
import shutil
import sys

import ardour_host
import saved_settings

FIXTURE = pathlib.Path(__file__).resolve().parent / "fixtures" / "stavel-settings" / "stavel-settings.ardour"


def make_fixture(bundle):
    ardour_host.skip_unless_installed()
    with ardour_host.Sandbox(bundle) as sandbox:
        sandbox.scan()
        folder = sandbox.new_path("stavel-settings")
        sandbox.lua("session.lua", "create", folder, FIXTURE.stem, *saved_settings.setting_args())
        FIXTURE.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(folder / FIXTURE.name, FIXTURE)
    print(f"wrote {FIXTURE}")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    make_fixture(sys.argv[1])
