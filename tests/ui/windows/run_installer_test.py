#!/usr/bin/env python3
"""The installer under Wine, run from Linux, in one fresh prefix. Its
manifest asks for no administrator (highestAvailable). Installed silently
for the user alone (/S /CURRENTUSER) and for everyone (/S /ALLUSERS), side
by side: each one's files, Start menu shortcut and uninstall key (HKCU,
HKLM) checked exactly, nothing written anywhere else, both programs run
from its folder (the converter's page against the Linux build's, a
conversion in the window). Each silent uninstall then removes its own mode's
install alone, and a file of the user's keeps its folder. A plain /S
installs for everyone, as Wine's user is an administrator, and /D into the
folder it names. Then once
through the pages as a person goes: installer_test.exe reads each page,
chooses "for me only", and keeps "Run Velvane" ticked, whose window must
come from the folder the folder page showed, started not by the setup but
by the shell (explorer.exe and the program, as Wine's trace of the
processes it starts shows); the size that page showed is the uninstall
key's. At the end nothing is left in the prefix and nothing
is gone. What the installer's places hold is printed as it goes.

Usage: run_installer_test.py SETUP_EXE WINDOW_TEST_EXE HOTLIST LINUX_CONVERT VERSION WORK_DIR INSTALLER_TEST_EXE
"""
import os
import pwd
import re
import struct
import sys
import tempfile
from dataclasses import dataclass, replace

from shipped_programs import converter_problems, outcome, unstripped, window_problems
from wine_session import WineSession, unescape, windows_path

SETUP, DRIVER, HOTLIST, LINUX_CONVERT = (os.path.abspath(arg) for arg in sys.argv[1:5])
VERSION = sys.argv[5]
WORK_DIR = os.path.abspath(sys.argv[6])
PAGES_DRIVER = os.path.abspath(sys.argv[7])
INSTALLED = ["LICENSE.txt", "README.txt", "uninstall.exe", "velvane-convert.exe", "velvane.exe"]
UNINSTALL = r"Software\Microsoft\Windows\CurrentVersion\Uninstall"
UNINSTALL_KEY = UNINSTALL + r"\Velvane"
USER_DIR = ("users", pwd.getpwuid(os.getuid()).pw_name)  # Wine's user is the Linux one
FOR_ME = "For &me only (in my own programs folder)"
# The pages in order, as installer_test.exe prints them.
PAGES = [f"Welcome to Velvane {VERSION} Setup",
         f"License Agreement | Please review the license terms before installing Velvane {VERSION}.",
         f"Choose Users | Choose for which users you want to install Velvane {VERSION}.",
         f"Choose Install Location | Choose the folder in which to install Velvane {VERSION}.",
         "Installation Complete | Setup was completed successfully.",
         f"Completing Velvane {VERSION} Setup"]


@dataclass
class Mode:
    name: str
    args: tuple
    folder: tuple  # below drive_c
    menu: tuple
    hive: str

    @property
    def program_dir(self):
        return "C:\\" + "\\".join(self.folder)

    def holds(self, line):
        """Whether a line of WineSession.changes is about this mode's places:
        its folder (and, for the user's, the programs folder it may make),
        its shortcut, its uninstall key."""
        reg = {"HKLM": "system.reg", "HKCU": "user.reg"}[self.hive]
        key = re.escape(UNINSTALL_KEY.replace("\\", "\\\\"))
        return bool(re.match(rf"registry \({reg}\): \[{key}\]", line)
                    or re.fullmatch("file: drive_c/" + re.escape("/".join(self.folder)) + "(/.*)?", line)
                    or line == "file: drive_c/" + "/".join(self.menu + ("Velvane.lnk",))
                    or (self.hive == "HKCU" and line == "file: drive_c/" + "/".join(self.folder[:-1])))


FOR_USER = Mode("for me only", ("/S", "/CURRENTUSER"), USER_DIR + ("AppData", "Local", "Programs", "Velvane"),
                USER_DIR + ("AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs"), "HKCU")
FOR_ALL = Mode("for everyone", ("/S", "/ALLUSERS"), ("Program Files", "Velvane"),
               ("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs"), "HKLM")
MODES = (FOR_USER, FOR_ALL)
# A plain /S, with a folder of one's own: for everyone, as Wine's user is an
# administrator.
ELSEWHERE = replace(FOR_ALL, name="plain /S elsewhere", args=("/S", r"/D=C:\Velvane"), folder=("Velvane",))


