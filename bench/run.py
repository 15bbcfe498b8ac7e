#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs every Quillbox benchmark in one go and prints one table of ratios.

In-process figures come from quillbox-bench-core (Google Benchmark). The floors (OpenSSL
primitives, a plain memory scan) are measured in that same run. The peer is KeePassXC, on a
vault of the same entries: whole commands of keepassxc-cli against quillbox-cli, its search
inside one open session, and its window beside the app's. Needs an X display for the window
figures (scripts/bench starts one).

The Firebase backend runs on the emulators: quillbox-cli list beside the emulator's own answer
to the same query, and the vault state's load of a large vault with its peak memory.

Each runner is a module of suite/, and suite/report.py prints the table.

Usage: bench/run.py --build BUILD_DIR [--entries N] [--runs N] [--large N] [--skip-gui]
       [--skip-peer] [--skip-firebase]
"""

import argparse
import os
import shutil
import sys
import tempfile

from suite.common import STANDARD
from suite.core import run_core
from suite.firebase import run_firebase
from suite.gui import run_gui
from suite.icons import run_icons
from suite.imports import run_import, run_large_imports
from suite.peer import make_vaults, run_peer
from suite.report import report
from suite.scene import run_scene


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--entries", type=int, default=100000,
                        help="entries of the large vault (the command-line and start-up figures use 10,000)")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--skip-gui", action="store_true")
    parser.add_argument("--skip-peer", action="store_true")
    parser.add_argument("--skip-firebase", action="store_true")
    parser.add_argument("--large", type=int, default=50000, help="entries of the large Firebase vault")
    parser.add_argument("--only", help="run only the in-process benchmarks matching this regex")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="quillbox-bench-")
    os.chmod(work, 0o700)
    try:
        core = run_core(args.build, work, args.only, args.entries)
        icons = run_icons(args.build)
        imports = run_large_imports(args.build, work)
        peer = gui = firebase = scene = None
        data = None
        if not args.skip_peer or not args.skip_gui:
            data, kdbx = make_vaults(args.build, work, STANDARD)
        if not args.skip_peer:
            peer = run_peer(args.build, data, kdbx, args.runs)
            peer["import"] = run_import(args.build, work, max(3, args.runs // 2))
        if not args.skip_gui:
            gui = run_gui(args.build, work, data, kdbx, max(3, args.runs // 2))
            scene = run_scene(args.build, work, args.entries, 3)
        if not args.skip_firebase:
            firebase = run_firebase(args.build, work, data, max(3, args.runs // 2), STANDARD, args.large)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    skipped = [what for what, skip in (("peer", args.skip_peer), ("windows", args.skip_gui),
                                       ("firebase", args.skip_firebase)) if skip]
    report(core, icons, imports, peer, gui, scene, firebase, args.entries, skipped)
    return 0


if __name__ == "__main__":
    sys.exit(main())
