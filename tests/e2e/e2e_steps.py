"""The end-to-end steps, in the order they run in one prefix. Each step installs, repairs or
removes a package and checks what the custom actions produced: the INI files in the prefix and
the lines they added to PelmoCustom.log."""

import re
import shutil
import subprocess
import threading
from dataclasses import dataclass
from pathlib import Path

from wine_installer import PACKAGE_SOURCES, ActionLog, IniFile, InstallerError, WinePrefix, action_names, lines

REPO = Path(__file__).resolve().parents[2]
PRODUCT_CODE = "{6F1D2C4A-93B5-4E1B-9A52-0C7E1B3D4A10}"
LANGPACK_CODE = "{6F1D2C4A-93B5-4E1B-9A52-0C7E1B3D4C10}"
GUID = r"\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}"

# The installation media: the deployment INI file is looked for three folders above the database,
# in CustomSettings\.
PRODUCT_MSI = r"C:\media\img\x64\pelmo.msi"
DEPLOY_INI = r"C:\media\CustomSettings\deploy.ini"
LANGPACK_MSI = r"C:\media\langpack\langpack.msi"
ENGINE_MSI = r"C:\media\engine\engine.msi"
ROLLBACK_MSI = r"C:\media\rollback\rollback.msi"

INSTALLDIR = "C:\\Pelmo\\"
PARENT_FOLDER = INSTALLDIR + "Pelmo 2021\\"  # INSTALLDIR + KRVN_INSTALL_PATH of the product
PRODUCTCOMMON = "C:\\ProgramData\\Pelmo 2021\\"
ENGINE_COMMON = "C:\\ProgramData\\Pelmo Engine 2021\\"
COMPANION = "C:\\Keldax\\"

# The actions that read another installed product run alone, one package each (parent-reader.wxs
# says why).
PARENT_READERS = {
    "PelmoSetSLPDiscipline": ("{6F1D2C4A-93B5-4E1B-9A52-0C7E1B3D4D10}", "{6F1D2C4A-93B5-4E1B-9A52-0C7E1B3D4D20}"),
    "PelmoSetSLPInstallDir": ("{6F1D2C4A-93B5-4E1B-9A52-0C7E1B3D4E10}", "{6F1D2C4A-93B5-4E1B-9A52-0C7E1B3D4E20}"),
    "PelmoEngineSetInstallDir": ("{6F1D2C4A-93B5-4E1B-9A52-0C7E1B3D4F10}", "{6F1D2C4A-93B5-4E1B-9A52-0C7E1B3D4F20}"),
}
# One product's versions (lifecycle.wxs): 1.1.0 is a minor update of 1.0.0, 2.0.0 a major upgrade.
LIFECYCLE_CODE = "{6F1D2C4A-93B5-4E1B-9A52-0C7E1B3D6A10}"
LIFECYCLE_UPGRADE_CODE = "{6F1D2C4A-93B5-4E1B-9A52-0C7E1B3D6B10}"
LIFECYCLE_VERSIONS = {"1.0.0": LIFECYCLE_CODE, "1.1.0": LIFECYCLE_CODE, "2.0.0": LIFECYCLE_UPGRADE_CODE}
# The language pack's own parent readers leave its package: Wine's installer cannot run them with
# the other actions (parent-reader.wxs).
WITHOUT_PARENT_READERS = [f"DELETE FROM InstallExecuteSequence WHERE Action = '{action}'" for action in PARENT_READERS]
# wixl puts RemoveExistingProducts at 1401, whatever MajorUpgrade's Schedule says; the major
# upgrade removes the old version after InstallFinalize, as lifecycle.wxs asks.
LATE_REMOVAL = ["UPDATE InstallExecuteSequence SET Sequence = 6700 WHERE Action = 'RemoveExistingProducts'"]
AS_SYSTEM_ACCOUNT = [
    f"UPDATE CustomAction SET Type = {kind} WHERE Action = '{action}'"
    for action, kind in {"PlmWriteIni": 3073, "PlmWriteIniRollback": 3329, "PlmWriteIniCommit": 3585}.items()
]
ROLLBACK_SYSTEM_MSI = r"C:\media\rollback-system\rollback.msi"
PACKAGES = {
    "product": ("product.wxs", {}, []),
    **{
        f"lifecycle-{version}": ("lifecycle.wxs", {"Version": version, "ProductCode": code}, LATE_REMOVAL)
        for version, code in LIFECYCLE_VERSIONS.items()
    },
    "langpack": ("langpack.wxs", {}, WITHOUT_PARENT_READERS),
    "engine": ("engine.wxs", {}, []),
    "rollback": ("rollback.wxs", {}, []),
    # The writer, its rollback and its commit as the system account (no impersonation), as a
    # package may choose.
    "rollback-system": ("rollback.wxs", {}, AS_SYSTEM_ACCOUNT),
    # A package that requires its own description (docs/packaging.md).
    "rollback-required": (
        "rollback.wxs",
        {},
        ["INSERT INTO Property (Property, Value) VALUES ('INI_FILE_DOCUMENT_REQUIRED', '1')"],
    ),
    **{
        f"reader-{action}": (
            "parent-reader.wxs",
            {"Action": action, "ProductCode": code, "ComponentGuid": component},
            [],
        )
        for action, (code, component) in PARENT_READERS.items()
    },
}

LANGUAGES = ["CHS", "CHT", "CSY", "DEU", "ENU", "ENG", "ESP", "FRA", "ITA", "JPN", "KOR", "PLK", "PTB", "RUS"]
ENGINE_LANGUAGES = ["ENU", "CHS", "CHT", "CSY", "DEU", "ESP", "FRA", "ITA", "JPN", "KOR", "PLK", "PTB", "RUS", "ENG"]

# The library writes its INI files through its own engine, as a real Windows does: the
# description's sections without keys ("Pelmo.ini", "Colors", "UserInterface") are created even
# though Wine's own WritePrivateProfileSectionW would leave a missing section alone.
PRODUCT_SECTIONS = (
    ["Pelmo.ini", "Colors", "Directories"]
    + [f"Directories{code}" for code in LANGUAGES]
    + ["SamplesDEU", "SamplesJPN", "UserInterface", "Language", "Applications", "InstallationSettings", "Install"]
)
ENGINE_SECTIONS = ["Pelmo.ini", "Directories"] + [f"Directories{code}" for code in ENGINE_LANGUAGES] + ["Install"]


@dataclass
class Context:
    prefix: WinePrefix
    packages: dict
    log: ActionLog = None
    first_install_guid: str = ""
    # The step that runs now: each run's logs are kept under step-logs/STEP (keep_logs).
    step: str = ""

    def __post_init__(self):
        self.log = ActionLog(self.prefix)
        # The system account's temporary folder, where a deferred action that does not impersonate
        # writes its log on a Windows without GetTempPath2W.
        self.system_log = ActionLog(self.prefix, r"C:\windows\temp")
        self.prefix.place(self.packages["product"], PRODUCT_MSI)
        self.prefix.place(self.packages["langpack"], LANGPACK_MSI)
        self.prefix.place(PACKAGE_SOURCES / "langpack-inifile.xml", LANGPACK_MSI.rsplit("\\", 1)[0] + r"\inifile.xml")
        self.prefix.place(self.packages["engine"], ENGINE_MSI)
        self.prefix.place(self.packages["rollback"], ROLLBACK_MSI)
        self.prefix.place(self.packages["rollback-system"], ROLLBACK_SYSTEM_MSI)
        for action in PARENT_READERS:
            self.prefix.place(self.packages[f"reader-{action}"], rf"C:\media\readers\{action}.msi")
        for version in LIFECYCLE_VERSIONS:
            self.prefix.place(self.packages[f"lifecycle-{version}"], lifecycle_msi(version))
            description = lifecycle_msi(version).rsplit("\\", 1)[0] + r"\inifile.xml"
            self.prefix.stage(description, lifecycle_description(version).encode("utf-8"))

    def user_data(self, product_folder="Pelmo") -> str:
        return self.prefix.user_folder("AppData") + f"\\{product_folder}\\2021\\"

    def product_ini(self) -> str:
        return self.user_data() + "Pelmo.ini"

    def run(self, name, *arguments, fails=False):
        """One installer run; returns the log text its actions wrote."""
        offsets = [(action_log, action_log.size()) for action_log in (self.log, self.system_log)]
        try:
            self.prefix.msiexec(name, *arguments, fails=fails)
        finally:
            self.keep_logs(name, offsets)
        return self.log.since(offsets[0][1])

    def keep_logs(self, name, offsets):
        """Keeps what a run left in the logs under step-logs/STEP: the verbose installer log
        (NAME.log) and what the run added to each PelmoCustom.log, as a log of its own
        (NAME.PelmoCustom.log, NAME.system.PelmoCustom.log). tests/explain's fixtures are made
        from them (tests/explain/update-fixtures), whatever the run's end."""
        folder = self.prefix.root / "step-logs" / (self.step or "unnamed")
        folder.mkdir(parents=True, exist_ok=True)
        verbose = self.prefix.logs / f"{name}.log"
        if verbose.exists():
            shutil.copyfile(verbose, folder / verbose.name)
        for (action_log, offset), suffix in zip(offsets, ("", ".system")):
            added = action_log.bytes_since(offset)
            if added:
                (folder / f"{name}{suffix}.PelmoCustom.log").write_bytes(b"\xff\xfe" + added)

    def ini(self, windows_path) -> IniFile:
        path = self.prefix.host(windows_path)
        assert path.exists(), f"{windows_path} does not exist"
        return IniFile(path)

    def exists(self, windows_path) -> bool:
        return self.prefix.host(windows_path).exists()


