"""msisim run --package: the product fragment's package, built with wixl and put right with the
fragments' fix-up, runs the actions its InstallExecuteSequence holds. For a first installation,
a repair and a removal that gives the same files and log as the scenario that lists the actions by
hand (tests/scenarios/package/); the removal shows the writer skipped by its condition; and the
prepare action's check of its own wiring says what to change in a package with a misnamed writer
and in one whose rollback wixl left at type 1.

usage: package_runs.py MSISIM SOURCE_DIR WORK_DIR
"""

import json
import shutil
import subprocess
import sys
from pathlib import Path

REPEATABLE = ["--clock", "2026-03-02T09:30:00Z", "--guid-seed", "1", "--json"]


def build(source: Path, work: Path, name: str, queries=()):
    """The test product of tests/check/packages, with the mistake the queries make."""
    folder = work / name
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    (folder / "custom.dll").write_text("custom.dll")  # the run loads custom.so; the bytes are not read
    packages = source / "tests/check/packages"
    for part in ("product.wxs", "inifile.xml"):
        shutil.copyfile(packages / part, folder / part)
    msi = folder / "product.msi"
    fragments = source / "resources/packaging"
    for command in (
        ["wixl", "-a", "x64", "-I", str(fragments), "-o", msi.name, "product.wxs"],
        [str(fragments / "fix-up"), msi.name],
        *[["msibuild", msi.name, "-q", query] for query in queries],
    ):
        subprocess.run(command, cwd=folder, check=True, capture_output=True)
    return msi


def run(msisim, scenario, package=None):
    command = [msisim, "run", str(scenario), *REPEATABLE] + (["--package", str(package)] if package else [])
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(command)} exited with {result.returncode}:\n{result.stderr}")
    return json.loads(result.stdout)


def main(msisim, source, work):
    source, work = Path(source).resolve(), Path(work).resolve()
    product = build(source, work, "product")
    hand_listed = source / "tests/scenarios/package"
    failures = []
    checks = 0

    def check(name, condition, detail):
        nonlocal checks
        checks += 1
        if not condition:
            failures.append(f"{name}: {detail}")

    for name in ("first-installation", "repair", "removal"):
        by_hand = run(msisim, hand_listed / f"{name}.json")
        from_package = run(msisim, hand_listed / f"{name}.json", product)
        check(name, from_package["files"] == by_hand["files"], "the files differ from the hand-listed run's")
        check(name, from_package["log"] == by_hand["log"], "the log differs from the hand-listed run's")
        check(name, "package_rows" not in by_hand, "a run without a package reports package rows")
    # The scenario key names the package as the option does.
    keyed = json.loads((hand_listed / "first-installation.json").read_text(encoding="utf-8"))
    del keyed["actions"]
    keyed["package"] = str(product)
    (work / "keyed.json").write_text(json.dumps(keyed), encoding="utf-8")
    check("package key", run(msisim, work / "keyed.json") == run(msisim, hand_listed / "first-installation.json", product),
          "the scenario's package runs otherwise than --package")
    removal = run(msisim, hand_listed / "removal.json", product)
    for row in ("4009 PlmWriteIniRollback", "4010 PlmWriteIni", "4011 PlmWriteIniCommit"):
        own = row.split()[1]
        check("removal", f"{row}: skipped, its condition {own} is false" in removal["package_rows"], f"{row} not skipped")

    first = hand_listed / "first-installation.json"
    wiring = {
        "misnamed-writer": (
            [
                "DELETE FROM CustomAction WHERE Action = 'PlmWriteIni'",
                "INSERT INTO CustomAction (Action, Type, Source, Target) "
                "VALUES ('PrdPlmWriteIni', 1025, 'CustomDll', 'PlmWriteIni')",
                "DELETE FROM InstallExecuteSequence WHERE Action = 'PlmWriteIni'",
                "INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('PrdPlmWriteIni', 4010)",
            ],
            [
                " !=> The writer's CustomAction row is named PrdPlmWriteIni: name it PlmWriteIni, the property this "
                "action hands it its data in, or it writes nothing",
                " !=> No document provided",
            ],
        ),
        "rollback-type-1": (
            ["UPDATE CustomAction SET Type = 1 WHERE Action = 'PlmWriteIniRollback'"],
            [
                " !=> The CustomAction PlmWriteIniRollback has type 1 and runs at once, not from the rollback script: "
                "make it type 1281 (docs/packaging.md)"
            ],
        ),
        "writer-before-prepare": (
            ["UPDATE InstallExecuteSequence SET Sequence = 1415, Condition = '' WHERE Action = 'PlmWriteIni'"],
            [
                " !=> The writer PlmWriteIni is sequenced at 1415, before this action at 1420: sequence it after "
                "InstallFiles, or it gets nothing to write"
            ],
        ),
    }
    for name, (queries, lines) in wiring.items():
        log = run(msisim, first, build(source, work, name, queries))["log"]
        for line in lines:
            check(name, any(logged.endswith(line) for logged in log.splitlines()), f"no log line {line!r}")
    clean = run(msisim, first, product)["log"]
    check("product", " !=> The" not in clean, "the clean package gets a wiring line")

    for failure in failures:
        print(failure)
    print(f"{checks - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
