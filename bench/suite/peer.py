# SPDX-License-Identifier: GPL-3.0-or-later
"""The peer: whole commands of keepassxc-cli against quillbox-cli on a vault of the same
entries, and its search inside one open session."""

import os
import pty
import select
import shutil
import subprocess
import time

from .common import BENCH_PASSPHRASE, KEEPASS_PASSWORD, SEARCH_QUERY, log, median_time


def make_vaults(build, work, entries):
    data = os.path.join(work, "quillbox-data")
    xml = os.path.join(work, "vault.xml")
    kdbx = os.path.join(work, "vault.kdbx")
    log(f"writing a vault of {entries} entries for both tools...")
    subprocess.run([os.path.join(build, "bench", "quillbox-bench-vault"), data, xml, str(entries)],
                   check=True)
    # 100 ms is the least decryption time keepassxc-cli lets a database have.
    subprocess.run(["keepassxc-cli", "import", "-q", "-p", "-t", "100", xml, kdbx],
                   input=f"{KEEPASS_PASSWORD}\n{KEEPASS_PASSWORD}\n", text=True, check=True,
                   stdout=subprocess.DEVNULL)
    os.remove(xml)  # clear passwords of the fixture: not left lying around
    return data, kdbx


def session_search_time(kdbx, query, rounds=20):
    """Seconds per search inside one open keepassxc-cli session (its interactive shell)."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp("keepassxc-cli", ["keepassxc-cli", "open", "-q", kdbx])
    buffer = b""

    def read_until(token, timeout=60):
        nonlocal buffer
        end = time.time() + timeout
        while token not in buffer:
            ready, _, _ = select.select([fd], [], [], max(0, end - time.time()))
            if not ready:
                raise RuntimeError("keepassxc-cli open did not answer")
            buffer += os.read(fd, 1 << 16)
        at = buffer.index(token) + len(token)
        out, buffer = buffer[:at], buffer[at:]
        return out

    try:
        time.sleep(0.1)
        os.write(fd, KEEPASS_PASSWORD.encode() + b"\n")
        read_until(b"> ")
        os.write(fd, b"search " + query.encode() + b"\n")  # warm-up
        read_until(b"> ")
        start = time.perf_counter()
        for _ in range(rounds):
            os.write(fd, b"search " + query.encode() + b"\n")
            read_until(b"> ")
        return (time.perf_counter() - start) / rounds
    finally:
        os.write(fd, b"exit\n")
        os.waitpid(pid, 0)
        os.close(fd)


def run_peer(build, data, kdbx, runs):
    cli = os.path.join(build, "src", "cli", "quillbox-cli")
    pw = KEEPASS_PASSWORD + "\n"
    log("command-line tools, side by side...")
    figures = {
        "list": (median_time([cli, "--data-dir", data, "list"], runs),
                 median_time(["keepassxc-cli", "ls", "-q", "-R", "-f", kdbx], runs, pw)),
        "search": (median_time([cli, "--data-dir", data, "search", SEARCH_QUERY], runs),
                   median_time(["keepassxc-cli", "search", "-q", kdbx, SEARCH_QUERY], runs, pw)),
    }
    figures["session"] = session_search_time(kdbx, SEARCH_QUERY)
    # A command that prints the profile alone, beside the tool doing nothing but start.
    figures["whoami"] = (median_time([cli, "--data-dir", data, "whoami"], runs),
                         median_time([cli, "--version"], runs))
    # The same vault protected with a passphrase (default Argon2id): turning it on, then every
    # list a full unlock (the passphrase's key derived) and load.
    protected = data + "-protected"
    shutil.copytree(data, protected)
    start = time.perf_counter()
    subprocess.run([cli, "--data-dir", protected, "vault", "protect"], input=BENCH_PASSPHRASE + "\n",
                   text=True, check=True, stdout=subprocess.DEVNULL)
    figures["protect"] = time.perf_counter() - start
    figures["unlock"] = median_time([cli, "--data-dir", protected, "list"], runs, BENCH_PASSPHRASE + "\n")
    shutil.rmtree(protected)
    return figures