def shown(log_text, limit=60):
    """The log slice for a failure message, its end when it is long."""
    log_lines = lines(log_text)
    cut = log_lines[-limit:]
    return ("...\n" if len(cut) < len(log_lines) else "") + "\n".join(cut)


def assert_lines(log_text, expected):
    """Every pattern (a regular expression for one whole line) matches a line of the log, in this
    order; other lines may come between them."""
    log_lines = lines(log_text)
    position = 0
    for pattern in expected:
        regex = re.compile(pattern)
        while position < len(log_lines) and not regex.fullmatch(log_lines[position]):
            position += 1
        if position == len(log_lines):
            raise AssertionError(f"no line matching {pattern!r} (in order) in the log:\n{shown(log_text)}")
        position += 1


def line_value(log_text, pattern):
    """The first group of the first line that matches `pattern` in full."""
    for line in lines(log_text):
        match = re.fullmatch(pattern, line)
        if match:
            return match.group(1)
    raise AssertionError(f"no line matching {pattern!r} in the log:\n{shown(log_text)}")


def esc(text):
    return re.escape(text)


def assert_equal(actual, expected, what):
    assert actual == expected, f"{what}: {actual!r}, expected {expected!r}"


def assert_extracted(c, log_text, resource_id):
    """The prepare action took the description the library carries from its resource, in memory:
    no file of the run is left in the temporary folder."""
    assert_equal(line_value(log_text, r"  => Extracted from DLL (.*)"), f"resource {resource_id}", "the description")
    temp = c.prefix.host(c.prefix.user_folder("Temp"))
    leftovers = [p.name for p in temp.iterdir() if p.name != "PelmoCustom.log" and p.name.startswith(("PlmIni-", "bex"))]
    assert not leftovers, f"the run left {leftovers} in the temporary folder"


# The writer's data as the logs describe it: the run's name, three blank positional fields, the
# resolved description by its size, and the hidden value of the product package
# (PLM_LINEWEIGHTSNAME) by its field's name only.
RUN_NAME = r"PlmIni-[0-9a-f]{32}"
RESOLVED = r"Resolved=\(\d+ characters\)"
PRODUCT_HIDDEN_VALUES = "HiddenValue"


def assert_custom_action_data_reaches_writer(log_text, fields):
    """The prepare action's data arrives as the writer's CustomActionData, field for field, as both
    describe it: the content fields by their size, never their content."""
    data = line_value(log_text, r"  => Setting CustomActionData for PlmWriteIni to (.*)")
    sent = data.split(";")[:-1]
    expected = fields(data)
    assert_equal(len(sent), len(expected), f"CustomActionData fields of {data}")
    for field, pattern in zip(sent, expected):
        assert re.fullmatch(pattern, field), f"field {field!r} is not {pattern!r} in {data}"
    writer = log_text[log_text.index("WriteIni()") :]
    assert_lines(writer, [r"    => Get: CustomActionData: " + esc(data)])
    return sent


def first_installation(c: Context):
    log = c.run("first-installation", "/i", PRODUCT_MSI)
    assert_equal(action_names(log), ["PlmSetCustomProperties", "PrepareWriteIni", "WriteIni", "WriteIniCommit"], "actions")
    assert_lines(
        log,
        [
            r"    => dwInstallType: IT_NEWINSTALL",
            r"    => Set: Reinstalled: ",
            esc(r"    => Set: PLM_IDEN_PAR_PATH: Maker\Pelmo\2021"),
            r"    => Set: PLM_APP_ARCH_BOOL: 1",
            r"    => Set: PLM_APP_ELEC_BOOL: 0",
            r"    => Set: PLM_APP_MECH_BOOL: 0",
            r"    => Set: PLM_APP_STRU_BOOL: 0",
            r"    => Set: PLM_PELINI_GUID: " + GUID,
            r"    => Set: PLM_PELINI_RE_GUID: " + GUID,
            r"  => Writing ini files for Pelmo",
            r"  => Extracted from DLL resource 10[12]",
            r"PlmWriteIni complete",
        ],
    )
    assert_extracted(c, log, 101)
    assert_custom_action_data_reaches_writer(log, lambda data: [RUN_NAME, " ", " ", " ", RESOLVED, PRODUCT_HIDDEN_VALUES])

    ini = c.ini(c.product_ini())
    assert ini.unicode, "Pelmo.ini is not UTF-16"
    assert_equal(ini.section_names(), PRODUCT_SECTIONS, "sections of Pelmo.ini")
    unresolved = [(s, k, v) for s, keys in ini.sections.items() for k, v in keys.items() if "[" in v]
    assert not unresolved, f"unresolved references: {unresolved}"

    # The project path ([PersonalFolder]Pelmo) goes through PlmSetCustomProperties, which puts
    # %USERPROFILE% in place of the profile folder the package handed it.
    profile = f"C:\\users\\{c.prefix.user}"
    assert_lines(
        log,
        [
            r"    => Get: %USERPROFILE: " + esc(profile),
            r"    => Get: PLM_S_PROJPATH: " + esc(profile + "\\Documents\\Pelmo"),
            r"    => Set: PLM_S_PROJPATH: " + esc("%USERPROFILE%\\Documents\\Pelmo"),
        ],
    )
    assert_equal(ini.value("Directories", "ProjectPath"), "%USERPROFILE%\\Documents\\Pelmo", "ProjectPath")
    assert_equal(ini.value("Directories", "ImportLineweightsNameDWG"), INSTALLDIR + r"Data\lineweights.txt", "lineweights")
    assert_equal(ini.value("Directories", "MaterialLibraryFiles"), r"..\Data\Rendering", "MaterialLibraryFiles")
    assert_equal(ini.value("Directories", "LookupTableLocation"), PRODUCTCOMMON + "Lookup Tables\\", "lookup tables")
    assert_equal(
        ini.value("DirectoriesENU", "DataLibraryLocations"),
        f"Imperial Library={PRODUCTCOMMON}Libraries\\English-Imperial\\, Metric Library={PRODUCTCOMMON}Libraries\\English\\,",
        "DataLibraryLocations of ENU",
    )
    assert_equal(ini.value("DirectoriesDEU", "FamilyTemplatePath"), PRODUCTCOMMON + "Family Templates\\German\\", "DEU templates")
    # ProductTLA PLM with the discipline "All": the full product's template list, not the light one.
    assert PRODUCTCOMMON + "Templates\\" in ini.value("DirectoriesFRA", "DefaultTemplate")
    assert_equal(ini.value("Language", "Select"), "ENU", "Language")
    assert_equal(ini.value("InstallationSettings", "Usage"), "All", "Usage")
    applications = ini.section("Applications")
    assert_equal(
        [applications.get(k) for k in ("Architectural", "Electrical", "Mechanical", "Structural")],
        ["1", "0", "0", "0"],
        "discipline switches",
    )
    install = ini.section("Install")
    assert_equal(list(install), ["InstallGUID"], "keys of [Install] on a first installation")
    assert_equal(install["InstallGUID"], line_value(log, r"    => Set: PLM_PELINI_GUID: (.*)"), "InstallGUID")
    c.first_install_guid = install["InstallGUID"]

    identity = c.ini(INSTALLDIR + "Identity.ini")
    assert not identity.unicode, "Identity.ini asks for no UTF-16 file"
    assert_equal(identity.value("Folders", "CommonAppData"), PRODUCTCOMMON, "CommonAppData")
    assert c.exists(INSTALLDIR + "readme.txt"), "the product's own file is not installed"


