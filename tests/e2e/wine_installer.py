"""One Wine prefix with a real Windows Installer, the packages built for it, and readers for what
the custom actions leave in it (INI files, the action log)."""

import os
import pwd
import re
import shutil
import stat
import subprocess
from pathlib import Path, PureWindowsPath

PACKAGE_SOURCES = Path(__file__).resolve().parent / "packages"


class InstallerError(AssertionError):
    pass


class StagingError(Exception):
    """What a test stages would lie where, as Wine shows it, another user may change it. An elevated
    installation rightly passes such a file over, so a run would say nothing about the actions:
    the harness says why in one line instead of reporting a failure."""


SHARE = re.compile(r"^\\\\([^\\]+)\\([^\\]+)(.*)$")
# Letters a share's drive may take, from the end: scenarios name drives from C: on.
SHARE_LETTERS = "yxwvutsrqponmlkjihgfe"


class WinePrefix:
    """A fresh prefix under `root`. Every Wine process runs with this environment only, so that
    nothing reaches a prefix or a display of the caller's."""

    def __init__(self, root: Path):
        self.root = root
        self.path = root / "prefix"
        self.logs = root / "msi-logs"
        self.env = {
            key: value
            for key, value in os.environ.items()
            if not key.startswith("WINE") and key not in ("DISPLAY", "WAYLAND_DISPLAY")
        }
        self.env.update(
            WINEPREFIX=str(self.path),
            WINEDEBUG="-all",
            # No downloads of the .NET and HTML engines a new prefix would otherwise ask for, and no
            # debugger: a process that crashes ends at once instead of waiting for winedbg.
            WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d",
        )
        self.user = pwd.getpwuid(os.getuid()).pw_name

    def create(self):
        if self.path.exists():
            # A server of an earlier run may still hold the old prefix open.
            self.shutdown()
        shutil.rmtree(self.root, ignore_errors=True)
        self.logs.mkdir(parents=True)
        self._wine(["wineboot", "-i"], timeout=120)
        # wineboot leaves its services starting; wait until the prefix is idle, so that the first
        # installation does not race the end of the boot.
        self._wine(["wineserver", "-w"], timeout=120)
        self.start_server()

    def start_server(self):
        """One server and one set of system services for all the installations that follow;
        otherwise the server ends a few seconds after each installation and the next one starts
        it and the services anew."""
        self._wine(["wineserver", "-p"], timeout=60)
        self._wine(["wine", "cmd", "/c", "exit"], timeout=120)

    def shutdown(self):
        """Ends the server and waits until it has gone: it saves the registry as it ends, and a
        prefix copied or removed before that holds half a registry (then "wine regedit" cannot
        even be started in a copy of it)."""
        for option in ["-k", "-w"]:
            subprocess.run(["wineserver", option], env=self.env, check=False, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=120)

    def _wine(self, command, timeout):
        """Runs a Wine command to its end. Its output goes to a file, never to a pipe: the
        services a Wine process starts inherit its output and outlive it, and a pipe would only
        be closed when they end."""
        with open(self.root / "wine-output.log", "ab") as output:
            result = subprocess.run(
                command, env=self.env, stdin=subprocess.DEVNULL, stdout=output, stderr=output, timeout=timeout
            )
        if result.returncode != 0:
            raise InstallerError(f"{' '.join(command)} exited with {result.returncode}; see {self.root}/wine-output.log")
        return result

    # Paths: Windows paths inside the prefix and their host files.
    def host(self, windows_path: str) -> Path:
        share = SHARE.match(windows_path)
        if share:
            return self.share(share.group(1), share.group(2)).joinpath(*[p for p in share.group(3).split("\\") if p])
        path = PureWindowsPath(windows_path)
        drive = path.drive.rstrip(":").lower()
        if drive != "c":
            raise ValueError(f"only drive C: is mapped: {windows_path}")
        return self.path.joinpath("drive_c", *path.parts[1:])

    def user_folder(self, kind: str) -> str:
        """The Windows path of one of the user's standard folders, as Wine lays them out."""
        folders = {
            "AppData": rf"C:\users\{self.user}\AppData\Roaming",
            "Temp": rf"C:\users\{self.user}\Temp",
        }
        return folders[kind]

    def share(self, server: str, name: str) -> Path:
        """The folder of \\\\SERVER\\NAME: Wine's UNC folder in the prefix, made a drive of its own.
        Wine names an open file after the deepest drive root above it; with none but Z: above the
        share's folder, the library's walk up from a file on the share would pass every folder that
        holds the prefix, the clone's among them (a world-writable temporary folder's too). On a
        drive of its own the walk ends at the share's root, as it does on Windows."""
        folder = self.path / "dosdevices" / "unc"
        for part in (server, name):
            # Wine finds the server and the share without regard to case.
            existing = [e for e in folder.iterdir() if e.name.lower() == part.lower()] if folder.is_dir() else []
            folder = existing[0] if existing else folder / part
        folder.mkdir(parents=True, exist_ok=True)
        drives = self.path / "dosdevices"
        if not any(link.resolve() == folder.resolve() for link in drives.glob("?:")):
            free = [letter for letter in SHARE_LETTERS if not os.path.lexists(drives / f"{letter}:")]
            if not free:
                raise StagingError(
                    f"no drive letter is left for \\\\{server}\\{name}: {len(SHARE_LETTERS)} shares at most"
                )
            (drives / f"{free[0]}:").symlink_to(folder.relative_to(drives))
        self.check_private(folder)
        return folder

    def stage(self, windows_path: str, data: bytes = None) -> Path:
        """Makes the folder `windows_path`, or with `data` the file, for an installation to read,
        and checks that no other user may change it (check_private). Returns its host path."""
        target = self.host(windows_path)
        if data is None:
            target.mkdir(parents=True, exist_ok=True)
        else:
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_bytes(data)
        self.check_private(target)
        return target

    def place(self, source: Path, windows_path: str):
        self.stage(windows_path, source.read_bytes())

    def check_private(self, path: Path):
        """Raises StagingError unless the library, walking up from `path` to its drive's root as
        Wine shows them, finds each owned by a trusted account and changeable by no other user.
        Wine shows as owner the acting account when the file is the user's who runs Wine, and the
        anonymous logon (S-1-5-7, which the library does not trust) when it is anyone else's; it
        grants everyone (S-1-1-0) the rights to change and replace when others may write, whatever
        the sticky bit says (so the system's temporary folder, 1777, is refused), and it shows
        nothing of the group's bits."""
        real = Path(os.path.realpath(path))
        roots = set()
        for link in (self.path / "dosdevices").glob("?:"):
            if link.exists():
                found = link.stat()
                roots.add((found.st_dev, found.st_ino))
        for folder in [real, *real.parents]:
            found = folder.stat()
            shown = None
            if found.st_uid != os.getuid():
                shown = (
                    f"the anonymous logon (S-1-5-7) as the owner of {folder} (uid {found.st_uid}, not the user "
                    "running Wine)"
                )
            elif found.st_mode & stat.S_IWOTH:
                mode = stat.S_IMODE(found.st_mode)
                shown = f"that everyone (S-1-1-0) may change {folder} (mode {mode:o}; it shows no sticky bit)"
            if shown:
                raise StagingError(
                    f"{path} cannot be staged where no other user may change it: Wine shows {shown}, and an elevated "
                    "installation reads only what no other user may change; keep build/ on a file system with Unix "
                    "owners and modes, owned by the user running the tests, under a umask that gives others no "
                    "write (022)"
                )
            if (found.st_dev, found.st_ino) in roots:
                return

    def msiexec(self, name: str, *arguments: str, fails=False, timeout: float = 120):
        """Runs `msiexec ARGUMENTS /qn` with a verbose installer log (msi-logs/NAME.log); the
        installation must succeed within `timeout` seconds, or with `fails` end as a failed one (Windows says 1603; Wine's
        msiexec, after its rollback script, ends with other codes, 91 among them)."""
        log = self.logs / f"{name}.log"
        windows_log = "Z:" + str(log).replace("/", "\\")
        command = ["wine", "msiexec", *arguments, "/qn", "/l*v", windows_log]
        with open(self.root / "wine-output.log", "ab") as output:
            result = subprocess.run(
                command, env=self.env, stdin=subprocess.DEVNULL, stdout=output, stderr=output, timeout=timeout
            )
        if (result.returncode in (0, 3010)) == fails:
            tail = log.read_text(errors="replace").splitlines()[-15:] if log.exists() else []
            raise InstallerError(
                f"msiexec {' '.join(arguments)} exited with {result.returncode}"
                + (", the installation did not fail" if fails else "")
                + f"; installer log {log} ends:\n"
                + "\n".join(tail)
            )