def manifest(path):
    """The manifest (resource type 24) of a PE file, as bytes."""
    with open(path, "rb") as stream:
        data = stream.read()
    (pe,) = struct.unpack_from("<I", data, 0x3C)
    sections, optional = struct.unpack_from("<H12xH", data, pe + 6)
    magic = struct.unpack_from("<H", data, pe + 24)[0]
    rva, _ = struct.unpack_from("<II", data, pe + 24 + (112 if magic == 0x20B else 96) + 2 * 8)
    first = pe + 24 + optional
    for index in range(sections):
        size, address, _, raw = struct.unpack_from("<IIII", data, first + 40 * index + 8)
        if address <= rva < address + size:
            base = raw + rva - address
            break
    else:
        return b""

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", data, base + directory + 12)
        return [struct.unpack_from("<II", data, base + directory + 16 + 8 * i) for i in range(named + numbered)]

    for ident, offset in entries(0):
        if ident == 24:
            while offset & 0x80000000:  # down to the first name's first language
                offset = entries(offset & 0x7FFFFFFF)[0][1]
            at, size = struct.unpack_from("<II", data, base + offset)
            return data[base + at - rva:base + at - rva + size]
    return b""


def shortcut(path):
    """The target, working folder and arguments of a shell link (.lnk): the
    target from its LinkInfo's local path, the others from its string data,
    whose counts Wine makes one longer for a closing NUL."""
    with open(path, "rb") as stream:
        data = stream.read()
    (flags,) = struct.unpack_from("<I", data, 0x14)
    at = 0x4C
    if flags & 0x01:  # an item ID list
        at += 2 + struct.unpack_from("<H", data, at)[0]
    found = {}
    if flags & 0x02:  # LinkInfo
        size, _, info_flags, _, base, _, suffix = struct.unpack_from("<7I", data, at)
        if info_flags & 0x01:
            found["target"] = "".join(data[at + offset:data.index(b"\0", at + offset)].decode("latin-1")
                                      for offset in (base, suffix))
        at += size
    width = 2 if flags & 0x80 else 1
    for bit, name in ((0x04, "name"), (0x08, "relative path"), (0x10, "working folder"), (0x20, "arguments"),
                      (0x40, "icon")):
        if flags & bit:
            (count,) = struct.unpack_from("<H", data, at)
            raw = data[at + 2:at + 2 + count * width]
            found[name] = raw.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
            at += 2 + count * width
    return found


def show(title, session, mode=FOR_ALL):
    """Prints what the installer's places hold: both modes' folders (and
    mode's, if another), Start menus and uninstall keys."""
    print(title + ":")
    for folder_of in MODES + ((mode,) if mode not in MODES else ()):
        folder = session.drive_c(*folder_of.folder)
        if not os.path.isdir(folder):
            print(f"  folder: no {folder_of.program_dir}")
        for root, _, names in os.walk(folder):
            for name in sorted(names):
                path = os.path.join(root, name)
                windows = folder_of.program_dir + "\\" + os.path.relpath(path, folder).replace("/", "\\")
                print(f"  file: {windows} ({os.path.getsize(path)} bytes)")
    for each in MODES:
        menu = session.drive_c(*each.menu)
        for name in sorted(os.listdir(menu)) if os.path.isdir(menu) else []:
            line = f"  Start menu ({each.name}): {name}"
            if name.endswith(".lnk"):
                line += " -> " + shortcut(os.path.join(menu, name)).get("target", "(no target)")
            print(line)
        _, keys = session.values(UNINSTALL, each.hive)
        if not keys:
            print(f"  registry: no key under {each.hive}\\{UNINSTALL}")
        for key in keys:
            print(f"  registry: {each.hive}\\{key}")
            for name, value in sorted(session.values(key, each.hive)[0].items()):
                print(f"    {name or '(default)'} = {value!r}")


