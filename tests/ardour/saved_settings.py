"""Stavel's settings in a saved Ardour session, and the checks of a session reopened.

Ardour keeps two copies of a VST 3 plug-in's settings in the .ardour file: its own (a <Port> per
parameter id and a <Controllable> per parameter index) and the plug-in's saved state (<chunk>,
the bytes the plug-in wrote). On opening, Ardour 7 applies its own copies, then hands the chunk to
the plug-in, whose values win. So a session is reopened twice: as saved, which is what a user
gets, and with Ardour's copies removed, which shows that the plug-in's own state carries every
setting, as it must in hosts that keep nothing else.

Ardour holds, saves and automates a VST 3 parameter in the units the plug-in's
normalizedParamToPlain gives: 0 to 1 when that is the identity (as through the earlier wrapper),
else the parameter's plain range. Either is checked for what it is.
"""

import pathlib
import shutil
import xml.etree.ElementTree as ET

import ardour_host

CLASS_ID = "60D6DAE62CA15FE5A2C94E31CDC2DBD1"
LATENCY_AT_48K = 8264  # the engine's lookahead: note finder span, measurement and gain ramp


class Parameter:
    """One of Stavel's parameters as a VST 3 host sees it: its plain range (a choice's is its
    index) and the skew of its normalised value, n = ((plain - lower) / (upper - lower)) ^ skew."""

    def __init__(self, name, lower, upper, skew=1.0):
        self.name, self.lower, self.upper, self.skew = name, lower, upper, skew

    def normalised(self, plain):
        return ((plain - self.lower) / (self.upper - self.lower)) ** self.skew


# In host order: Ardour's automation refers to them by this index.
PARAMETERS = (
    Parameter("Note source", 0, 1),
    Parameter("Parts from", 0, 1),
    Parameter("Grid", 0, 4),
    Parameter("Target", -40, 0),
    Parameter("Amount", 0, 100),
    Parameter("Range", 0, 24),
    Parameter("Measure from", 20, 300, 0.5),
    Parameter("Gate", -60, -20),
    Parameter("Output", -12, 12),
    Parameter("Bypass", 0, 1),
)
# Settings away from the defaults wherever a parameter allows, each a different normalised
# value: index -> (plain value, what it means).
SETTINGS = {
    0: (0, "Note source: Audio (the default)"),
    1: (0, "Parts from: Notes"),
    2: (3, "Grid: 1/8"),
    3: (-20, "Target: -20 LUFS"),
    4: (87.5, "Amount: 87.5 %"),
    5: (6, "Range: 6 dB"),
    6: (80, "Measure from: 80 Hz"),
    7: (-44, "Gate: -44 dB"),
    8: (3, "Output: +3 dB"),
    9: (0, "Bypass: off (the default)"),
}
TOLERANCE = 1e-5  # of a parameter's range: the values pass through 32-bit floats


def setting_args(settings=None):
    """Arguments for stavel.lua: index=plain:normalised, so it sets the value in Ardour's units."""
    settings = SETTINGS if settings is None else settings
    return [f"{i}={plain!r}:{PARAMETERS[i].normalised(plain)!r}" for i, (plain, _) in settings.items()]


def check_value(checks, case, index, reported, lower, upper):
    """A reported value against SETTINGS, in the units Ardour's range for it shows."""
    param = PARAMETERS[index]
    plain, meaning = SETTINGS[index]
    if (lower, upper) == (0.0, 1.0):
        expected, span, units = param.normalised(plain), 1.0, "normalised"
    elif (lower, upper) == (param.lower, param.upper):
        expected, span, units = plain, param.upper - param.lower, "plain"
    else:
        checks.expect(False, f"{case}: {param.name} ranges over [{lower}, {upper}] in Ardour, expected [0, 1] "
                      f"or [{param.lower}, {param.upper}]")
        return
    checks.expect(abs(reported - expected) <= TOLERANCE * span,
                  f"{case}: {meaning}: expected {expected} ({units}), Ardour has {reported}")


def stavel_processor(root):
    found = [p for p in root.iter("Processor") if p.get("type") == "vst3" and p.get("unique-id") == CLASS_ID]
    if len(found) != 1:
        raise ardour_host.HostError(f"expected one Stavel VST3 processor in the session, found {len(found)}")
    return found[0]


def port_ids(session_file):
    """The VST 3 parameter ids Ardour saved Stavel's values under, in the saved order."""
    state = stavel_processor(ET.parse(session_file).getroot()).find("vst3")
    return [port.get("id") for port in state.findall("Port")]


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
        raise ardour_host.HostError("the session holds no plug-in state (<chunk>) for Stavel")
    tree.write(session_file, encoding="UTF-8", xml_declaration=True)


def check_report(checks, report, sandbox, case):
    """What Ardour reported of the Bass track's Stavel: loaded from the bundle under test, with
    its latency, its parameters in host order and SETTINGS' values."""
    known = report.values("known")
    checks.expect(len(known) == 1 and known[0][0].startswith(str(sandbox.linked_bundle) + "/"),
                  f"{case}: Ardour knows one Stavel VST3, the bundle under test: {known}")
    checks.expect(not report.values("unknown"),
                  f"{case}: processors Ardour could not load: {report.values('unknown')}")
    plugin = report.values("plugin")
    if not checks.expect(plugin == [["Stavel", "Ferrowick", CLASS_ID]],
                         f"{case}: the track holds Stavel by Ferrowick, {CLASS_ID}: {plugin}\n{report.output}"):
        return
    checks.expect(report.value("rate") == "48000", f"{case}: the session runs at 48 kHz: {report.value('rate')}")
    checks.expect(report.value("latency") == str(LATENCY_AT_48K),
                  f"{case}: latency {LATENCY_AT_48K} samples at 48 kHz, Ardour has {report.value('latency')}")
    params = report.values("param")
    labels = tuple(fields[1] for fields in params)
    if not checks.expect(labels == tuple(p.name for p in PARAMETERS),
                         f"{case}: the parameters in host order: {labels}"):
        return
    for index, _, value, lower, upper in params:
        check_value(checks, case, int(index), float(value), float(lower), float(upper))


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
