"""Every line of the e2e fixtures, of each library version kept, is one explain knows: no unknown
line in any run, no line of the library's outside an action, and every log read.

usage: no_unknown_lines.py MSISIM FIXTURES_DIR
"""

import json
import subprocess
import sys
from pathlib import Path


def problems_of(report):
    for log in report["logs"]:
        if "refused" in log:
            yield f"{log['path']}: not read: {log['refused']}"
            continue
        for line in log["outside_actions"]:
            yield f"{log['path']}:{line['line']}: outside any action: {line['text']}"
    for run in report["runs"]:
        for line in run["unknown_lines"]:
            yield f"{line['log']}:{line['line']}: unknown: {line['text']}"
        if run["unknown_line_count"] > len(run["unknown_lines"]):
            yield f"a run at {run['when']}: {run['unknown_line_count']} unknown lines in all"
    if not report["runs"]:
        yield "no run in these logs"


def main(msisim, fixtures):
    failed = 0
    for step in sorted(p for p in Path(fixtures).glob("*/*") if p.is_dir()):
        result = subprocess.run([msisim, "explain", "--json", str(step)], capture_output=True, text=True)
        found = [f"exit code {result.returncode}: {result.stderr}"] if result.returncode else []
        if not found:
            found = list(problems_of(json.loads(result.stdout)))
        for problem in found:
            print(f"{step}: {problem}")
        failed += bool(found)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
