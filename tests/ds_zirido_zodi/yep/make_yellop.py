#!/usr/bin/env python3
"""Writes small Yellop containers for the container tests, from the published layout:
a file header, sessions of checksummed blocks closed by a directory, a container checksum.

Usage: make_yellop.py OUTPUT_FOLDER, or make_yellop.py --bench OUTPUT_FOLDER SPECTRA [POINTS]
for the large analyses of the YEP benchmark, or make_yellop.py --inflating FOLDER HEADERS
HEADER_MIB PROFILES PROFILE_MIB for an analysis whose small file inflates to far more. Besides the containers it writes "manifest.txt", lines of
"name value" that tell the tests what the containers hold (ids, payloads as hex, checksums)."""

import hashlib
import os
import struct
import sys
import zlib

import yep_records

PLAIN = 0xDADA0BFA
COMPRESSED = 0xDBDB0BFA
SESSION = 0xEE000BFA
HIDDEN = 0x08000000
CONTENTS = 1


name_hash = yep_records.name_hash


DIRECTORY_MAGIC = name_hash("CYellop::CDirectory")
ARRAY_MAGIC = 0xBFA00001
assert DIRECTORY_MAGIC == 0xBFA77D93


class Container:
    def __init__(self):
        self.data = bytearray()
        self.next_id = 1
        self.session_sums = []
        self.manifest = {}

    def header(self, signature=b"Yellop1.1\0", reserved=0):
        self.data += signature + struct.pack("<II", 0, reserved)

    def block(self, btype, keys=None, payload=b"", compress=False, padding=0, attributes=0, bid=None):
        keys = keys or {}
        stored = payload
        magic = PLAIN
        if compress:
            packed = zlib.compress(payload)
            if len(packed) <= len(payload):
                stored, magic = packed, COMPRESSED
        presence = 0
        values = [0] * 5
        for k, v in keys.items():
            presence |= 1 << (k - 1)
            values[k - 1] = v
        if bid is None:
            bid = self.next_id
            self.next_id += 1
        position = len(self.data)
        head = struct.pack("<7I5I", magic, len(stored), padding, btype, bid, attributes, presence, *values)
        checksum = hashlib.md5(head + stored).digest()
        self.data += head + stored + checksum + b" " * padding
        return dict(type=btype, position=position, id=bid, attributes=attributes, keys=keys,
                    length=len(stored) + padding, checksum=checksum, payload=payload)

    def session(self, specs, version=(3, 0), finished=True, directory_payload=None, entry_override=None,
                more_entries=None):
        start = len(self.data)
        self.data += struct.pack("<7I", SESSION, 0, 0, 0, 0, 0, 0)
        blocks = [self.block(**spec) for spec in specs]
        if not finished:
            return start, blocks
        entries = [dict(b) for b in blocks]
        if entry_override:
            entries[0].update(entry_override)
        if more_entries:
            entries += more_entries(entries)
        payload = directory_payload if directory_payload is not None else self.directory(entries, version)
        directory_position = len(self.data)
        directory = self.block(CONTENTS, payload=payload, attributes=3)
        sums = b"".join(b["checksum"] for b in blocks) + directory["checksum"]
        session_sum = hashlib.md5(sums).digest()
        self.data += session_sum
        struct.pack_into("<II", self.data, start + 4, len(self.data) - start, directory_position - start)
        self.session_sums.append(session_sum)
        return start, blocks

    @staticmethod
    def directory(entries, version):
        body = bytearray(struct.pack("<IHH", DIRECTORY_MAGIC, *version))
        if version == (2, 1):
            body += struct.pack("<II", ARRAY_MAGIC, len(entries))
            for e in entries:
                body += struct.pack("<4I", e["type"], e["position"], e["id"], e["attributes"])
                for k in range(1, 6):
                    if k in e["keys"]:
                        body += b"\0" + struct.pack("<I", e["keys"][k])
                    else:
                        body += b"\1"
                body += struct.pack("<I", e["length"])
        else:
            body += struct.pack("<I", len(entries))
            for e in entries:
                flags = sum(1 << (k - 1) for k in range(1, 6) if k not in e["keys"])
                values = [e["keys"].get(k, 0) for k in range(1, 6)]
                body += struct.pack("<4I", e["type"], e["position"], e["id"], e["attributes"])
                body += struct.pack("<I5II", flags, *values, e["length"])
        n = len(body)
        room = n + n // 2 if n > 9999 else n + 5000
        return bytes(body) + b" " * (room - n)

    def next_word(self, value=0):
        self.data += struct.pack("<I", value)

    def finish(self):
        self.data += hashlib.md5(b"".join(self.session_sums)).digest()
        struct.pack_into("<I", self.data, 10, self.next_id)


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as out:
        out.write(bytes(data))


