#!/usr/bin/env python3
"""The installer under Wine, driven from Linux (never under the emulator), in
a Wine prefix of its own: a silent install, both programs run from where it
put them, a silent uninstall, and the prefix's files and registry compared
with how they were before.

Usage: wine_installer_test.py SETUP_EXE LINUX_CONVERT SOURCE_DIR WORK_DIR VERSION
"""
import filecmp
import os
import re
import shutil
import subprocess
import sys
import time
import unittest

SETUP, LINUX_CONVERT, SOURCE_DIR, WORK_DIR, VERSION = sys.argv[1:6]
del sys.argv[1:6]

PREFIX = os.path.join(WORK_DIR, "prefix")
INSTALL_DIR = "drive_c/Program Files/Velvane"
SHORTCUT = "drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Velvane.lnk"
UNINSTALL_KEY = r"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Velvane"
INSTALLED = {"velvane.exe", "velvane-convert.exe", "velvane-uninstall.exe", "LICENSE.txt", "README.txt"}

# Keys Wine itself rewrites whenever a program runs, whatever that program does.
WINE_OWN = re.compile(r"^\[(Software\\\\Wine\\\\|DynData|Hardware\\\\|.*Perflib|.*\\\\NetworkCards|"
                      r".*Explorer\\\\Shell Folders|.*Control\\\\Class\\\\|.*\\\\Volatile Environment)", re.I)
# NSIS's uninstaller runs from a copy of itself in the user's Temp folder,
# which it leaves to the next start of Windows to delete, with its folder
# first: the folder stays, empty.
NSIS_UNINSTALL_COPY = re.compile(r"^drive_c/users/[^/]+/Temp/~nsu\d*\.tmp$")


def find(name):
    return shutil.which(name) or os.path.join("/usr/lib/wine", "wine64" if name == "wine" else name)


WINE, WINESERVER = find("wine"), find("wineserver")


