# SPDX-License-Identifier: GPL-3.0-or-later
"""In-process figures: quillbox-bench-core (Google Benchmark), the floors measured in the same run."""

import json
import os
import subprocess
import sys

from .common import log


def run_core(build, out_dir, only, large):
    out = os.path.join(out_dir, "core.json")
    log("in-process benchmarks (a few minutes)...")
    subprocess.run([os.path.join(build, "bench", "quillbox-bench-core"),
                    f"--benchmark_out={out}", "--benchmark_out_format=json",
                    "--benchmark_format=console"] + ([f"--benchmark_filter={only}"] if only else []),
                   check=True, stdout=sys.stderr, env=dict(os.environ, QUILLBOX_BENCH_LARGE=str(large)))
    with open(out) as f:
        data = json.load(f)
    results = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue  # of repeated benchmarks, the median stands for the run
        name = b["name"].replace("/iterations:5", "").replace("/min_time:1.000", "").replace("/repeats:3", "").replace("_median", "")
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        results[name] = b["real_time"] * scale
    return results
