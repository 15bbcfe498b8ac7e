#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader reads of Quillbox, read the way a screen reader reads it.

Starts the real app on the AT-SPI bus of a private D-Bus session and walks its accessibility
tree with libatspi (through pyatspi, the library screen readers on Linux are built on): the
login screen, the reset dialog and the reset code's, sign-up, the vault and its list, the entry form as it adds, shows
and edits an entry, the entry menu, the delete confirmation, the drawer and the protection dialog's
recovery code. Every screen fails on
an actionable item without a name, on an item of unknown role, and on a password field that is
not presented as one or that hands its text out, in its text or in an event, before the user
shows it. The messages a sighted user sees appear are
checked to be announced. The app is driven as a screen reader user drives it: by AT-SPI actions
("Press", "SetFocus") and by the keyboard.

With --language de the app runs on a German locale (LANG=de_DE.UTF-8), every name looked for is
its German translation (from translations/quillbox_de.ts), and every screen also fails on a name
that is still one of the English texts the translation changes.

Usage (on an X display and a private session bus: scripts/with-display scripts/with-keyring):
    atspi_screens.py --app BUILD/src/quillbox --cli BUILD/src/cli/quillbox-cli --scheme light|dark
                     [--language en|de]
Exits 77 (skipped) when the AT-SPI bus cannot start here, and says why.
"""

import argparse
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, "/usr/lib/python3/dist-packages")  # Debian's pyatspi, whatever python runs
import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402

SKIP = 77
PASSWORD = "long enough"
NEW_PASSWORD = "a fresh one 42"
# The vault's entries, by their rows' names, and their passwords.
ENTRIES = {"ada, bank.example": "pw-one", "ada2, news.example": "pw-two"}

# What a user acts on. Everything else (labels, panels, images) only needs a name if it says
# something, which a blank one cannot.
EDITABLE = {"text", "password text", "entry"}
ONLY_FOCUS = {"SetFocus"}


TRANSLATIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "translations")
translated = {}  # English text, or (context, English text): its translation in the app's language
english_only = set()  # the English texts the translation changes, which must not show


def load_translation(language):
    """Reads the texts of the language's committed translation (none for English)."""
    if language == "en":
        return
    root = ElementTree.parse(os.path.join(TRANSLATIONS, f"quillbox_{language}.ts")).getroot()
    found = {}
    for context in root.iter("context"):
        for message in context.iter("message"):
            source, translation = message.findtext("source"), message.find("translation")
            forms = translation.findall("numerusform")
            text = forms[-1].text if forms else translation.text
            translated[(context.findtext("name"), source)] = text
            found.setdefault(source, set()).add(text)
    for source, translations in found.items():
        if len(translations) == 1:
            translated[source] = next(iter(translations))
    english_only.update(source for source, texts in found.items() if texts != {source})
    english_only.difference_update(*found.values())  # a word both languages have


def T(text, context=None):
    """What the app says for one of its English texts (of a context, where the translation of
    the text differs by context), in the language it runs in."""
    if not translated:
        return text
    key = (context, text) if context else text
    if key not in translated:
        raise AssertionError(f"{key!r} has no single translation")
    return translated[key]


class Failures(list):
    def check(self, ok, what):
        if not ok:
            self.append(what)
            print("FAIL:", what, flush=True)
        return ok


failures = Failures()
announced = []  # (role, name) of everything that appeared
renamed = []  # every name an item took
leaked = []  # events that carried a typed password while its field hid it
typed_shown = [False]  # whether the user has a typed password shown
entry_events = []  # (event, password) of the events that carried an entry's password


def on_event(event):
    try:
        if event.type.startswith("object:state-changed:showing") and event.detail1 == 1:
            announced.append((event.source.getRoleName(), event.source.name))
        if event.type.startswith("object:property-change:accessible-name"):
            renamed.append(event.source.name)
        for text in (str(event.any_data), event.source.name or ""):
            if (PASSWORD in text or NEW_PASSWORD in text) and not typed_shown[0]:
                leaked.append(event.type)
            entry_events.extend((event.type, p) for p in ENTRIES.values() if p in text)
    except Exception:  # the object went before its event was read
        pass


