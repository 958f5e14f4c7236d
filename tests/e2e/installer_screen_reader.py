# The running installer as a screen reader sees it through AT-SPI, driven with keys alone.
# Arguments: the installer's process id and the folder to install under (reached in the
# directory chooser by going one folder up from where the installer was started).
# Every focusable control of the install dialog, the chooser and the closing message must
# have a role and a name; the path field must be labelled by its label; Tab must follow the
# layout. Keys go through XTEST (xdotool) to the focused window, as a person's would.
import subprocess
import sys
import time

import pyatspi

INSTALL_DIALOG = "Då var det dags att installera..."
CHOOSER = "Vart ska vi installera?"
PATH_LABEL = "Programmet kommer att installeras i:"
NO_ROLE = {pyatspi.ROLE_INVALID, pyatspi.ROLE_UNKNOWN, pyatspi.ROLE_FILLER, pyatspi.ROLE_REDUNDANT_OBJECT,
           pyatspi.ROLE_EXTENDED}

pid = int(sys.argv[1])
install_parent = sys.argv[2]
faults = []


def wait(what, seconds, probe):
    deadline = time.monotonic() + seconds
    while True:
        try:
            found = probe()
        except Exception:  # an object that went away while it was read
            found = None
        if found:
            return found
        if time.monotonic() > deadline:
            sys.exit("FAIL: no %s within %d s" % (what, seconds))
        time.sleep(0.1)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def descendants(acc):
    for child in acc:
        if child is not None:
            yield child
            yield from descendants(child)


def showing(acc):
    states = acc.getState()
    return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)


def window(title):
    """The showing top-level window of the installer with this title."""
    app = application()
    for win in app or []:
        if win is not None and win.name == title and showing(win):
            return win
    return None


def message_box():
    """A showing window of the installer that is neither of its two dialogs nor the main window."""
    app = application()
    for win in app or []:
        if win is None or not showing(win) or win.name in (INSTALL_DIALOG, CHOOSER):
            continue
        if any(c.getRole() == pyatspi.ROLE_PUSH_BUTTON for c in descendants(win)):
            return win
    return None


def check_controls(win, what):
    """Every control the keyboard can reach has a role and a name."""
    count = 0
    for acc in descendants(win):
        states = acc.getState()
        if not (states.contains(pyatspi.STATE_FOCUSABLE) and showing(acc)):
            continue
        count += 1
        role = acc.getRole()
        if role in NO_ROLE:
            faults.append("%s: a focusable %s '%s' has no role" % (what, acc.getRoleName(), acc.name))
        if not (acc.name or "").strip():
            faults.append("%s: a focusable %s has no name" % (what, acc.getRoleName()))
    if count == 0:
        faults.append("%s: no focusable control at all" % what)
    print("%s: %d focusable controls read" % (what, count), flush=True)


def focused_name(win):
    # Only a control that takes focus counts (a group around it may report the focus too).
    focused = [a for a in descendants(win) if a.getState().contains(pyatspi.STATE_FOCUSED)
               and a.getState().contains(pyatspi.STATE_FOCUSABLE) and showing(a)]
    controls = [a for a in focused if a.getRole() != pyatspi.ROLE_LIST_ITEM]
    if controls:
        return controls[0].name
    # A list's current item is marked focused, also while the focus is elsewhere; with no
    # other control focused, the list is what has the focus.
    if focused and focused[0].parent is not None:
        return focused[0].parent.name
    return None


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)


def expect_focus(title, name, after):
    def probe():
        win = window(title)
        return win is not None and focused_name(win) == name
    try:
        wait("focus on '%s' in '%s' after %s" % (name, title, after), 10, probe)
    except SystemExit:
        win = window(title)
        focused = [(a.getRoleName(), a.name) for a in descendants(win) if a.getState().contains(pyatspi.STATE_FOCUSED)] if win else None
        print("focused now:", focused, flush=True)
        raise


def text_of(acc):
    text = acc.queryText()
    return text.getText(0, text.characterCount)


# 1. The install dialog: named controls, the path field labelled by its label, focus on "Installera".
dialog = wait("install dialog on AT-SPI", 60, lambda: window(INSTALL_DIALOG))
check_controls(dialog, "install dialog")
fields = [a for a in descendants(dialog) if a.getRole() == pyatspi.ROLE_TEXT and a.name == PATH_LABEL]
if len(fields) != 1:
    sys.exit("FAIL: %d path fields in the install dialog" % len(fields))
# Read-only text: it only shows the folder ("..." chooses it). Qt still adds "editable" to every
# line edit; "read only" is what a screen reader says of it.
if not fields[0].getState().contains(pyatspi.STATE_READ_ONLY):
    faults.append("the path field is not read-only text: %s" % [pyatspi.stateToString(s) for s in fields[0].getState().getStates()])
labels = [r.getTarget(i) for r in fields[0].getRelationSet()
          if r.getRelationType() == pyatspi.RELATION_LABELLED_BY for i in range(r.getNTargets())]
if [(l.getRole(), l.name) for l in labels] != [(pyatspi.ROLE_LABEL, PATH_LABEL)]:
    faults.append("the path field is labelled by %s, not by its label" % [(l.getRoleName(), l.name) for l in labels])
