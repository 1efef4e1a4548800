#!/usr/bin/env python3
"""A Windows program that crashes, under both ways the tests run one: a
test's own Wine session (wine_session.py) and the build's emulator
(scripts/wine-run). Each must end the run with a failure status and the
crash's backtrace in its output, without Wine's crash box waiting for a
click and without the runner waiting on output that Wine's debugger holds.

Usage: wine_crash_test.py WINE_RUN CRASH_EXE WORK_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui", "windows"))
from wine_session import WineSession  # noqa: E402

WINE_RUN, CRASH, WORK_DIR = sys.argv[1:4]
del sys.argv[1:4]

# Far more than a crash and its backtrace take, far less than CTest's limit:
# reaching it means the run waited for something that never came.
BOUND = 240


class CrashFailsAtOnce(unittest.TestCase):
    def check_report(self, output):
        self.assertIn("about to crash", output)
        self.assertIn("wine: Unhandled page fault", output)
        self.assertIn("Backtrace", output)

    def test_in_a_session_of_its_own(self):
        os.makedirs(WORK_DIR, exist_ok=True)
        folder = tempfile.mkdtemp(prefix="crash-", dir=WORK_DIR)
        session = WineSession(folder)
        try:
            status, output = session.run(CRASH, timeout=BOUND)
            self.assertNotIn("still running after", output)
            self.assertNotIn("stayed open", output)
            self.assertNotEqual(status, 0, output)
            self.check_report(output)
            session.settle()
        finally:
            session.close()
        shutil.rmtree(folder, ignore_errors=True)

    def test_under_the_emulator(self):
        try:
            run = subprocess.run([WINE_RUN, CRASH], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                 timeout=BOUND)
        except subprocess.TimeoutExpired as timeout:
            self.fail(f"the crash was still running after {BOUND} s: {timeout.output!r}")
        # Its status may be 0 (Wine's choice): the tests that run under the
        # emulator fail on the report, which must be there.
        self.check_report(run.stdout.decode("utf-8", "replace"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