def pump(seconds):
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(0.02)


def wait_for(condition, what, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        pump(0.1)
        try:
            found = condition()
        except Exception:  # the tree changed under the look-up
            found = None
        if found:
            return found
    raise AssertionError("timed out waiting for " + what)


class App:
    def __init__(self, accessible):
        self.root = accessible

    def walk(self, node=None, depth=0):
        node = node or self.root
        if depth == 0:
            node.clear_cache()  # the client's cache trails a screen's change
        yield node, depth
        for child in node:
            if child is not None and child.getState().contains(pyatspi.STATE_SHOWING):
                yield from self.walk(child, depth + 1)

    def find(self, role, name=None):
        for node, _ in self.walk():
            if node.getRoleName() == role and (name is None or node.name == name):
                return node
        return None

    def wait(self, role, name=None, seconds=10):
        return wait_for(lambda: self.find(role, name), f"{role} {name!r}", seconds)

    def gone(self, role, name=None):
        wait_for(lambda: self.find(role, name) is None, f"{role} {name!r} to go")

    def tree(self):
        lines = []
        for node, depth in self.walk():
            extra = []
            if node.getRoleName() in EDITABLE and node.getState().contains(pyatspi.STATE_FOCUSED):
                extra.append("focused")
            if node.getState().contains(pyatspi.STATE_SELECTED):
                extra.append("selected")
            description = f" ({node.description})" if node.description else ""
            flags = f" [{', '.join(extra)}]" if extra else ""
            lines.append(f"{'  ' * depth}{node.getRoleName()}: {node.name!r}{description}{flags}")
        return "\n".join(lines)


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def do(node, name="Press"):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == name:
            action.doAction(i)
            pump(0.3)
            return
    raise AssertionError(f"{node.getRoleName()} {node.name!r} has no {name} action")


def keys(*names):
    subprocess.run(["xdotool", "search", "--name", "^Quillbox$", "windowfocus", "--sync"], check=True)
    subprocess.run(["xdotool", "key", "--delay", "40", *names], check=True)
    pump(0.4)


def type_into(node, text):
    do(node, "SetFocus")
    subprocess.run(["xdotool", "search", "--name", "^Quillbox$", "windowfocus", "--sync"], check=True)
    subprocess.run(["xdotool", "type", "--delay", "10", text], check=True)
    pump(0.3)


def audit(app, screen, password_fields=None, must_have=()):
    """Every actionable item named, no unknown role, password fields presented and masked."""
    tree = app.tree()
    print(f"== {screen}\n{tree}", flush=True)
    passwords = 0
    names = set()
    for node, _ in app.walk():
        role, name = node.getRoleName(), (node.name or "").strip()
        names.add(name)
        where = f"{screen}: {role}"
        failures.check(role != "unknown", f"{where} {name!r} has an unknown role")
        actionable = role in EDITABLE or any(a not in ONLY_FOCUS for a in actions(node))
        failures.check(not actionable or name, f"{where} without a name")
        if role == "password text":
            passwords += 1
            text = node.queryText()
            shown = text.getText(0, -1)
            failures.check(all(p not in shown for p in [PASSWORD, NEW_PASSWORD, *ENTRIES.values()]),
                           f"{where} {name!r} hands out its text")
    if password_fields is not None:
        failures.check(passwords == password_fields,
                       f"{screen}: {passwords} password fields, expected {password_fields}")
    for name in must_have:
        failures.check(name in names, f"{screen}: nothing named {name!r}")
    for name in sorted(names & english_only):
        failures.check(False, f"{screen}: {name!r} is not translated")


def expect_announced(text, seconds=5, prefix=False):
    def seen():
        return any(role == "notification" and (name == text or prefix and (name or "").startswith(text))
                   for role, name in announced)
    try:
        wait_for(seen, f"the announcement {text!r}", seconds)
    except AssertionError as e:
        failures.append(f"{e} (announced: {announced[-8:]})")
        print("FAIL:", failures[-1], flush=True)


def run(app, data_dir):
    # The login screen.
    app.wait("page tab", T("Login"))
    audit(app, "login", password_fields=1,
          must_have=[T("Email"), T("Password"), T("Login"), T("Forgot Password?"), T("Register"), T("Sign in with Google")])
    login = app.find("push button", T("Login"))
    do(login)  # empty fields: their messages appear, and are announced
    expect_announced(T("Please enter an email"))
    expect_announced(T("Please enter password"))

    # The reset dialog.
    do(app.find("push button", T("Forgot Password?")))
    app.wait("dialog", T("Reset Password!"))
    audit(app, "reset dialog", must_have=[T("Cancel"), T("Confirm"), T("Enter username/email", "LoginPage")])
    do(app.find("push button", T("Confirm")))
    expect_announced(T("Please enter email"))
    type_into(app.find("text", T("Enter username/email", "LoginPage")), "ada@example.com")
    do(app.find("push button", T("Confirm")))
    app.gone("dialog", T("Reset Password!"))

    # The mail is in the data folder: the screen says so, and takes the code from it.
    app.wait("push button", T("Enter reset code"))
    expect_announced(T("No mail is sent from here: the message, with its code, is in %1").split("%1")[0],
                     prefix=True)  # then the data folder's path
    audit(app, "login, reset mail written", password_fields=1, must_have=[T("Enter reset code"), T("Open folder")])
    do(app.find("push button", T("Enter reset code")))
    app.wait("dialog", T("Choose a new password"))
    audit(app, "reset code dialog", password_fields=3,  # the login form's, behind it, and its two
          must_have=[T("Code from the mail"), T("New password"), T("Repeat the new password"), T("Cancel"), T("Confirm")])
    do(app.find("push button", T("Confirm")))
    expect_announced(T("Please enter the code from the mail"))
    do(app.find("push button", T("Cancel")))
    app.gone("dialog", T("Choose a new password"))

    # Sign-up, and back.
    do(app.find("push button", T("Register")))
    app.wait("page tab", T("Sign Up"))
    audit(app, "sign-up", password_fields=1, must_have=[T("Username"), T("Email"), T("Password"), T("Sign Up"), T("Login")])
    do(app.find("push button", T("Sign Up")))
    expect_announced(T("Please enter an username"))
    do(app.find("push button", T("Login")))
    app.wait("page tab", T("Login"))

    # A refused login, by the keyboard: nothing shows, the outcome is heard, and the password is
    # selected for retyping.
    type_into(app.find("text", T("Email")), "ada@example.com")
    type_into(app.find("password text", T("Password")), "not it")
    announced.clear()
    keys("Return")
    expect_announced(T("Failed to login"), seconds=10)
    password = app.find("password text", T("Password"))
    failures.check(password.getState().contains(pyatspi.STATE_FOCUSED),
                   "login: a refused password does not have the focus")
    selection = password.queryText()
    failures.check(selection.getNSelections() == 1 and tuple(selection.getSelection(0)) == (0, len("not it")),
                   f"login: a refused password is not selected for retyping ({selection.getNSelections()})")

    # Signing in by the keyboard.
    type_into(app.find("password text", T("Password")), PASSWORD)
    password = app.find("password text", T("Password"))
    text = password.queryText()
    failures.check(text.getText(0, -1) == "\u2022" * len(PASSWORD), "login: the password field does not read as bullets")
    word = text.getTextAtOffset(2, pyatspi.TEXT_BOUNDARY_WORD_START)
    failures.check("long" not in str(word), "login: the password field hands out its words")
    typed_shown[0] = True  # its text may go out now, and only now
    do(app.find("push button", T("Show password")))
    failures.check(app.find("text", T("Password")) is not None, "login: a shown password is not a text field")
    do(app.find("push button", T("Hide password")))
    pump(0.3)
    typed_shown[0] = False
    do(app.find("push button", T("Login")))

    # The vault; the button said it was busy on the way.
    app.wait("page tab", T("Passwords"), seconds=20)
    failures.check(T("Logging in...") in renamed, f"login: the busy button was not named by its busy text ({renamed[-6:]})")
    rows = app.wait("list", T("Passwords"))
    wait_for(lambda: app.find("list item", "ada, bank.example"), "the rows")
    audit(app, "vault", must_have=[T("Menu"), T("Search"), T("Add password"), "ada, bank.example", "ada2, news.example"])
    failures.check(rows.description == T("%1 entries").replace("%1", "2"), f"vault: the list says {rows.description!r}, not its count")
    shown = [c for c in rows if c.getState().contains(pyatspi.STATE_SHOWING)]
    failures.check(len(shown) == 2 and all(c.getRoleName() == "list item" for c in shown),
                   "vault: the list holds other than its rows")

    # A search tells how many entries it found, and that it found none.
    def search_says(text):
        return lambda: (app.find("text", T("Search")).description or "") == text
    type_into(app.find("text", T("Search")), "bank")
    wait_for(search_says(T("1 match")), "the search's count")
    type_into(app.find("text", T("Search")), "zzz")
    wait_for(search_says(T("No matches")), "the search's no-matches line")
    keys("Escape")  # clears it
    wait_for(search_says(""), "the cleared search")

    # The selected row is announced: the keyboard moves into the list and selects the first.
    do(app.find("text", T("Search")), "SetFocus")
    keys("Down")
    first = wait_for(lambda: next((r for r in rows if r.getState().contains(pyatspi.STATE_SELECTED)), None),
                     "a selected row")
    failures.check(first.name == "ada, bank.example", f"vault: {first.name!r} selected first")
    failures.check(first.getState().contains(pyatspi.STATE_FOCUSED), "vault: the selected row has no focus")

    # The entry menu, from the keyboard, and the delete confirmation.
    keys("shift+F10")
    app.wait("menu item", T("View"))
    audit(app, "entry menu", must_have=[T("View"), T("Delete", "EntryMenu")])
    keys("Escape")
    app.gone("menu item", T("View"))
    keys("Delete")
    app.wait("dialog", T("Are you sure want to delete password?"))
    audit(app, "delete confirmation", must_have=[T("Cancel"), T("Confirm")])
    do(app.find("push button", T("Cancel")))
    app.gone("dialog", T("Are you sure want to delete password?"))

    # The entry form: shown, edited, added. The password shows hidden, and no event carries it
    # until its eye is pressed.
    entry_events.clear()
    do(app.find("list item", "ada, bank.example"))
    app.wait("dialog", T("Password"))
    audit(app, "entry form, shown", password_fields=1,
          must_have=[T("Show password"), T("Copy password"), T("Copy username"), T("Close"), T("Edit")])
    pump(0.5)
    failures.check(not entry_events, f"entry form: opening an entry sent its password in {entry_events}")
    do(app.find("push button", T("Show password")))
    shown = app.wait("text", T("Enter password"))
    failures.check(shown.queryText().getText(0, -1) == "pw-one", "entry form: a shown password does not read")
    try:
        wait_for(lambda: ("object:text-changed:insert", "pw-one") in entry_events, "the shown password's event")
    except AssertionError as e:
        failures.check(False, f"entry form: {e} ({entry_events})")
    do(app.find("push button", T("Hide password")))
    app.wait("password text", T("Enter password"))
    do(app.find("push button", T("Copy password")))
    expect_announced(T("Password copied. The clipboard clears in %1 s.").replace("%1", "30"))
    do(app.find("push button", T("Edit")))
    app.wait("dialog", T("Update Password"))
    audit(app, "entry form, editing", must_have=[T("Save"), T("Cancel")])

    # A save the store refuses is announced; the form stays as it was.
    database = sqlite3.connect(os.path.join(data_dir, "quillbox.sqlite3"))
    database.executescript("""
        CREATE TRIGGER refuse_updates BEFORE UPDATE ON documents BEGIN SELECT RAISE(ABORT, 'refused'); END;
        CREATE TRIGGER refuse_inserts BEFORE INSERT ON documents BEGIN SELECT RAISE(ABORT, 'refused'); END;
    """)
    database.commit()
    do(app.find("push button", T("Save")))
    expect_announced(T("The entry was not saved."), seconds=10)
    failures.check(app.find("dialog", T("Update Password")) is not None, "a failed save closed the form")
    database.executescript("DROP TRIGGER refuse_updates; DROP TRIGGER refuse_inserts;")
    database.commit()
    database.close()
    do(app.find("push button", T("Show password")))  # left shown as the form closes
    app.wait("text", T("Enter password"))
    do(app.find("push button", T("Cancel")))
    app.gone("dialog", T("Update Password"))

    # Another entry shows hidden again, and its password reaches no event.
    entry_events.clear()
    do(app.find("list item", "ada2, news.example"))
    app.wait("dialog", T("Password"))
    audit(app, "entry form, another entry", password_fields=1, must_have=[T("Show password")])
    pump(0.5)
    failures.check(not any(p == "pw-two" for _, p in entry_events),
                   f"entry form: opening another entry sent its password in {entry_events}")
    do(app.find("push button", T("Close")))  # a view has nothing to cancel
    app.gone("dialog", T("Password"))

    do(app.find("push button", T("Add password")))
    app.wait("dialog", T("Add New Password"))
    audit(app, "entry form, adding", must_have=[T("Generate a password"), T("Save"), T("Cancel")])
    do(app.find("push button", T("Cancel")))
    app.gone("dialog", T("Add New Password"))

    # The drawer.
    do(app.find("push button", T("Menu")))
    app.wait("push button", T("Logout"))
    audit(app, "drawer", must_have=[T("Logout"), T("Edit the length")])

    # Protection, by the keyboard: Enter submits the passphrases; under the recovery code,
    # Continue is disabled, and says why, until the box is ticked.
    do(app.find("list item", T("Protect with a passphrase…")))
    app.wait("dialog", T("Protect with a passphrase"))
    type_into(app.find("password text", T("Passphrase")), "a passphrase for the walk")
    type_into(app.find("password text", T("Repeat the passphrase")), "a passphrase for the walk")
    keys("Return")
    box = app.wait("check box", T("I have saved my recovery code"), seconds=30)
    audit(app, "recovery code", must_have=[T("Recovery code"), T("Continue")])

    def proceed():
        button = app.find("push button", T("Continue"))
        button.clear_cache()
        return button

    state = proceed().getState()
    failures.check(not state.contains(pyatspi.STATE_ENABLED) and not state.contains(pyatspi.STATE_SENSITIVE),
                   "recovery code: Continue reads as one to press before the box is ticked")
    failures.check(proceed().description == T('Tick "I have saved my recovery code" first'),
                   f"recovery code: Continue does not say why it is disabled ({proceed().description!r})")
    do(box)
    try:
        wait_for(lambda: proceed().getState().contains(pyatspi.STATE_ENABLED), "Continue enabled")
    except AssertionError as e:
        failures.check(False, f"recovery code: {e}")
    failures.check(not proceed().description, "recovery code: an enabled Continue still says why not")
    do(proceed())
    app.gone("dialog", T("Protect with a passphrase"))

    failures.check(not leaked, f"events carried a typed password: {sorted(set(leaked))}")


def start_bus():
    """The AT-SPI bus of this session, or None with the reason it cannot start."""
    launcher = "/usr/libexec/at-spi-bus-launcher"
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        return None, "no D-Bus session bus"
    if not os.path.exists(launcher):
        return None, f"{launcher} is missing"
    process = subprocess.Popen([launcher, "--launch-immediately"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    end = time.monotonic() + 10
    while time.monotonic() < end:
        probe = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                               capture_output=True, text=True)
        if probe.returncode == 0 and "unix:" in probe.stdout:
            return process, None
        if process.poll() is not None:
            return None, f"at-spi-bus-launcher exited with {process.returncode}"
        time.sleep(0.2)
    process.kill()
    return None, "the AT-SPI bus did not answer within 10 s"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--scheme", choices=["light", "dark"], default="light")
    parser.add_argument("--language", choices=["en", "de"], default="en")
    args = parser.parse_args()
    load_translation(args.language)

    bus, problem = start_bus()
    if bus is None:
        print(f"SKIP: the AT-SPI bus cannot start here ({problem}); nothing was checked")
        return SKIP

    data_dir = tempfile.mkdtemp(prefix="quillbox-atspi-")
    os.chmod(data_dir, 0o700)
    # A configuration of its own, whose sign-in server takes any free port.
    config_dir = os.path.join(data_dir, "config")
    os.makedirs(os.path.join(config_dir, "Quillbox"))
    with open(os.path.join(config_dir, "Quillbox", "settings.ini"), "w") as settings:
        settings.write("[signIn]\nport=0\n")
    env = dict(os.environ, QUILLBOX_DATA_DIR=data_dir, XDG_CONFIG_HOME=config_dir,
               QUILLBOX_COLOR_SCHEME=args.scheme,
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    # English unless asked: then the language comes from the locale, as on a German desktop.
    for name in ["QUILLBOX_LOCALE", "LANGUAGE", "LC_ALL", "LC_MESSAGES"]:
        env.pop(name, None)
    if args.language == "en":
        env["QUILLBOX_LOCALE"] = "en"
    else:
        env["LANG"] = {"de": "de_DE.UTF-8"}[args.language]
    app_process = None
    try:
        def cli(*words, secret=None):
            subprocess.run([args.cli, *words], env=env, check=True, input=(secret + "\n") if secret else None,
                           text=True, stdout=subprocess.DEVNULL)

        cli("signup", "--email", "ada@example.com", "--username", "ada", secret=PASSWORD)
        cli("add", "--site", "bank.example", "--username", "ada", secret="pw-one")
        cli("add", "--site", "news.example", "--username", "ada2", secret="pw-two")
        cli("logout")

        for kind in ["object:state-changed:showing", "object:text-changed", "object:property-change"]:
            pyatspi.Registry.registerEventListener(on_event, kind)
        log = open(os.path.join(data_dir, "app.log"), "w")
        app_process = subprocess.Popen([args.app], env=env, stdout=log, stderr=subprocess.STDOUT)

        def find_app():
            desktop = pyatspi.Registry.getDesktop(0)
            return next((a for a in desktop if a is not None and a.name == "Quillbox"), None)

        app = App(wait_for(find_app, "the app on the AT-SPI bus", seconds=30))
        run(app, data_dir)
    except AssertionError as e:
        failures.append(str(e))
        print("FAIL:", e)
        try:
            print(app.tree())
        except Exception:
            pass
    finally:
        if app_process:
            app_process.terminate()
            try:
                app_process.wait(10)
            except subprocess.TimeoutExpired:
                app_process.kill()
            if failures:
                print("-- the app's log:\n" + open(os.path.join(data_dir, "app.log")).read()[-3000:])
        bus.terminate()
        shutil.rmtree(data_dir, ignore_errors=True)

    if failures:
        print(f"{len(failures)} problems ({args.scheme} theme, {args.language})")
        return 1
    print(f"every screen reads well over AT-SPI ({args.scheme} theme, {args.language})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
