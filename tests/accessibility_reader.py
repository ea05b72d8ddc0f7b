#!/usr/bin/python3
"""The running panel as a screen reader meets it over AT-SPI: names, roles,
states and actions of its controls, and the events that tell of their
changes; a press on the second cell plays track 2; only the focused field
tells of its new text. The disc has three tracks, the
second long enough to play throughout. Exits at the first fault, with a message.
Run by e2e_accessibility.sh, which gives it the buses and the program."""

import sys
import time

import pyatspi
from gi.repository import GLib

TRACKS = 3
heard = []  # (event type, source's name, detail1), in the order they came


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def listen(event):
    try:
        name = event.source.name
    except Exception:  # gone before it could be asked
        name = None
    heard.append((event.type, name, event.detail1))


def pump():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def within(seconds, check, message):
    """Polls check until it gives something true, else fails with message() after the deadline."""
    deadline = time.monotonic() + seconds
    while True:
        pump()
        result = check()
        if result:
            return result
        if time.monotonic() > deadline:
            fail(message())
        time.sleep(0.1)


def panel_application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "VantrelAudio":
            return app
    return None


def controls(app):
    """Every object under the application by (role name, name)."""
    found = {}
    for each in pyatspi.findAllDescendants(app, lambda _: True):
        found.setdefault((each.getRoleName(), each.name), each)
    return found


def states(accessible):
    accessible.clear_cache()
    return accessible.getState()


def text_of(accessible):
    return accessible.queryText().getText(0, -1)


def press(accessible):
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        fail(f"'{accessible.name}' has no Press action, only {names}")
    action.doAction(names.index("Press"))


def heard_from(name, prefix):
    return [event for event in heard if event[1] == name and event[0].startswith(prefix)]


app = within(30, panel_application, lambda: "no VantrelAudio on the accessibility bus")
cells = [f"Track {n}" for n in range(1, 17)]


def disc_read():
    found = controls(app)
    if not all(("push button", cell) in found for cell in cells):
        return None
    sensitive = [states(found["push button", cell]).contains(pyatspi.STATE_SENSITIVE) for cell in cells]
    return found if sensitive == [n <= TRACKS for n in range(1, 17)] else None


found = within(20, disc_read, lambda: "the cells do not read as 16 track buttons, the disc's "
               f"{TRACKS} available: {sorted(name for role, name in controls(app) if role == 'push button')}")

buttons = sorted(name for role, name in found if role == "push button")
wanted = ["POWER", "DISC", "AVI", "MIDI", "WAV", "MUTE", "Vol", "?",
          "Prev", "Next", "Play", "Pause", "Back", "Step", "Stop", "Record", "Eject"] + cells
missing = [name for name in wanted if name not in buttons]
if missing or "" in buttons:
    fail(f"buttons named {buttons}: missing {missing}, or one without a name")
for lamp in ["CD lamp, lit", "MIDI lamp, off", "AVI lamp, off", "WAV lamp, off", "MUTE lamp, off"]:
    if ("label", lamp) not in found:
        fail(f"no lamp reads '{lamp}': labels {sorted(name for role, name in found if role == 'label')}")
fields = {name: each for (role, name), each in found.items()
          if name in ("Track and time", "Track length", "Mode", "File")}
if len(fields) != 4:
    fail(f"the fields found are {sorted(fields)}")
if not text_of(fields["Mode"]).startswith("Mode") or not text_of(fields["File"]).startswith("File"):
    fail(f"the fields read '{text_of(fields['Mode'])}' and '{text_of(fields['File'])}'")

# A reader's listeners; once a focus change is heard, Qt knows of them all.
pyatspi.Registry.registerEventListener(listen, "object:text-changed", "object:property-change:accessible-name",
                                       "object:state-changed")
time_field = fields["Track and time"]
time_field.queryComponent().grabFocus()
within(10, lambda: heard_from("Track and time", "object:state-changed:focused"),
       lambda: f"no focus event from the time field after it took the focus: {heard}")

press(found["push button", "Track 2"])
within(20, lambda: text_of(time_field).startswith("[02]") and text_of(fields["Mode"]) == "Mode  Play",
       lambda: f"pressing Track 2 shows '{text_of(time_field)}', '{text_of(fields['Mode'])}', not track 2 playing")
within(10, lambda: states(found["push button", "Track 2"]).contains(pyatspi.STATE_CHECKED),
       lambda: "Track 2 is playing but its cell is not checked")
if states(found["push button", "Track 1"]).contains(pyatspi.STATE_CHECKED):
    fail("Track 1 is still checked while track 2 plays")
within(5, lambda: [e for e in heard_from("Track 2", "object:state-changed:checked") if e[2] == 1],
       lambda: f"no event told Track 2 became checked: {heard}")
within(10, lambda: heard_from("Track and time", "object:text-changed"),
       lambda: f"the focused time field told nothing of its new text: {heard}")

# With the focus elsewhere, the fields change on without a word.
found["push button", "POWER"].queryComponent().grabFocus()
within(10, lambda: [e for e in heard_from("POWER", "object:state-changed:focused") if e[2] == 1],
       lambda: f"no focus event from POWER after it took the focus: {heard}")
heard.clear()
seen = [text_of(time_field)]
within(10, lambda: seen.append(text_of(time_field)) or len(set(seen)) >= 3,
       lambda: f"the time field stood still: {seen}")
pump()
chatter = [event for event in heard if event[0].startswith("object:text-changed")]
if chatter:
    fail(f"unfocused fields told of their new text: {chatter}")

# A lamp that lights tells its new name.
press(found["push button", "MUTE"])
within(10, lambda: heard_from("MUTE lamp, lit", "object:property-change:accessible-name"),
       lambda: f"no new name told after MUTE: {heard}")

# DISC shows the track list, whose entries read as their text.
press(found["push button", "DISC"])
track_list = within(10, lambda: controls(app).get(("list", "Track list")),
                    lambda: f"no track list after DISC: {sorted(controls(app))}")
entries = [entry.name for entry in track_list if entry is not None]
if entries[:TRACKS] != ["Track01", "Track02", "Track03"]:
    fail(f"the track list reads {entries}")
print("accessibility_reader: all checks passed")
