"""The packaging and description mistakes of docs/mistakes.md, each made on a copy of the example
package (resources/examples), and the tool that names it. The example itself checks clean, and its
simulated first installation writes what the docs say; each mutated copy must make its tool say
the line the table gives, with the exit code its severity calls for.

usage: example_mistakes.py MSISIM SOURCE_DIR WORK_DIR
"""

import json
import re
import shutil
import subprocess
import sys
from dataclasses import dataclass, field
from pathlib import Path

PACKAGE = "ardent-sample.msi"
SEQUENCE = "InstallExecuteSequence"
MEDIA = "D:\\Media\\"
INSTALLDIR = "C:\\Program Files\\Ardent Sample\\"
USER_DATA = "C:\\Users\\ann\\AppData\\Roaming\\Ardent\\Sample\\"


# The writer under the Id ArdentWriteIni, still calling PlmWriteIni, conditioned on its own Id.
MISNAMED_WRITER = [
    "DELETE FROM CustomAction WHERE Action = 'PlmWriteIni'",
    "INSERT INTO CustomAction (Action, Type, Source, Target) VALUES ('ArdentWriteIni', 1025, 'CustomDll', 'PlmWriteIni')",
    f"DELETE FROM {SEQUENCE} WHERE Action = 'PlmWriteIni'",
    f"INSERT INTO {SEQUENCE} (Action, Condition, Sequence) VALUES ('ArdentWriteIni', 'ArdentWriteIni', 4010)",
]


@dataclass
class Mistake:
    name: str
    # What is changed: msibuild queries after the fix-up, text of inifile.xml replaced (old, new),
    # the fix-up left out, or the description left out beside the package.
    queries: list = field(default_factory=list)
    description: tuple = ()
    fix_up: bool = True
    beside: bool = True
    # The tool that names it and a regular expression for the whole line it says.
    tool: str = "check --package"
    line: str = ""
    # What the tool's exit code must be (run: the installation fails, 1603 from the prepare action).
    exit_code: int = 0


