"""Opens and makes sealed package entries, texts and backups independently of the program.

interop.py open-pkg PKG PASS        prints one line per entry: name and plaintext sha256
interop.py open-text B64 PASS       prints the plaintext
interop.py open-backup FILE PASS OUT  writes the plain bytes
interop.py seal-entry IN PASS OUT   writes a VPB1 envelope
interop.py seal-text TEXT PASS      prints a VPK1 text
interop.py seal-backup IN PASS OUT  writes a VBK1 file
"""
import base64
import hashlib
import os
import struct
import sys
import zipfile

from argon2.low_level import Type, hash_secret_raw
from cryptography.hazmat.primitives.ciphers.aead import AESGCM


def key(passphrase, salt):
    return hash_secret_raw(passphrase.encode(), salt, time_cost=2, memory_cost=19456, parallelism=1,
                           hash_len=32, type=Type.ID, version=19)


def open_env(b, passphrase, magic):
    assert b[:4] == magic, b[:4]
    return AESGCM(key(passphrase, b[4:20])).decrypt(b[20:32], b[32:], None)


def seal_env(plain, passphrase, magic):
    salt, nonce = os.urandom(16), os.urandom(12)
    return magic + salt + nonce + AESGCM(key(passphrase, salt)).encrypt(nonce, plain, None)


cmd = sys.argv[1]
if cmd == "open-pkg":
    with zipfile.ZipFile(sys.argv[2]) as z:
        for info in z.infolist():
            raw = z.read(info)
            plain = raw if info.filename == "manifest.json" else open_env(raw, sys.argv[3], b"VPB1")
            print(info.filename, hashlib.sha256(plain).hexdigest())
elif cmd == "open-text":
    print(open_env(base64.b64decode(sys.argv[2]), sys.argv[3], b"VPK1").decode())
elif cmd == "open-backup":
    data = open(sys.argv[2], "rb").read()
    assert data[:5] == b"VBK1\x01"
    k = AESGCM(key(sys.argv[3], data[5:21]))
    prefix, off, i, out = data[21:29], 33, 0, b""
    while True:
        (n,) = struct.unpack_from("<I", data, off)
        rec = data[off + 4:off + 4 + n]
        off += 4 + n
        nonce = prefix + struct.pack("<I", i)
        try:
            out += k.decrypt(nonce, rec, struct.pack("<IB", i, 0))
        except Exception:
            out += k.decrypt(nonce, rec, struct.pack("<IB", i, 1))
            break
        i += 1
    open(sys.argv[4], "wb").write(out)
elif cmd == "seal-entry":
    open(sys.argv[4], "wb").write(seal_env(open(sys.argv[2], "rb").read(), sys.argv[3], b"VPB1"))
elif cmd == "seal-text":
    print(base64.b64encode(seal_env(sys.argv[2].encode(), sys.argv[3], b"VPK1")).decode())
elif cmd == "seal-backup":
    data = open(sys.argv[2], "rb").read()
    salt, prefix = os.urandom(16), os.urandom(8)
    k = AESGCM(key(sys.argv[3], salt))
    out = b"VBK1\x01" + salt + prefix + struct.pack("<I", 4194304)
    i = 0
    while True:
        chunk = data[i * 4194304:(i + 1) * 4194304]
        final = len(chunk) < 4194304
        ct = k.encrypt(prefix + struct.pack("<I", i), chunk, struct.pack("<IB", i, 1 if final else 0))
        out += struct.pack("<I", len(ct)) + ct
        if final:
            break
        i += 1
    open(sys.argv[4], "wb").write(out)
