#!/usr/bin/env python3
"""The window on Wayland with no X for it: Debian's weston, nested on a
private X server so that it has a seat (a keyboard and a pointer), and the
clients given WAYLAND_DISPLAY alone.

1. The program, started with nothing but WAYLAND_DISPLAY, shows its window:
   the compositor is asked for a toplevel captioned "Velvane" and is given
   its first picture (read from the client's Wayland log).
2. The window's own tests of choosing files and converting run on the
   Wayland platform plugin, file dialogs included.

Usage: weston_test.py VELVANE MAIN_WINDOW_TEST
"""
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "windows"))
from wine_session import accepts_connections, start_xvfb  # noqa: E402

# Bounds on the waits, far above what a healthy run needs.
WAIT_SECONDS = 60
SOCKET = "velvane-test"
SUITE_CASES = ["scenarios:StartsWithItsStoredLayout", "storedLayoutOnQt",
               "scenarios:ConvertingWritesThePageAndShowsNothing", "scenarios:DialogsKeepAndOfferTheLastName",
               "scenarios:ScreenReaderHearsThePathsThroughTheirButtons"]


def wait_for(done, process):
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline and process.poll() is None:
        if done():
            return True
        time.sleep(0.05)
    return done()


def window_shows(program, env):
    """True once the program's window has a title and a picture; the
    program is ended then."""
    process = subprocess.Popen([program], env=dict(env, WAYLAND_DEBUG="1"), stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True, errors="replace")
    seen = {"title": False, "picture": False}
    tail = []

    def read():
        for line in process.stderr:
            tail[:] = (tail + [line.rstrip()])[-20:]
            # libwayland 1.22 and later (Debian 13) log an object as name#id, older ones name@id.
            if re.search(r'xdg_toplevel[@#]\d+\.set_title\("Velvane"\)', line):
                seen["title"] = True
            elif seen["title"] and re.search(r"wl_surface[@#]\d+\.attach\(wl_buffer[@#]\d+", line):
                seen["picture"] = True

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    shown = wait_for(lambda: seen["picture"], process)
    if process.poll() is None:
        process.terminate()
    try:
        process.wait(timeout=WAIT_SECONDS)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    reader.join(timeout=WAIT_SECONDS)
    if not shown:
        print("not ok - the window shows on Wayland: seen %s, status %s; its log ended with:\n  %s"
              % (seen, process.returncode, "\n  ".join(tail)))
    return shown


def main(program, suite):
    runtime = tempfile.mkdtemp(prefix="velvane-wayland-")  # mode 0700, as a runtime folder must be
    xvfb, display = start_xvfb()
    log = open(os.path.join(runtime, "weston.log"), "w")
    weston = subprocess.Popen(["weston", "--backend=x11-backend.so", "--use-pixman", "--no-config",
                               "--socket=" + SOCKET, "--idle-time=0"],
                              env=dict(os.environ, DISPLAY=":" + display, XDG_RUNTIME_DIR=runtime),
                              stdout=log, stderr=subprocess.STDOUT)
    failures = 0
    try:
        if not wait_for(lambda: accepts_connections(os.path.join(runtime, SOCKET)), weston):
            print("not ok - weston listens on %s; status %s" % (SOCKET, weston.poll()))
            return 1
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY")}
        env.update(WAYLAND_DISPLAY=SOCKET, XDG_RUNTIME_DIR=runtime)
        if "LSAN_OPTIONS" in env:
            # Qt's Wayland plugin and the EGL it loads keep no frame pointers:
            # only whole stacks name them for the suppressions of their leaks.
            env["LSAN_OPTIONS"] += ":fast_unwind_on_malloc=0"

        if window_shows(program, env):
            print("ok - the program, given WAYLAND_DISPLAY alone, shows its window")
        else:
            failures += 1

        run = subprocess.run([suite] + SUITE_CASES, env=dict(env, QT_QPA_PLATFORM="wayland"),
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace",
                             timeout=600)
        if run.returncode == 0:
            print("ok - the window chooses files and converts on Wayland")
        else:
            failures += 1
            print("not ok - the window chooses files and converts on Wayland (status %d):\n%s"
                  % (run.returncode, run.stdout))
    finally:
        weston.terminate()
        weston.wait()
        xvfb.terminate()
        xvfb.wait()
        log.close()
        if failures:
            with open(os.path.join(runtime, "weston.log")) as weston_log:
                print("weston said:\n" + weston_log.read()[-3000:])
    subprocess.run(["rm", "-rf", runtime])
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: weston_test.py VELVANE MAIN_WINDOW_TEST")
    sys.exit(main(sys.argv[1], sys.argv[2]))