def installed_problems(session, mode):
    """The mode's install, exactly: its files, its uninstall key's values
    and its shortcut."""
    problems = []
    folder = session.drive_c(*mode.folder)
    names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    if names != INSTALLED:
        return [f"{mode.name}: the installed files are {names}"]
    for program in ("velvane.exe", "velvane-convert.exe"):
        kept = unstripped(os.path.join(folder, program))
        if kept:
            problems.append(f"{mode.name}: the installed {program} is not stripped: {', '.join(kept)}")

    # The size Windows shows, in KiB, each part of one counted as one.
    total = sum(os.path.getsize(os.path.join(folder, name)) for name in names)
    expected = {
        "DisplayName": "Velvane",
        "DisplayVersion": VERSION,
        "Publisher": "The Velvane developers",
        "DisplayIcon": mode.program_dir + "\\velvane.exe,0",
        "InstallLocation": mode.program_dir,
        "UninstallString": f'"{mode.program_dir}\\uninstall.exe"',
        "QuietUninstallString": f'"{mode.program_dir}\\uninstall.exe" /S',
        "NoModify": 1,
        "NoRepair": 1,
        "EstimatedSize": (total + 1023) // 1024,
    }
    values, subkeys = session.values(UNINSTALL_KEY, mode.hive)
    for name in sorted(expected.keys() | values.keys()):
        if values.get(name) != expected.get(name):
            problems.append(f"{mode.name}: the uninstall key's {name or '(default)'} is "
                            f"{repr(values[name]) if name in values else 'missing'}, "
                            f"not {repr(expected[name]) if name in expected else 'there at all'}")
    for key in subkeys:
        problems.append(f"{mode.name}: the uninstall key has a subkey {key}")

    link = session.drive_c(*mode.menu, "Velvane.lnk")
    if not os.path.isfile(link):
        problems.append(f"{mode.name}: no Start menu shortcut")
    else:
        found = shortcut(link)
        for name, value in (("target", mode.program_dir + "\\velvane.exe"), ("working folder", mode.program_dir),
                            ("arguments", "")):
            if found.get(name, "") != value:
                problems.append(f"{mode.name}: the shortcut's {name} is {found.get(name)!r}, not {value!r}")
    return problems


def gone_problems(session, mode, kept=()):
    """What the mode's uninstall left of its own: its folder holds only
    the user's files kept, its shortcut and key are gone."""
    problems = []
    folder = session.drive_c(*mode.folder)
    names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    if names != sorted(kept):
        problems.append(f"{mode.name}: after uninstalling, the folder holds {names}, not {sorted(kept)}")
    if os.path.exists(session.drive_c(*mode.menu, "Velvane.lnk")):
        problems.append(f"{mode.name}: after uninstalling, the Start menu shortcut is still there")
    if session.values(UNINSTALL_KEY, mode.hive)[0]:
        problems.append(f"{mode.name}: after uninstalling, the uninstall key is still there")
    return problems


def install(session, mode, run):
    """Runs an install (run gives its status and output) and checks that it
    made the mode's install and wrote nothing anywhere else."""
    before = session.snapshot()
    status, output = run()
    session.settle()
    problems = [f"{mode.name}: the install ended with {status}: {output}"] if status != 0 else []
    show(f"after installing {mode.name}", session, mode)
    for line in session.changes(before):
        if not mode.holds(line):
            problems.append(f"{mode.name}: the install wrote elsewhere: {line}")
    return problems + installed_problems(session, mode)


def uninstall(session, mode):
    status, output = session.run(mode.program_dir + "\\uninstall.exe", "/S")
    session.settle()  # the uninstaller runs on from a copy of itself
    show(f"after uninstalling {mode.name}", session, mode)
    return [f"{mode.name}: the silent uninstall ended with {status}: {output}"] if status != 0 else []


# A process started, as Wine's trace (WINEDEBUG=+process) writes it.
STARTED = re.compile(r'CreateProcessInternalW app \S+ cmdline L"((?:[^"\\]|\\.)*)"')


def pages_problems(session, output):
    """What installer_test.exe read going through the pages (for me only,
    "Run Velvane" kept ticked), against what a person should see, and the
    command the setup started the window with."""
    commands = [unescape(command) for command in STARTED.findall(output)]
    output = "".join(line for line in output.splitlines(keepends=True) if ":trace:" not in line)
    print(output, end="")
    for command in commands:
        print("  a process started: " + command)
    problems = []
    # The window as the user, through the shell: Windows' explorer.exe hands
    # it to the shell that runs already; Wine's starts it itself.
    run = f'"C:\\windows\\explorer.exe" "{FOR_USER.program_dir}\\velvane.exe"'
    if run not in commands:
        problems.append(f"Run Velvane did not start {run}")
    pages = re.findall(r"^page \d+: (.*)$", output, re.M)
    if pages != PAGES:
        problems.append(f"the pages were {pages}, not {PAGES}")
    said = dict(re.findall(r"^(footer|chose|folder|space|run box|started|started by): (.*)$", output, re.M))
    kib = session.values(UNINSTALL_KEY, "HKCU")[0].get("EstimatedSize", 0)
    tenths = (kib * 10 + 512) >> 10  # NSIS shows MB to the nearest tenth
    size = f"{kib}.0 KB" if kib < 1024 else f"{tenths // 10}.{tenths % 10} MB"
    for name, value in (("footer", f"Velvane {VERSION}"), ("chose", FOR_ME), ("folder", FOR_USER.program_dir),
                        ("space", f"Space required: {size}"), ("run box", "&Run Velvane, ticked"),
                        ("started", FOR_USER.program_dir + "\\velvane.exe"), ("started by", "another process")):
        if said.get(name) != value:
            problems.append(f"through the pages, {name}: {said.get(name)!r}, not {value!r}")
    return problems


