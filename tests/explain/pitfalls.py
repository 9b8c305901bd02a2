"""Each pitfall msisim explain flags, against a log that shows it and one that does not: logs of the
e2e steps (tests/explain/fixtures) and of the simulator, run here on variations of the hand-listed
first installation (tests/scenarios/package) and on packages with a wiring mistake.

usage: pitfalls.py MSISIM WORK_DIR
"""

import json
import re
import shutil
import subprocess
import sys
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
sys.dont_write_bytecode = True  # nothing of a run goes into the source tree
sys.path.insert(0, str(SOURCE / "tests/scenarios"))
from package_runs import build, run  # noqa: E402  (the packages and runs of msisim run --package's test)

FIRST = SOURCE / "tests/scenarios/package/first-installation.json"
FIXTURES = SOURCE / "tests/explain/fixtures"
ROLLBACK = {"name": "PlmWriteIniRollback", "deferred": True, "rollback": True}
WRITER = {"name": "PlmWriteIni", "deferred": True}
COMMIT = {"name": "PlmWriteIniCommit", "deferred": True, "commit": True}


def with_actions(work, name, actions):
    """The hand-listed first installation with other actions."""
    scenario = json.loads(FIRST.read_text(encoding="utf-8"))
    scenario["actions"] = actions
    scenario["comment"] = f"{name}: the first installation with these actions"
    path = work / f"{name}.json"
    path.write_text(json.dumps(scenario), encoding="utf-8")
    return path


def simulated_log(work, name, report):
    """The action log the simulated run wrote, as the library writes it: UTF-16LE with its mark."""
    folder = work / name
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    (folder / "PelmoCustom.log").write_bytes(b"\xff\xfe" + report["log"].encode("utf-16-le"))
    return folder


def cases(msisim, work):
    """(pitfall, what the log is, its logs, whether it shows the pitfall)."""
    sim = lambda name, actions: simulated_log(work, name, run(msisim, with_actions(work, name, actions)))  # noqa: E731
    package = lambda name, queries: simulated_log(  # noqa: E731
        work, name, run(msisim, FIRST, build(SOURCE, work, name, queries)))
    attack = SOURCE / "scenarios/attacks/16b-elevated-downloads-description.json"
    whole = sim("whole", ["PlmSetCustomProperties", "PlmPrepareWriteIni", ROLLBACK, WRITER, COMMIT])
    return [
        ("carried-description", "a description passed over, the carried one written (simulator)",
         simulated_log(work, "passed-over", run(msisim, attack)), True),
        ("carried-description", "a description passed over in Wine, the carried one written (e2e)",
         FIXTURES / "current/required_description/fallback-writable.log", True),
        ("carried-description", "the carried description, none passed over (e2e)", FIXTURES / "current/first_installation", False),
        ("writer-never-ran", "the writer made immediate (simulator)",
         sim("immediate", ["PlmSetCustomProperties", "PlmPrepareWriteIni", "PlmWriteIni"]), True),
        ("writer-never-ran", "no writer scheduled (simulator)", sim("unscheduled", ["PlmSetCustomProperties", "PlmPrepareWriteIni"]), True),
        ("writer-never-ran", "the writer's row misnamed (simulated package)", package("misnamed", [
            "DELETE FROM CustomAction WHERE Action = 'PlmWriteIni'",
            "INSERT INTO CustomAction (Action, Type, Source, Target) VALUES ('PrdPlmWriteIni', 1025, 'CustomDll', 'PlmWriteIni')",
            "DELETE FROM InstallExecuteSequence WHERE Action = 'PlmWriteIni'",
            "INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('PrdPlmWriteIni', 4010)",
        ]), True),
        ("writer-never-ran", "the writer's condition never true (simulated package)", package("never-true", [
            "UPDATE InstallExecuteSequence SET Condition = 'NEVER_SET' WHERE Action = 'PlmWriteIni'",
        ]), True),
        ("writer-never-ran", "every action in place (simulator)", whole, False),
        ("writer-never-ran", "every action in place (e2e)", FIXTURES / "current/first_installation", False),
        ("backup-set-left", "no commit action (simulator)",
         sim("no-commit", ["PlmSetCustomProperties", "PlmPrepareWriteIni", ROLLBACK, WRITER]), True),
        ("backup-set-left", "the commit ran before the writer, at once (simulated package)", package("commit-type-1", [
            "UPDATE CustomAction SET Type = 1 WHERE Action = 'PlmWriteIniCommit'",
        ]), True),
        ("backup-set-left", "the commit ran after the writer (simulator)", whole, False),
        ("backup-set-left", "a failed installation rolled back (e2e)", FIXTURES / "current/rollback", False),
        ("rollback-skipped-by-wine", "a failed repair in Wine (e2e)", FIXTURES / "current/failed_repair", True),
        ("rollback-skipped-by-wine", "a failed repair in Wine, the library of d61ea23 (e2e)", FIXTURES / "d61ea23/failed_repair", True),
        ("rollback-skipped-by-wine", "failed installations rolled back (e2e)", FIXTURES / "current/rollback", False),
        ("hidden-value-in-property-list", "Wine's verbose log of a package with hidden properties (e2e)",
         FIXTURES / "current/first_installation/first-installation.log", True),
        ("hidden-value-in-property-list", "the same run's action log, which has no property list (e2e)",
         FIXTURES / "current/first_installation/first-installation.PelmoCustom.log", False),
        ("hidden-value-in-property-list", "a verbose log without hidden properties (e2e)",
         FIXTURES / "current/language_pack_removal", False),
    ]


def doc_section_exists(doc):
    """docs/FILE.md#anchor names a heading of that file, as GitHub makes anchors of headings."""
    path, anchor = doc.split("#", 1)
    headings = re.findall(r"^#+ (.*)$", (SOURCE / path).read_text(encoding="utf-8"), flags=re.MULTILINE)
    slug = lambda heading: re.sub(r"[^\w\- ]", "", heading.lower()).replace(" ", "-")  # noqa: E731
    return anchor in [slug(heading) for heading in headings]


def main(msisim, work):
    work = Path(work).resolve()
    work.mkdir(parents=True, exist_ok=True)
    failures = []
    for pitfall, what, logs, shown in cases(msisim, work):
        result = subprocess.run([msisim, "explain", "--json", str(logs)], capture_output=True, text=True)
        if result.returncode != 0:
            failures.append(f"{pitfall}, {what}: explain exited with {result.returncode}: {result.stderr}")
            continue
        flags = [p for r in json.loads(result.stdout)["runs"] for p in r["pitfalls"] if p["id"] == pitfall]
        if bool(flags) != shown:
            failures.append(f"{pitfall}, {what}: {'no flag' if shown else 'flagged: ' + flags[0]['text']}")
        failures += [f"{pitfall}: {p['doc']} is no section of the docs" for p in flags if not doc_section_exists(p["doc"])]
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
