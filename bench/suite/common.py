# SPDX-License-Identifier: GPL-3.0-or-later
"""What the runners share: the fixtures' names and secrets, timing a whole command, and
the made-up vaults and accounts they start from."""

import statistics
import subprocess
import sys
import time

KEEPASS_PASSWORD = "bench database password"  # a fixture's, never a real secret
SEARCH_QUERY = "initech1"
STANDARD = 10000  # entries of the vault the command-line, start-up and Firebase figures use
BENCH_PASSPHRASE = "bench vault passphrase"  # a fixture's, never a real secret


def log(message):
    print(message, file=sys.stderr, flush=True)


def median_time(command, runs, stdin_text=None, env=None):
    """Median wall time of a whole command, in seconds, over `runs` runs after one warm-up."""
    times = []
    for i in range(runs + 1):
        start = time.perf_counter()
        done = subprocess.run(command, input=stdin_text, env=env, text=True,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
        if done.returncode != 0:
            raise RuntimeError(f"{command[0]} failed: {done.stderr.strip()}")
        if i > 0:
            times.append(elapsed)
    return statistics.median(times)


def write_chrome_csv(path, entries):
    """A browser's export of `entries` made-up logins (fixtures, never real secrets)."""
    with open(path, "w", newline="") as f:
        f.write("name,url,username,password,note\r\n")
        for i in range(entries):
            f.write(f"Site {i},https://site{i}.example/login,user{i}@example.com,import-pw-{i:06d},\"note, {i}\"\r\n")


def signed_up_cli(cli, data, env=None, email="bench@example.com"):
    subprocess.run([cli, "--data-dir", data, "signup", "--email", email, "--username", "bench"],
                   input="bench account password\n", text=True, check=True, env=env,
                   stdout=subprocess.DEVNULL)
