#!/usr/bin/env python3
"""Writes the binary seed inputs of fuzz/corpus/stat and fuzz/corpus/query.

The seeds describe the customer file of samples/customers.dat: five keys,
seven segments. Input layouts are described at the top of fuzz_stat.cpp and
fuzz_query.cpp. Run from the repository root; the arguments and fixture seeds
are plain text files written by hand.
"""
import os
import struct

# position, length, flags, unique values, type, null value, key number, acs
SEGMENTS = [
    (1, 4, 0x0100, 24817, 14, 0, 0, 0),
    (5, 30, 0x0513, 9212, 0, 0, 1, 0),
    (35, 20, 0x0503, 23954, 0, 0, 1, 0),
    (175, 2, 0x0113, 31, 0, 0, 2, 0),
    (165, 10, 0x0103, 4120, 0, 0, 2, 0),
    (197, 50, 0x012B, 21406, 11, 32, 3, 7),
    (255, 4, 0x0103, 3650, 3, 0, 4, 0),
]
KEYS = 5


def extended_reply():
    head = struct.pack("<HHIqHHBBH8x", 260, 4096, 0x2863, 24817, KEYS, 0x95, 0, 0, 12)
    body = b"".join(struct.pack("<HHH2xqHBxHBx", p, l, f, u, t, n, k, a)
                    for p, l, f, u, t, n, k, a in SEGMENTS)
    return head + body


def classic_reply():
    head = struct.pack("<HHBBiHBBH", 260, 4096, KEYS, 0x95, 24817, 0x2863, 0, 0, 12)
    body = b"".join(struct.pack("<HHHiBB2xBB", p, l, f, u, t, n, k, a)
                    for p, l, f, u, t, n, k, a in SEGMENTS)
    return head + body


EXTENTS = struct.pack("<i", 2)
SYSTEM_DATA = struct.pack("<B3xH2x", 1, 16)


def stat_seed(classic, item, segment, answered=3, reply=None, returned=None,
              extents_returned=4, system_returned=8, repeat=False):
    flags = (1 if classic else 0) | (answered << 1) | (8 if repeat else 0)
    if reply is None:
        reply = classic_reply() if classic else extended_reply()
    if returned is None:
        returned = len(reply)
    return (struct.pack("<Bii", flags, item, segment) + EXTENTS + SYSTEM_DATA +
            struct.pack("<HBB", returned, extents_returned, system_returned) + reply)


def call(result=0, returned=0, data=b"", key=b"", block=b"", pattern=True):
    return struct.pack("<IIHBBB", result & 0xFFFFFFFF, returned, len(data), len(key),
                       len(block), 1 if pattern else 0) + data + key + block


def query_seed(flags, item, segment, owner, name, calls, seed=0x5A):
    return struct.pack("<BBiBHB", flags, item, segment, owner, name, seed) + b"".join(calls)


