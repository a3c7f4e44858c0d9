"""Stavel's settings in a saved Ardour session, and the checks of a session reopened.

Ardour keeps two copies of a VST 3 plug-in's settings in the .ardour file: its own (a <Port> per
parameter id and a <Controllable> per parameter index) and the plug-in's saved state (<chunk>,
the bytes the plug-in wrote). On opening, Ardour 7 applies its own copies, then hands the chunk to
the plug-in, whose values win. So a session is reopened twice: as saved, which is what a user
gets, and with Ardour's copies removed, which shows that the plug-in's own state carries every
setting, as it must in hosts that keep nothing else.
"""

import math
import pathlib
import shutil
import xml.etree.ElementTree as ET

CLASS_ID = "60D6DAE62CA15FE5A2C94E31CDC2DBD1"
LATENCY_AT_48K = 8264  # the engine's lookahead: note finder span, measurement and gain ramp
# Stavel's parameters in host order; Ardour's automation refers to them by this index.
PARAMETERS = ("Note source", "Parts from", "Grid", "Target", "Amount", "Range", "Measure from", "Gate", "Output",
              "Bypass")
# Settings away from the defaults wherever a parameter allows, each value a different one, as
# normalised values (Ardour's view of a VST 3 parameter): index -> (value, what it means).
SETTINGS = {
    0: (0.0, "Note source: Audio (the default)"),
    1: (0.0, "Parts from: Notes"),
    2: (0.75, "Grid: 1/8"),
    3: (0.5, "Target: -20 LUFS"),
    4: (0.875, "Amount: 87.5 %"),
    5: (0.25, "Range: 6 dB"),
    6: (math.sqrt(60.0 / 280.0), "Measure from: 80 Hz (skewed, ((80 - 20) / 280) ^ 0.5)"),
    7: (0.4, "Gate: -44 dB"),
    8: (0.625, "Output: +3 dB"),
    9: (0.0, "Bypass: off (the default)"),
}
TOLERANCE = 1e-5  # the values pass through 32-bit floats


def setting_args():
    return [f"{index}={value!r}" for index, (value, _) in SETTINGS.items()]


def stavel_processor(root):
    found = [p for p in root.iter("Processor") if p.get("type") == "vst3" and p.get("unique-id") == CLASS_ID]
    if len(found) != 1:
        raise ValueError(f"expected one Stavel VST3 processor in the session, found {len(found)}")
    return found[0]


def port_values(session_file):
    """The (parameter id, value) pairs Ardour saved for Stavel, in the saved order."""
    state = stavel_processor(ET.parse(session_file).getroot()).find("vst3")
    return [(port.get("id"), float(port.get("value"))) for port in state.findall("Port")]


def strip_host_copies(session_file):
    """Removes Ardour's own copies of Stavel's parameter values, keeping the plug-in's state."""
    tree = ET.parse(session_file)
    processor = stavel_processor(tree.getroot())
    state = processor.find("vst3")
    for port in state.findall("Port"):
        state.remove(port)
    for control in processor.findall("Controllable"):
        if control.get("parameter") is not None:
            processor.remove(control)
    if state.find("chunk") is None:
        raise ValueError("the session holds no plug-in state (<chunk>) for Stavel")
    tree.write(session_file, encoding="UTF-8", xml_declaration=True)


def check_report(checks, report, sandbox, case):
    """What Ardour reported of the Bass track's Stavel: loaded from the bundle under test, with
    its latency, its parameters in host order and SETTINGS' values."""
    known = report.values("known")
    checks.expect(len(known) == 1 and known[0][0].startswith(str(sandbox.linked_bundle) + "/"),
                  f"{case}: Ardour knows one Stavel VST3, the bundle under test: {known}")
    checks.expect(not report.values("unknown"), f"{case}: processors Ardour could not load: {report.values('unknown')}")
    plugin = report.values("plugin")
    if not checks.expect(plugin == [["Stavel", "Ferrowick", CLASS_ID]],
                         f"{case}: the track holds Stavel by Ferrowick, {CLASS_ID}: {plugin}\n{report.output}"):
        return
    checks.expect(report.value("rate") == "48000", f"{case}: the session runs at 48 kHz: {report.value('rate')}")
    checks.expect(report.value("latency") == str(LATENCY_AT_48K),
                  f"{case}: latency {LATENCY_AT_48K} samples at 48 kHz, Ardour has {report.value('latency')}")
    params = report.values("param")
    labels = tuple(label for _, label, _ in params)
    checks.expect(labels == PARAMETERS, f"{case}: the parameters in host order: {labels}")
    for index, label, value in params:
        expected, meaning = SETTINGS.get(int(index), (None, label))
        checks.expect(expected is not None and abs(float(value) - expected) <= TOLERANCE,
                      f"{case}: {meaning}: expected {expected}, Ardour has {value}")


def check_reopened(checks, sandbox, session_file, snapshot=None):
    """Opens a copy of the saved session_file both ways and checks each; returns the path of
    SNAPSHOT.ardour, saved again from the copy opened as saved, when snapshot is given."""
    name = pathlib.Path(session_file).stem
    resaved = None
    for case, strip in (("as saved", False), ("the plug-in's own state alone", True)):
        folder = sandbox.folder(f"reopened-{'state' if strip else 'saved'}")
        copy = folder / f"{name}.ardour"
        shutil.copyfile(session_file, copy)
        if strip:
            strip_host_copies(copy)
        args = [snapshot] if snapshot and not strip else []
        check_report(checks, sandbox.lua("session.lua", "open", folder, name, *args), sandbox, case)
        if args:
            resaved = folder / f"{snapshot}.ardour"
    return resaved