def repair(c: Context):
    # A section no description holds: a repair writes in place, so it stays.
    ini_file = c.prefix.host(c.product_ini())
    if ini_file.exists():
        ini_file.write_bytes(ini_file.read_bytes() + "[Stale]\r\nKey=1\r\n".encode("utf-16-le"))

    log = c.run("repair", "/i", PRODUCT_MSI, "REINSTALL=ALL", "REINSTALLMODE=omus")
    assert_equal(action_names(log), ["PlmSetCustomProperties", "PrepareWriteIni", "WriteIni", "WriteIniCommit"], "actions")
    assert_lines(
        log,
        [
            r"    => Get: REINSTALLMODE: omus",
            r"    => dwInstallType: IT_REINSTALL \| IT_REPAIRREG",
            r"    => Set: Reinstalled: TRUE",
            r'    => Condition "Reinstalled" evaluates as TRUE',
            r"  => Extracted from DLL resource 10[12]",
            r"PlmWriteIni complete",
        ],
    )
    ini = c.ini(c.product_ini())
    assert_equal(ini.section("Stale"), {"Key": "1"}, "a section of the user's after the repair")
    assert_equal(ini.section_names(), PRODUCT_SECTIONS + ["Stale"], "sections of Pelmo.ini")
    install = ini.section("Install")
    # "NOT Installed or Reinstalled": a repair writes a new installation GUID, never ReInstallGUID.
    assert_equal(list(install), ["InstallGUID"], "keys of [Install] on a repair")
    assert_equal(install["InstallGUID"], line_value(log, r"    => Set: PLM_PELINI_GUID: (.*)"), "InstallGUID")
    assert install["InstallGUID"] != c.first_install_guid, "the repair kept the first installation's GUID"
    # The later steps start from the product's own sections.
    ini_file.write_bytes(ini_file.read_bytes().replace("[Stale]\r\nKey=1\r\n".encode("utf-16-le"), b""))


def uninstall(c: Context):
    ini_file = c.prefix.host(c.product_ini())
    before = ini_file.read_bytes() if ini_file.exists() else None
    log = c.run("uninstall", "/x", PRODUCT_MSI)
    # The conditions of the writer, its rollback and its commit (their own properties, which the
    # prepare action left unset) keep them out of the script.
    assert_equal(action_names(log), ["PlmSetCustomProperties", "PrepareWriteIni"], "actions")
    assert_lines(
        log,
        [
            r"    => dwInstallType: IT_REINSTALL \| IT_UNINSTALL",
            r"  => Unknown InstallType - skipping ini file writes",
        ],
    )
    assert "PlmWriteIni complete" not in lines(log)
    assert "  => Setting CustomActionData" not in log
    # The library removes no INI file; they stay with the user's settings.
    assert before is not None, "no Pelmo.ini before the removal"
    assert_equal(ini_file.read_bytes(), before, "Pelmo.ini after the removal")
    assert not c.exists(INSTALLDIR + "readme.txt"), "the product's file survived its removal"


DEPLOYMENT = (
    "[Partitions]\r\nUsername=bob\r\nServer=srv01\r\n"
    "[InstallationSettings]\r\nUsage=Structural\r\n"
    "[DirectoriesDEU]\r\nFamilyTemplatePath=\\\\srv01\\templates\\German\r\n"
)


def installer_log_text(c: Context, name) -> str:
    """The verbose installer log of one run, in whichever encoding Wine wrote it."""
    data = (c.prefix.logs / f"{name}.log").read_bytes()
    if data.startswith(b"\xff\xfe") or data[1:2] == b"\x00":
        return data.decode("utf-16-le", errors="replace")
    return data.decode("utf-8", errors="replace")


def former_digest(value):
    """The length and rolling hash of a hidden value that the writer's data once carried."""
    digest = 0
    for unit in value:
        digest = (digest * 0x100000001B3 + ord(unit)) % 2**64
    return f"{len(value)}:{digest:x}"


LINEWEIGHTS_DIGEST = former_digest("lineweights.txt")


def field_logs(c: Context):
    """A machine in the field: the temporary folder holds ".ini" files of earlier runs under every
    temporary number, and the run names a deployment INI file that is not there. No stale file may
    stand in for it, so Pelmo.ini keeps what was generated. Every line also
    reaches the verbose installer log, and the value of the hidden PLM_LINEWEIGHTSNAME (the
    package's MsiHiddenProperties) reaches neither log."""
    temp = c.prefix.host(c.prefix.user_folder("Temp"))
    temp.mkdir(parents=True, exist_ok=True)
    stale = [temp / f"bex{number:X}.ini" for number in range(1, 0x10000)]
    for path in stale:
        path.write_bytes(b"[Partitions]\r\nServer=stale\r\n")
    try:
        log = c.run("field-logs", "/i", PRODUCT_MSI, "PELMOINIDEPLOY=missing.ini")
    finally:
        for path in stale:
            path.unlink(missing_ok=True)
    try:
        check_field_logs(c, log, temp)
    finally:
        c.run("field-logs-removal", "/x", PRODUCT_MSI)


def check_field_logs(c: Context, log, temp):
    assert_lines(
        log,
        [
            r"-> PlmSetCustomProperties Start: .*",
            r"  => \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z, library \d+\.\d+\.\d+, ProductCode " + esc(PRODUCT_CODE),
            r" !=> Failed to read .*missing\.ini, error \d+",
            r"PlmWriteIni complete",
        ],
    )
    ini = c.ini(c.product_ini())
    assert_equal(ini.section_names(), PRODUCT_SECTIONS, "sections of Pelmo.ini")
    assert not ini.has_section("Partitions"), "a stale deployment copy was laid over Pelmo.ini"
    leftovers = sorted(p.name for p in temp.glob("bex*.tmp"))
    assert not leftovers, f"temporary names left behind: {leftovers[:5]}"

    verbose = installer_log_text(c, "field-logs")
    for line in ["  => Writing ini files for Pelmo", "PlmWriteIni complete"]:
        assert line in verbose, f"{line!r} is not in the verbose installer log"
    # Wine's installer ends its verbose log with every property and its value ("Property(S): NAME
    # = VALUE", a value with line breaks over several lines) and, unlike Windows, does not mask
    # the hidden ones there, the writer's data among them; that dump is the installer's own. Every
    # line before it, the actions' among them, must keep the value hidden, in clear or as the
    # digest the writer's data once carried.
    lines = verbose.splitlines()
    dump = next((at for at, line in enumerate(lines) if line.startswith("Property(")), len(lines))
    verbose = "\n".join(lines[:dump])
    for text, what in [(log, "PelmoCustom.log"), (verbose, "the verbose installer log")]:
        assert "lineweights.txt" not in text, f"the hidden value is in {what}"
        assert LINEWEIGHTS_DIGEST not in text, f"the hidden value's former digest is in {what}"
        assert '"[DataFolder][PLM_LINEWEIGHTSNAME]" formatted to: **********' in text, f"no masked expansion in {what}"


def deployment_ini(c: Context):
    c.prefix.stage(DEPLOY_INI, DEPLOYMENT.encode("cp1252"))

    log = c.run("deployment", "/i", PRODUCT_MSI, "PELMOINIDEPLOY=deploy.ini")
    assert_lines(
        log,
        [
            r"    => dwInstallType: IT_NEWINSTALL",
            r"  => sDeployIniPath is " + esc(PRODUCT_MSI),
            r" => sDeployIniDocument is: " + esc(DEPLOY_INI),
        ],
    )
    fields = assert_custom_action_data_reaches_writer(
        log,
        lambda data: [RUN_NAME, " ", " ", esc(DEPLOY_INI), RESOLVED, r"Deployment=\(\d+ characters\)", PRODUCT_HIDDEN_VALUES],
    )
    copy = fields[3]
    product_ini = c.product_ini()
    assert_lines(
        log,
        [
            r" => Deploy Ini: " + esc(copy),
            r"  => Copied " + esc(f"{product_ini} to {product_ini}.gen."),
            r"  => Copied " + esc(f"{copy} to {product_ini}."),
            r"PlmWriteIni complete",
        ],
    )
    # The administrator's file is the product INI file now, without a stored user name; what the
    # run generated stays beside it.
    ini = c.ini(product_ini)
    assert_equal(ini.section_names(), ["Partitions", "InstallationSettings", "DirectoriesDEU"], "sections")
    assert_equal(ini.section("Partitions"), {"Server": "srv01"}, "[Partitions]")
    generated = c.ini(product_ini + ".gen")
    assert_equal(generated.section_names(), PRODUCT_SECTIONS, "sections of Pelmo.ini.gen")
    assert_equal(generated.value("Install", "InstallGUID"), line_value(log, r"    => Set: PLM_PELINI_GUID: (.*)"), "InstallGUID")


