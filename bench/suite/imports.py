# SPDX-License-Identifier: GPL-3.0-or-later
"""Importing: a browser's CSV beside the peer's import, and large files with the peak memory
they take."""

import os
import shutil
import statistics
import subprocess
import time

from .common import KEEPASS_PASSWORD, log, signed_up_cli, write_chrome_csv


def run_import(build, work, runs, entries=1000):
    """quillbox-cli import of a browser's CSV into a fresh embedded vault (icons skipped: no
    network), beside keepassxc-cli importing the same entries as KeePass XML into a new database."""
    cli = os.path.join(build, "src", "cli", "quillbox-cli")
    csv = os.path.join(work, "import.csv")
    write_chrome_csv(csv, entries)
    log(f"importing {entries} entries, with both tools...")
    times = []
    xml = os.path.join(work, "import.xml")
    for i in range(runs):
        data = os.path.join(work, f"import-data-{i}")
        signed_up_cli(cli, data)
        start = time.perf_counter()
        done = subprocess.run([cli, "--data-dir", data, "import", csv, "--no-icons"], text=True,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        times.append(time.perf_counter() - start)
        if done.returncode != 0 or f"Imported {entries} entries" not in done.stdout:
            raise RuntimeError(f"the import failed: {done.stdout} {done.stderr}")
        if i == 0:
            subprocess.run([cli, "--data-dir", data, "export", xml, "--format", "keepass-xml"], check=True,
                           stderr=subprocess.DEVNULL)
        shutil.rmtree(data)
    peer = []
    for i in range(runs):
        kdbx = os.path.join(work, f"import-{i}.kdbx")
        start = time.perf_counter()
        subprocess.run(["keepassxc-cli", "import", "-q", "-p", "-t", "100", xml, kdbx],
                       input=f"{KEEPASS_PASSWORD}\n{KEEPASS_PASSWORD}\n", text=True, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        peer.append(time.perf_counter() - start)
        os.remove(kdbx)
    os.remove(xml)
    os.remove(csv)
    return entries, statistics.median(times), statistics.median(peer)


def write_full_csv(path, entries, size):
    """`entries` made-up logins whose passwords and notes fill the file to about `size` bytes."""
    per = size // entries
    with open(path, "w", newline="") as f:
        f.write("name,url,username,password,note\n")
        for i in range(entries):
            head = f"Site {i},https://site{i}.example/login,user{i},"
            rest = max(2, per - len(head) - 2)
            f.write(head + "p" * (rest // 3) + "," + "n" * (rest - rest // 3) + "\n")


def write_tiny_rows(path, size):
    """A file of tiny rows under a header the importer takes: millions of them, a hostile file."""
    header, row = b"name,url,username,password\n", b"a,b,c,d\n"
    with open(path, "wb") as f:
        f.write(header + row * ((size - len(header)) // len(row)))


def run_large_imports(build, work):
    """quillbox-cli import of large files into fresh embedded vaults: the process's peak resident
    memory (its own maximum, from wait4) beside the file's size, and the time it takes."""
    cli = os.path.join(build, "src", "cli", "quillbox-cli")
    most = 64 * 1024 * 1024 - 4096  # just under the largest file an import reads
    files = [("50,000 entries", "real.csv", lambda path: write_chrome_csv(path, 50000), "Imported 50000"),
             ("100,000 entries filling 64 MiB", "full.csv", lambda path: write_full_csv(path, 100000, most),
              "Imported 100000"),
             ("64 MiB of tiny rows (refused)", "tiny.csv", lambda path: write_tiny_rows(path, most),
              "more than 100,000 entries")]
    results = []
    for what, name, write, expect in files:
        path = os.path.join(work, name)
        write(path)
        data = os.path.join(work, "large-import-data")
        signed_up_cli(cli, data)
        log(f"importing {what}...")
        said = os.path.join(work, "large-import.out")
        with open(said, "w") as output:
            start = time.perf_counter()
            child = subprocess.Popen([cli, "--data-dir", data, "import", path, "--no-icons"],
                                     stdout=output, stderr=output)
            _, status, usage = os.wait4(child.pid, 0)  # the child's own peak, not the largest so far
            seconds = time.perf_counter() - start
            child.returncode = os.waitstatus_to_exitcode(status)
        with open(said) as output:
            text = output.read()
        if expect not in text:
            raise RuntimeError(f"the import of {what} went wrong: {text}")
        results.append((what, os.path.getsize(path) / 2**20, seconds, usage.ru_maxrss / 1024))
        shutil.rmtree(data)
        os.remove(path)
    return results
