#!/usr/bin/env python3
"""Builds the installer's payload archive (resource "CONTENTS") and its stand-in help file.

    make_payload.py chm OUT                 writes the stand-in Tm6.chm
    make_payload.py zip OUT PASSWORD FILE...  writes the payload ZIP

The ZIP holds each FILE under its base name, in the order given, deflated at maximum
compression (general purpose bit 1 set, as Info-ZIP's -9 does) and encrypted with the
traditional PKWARE scheme under PASSWORD; version 2.0 to extract, DOS attributes 0x20,
no comment. Everything is fixed, so the same inputs always give the same bytes: the
entries carry a fixed date, and the eleven filler bytes of each encryption header,
which are random in other tools, are derived from the password and the entry's data.
Run by the win32 build (res/CMakeLists.txt); only the standard library is needed.
"""
import hashlib
import os
import struct
import sys
import zlib

FIXED_DOS_TIME = (12 << 11) | (0 << 5) | 0          # 12:00:00
FIXED_DOS_DATE = ((2024 - 1980) << 9) | (3 << 5) | 1  # 2024-03-01
VERSION_NEEDED = 20
FLAG_ENCRYPTED = 0x0001
FLAG_MAXIMUM = 0x0002
METHOD_DEFLATE = 8
ATTR_ARCHIVE = 0x20

CRC_TABLE = [0] * 256
for n in range(256):
    c = n
    for _ in range(8):
        c = (c >> 1) ^ 0xEDB88320 if c & 1 else c >> 1
    CRC_TABLE[n] = c


class TraditionalCipher:
    """The PKWARE traditional stream cipher (APPNOTE 6.1)."""

    def __init__(self, password):
        self.keys = [0x12345678, 0x23456789, 0x34567890]
        for b in password:
            self.update(b)

    def update(self, b):
        k0, k1, k2 = self.keys
        k0 = CRC_TABLE[(k0 ^ b) & 0xFF] ^ (k0 >> 8)
        k1 = ((k1 + (k0 & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
        k2 = CRC_TABLE[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8)
        self.keys = [k0, k1, k2]

    def encrypt(self, data):
        out = bytearray(len(data))
        for i, b in enumerate(data):
            t = (self.keys[2] | 2) & 0xFFFF
            out[i] = b ^ (((t * (t ^ 1)) >> 8) & 0xFF)
            self.update(b)
        return bytes(out)


def deflate_max(data):
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15, 9, zlib.Z_DEFAULT_STRATEGY)
    return compressor.compress(data) + compressor.flush()


def make_zip(out_path, password, files):
    pw = password.encode("ascii")
    body = bytearray()
    central = bytearray()
    for path in files:
        with open(path, "rb") as f:
            data = f.read()
        name = os.path.basename(path).encode("ascii")
        crc = zlib.crc32(data) & 0xFFFFFFFF
        # The last header byte is the check byte (high byte of the CRC, no data
        # descriptor); the rest is filler that only has to look random.
        filler = hashlib.sha256(b"payload-header\0" + pw + b"\0" + name + b"\0" + data).digest()[:11]
        header = filler + bytes([crc >> 24])
        cipher = TraditionalCipher(pw)
        stored = cipher.encrypt(header) + cipher.encrypt(deflate_max(data))
        flags = FLAG_ENCRYPTED | FLAG_MAXIMUM
        offset = len(body)
        body += struct.pack("<IHHHHHIIIHH", 0x04034B50, VERSION_NEEDED, flags, METHOD_DEFLATE,
                            FIXED_DOS_TIME, FIXED_DOS_DATE, crc, len(stored), len(data), len(name), 0)
        body += name + stored
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, VERSION_NEEDED, VERSION_NEEDED, flags,
                               METHOD_DEFLATE, FIXED_DOS_TIME, FIXED_DOS_DATE, crc, len(stored), len(data),
                               len(name), 0, 0, 0, 0, ATTR_ARCHIVE, offset)
        central += name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(files), len(files), len(central), len(body), 0)
    with open(out_path, "wb") as f:
        f.write(bytes(body) + bytes(central) + end)


def make_chm(out_path):
    """A stand-in help file: the compiled-help signature, then help-like text and a
    table of fixed pseudo-random numbers, so it compresses like a real one would."""
    topics = [
        "Starting a new estimate", "Trades and cost codes", "Price books and price lists",
        "Measuring from drawings", "Labour, plant and material rates", "Preliminaries",
        "Overheads and margin", "Printing the bill of quantities", "Networking Tallymar 6",
        "Backing up your estimates",
    ]
    out = bytearray(b"ITSF\x03\x00\x00\x00\x60\x00\x00\x00\x01\x00\x00\x00")
    seed = 0x7461_6C79
    number = 0
    while len(out) < 364_120:
        topic = topics[number % len(topics)]
        out += (f"<h2>{number + 1}. {topic}</h2><p>This topic explains {topic.lower()} in "
                f"Tallymar 6. See also section {(number * 7) % 97 + 1}.</p>\r\n").encode("ascii")
        for _ in range(48):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            out += struct.pack("<I", seed)
        number += 1
    with open(out_path, "wb") as f:
        f.write(bytes(out[:364_120]))


def main(argv):
    if len(argv) >= 2 and argv[0] == "chm":
        make_chm(argv[1])
    elif len(argv) >= 4 and argv[0] == "zip":
        make_zip(argv[1], argv[2], argv[3:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