def main():
    os.makedirs(WORK_DIR, exist_ok=True)
    run_dir = tempfile.mkdtemp(prefix="run-", dir=WORK_DIR)
    work = os.path.join(run_dir, "work")
    os.makedirs(work)
    problems = []
    # A user who is not an administrator runs it as they are, never asked
    # for one: the manifest of the setup itself.
    level = re.search(rb'requestedExecutionLevel\s+level="(\w+)"', manifest(SETUP))
    print("the setup's requestedExecutionLevel:", level and level.group(1).decode())
    if not level or level.group(1) != b"highestAvailable":
        problems.append(f"the setup's manifest asks for {level and level.group(1)}, not highestAvailable")
    session = WineSession(run_dir)
    try:
        before = session.snapshot()
        show("before installing", session)

        # A plain /S installs for everyone when an administrator runs it,
        # and /D puts it elsewhere.
        problems += install(session, ELSEWHERE, lambda: session.run(SETUP, *ELSEWHERE.args))
        problems += uninstall(session, ELSEWHERE)
        problems += gone_problems(session, ELSEWHERE)

        # Both modes side by side, each one's programs run from its folder.
        for mode in MODES:
            problems += install(session, mode, lambda: session.run(SETUP, *mode.args))
            problems += converter_problems(session, mode.program_dir + "\\velvane-convert.exe", HOTLIST,
                                           LINUX_CONVERT, work)
            problems += window_problems(session, DRIVER, mode.program_dir + "\\velvane.exe", run_dir)
        # Each uninstall takes its own mode's install alone; a file of the
        # user's keeps the folder.
        notes = session.drive_c(*FOR_ALL.folder, "notes.txt")
        with open(notes, "w") as stream:
            stream.write("mine\n")
        problems += uninstall(session, FOR_ALL)
        problems += gone_problems(session, FOR_ALL, kept=["notes.txt"])
        problems += installed_problems(session, FOR_USER)
        os.remove(notes)
        os.rmdir(os.path.dirname(notes))
        problems += uninstall(session, FOR_USER)
        problems += gone_problems(session, FOR_USER)

        # Through the pages, as a person goes; installer_test.exe closes the
        # window that Finish starts.
        status, output = 0, ""

        def through_pages():
            nonlocal status, output
            quiet = session.env["WINEDEBUG"]
            session.env["WINEDEBUG"] = "-all,+process"
            try:
                status, output = session.run(PAGES_DRIVER, windows_path(SETUP), FOR_ME, timeout=300)
            finally:
                session.env["WINEDEBUG"] = quiet
            return status, output

        problems += install(session, FOR_USER, through_pages)
        problems += pages_problems(session, output)
        problems += uninstall(session, FOR_USER)
        problems += gone_problems(session, FOR_USER)

        # The uninstaller's copies, in the user's temporary folder, are
        # removed when Windows next starts; the empty folders they were in
        # stay there, as after every uninstaller NSIS makes. The user's
        # programs folder and uninstall keys are Windows' own places, which
        # a fresh prefix lacks: they stay, as Program Files does.
        session.restart()
        windows_own = {"file: drive_c/" + "/".join(FOR_USER.folder[:-1]),
                       "registry (user.reg): [" + UNINSTALL.replace("\\", "\\\\") + "]"}
        left = []
        for line in session.changes(before, gone=True):
            if re.fullmatch(r"file: .*/Temp/~nsu\w*\.tmp", line):
                print(f"  elsewhere: {line} (the uninstaller's empty folder)")
            elif line in windows_own:
                print(f"  elsewhere: {line} (Windows' own place for programs of the user)")
            else:
                print("  elsewhere: " + line)
                left.append(line)
                problems.append("after uninstalling: " + line)
        if not left:
            print("  nothing else left in the prefix, and nothing gone")
    finally:
        session.close()
    return outcome(problems, run_dir)


if __name__ == "__main__":
    sys.exit(main())
