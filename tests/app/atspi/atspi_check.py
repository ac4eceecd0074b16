# SPDX-License-Identifier: MIT
"""The main window and its dialogs as a screen reader receives them over AT-SPI.

Drives the window by keys alone (xdotool) against the simulator and checks what the bus says:
the roles, names and values of the controls; that every focus event names the control the next
key reaches; that each scan's outcome is announced; that each dialog names itself and its board.
Run by atspi-lab.sh inside the lab, on a private session bus.
"""
import re
import signal
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

GUI, SIM = sys.argv[1], sys.argv[2]
FAILURES = []
MAIN_ORDER = ["Exit", "Boards found", "Scan", "Configure", "Information"]
WORDS = re.compile(r"^ZAQENET, serial number (\S+), MAC ([0-9A-F-]{17}), name ")
DOTTED = re.compile(r"^\d{1,3}(\.\d{1,3}){3}$")


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        FAILURES.append(what)
    return ok


class Bus:
    """What the bus delivered: focus events and name changes, in order."""

    def __init__(self):
        self.focus = []  # (role, name, accessible) of each object that gained the focus
        self.names = []  # (role, name) after each name change
        pyatspi.Registry.registerEventListener(self._focused, "object:state-changed:focused")
        pyatspi.Registry.registerEventListener(self._renamed, "object:property-change:accessible-name")

    def _focused(self, event):
        if event.detail1 != 1:
            return
        try:
            self.focus.append((event.source.getRoleName(), event.source.name, event.source))
        except Exception:  # an object gone by the time the event is read
            pass

    def _renamed(self, event):
        try:
            self.names.append((event.source.getRoleName(), event.source.name))
        except Exception:
            pass

    def pump(self, seconds):
        end = time.monotonic() + seconds
        context = GLib.MainContext.default()
        while time.monotonic() < end:
            if not context.iteration(False):
                time.sleep(0.01)

    def wait(self, predicate, seconds, what):
        end = time.monotonic() + seconds
        context = GLib.MainContext.default()
        while time.monotonic() < end:
            if predicate():
                return True
            if not context.iteration(False):
                time.sleep(0.01)
        return check(predicate(), what)

    def last_focus(self):
        return self.focus[-1] if self.focus else (None, None, None)


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "60", *keys], check=True)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "Quorvane":
            return app
    return None


def dialog(name_pattern):
    app = application()
    if app is None:
        return None
    for i in range(app.childCount):
        child = app.getChildAtIndex(i)
        if child is not None and re.fullmatch(name_pattern, child.name or "") and child.getState().contains(pyatspi.STATE_SHOWING):
            return child
    return None


