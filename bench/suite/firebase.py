# SPDX-License-Identifier: GPL-3.0-or-later
"""The Firebase backend, on the emulators."""

import json
import os
import subprocess
import sys
import time
import urllib.request

from .common import log, median_time, signed_up_cli, write_chrome_csv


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
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))  # bench/suite/ in it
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
