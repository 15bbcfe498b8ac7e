#!/usr/bin/env python3
"""Runs every Quillbox benchmark in one go and prints one table of ratios.

In-process figures come from quillbox-bench-core (Google Benchmark). The floors (OpenSSL
primitives, a plain memory scan) are measured in that same run. The peer is KeePassXC, on a
vault of the same entries: whole commands of keepassxc-cli against quillbox-cli, its search
inside one open session, and its window beside the app's. Needs an X display for the window
figures (scripts/bench starts one).

The Firebase backend runs on the emulators: quillbox-cli list beside the emulator's own answer
to the same query, and the vault state's load of a large vault with its peak memory.

Usage: bench/run.py --build BUILD_DIR [--entries N] [--runs N] [--large N] [--skip-gui]
       [--skip-peer] [--skip-firebase]
"""

import argparse
import json
import os
import pty
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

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


# ---------------------------------------------------------------------------------------------
# In-process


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


# ---------------------------------------------------------------------------------------------
# The peer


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


# ---------------------------------------------------------------------------------------------
# Importing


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


# ---------------------------------------------------------------------------------------------
# The Firebase backend, on the emulators

FIREBASE_DEPLOYMENT = {"apiKey": "fake-api-key", "appId": "1:1:web:1", "messagingSenderId": "1",
                       "projectId": "demo-quillbox", "authDomain": "local", "storageBucket": "bucket"}
EMULATOR_HOSTS = {"FIREBASE_AUTH_EMULATOR_HOST": "127.0.0.1:9099", "FIRESTORE_EMULATOR_HOST": "127.0.0.1:8080"}


def emulators_answer():
    try:
        with urllib.request.urlopen("http://127.0.0.1:8080/", timeout=2) as reply:
            return reply.read().strip() == b"Ok"
    except OSError:
        return False


def run_firebase(build, work, embedded_data, runs, entries, large):
    """quillbox-cli list from the emulators beside the emulator's own answer to the same query
    (fetched whole with curl) and the same command on the embedded store; then the vault
    state's load of a large vault from the emulators, with its peak memory."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    state = os.path.join(work, "emulators")
    started = not emulators_answer()
    if not started:
        log("the emulators already run: using them (a long-running emulator answers more slowly)")
    else:
        log("starting the Firebase emulators...")
        subprocess.run([os.path.join(root, "scripts", "emulators"), "start", state], check=True,
                       stdout=sys.stderr)
    deployment = os.path.join(work, "deployment.json")
    with open(deployment, "w") as f:
        json.dump(FIREBASE_DEPLOYMENT, f)
    env = dict(os.environ, QUILLBOX_DEPLOYMENT=deployment, **EMULATOR_HOSTS)
    tool = os.path.join(build, "bench", "quillbox-bench-vault")
    cli = os.path.join(build, "src", "cli", "quillbox-cli")
    data = os.path.join(work, "firebase-data")
    figures = {}
    try:
        log(f"writing a vault of {entries} entries to the emulators...")
        uid = subprocess.run([tool, "--firebase", data, str(entries)], env=env, check=True, text=True,
                             stdout=subprocess.PIPE).stdout.strip()
        query = json.dumps({"structuredQuery": {
            "from": [{"collectionId": "Passwords"}],
            "where": {"fieldFilter": {"field": {"fieldPath": "uid"}, "op": "EQUAL",
                                      "value": {"stringValue": uid}}}}})
        floor = ["curl", "-sf", "-o", "/dev/null", "-H", "Authorization: Bearer owner",
                 "-H", "Content-Type: application/json", "--data-binary", query,
                 "http://127.0.0.1:8080/v1/projects/demo-quillbox/databases/(default)/documents:runQuery"]
        log("quillbox-cli list from the emulators, and the emulator's own answer...")
        figures["floor"] = median_time(floor, runs)
        figures["list"] = median_time([cli, "--data-dir", data, "list"], runs, env=env)
        if embedded_data is None:
            embedded_data = os.path.join(work, "embedded-data")
            subprocess.run([tool, embedded_data, os.path.join(work, "unused.xml"), str(entries)], check=True)
            os.remove(os.path.join(work, "unused.xml"))
        figures["embedded"] = median_time([cli, "--data-dir", embedded_data, "list"], runs)

        # An import of 10,000 entries into a fresh account on the emulators, from start to end.
        imported = os.path.join(work, "firebase-import")
        signed_up_cli(cli, imported, env, email=f"import-{os.getpid()}@example.com")
        csv = os.path.join(work, "firebase-import.csv")
        write_chrome_csv(csv, entries)
        log(f"importing {entries} entries into the emulators...")
        start = time.perf_counter()
        done = subprocess.run([cli, "--data-dir", imported, "import", csv, "--no-icons"], env=env, text=True,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        figures["import"] = (time.perf_counter() - start, done.returncode == 0
                             and f"Imported {entries} entries" in done.stdout, done.stderr.strip())
        os.remove(csv)

        log(f"writing a vault of {large} entries to the emulators, and loading it...")
        subprocess.run([tool, "--firebase", data, str(large)], env=env, check=True, stdout=subprocess.DEVNULL)
        out = subprocess.run([tool, "--load", data], env=env, check=True, text=True,
                             stdout=subprocess.PIPE).stdout.split()
        figures["large"] = (float(out[0]), int(out[1]), float(out[2]), float(out[3]))
    finally:
        if started:
            subprocess.run([os.path.join(root, "scripts", "emulators"), "stop", state], stdout=sys.stderr)
    return figures


# ---------------------------------------------------------------------------------------------
# The windows


def run_icons(build, entries=200):
    """The home list's icons from a server that answers each with 1 GiB: peak memory."""
    tool = os.path.join(build, "bench", "quillbox-bench-icons")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([tool, str(entries)], env=env, check=True, text=True, capture_output=True).stdout.split()
    values = dict(zip(out[::2], out[1::2]))
    return entries, float(values["peak_before_mb"]), float(values["peak_mb"])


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


