# SPDX-License-Identifier: GPL-3.0-or-later
"""The windows: the app's start-up and memory beside the peer's window."""

import os
import select
import shutil
import statistics
import subprocess
import tempfile
import time

from .common import KEEPASS_PASSWORD, log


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
