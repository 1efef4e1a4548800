"""A Wine session of a test's own, run from Linux: a private X server and a
fresh Wine prefix, with what the prefix's registry and files hold, to show
what a run left behind."""
import os
import re
import shutil
import socket
import subprocess
import threading
import time

WINE = shutil.which("wine") or "/usr/lib/wine/wine64"
WINESERVER = shutil.which("wineserver") or "/usr/lib/wine/wineserver"

# Keys that Wine itself rewrites whenever a program runs, whatever it does;
# Wine 10's console host also keeps its defaults under [Console] once it has
# started a console.
WINE_OWN = re.compile(r"^\[(Software\\\\Wine\\\\|Console\]|Console\\\\|DynData|.*Perflib|System\\\\CurrentControlSet\\\\Control\\\\"
                      r"Session Manager\\\\Environment|.*Explorer\\\\Shell Folders|.*\\\\MountedDevices|Hardware\\\\|"
                      r".*Control\\\\Class\\\\|.*\\\\Volatile Environment|.*\\\\NetworkCards)", re.I)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


C_ESCAPES = {"a": "\a", "b": "\b", "e": "\x1b", "f": "\f", "n": "\n", "r": "\r", "t": "\t", "v": "\v"}


def unescape(text):
    """A string as Wine's registry files escape it: a backslash before the
    character itself, a C escape, or \\x and the code in hex."""
    def one(match):
        escape = match.group(1)
        if escape.startswith("x") and len(escape) > 1:
            return chr(int(escape[1:], 16))
        return C_ESCAPES.get(escape, escape)

    return re.sub(r"\\(x[0-9a-fA-F]{1,4}|.)", one, text)


def accepts_connections(path):
    """True once a server listens on the Unix socket at path. The socket's
    file appears when it is bound, a moment before the server listens: a
    client that connects in between is refused."""
    probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        probe.connect(path)
        return True
    except OSError:
        return False
    finally:
        probe.close()


def start_xvfb():
    """A private X server on the first free display from a number of this
    process's own; Xvfb's -displayfd can hand two servers started at once the
    same display. A taken display has its lock file, or its server ends."""
    number = 200 + os.getpid() % 500
    for _ in range(100):
        number += 1
        if os.path.exists(f"/tmp/.X{number}-lock"):
            continue
        server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and server.poll() is None:
            if accepts_connections(f"/tmp/.X11-unix/X{number}"):
                return server, str(number)
            time.sleep(0.05)
        if server.poll() is None:
            server.kill()
            server.wait()
    raise RuntimeError("no display for Xvfb")


# How long a program's output may stay open after the program has ended.
OUTPUT_GRACE = 60
# The line with which Wine reports a crash on the crashed program's errors.
CRASH_REPORT = "wine: Unhandled "