def record_blocks(manifest, prefix, blocks):
    for label, b in blocks.items():
        manifest[f"{prefix}.{label}.id"] = str(b["id"])
        manifest[f"{prefix}.{label}.payload"] = b["payload"].hex()
        manifest[f"{prefix}.{label}.checksum"] = b["checksum"].hex()


def two_sessions():
    c = Container()
    c.header()
    _, s1 = c.session([
        dict(btype=314, keys={1: 7, 2: 1}, payload=b"alpha-one"),
        dict(btype=314, keys={1: 7, 2: 2}, payload=b"beta" * 200, compress=True, padding=10),
        dict(btype=314, keys={1: 7, 2: 3}, payload=b"hidden", attributes=HIDDEN),
        dict(btype=316, keys={1: 1, 2: 1, 3: 5}, payload=b"first-summary"),
        dict(btype=5, payload=b"comment without keys"),
    ], version=(2, 1))
    c.next_word()
    _, s2 = c.session([
        dict(btype=314, keys={1: 7, 2: 1}, payload=b"alpha-two"),
        dict(btype=316, keys={1: 1, 2: 1, 3: 6}, payload=b"second-summary", compress=True),
        dict(btype=316, keys={1: 1, 2: 1, 3: 7}, payload=bytes(range(256)) * 3, compress=True),
        dict(btype=314, keys={1: 8}, payload=b"key-one-only"),
    ], version=(3, 0))
    c.next_word()
    c.finish()
    blocks = dict(zip(["a", "b", "hidden", "sum1", "comment"], s1))
    blocks.update(zip(["a2", "sum2", "sum3", "k1only"], s2))
    return c, blocks