MISTAKES = [
    Mistake(
        "writer made immediate",
        queries=["UPDATE CustomAction SET Type = 1 WHERE Action = 'PlmWriteIni'"],
        line=r"ardent-sample\.msi: error: CustomAction PlmWriteIni: type 1 is immediate: .*make it type 1025.*",
        exit_code=1,
    ),
    Mistake(
        "writer made immediate, in the installation log",
        queries=["UPDATE CustomAction SET Type = 1 WHERE Action = 'PlmWriteIni'"],
        tool="run",
        line=r" !=> No document provided",
    ),
    Mistake(
        "misnamed writer",
        queries=MISNAMED_WRITER,
        line=r"ardent-sample\.msi: error: CustomAction ArdentWriteIni: the Id of the deferred action PlmWriteIni must be "
        r"exactly PlmWriteIni: .*",
        exit_code=1,
    ),
    Mistake(
        "misnamed writer, in the installation log",
        queries=MISNAMED_WRITER,
        tool="run",
        line=r" !=> The writer's CustomAction row is named ArdentWriteIni: name it PlmWriteIni, the property this "
        r"action hands it its data in, or it writes nothing",
    ),
    Mistake(
        "prepare action after the writer, in the installation log",
        queries=[f"UPDATE {SEQUENCE} SET Sequence = 4020 WHERE Action = 'PlmPrepareWriteIni'"],
        tool="run",
        line=r" !=> The writer PlmWriteIni is sequenced at 4010, before this action at 4020: .*",
    ),
    Mistake(
        "fix-up forgotten, in the installation log",
        fix_up=False,
        tool="run",
        line=r" !=> The CustomAction PlmWriteIniRollback has type 1 and runs at once, not from the rollback script: make "
        r"it type 1281 \(docs/packaging\.md\)",
    ),
    Mistake(
        "writer before CreateFolders",
        queries=[f"UPDATE {SEQUENCE} SET Sequence = 3650 WHERE Action = 'PlmWriteIni'"],
        line=r"ardent-sample\.msi: error: InstallExecuteSequence PlmWriteIni: sequence 3650 is before InstallFiles "
        r"\(4000\): the folders of the INI files may not exist yet, and the writer makes none",
        exit_code=1,
    ),
    Mistake(
        "missing RemoveFile",
        queries=["DELETE FROM RemoveFile"],
        line=r"ardent-sample\.msi: warning: RemoveFile inifile\.xml: no row removes the description copy .*",
    ),
    Mistake(
        "writer without its condition",
        queries=[f"UPDATE {SEQUENCE} SET Condition = '' WHERE Action = 'PlmWriteIni'"],
        line=r"ardent-sample\.msi: warning: InstallExecuteSequence PlmWriteIni: no condition lets the writer run at "
        r"removal, .*condition it on its own property: PlmWriteIni",
    ),
    Mistake(
        "prepare action after the writer",
        queries=[f"UPDATE {SEQUENCE} SET Sequence = 4020 WHERE Action = 'PlmPrepareWriteIni'"],
        line=r"ardent-sample\.msi: error: InstallExecuteSequence PlmWriteIni: sequence 4010 is before "
        r"PlmPrepareWriteIni \(4020\): the writer is scheduled before its data is set and writes nothing.*",
        exit_code=1,
    ),
    Mistake(
        "no description beside the package",
        beside=False,
        line=r"ardent-sample\.msi: warning: no description to check: no inifile\.xml beside the package and none "
        r"carried in it; the installation then fails, as the package requires its own "
        r"\(INI_FILE_DOCUMENT_REQUIRED=1\).*",
    ),
    Mistake(
        "no description beside the package, in the installation log",
        beside=False,
        tool="run",
        line=r" !=> The package requires its own INI description \(INI_FILE_DOCUMENT_REQUIRED=1\) and none was found "
        r"beside the package or where an installation placed it: no INI file is written and the installation stops\.",
        exit_code=1603,
    ),
    Mistake(
        "fix-up forgotten",
        fix_up=False,
        line=r"ardent-sample\.msi: error: CustomAction PlmWriteIniRollback: type 1 is immediate: .*resources/packaging/"
        r"fix-up does",
        exit_code=1,
    ),
    Mistake(
        "no DOCTYPE",
        description=("DOCTYPE", None),
        line=r"inifile\.xml:3:1: error: no DOCTYPE: the attribute defaults live in the document type declaration.*",
        exit_code=1,
    ),
    Mistake(
        "misspelt attribute value",
        description=('Key="Units" Overwrite="no"', 'Key="Units" Overwrite="No"'),
        line=r"inifile\.xml:21:40: error: does not load: value 'No' for attribute 'Overwrite' does not match its "
        r"type's defined enumeration or notation list",
        exit_code=1,
    ),
    Mistake(
        "misspelt property",
        description=("[PersonalFolder]", "[PersonalFoldr]"),
        line=r"inifile\.xml:20:49: warning: nothing sets the property PersonalFoldr .*so it expands to nothing",
    ),
    Mistake(
        "unparseable condition",
        description=("NOT Installed<", "NOT Installed AND (<"),
        line=r"inifile\.xml:24:39: error: the installer cannot parse the condition 'NOT Installed AND \(': it ends "
        r"too early; it takes it as false, so the key is never written",
        exit_code=1,
    ),
    Mistake(
        "8-bit file meant as Unicode",
        description=(' Unicode="yes"', ""),
        tool="preview",
        line=r"C:\\Users\\ann\\AppData\\Roaming\\Maker\\Pelmo 2027\\Viewer\.ini is written as 8-bit text \(code page "
        r"1252\): its File has no Unicode=\"yes\", .*",
    ),
    Mistake(
        "folder nothing creates",
        description=('Path="[INSTALLDIR]"', 'Path="[INSTALLDIR]Settings\\"'),
        line=r"inifile\.xml:42:33: warning: the Path of \"Sample\.ini\" resolves to \"C:\\Program Files\\Ardent "
        r"Sample\\Settings\\\", a folder nothing in the installation makes; .*",
    ),
    Mistake(
        "unescaped &",
        description=("&amp;Manual", "&Manual"),
        line=r"inifile\.xml:36:27: error: does not load: unterminated entity reference 'Manual'",
        exit_code=1,
    ),
    Mistake(
        "misspelt token in a section name",
        description=("Samples[PELMOLANGUAGE]", "Samples[PELMOLANGAUGE]"),
        line=r"inifile\.xml:30:5: warning: the section name \"Samples\[PELMOLANGAUGE\]\" keeps \"\[PELMOLANGAUGE\]\" "
        r"after resolution: .*",
    ),
]


