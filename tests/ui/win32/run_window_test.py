#!/usr/bin/env python3
"""The window's cases under Wine, run from Linux (never under the emulator):
a private X server, a fresh Wine prefix for this run alone, window_test.exe
driving velvane.exe there, and then the prefix's registry and files compared
with how they were before: the window keeps nothing.

Usage: run_window_test.py VELVANE_EXE WINDOW_TEST_EXE WORK_DIR [CASE,...]
"""
import os
import shutil
import sys
import tempfile

from wine_session import WineSession, windows_path

VELVANE, DRIVER, WORK_DIR = (os.path.abspath(arg) for arg in sys.argv[1:4])
CASES = sys.argv[4:5]


def main():
    os.makedirs(WORK_DIR, exist_ok=True)
    run_dir = tempfile.mkdtemp(prefix="run-", dir=WORK_DIR)
    work = os.path.join(run_dir, "work")
    os.makedirs(work)
    fifo = os.path.join(run_dir, "slow.fifo")
    os.mkfifo(fifo)
    os.mkfifo(fifo + "2")
    session = WineSession(run_dir)
    ok = False
    try:
        before = session.snapshot()
        status, _ = session.run(DRIVER, windows_path(VELVANE), windows_path(work), windows_path(fifo), *CASES,
                                timeout=540, echo=True)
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
