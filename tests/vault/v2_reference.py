#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""An independent reader and writer of protected vaults (stored format version 2), written from
the format's description alone with PyNaCl, to check the C++ code against.

  v2_reference.py make OUT.json   writes a profile, entries and their details sealed under a
                                  new vault key, with the passphrase, the recovery code and the
                                  clear fields
  v2_reference.py read IN.json    reads such a file (made by anyone) with its passphrase, and
                                  prints {"entries": [...], "details": [...]} in clear as JSON;
                                  with the recovery code too

The profile's "vault_migration" is null when no change of protection is under way, else the
change ("protect" or "unprotect") sealed under the vault key with the additional data
"quillbox vault migration v2 " + uid (vaults protected before marks were sealed hold the plain
word). Outside a "protect" change every text field of an entry is sealed, and a reader refuses
an entry with one that is not.

An entry's details ("PasswordDetails", one document per entry that has any, under the entry's id,
with its "id" and "uid") seal every text ("otp", "tags", "fields", "history", "urls", lists as
JSON inside the text) with the additional data "quillbox details v2 " + uid + " " + id + " " +
key; "created" and "modified" stay clear integers (milliseconds since the epoch). Details whose
"id" or "uid" is not their entry's are refused, and details of no entry are ignored.
"""
import base64
import json
import os
import sys

import nacl.bindings as sodium
import nacl.pwhash.argon2id as argon2id

FIELDS = ("site", "username", "password", "faviconUrl", "note")
DETAIL_TEXTS = ("otp", "tags", "fields", "history", "urls")


def b64(data):
    return base64.b64encode(data).decode()


def seal(key, plain, aad):
    nonce = os.urandom(24)
    return b64(nonce + sodium.crypto_aead_xchacha20poly1305_ietf_encrypt(plain, aad, nonce, key))


def unseal(key, sealed, aad):
    raw = base64.b64decode(sealed, validate=True)
    return sodium.crypto_aead_xchacha20poly1305_ietf_decrypt(raw[24:], aad, raw[:24], key)


def field_aad(uid, entry_id, key):
    return ("quillbox entry v2 " + uid + " " + entry_id + " " + key).encode()


def details_aad(uid, entry_id, key):
    return ("quillbox details v2 " + uid + " " + entry_id + " " + key).encode()


def sealed_texts(vault_key, document, keys, aad):
    sealed = dict(document)
    for key in keys:
        if document[key] is not None:
            sealed[key] = "qv2:" + seal(vault_key, document[key].encode(), aad(document["uid"], document["id"], key))
    return sealed


def recovery_text(code):
    text = base64.b32encode(code).decode().rstrip("=")
    return "-".join(text[i:i + 4] for i in range(0, len(text), 4))


def recovery_bytes(text):
    cleaned = "".join(c for c in text if c not in " -\t").upper()
    return base64.b32decode(cleaned + "=" * (-len(cleaned) % 8))


def passphrase_key(profile, passphrase):
    return argon2id.kdf(32, passphrase.encode(), base64.b64decode(profile["vault_salt"]),
                        opslimit=profile["vault_ops"], memlimit=profile["vault_mem"])


def make(path):
    uid = "uid-Reference-0001"
    passphrase = "correct horse battery staple, ünïcode"
    vault_key = os.urandom(32)
    code = os.urandom(32)
    profile = {"uid": uid, "username": "ada", "email": "ada@example.com", "pwd_len": 16,
               "vault_version": 2, "vault_salt": b64(os.urandom(16)), "vault_ops": 3,
               "vault_mem": 67108864}
    profile["vault_key"] = seal(passphrase_key(profile, passphrase), vault_key,
                                ("quillbox vault key v2 " + uid).encode())
    profile["vault_recovery"] = seal(code, vault_key, ("quillbox recovery v2 " + uid).encode())
    # Made as a vault in the middle of turning protection on.
    profile["vault_migration"] = seal(vault_key, b"protect", ("quillbox vault migration v2 " + uid).encode())
    clear = [
        {"id": "e-1", "uid": uid, "site": "bank.example", "username": "ada", "password": "pä55 wörd",
         "faviconUrl": "https://bank.example/favicon.ico", "note": "PIN is elsewhere"},
        {"id": "e-2", "uid": uid, "site": "", "username": "lovelace", "password": "x",
         "faviconUrl": None, "note": ""},
    ]
    entries = [sealed_texts(vault_key, entry, FIELDS, field_aad) for entry in clear]
    clear_details = [
        {"id": "e-1", "uid": uid, "otp": "otpauth://totp/Bank:ada?secret=JBSWY3DPEHPK3PXP&issuer=Bank",
         "tags": json.dumps(["money", "eu/banks"]),
         "fields": json.dumps([{"name": "PIN", "value": "1234", "hidden": True}]),
         "history": json.dumps([{"password": "öld", "changed": "2026-11-30T09:15:00Z"}]),
         "urls": json.dumps(["https://bank.example:8443/login"]), "created": 1764000000000,
         "modified": None},
    ]
    details = [sealed_texts(vault_key, document, DETAIL_TEXTS, details_aad) for document in clear_details]
    with open(path, "w", encoding="utf-8") as out:
        json.dump({"passphrase": passphrase, "recovery_code": recovery_text(code), "profile": profile,
                   "entries": entries, "clear": clear, "details": details, "clear_details": clear_details},
                  out, ensure_ascii=False)


def read(path):
    with open(path, encoding="utf-8") as source:
        vault = json.load(source)
    profile = vault["profile"]
    uid = profile["uid"]
    vault_key = unseal(passphrase_key(profile, vault["passphrase"]), profile["vault_key"],
                       ("quillbox vault key v2 " + uid).encode())
    if "recovery_code" in vault:
        by_code = unseal(recovery_bytes(vault["recovery_code"]), profile["vault_recovery"],
                         ("quillbox recovery v2 " + uid).encode())
        assert by_code == vault_key, "the recovery code opens another key"
    mark = profile.get("vault_migration")
    if mark is not None:
        mark = unseal(vault_key, mark, ("quillbox vault migration v2 " + uid).encode()).decode()
        assert mark in ("protect", "unprotect"), "an unknown change of protection"
    def opened(document, keys, aad):
        plain = dict(document)
        for key in keys:
            value = document.get(key)
            if isinstance(value, str) and value.startswith("qv2:"):
                plain[key] = unseal(vault_key, value[4:], aad(uid, document["id"], key)).decode()
            elif isinstance(value, str):
                assert mark == "protect", "an unsealed text in a protected vault: " + key
        return plain

    clear = [opened(entry, FIELDS, field_aad) for entry in vault["entries"]]
    ids = {entry["id"] for entry in vault["entries"]}
    clear_details = []
    for document in vault.get("details", []):
        if document["id"] not in ids:
            continue  # its entry is gone
        assert document["uid"] == uid, "details of another account"
        for key in ("created", "modified"):
            assert document.get(key) is None or isinstance(document[key], int), "a time not an integer"
        clear_details.append(opened(document, DETAIL_TEXTS, details_aad))
    json.dump({"entries": clear, "details": clear_details}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    {"make": make, "read": read}[sys.argv[1]](sys.argv[2])