def build(source: Path, folder: Path, mistake: Mistake):
    """The example package in `folder` with the mistake made, its description beside it unless the
    mistake leaves it out."""
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    (folder / "custom.dll").write_text("custom.dll")  # the tools read no action's code
    example = source / "resources/examples"
    for part in ("ardent-sample.wxs", "readme.txt"):
        shutil.copyfile(example / part, folder / part)
    description = (example / "inifile.xml").read_text(encoding="utf-8")
    if mistake.description:
        old, new = mistake.description
        if old == "DOCTYPE":
            old = description[description.index("<!DOCTYPE") : description.index("]>") + 3]
            new = ""
        assert old in description, f"{mistake.name}: the example has no {old!r}"
        description = description.replace(old, new, 1)
    fragments = source / "resources/packaging"
    commands = [["wixl", "-a", "x64", "-I", str(fragments), "-o", PACKAGE, "ardent-sample.wxs"]]
    if mistake.fix_up:
        commands.append([str(fragments / "fix-up"), PACKAGE])
    commands += [["msibuild", PACKAGE, "-q", query] for query in mistake.queries]
    for command in commands:
        result = subprocess.run(command, cwd=folder, capture_output=True, text=True)
        if result.returncode != 0:
            raise AssertionError(f"{' '.join(command)} failed:\n{result.stdout}{result.stderr}")
    if mistake.beside:
        (folder / "inifile.xml").write_text(description, encoding="utf-8")
    return description


def first_installation(folder: Path, description):
    """A scenario that installs the package from MEDIA, with the description there unless it is
    left out; the folders its components make exist, as the installer has made them when the
    writer runs."""
    files = {}
    if description is not None:
        files[MEDIA + "inifile.xml"] = {"encoding": "utf-8", "text": description}
    scenario = {
        "machine": {
            "temp": "C:\\Users\\ann\\AppData\\Local\\Temp\\",
            "environment": {"USERPROFILE": "C:\\Users\\ann", "TEMP": "C:\\Users\\ann\\AppData\\Local\\Temp"},
            "folders": [INSTALLDIR, INSTALLDIR + "Manual\\", USER_DATA],
            "files": files,
        },
        "properties": {"SourceDir": MEDIA, "OriginalDatabase": MEDIA + PACKAGE},
        "package": PACKAGE,
        "clock": "2026-03-02T09:30:00Z",
        "guid_seed": 1,
    }
    path = folder / "first-installation.json"
    path.write_text(json.dumps(scenario, indent=2), encoding="utf-8")
    return path


def installed(msisim, folder: Path, description):
    """The simulated first installation of the package in `folder` (with `description` on the
    media, or none): the prepare action's result, the action log and the whole report."""
    scenario = first_installation(folder, description)
    result = subprocess.run([msisim, "run", str(scenario), "--json"], cwd=folder, capture_output=True, text=True)
    if result.returncode != 0:
        raise AssertionError(f"msisim run {scenario} exited with {result.returncode}:\n{result.stderr}")
    report = json.loads(result.stdout)
    prepare = next(a for a in report["actions"] if a["name"] == "PlmPrepareWriteIni")
    return prepare["result"], report["log"], report