def quiet_crashes(env):
    """A crash in the prefix prints its backtrace to the program's error
    stream and ends the program, rather than waiting for a click on Wine's
    crash box that no one will give."""
    subprocess.run([WINE, "reg", "add", r"HKCU\Software\Wine\WineDbg", "/v", "ShowCrashDialog", "/t", "REG_DWORD",
                    "/d", "0", "/f"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300,
                   check=True)


class WineSession:
    def __init__(self, folder):
        self.prefix = os.path.join(folder, "prefix")
        self.xvfb, display = start_xvfb()
        # No Mono or Gecko installers, and no menu entries on the Linux
        # desktop for the Start menu's shortcuts.
        self.env = dict(os.environ, DISPLAY=":" + display, WINEPREFIX=self.prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        self.env.pop("WAYLAND_DISPLAY", None)
        # Whatever Wine puts on the Linux side stays in the folder too.
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            self.env[name] = os.path.join(folder, name.lower())
        subprocess.run([WINE, "wineboot", "--init"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300)
        quiet_crashes(self.env)
        self.settle()

    def run(self, *args, timeout=240, echo=False):
        """A Windows program in the session: its status and its output. With
        echo, each line is printed as it comes, so that a run ended from
        outside (a test's time limit) still shows how far it got. A program
        still running after timeout seconds is killed; output that stays
        open once the program has ended (held by another program it started,
        or by Wine's debugger) is read for OUTPUT_GRACE seconds more, no
        longer. Either is said in the output: a case fails, or goes on, rather
        than waits."""
        program = subprocess.Popen([WINE, *args], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        lines = []

        def read():
            for raw in program.stdout:
                line = raw.decode("utf-8", "replace").rstrip("\r\n")
                if "Read access denied" in line:
                    continue
                lines.append(line + "\n")
                if echo:
                    print(line, flush=True)

        reader = threading.Thread(target=read, daemon=True)
        reader.start()
        notes = []
        try:
            status = program.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            program.kill()
            status = program.wait()
            notes.append(f"{os.path.basename(args[0])} still running after {timeout} s: killed")
        reader.join(OUTPUT_GRACE)
        # Wine ends a crashed program with its exception code or with 0,
        # either: its report is what tells.
        if any(line.startswith(CRASH_REPORT) for line in lines):
            notes.append("a program of the session crashed (its backtrace is above)")
            status = status or 1
        if reader.is_alive():
            notes.append(f"{os.path.basename(args[0])} ended, but its output stayed open {OUTPUT_GRACE} s more: "
                         "another program of the session holds it")
        for note in notes:
            lines.append(note + "\n")
            if echo:
                print(note, flush=True)
        return status, "".join(lines)

    def map_drive(self, folder):
        """Makes folder the prefix's drive W: and returns "W:". Paths on it
        are as long as a test makes them, whatever the folder's own path."""
        link = os.path.join(self.prefix, "dosdevices", "w:")
        if os.path.islink(link) and os.readlink(link) != os.path.abspath(folder):
            os.remove(link)
        if not os.path.islink(link):
            os.symlink(os.path.abspath(folder), link)
        return "W:"

    def settle(self):
        """Waits until every program of the session has ended and the
        registry is on disk."""
        try:
            subprocess.run([WINESERVER, "-w"], env=self.env, timeout=300)
        except subprocess.TimeoutExpired:
            raise RuntimeError("programs of the Wine session still running 300 s after the test's own had ended")

    def restart(self):
        """Windows' restart, as far as the prefix knows one: the files left to
        be removed at the next start are removed."""
        subprocess.run([WINE, "wineboot", "--restart"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300)
        self.settle()

    def close(self):
        subprocess.run([WINESERVER, "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.xvfb.terminate()
        self.xvfb.wait()

    def drive_c(self, *parts):
        return os.path.join(self.prefix, "drive_c", *parts)

    def registry(self):
        """Every key and value of the registry, without the times Wine stamps
        on keys it merely opened."""
        entries = set()
        for name in ("system.reg", "user.reg", "userdef.reg"):
            key = None
            with open(os.path.join(self.prefix, name), encoding="utf-8", errors="replace") as stream:
                for line in stream:
                    line = line.rstrip("\n")
                    if line.startswith("["):
                        key = re.sub(r"\]\s+\d+$", "]", line)
                        entries.add((name, key, None))
                    elif not line or line.startswith(("#time=", ";;", "WINE REGISTRY")):
                        continue
                    elif key is not None:
                        entries.add((name, key, line))
        return entries

    def values(self, key, hive="HKLM"):
        """The values of a key of HKEY_LOCAL_MACHINE, or of HKEY_CURRENT_USER
        with hive "HKCU" (a path such as Software\\Vendor), by name: a
        string as str, a DWORD as int, any other type as the registry file
        writes it; and its subkeys' paths."""
        wanted = "[" + key.replace("\\", "\\\\") + "]"
        values, subkeys = {}, set()
        for name, entry_key, line in self.registry():
            if name != {"HKLM": "system.reg", "HKCU": "user.reg"}[hive]:
                continue
            if entry_key.lower().startswith(wanted[:-1].lower() + "\\\\"):
                subkeys.add(entry_key[1:-1].replace("\\\\", "\\"))
            if entry_key.lower() != wanted.lower() or line is None:
                continue
            match = re.fullmatch(r'(@|"((?:[^"\\]|\\.)*)")=(.*)', line)
            if match is None:  # a continued line, a class: shown whole
                values[line] = None
                continue
            value = match.group(3)
            if re.fullmatch(r'"((?:[^"\\]|\\.)*)"', value):
                value = unescape(value[1:-1])
            elif value.startswith("dword:"):
                value = int(value[6:], 16)
            values["" if match.group(1) == "@" else unescape(match.group(2))] = value
        return values, sorted(subkeys)

    def files(self):
        found = set()
        for root, dirs, names in os.walk(self.drive_c()):
            for name in dirs + names:
                found.add(os.path.relpath(os.path.join(root, name), self.prefix))
        return found

    def snapshot(self):
        return self.registry(), self.files()

    def changes(self, before, gone=False):
        """What is in the registry and the files now that was not in before,
        Wine's own keys left out: lines to print. With gone, also what was
        there before and is not now, as lines that start with "gone"."""
        registry_before, files_before = before
        registry, files = self.registry(), self.files()
        lines = [f"registry ({name}): {key} {value or ''}".rstrip()
                 for name, key, value in sorted(registry - registry_before, key=str)
                 if not WINE_OWN.search(key)]
        lines += [f"file: {path}" for path in sorted(files - files_before)]
        if gone:
            # A key without values is written alone only while it has no
            # subkey either.
            keys = {key for _, key, _ in registry}
            lines += [f"gone from the registry ({name}): {key} {value or ''}".rstrip()
                      for name, key, value in sorted(registry_before - registry, key=str)
                      if not WINE_OWN.search(key) and
                      not (value is None and any(now.startswith(key[:-1] + "\\\\") for now in keys))]
            lines += [f"gone file: {path}" for path in sorted(files_before - files)]
        return lines