def language_pack(c: Context):
    before = c.ini(c.product_ini()).sections
    # INSTALLDIR as PelmoSetSLPInstallDir sets it from the parent (checked in parent_readers).
    log = c.run("language-pack", "/i", LANGPACK_MSI, f"INSTALLDIR={PARENT_FOLDER}")
    assert_equal(action_names(log), ["PrepareWriteIni", "WriteIni", "WriteIniCommit"], "actions")
    media = LANGPACK_MSI.rsplit("\\", 1)[0]
    assert_lines(
        log,
        [
            r"    => Get: SLP_PROP: 1",
            r"  => Failed to find " + esc(PARENT_FOLDER + "inifile.xml."),
            r"  => Looking for " + esc(media + r"\inifile.xml"),
            # The parent's Pelmo.ini (the administrator's) says Structural.
            r"    => Set: PLM_DISCIPLINE: Structural",
            r"   => This is a standalone language pack.",
            r"    ==> Section: DirectoriesDEU",
            r"      ==> Key: FamilyTemplatePath",
            r"        ==> Exists, will not overwrite.",
            r"      ==> Key: DataLibraryLocations",
            r"    ==> Adding Section: DirectoriesDEU",
            r"PlmWriteIni complete",
        ],
    )
    assert_custom_action_data_reaches_writer(
        log,
        lambda data: [RUN_NAME, "1", esc(PARENT_FOLDER + "inifile.xml"), " ", RESOLVED]
        + [r"Description=\(\d+ characters\)", esc(f"ProductCode={LANGPACK_CODE}"), esc("ProductVersion=21.0.0")],
    )

    after = c.ini(c.product_ini()).sections
    deu = after.pop("DirectoriesDEU")
    before.pop("DirectoriesDEU")
    assert_equal(after, before, "sections other than DirectoriesDEU")
    assert_equal(
        deu,
        {
            "FamilyTemplatePath": "\\\\srv01\\templates\\German",  # Overwrite="no": the administrator's value
            "DataLibraryLocations": f"Metrische Bibliothek={PRODUCTCOMMON}Templates\\German\\",
            # no DefaultTemplate: its condition wants the discipline "All"
        },
        "[DirectoriesDEU]",
    )
    assert not c.exists(PARENT_FOLDER + "LanguagePack.ini"), "a language pack wrote a file other than Pelmo.ini"
    assert c.exists(PARENT_FOLDER + "langpack-deu.txt"), "the language pack is not in its parent's folder"
    # Placed as it was found, unresolved, so that later runs resolve it against their own session,
    # with the record of the product and version that placed it.
    placed = c.prefix.host(PARENT_FOLDER + "inifile.xml")
    assert placed.exists(), "the description was not copied to where it is looked for first"
    found = (PACKAGE_SOURCES / "langpack-inifile.xml").read_bytes()
    record = f"\r\n<!-- Placed by ProductCode {LANGPACK_CODE} ProductVersion 21.0.0 -->\r\n".encode()
    assert_equal(placed.read_bytes(), found + record, "the placed description")


def language_pack_removal(c: Context):
    before = c.ini(c.product_ini()).sections
    # INSTALLDIR as PelmoSetSLPInstallDir sets it at removal too, for the description copy's
    # RemoveFile row.
    log = c.run("language-pack-removal", "/x", LANGPACK_MSI, f"INSTALLDIR={PARENT_FOLDER}")
    assert_equal(action_names(log), ["PrepareWriteIni", "PelmoSLPUninstall"], "actions")
    assert_lines(
        log,
        [
            r"  => Unknown InstallType - skipping ini file writes",
            r"    => Get: UserDataCacheFolder: " + esc(c.user_data()),
            r"    => Get: PELMOLANGUAGE: DEU",
        ],
    )
    after = c.ini(c.product_ini()).sections
    before.pop("DirectoriesDEU")
    assert_equal(after, before, "Pelmo.ini after the language pack's removal")
    # The fragment's RemoveFile row takes the placed description away with the package.
    assert not c.exists(PARENT_FOLDER + "inifile.xml"), "the language pack's removal left its description copy"


def parent_readers(c: Context):
    """The three actions that read the installed parent product through the installer."""
    expected = {
        "PelmoSetSLPDiscipline": [
            r"    => Get: PARENTPRODUCTCODE: " + esc(PRODUCT_CODE),
            r"    => Set: PLM_DISCIPLINE: All",
        ],
        "PelmoSetSLPInstallDir": [
            r"    => Get: PARENTPRODUCTCODE: " + esc(PRODUCT_CODE),
            r"    => Set: INSTALLDIR: " + esc(PARENT_FOLDER),
        ],
        "PelmoEngineSetInstallDir": [
            r"    => Get: KELDAX_INSTALL_LOC: ",
            r"    => Get: KELDAY_INSTALL_LOC: ",
            r"    => Get: JQ_POSTREQ_FOR: " + esc(PRODUCT_CODE),
            r"    => Set: INSTALLDIR: " + esc(PARENT_FOLDER),
        ],
    }
    for action, lines_expected in expected.items():
        log = c.run(f"reader-{action}", "/i", rf"C:\media\readers\{action}.msi")
        assert_equal(action_names(log), [action], "actions")
        assert_lines(log, lines_expected)
    # The engine's folder is set before the product handle is closed, so it holds in Wine too.
    assert c.exists(PARENT_FOLDER + "PelmoEngineSetInstallDir.txt"), "INSTALLDIR did not reach the installer"


def engine_edition(c: Context):
    log = c.run("engine", "/i", ENGINE_MSI, f"KELDAX_INSTALL_LOC={COMPANION}")
    assert_equal(
        action_names(log),
        ["PelmoEngineSetInstallDir", "PlmSetCustomProperties", "PrepareWriteIni", "WriteIni", "WriteIniCommit"],
        "actions",
    )
    engine_part = log[: log.index("PlmSetCustomProperties()")]
    assert "KELDAY_INSTALL_LOC" not in engine_part, "the second companion was read although the first is set"
    folder = COMPANION + "Loaders\\"
    assert_lines(
        log,
        [
            r"    => Get: KELDAX_INSTALL_LOC: " + esc(COMPANION),
            r"    => Set: INSTALLDIR: " + esc(folder),
            r"  => Writing ini files for Pelmo Engine",
            r"  => Failed to find " + esc(folder + "JQinifile.xml."),
            r"  => Extracted from DLL resource 10[12]",
            r"PlmWriteIni complete",
        ],
    )
    assert_extracted(c, log, 102)
    assert c.exists(folder + "engine.txt"), "the engine is not in the companion's Loaders folder"
    ini = c.ini(c.user_data("Pelmo Engine") + "Pelmo.ini")
    assert ini.unicode, "the engine's Pelmo.ini is not UTF-16"
    assert_equal(ini.section_names(), ENGINE_SECTIONS, "sections of the engine's Pelmo.ini")
    assert_equal(ini.value("Directories", "ImportLineweightsNameDWG"), folder + r"Data\lineweights.txt", "lineweights")
    assert_equal(ini.value("Directories", "IESFileLocation"), ENGINE_COMMON + "IES", "IES")
    assert_equal(ini.value("DirectoriesKOR", "FamilyTemplatePath"), ENGINE_COMMON + "Family Templates", "KOR templates")
    assert re.fullmatch(GUID, ini.value("Install", "InstallGUID"))


ROLLBACK_FOLDER = "C:\\PelmoRollback\\"
# What the user had before: their own Pelmo.ini, and an Identity.ini the writer changes.
USER_PELMO_INI = "\ufeff[Directories]\r\nProjectPath=D:\\Mine\r\n[Mine]\r\nKey=1\r\n".encode("utf-16-le")
USER_IDENTITY_INI = b"[Folders]\r\nCommonAppData=D:\\Old\\\r\n"


def failed_run(c: Context, name, *arguments, package=ROLLBACK_MSI):
    """A run that the program after PlmWriteIni fails: the writer ran, then the installer's
    rollback script ran the rollback action, which put the files back and deleted the run's
    backup set. Returns the log."""
    log = c.run(name, "/i", package, *arguments, "FAIL_AFTER_WRITE=1", fails=True)
    assert_equal(action_names(log), ["PrepareWriteIni", "WriteIni", "WriteIniRollback"], "actions")
    # The rollback's data is the run's name followed by the files it may put back; the set lies in
    # the rollback's own temporary folder.
    run_name = line_value(log, r"  => Setting CustomActionData for PlmWriteIniRollback to ([^;]*);.*")
    backup_set = line_value(log, r" => Backup set: (.*)")
    assert backup_set.endswith("\\" + run_name), backup_set
    assert_lines(log, [r"PlmWriteIni complete", r" => Rolling back the backup set " + esc(backup_set)])
    assert_lines(log, [r" => Deleted the backup set " + esc(backup_set), r"PlmWriteIniRollback complete"])
    assert not c.exists(backup_set), f"the backup set {backup_set} stayed in the temporary folder"
    return log


