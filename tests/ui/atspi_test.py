#!/usr/bin/env python3
"""The window as a screen reader reads it: velvane on a private X server,
its accessible tree read over AT-SPI (pyatspi), on the D-Bus session that
dbus-run-session gives this script, so that no desktop's bus is touched.
Each step prints what the tree says; a person's actions go through the
controls' own accessible actions and text, as assistive technology would
take them.

Usage: dbus-run-session -- python3 atspi_test.py VELVANE
"""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "windows"))
from wine_session import start_xvfb  # noqa: E402

# Bounds on the waits, far above what a healthy run needs.
WAIT_SECONDS = 60
NONE_CHOSEN = "No file chosen"
HOTLIST = "#FOLDER\n\tNAME=News\n#URL\n\tNAME=Paper\n\tURL=http://paper.example/\n-\n"

failures = []


def wait_for(what, find, seen=lambda: "nothing"):
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        try:
            found = find()
        except Exception:  # an object going away while it is read
            found = None
        if found:
            return found
        if time.monotonic() > deadline:
            raise AssertionError("%s; %s after %d s" % (what, seen(), WAIT_SECONDS))
        time.sleep(0.05)


def walk(node):
    yield node
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from walk(child)


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == name:
            return app
    return None


def controls(frame):
    """Buttons and labels of the main window, in the tree's order."""
    return [node for node in walk(frame) if node.getRole() in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_LABEL)]


def said(node):
    """What a screen reader has to say of a control: role, name, description."""
    # at-spi2-core 2.50 and later (Debian 13) name the role "button", the
    # older ones (Debian 12) "push button": the same role.
    role = node.getRoleName()
    return ("push button" if role == "button" else role, node.name, node.description)


def show(step, frame):
    print("%s:" % step)
    for role, name, description in map(said, controls(frame)):
        print("  %s %r%s" % (role, name, ", described %r" % description if description else ""))


def check(what, actual, expected):
    if actual != expected:
        failures.append("%s: %r, not %r" % (what, actual, expected))
        print("not ok - %s\n  got      %r\n  expected %r" % (what, actual, expected))
    else:
        print("ok - %s" % what)


def button(frame, name):
    for node in walk(frame):
        if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == name:
            return node
    return None


def press(node):
    actions = node.queryAction()
    for index in range(actions.nActions):
        if actions.getName(index) in ("Press", "press", "click"):
            actions.doAction(index)
            return
    actions.doAction(0)


def choose(app, frame, button_name, path):
    """Presses the button and confirms path in the file dialog it opens."""
    press(button(frame, button_name))
    dialog = wait_for("a file dialog after %s" % button_name,
                      lambda: next((node for node in walk(app) if node.getRole() == pyatspi.ROLE_DIALOG
                                    and node.getState().contains(pyatspi.STATE_SHOWING)), None))
    field = wait_for("the file name field of the dialog",
                     lambda: next((node for node in walk(dialog) if node.getRole() == pyatspi.ROLE_TEXT
                                   and node.getState().contains(pyatspi.STATE_EDITABLE)
                                   and node.getState().contains(pyatspi.STATE_SHOWING)), None))
    field.queryEditableText().setTextContents(path)
    confirm = wait_for("the dialog's confirming button",
                       lambda: next((node for node in walk(dialog) if node.getRole() == pyatspi.ROLE_PUSH_BUTTON
                                     and node.name in ("Open", "Save", "&Open", "&Save")
                                     and node.getState().contains(pyatspi.STATE_ENABLED)), None))
    press(confirm)
    wait_for("the dialog closed", lambda: not dialog.getState().contains(pyatspi.STATE_SHOWING))


def main(program):
    work = tempfile.mkdtemp(prefix="velvane-atspi-")
    folder = os.path.join(work, "\u0645\u062c\u0644\u062f")  # right-to-left names
    os.mkdir(folder)
    source = os.path.join(folder, "\u0645\u0644\u0641.adr")
    page = os.path.join(work, "out.html")
    with open(source, "w") as out:
        out.write(HOTLIST)
    xvfb, display = start_xvfb()
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(DISPLAY=":" + display, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", HOME=work,
               XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_RUNTIME_DIR=work)
    window = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    name = os.path.basename(program)
    try:
        app = wait_for("the program on the accessibility bus", lambda: application(name),
                       lambda: "its status %s" % window.poll())
        # The window, with its four buttons.
        frame = wait_for("its window with four buttons", lambda: next(
            (node for node in (app.getChildAtIndex(i) for i in range(app.childCount))
             if node is not None and node.name == "Velvane"
             and sum(1 for c in controls(node) if c.getRole() == pyatspi.ROLE_PUSH_BUTTON) == 4), None))

        show("At the start", frame)
        check("the window's role", frame.getRole(), pyatspi.ROLE_FRAME)
        check("the start, as read", list(map(said, controls(frame))), [
            ("push button", "Input File", NONE_CHOSEN),
            ("label", NONE_CHOSEN, ""),
            ("push button", "Output File", NONE_CHOSEN),
            ("label", NONE_CHOSEN, ""),
            ("push button", "Convert", ""),
            ("push button", "Credits", ""),
        ])

        choose(app, frame, "Input File", source)
        wait_for("the input's path read through Input File",
                 lambda: button(frame, "Input File").description == source,
                 lambda: "described %r" % button(frame, "Input File").description)
        choose(app, frame, "Output File", page)
        wait_for("the output's path read through Output File",
                 lambda: button(frame, "Output File").description == page,
                 lambda: "described %r" % button(frame, "Output File").description)
        show("Both files chosen", frame)
        check("both files chosen, as read", [said(node) for node in controls(frame)][:4], [
            ("push button", "Input File", source),
            ("label", source, ""),
            ("push button", "Output File", page),
            ("label", page, ""),
        ])

        press(button(frame, "Convert"))
        wait_for("a written page told through Convert",
                 lambda: button(frame, "Convert").description == "Bookmark page written",
                 lambda: "described %r" % button(frame, "Convert").description)
        show("A page written", frame)
        check("the page written", os.path.getsize(page) > 0, True)
    except AssertionError as error:
        failures.append(str(error))
        print("not ok - %s" % error)
    finally:
        window.terminate()
        try:
            window.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            window.kill()
            window.wait()
        xvfb.terminate()
        xvfb.wait()
    if failures:
        print("what the program said:\n" + window.stderr.read()[-3000:])
        print("files kept in " + work)
        return 1
    subprocess.run(["rm", "-rf", work])
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: dbus-run-session -- python3 atspi_test.py VELVANE")
    sys.exit(main(sys.argv[1]))
