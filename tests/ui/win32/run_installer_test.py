#!/usr/bin/env python3
"""The installer under Wine, run from Linux: a silent install (/S) into a
fresh prefix, both programs run from where it put them, a silent uninstall,
and then nothing left: no file, folder, shortcut or registry key.

Usage: run_installer_test.py SETUP_EXE WINDOW_TEST_EXE HOTLIST WORK_DIR
"""
import os
import re
import shutil
import sys
import tempfile

from wine_session import WineSession, windows_path

SETUP, DRIVER, HOTLIST, WORK_DIR = (os.path.abspath(arg) for arg in sys.argv[1:5])
FOLDER = ("Program Files", "Velvane")
INSTALLED = ["LICENSE.txt", "README.md", "uninstall.exe", "velvane-convert.exe", "velvane.exe"]
SHORTCUT = ("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs", "Velvane.lnk")
UNINSTALL_KEY = r"[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Velvane]"


def main():
    os.makedirs(WORK_DIR, exist_ok=True)
    run_dir = tempfile.mkdtemp(prefix="run-", dir=WORK_DIR)
    work = os.path.join(run_dir, "work")
    os.makedirs(work)
    session = WineSession(run_dir)
    problems = []
    try:
        before = session.snapshot()
        status, output = session.run(SETUP, "/S")
        session.settle()
        if status != 0:
            problems.append(f"the silent install ended with {status}: {output}")
        print("installed:")
        for line in session.changes(before):
            print("  " + line)
        if sorted(os.listdir(session.drive_c(*FOLDER))) != INSTALLED:
            problems.append(f"installed files: {sorted(os.listdir(session.drive_c(*FOLDER)))}")
        if not os.path.isfile(session.drive_c(*SHORTCUT)):
            problems.append("no Start menu shortcut")
        values = {value.split("=", 1)[0].strip('"'): value.split("=", 1)[1]
                  for name, key, value in session.registry() if key == UNINSTALL_KEY and value}
        for name in ("DisplayName", "DisplayVersion", "Publisher", "DisplayIcon", "UninstallString",
                     "QuietUninstallString", "EstimatedSize"):
            if name not in values:
                problems.append(f"the uninstall key has no {name}")

        # Both programs, from where the installer put them.
        program_dir = "C:\\" + "\\".join(FOLDER)
        page = os.path.join(work, "page.html")
        status, output = session.run(program_dir + "\\velvane-convert.exe", windows_path(HOTLIST),
                                     windows_path(page))
        if status != 0 or not open(page, "rb").read().startswith(b"<META HTTP-EQUIV"):
            problems.append(f"the installed velvane-convert.exe did not convert: {status} {output}")
        os.remove(page)
        fifo = os.path.join(run_dir, "slow.fifo")
        os.mkfifo(fifo)
        status, output = session.run(DRIVER, program_dir + "\\velvane.exe", windows_path(work), windows_path(fifo),
                                     "StartsWithItsStoredLayout")
        if status != 0:
            problems.append("the installed velvane.exe: " + output)
        session.settle()

        status, output = session.run(program_dir + "\\uninstall.exe", "/S")
        session.settle()  # the uninstaller runs on from a copy of itself
        if status != 0:
            problems.append(f"the silent uninstall ended with {status}: {output}")
        # That copy, in the user's temporary folder, is removed when Windows
        # next starts; the empty folder it was in stays there, as after every
        # uninstaller NSIS makes.
        session.restart()
        left = [line for line in session.changes(before) if not re.fullmatch(r"file: .*/Temp/~nsu\w*\.tmp", line)]
        for line in left:
            problems.append("left after uninstalling: " + line)
        if not left:
            print("nothing left after uninstalling")
    finally:
        session.close()
    for problem in problems:
        print("FAIL", problem)
    if not problems:
        shutil.rmtree(run_dir, ignore_errors=True)
    return 0 if not problems else 1


if __name__ == "__main__":
    sys.exit(main())