def descendants(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def find(node, role, name):
    for child in descendants(node):
        if child.getRoleName() == role and child.name == name:
            return child
    return None


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return None


def focus_name(entry):
    """The control a focus event names; a line of the list stands for the list."""
    role, name, _ = entry
    if role == "list item":
        return "Boards found"
    return name


def walk_to(bus, name, keys=("Tab",)):
    """Presses keys until the focus events name the control, at most once round the window."""
    for _ in range(2 * len(MAIN_ORDER)):
        if focus_name(bus.last_focus()) == name:
            return True
        count = len(bus.focus)
        key(*keys)
        bus.wait(lambda: len(bus.focus) > count, 5, f"a key on the way to {name} gives a focus event")
    return check(focus_name(bus.last_focus()) == name, f"the keys reach {name}")


def refocus_main():
    """Gives the main window the input focus again, as a window manager does when a dialog
    closes (the lab's display has none)."""
    subprocess.run("xdotool search --name '^Quorvane$' windowfocus", shell=True, check=False)


def next_key_reaches(bus, order, what, keys=("Tab",)):
    """The last focus event names the control with the keyboard focus: the next Tab must reach
    the control after it in the tab order (skipping disabled ones), and say so."""
    before = focus_name(bus.last_focus())
    if not check(before in order, f"{what}: the focus event names a control of the window ({before})"):
        return
    count = len(bus.focus)
    key(*keys)
    bus.wait(lambda: len(bus.focus) > count, 9, f"{what}: Tab gives a focus event")
    after = focus_name(bus.last_focus())
    window = dialog("Quorvane")
    enabled = [n for n in order if n == "Boards found" or
               (find(window, "push button", n) is not None and
                find(window, "push button", n).getState().contains(pyatspi.STATE_ENABLED))]
    expected = enabled[(enabled.index(before) + 1) % len(enabled)] if before in enabled else None
    check(after == expected, f"{what}: after {before}, Tab reaches {expected} and the bus says {after}")


def main():
    bus = Bus()
    sim = subprocess.Popen([SIM, "--bind", "0.0.0.0", "--count", "2", "--apply-delay-ms", "200"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    gui = subprocess.Popen([GUI, "--interface", "lan0"])
    try:
        run(bus, sim)
    finally:
        for process in (gui, sim):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
    print(f"{len(FAILURES)} failed" if FAILURES else "all checks passed", flush=True)
    return 1 if FAILURES else 0


def run(bus, sim):
    bus.wait(lambda: dialog("Quorvane") is not None, 15, "the main window is on the bus")
    window = dialog("Quorvane")
    if window is None:
        return
    subprocess.run("xdotool search --sync --name '^Quorvane$' windowfocus", shell=True, check=False)
    bus.wait(lambda: bus.last_focus()[1] == "Exit", 15, "Exit has the focus at start")

    # The tree: every control named, the list by what it lists.
    for name in ["Exit", "Scan", "Configure", "Information"]:
        check(find(window, "push button", name) is not None, f"the main window has a push button '{name}'")
    check(find(window, "list", "Boards found") is not None, "the list is 'Boards found'")

    # Before a scan, Tab walks Exit, the list, Scan and back.
    for step in range(3):
        next_key_reaches(bus, MAIN_ORDER, f"before a scan, step {step + 1}")

    # Scan by keys: the focus moves to Exit, the boards arrive, the outcome is heard.
    walk_to(bus, "Scan")
    focus_at_scan = len(bus.focus)
    names_at_scan = len(bus.names)
    key("space")
    bus.wait(lambda: ("label", "2 boards found") in bus.names[names_at_scan:], 30,
             "the scan's outcome '2 boards found' is announced on the status line")
    check(("label", "Scanning...") in bus.names[names_at_scan:], "the scan's start 'Scanning...' is announced")
    during = [focus_name(entry) for entry in bus.focus[focus_at_scan:]]
    check(during == ["Exit"], f"while boards arrive, the only focus event is the hand-over to Exit ({during})")
    lines = [c for c in descendants(find(window, "list", "Boards found")) if c.getRoleName() == "list item"]
    check(len(lines) == 2 and all(WORDS.match(line.name) for line in lines),
          f"each board's line is read in words ({[line.name for line in lines]})")
    next_key_reaches(bus, MAIN_ORDER, "after the scan")
    check(bus.last_focus()[0] == "list item", "in the list, the focus event names the selected line")
    before = len(bus.focus)
    key("Up")
    bus.wait(lambda: len(bus.focus) > before, 9, "Up in the list gives a focus event")
    first = bus.last_focus()
    check(first[0] == "list item" and first[1] == lines[0].name, "Up reaches the first line, and the bus says so")
    mac = WORDS.match(first[1]).group(2)
    serial = WORDS.match(first[1]).group(1)

    # Information by keys: named for its board, OK first, then every field in layout order.
    walk_to(bus, "Information")
    key("space")
    bus.wait(lambda: dialog(f"Information, board {mac}") is not None, 5,
             f"the Information dialog is named 'Information, board {mac}'")
    info = dialog(f"Information, board {mac}")
    bus.wait(lambda: bus.last_focus()[1] == "OK", 9, "OK has the focus when Information opens")
    fields = ["Active IP Address", "Default Gateway", "Subnet Mask", "MAC Address", "Device Name",
              "TCP Port", "Baud Rate", "Interface Serial Number", "DHCP Status",
              "Firmware Version and Date", "DSW1", "DSW2", "DSW3", "DSW4"]
    reached = []
    for _ in fields:
        before = len(bus.focus)
        key("Tab")
        bus.wait(lambda: len(bus.focus) > before, 9, "Tab in Information gives a focus event")
        role, name, node = bus.last_focus()
        value = text_of(node) if node is not None else None
        reached.append(name)
        states = node.getState() if node is not None else None
        if name in fields[:3]:
            check(value is not None and DOTTED.match(value), f"'{name}' reads as one dotted address ({value})")
        elif name == "MAC Address":
            check(value == mac, f"'MAC Address' reads {mac} ({value})")
        else:
            check(bool(value), f"'{name}' reads its value ({value})")
        if states is not None:
            check(not states.contains(pyatspi.STATE_EDITABLE), f"'{name}' does not say it is editable")
    check(reached == fields, f"Tab reads the fields in layout order ({reached})")
    key("Return")
    bus.wait(lambda: dialog(r"Information, .*") is None, 15, "Enter on a field closes Information as OK")
    refocus_main()
    bus.wait(lambda: focus_name(bus.last_focus()) == "Information", 9, "the focus event goes back to Information")
    next_key_reaches(bus, MAIN_ORDER, "after Information")

    # Configure by keys: named for its board, the baud rate by its label; OK sends, the rescan
    # follows, and the focus events still name where the keys go.
    walk_to(bus, "Configure", ("shift+Tab",))
    names_at_send = len(bus.names)
    key("space")
    title = f"Configure, board {mac}, serial number {serial}"
    bus.wait(lambda: dialog(re.escape(title)) is not None, 15, f"the Configure dialog is named '{title}'")
    configure = dialog(re.escape(title))
    if configure is not None:
        baud = next((c for c in descendants(configure) if c.getRoleName() == "combo box"), None)
        check(baud is not None and baud.name == "Baud Rate", f"the baud rate is named 'Baud Rate' ({baud and baud.name})")
        address = find(configure, "text", "Static IP Address") or next(
            (c for c in descendants(configure) if c.getRoleName() == "text" and c.name.endswith("IP Address")), None)
        check(address is not None and DOTTED.match(text_of(address) or ""),
              f"the address entry reads as one dotted address ({address and text_of(address)})")
        focus_at_send = len(bus.focus)
        key("Return")
        bus.wait(lambda: dialog(re.escape(title)) is None, 15, "Enter sends and closes Configure")
        refocus_main()
        bus.wait(lambda: ("label", "2 boards found") in bus.names[names_at_send:], 30,
                 "the rescan's outcome is announced")
        bus.pump(0.5)
        after = [focus_name(entry) for entry in bus.focus[focus_at_send:]]
        check("Boards found" not in after, f"the rescan sends no focus event on a line ({after})")
        next_key_reaches(bus, MAIN_ORDER, "after Configure and its rescan")

    # No board answers: the box is announced, and closing it leaves the focus where it says.
    sim.send_signal(signal.SIGTERM)
    sim.wait(5)
    walk_to(bus, "Scan")
    names_at_scan = len(bus.names)
    key("space")
    bus.wait(lambda: ("label", "No devices found") in bus.names[names_at_scan:], 30,
             "a scan that finds nothing announces 'No devices found'")
    bus.wait(lambda: bus.last_focus()[1] == "OK", 15, "the 'No devices found' box takes the focus on its OK")
    key("Return")
    refocus_main()
    bus.wait(lambda: focus_name(bus.last_focus()) in MAIN_ORDER, 15, "closing the box gives the focus back to the window")
    next_key_reaches(bus, MAIN_ORDER, "after 'No devices found'")

    # The About box (F1): its image is named, not an unnamed picture.
    key("F1")
    bus.wait(lambda: any(find(d, r, "Quorvane icon") for d in [application()] if d
                         for r in ("label", "image", "icon")), 5,
             "the About box's image is named 'Quorvane icon'")
    key("Escape")


if __name__ == "__main__":
    sys.exit(main())
