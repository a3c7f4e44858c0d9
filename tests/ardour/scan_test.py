#!/usr/bin/env python3
"""Ardour's VST 3 scanner finds Stavel.vst3 and describes it as users will see it listed.

Ardour 7 (Debian's package, 7.3) never loads an unscanned bundle: ardour-vst3-scanner opens the
module through the VST 3 factory, asks for its classes and busses and writes what it found to a
cache file (~/.cache/ardour7/vst/<hash>.v3i, XML), from which the plug-in list is built. So the
name, the vendor and the bus counts in that file are what a user gets in Ardour: a stereo effect
with a MIDI input (the note source), no side chain and no MIDI out. The class id must be the one
the bundle's moduleinfo.json names, which other hosts read without loading the module.

usage: scan_test.py BUNDLE VERSION
"""

import pathlib
import re
import sys
import xml.etree.ElementTree as ET

import ardour_host

EXPECTED = {
    "name": "Stavel",
    "vendor": "Ferrowick",
    "category": "Fx|Tools",
    "n_inputs": "2",
    "n_outputs": "2",
    "n_aux_inputs": "0",
    "n_aux_outputs": "0",
    "n_midi_inputs": "1",
    "n_midi_outputs": "0",
}


def moduleinfo_class_ids(bundle):
    path = pathlib.Path(bundle) / "Contents" / "Resources" / "moduleinfo.json"
    if not path.is_file():
        return f"no {path}"
    # moduleinfo.json is JSON5 (trailing commas), which Python's json does not read.
    return re.findall(r'"CID"\s*:\s*"([0-9A-Fa-f]{32})"', path.read_text())


def check_scan(checks, bundle, version):
    with ardour_host.Sandbox(bundle) as sandbox:
        printed = sandbox.scan()
        caches = sandbox.cache_files()
        if not checks.expect(len(caches) == 1, f"one cache file from the scanner, found {caches}\n{printed}"):
            return
        cache = ET.parse(caches[0]).getroot()
        checks.expect(cache.get("bundle") == str(sandbox.linked_bundle),
                      f"the cache names the scanned bundle: {cache.get('bundle')}")
        checks.expect(cache.get("module") == str(sandbox.linked_bundle / "Contents/x86_64-linux/Stavel.so"),
                      f"the module is Contents/x86_64-linux/Stavel.so: {cache.get('module')}")
        infos = cache.findall("VST3Info")
        if not checks.expect(len(infos) == 1, f"one plug-in class in the bundle, found {len(infos)}\n{printed}"):
            return
        info = infos[0].attrib
        for key, value in dict(EXPECTED, version=version).items():
            checks.expect(info.get(key) == value, f"{key}: expected {value!r}, the scanner found {info.get(key)!r}")
        class_ids = moduleinfo_class_ids(bundle)
        checks.expect(class_ids == [info.get("uid")],
                      f"the class id {info.get('uid')} is the one moduleinfo.json names: {class_ids}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    ardour_host.main("ardour_scan", lambda checks: check_scan(checks, sys.argv[1], sys.argv[2]))