class ActionLog:
    """PelmoCustom.log in the temporary folder. It grows across runs; `since` cuts out what one
    installer run added."""

    def __init__(self, prefix: WinePrefix, folder: str = None):
        self.file = prefix.host((folder or prefix.user_folder("Temp")) + r"\PelmoCustom.log")

    def size(self) -> int:
        return self.file.stat().st_size if self.file.exists() else 0

    def bytes_since(self, offset: int) -> bytes:
        """What was added after `offset`, without the byte-order mark; nothing without a log."""
        if not self.file.exists():
            return b""
        data = self.file.read_bytes()
        if not data.startswith(b"\xff\xfe"):
            raise AssertionError(f"{self.file} does not start with the UTF-16LE byte-order mark")
        return data[offset or 2 :]

    def since(self, offset: int) -> str:
        return self.bytes_since(offset).decode("utf-16-le")


def lines(text: str):
    return text.split("\r\n")


def action_names(log_text: str):
    """The actions a log slice shows, in order, from their header lines ("Name()")."""
    return re.findall(r"^(\w+)\(\)$", log_text.replace("\r\n", "\n"), flags=re.MULTILINE)


class IniFile:
    """An INI file as the profile functions leave it: UTF-16LE with a byte-order mark or 8-bit
    text. Sections and keys keep their order; names compare without regard to case, as the
    profile functions do."""

    def __init__(self, path: Path):
        data = path.read_bytes()
        self.unicode = data.startswith(b"\xff\xfe")
        text = data[2:].decode("utf-16-le") if self.unicode else data.decode("cp1252")
        self.sections = {}
        current = None
        for line in text.splitlines():
            line = line.strip()
            if line.startswith("[") and line.endswith("]"):
                current = self.sections.setdefault(line[1:-1], {})
            elif current is not None and "=" in line:
                key, value = line.split("=", 1)
                current[key.strip()] = value.strip()

    def section_names(self):
        return list(self.sections)

    def section(self, name: str):
        for section, keys in self.sections.items():
            if section.lower() == name.lower():
                return keys
        raise AssertionError(f"no section [{name}]; sections: {self.section_names()}")

    def has_section(self, name: str) -> bool:
        return any(section.lower() == name.lower() for section in self.sections)

    def value(self, section: str, key: str) -> str:
        keys = self.section(section)
        for name, value in keys.items():
            if name.lower() == key.lower():
                return value
        raise AssertionError(f"no key {key} in [{section}]; keys: {list(keys)}")


