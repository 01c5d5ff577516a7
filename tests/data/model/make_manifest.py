#!/usr/bin/env python3
"""Writes central.tsv: the central directory of every archive here as an independent
reader sees it (Python's zipfile; split sets parsed record by record), one row per
entry in directory order. The unit tests compare the engine's items with it."""
import struct
import zipfile

SINGLE = ["infozip-l6.zip", "infozip-comment-100.zip", "7z-zipcrypto-stdout.zip", "sfx-mz-stub.exe",
          "crafted-backslash-names.zip", "case-names.zip", "traversal-dotdot.zip", "empty-archive.zip"]


def dos(date_time):
    y, mo, d, h, mi, s = date_time
    return ((y - 1980) << 9) | (mo << 5) | d, (h << 11) | (mi << 5) | (s // 2)


def rows_zipfile(name):
    for i in zipfile.ZipFile(name).infolist():
        raw = i.filename.encode("utf-8" if i.flag_bits & 0x800 else "cp437")
        date, time = dos(i.date_time)
        yield (raw.decode("latin-1"), i.volume, i.header_offset, i.compress_size, i.file_size, i.CRC,
               i.external_attr, i.flag_bits, i.compress_type, date, time)


def rows_split(stem, parts):
    data = b"".join(open(p, "rb").read() for p in parts)
    sizes = [len(open(p, "rb").read()) for p in parts]
    eocd = data.rfind(b"PK\x05\x06")
    _, disk, cd_disk, _, total, _, cd_offset, _ = struct.unpack("<IHHHHIIH", data[eocd:eocd + 22])
    pos = sum(sizes[:cd_disk]) + cd_offset
    for _ in range(total):
        f = struct.unpack("<IHHHHHHIIIHHHHHII", data[pos:pos + 46])
        assert f[0] == 0x02014B50
        n, m, k = f[10], f[11], f[12]
        raw = data[pos + 46:pos + 46 + n]
        yield (raw.decode("latin-1"), f[13], f[16], f[8], f[9], f[7], f[15], f[3], f[4], f[6], f[5])
        pos += 46 + n + m + k


with open("central.tsv", "w", newline="\n") as out:
    out.write("archive\tname\tdisk\toffset\tpacked\tunpacked\tcrc\tattributes\tflags\tmethod\tdate\ttime\n")
    entries = [(a, rows_zipfile(a)) for a in SINGLE]
    entries.append(("split64k.zip", rows_split("split64k", ["split64k.z01", "split64k.z02", "split64k.z03",
                                                            "split64k.zip"])))
    for archive, rows in entries:
        for r in rows:
            out.write("%s\t%s\t%d\t%d\t%d\t%d\t%08x\t%08x\t%04x\t%d\t%d\t%d\n" % ((archive,) + tuple(r)))
