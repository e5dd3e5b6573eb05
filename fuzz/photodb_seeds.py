#!/usr/bin/env python3
"""Writes small valid seed inputs for fuzz_dbread and fuzz_bmpreader.

Usage: photodb_seeds.py DBREAD_CORPUS_DIR BMPREADER_CORPUS_DIR
"""
import os
import struct
import sys


def database(resources):
    header = b"seed".ljust(32, b"\0")
    header += struct.pack(">HHIIIIIIIIII", 1, 1, 0, 0, 0, 0, 0, 0,
                          0x696D6462, 0x566B726D, 0, 0)[:-4]
    header += b"\0\0\0\0" + struct.pack(">H", len(resources))
    offset = 80 + 10 * len(resources)
    table = b""
    for rtype, rid, data in resources:
        table += rtype + struct.pack(">HI", rid, offset)
        offset += len(data)
    return header + table + b"\0\0" + b"".join(d for _, _, d in resources)


def bmp(width, height, colors_used, table_entries):
    row = bytes(range(width)) + b"\0" * ((4 - width % 4) % 4)
    offset = 54 + 4 * table_entries
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(row) * height,
                       2835, 2835, colors_used, 0)
    filehdr = b"BM" + struct.pack("<IHHI", offset + len(row) * height, 0, 0, offset)
    return filehdr + info + b"\x10\x20\x30\0" * table_entries + row * height


def main():
    db_dir, bmp_dir = sys.argv[1], sys.argv[2]
    os.makedirs(db_dir, exist_ok=True)
    os.makedirs(bmp_dir, exist_ok=True)
    seeds = {
        "empty_db": database([]),
        "one_resource": database([(b"Tbmp", 2001, b"\x00\x4e" * 5)]),
        "three_resources": database([(b"Tbmp", 2001, b"abcd"), (b"tAIB", 1000, b"xy"),
                                     (b"Tbmp", 4001, b"0123456789")]),
    }
    for name, data in seeds.items():
        with open(os.path.join(db_dir, name), "wb") as f:
            f.write(data)
    bmps = {
        "w4_full_table": bmp(4, 3, 0, 256),
        "w5_16_colors": bmp(5, 2, 16, 16),
        "w7_256_colors": bmp(7, 3, 256, 256),
        "w1_one_color": bmp(1, 1, 1, 1),
    }
    for name, data in bmps.items():
        with open(os.path.join(bmp_dir, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
