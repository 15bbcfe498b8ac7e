#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""scripts/check-rules on small samples: each bad sample is caught for its own rule, and only
for it (samples/NAME.cpp breaks the rule NAME with dashes), and the sound sample is clean."""

import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
checker = os.path.join(here, "..", "..", "scripts", "check-rules")
samples = os.path.join(here, "samples")
failures = []
for name in sorted(os.listdir(samples)):
    path = os.path.join(samples, name)
    run = subprocess.run([sys.executable, checker, path], capture_output=True, text=True)
    rules = sorted({line.split(": ")[1] for line in run.stdout.splitlines() if ": " in line})
    expected = [] if name == "sound.cpp" else [os.path.splitext(name)[0].replace("_", "-")]
    if rules != expected or run.returncode != (1 if expected else 0):
        failures.append(f"{name}: expected {expected or 'no finding'}, got {rules} (exit {run.returncode})\n"
                        + run.stdout)
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
