#!/usr/bin/env python3
"""The window's cases under Wine, run from Linux (never under the emulator):
a private X server, a fresh Wine prefix for this run alone, a test program
there (driving velvane.exe, given with --program, or the window in its own
process), and then the prefix's registry and files compared with how they
were before: the window keeps nothing. The test program is given
[PROGRAM] WORK_FOLDER FIFO [CASE,...].

Usage: run_window_test.py WORK_DIR TEST_EXE [--program VELVANE_EXE] [CASE,...]
"""
import argparse
import os
import shutil
import sys
import tempfile

from wine_session import WineSession, windows_path

parser = argparse.ArgumentParser()
parser.add_argument("work_dir")
parser.add_argument("test")
parser.add_argument("--program")
parser.add_argument("cases", nargs="?")
ARGS = parser.parse_args()
WORK_DIR = os.path.abspath(ARGS.work_dir)
DRIVER = os.path.abspath(ARGS.test)
PROGRAM = [windows_path(ARGS.program)] if ARGS.program else []
CASES = [ARGS.cases] if ARGS.cases else []


def main():
    os.makedirs(WORK_DIR, exist_ok=True)
    run_dir = tempfile.mkdtemp(prefix="run-", dir=WORK_DIR)
    work = os.path.join(run_dir, "work")
    os.makedirs(work)
    fifo = os.path.join(run_dir, "slow.fifo")
    os.mkfifo(fifo)
    os.mkfifo(fifo + "2")
    session = WineSession(run_dir)
    # The run's folder as a drive of its own, so that the paths the cases
    # make are as long as they mean them to be, wherever the build is.
    drive = session.map_drive(run_dir)
    ok = False
    try:
        before = session.snapshot()
        status, _ = session.run(DRIVER, *PROGRAM, drive + "\\work", drive + "\\slow.fifo", *CASES,
                                timeout=600, echo=True)
        session.settle()
        kept = session.changes(before)
        for line in kept:
            print("kept in the prefix:", line)
        print("nothing kept" if not kept else "the window kept something")
        ok = status == 0 and not kept
    finally:
        session.close()
        if ok:
            shutil.rmtree(run_dir, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
