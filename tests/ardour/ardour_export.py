"""A bass line played through Stavel.vst3 in a headless Ardour 7 session and exported with Ardour's
own export (lua/render.lua): the session is built with its track "Bass" holding one region, whose
two files (one a channel) are overwritten with the bass line, then the master bus is exported to a
32-bit float WAV, freewheeling with Ardour's latency compensation, as a user's export runs.
"""

import ardour_host
import float_wav

RATE = 48000  # render.lua makes 48 kHz sessions
# Ardour's stock 32-bit float format ("BWAV 32float Export"), in a preset of the sandbox's own.
FLOAT_FORMAT_ID = "20b4ab09-6452-4cb3-bd66-b921cdbd2942"
PRESET_ID = "5f3c2a0e-7d4b-4c51-9a8e-3b6d1f0e2c47"
PRESET = f"""<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="{PRESET_ID}" name="Stavel test: 32-bit float WAV">
  <ExportFormat id="{FLOAT_FORMAT_ID}"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="1"/>
  </ExportFilename>
</ExportPreset>
"""


def export_through_stavel(sandbox, bass, build_args):
    """bass (a list of samples) on both channels of the track, through a Stavel set up by
    build_args (render.lua build's arguments after FRAMES); returns the export's report and the
    exported file's (rate, channels), frames 0 to len(bass)."""
    frames = len(bass)
    session = sandbox.new_path("session")
    built = sandbox.lua("render.lua", "build", session, "render", frames, *build_args)
    sources = sorted(session.glob("interchange/*/audiofiles/bass*.wav"))
    if len(sources) != 2:
        raise ardour_host.HostError(f"expected the bounce to write two files, found {sources}\n{built.output}")
    for source in sources:
        float_wav.write(source, RATE, [bass])
    presets = sandbox.config_dir / "ardour7" / "export"
    presets.mkdir(parents=True, exist_ok=True)
    (presets / "stavel-float.preset").write_text(PRESET)
    out = sandbox.folder("export")
    exported = sandbox.lua("render.lua", "export", session, "render", frames, out, PRESET_ID)
    files = sorted(out.glob("*.wav"))
    if len(files) != 1:
        raise ardour_host.HostError(f"expected one exported WAV in {out}, found {files}\n{exported.output}")
    return exported, float_wav.read(files[0])