def rollback(c: Context):
    """A failed installation, then a failed change of features: every file the writer changed
    holds its former bytes, every file it created is gone, no backup stays behind. Between them a
    successful installation, whose commit action deletes the backup set and keeps what was
    written."""
    pelmo_ini = c.prefix.host(c.product_ini())
    identity_ini = c.prefix.host(ROLLBACK_FOLDER + "Identity.ini")
    temp = c.prefix.host(c.prefix.user_folder("Temp"))
    sets_before = set(temp.glob("*.bak"))
    runs_before = set(temp.glob("PlmIni-*"))
    pelmo_ini.parent.mkdir(parents=True, exist_ok=True)
    pelmo_ini.write_bytes(USER_PELMO_INI)
    try:
        log = failed_run(c, "rollback-first-installation")
        assert_lines(log, [r"  => Restored " + esc(c.product_ini())])
        assert_lines(log, [r"  => Removed " + esc(ROLLBACK_FOLDER + "Identity.ini") + ", it did not exist before"])
        assert_equal(pelmo_ini.read_bytes(), USER_PELMO_INI, "Pelmo.ini after the failed installation")
        assert not identity_ini.exists(), "Identity.ini, which did not exist before, stayed"

        log = c.run("rollback-installation", "/i", ROLLBACK_MSI)
        assert_equal(action_names(log), ["PrepareWriteIni", "WriteIni", "WriteIniCommit"], "actions")
        backup_set = line_value(log, r" => Backup set: (.*)")
        assert_lines(log, [r"PlmWriteIni complete", r" => Deleted the backup set " + esc(backup_set)])
        assert not c.exists(backup_set), f"the commit left the backup set {backup_set}"
        written = pelmo_ini.read_bytes()
        assert written != USER_PELMO_INI, "the installation did not write Pelmo.ini"
        assert_equal(IniFile(pelmo_ini).section("Mine"), {"Key": "1"}, "the user's own section")
        assert identity_ini.exists(), "the installation wrote no Identity.ini"

        pelmo_ini.write_bytes(USER_PELMO_INI)
        identity_ini.write_bytes(USER_IDENTITY_INI)
        log = failed_run(c, "rollback-change-of-features", "ADDLOCAL=Extras", "CP_ADDREMOVE=1")
        assert_lines(log, [r"    => dwInstallType: IT_REINSTALL.* \| IT_ADDREMOVE"])
        assert_equal(pelmo_ini.read_bytes(), USER_PELMO_INI, "Pelmo.ini after the failed change of features")
        assert_equal(identity_ini.read_bytes(), USER_IDENTITY_INI, "Identity.ini after the failed change of features")
        assert_equal(set(temp.glob("*.bak")), sets_before, "backup sets in the temporary folder")
        assert_equal(set(temp.glob("PlmIni-*")), runs_before, "run folders in the temporary folder")
    finally:
        c.run("rollback-removal", "/x", ROLLBACK_MSI)


def failed_repair(c: Context):
    """A repair that fails after the writer: Wine's installer skips the rollback script when
    REINSTALL is set (docs/packaging.md, "What Wine's installer does differently"), so Pelmo.ini
    keeps what the writer wrote and the run's backup set stays in the temporary folder, where
    Windows would have put the file back and deleted the set. msisim explain flags the skipped
    rollback from this step's logs (tests/explain)."""
    pelmo_ini = c.prefix.host(c.product_ini())
    temp = c.prefix.host(c.prefix.user_folder("Temp"))
    backup_set = None
    try:
        c.run("failed-repair-installation", "/i", ROLLBACK_MSI)
        pelmo_ini.write_bytes(USER_PELMO_INI)
        log = c.run(
            "failed-repair", "/i", ROLLBACK_MSI, "REINSTALL=ALL", "REINSTALLMODE=omus", "FAIL_AFTER_WRITE=1", fails=True
        )
        assert_equal(action_names(log), ["PrepareWriteIni", "WriteIni"], "actions")
        assert_lines(log, [r"    => dwInstallType: IT_REINSTALL \| IT_REPAIRREG", r"PlmWriteIni complete"])
        run_name = line_value(log, r"  => Setting CustomActionData for PlmWriteIniCommit to (.*)").rsplit("\\", 1)[-1]
        backup_set = temp / run_name
        assert backup_set.is_dir(), f"no backup set {backup_set.name} after the failed repair"
        assert pelmo_ini.read_bytes() != USER_PELMO_INI, "Pelmo.ini was put back: Wine ran the rollback"
    finally:
        if backup_set:
            shutil.rmtree(backup_set, ignore_errors=True)
        c.run("failed-repair-removal", "/x", ROLLBACK_MSI)


def run_files_left(c: Context):
    """What runs left in the temporary folders (the user's and the system's) besides the log."""
    left = []
    for folder in (c.prefix.user_folder("Temp"), r"C:\windows\temp"):
        host = c.prefix.host(folder)
        if host.exists():
            left += [p.name for p in host.iterdir() if p.name.startswith(("PlmIni-", "bex"))]
    return sorted(left)


def writer_as_system(c: Context):
    """The writer, its rollback and its commit as the system account (CustomAction types 3073,
    3329 and 3585): a failed first installation puts the user's file back, an installation and a
    repair write and commit, and nothing of a run is left in a temporary folder but the log."""
    pelmo_ini = c.prefix.host(c.product_ini())
    pelmo_ini.parent.mkdir(parents=True, exist_ok=True)
    pelmo_ini.write_bytes(USER_PELMO_INI)
    left_before = run_files_left(c)
    try:
        log = failed_run(c, "system-failed-installation", package=ROLLBACK_SYSTEM_MSI)
        assert_lines(log, [r"  => Restored " + esc(c.product_ini())])
        assert_equal(pelmo_ini.read_bytes(), USER_PELMO_INI, "Pelmo.ini after the failed installation")

        log = c.run("system-installation", "/i", ROLLBACK_SYSTEM_MSI)
        assert_equal(action_names(log), ["PrepareWriteIni", "WriteIni", "WriteIniCommit"], "actions")
        assert_lines(log, [r"PlmWriteIni complete", r" => Deleted the backup set .*"])
        assert_equal(IniFile(pelmo_ini).section("Mine"), {"Key": "1"}, "the user's own section")
        written = pelmo_ini.read_bytes()
        assert written != USER_PELMO_INI, "the installation did not write Pelmo.ini"

        log = c.run("system-repair", "/i", ROLLBACK_SYSTEM_MSI, "REINSTALL=ALL", "REINSTALLMODE=omus")
        assert_lines(log, [r"    => dwInstallType: IT_REINSTALL \| IT_REPAIRREG", r"PlmWriteIni complete"])
        assert_lines(log, [r" => Deleted the backup set .*"])
        assert_equal(run_files_left(c), left_before, "run files in the temporary folders")
    finally:
        c.run("system-removal", "/x", ROLLBACK_SYSTEM_MSI)


PLANTED_VICTIM = "C:\\PelmoVictim\\"
PLANTED_VICTIM_BYTES = b"[Secret]\r\nKey=kept\r\n"
HOST_SIGNALS = "C:\\PelmoHost\\"