def environment(display=None):
    env = dict(os.environ, WINEPREFIX=PREFIX, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("WAYLAND_DISPLAY", None)
    if display:
        env["DISPLAY"] = display
    else:
        env.pop("DISPLAY", None)
    return env


def wine(*args, display=None):
    return subprocess.run([WINE, *args], capture_output=True, timeout=300, env=environment(display),
                          stdin=subprocess.DEVNULL)


def settle():
    """Waits for every program of the prefix to end, and Wine to write its
    registry files."""
    subprocess.run([WINESERVER, "-w"], env=environment(), timeout=300, check=False)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def files():
    found = set()
    for root, dirs, names in os.walk(os.path.join(PREFIX, "drive_c")):
        for name in dirs + names:
            found.add(os.path.relpath(os.path.join(root, name), PREFIX))
    return found


def registry():
    """Key -> its values, as lines, from the prefix's registry files, without
    Wine's own keys and the times it stamps on keys it merely opened."""
    keys = {}
    for name in ("system.reg", "user.reg"):
        values = None
        with open(os.path.join(PREFIX, name), encoding="utf-8", errors="replace") as stream:
            for line in stream:
                line = line.rstrip("\n")
                if line.startswith("["):
                    key = name + ":" + re.sub(r"\]\s+\d+$", "]", line)
                    values = None if WINE_OWN.match(line) else keys.setdefault(key, set())
                elif values is not None and line and not line.startswith(("#time=", ";;")):
                    values.add(line)
    return keys


class Installer(unittest.TestCase):
    def test_install_run_uninstall(self):
        shutil.rmtree(WORK_DIR, ignore_errors=True)
        os.makedirs(WORK_DIR)
        made = wine("wineboot", "--init")
        settle()
        self.assertTrue(os.path.exists(os.path.join(PREFIX, "system.reg")), made.stderr)
        files_before, registry_before = files(), registry()

        # Installed silently: the files, the shortcut and the one key.
        installed = wine(windows_path(SETUP), "/S")
        self.assertEqual(installed.returncode, 0, installed.stderr)
        settle()
        added = files() - files_before
        self.assertEqual(added, {INSTALL_DIR, SHORTCUT} | {f"{INSTALL_DIR}/{n}" for n in INSTALLED})
        with open(os.path.join(PREFIX, SHORTCUT), "rb") as link:
            self.assertIn("velvane.exe".encode("utf-16-le"), link.read())
        keys = registry()
        self.assertEqual({k for k in keys if k not in registry_before}, {f"system.reg:[{UNINSTALL_KEY}]"})
        values = dict(line.split("=", 1) for line in keys[f"system.reg:[{UNINSTALL_KEY}]"])
        size_kib = sum(os.path.getsize(os.path.join(PREFIX, INSTALL_DIR, n)) for n in INSTALLED) // 1024
        self.assertLessEqual(abs(int(values.pop('"EstimatedSize"').removeprefix("dword:"), 16) - size_kib), 5)
        uninstaller = r'\"C:\\Program Files\\Velvane\\velvane-uninstall.exe\"'
        self.assertEqual(values, {
            '"DisplayName"': '"Velvane"',
            '"DisplayVersion"': f'"{VERSION}"',
            '"Publisher"': '"The Velvane developers"',
            '"DisplayIcon"': r'"C:\\Program Files\\Velvane\\velvane.exe,0"',
            '"InstallLocation"': r'"C:\\Program Files\\Velvane"',
            '"UninstallString"': f'"{uninstaller}"',
            '"QuietUninstallString"': f'"{uninstaller} /S"',
            '"NoModify"': "dword:00000001",
            '"NoRepair"': "dword:00000001",
        })
        for name in ("LICENSE", "README.md"):
            with self.subTest(document=name):
                installed_name = os.path.join(PREFIX, INSTALL_DIR, name.split(".")[0] + ".txt")
                self.assertTrue(filecmp.cmp(os.path.join(SOURCE_DIR, name), installed_name, shallow=False))

        # Both programs run from where the installer put them.
        sample = os.path.join(SOURCE_DIR, "examples/sample.hotlist")
        linux_page, windows_page = (os.path.join(WORK_DIR, n) for n in ("linux.html", "windows.html"))
        subprocess.run([LINUX_CONVERT, sample, linux_page], check=True)
        converted = wine(r"C:\Program Files\Velvane\velvane-convert.exe", windows_path(sample),
                         windows_path(windows_page))
        self.assertEqual(converted.returncode, 0, converted.stderr)
        self.assertTrue(filecmp.cmp(linux_page, windows_page, shallow=False))
        self.check_window_starts_and_closes()
        settle()

        # Uninstalled silently: the prefix as it was.
        removed = wine(r"C:\Program Files\Velvane\velvane-uninstall.exe", "/S")
        self.assertEqual(removed.returncode, 0, removed.stderr)
        settle()  # the uninstaller's copy does the work after it returns
        self.assertNotIn(f"system.reg:[{UNINSTALL_KEY}]", registry())
        self.assertEqual({f for f in files() - files_before if not f.startswith("drive_c/users/")}, set())
        # Windows' next start removes the copy of the uninstaller.
        wine("wineboot", "--restart")
        settle()
        left = {f for f in files() - files_before if not NSIS_UNINSTALL_COPY.match(f)}
        self.assertEqual(left, set())
        after = registry()
        self.assertEqual({k for k in after if k not in registry_before}, set())
        self.assertEqual({k for k in after if after[k] != registry_before.get(k)}, set())

    def check_window_starts_and_closes(self):
        """The window, on a private X server, is still up after two seconds,
        and ends with status 0 when asked to close (WM_CLOSE)."""
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            display = ":" + xvfb.stdout.readline().decode().strip()
            xvfb.stdout.close()
            window = subprocess.Popen([WINE, r"C:\Program Files\Velvane\velvane.exe"], env=environment(display),
                                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                time.sleep(2)
                self.assertIsNone(window.poll(), "the window ended by itself")
                deadline = time.monotonic() + 60
                while window.poll() is None and time.monotonic() < deadline:
                    wine("taskkill", "/IM", "velvane.exe", display=display)
                    try:
                        window.wait(timeout=1)
                    except subprocess.TimeoutExpired:
                        pass
                self.assertEqual(window.poll(), 0)
            finally:
                if window.poll() is None:
                    window.kill()
                    window.wait()
        finally:
            xvfb.terminate()
            xvfb.wait()


if __name__ == "__main__":
    unittest.main()
