#!/usr/bin/env python3
"""The installer under Wine, run from Linux: a silent install (/S) into a
fresh prefix; the installed files, the uninstall key's values and the Start
menu shortcut checked exactly; both programs run from where it put them (the
converter's page against the Linux build's, a conversion in the window); a
silent uninstall, and then nothing left: no file, folder, shortcut or
registry key. What the installer's places hold is printed before
installing, after installing and after uninstalling.

Usage: run_installer_test.py SETUP_EXE WINDOW_TEST_EXE HOTLIST LINUX_CONVERT VERSION WORK_DIR
"""
import os
import re
import struct
import sys
import tempfile

from shipped_programs import converter_problems, outcome, unstripped, window_problems
from wine_session import WineSession

SETUP, DRIVER, HOTLIST, LINUX_CONVERT = (os.path.abspath(arg) for arg in sys.argv[1:5])
VERSION = sys.argv[5]
WORK_DIR = os.path.abspath(sys.argv[6])
FOLDER = ("Program Files", "Velvane")
PROGRAM_DIR = "C:\\" + "\\".join(FOLDER)
INSTALLED = ["LICENSE.txt", "README.md", "uninstall.exe", "velvane-convert.exe", "velvane.exe"]
MENU = ("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs")
SHORTCUT = MENU + ("Velvane.lnk",)
UNINSTALL = r"Software\Microsoft\Windows\CurrentVersion\Uninstall"
UNINSTALL_KEY = UNINSTALL + r"\Velvane"
# Lines of WineSession.changes about the places above.
PLACES = re.compile(r"drive_c/Program Files/Velvane|Start Menu/Programs/Velvane\.lnk|Uninstall\\\\Velvane\]")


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


def show(title, session):
    """Prints what the installer's places hold: its folder, the Start menu's
    programs and the uninstall keys of the programs."""
    print(title + ":")
    folder = session.drive_c(*FOLDER)
    if not os.path.isdir(folder):
        print(f"  folder: no {PROGRAM_DIR}")
    for root, _, names in os.walk(folder):
        for name in sorted(names):
            path = os.path.join(root, name)
            windows = PROGRAM_DIR + "\\" + os.path.relpath(path, folder).replace("/", "\\")
            print(f"  file: {windows} ({os.path.getsize(path)} bytes)")
    menu = session.drive_c(*MENU)
    for name in sorted(os.listdir(menu)):
        line = f"  Start menu: {name}"
        if name.endswith(".lnk"):
            line += " -> " + shortcut(os.path.join(menu, name)).get("target", "(no target)")
        print(line)
    _, keys = session.values(UNINSTALL)
    if not keys:
        print(f"  registry: no key under HKLM\\{UNINSTALL}")
    for key in keys:
        print(f"  registry: HKLM\\{key}")
        for name, value in sorted(session.values(key)[0].items()):
            print(f"    {name or '(default)'} = {value!r}")


def installed_problems(session):
    problems = []
    folder = session.drive_c(*FOLDER)
    if sorted(os.listdir(folder)) != INSTALLED:
        problems.append(f"installed files: {sorted(os.listdir(folder))}")
    for program in ("velvane.exe", "velvane-convert.exe"):
        kept = unstripped(os.path.join(folder, program))
        if kept:
            problems.append(f"the installed {program} is not stripped: {', '.join(kept)}")

    # The size Windows shows, in KiB, each part of one counted as one.
    total = sum(os.path.getsize(os.path.join(root, name)) for root, _, names in os.walk(folder) for name in names)
    expected = {
        "DisplayName": "Velvane",
        "DisplayVersion": VERSION,
        "Publisher": "The Velvane developers",
        "DisplayIcon": PROGRAM_DIR + "\\velvane.exe,0",
        "InstallLocation": PROGRAM_DIR,
        "UninstallString": f'"{PROGRAM_DIR}\\uninstall.exe"',
        "QuietUninstallString": f'"{PROGRAM_DIR}\\uninstall.exe" /S',
        "NoModify": 1,
        "NoRepair": 1,
        "EstimatedSize": (total + 1023) // 1024,
    }
    print(f"the installed files hold {total} bytes: EstimatedSize {expected['EstimatedSize']}")
    values, subkeys = session.values(UNINSTALL_KEY)
    for name in sorted(expected.keys() | values.keys()):
        if values.get(name) != expected.get(name):
            problems.append(f"the uninstall key's {name or '(default)'} is "
                            f"{repr(values[name]) if name in values else 'missing'}, "
                            f"not {repr(expected[name]) if name in expected else 'there at all'}")
    for key in subkeys:
        problems.append(f"the uninstall key has a subkey {key}")

    link = session.drive_c(*SHORTCUT)
    if not os.path.isfile(link):
        problems.append("no Start menu shortcut")
    else:
        found = shortcut(link)
        for name, value in (("target", PROGRAM_DIR + "\\velvane.exe"), ("working folder", PROGRAM_DIR),
                            ("arguments", "")):
            if found.get(name, "") != value:
                problems.append(f"the shortcut's {name} is {found.get(name)!r}, not {value!r}")
    return problems


def main():
    os.makedirs(WORK_DIR, exist_ok=True)
    run_dir = tempfile.mkdtemp(prefix="run-", dir=WORK_DIR)
    work = os.path.join(run_dir, "work")
    os.makedirs(work)
    session = WineSession(run_dir)
    problems = []
    try:
        before = session.snapshot()
        show("before installing", session)
        status, output = session.run(SETUP, "/S")
        session.settle()
        if status != 0:
            problems.append(f"the silent install ended with {status}: {output}")
        show("after installing", session)
        elsewhere = [line for line in session.changes(before, gone=True) if not PLACES.search(line)]
        for line in elsewhere or ["nothing"]:
            print("  elsewhere: " + line)
        problems += installed_problems(session)

        # Both programs, from where the installer put them.
        problems += converter_problems(session, PROGRAM_DIR + "\\velvane-convert.exe", HOTLIST, LINUX_CONVERT,
                                       work)
        problems += window_problems(session, DRIVER, PROGRAM_DIR + "\\velvane.exe", run_dir)

        status, output = session.run(PROGRAM_DIR + "\\uninstall.exe", "/S")
        session.settle()  # the uninstaller runs on from a copy of itself
        if status != 0:
            problems.append(f"the silent uninstall ended with {status}: {output}")
        # That copy, in the user's temporary folder, is removed when Windows
        # next starts; the empty folder it was in stays there, as after every
        # uninstaller NSIS makes.
        session.restart()
        show("after uninstalling", session)
        left = []
        for line in session.changes(before, gone=True):
            if re.fullmatch(r"file: .*/Temp/~nsu\w*\.tmp", line):
                print(f"  elsewhere: {line} (the uninstaller's empty folder)")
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