def planted_sets(c: Context):
    """What a user could plant before an installation gains nothing. Backup sets planted under
    every name the former naming would take ("bex1.bak" ... "bexFFFF.bak"), each with a manifest
    that would put the user's bytes into Pelmo.ini and delete another file: a failed installation
    puts back only its own backup and touches no planted folder. Then a link placed by the host
    inside the run's backup set between the writer and the commit (the package's own program holds
    the installation there): the commit deletes nothing through it and keeps the set. The last
    step: what it plants stays in the prefix."""
    temp = c.prefix.host(c.prefix.user_folder("Temp"))
    victim_folder = c.prefix.host(PLANTED_VICTIM)
    victim_folder.mkdir(parents=True, exist_ok=True)
    victim = victim_folder / "victim.ini"
    victim.write_bytes(PLANTED_VICTIM_BYTES)
    pelmo_ini = c.prefix.host(c.product_ini())
    pelmo_ini.parent.mkdir(parents=True, exist_ok=True)
    pelmo_ini.write_bytes(USER_PELMO_INI)
    manifest_text = f"\ufeffexisted\t1.bak\t\t{c.product_ini()}\r\nabsent\t\t\t{PLANTED_VICTIM}victim.ini\r\n"
    manifest = manifest_text.encode("utf-16-le")
    # The planted folders stay: removing 65,535 folders one by one takes minutes on a disk that
    # discards freed blocks, and this is the last step; the prefix goes as a whole.
    planted = [temp / f"bex{number:X}.bak" for number in range(1, 0x10000)]
    for folder in planted:
        folder.mkdir(exist_ok=True)
        (folder / "manifest").write_bytes(manifest)
        (folder / "1.bak").write_bytes(b"[Planted]\r\nKey=theirs\r\n")
    failed_run(c, "planted-failed-installation")
    assert_equal(pelmo_ini.read_bytes(), USER_PELMO_INI, "Pelmo.ini after the failed installation")
    assert_equal(victim.read_bytes(), PLANTED_VICTIM_BYTES, "the file a planted manifest names")
    untouched = all((folder / "manifest").exists() and (folder / "1.bak").exists() for folder in planted)
    assert untouched, "a planted folder was changed"

    signals = c.prefix.host(HOST_SIGNALS)
    signals.mkdir(parents=True, exist_ok=True)
    linked = []

    def plant_link():
        # The package's program says when the writer is done; the run's set is the one just made.
        for _ in range(600):
            if (signals / "ready").exists():
                break
            threading.Event().wait(0.1)
        sets = [s for s in temp.glob("PlmIni-*") if s.is_dir()]
        for backup_set in sets:
            link = backup_set / "9.bak"
            link.symlink_to(victim_folder, target_is_directory=True)
            linked.append(link)
        (signals / "go").write_bytes(b"")

    watcher = threading.Thread(target=plant_link)
    watcher.start()
    try:
        log = c.run("planted-link-installation", "/i", ROLLBACK_MSI, "HOLD_FOR_HOST=1")
        watcher.join()
        assert linked, "no backup set to link into"
        backup_set = line_value(log, r" => Backup set: (.*)")
        assert_lines(log, [r" !=> Failed to delete the backup set " + esc(backup_set) + r", ErrorCode: 145\."])
        assert_equal(victim.read_bytes(), PLANTED_VICTIM_BYTES, "the file behind the link")
        assert_equal(sorted(p.name for p in victim_folder.iterdir()), ["victim.ini"], "the folder behind the link")
    finally:
        watcher.join()
        for link in linked:
            link.unlink(missing_ok=True)
            # The set the commit kept because of the link: the run's folder.
            shutil.rmtree(link.parent, ignore_errors=True)
        for name in ("ready", "go"):
            (signals / name).unlink(missing_ok=True)
        c.run("planted-removal", "/x", ROLLBACK_MSI)


SHARE_HOST = "pelmohost"
HOSTILE_TARGET = ROLLBACK_FOLDER + "Hostile.ini"


def hostile_description(doctype):
    """A description whose grammar, and the entity its one value uses, lie where `doctype` says."""
    return (
        f'<?xml version="1.0" encoding="utf-8"?>\n{doctype}\n<IniFile>\n'
        '  <File Name="Hostile.ini" Path="[INSTALLDIR]">\n'
        '    <Section Name="Reached">\n      <Data Key="From">&where;</Data>\n    </Section>\n'
        "  </File>\n</IniFile>\n"
    )


def grammar_on_a_share(c: Context):
    """A description whose DTD lies on a share is refused, however the reference spells the share:
    the installation would authenticate to the host as the installing account. The share is
    Wine's mapping of \\pelmohost\share to the prefix, so a parser that followed the reference
    would find the DTD there and write its entity's value."""
    subset = (PACKAGE_SOURCES / "langpack-inifile.xml").read_text(encoding="utf-8").split("[", 1)[1].split("]>", 1)[0]
    c.prefix.stage(rf"\\{SHARE_HOST}\share\inifile.dtd", (subset + '<!ENTITY where "the share">\n').encode("utf-8"))
    references = {
        "three-slashes": rf"file:///\\{SHARE_HOST}\share\inifile.dtd",
        "escaped": f"file:///%5C%5C{SHARE_HOST}%5Cshare%5Cinifile.dtd",
    }
    for name, reference in references.items():
        package = rf"C:\media\hostile\{name}\rollback.msi"
        c.prefix.place(c.packages["rollback"], package)
        description = package.rsplit("\\", 1)[0] + r"\inifile.xml"
        c.prefix.stage(description, hostile_description(f'<!DOCTYPE IniFile SYSTEM "{reference}">').encode("utf-8"))
        try:
            log = c.run(f"grammar-on-a-share-{name}", "/i", package)
            assert_lines(log, [esc(f" !=> Failed to load {description}") + ".*"])
            assert not c.exists(HOSTILE_TARGET), f"{name}: the DTD on the share was read"
        finally:
            c.run(f"grammar-on-a-share-{name}-removal", "/x", package)


INJECTED_FOLDER = "C:\\PelmoInject\\"


def injected_path(c: Context):
    """A File's folder comes from a variable of the installing user's environment, which holds
    line breaks and tabs shaped as backup-manifest lines: one that says Identity.ini existed and
    its backup is "1.bak", the backup of the user's Pelmo.ini. The installation fails after the
    writer; its rollback puts back what each file held, nothing else, and the forged path is
    neither written nor recorded."""
    package = r"C:\media\hostile\injected\rollback.msi"
    c.prefix.place(c.packages["rollback"], package)
    prologue = (PACKAGE_SOURCES / "langpack-inifile.xml").read_text(encoding="utf-8").split("]>", 1)[0] + "]>\n"
    c.prefix.stage(
        package.rsplit("\\", 1)[0] + r"\inifile.xml",
        (
            prologue
            + "<IniFile>\n"
            + '  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]" Unicode="yes">\n'
            + '    <Section Name="Written"><Data Key="By">the installation</Data></Section>\n  </File>\n'
            + '  <File Name="Identity.ini" Path="[INSTALLDIR]">\n'
            + '    <Section Name="Folders"><Data Key="CommonAppData">D:\\New\\</Data></Section>\n  </File>\n'
            + '  <File Name="inject.ini" Path="[%PELMO_INJECT]">\n'
            + '    <Section Name="Injected"><Data Key="Key">1</Data></Section>\n  </File>\n'
            + "</IniFile>\n"
        ).encode("utf-8"),
    )
    pelmo_ini = c.prefix.host(c.product_ini())
    identity_ini = c.prefix.host(ROLLBACK_FOLDER + "Identity.ini")
    for path, content in ((pelmo_ini, USER_PELMO_INI), (identity_ini, USER_IDENTITY_INI)):
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content)
    forged = f"{INJECTED_FOLDER}\r\nexisted\t1.bak\t\t{ROLLBACK_FOLDER}Identity.ini\r\nabsent\t\t\t{INJECTED_FOLDER}"
    c.prefix.env["PELMO_INJECT"] = forged
    try:
        log = c.run("injected-path", "/i", package, "FAIL_AFTER_WRITE=1", fails=True)
        assert_equal(action_names(log), ["PrepareWriteIni", "WriteIni", "WriteIniRollback"], "actions")
        shown = forged.replace("\r", "\\r").replace("\n", "\\n").replace("\t", "\\t") + "inject.ini"
        refusal = esc(f"  !=> Refused {shown}: the path holds a control character")
        assert_lines(log, [refusal, r"PlmWriteIni complete", r"PlmWriteIniRollback complete"])
        assert_equal(pelmo_ini.read_bytes(), USER_PELMO_INI, "Pelmo.ini after the rollback")
        assert_equal(identity_ini.read_bytes(), USER_IDENTITY_INI, "Identity.ini after the rollback")
        assert not c.exists(INJECTED_FOLDER), "the forged folder was created"
    finally:
        del c.prefix.env["PELMO_INJECT"]
        c.run("injected-path-removal", "/x", package)


CODE_PAGE_INI = ROLLBACK_FOLDER + "CodePage.ini"
# Ł, ź, ż and ł are other letters at the same bytes in ISO-8859-1 and windows-1252, which the parser
# reads with transcoders of its own: a description read in either would show them.
CODE_PAGE_VALUE = "Łódź żółw"


def description_in_a_code_page(c: Context):
    """A description declared in ISO-8859-2, which the parser has no transcoder of its own for: its
    Xerces-C reads the system's code pages from the registry on first need (not at every start),
    and the value reaches the INI file as the same letters."""
    package = r"C:\media\code-page\rollback.msi"
    c.prefix.place(c.packages["rollback"], package)
    prologue = (PACKAGE_SOURCES / "langpack-inifile.xml").read_text(encoding="utf-8").split("]>", 1)[0] + "]>\n"
    description = (
        prologue.replace('encoding="utf-8"', 'encoding="ISO-8859-2"', 1)
        + '<IniFile>\n  <File Name="CodePage.ini" Path="[INSTALLDIR]" Unicode="yes">\n'
        + f'    <Section Name="Text"><Data Key="Value">{CODE_PAGE_VALUE}</Data></Section>\n  </File>\n</IniFile>\n'
    )
    c.prefix.stage(package.rsplit("\\", 1)[0] + r"\inifile.xml", description.encode("iso-8859-2"))
    try:
        log = c.run("code-page-description", "/i", package)
        assert_lines(log, [r"PlmWriteIni complete"])
        assert_equal(c.ini(CODE_PAGE_INI).value("Text", "Value"), CODE_PAGE_VALUE, "the value read in ISO-8859-2")
    finally:
        c.run("code-page-description-removal", "/x", package)
        # The removal leaves the INI file, as every run does; the folder goes back to how the step found it.
        c.prefix.host(CODE_PAGE_INI).unlink(missing_ok=True)


