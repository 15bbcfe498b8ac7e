# SPDX-License-Identifier: GPL-3.0-or-later
"""The home list's icons when every one answers with 1 GiB: the peak memory."""

import os
import subprocess


def run_icons(build, entries=200):
    """The home list's icons from a server that answers each with 1 GiB: peak memory."""
    tool = os.path.join(build, "bench", "quillbox-bench-icons")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([tool, str(entries)], env=env, check=True, text=True, capture_output=True).stdout.split()
    values = dict(zip(out[::2], out[1::2]))
    return entries, float(values["peak_before_mb"]), float(values["peak_mb"])
