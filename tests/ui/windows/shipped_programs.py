"""Checks of the programs that ship, in the installer and in the zip, run
under Wine from wherever they were put. Each check returns the problems it
found, as lines to print."""
import os
import re
import shutil
import struct
import subprocess

from wine_session import windows_path

# The window's case that converts through the file dialogs and compares the
# page, so the window is started, used and closed.
WINDOW_CASE = "ConvertingWritesThePageAndShowsNothing"


def converter_problems(session, exe, hotlist, linux_convert, work):
    """The page of velvane-convert.exe (a Windows path) against the Linux
    build's, byte for byte."""
    expected_page = os.path.join(work, "linux.html")
    page = os.path.join(work, "windows.html")
    subprocess.run([linux_convert, hotlist, expected_page], check=True)
    status, output = session.run(exe, windows_path(hotlist), windows_path(page))
    try:
        if status != 0:
            return [f"{exe} ended with {status}: {output}"]
        with open(expected_page, "rb") as stream:
            expected = stream.read()
        with open(page, "rb") as stream:
            actual = stream.read()
        if actual != expected:
            differs = next((at for at, (a, b) in enumerate(zip(actual, expected)) if a != b),
                           min(len(actual), len(expected)))
            return [f"{exe}'s page is not the Linux build's: {len(actual)} bytes against {len(expected)}, "
                    f"the first difference at byte {differs}"]
        print(f"{exe}: the page of {os.path.basename(hotlist)} is the Linux build's, {len(actual)} bytes")
        return []
    finally:
        for name in (expected_page, page):
            if os.path.exists(name):
                os.remove(name)


def window_problems(session, driver, exe, run_dir):
    """The window (velvane.exe, a Windows path) started, converting through
    its dialogs and closed by window_test.exe's case."""
    work = os.path.join(run_dir, "window-work")
    os.makedirs(work, exist_ok=True)
    fifo = os.path.join(run_dir, "window.fifo")  # the driver's argument; this case reads no FIFO
    if not os.path.exists(fifo):
        os.mkfifo(fifo)
    drive = session.map_drive(run_dir)
    status, output = session.run(driver, exe, drive + "\\window-work", drive + "\\window.fifo", WINDOW_CASE)
    session.settle()
    # A case name that matched nothing would pass without running.
    if status != 0 or not re.search(rf"^ok\s+{WINDOW_CASE}$", output, re.M):
        return [f"{exe} through {WINDOW_CASE}: status {status}: {output}"]
    print(f"{exe}: {WINDOW_CASE} passed")
    return []


def unstripped(path):
    """What a program kept that stripping removes: its COFF symbol table and
    its debug sections, whose long names (.debug_info) point into that
    table's strings as "/4"."""
    with open(path, "rb") as stream:
        data = stream.read()
    (pe,) = struct.unpack_from("<I", data, 0x3C)
    sections, symbols_at, symbols, optional = struct.unpack_from("<2xHxxxxIIH", data, pe + 4)
    kept = [f"{symbols} symbols"] if symbols_at or symbols else []
    first = pe + 24 + optional
    for index in range(sections):
        name = data[first + 40 * index:first + 40 * index + 8].rstrip(b"\0").decode("latin-1")
        if name.startswith(("/", ".debug")):
            kept.append(f"section {name}")
    return kept


def outcome(problems, run_dir):
    """Prints the problems and gives the exit status; the run's folder, with
    its prefix, stays for a look only when there are some."""
    for problem in problems:
        print("FAIL", problem)
    if not problems:
        shutil.rmtree(run_dir, ignore_errors=True)
    return 1 if problems else 0