FRAGMENTS = Path(__file__).resolve().parents[2] / "resources/packaging"


def msibuild(msi: Path, query: str):
    result = subprocess.run(["msibuild", str(msi), "-q", query], capture_output=True, text=True)
    if result.returncode != 0:
        raise InstallerError(f"msibuild {msi.name} -q {query!r} failed:\n{result.stdout}{result.stderr}")


def build_packages(stage: Path, dll: Path, packages: dict):
    """Builds the packages {name: (source, {variable: value}, [msibuild query])} of packages/ with
    wixl and the fragments of resources/packaging into `stage`, next to the library, the small
    payload files they install and the programs of packages/*.c, built with the MinGW cross
    compiler; puts each right with resources/packaging/fix-up, as a release does, then runs its
    queries. Returns {name: msi path}."""
    stage.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(dll, stage / "custom.dll")
    for payload in (PACKAGE_SOURCES / "payload").iterdir():
        shutil.copyfile(payload, stage / payload.name)
    for program in PACKAGE_SOURCES.glob("*.c"):
        result = subprocess.run(
            ["x86_64-w64-mingw32-gcc", "-O2", "-s", "-o", str(stage / f"{program.stem}.exe"), str(program)],
            capture_output=True,
            text=True,
        )
        if result.returncode != 0:
            raise InstallerError(f"x86_64-w64-mingw32-gcc {program.name} failed:\n{result.stdout}{result.stderr}")
    built = {}
    for name, (source, variables, queries) in packages.items():
        shutil.copyfile(PACKAGE_SOURCES / source, stage / source)
        msi = stage / f"{name}.msi"
        defines = [part for key, value in variables.items() for part in ("-D", f"{key}={value}")]
        # wixl looks up files relative to its working folder; absolute paths are not accepted.
        result = subprocess.run(
            ["wixl", "-a", "x64", "-I", str(FRAGMENTS), *defines, "-o", msi.name, source],
            cwd=stage,
            capture_output=True,
            text=True,
        )
        if result.returncode != 0 or not msi.exists():
            raise InstallerError(f"wixl {source} failed:\n{result.stdout}{result.stderr}")
        result = subprocess.run([str(FRAGMENTS / "fix-up"), str(msi)], capture_output=True, text=True)
        if result.returncode != 0:
            raise InstallerError(f"fix-up {msi.name} failed:\n{result.stdout}{result.stderr}")
        for query in queries:
            msibuild(msi, query)
        built[name] = msi
    return built
