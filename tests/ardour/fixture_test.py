#!/usr/bin/env python3
"""A session saved with an earlier Stavel.vst3 opens with the bundle under test, settings intact.

fixtures/stavel-settings/stavel-settings.ardour was saved by Ardour 7.3 with the Stavel.vst3 of
release 0.2.0 (make_fixture.py), its Stavel set to SETTINGS (saved_settings.py). Opened in
ardour7-lua with the bundle under test, as saved and with only the plug-in's saved state, the
track must hold a loaded Stavel (Ardour finds it by its class id) with every setting as saved:
projects users saved keep working after an update. Saved again, the session must name the same
VST 3 parameter ids in the same order: hosts tie automation and their own copies of the values
to those ids.

usage: fixture_test.py BUNDLE
"""

import pathlib
import sys

import ardour_host
import saved_settings

FIXTURE = pathlib.Path(__file__).resolve().parent / "fixtures" / "stavel-settings" / "stavel-settings.ardour"


def check_fixture(checks, bundle):
    with ardour_host.Sandbox(bundle) as sandbox:
        sandbox.scan()
        resaved = saved_settings.check_reopened(checks, sandbox, FIXTURE, snapshot="resaved")
        saved_ids = saved_settings.port_ids(FIXTURE)
        new_ids = saved_settings.port_ids(resaved)
        checks.expect(new_ids == saved_ids,
                      f"the same parameter ids, in the same order: saved {saved_ids}, now {new_ids}")

if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    ardour_host.main("ardour_fixture", lambda checks: check_fixture(checks, sys.argv[1]))