def main():
    if sys.argv[1] == "--inflating":
        # make_yellop.py --inflating FOLDER HEADERS HEADER_MIB PROFILES PROFILE_MIB: an analysis
        # FOLDER/analysis.yep of a small file that inflates to far more (for measured runs).
        headers, header_mib, profiles, profile_mib = (int(v) for v in sys.argv[3:7])
        c = Container()
        c.header()
        c.session(yep_records.inflating_analysis(headers, header_mib << 20, profiles, profile_mib << 20))
        c.next_word()
        c.finish()
        os.makedirs(sys.argv[2], exist_ok=True)
        write(sys.argv[2], "analysis.yep", c.data)
        return
    if sys.argv[1] == "--bench":
        points = int(sys.argv[4]) if len(sys.argv) > 4 else 500
        yep_records.write_bench_analysis(Container, sys.argv[2], int(sys.argv[3]), points)
        return
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    manifest = {}

    empty = Container()
    empty.header()
    empty.finish()
    write(folder, "empty.yep", empty.data)

    c, blocks = two_sessions()
    write(folder, "two.yep", c.data)
    write(folder, "short.yep", c.data[:20])
    record_blocks(manifest, "two", blocks)
    manifest["two.session1"] = c.session_sums[0].hex()
    manifest["two.session2"] = c.session_sums[1].hex()
    manifest["two.container"] = hashlib.md5(b"".join(c.session_sums)).hexdigest()

    corrupt = bytearray(c.data)
    corrupt[blocks["a"]["position"] + 48] ^= 0x01
    corrupt[blocks["sum1"]["position"] + 48] ^= 0x01
    write(folder, "corrupt.yep", corrupt)
    badsum = bytearray(c.data)
    badsum[-1] ^= 0xFF
    write(folder, "badsum.yep", badsum)

    bad = bytearray(empty.data)
    bad[8] = ord("2")
    write(folder, "badsig.yep", bad)
    os.makedirs(os.path.join(folder, "badhead.d"), exist_ok=True)
    write(folder, "badhead.d/analysis.yep", bad)
    bad = bytearray(empty.data)
    bad[14] = 1
    write(folder, "badreserved.yep", bad)

    # Directory lengths that understate and overstate their blocks, beside blocks larger than
    # a read window and small ones: every block reads back as written.
    c = Container()
    c.header()
    large = bytes((i * 7919) % 251 for i in range(40000))
    _, l1 = c.session([
        dict(btype=314, keys={1: 1}, payload=b"understated" * 30, padding=6),
        dict(btype=314, keys={1: 2}, payload=large),
        dict(btype=314, keys={1: 3}, payload=b"small", padding=3),
        dict(btype=314, keys={1: 4}, payload=large, compress=True),
    ], entry_override={"length": 1})
    c.next_word()
    _, l2 = c.session([
        dict(btype=314, keys={1: 5}, payload=b"overstated"),
        dict(btype=314, keys={1: 6}, payload=b"last"),
    ], entry_override={"length": 100000000})
    c.next_word()
    c.finish()
    write(folder, "lengths.yep", c.data)
    record_blocks(manifest, "lengths", dict(zip(["under", "large", "small", "packed", "over", "last"], l1 + l2)))

    # A directory listing a type that no directory can index.
    c = Container()
    c.header()
    c.session([dict(btype=3, payload=b"x")], entry_override={"type": 318})
    c.next_word()
    c.finish()
    write(folder, "type318.yep", c.data)

    # A directory payload that does not parse: the blocks before it stay readable.
    c = Container()
    c.header()
    _, s = c.session([dict(btype=3, keys={1: 1}, payload=b"before")], directory_payload=b"\x01\x02\x03\x04" + b" " * 40)
    c.next_word()
    c.finish()
    write(folder, "baddir.yep", c.data)
    record_blocks(manifest, "baddir", {"before": s[0]})

    # An empty directory.
    c = Container()
    c.header()
    c.session([])
    c.next_word()
    c.finish()
    write(folder, "emptydir.yep", c.data)

    # A non-zero next-session word between two sessions.
    c = Container()
    c.header()
    c.session([dict(btype=3, keys={1: 1}, payload=b"one")])
    c.next_word(5)
    _, s = c.session([dict(btype=3, keys={1: 2}, payload=b"two")])
    c.next_word()
    c.finish()
    write(folder, "nextword.yep", c.data)
    record_blocks(manifest, "nextword", {"two": s[0]})

    # Summaries: three type-316 blocks and a type-317 collection of two records.
    records = struct.pack("<I", 3) + b"abc" + struct.pack("<I", 2) + b"de"
    c = Container()
    c.header()
    c.session([
        dict(btype=316, keys={1: 1, 2: 1, 3: 5}, payload=b"ignored"),
        dict(btype=317, keys={1: 1, 2: 1, 3: 5}, payload=struct.pack("<I", 2) + records),
        dict(btype=317, keys={1: 2, 2: 1, 3: 5}, payload=b"\x01\x00"),
    ])
    c.next_word()
    c.finish()
    write(folder, "collection.yep", c.data)
    manifest["collection.records"] = records.hex()

    # An acquisition still writing its second session: no length, no directory, no checksum.
    c = Container()
    c.header()
    c.session([dict(btype=3, keys={1: 1}, payload=b"finished")])
    c.next_word()
    _, s = c.session([
        dict(btype=314, keys={1: 9}, payload=b"running-1"),
        dict(btype=314, keys={1: 9, 2: 1}, payload=b"running-2" * 30, compress=True, padding=3),
    ], finished=False)
    struct.pack_into("<I", c.data, 10, c.next_id)
    write(folder, "unfinished.yep", c.data)
    write(folder, "unfinished_cut.yep", c.data[:-8])
    record_blocks(manifest, "unfinished", {"r1": s[0], "r2": s[1]})

    # Two sessions whose directories are missing, each complete up to its length.
    c = Container()
    c.header()
    for key in (1, 2):
        start, s = c.session([dict(btype=3, keys={1: key}, payload=b"lost")], finished=False)
        struct.pack_into("<I", c.data, start + 4, len(c.data) - start)
        c.session_sums.append(hashlib.md5(s[0]["checksum"]).digest())
        c.next_word()
    c.finish()
    write(folder, "twodamaged.yep", c.data)

    # Hostile directories: a thousand entries of their own ids aimed at one block that
    # inflates to 64 KiB, and one id listed a thousand times.
    summary = dict(btype=316, keys={1: 1, 2: 1, 3: 5}, payload=bytes(65536), compress=True)
    for name, alias in (("alias", lambda i: 1000 + i), ("sameid", lambda i: None)):
        c = Container()
        c.header()
        c.session([summary], more_entries=lambda entries, alias=alias: [
            dict(entries[0], id=alias(i) or entries[0]["id"]) for i in range(1000)])
        c.next_word()
        c.finish()
        write(folder, name + ".yep", c.data)
    # A block that inflates to 2 MiB from a few kilobytes.
    c = Container()
    c.header()
    _, s = c.session([dict(btype=316, keys={1: 1, 2: 1, 3: 5}, payload=bytes(2 << 20), compress=True)])
    c.next_word()
    c.finish()
    write(folder, "inflates.yep", c.data)
    manifest["inflates.block.id"] = str(s[0]["id"])

    yep_records.write_record_analyses(Container, lambda name, data: write(folder, name, data))
    yep_records.write_spectrum_analyses(Container, folder, lambda name, data: write(folder, name, data))
    yep_records.write_reader_analyses(Container, folder)

    with open(os.path.join(folder, "manifest.txt"), "w") as out:
        for key in sorted(manifest):
            out.write(f"{key} {manifest[key]}\n")


if __name__ == "__main__":
    main()