def required_description(c: Context):
    """A package that requires its own description and ships none beside itself: the prepare action
    writes nothing, the installer's log shows its error, and the installation fails and rolls back
    before the writer runs. The same with its description in a folder every user may change, which
    an elevated installation passes over; and the same package without the property there installs
    from the description the library carries, which the verbose log names as such."""
    package = r"C:\media\required\rollback.msi"
    c.prefix.place(c.packages["rollback-required"], package)
    # An earlier step's run of this product and version placed its description in INSTALLDIR,
    # which is then the package's own: the step starts from a machine that never had one.
    c.prefix.host(ROLLBACK_FOLDER + "inifile.xml").unlink(missing_ok=True)
    log = c.run("required-description", "/i", package, fails=True)
    message = (
        r"The package requires its own INI description \(INI_FILE_DOCUMENT_REQUIRED=1\) and none was found beside "
        r"the package or where an installation placed it: no INI file is written and the installation stops\."
    )
    assert_equal(action_names(log), ["PrepareWriteIni"], "actions")
    assert_lines(log, [r" !=> " + message])
    assert "resource 101" not in log, shown(log)
    assert re.search(message, installer_log_text(c, "required-description")), "the installer's log lacks the error"

    # Media in a folder every user may change, as a shared temporary folder is (stage() refuses to
    # make one, rightly: here it is the point).
    media = r"C:\media\writable"
    folder = c.prefix.host(media)
    folder.mkdir(parents=True, exist_ok=True)
    folder.chmod(0o777)
    description = media + r"\inifile.xml"
    (folder / "inifile.xml").write_text((PACKAGE_SOURCES / "langpack-inifile.xml").read_text(encoding="utf-8"))
    passing_over = esc(f" !=> Passing over {description}: ") + r".* may change .*"
    for name in ("rollback-required", "rollback"):
        shutil.copyfile(c.packages[name], folder / f"{name}.msi")
    log = c.run("required-description-writable", "/i", rf"{media}\rollback-required.msi", fails=True)
    assert_equal(action_names(log), ["PrepareWriteIni"], "actions")
    refused = esc(
        r"The package requires its own INI description (INI_FILE_DOCUMENT_REQUIRED=1) and "
        + f"{description} was passed over (the lines above say why): no INI file is written and the installation stops."
    )
    assert_lines(log, [passing_over, r" !=> " + refused])
    assert re.search(refused, installer_log_text(c, "required-description-writable")), "the installer's log lacks the error"

    try:
        log = c.run("fallback-writable", "/i", rf"{media}\rollback.msi")
        fallback = esc(
            f" !=> Writing from resource 101, the description the library carries, in place of {description}, which "
            "was passed over: the INI files get the keys of the library's build, not of this package's media"
        )
        assert_lines(log, [passing_over, r"  => Loading the description resource 101, the one the library carries", fallback])
        verbose = installer_log_text(c, "fallback-writable")
        assert re.search(fallback, verbose), "the verbose installer log lacks the fallback's warning"
        # The carried description's files, not the package's: the full product's Identity.ini.
        assert_lines(log, [esc("  ==> File: " + ROLLBACK_FOLDER + "Identity.ini"), r"PlmWriteIni complete"])
    finally:
        c.run("fallback-writable-removal", "/x", rf"{media}\rollback.msi")


def lifecycle_msi(version):
    return rf"C:\media\lifecycle\{version}\lifecycle.msi"


def lifecycle_description(version):
    """Each version's description: Kept is kept once written, Reset is the version's own value;
    1.x owns Dropped and the section Gone, which 2.0 drops, and 2.0 adds Added."""
    major = version.startswith("1.")
    keys = [("Kept", ' Overwrite="no"', version), ("Reset", "", version)]
    keys += [("Dropped", "", version)] if major else [("Added", "", version)]
    data = "".join(f'      <Data Key="{key}"{overwrite}>{value}</Data>\n' for key, overwrite, value in keys)
    gone = '    <Section Name="Gone">\n      <Data Key="Key">1.x</Data>\n    </Section>\n' if major else ""
    prologue = (PACKAGE_SOURCES / "langpack-inifile.xml").read_text(encoding="utf-8").split("]>", 1)[0] + "]>\n"
    return (
        prologue
        + '<IniFile>\n  <File Name="Pelmo.ini" Path="[UserDataCacheFolder]" Unicode="yes">\n'
        + f'    <Section Name="Keys">\n{data}    </Section>\n{gone}  </File>\n</IniFile>\n'
    )


def lifecycle(c: Context):
    """Version 1.0 installed and used, a minor update to 1.1 with a second product's section in
    the same file, then a major upgrade to 2.0: each run loads its own version's description,
    found beside its package (the copy the version before placed in the installation folder is
    passed over), resets the description's own values and keeps the kept key, the user's key and
    section and the second product's section."""
    ini_path = c.prefix.user_folder("AppData") + "\\PelmoLifecycle\\2021\\Pelmo.ini"
    placed = c.prefix.host(r"C:\PelmoLifecycle\inifile.xml")
    try:
        c.run("lifecycle-1.0", "/i", lifecycle_msi("1.0.0"))
        assert_equal(c.ini(ini_path).section("Keys"), {"Kept": "1.0.0", "Reset": "1.0.0", "Dropped": "1.0.0"}, "1.0")
        assert placed.read_bytes().endswith(
            f"<!-- Placed by ProductCode {LIFECYCLE_CODE} ProductVersion 1.0.0 -->\r\n".encode()
        ), "the placed description does not record 1.0.0"

        # The user changes the kept key and adds a key and a section; a second product adds its own.
        ini_file = c.prefix.host(ini_path)
        text = ini_file.read_bytes().decode("utf-16-le").replace("Kept=1.0.0", "Kept=user")
        text = text.replace("Reset=1.0.0", "Reset=user\r\nMine=user")
        ini_file.write_bytes((text + "[User]\r\nOwn=1\r\n[Other]\r\nProduct=second\r\n").encode("utf-16-le"))

        log = c.run("lifecycle-1.1", "/i", lifecycle_msi("1.1.0"), "REINSTALL=ALL", "REINSTALLMODE=vomus")
        assert_lines(
            log,
            [
                r"    => dwInstallType: IT_REINSTALL \| IT_REPAIRREG",
                esc(r"  => Passing over C:\PelmoLifecycle\inifile.xml: placed by product ")
                + esc(f"{LIFECYCLE_CODE} version 1.0.0, this is product {LIFECYCLE_CODE} version 1.1.0"),
                esc(r"  => Loading the description C:\media\lifecycle\1.1.0\inifile.xml, from the source folder"),
                r"PlmWriteIni complete",
            ],
        )
        ini = c.ini(ini_path)
        keys = {"Kept": "user", "Reset": "1.1.0", "Mine": "user", "Dropped": "1.1.0"}
        assert_equal(ini.section("Keys"), keys, "Keys after the minor update")
        assert_equal(ini.section("User"), {"Own": "1"}, "the user's section after the minor update")
        assert_equal(ini.section("Other"), {"Product": "second"}, "the second product's section after the minor update")

        log = c.run("lifecycle-2.0", "/i", lifecycle_msi("2.0.0"))
        assert_lines(
            log,
            [
                r"    => dwInstallType: IT_NEWINSTALL",
                esc(r"  => Passing over C:\PelmoLifecycle\inifile.xml: placed by product ")
                + esc(f"{LIFECYCLE_CODE} version 1.1.0, this is product {LIFECYCLE_UPGRADE_CODE} version 2.0.0"),
                esc(r"  => Loading the description C:\media\lifecycle\2.0.0\inifile.xml, from the source folder"),
                r"PlmWriteIni complete",
            ],
        )
        ini = c.ini(ini_path)
        keys = {"Kept": "user", "Reset": "2.0.0", "Mine": "user", "Dropped": "1.1.0", "Added": "2.0.0"}
        assert_equal(ini.section("Keys"), keys, "Keys after the major upgrade")
        assert_equal(ini.section("User"), {"Own": "1"}, "the user's section after the major upgrade")
        assert_equal(ini.section("Other"), {"Product": "second"}, "the second product's section after the major upgrade")
        # RemoveExistingProducts ran after InstallFinalize: the old version's removal leaves the
        # description copy, whose component the new version shares, in place.
        assert placed.exists(), "the major upgrade's removal of 1.1 deleted 2.0's description copy"
        assert placed.read_bytes().endswith(
            f"<!-- Placed by ProductCode {LIFECYCLE_UPGRADE_CODE} ProductVersion 2.0.0 -->\r\n".encode()
        ), "the placed description does not record 2.0.0"

        c.run("lifecycle-removal", "/x", LIFECYCLE_UPGRADE_CODE)
        assert not placed.exists(), "the removal left the description copy behind"
    finally:
        # Whichever version a failed step left installed goes; the others are not installed.
        for name, code in (("lifecycle-removal-2.0", LIFECYCLE_UPGRADE_CODE), ("lifecycle-removal-1.x", LIFECYCLE_CODE)):
            try:
                c.run(name, "/x", code)
            except InstallerError:
                pass


