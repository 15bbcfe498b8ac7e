#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails when a committed translation is not complete and sound against the build's catalogue.

The catalogue (lupdate's English one of the build, every text the sources say) is the measure:
- every text in it has a finished translation (not missing, not marked unfinished, not empty);
- each translation holds the same placeholders as its text (%1, %2..., %n, %L1), each as often,
  so that `arg` fills in every value and none shows as "%2";
- a text with a count (numerus) has as many forms as the language has plural forms, each
  with the text's placeholders;
- a translation starts and ends with the same white space as its text: the texts that are
  joined into a sentence, and the CLI's lines, keep their spaces and line ends.
Texts the translation holds that the sources no longer say are listed, and do not fail.

Usage: check_translation.py --catalogue BUILD/translations/quillbox_en.ts TS_FILE...
(to bring a translation up to date: cmake --build BUILD --target quillbox_translations_lupdate)
"""
import argparse
import collections
import re
import sys
import xml.etree.ElementTree as ElementTree

PLACEHOLDER = re.compile(r"%L?(?:n|[1-9][0-9]?)")
# How many plural forms each language has (Qt's numerus rules); a language not here cannot be
# checked, which is a failure of its own.
PLURAL_FORMS = {"de": 2, "en": 2, "fr": 2, "es": 2, "it": 2, "nl": 2, "pl": 3, "ru": 3, "cs": 3, "ja": 1}


def placeholders(text):
    return collections.Counter(PLACEHOLDER.findall(text))


def edges(text):
    """The white space a text starts and ends with."""
    return re.match(r"\s*", text).group(0), re.search(r"\s*$", text).group(0)


def messages(root):
    """{(context, source, comment): message element} of a parsed .ts file."""
    found = {}
    for context in root.iter("context"):
        name = context.findtext("name") or ""
        for message in context.iter("message"):
            key = (name, message.findtext("source") or "", message.findtext("comment") or "")
            found[key] = message
    return found


def describe(key):
    context, source, comment = key
    return f"{context}: {source!r}" + (f" ({comment})" if comment else "")


def problems_of(key, message, forms_needed):
    """What is wrong with one message's translation, as sentences."""
    source = key[1]
    translation = message.find("translation")
    if translation is None:
        return ["has no translation"]
    kind = translation.get("type", "")
    if kind in ("unfinished", "vanished", "obsolete"):
        return [f"is {kind}"]
    if message.get("numerus") == "yes":
        forms = [form.text or "" for form in translation.findall("numerusform")]
        if len(forms) != forms_needed:
            return [f"has {len(forms)} plural forms, the language has {forms_needed}"]
    else:
        forms = [translation.text or ""]
    found = []
    for form in forms:
        if not form.strip():
            found.append("has an empty translation")
            continue
        if placeholders(form) != placeholders(source):
            found.append(f"{form!r} has the placeholders {sorted(placeholders(form).elements())}, "
                         f"the text {sorted(placeholders(source).elements())}")
        if edges(form) != edges(source):
            found.append(f"{form!r} does not start and end with the white space of the text")
    return found


def check(catalogue_root, translation_root):
    """(failures, stale texts) of a translation against the catalogue."""
    language = (translation_root.get("language") or "").replace("-", "_").split("_")[0]
    if language not in PLURAL_FORMS:
        return [f"no plural rule is known for the language {language!r}"], []
    wanted = messages(catalogue_root)
    have = messages(translation_root)
    failures = []
    for key, source_message in wanted.items():
        message = have.get(key)
        if message is None:
            failures.append(f"{describe(key)} is not in the translation")
            continue
        if (message.get("numerus") == "yes") != (source_message.get("numerus") == "yes"):
            failures.append(f"{describe(key)} differs from the text in having a count")
            continue
        failures += [f"{describe(key)} {problem}" for problem in problems_of(key, message, PLURAL_FORMS[language])]
    stale = [describe(key) for key in have if key not in wanted]
    return failures, stale


def ts(body, language="de_DE"):
    return ElementTree.fromstring(f'<TS version="2.1" language="{language}">{body}</TS>')


def message(source, translation, kind=None, numerus=False):
    attribute = f' type="{kind}"' if kind else ""
    if numerus:
        forms = "".join(f"<numerusform>{form}</numerusform>" for form in translation)
        return f'<message numerus="yes"><source>{source}</source><translation{attribute}>{forms}</translation></message>'
    return f"<message><source>{source}</source><translation{attribute}>{translation}</translation></message>"


def context(*body):
    return "<context><name>Page</name>" + "".join(body) + "</context>"


# What the checker must catch and what it must leave alone: if it stops telling them apart, the
# check of the real files means nothing. (catalogue message, translation message, failures)
SELF_TEST = [
    (message("Save", ""), message("Save", "Speichern"), 0),
    (message("Save", ""), message("Save", "Speichern", "unfinished"), 1),
    (message("Save", ""), message("Save", "Speichern", "vanished"), 1),
    (message("Save", ""), message("Save", ""), 1),
    (message("Save", ""), message("Close", "Schließen"), 1),
    (message("%1 of %2", ""), message("%1 of %2", "%1 von %2"), 0),
    (message("%1 of %2", ""), message("%1 of %2", "%2 von %1"), 0),
    (message("%1 of %2", ""), message("%1 of %2", "%1 von %1"), 1),
    (message("Copied in %1 s.", ""), message("Copied in %1 s.", "Kopiert in % 1 s."), 1),
    (message("%L1 entries", ""), message("%L1 entries", "%1 Einträge"), 1),
    (message(" and is not in the export\n", ""), message(" and is not in the export\n", " und fehlt\n"), 0),
    (message(" and is not in the export\n", ""), message(" and is not in the export\n", "und fehlt"), 1),
    (message("%n entries", [""], numerus=True), message("%n entries", ["%n Eintrag", "%n Einträge"], numerus=True), 0),
    (message("%n entries", [""], numerus=True), message("%n entries", ["%n Einträge"], numerus=True), 1),
    (message("%n entries", [""], numerus=True), message("%n entries", ["ein Eintrag", "%n Einträge"], numerus=True), 1),
    (message("%n entries", [""], numerus=True), message("%n entries", "%n Einträge"), 1),
]


def self_test():
    failures = []
    for wanted, have, expected in SELF_TEST:
        got, _ = check(ts(context(wanted)), ts(context(have)))
        if len(got) != expected:
            failures.append(f"checker: {have!r} against {wanted!r} gives {got}, expected {expected} failures")
    unknown, _ = check(ts(context(message("Save", ""))), ts(context(message("Save", "Sauver")), "xx"))
    if not unknown:
        failures.append("checker: a language without a known plural rule passes")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--catalogue", required=True)
    parser.add_argument("translations", nargs="+")
    args = parser.parse_args()
    failures = self_test()
    try:
        catalogue = ElementTree.parse(args.catalogue).getroot()
    except (OSError, ElementTree.ParseError) as error:
        print(f"{args.catalogue}: {error}; building the app makes it")
        return 1
    if not messages(catalogue):
        failures.append(f"{args.catalogue}: holds no texts")
    for path in args.translations:
        try:
            translation = ElementTree.parse(path).getroot()
        except (OSError, ElementTree.ParseError) as error:
            failures.append(f"{path}: {error}")
            continue
        found, stale = check(catalogue, translation)
        failures += [f"{path}: {failure}" for failure in found]
        for text in stale:
            print(f"{path}: {text} is no longer in the sources (lupdate drops it)")
    for failure in failures:
        print(failure)
    if failures:
        print("(cmake --build BUILD --target quillbox_translations_lupdate brings in new texts)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
