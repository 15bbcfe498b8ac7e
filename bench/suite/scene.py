# SPDX-License-Identifier: GPL-3.0-or-later
"""The vault screen in the real window: memory, scrolling frames and event loop stalls."""

import os
import shutil
import statistics
import subprocess

from .common import log


def make_vault(build, work, name, entries):
    data = os.path.join(work, name)
    xml = os.path.join(work, name + ".xml")
    subprocess.run([os.path.join(build, "bench", "quillbox-bench-vault"), data, xml, str(entries)],
                   check=True, stdout=subprocess.DEVNULL)
    os.remove(xml)
    return data


def scene_run(build, data):
    """The vault screen in the real window (quillbox-bench-scene): its figures as a dict."""
    copy = data + "-scene"
    shutil.copytree(data, copy)  # the run adds and edits entries
    try:
        out = subprocess.run([os.path.join(build, "bench", "quillbox-bench-scene"), copy], check=True,
                             text=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.split()
    finally:
        shutil.rmtree(copy, ignore_errors=True)
    return {key: float(value) for key, value in zip(out[::2], out[1::2])}


def run_scene(build, work, entries, runs):
    """The vault screen of `entries` entries and of an empty vault (the memory's start), `runs`
    times each; per figure the median of the runs, and the worst of the worst-case figures."""
    log(f"the vault screen with {entries:,} entries: loads, saves, scrolling, memory...")
    empty = make_vault(build, work, "scene-empty", 0)
    full = make_vault(build, work, "scene-large", entries)
    empties = [scene_run(build, empty) for _ in range(runs)]
    fulls = [scene_run(build, full) for _ in range(runs)]
    figures = {key: statistics.median(r[key] for r in fulls) for key in fulls[0]}
    for key in fulls[0]:
        if key.endswith("_max_ms") or key.endswith("_over"):
            figures[key] = max(r[key] for r in fulls)
    figures["empty_rss_mb"] = statistics.median(r["rss_mb"] for r in empties)
    shutil.rmtree(empty, ignore_errors=True)
    shutil.rmtree(full, ignore_errors=True)
    return figures
