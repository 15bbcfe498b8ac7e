#!/usr/bin/env python3
"""Known answers for the stored password format, made without Quillbox's code: Python pads
and derives, the openssl command encrypts. Run it to rewrite password_vectors.json."""
import base64
import hashlib
import json
import subprocess
from pathlib import Path


def find_carry_uid():
    # A uid whose initial counter block ends in ff ff, so the first increment carries.
    n = 0
    while True:
        uid = f"carry-{n}"
        d = hashlib.sha256(uid.encode()).digest()
        if d[14] == 0xFF and d[15] == 0xFF:
            return uid
        n += 1


def stored(uid, password):
    d = hashlib.sha256(uid.encode("utf-8")).digest()
    p = password.encode("utf-8")
    n = 16 - len(p) % 16
    padded = p + bytes([n]) * n
    c = subprocess.run(
        ["openssl", "enc", "-aes-256-ctr", "-nopad", "-K", d.hex(), "-iv", d[:16].hex()],
        input=padded, capture_output=True, check=True).stdout
    return base64.b64encode(c).decode("ascii")


uids = ["q7XyUeV3bNTc1mZkP0aLr8sWd2Hj", "u2", find_carry_uid()]
passwords = ["a", "fifteen chars!!", "sixteen chars!!!", "x" * 31, "thirty-two characters, exactly!!",
             "forty-seven characters of password, give or tak", "Pässwörd-€-密码-🔑"]
vectors = [{"uid": u, "password": p, "stored": stored(u, p)} for u in uids for p in passwords]
out = Path(__file__).with_name("password_vectors.json")
out.write_text(json.dumps(vectors, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")
print(f"{len(vectors)} vectors, carry uid {uids[-1]}")
