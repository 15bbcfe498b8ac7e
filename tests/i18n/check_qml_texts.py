#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails when a text meant for people in the app's QML is a bare string literal rather than one
that goes through qsTr, which lupdate reads and a translation replaces.

A text is the value of a property that people see or hear (text, placeholderText, title, the
accessible name and description, tool tips, the app's own text properties such as a field's
hint or a button's busy text), whether bound (`text: ...`) or assigned in a handler
(`label.text = ...`). Every literal with a letter in such an expression has to be qsTr's first
argument; literals without letters (punctuation, "") are not words to translate.

With --catalogue, it also fails when lupdate's catalogue of the build misses a QML file that
has texts: the catalogue is where translators find them.

Usage: check_qml_texts.py [--catalogue TS_FILE] QML_ROOT...   (every *.qml below each root)
"""
import argparse
import pathlib
import re
import sys
import xml.etree.ElementTree as ElementTree

# The properties whose values people read, in Qt Quick's controls and in the app's own ones.
TEXT_PROPERTIES = (
    "text", "placeholderText", "title", "label", "Accessible.name", "Accessible.description",
    "ToolTip.text", "hint", "idleText", "busyText", "trailingName", "says", "nameFilters",
    "message", "displayText", "model",
)
_names = "|".join(re.escape(n) for n in sorted(TEXT_PROPERTIES, key=len, reverse=True))
# `name: value` (a binding, also `readonly property string name: value`, also after `{` or `;`
# on one line) or `x.name = value`.
BINDING = re.compile(r"(?:^|[{;])\s*(?:(?:readonly\s+)?property\s+\w+\s+)?(?P<name>" + _names + r")\s*:(?!:)\s*(?P<rest>.*)$")
ASSIGNMENT = re.compile(r"(?:^|[\s.{(;])(?P<name>" + _names + r")\s*=(?![=>])\s*(?P<rest>.*)$")
_literal = r"\"(?:[^\"\\]|\\.)*\"|'(?:[^'\\]|\\.)*'"
LITERAL = re.compile(_literal)
# qsTr's first argument, which may be literals joined with + (lupdate joins them too).
WRAPPED = re.compile(r"\b(?:qsTr|QT_TR_NOOP)\s*\(\s*(?:(?:" + _literal + r")\s*\+\s*)*$")
CONTINUES = re.compile(r"^\s*(?:\?|:|\+|\|\||&&)")
ENDS_OPEN = re.compile(r"(?:\?|:|\+|\|\||&&|\(|\[|,)\s*$")


def strip_comment(line):
    """The line without a trailing // comment (a // inside a string literal stays)."""
    out, quote, i = [], None, 0
    while i < len(line):
        c = line[i]
        if quote:
            out.append(c)
            if c == "\\" and i + 1 < len(line):
                out.append(line[i + 1])
                i += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            quote = c
            out.append(c)
        elif line.startswith("//", i):
            break
        else:
            out.append(c)
        i += 1
    return "".join(out).rstrip()


def depth(text):
    """How many more brackets the text opens than it closes, outside string literals."""
    text = LITERAL.sub("", text)
    return sum(text.count(o) for o in "([") - sum(text.count(c) for c in ")]")


def bare_literals(expression):
    """The literals with a letter in an expression that are not qsTr's first argument."""
    found = []
    for m in LITERAL.finditer(expression):
        if not re.search(r"[A-Za-z]", m.group(0)[1:-1]):
            continue
        if not WRAPPED.search(expression[: m.start()]):
            found.append(m.group(0))
    return found


def check_text(source):
    """(line number, property, literal) for every bare literal in one QML file's text."""
    lines = [strip_comment(line) for line in source.splitlines()]
    problems = []
    for i, line in enumerate(lines):
        m = BINDING.search(line) or ASSIGNMENT.search(line)
        if not m:
            continue
        expression, j = m.group("rest"), i
        # An expression goes on while its brackets are open, its line ends on an operator or
        # the next line starts with one (a ternary laid out over lines).
        while j + 1 < len(lines) and (depth(expression) > 0 or ENDS_OPEN.search(expression)
                                      or CONTINUES.match(lines[j + 1])):
            j += 1
            expression += "\n" + lines[j]
        for literal in bare_literals(expression):
            problems.append((i + 1, m.group("name"), literal))
    return problems


# What the checker must catch and what it must leave alone: if it stops telling them apart,
# the check of the real files means nothing.
SELF_TEST = [
    ('text: "Save"', 1),
    ('text: qsTr("Save")', 0),
    ('Accessible.name: "Menu"', 1),
    ('ToolTip.text: qsTr("Menu")', 0),
    ('placeholderText: flag ? qsTr("A") : "B"', 1),
    ('text: flag ? qsTr("A")\n      : "B"', 1),
    ('text: flag\n      ? qsTr("A")\n      : qsTr("B")', 0),
    ('text: qsTr("%1 of %2").arg(a).arg(b)', 0),
    ('text: n + " entries"', 1),
    ('text: qsTr("A long "\n           + "sentence %1.").arg(n)', 0),
    ('text: qsTr("A") + "B"', 1),
    ('label.text = "Copied"', 1),
    ('label.text = qsTr("Copied. %1 s.").arg(left)', 0),
    ('readonly property string says: on ? "Show" : "Hide"', 2),
    ('model: [qsTr("All"), "Weak"]', 1),
    ('nameFilters: ["CSV (*.csv)",\n              qsTr("All files (*)")]', 1),
    ('text: ""', 0),
    ('text: " • "', 0),
    ('objectName: "saveButton"', 0),
    ('source: "qrc:/Quillbox/icons/menu.svg"', 0),
    ('if (a.text == "x") {}', 0),
    ('onEdited: text => form.setText("note", text)', 0),
    ('text: qsTr("A") // "not this"', 0),
    ('Label { text: "OR"; font.pixelSize: 16 }', 1),
]


def self_test():
    failures = []
    for source, expected in SELF_TEST:
        got = len(check_text(source))
        if got != expected:
            failures.append(f"checker: {source!r} gives {got} bare texts, expected {expected}")
    return failures


def missing_from_catalogue(catalogue, files):
    """The QML files with qsTr texts whose context (the file's name) the catalogue lacks."""
    contexts = {c.findtext("name") for c in ElementTree.parse(catalogue).getroot().iter("context")}
    return [p for p in files if "qsTr(" in p.read_text(encoding="utf-8") and p.stem not in contexts]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--catalogue")
    parser.add_argument("roots", nargs="+")
    args = parser.parse_args()
    failures = self_test()
    files = sorted(p for root in args.roots for p in pathlib.Path(root).rglob("*.qml"))
    if not files:
        failures.append(f"no QML files under {' '.join(args.roots)}")
    for path in files:
        for line, name, literal in check_text(path.read_text(encoding="utf-8")):
            failures.append(f"{path}:{line}: {name} is {literal}, not qsTr({literal})")
    if args.catalogue and not pathlib.Path(args.catalogue).is_file():
        failures.append(f"{args.catalogue}: no catalogue; building the app makes it")
    elif args.catalogue:
        for path in missing_from_catalogue(args.catalogue, files):
            failures.append(f"{args.catalogue}: no texts of {path} (lupdate did not read it)")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