expect_focus(INSTALL_DIALOG, "Installera", "the dialog opened")

# 2. Tab follows the layout: from the buttons on to the top and down again.
for name in ["Avbryt", "Beskrivning", PATH_LABEL, "Välj katalog", "Installera"]:
    key("Tab")
    expect_focus(INSTALL_DIALOG, name, "Tab")
    if name == PATH_LABEL:
        # Typing into the path field changes nothing; its text can still be selected.
        shown = text_of(fields[0])
        key("End", "slash", "a", "n", "n", "a", "n", "BackSpace", "BackSpace", "ctrl+v", "Home", "Delete")
        subprocess.run(["xdotool", "type", "--delay", "20", "/tmp/annan/Klossbana"], check=True)
        key("ctrl+a")
        # Keys arrive in order: once Ctrl+A has selected, every key before it has been handled.
        def selected():
            text = fields[0].queryText()
            return text.getNSelections() == 1 and tuple(text.getSelection(0)) == (0, text.characterCount)
        wait("Ctrl+A selecting the path field's text", 10, selected)
        if text_of(fields[0]) != shown:
            faults.append("typing changed the path field to %s" % text_of(fields[0]))
key("shift+Tab")
expect_focus(INSTALL_DIALOG, "Välj katalog", "Shift+Tab")

# 3. The chooser with Space, left with Esc: nothing changes.
path_before = text_of(fields[0])
key("space")
chooser = wait("directory chooser", 20, lambda: window(CHOOSER))
check_controls(chooser, "directory chooser")
expect_focus(CHOOSER, "OK", "the chooser opened")
key("Escape")
wait("chooser closed by Esc", 10, lambda: window(CHOOSER) is None)
expect_focus(INSTALL_DIALOG, "Välj katalog", "Esc in the chooser")
if text_of(fields[0]) != path_before:
    faults.append("Esc in the chooser changed the path to %s" % text_of(fields[0]))

# 4. Again, and one folder up with keys: Tab to the folder list, Home, Enter; Tab on to OK, Space.
key("space")
chooser = wait("directory chooser again", 20, lambda: window(CHOOSER))
expect_focus(CHOOSER, "OK", "the chooser opened again")
key("Tab")
expect_focus(CHOOSER, "Avbryt", "Tab")
key("Tab")
drive = wait("drive box", 10, lambda: [a for a in descendants(window(CHOOSER)) if a.getRole() == pyatspi.ROLE_COMBO_BOX])[0]
expect_focus(CHOOSER, drive.name, "Tab")
key("Tab")
expect_focus(CHOOSER, "Kataloger", "Tab")
key("Home", "Return")
wait("the chooser's label showing %s" % install_parent, 10, lambda: any(
    a.getRole() == pyatspi.ROLE_LABEL and a.name == install_parent for a in descendants(window(CHOOSER))))

# A folder named in Latin-1 (the script made "sp\xe5r" here) is listed as code page 1252 reads it
# and can be entered with keys: its first letters, Enter; ".." (Home, Enter) leads back.
def folder_names():
    lists = [a for a in descendants(window(CHOOSER)) if a.getRole() == pyatspi.ROLE_LIST and a.name == "Kataloger"]
    return [lists[0].getChildAtIndex(i).name for i in range(lists[0].childCount)] if lists else []
wait("the Latin-1 folder in the chooser's list", 10, lambda: "spår" in folder_names())
subprocess.run(["xdotool", "type", "--delay", "50", "spå"], check=True)
key("Return")
latin = install_parent.rstrip("/") + "/spår"
wait("the chooser's label showing %s" % latin, 10, lambda: any(
    a.getRole() == pyatspi.ROLE_LABEL and a.name == latin for a in descendants(window(CHOOSER))))
key("Home", "Return")
wait("the chooser's label showing %s again" % install_parent, 10, lambda: any(
    a.getRole() == pyatspi.ROLE_LABEL and a.name == install_parent for a in descendants(window(CHOOSER))))
key("Tab")
expect_focus(CHOOSER, "Obs", "Tab")
key("Tab")
expect_focus(CHOOSER, "OK", "Tab")
key("space")
wait("chooser closed by OK", 10, lambda: window(CHOOSER) is None)
want = install_parent.rstrip("/") + "/Klossbana"
wait("path field showing %s" % want, 10, lambda: text_of(fields[0]) == want)

# 5. "Installera" with Space; the closing message, named too, answered with Enter.
expect_focus(INSTALL_DIALOG, "Välj katalog", "OK in the chooser")
key("Tab")
expect_focus(INSTALL_DIALOG, "Installera", "Tab")
key("space")
box = wait("closing message", 60, message_box)
check_controls(box, "closing message")
texts = [a.name for a in descendants(box) if a.getRole() == pyatspi.ROLE_LABEL and showing(a)]
if not any(t.startswith("Programmet blev installerat") for t in texts):
    faults.append("the closing message reads %s" % texts)
wait("focus on OK in the closing message", 10, lambda: focused_name(message_box()) == "OK")
key("Return")

if faults:
    sys.exit("FAIL:\n  " + "\n  ".join(faults))
print("PASS: every control speaks, Tab follows the layout, keys alone install", flush=True)