def failed_feature_removal(c: Context):
    """A change of features that removes one (REMOVE=Extras) and fails after the writer: Wine's
    installer runs its rollback script, as for a first installation, so the user's Pelmo.ini holds
    its former bytes and no backup set stays (docs/packaging.md, "What Wine's installer does
    differently")."""
    pelmo_ini = c.prefix.host(c.product_ini())
    pelmo_ini.parent.mkdir(parents=True, exist_ok=True)
    try:
        c.run("feature-removal-installation", "/i", ROLLBACK_MSI, "ADDLOCAL=ALL")
        pelmo_ini.write_bytes(USER_PELMO_INI)
        # The failing program belongs to the feature that stays: one being removed would be gone
        # when its turn comes, and Wine's installer counts a missing program as a success.
        log = failed_run(c, "failed-feature-removal", "REMOVE=Extras")
        assert_lines(log, [r"    => dwInstallType: .*IT_ADDREMOVE.*", r"  => Restored " + esc(c.product_ini())])
        assert_equal(pelmo_ini.read_bytes(), USER_PELMO_INI, "Pelmo.ini after the failed removal of a feature")
    finally:
        c.run("feature-removal-removal", "/x", ROLLBACK_MSI)


EXAMPLE_SOURCES = REPO / "resources/examples"
EXAMPLE_CODE = "{EA959EE7-ECD2-4733-BD46-2980D5402E55}"
EXAMPLE_FOLDER = "C:\\Program Files\\Ardent Sample\\"


def example_package(c: Context):
    """The example of resources/examples as docs/packaging.md walks through it: built with wixl on
    the fragments and put right with fix-up, 1.0 installed from media that hold its inifile.xml, the
    user's edits, the 1.1 minor update (the same ProductCode, REINSTALL=ALL REINSTALLMODE=vomus) and
    the removal. The user's choices and own keys survive the update, the version's own value follows
    it, and the removal takes the description copy and leaves the INI files."""
    stage = c.packages["product"].parent / "example"
    media = {}
    for version in ("1.0.0", "1.1.0"):
        folder = stage / version
        folder.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(c.packages["product"].parent / "custom.dll", folder / "custom.dll")
        shutil.copyfile(EXAMPLE_SOURCES / "readme.txt", folder / "readme.txt")
        # The update is the same source with the next version, as the walk says.
        source = (EXAMPLE_SOURCES / "ardent-sample.wxs").read_text(encoding="utf-8")
        assert 'Version="1.0.0"' in source, "the example's version is not 1.0.0"
        (folder / "ardent-sample.wxs").write_text(source.replace('Version="1.0.0"', f'Version="{version}"'))
        fragments = REPO / "resources/packaging"
        for command in (
            ["wixl", "-a", "x64", "-I", str(fragments), "-o", "ardent-sample.msi", "ardent-sample.wxs"],
            [str(fragments / "fix-up"), "ardent-sample.msi"],
        ):
            result = subprocess.run(command, cwd=folder, capture_output=True, text=True)
            assert result.returncode == 0, f"{' '.join(command)} failed:\n{result.stdout}{result.stderr}"
        media[version] = rf"C:\media\ardent\{version}\ardent-sample.msi"
        c.prefix.place(folder / "ardent-sample.msi", media[version])
        c.prefix.place(EXAMPLE_SOURCES / "inifile.xml", rf"C:\media\ardent\{version}\inifile.xml")

    viewer_path = c.prefix.user_folder("AppData") + "\\Ardent\\Sample\\Viewer.ini"
    placed = c.prefix.host(EXAMPLE_FOLDER + "inifile.xml")
    installed = False
    try:
        log = c.run("example-1.0", "/i", media["1.0.0"])
        installed = True
        assert_lines(
            log,
            [
                esc(r"  => Loading the description C:\media\ardent\1.0.0\inifile.xml, from the source folder"),
                r"PlmWriteIni complete",
            ],
        )
        assert " !=> " not in log, shown(log)
        viewer = c.ini(viewer_path)
        assert viewer.unicode, "Viewer.ini is not UTF-16"
        drawings = viewer.value("Viewer", "DrawingFolder")
        assert drawings.startswith(f"C:\\users\\{c.prefix.user}\\") and drawings.endswith("\\Ardent Drawings\\"), drawings
        keys = {"DrawingFolder": drawings, "Units": "mm", "ShowWelcome": "yes", "Version": "1.0.0"}
        assert_equal(viewer.section("Viewer"), keys, "[Viewer] of 1.0")
        assert_equal(viewer.section("SamplesENU"), {"Folder": EXAMPLE_FOLDER + "Samples\\ENU\\"}, "[SamplesENU]")
        assert_equal(viewer.section("Help"), {"Manual": EXAMPLE_FOLDER + "Manual\\index.html"}, "[Help]")
        sample = c.ini(EXAMPLE_FOLDER + "Sample.ini")
        assert not sample.unicode, "Sample.ini, 8-bit on purpose, is UTF-16"
        assert_equal(sample.section("Installation"), {"ProductCode": EXAMPLE_CODE, "Language": "ENU"}, "Sample.ini")
        assert placed.read_bytes().endswith(
            f"<!-- Placed by ProductCode {EXAMPLE_CODE} ProductVersion 1.0.0 -->\r\n".encode()
        ), "the placed description does not record 1.0.0"

        # The user answers the welcome page, changes the units and adds a section of their own.
        viewer_file = c.prefix.host(viewer_path)
        text = viewer_file.read_bytes().decode("utf-16-le").replace("Units=mm", "Units=inch")
        text = text.replace("ShowWelcome=yes", "ShowWelcome=no")
        viewer_file.write_bytes((text + "[Mine]\r\nRecent=D:\\Plans\r\n").encode("utf-16-le"))

        log = c.run("example-1.1", "/i", media["1.1.0"], "REINSTALL=ALL", "REINSTALLMODE=vomus")
        assert_lines(
            log,
            [
                r"    => dwInstallType: IT_REINSTALL \| IT_REPAIRREG",
                esc(f"  => Passing over {EXAMPLE_FOLDER}inifile.xml: placed by product {EXAMPLE_CODE} version 1.0.0, ")
                + esc(f"this is product {EXAMPLE_CODE} version 1.1.0"),
                esc(r"  => Loading the description C:\media\ardent\1.1.0\inifile.xml, from the source folder"),
                r"PlmWriteIni complete",
            ],
        )
        viewer = c.ini(viewer_path)
        keys = {"DrawingFolder": drawings, "Units": "inch", "ShowWelcome": "no", "Version": "1.1.0"}
        assert_equal(viewer.section("Viewer"), keys, "[Viewer] after the update")
        assert_equal(viewer.section("Mine"), {"Recent": "D:\\Plans"}, "the user's section after the update")
        assert placed.read_bytes().endswith(
            f"<!-- Placed by ProductCode {EXAMPLE_CODE} ProductVersion 1.1.0 -->\r\n".encode()
        ), "the placed description does not record 1.1.0"

        before = viewer_file.read_bytes()
        log = c.run("example-removal", "/x", EXAMPLE_CODE)
        installed = False
        assert_equal(action_names(log), ["PlmSetCustomProperties", "PrepareWriteIni"], "actions of the removal")
        assert_equal(viewer_file.read_bytes(), before, "Viewer.ini after the removal")
        assert c.exists(EXAMPLE_FOLDER + "Sample.ini"), "the removal deleted Sample.ini"
        assert not placed.exists(), "the removal left the description copy behind"
        assert not c.exists(EXAMPLE_FOLDER + "readme.txt"), "the product's file survived its removal"
    finally:
        if installed:
            c.run("example-cleanup", "/x", EXAMPLE_CODE)


STEPS = [
    first_installation,
    repair,
    uninstall,
    field_logs,
    deployment_ini,
    language_pack,
    language_pack_removal,
    parent_readers,
    engine_edition,
    rollback,
    failed_repair,
    writer_as_system,
    lifecycle,
    grammar_on_a_share,
    injected_path,
    description_in_a_code_page,
    required_description,
    failed_feature_removal,
    example_package,
    planted_sets,
]
