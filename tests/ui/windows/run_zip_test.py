#!/usr/bin/env python3
"""The portable zip under Wine, run from Linux: unpacked, its exact list of
files, both programs run from the unpacked folder (the converter's page
against the Linux build's, a conversion in the window), and then nothing
kept: the prefix's registry and files, and the unpacked folder, as they
were before.

Usage: run_zip_test.py ZIP WINDOW_TEST_EXE HOTLIST LINUX_CONVERT VERSION WORK_DIR
"""
import os
import sys
import tempfile
import zipfile

from shipped_programs import converter_problems, outcome, unstripped, window_problems
from wine_session import WineSession, windows_path

ZIP, DRIVER, HOTLIST, LINUX_CONVERT = (os.path.abspath(arg) for arg in sys.argv[1:5])
VERSION = sys.argv[5]
WORK_DIR = os.path.abspath(sys.argv[6])
TOP = f"velvane-{VERSION}"
NAMES = [TOP + "/", *(f"{TOP}/{name}" for name in ("LICENSE.txt", "README.txt", "velvane-convert.exe", "velvane.exe"))]


def listing(folder):
    """Every file and folder below folder, with its size and time."""
    found = set()
    for root, dirs, names in os.walk(folder):
        for name in dirs + names:
            path = os.path.join(root, name)
            found.add((os.path.relpath(path, folder), os.path.getsize(path), os.stat(path).st_mtime_ns))
    return found


def main():
    os.makedirs(WORK_DIR, exist_ok=True)
    run_dir = tempfile.mkdtemp(prefix="run-", dir=WORK_DIR)
    work = os.path.join(run_dir, "work")
    os.makedirs(work)
    problems = []
    with zipfile.ZipFile(ZIP) as archive:
        names = sorted(archive.namelist())
        print("in the zip:", ", ".join(names))
        if names != NAMES:
            problems.append(f"the zip holds {names}, not {NAMES}")
        unpacked = os.path.join(run_dir, "unpacked")
        archive.extractall(unpacked)
    folder = os.path.join(unpacked, TOP)
    for program in ("velvane.exe", "velvane-convert.exe"):
        kept = unstripped(os.path.join(folder, program))
        if kept:
            problems.append(f"the zip's {program} is not stripped: {', '.join(kept)}")

    session = WineSession(run_dir)
    try:
        before = session.snapshot()
        folder_before = listing(unpacked)
        problems += converter_problems(session, windows_path(os.path.join(folder, "velvane-convert.exe")), HOTLIST,
                                       LINUX_CONVERT, work)
        problems += window_problems(session, DRIVER, windows_path(os.path.join(folder, "velvane.exe")), run_dir)
        kept = session.changes(before, gone=True)
        kept += [f"in the unpacked folder: {entry}" for entry in sorted(listing(unpacked) ^ folder_before)]
        for line in kept:
            print("kept:", line)
            problems.append("kept: " + line)
        if not kept:
            print("nothing kept: the prefix and the unpacked folder are as they were")
    finally:
        session.close()
    return outcome(problems, run_dir)


if __name__ == "__main__":
    sys.exit(main())