def run_tool(msisim, folder: Path, mistake: Mistake, description):
    """The exit code of the mistake's tool and what it said: the lines it printed, for `preview`
    its notes, for `run` the action log (and the prepare action's result)."""
    commands = {
        "check --package": ["check", "--package", PACKAGE],
        "check": ["check", "inifile.xml"],
        "preview": ["preview", "inifile.xml", "--feature", "Manual=local", "--json"],
    }
    if mistake.tool == "run":
        code, log, _ = installed(msisim, folder, description if mistake.beside else None)
        return code, log
    result = subprocess.run([msisim, *commands[mistake.tool]], cwd=folder, capture_output=True, text=True)
    if mistake.tool == "preview" and result.returncode == 0:
        return 0, "\n".join(json.loads(result.stdout).get("notes", []))
    return result.returncode, result.stdout + result.stderr


def check_clean(msisim, source: Path, work: Path, failures):
    """The example as it ships: check --package says only which description it checked, even under
    --strict; the preview notes only Sample.ini, 8-bit on purpose; a first installation writes
    both files and places the description."""
    folder = work / "example"
    description = build(source, folder, Mistake("example"))
    command = [msisim, "check", "--package", PACKAGE, "--strict"]
    result = subprocess.run(command, cwd=folder, capture_output=True, text=True)
    expected = (
        f"{PACKAGE}: note: checking the description beside the package, inifile.xml, which the installation reads "
        "from its source folder\n"
    )
    if (result.returncode, result.stdout + result.stderr) != (0, expected):
        failures.append(f"example: check --package --strict exited {result.returncode}:\n{result.stdout}{result.stderr}")

    code, notes = run_tool(msisim, folder, Mistake("example", tool="preview"), description)
    if code != 0 or len(notes.splitlines()) != 1 or "\\Sample.ini is written as 8-bit text" not in notes:
        failures.append(f"example: the preview's notes are not Sample.ini's alone:\n{notes}")

    code, log, report = installed(msisim, folder, description)
    written = report["files"]
    viewer = written.get(USER_DATA + "Viewer.ini", {})
    sample = written.get(INSTALLDIR + "Sample.ini", {})
    expected_viewer = [
        "[Viewer]",
        "DrawingFolder=C:\\Users\\ann\\Documents\\Ardent Drawings\\",
        "Units=mm",
        "ShowWelcome=yes",
        "Version=1.0.0",
        "[SamplesENU]",
        f"Folder={INSTALLDIR}Samples\\ENU\\",
        "[Help]",
        f"Manual={INSTALLDIR}Manual\\index.html",
    ]
    if code != 0 or " !=> " in log:
        failures.append(f"example: the first installation's prepare action returned {code} or warned:\n{log}")
    if viewer.get("encoding") != "utf-16le-bom" or viewer.get("text", "").split("\r\n")[:-1] != expected_viewer:
        failures.append(f"example: Viewer.ini is {viewer}, not the {expected_viewer} of the docs")
    if sample.get("encoding") != "utf-8" or "Language=ENU" not in sample.get("text", ""):
        failures.append(f"example: Sample.ini is {sample}")
    if INSTALLDIR + "inifile.xml" not in written:
        failures.append("example: the first installation placed no description copy")


def main(msisim, source, work):
    source, work = Path(source).resolve(), Path(work).resolve()
    failures = []
    check_clean(msisim, source, work, failures)
    for number, mistake in enumerate(MISTAKES, 1):
        folder = work / f"mistake-{number:02}"
        description = build(source, folder, mistake)
        code, text = run_tool(msisim, folder, mistake, description)
        lines = text.splitlines()
        if not any(re.fullmatch(mistake.line, line) for line in lines):
            failures.append(f"{mistake.name}: {mistake.tool} says no line matching {mistake.line!r}:\n{text}")
        elif code != mistake.exit_code:
            failures.append(f"{mistake.name}: {mistake.tool} exited {code}, expected {mistake.exit_code}:\n{text}")
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
