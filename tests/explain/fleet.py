"""msisim explain --fleet over a fleet made of the fixtures: one machine per e2e step and library
version, one whose only log is no log, one with no logs, and a file beside the machines' folders.
The readable and the JSON report are held in expected/fleet.txt and expected/fleet.json; with the
environment variable MSISIM_UPDATE_EXPECTED=1 they are rewritten instead.

usage: fleet.py MSISIM SOURCE_DIR WORK_DIR
"""

import difflib
import os
import shutil
import subprocess
import sys
from pathlib import Path


def make_fleet(source, fleet):
    shutil.rmtree(fleet, ignore_errors=True)
    for step in sorted((source / "tests/explain/fixtures").glob("*/*")):
        shutil.copytree(step, fleet / f"{step.parent.name}-{step.name}")
    (fleet / "unreadable").mkdir()
    (fleet / "unreadable" / "PelmoCustom.log").write_bytes(bytes(range(1, 32)) * 4)
    (fleet / "no-logs").mkdir()
    (fleet / "collected.txt").write_text("a file beside the machines' folders\n")


def compare(report, expected):
    if os.environ.get("MSISIM_UPDATE_EXPECTED") == "1":
        expected.write_text(report, encoding="utf-8")
        print(f"rewrote {expected}")
        return True
    held = expected.read_text(encoding="utf-8") if expected.exists() else ""
    if report == held:
        return True
    sys.stdout.writelines(difflib.unified_diff(held.splitlines(True), report.splitlines(True), str(expected), "actual"))
    return False


def main(msisim, source, work):
    msisim, source, work = str(Path(msisim).resolve()), Path(source).resolve(), Path(work).resolve()
    make_fleet(source, work / "fleet")
    same = True
    for arguments, expected in (([], "fleet.txt"), (["--json"], "fleet.json")):
        # Run beside the fleet, so that the report names it by a relative path.
        result = subprocess.run([msisim, "explain", "--fleet", "fleet", *arguments], cwd=work, capture_output=True, text=True)
        if result.returncode != 0:
            print(f"explain --fleet {' '.join(arguments)} exited with {result.returncode}: {result.stderr}")
            return 1
        same = compare(result.stdout, source / "tests/explain/expected" / expected) and same
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
