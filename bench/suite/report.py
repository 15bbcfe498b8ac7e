# SPDX-License-Identifier: GPL-3.0-or-later
"""The one table: every runner's figures beside their floor or peer, the goals met, and a
summary line last."""

import os

from .common import STANDARD, log


def fmt(seconds):
    if seconds != seconds:
        return "-"
    if seconds >= 1:
        return f"{seconds:.2f} s"
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.1f} ms"
    return f"{seconds * 1e6:.1f} us"


def report(core, icons, imports, peer, gui, scene, firebase, large, skipped):
    """Prints the table of the runners' figures (None for a runner not run, `skipped` naming
    them) on standard output; `large` is the large vault's entries."""
    rows = []  # (figure, quillbox, reference, ratio text, goal, met)
    goals = []

    class Missing(Exception):
        pass

    class Results(dict):
        def __missing__(self, key):
            raise Missing(key)

    core = Results(core)

    def row(figure, ours, reference="", ratio="", goal="", met=None):
        rows.append((figure, ours, reference, ratio, goal, "" if met is None else ("yes" if met else "NO")))
        if met is not None:
            goals.append(met)

    def loads():
        for n in (1000, 10000, large):
            load = core[f"BM_VaultLoad/{n}"]
            floor = n * core["BM_FloorCrypto"]  # the OpenSSL work the stored format needs
            goal, met = ("< 30 ms", load < 0.030) if n == 10000 else ("<= 2x floor", load <= 2 * floor) \
                if n == large else ("", None)
            row(f"vault load, {n:,} entries", fmt(load), f"{n:,} x OpenSSL {fmt(floor)}",
                f"{load / floor:.1f}x floor", goal, met)
        if "BM_VaultLoadWithDetails/10000" in core:
            detailed, plain = core["BM_VaultLoadWithDetails/10000"], core["BM_VaultLoad/10000"]
            row("vault load, 10,000, every entry with details", fmt(detailed), f"without {fmt(plain)}",
                f"{detailed / plain:.1f}x without")
        if "BM_VaultLoadQtParser/10000" in core:
            qt, fast = core["BM_VaultLoadQtParser/10000"], core["BM_VaultLoad/10000"]
            row("vault load, 10,000, Qt's JSON parser only", fmt(qt), f"flat-object reader {fmt(fast)}",
                f"reader saves {(1 - fast / qt) * 100:.0f}%")

    def keystrokes():
        for n in (1000, 10000, large):
            for q in (1, 3, 8):
                keystroke = core[f"BM_ListKeystroke/{n}/{q}"] / 2
                floor = core[f"BM_FloorScan/{n}/{q}"]
                goal, met = ("< 1 ms", keystroke < 0.001) if n == 10000 else ("< 3 ms", keystroke < 0.003) \
                    if n == large else ("", None)
                row(f"search keystroke, {n:,}, {q}-char query", fmt(keystroke), f"scan {fmt(floor)}",
                    f"{keystroke / floor:.1f}x floor", goal, met)
        for q in (1, 3, 8):
            row(f"filterPasswords, 10,000, {q}-char", fmt(core[f"BM_Filter/10000/{q}"]))

    def crypto():
        floor = core["BM_FloorCrypto"]
        decrypt = core["BM_Decrypt"]
        row("decrypt, per entry", fmt(decrypt), f"OpenSSL {fmt(floor)}", f"{decrypt / floor:.2f}x floor",
            "<= 3x floor", decrypt <= 3 * floor)
        row("encrypt, per entry", fmt(core["BM_Encrypt"]), f"OpenSSL {fmt(floor)}",
            f"{core['BM_Encrypt'] / floor:.2f}x floor")

    def protection():
        load, protected = core["BM_VaultLoad/10000"], core["BM_VaultLoadProtected/10000"]
        row("vault load, 10,000, protected, key derived", fmt(protected), f"unprotected {fmt(load)}",
            f"{protected / load:.1f}x unprotected", "<= 3x", protected <= 3 * load)
        row("Argon2id, default limits (3 passes, 64 MiB)", fmt(core["BM_DeriveVaultKey"]))

    def generator():
        row("generate a password of 16", fmt(core["BM_GeneratePassword/16"]))
        row("generate a password of 99", fmt(core["BM_GeneratePassword/99"]))

    def health():
        took = core["BM_PasswordHealth/10000/iterations:3"]
        row("password health (strength + reuse), 10,000, worker thread", fmt(took), "", "", "< 2 s", took < 2)

    for group in (loads, keystrokes, crypto, protection, generator, health):
        try:
            group()
        except Missing:
            pass  # not run (--only)

    if peer:
        ours, theirs = peer["list"]
        ours_list, theirs_list = ours, theirs
        row(f"cli list, {STANDARD:,}", fmt(ours), f"keepassxc-cli {fmt(theirs)}", f"peer {theirs / ours:.1f}x slower")
        ours, theirs = peer["search"]
        row(f"cli search, {STANDARD:,}", fmt(ours), f"keepassxc-cli {fmt(theirs)}",
            f"peer {theirs / ours:.1f}x slower", ">= 10x", theirs / ours >= 10)
        ours, start = peer["whoami"]
        row(f"cli whoami, {STANDARD:,}", fmt(ours), f"cli --version {fmt(start)}", f"{ours / start:.2f}x --version",
            "<= 1.5x", ours <= 1.5 * start)
        row(f"vault protect, {STANDARD:,}, embedded", fmt(peer["protect"]), "", "", "< 5 s", peer["protect"] < 5)
        row(f"unlock and list, {STANDARD:,} protected", fmt(peer["unlock"]), f"keepassxc-cli {fmt(theirs_list)}",
            f"unprotected list {fmt(ours_list)}", "< 1.5 s", peer["unlock"] < 1.5)
        count, ours, theirs = peer["import"]
        row(f"import {count:,} entries (Chrome CSV), embedded", fmt(ours), f"keepassxc-cli import {fmt(theirs)}",
            f"peer {theirs / ours:.1f}x slower", "< 5 s", ours < 5)
        if "BM_ListKeystroke/10000/8" in core:
            ours = core["BM_ListKeystroke/10000/8"] / 2
            row("search in an open session", fmt(ours), f"keepassxc-cli {fmt(peer['session'])}",
                f"peer {peer['session'] / ours:.0f}x slower")
    if gui:
        row("first frame, login screen", fmt(gui["login"]), f"first start {fmt(gui['login_first'])}",
            "no shader cache yet", "< 300 ms", gui["login"] < 0.3)
        row("window shown, empty start", fmt(gui["login_window"]), f"KeePassXC {fmt(gui['peer_start'])}",
            f"peer {gui['peer_start'] / gui['login_window']:.1f}x slower")
        row(f"first frame, home list of {STANDARD:,}", fmt(gui["home"]),
            f"KeePassXC open {fmt(gui['peer_open'])}", f"peer {gui['peer_open'] / gui['home']:.1f}x slower",
            "< 400 ms", gui["home"] < 0.4)
        row(f"peak memory, {STANDARD:,} shown", f"{gui['app_mb']:.0f} MB", f"KeePassXC {gui['peer_mb']:.0f} MB",
            f"peer {gui['peer_mb'] / gui['app_mb']:.1f}x more", "< 100 MB", gui["app_mb"] < 100)
        row(f"peak memory, {STANDARD:,}, software renderer", f"{gui['software_mb']:.0f} MB",
            f"KeePassXC {gui['peer_mb']:.0f} MB", f"peer {gui['peer_mb'] / gui['software_mb']:.1f}x more")
    if scene:
        n = int(scene["entries"])
        frame = 1000 / 60
        per_entry = (scene["rss_mb"] - scene["empty_rss_mb"]) * 1024 / n
        row(f"memory, {n:,} shown, per entry", f"{per_entry:.2f} KB",
            f"empty vault {scene['empty_rss_mb']:.0f} MB", f"{scene['rss_mb']:.0f} MB resident", "< 5 KB",
            per_entry < 5)
        for what, key in (("fling (170 px a frame)", "fling"), ("end to end in 600 jumps", "jump")):
            over = int(scene[f"{key}_over"])
            row(f"scroll {n:,}, {what}, frame p50/p99", f"{scene[f'{key}_p50_ms']:.1f}/{scene[f'{key}_p99_ms']:.1f} ms",
                f"worst {scene[f'{key}_max_ms']:.1f} ms", f"{over} of {int(scene[f'{key}_frames'])} over 16.7 ms",
                "none over", over == 0)
        row(f"event loop stall, first load of {n:,}", f"{scene['load_stall_ms']:.1f} ms", "", "with the screen's first frame")
        for what, key in (("vault screen opened again", "reload"), ("save of a new entry", "add"),
                          ("save of an edit", "edit")):
            worst = scene[f"{key}_stall_max_ms"]
            row(f"event loop stall, {n:,}, {what}", f"{scene[f'{key}_stall_ms']:.1f} ms", f"worst {worst:.1f} ms", "",
                "< 16.7 ms", worst < frame)

    count, before, peak = icons
    row(f"list icons, {count} answering 1 GiB each", f"peak {peak:.0f} MB", f"before {before:.0f} MB",
        f"{peak - before:+.0f} MB", "< 200 MB", peak < 200)

    # An import's peak beside its file: at most 8x for the largest files an import takes.
    for what, file_mb, seconds, peak_mb in imports:
        large_file = file_mb > 32
        row(f"import, {what}, peak memory", f"{peak_mb:.0f} MB", f"file {file_mb:.0f} MB, {fmt(seconds)}",
            f"{peak_mb / file_mb:.1f}x file", "<= 8x file" if large_file else "",
            peak_mb <= 8 * file_mb if large_file else None)

    if firebase:
        ours, floor, embedded = firebase["list"], firebase["floor"], firebase["embedded"]
        row(f"cli list, {STANDARD:,}, Firebase emulators", fmt(ours), f"emulator's answer {fmt(floor)}",
            f"{ours / floor:.2f}x floor", "<= 1.5x floor", ours <= 1.5 * floor)
        row(f"cli list, {STANDARD:,}, embedded", fmt(embedded), f"Firebase {fmt(ours)}",
            f"Firebase {ours / embedded:.1f}x slower")
        seconds, completed, why = firebase["import"]
        row(f"import {STANDARD:,} entries, Firebase emulators", fmt(seconds), "", "",
            "completes", completed)
        if not completed:
            log(f"the import into the emulators failed: {why}")
        seconds, count, peak, before = firebase["large"]
        row(f"vault load, {count:,} entries, Firebase emulators", fmt(seconds),
            f"peak {peak:.0f} MB ({peak - before:+.0f} MB)")

    header = ("figure", "Quillbox", "floor / peer", "ratio", "goal", "met")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    for r in [header] + rows:
        print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())
    print(f"summary: {sum(goals)} of {len(goals)} goals met on {os.cpu_count()} CPUs"
          + (f" (skipped: {', '.join(skipped)})" if skipped else ""))
