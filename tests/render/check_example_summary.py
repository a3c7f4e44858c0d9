#!/usr/bin/env python3
"""The example install.sh levels prints what README.md shows: every line of README's example
block, with '...' standing for the user's folders, is a line of the real summary, in order, and
no part table comes with it.

usage: check_example_summary.py STAVEL_RENDER STAVEL_CLAP SOURCE_DIR"""

import re
import subprocess
import sys
import tempfile


def readme_block(readme):
    # The fenced block right after the sentence that introduces the example's summary.
    text = readme.split("prints the summary:", 1)[1]
    return text.split("```\n", 2)[1].splitlines()


def main():
    render, clap, source = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as folder:
        run = subprocess.run([f"{source}/scripts/level-example.sh", render, clap, folder],
                             capture_output=True, text=True, check=False)
    if run.returncode != 0:
        sys.exit(f"FAIL the example run exited {run.returncode}: {run.stderr}")
    printed = run.stdout.splitlines()
    with open(f"{source}/README.md", encoding="utf-8") as f:
        shown = readme_block(f.read())
    at = 0
    for line in shown:
        pattern = re.compile(".*".join(re.escape(piece) for piece in line.split("...")))
        while at < len(printed) and not pattern.fullmatch(printed[at]):
            at += 1
        if at == len(printed):
            sys.exit(f"FAIL README shows a line the run does not print (in this order):\n{line}\n"
                     f"the run printed:\n{run.stdout}")
        at += 1
    if any("loudness in" in line for line in printed):
        sys.exit(f"FAIL the summary comes with the part table:\n{run.stdout}")
    print(f"ok: {len(shown)} README lines printed by the example run")


main()