def visible_window(name):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return found.returncode == 0


def peak_rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def stop(process):
    process.terminate()
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def app_run(build, data_dir, home, frame_mark, window_title, extra_env=None):
    """Starts the app; returns (seconds to the marked frame, seconds to a visible window, peak MB)."""
    env = dict(os.environ, QUILLBOX_DATA_DIR=data_dir, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               QUILLBOX_DEPLOYMENT="", QT_LOGGING_RULES="quillbox.frames.info=true", **(extra_env or {}))
    start = time.perf_counter()
    app = subprocess.Popen([os.path.join(build, "src", "quillbox")], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    frame = window = None
    try:
        pending = b""
        deadline = start + 60
        while frame is None or window is None:
            if time.perf_counter() > deadline or app.poll() is not None:
                raise RuntimeError(f"the app did not show {frame_mark} (exit {app.poll()}): "
                                   + pending.decode(errors="replace")[-500:])
            if select.select([app.stderr], [], [], 0)[0]:
                pending += os.read(app.stderr.fileno(), 1 << 16)
            if frame is None and frame_mark.encode() in pending:
                frame = time.perf_counter() - start
            if window is None and visible_window(window_title):
                window = time.perf_counter() - start
            time.sleep(0.005)
        time.sleep(1.0)  # settled
        return frame, window, peak_rss_mb(app.pid)
    finally:
        stop(app)


def keepassxc_run(kdbx, home, unlocked):
    """Starts KeePassXC; returns (seconds to its window, peak MB). Unlocked: the database opened
    with the password from standard input, timed until its window names the open database."""
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"), XDG_CACHE_HOME=os.path.join(home, ".cache"))
    command = ["keepassxc"] + (["--pw-stdin", kdbx] if unlocked else [])
    title = "^bench - KeePassXC" if unlocked else "KeePassXC"  # the database is named "bench"
    start = time.perf_counter()
    peer = subprocess.Popen(command, env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, text=True)
    try:
        if unlocked:
            peer.stdin.write(KEEPASS_PASSWORD + "\n")
        peer.stdin.close()
        deadline = start + 60
        while not visible_window(title):
            if time.perf_counter() > deadline or peer.poll() is not None:
                raise RuntimeError("KeePassXC did not show its window")
            time.sleep(0.005)
        shown = time.perf_counter() - start
        time.sleep(1.0)
        return shown, peak_rss_mb(peer.pid)
    finally:
        stop(peer)


def run_gui(build, work, data, kdbx, runs):
    log("windows, side by side...")
    login, login_first, login_window, home_frame, home_window, app_mb, software_mb = [], [], [], [], [], [], []
    peer_start, peer_open, peer_mb = [], [], []
    for i in range(runs):
        home = tempfile.mkdtemp(dir=work)
        fresh = tempfile.mkdtemp(dir=work)
        # The first start in a home has no shader caches yet (the OpenGL driver's and Qt's):
        # measured apart, then every start as a returning user makes it.
        frame, _, _ = app_run(build, fresh, home, "frame: login", "^Quillbox$")
        login_first.append(frame)
        frame, window, _ = app_run(build, fresh, home, "frame: login", "^Quillbox$")
        login.append(frame)
        login_window.append(window)
        frame, window, mb = app_run(build, data, home, "frame: home list", "^Quillbox$")
        home_frame.append(frame)
        home_window.append(window)
        app_mb.append(mb)
        # Without a GPU the default OpenGL renderer is Mesa's llvmpipe, which maps LLVM itself;
        # Qt Quick's own software renderer is the other choice on such a machine.
        _, _, mb = app_run(build, data, home, "frame: home list", "^Quillbox$", {"QT_QUICK_BACKEND": "software"})
        software_mb.append(mb)
        shown, _ = keepassxc_run(kdbx, home, unlocked=False)
        peer_start.append(shown)
        shown, mb = keepassxc_run(kdbx, home, unlocked=True)
        peer_open.append(shown)
        peer_mb.append(mb)
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(fresh, ignore_errors=True)
    m = statistics.median
    return {"login": m(login), "login_first": m(login_first), "login_window": m(login_window), "home": m(home_frame),
            "home_window": m(home_window), "app_mb": max(app_mb), "software_mb": max(software_mb),
            "peer_start": m(peer_start), "peer_open": m(peer_open), "peer_mb": max(peer_mb)}


# ---------------------------------------------------------------------------------------------
# The table


def fmt(seconds):
    if seconds != seconds:
        return "-"
    if seconds >= 1:
        return f"{seconds:.2f} s"
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.1f} ms"
    return f"{seconds * 1e6:.1f} us"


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

    large = args.entries

    def loads():
        for n in (1000, 10000, large):
            load = core[f"BM_VaultLoad/{n}"]
            floor = n * core["BM_FloorCrypto"]  # the OpenSSL work the stored format needs
            goal, met = ("< 30 ms", load < 0.030) if n == 10000 else ("<= 2x floor", load <= 2 * floor) \
                if n == large else ("", None)
            row(f"vault load, {n:,} entries", fmt(load), f"{n:,} x OpenSSL {fmt(floor)}",
                f"{load / floor:.1f}x floor", goal, met)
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
    skipped = [what for what, skip in (("peer", args.skip_peer), ("windows", args.skip_gui),
                                       ("firebase", args.skip_firebase)) if skip]
    print(f"summary: {sum(goals)} of {len(goals)} goals met on {os.cpu_count()} CPUs"
          + (f" (skipped: {', '.join(skipped)})" if skipped else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
