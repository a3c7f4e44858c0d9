"""The compact table: condition x route, each figure of the measured build beside the baseline's
with their ratio."""

import math

from .suite import ROUTES

COLUMNS = [("spread", "spread dB", "{:.2f}"), ("F20", "F ±20 ms", "{:.3f}"), ("F50", "F ±50 ms", "{:.3f}"),
           ("false/100", "gap parts/100", "{:.1f}"), ("end/100", "end parts/100", "{:.1f}"),
           ("gap dB", "gap dB", "{:+.1f}"),
           ("shift %", "shift kept %", "{:.0f}")]


def ratio(new, base):
    if any(isinstance(v, float) and math.isnan(v) for v in (new, base)):
        return "-"
    if base == 0:
        return "1.00" if new == 0 else "-"
    return f"{new / base:.2f}"


def cell(fmt, fig, key, builds):
    values = [fig[b].get(key) for b in builds]
    if values[0] is None:
        return ""
    text = " ".join("-" if isinstance(v, float) and math.isnan(v) else fmt.format(v) for v in values)
    return text + (f" x{ratio(*values)}" if len(values) == 2 else "")


def rows(summary, builds):
    """Header and rows of strings."""
    heads = ["condition", "spread in", "route"] + [name for _, name, _ in COLUMNS]
    out = []
    for condition, entry in summary.items():
        for i, route in enumerate(ROUTES):
            fig = {b: entry[b][route] for b in builds}
            first = [f"{condition} ({entry['clips']}x, {entry['notes']} notes)", f"{entry['input spread']:.2f}"]
            out.append((first if i == 0 else ["", ""]) + [route] + [cell(fmt, fig, key, builds)
                                                                  for key, _, fmt in COLUMNS])
    return heads, out


def text_table(summary, builds):
    return aligned(*rows(summary, builds))


def markdown_table(summary, builds):
    return markdown(*rows(summary, builds))


def case_rows(summary, builds, route="realtime"):
    """Recall at ±20 ms of one route by how the note begins: header and rows of strings."""
    cases = sorted({c for entry in summary.values() for c in entry[builds[0]][route]["cases"]})
    heads = ["condition"] + cases
    out = []
    for condition, entry in summary.items():
        cells = []
        for case in cases:
            counts = [entry[b][route]["cases"].get(case) for b in builds]
            if counts[0] is None:
                cells.append("")
                continue
            recalls = [m / n for n, m in counts]
            cells.append(" ".join(f"{r:.2f}" for r in recalls) + (f" x{ratio(*recalls)}" if len(recalls) == 2 else "")
                         + f" ({counts[0][0]})")
        out.append([condition] + cells)
    return heads, out


def aligned(heads, body):
    widths = [max(len(r[i]) for r in [heads] + body) for i in range(len(heads))]
    line = lambda r: "  ".join(v.ljust(w) for v, w in zip(r, widths)).rstrip()
    return "\n".join([line(heads)] + [line(r) for r in body])


def markdown(heads, body):
    out = ["| " + " | ".join(heads) + " |", "|" + "---|" * len(heads)]
    return "\n".join(out + ["| " + " | ".join(r) + " |" for r in body])


def found_rows(summary, builds):
    """The --realtime spread over the notes it found, and of those notes levelled at the true notes."""
    heads = ["condition", "found notes' spread dB", "same notes at the true notes dB"]
    out = []
    for condition, entry in summary.items():
        fig = {b: entry[b]["realtime"] for b in builds}
        out.append([condition, cell("{:.2f}", fig, "found spread", builds),
                    cell("{:.2f}", fig, "found spread at true", builds)])
    return heads, out