def main():
    out = "fuzz/corpus"
    seeds = {
        "stat/extended-page-size": stat_seed(False, 2, 0),
        "stat/extended-segment-flags": stat_seed(False, 20, 5),
        "stat/extended-number-in-key": stat_seed(False, 16, 2),
        "stat/extended-segments": stat_seed(False, 13, 0),
        "stat/extended-sysdata2": stat_seed(False, 34, 0),
        "stat/extended-no-extents": stat_seed(False, 5, 0, answered=2),
        "stat/classic-record-count": stat_seed(True, 6, 0),
        "stat/classic-null-byte": stat_seed(True, 22, 5),
        "stat/classic-bad-segment": stat_seed(True, 15, 7),
        # Repeated to the buffer's end: every u16 is 0x1010, so 4112 keys
        # and every entry "another segment follows": the walk must stop at
        # the end of the buffer (segment 1523, number 1524 in its key).
        "stat/extended-walk-to-the-end":
            stat_seed(False, 16, 1523, reply=b"\x10\x10", returned=36612, repeat=True),
        # The same reply, but the answer returned 80 bytes: two entries.
        "stat/extended-cut-answer":
            stat_seed(False, 13, 0, reply=b"\x10\x10", returned=80, repeat=True),
        # A classic reply whose only key never ends: 436 entries at most.
        "stat/classic-endless-key":
            stat_seed(True, 13, 0, reply=b"\x01\x00\x01\x00\x10\x00", returned=7001,
                      repeat=True),
        # Extended Stat answers of status 0 that returned nothing, or too little.
        "stat/extents-empty": stat_seed(False, 5, 0, extents_returned=0),
        "stat/sysdata2-short": stat_seed(False, 34, 0, system_returned=5),
    }
    block = b"StIn" + bytes(8)
    version_13_30 = struct.pack("<HHc", 13, 30, b"T")
    version_6_15 = struct.pack("<HHc", 6, 15, b"N")
    extended = extended_reply()
    classic = classic_reply()
    seeds["query/btrvex"] = query_seed(3, 2, 0, 6, 13, [
        call(block=block), call(returned=5, data=version_13_30),
        call(returned=len(extended), data=extended), call(returned=4, data=EXTENTS),
        call(returned=8, data=SYSTEM_DATA), call(), call()])
    seeds["query/classic-traced"] = query_seed(7, 16, 2, 0, 13, [
        call(block=block), call(returned=15, data=version_6_15 * 3),
        call(returned=len(classic), data=classic), call(returned=4, data=EXTENTS),
        call(result=22, returned=8, data=SYSTEM_DATA), call(), call()])
    seeds["query/btrvex-fails"] = query_seed(7, 5, 0, 0, 13, [
        call(), call(returned=5, data=version_13_30), call(result=13, returned=32),
        call(result=22, returned=7001, data=classic), call(result=7), call(), call(), call()])
    seeds["query/open-refused"] = query_seed(1, 2, 0, 66, 13, [call(result=51), call()])
    seeds["query/no-library"] = query_seed(0, 2, 0, 0, 13, [])
    # Extended Stat 2 claims 40000 bytes of its 8: the Close must offer 8.
    seeds["query/close-after-overlong-answer"] = query_seed(7, 11, 0, 0, 13, [
        call(block=block), call(returned=5, data=version_13_30),
        call(returned=len(extended), data=extended), call(returned=0),
        call(returned=40000, data=SYSTEM_DATA), call(), call()])
    # BTRVEX writes its entries and fails; the classic answer is cut short.
    seeds["query/btrvex-fails-classic-cut"] = query_seed(7, 13, 0, 0, 13, [
        call(), call(returned=5, data=version_13_30),
        call(result=13, returned=len(extended), data=extended),
        call(returned=48, data=classic), call(), call(), call(), call()])
    seeds["query/name-too-long"] = query_seed(3, 2, 0, 0, 280, [call()])
    # Stat answers that fill less than their header, with an owner name.
    seeds["query/classic-answer-empty"] = query_seed(7, 7, 0, 6, 13, [
        call(block=block), call(returned=5, data=version_6_15),
        call(returned=0), call(), call()])
    seeds["query/classic-header-cut"] = query_seed(7, 12, 0, 15, 13, [
        call(block=block), call(returned=5, data=version_6_15),
        call(result=22, returned=4, data=classic[:4], pattern=False), call(), call()])
    seeds["query/btrvex-header-cut"] = query_seed(7, 6, 0, 6, 13, [
        call(block=block), call(returned=5, data=version_13_30),
        call(returned=20, data=extended[:20]),
        call(returned=len(classic), data=classic), call(returned=4, data=EXTENTS),
        call(returned=8, data=SYSTEM_DATA), call(), call()])
    # Version answers 22 with its area filled; the system data reply has one
    # byte, which says there is none.
    seeds["query/version-22-sysdata2-one-byte"] = query_seed(7, 34, 0, 0, 13, [
        call(block=block), call(result=22, returned=15, data=version_13_30 * 3),
        call(returned=len(extended), data=extended), call(returned=4, data=EXTENTS),
        call(returned=1, data=bytes(1)), call(), call()])
    # The Close writes into the buffer it is offered: the replies taken
    # before it stay as they were answered.
    seeds["query/close-writes"] = query_seed(7, 34, 0, 0, 13, [
        call(block=block), call(returned=5, data=version_13_30),
        call(returned=len(extended), data=extended), call(returned=4, data=EXTENTS),
        call(returned=1, data=bytes(1)), call(returned=1, data=b"\x7d"), call()])
    for name, data in seeds.items():
        path = os.path.join(out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
