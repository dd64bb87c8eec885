#!/usr/bin/python3
"""Writes BAF test files into the folder given as the only argument.

Every file is built here from the block layouts alone: typed blocks, framed
(checksummed) records, companion files with their header, identification record
and end identifier, and damaged variants. manifest.json beside them names, for
every file, the offsets and values a reader must find, as a flat JSON object.
"""

import json
import os
import struct
import sys
import uuid

import crcmod.predefined

VERSION = 0xBFA0
FORMAT_VERSION = 0xBFA00005
crc32_mpeg2 = crcmod.predefined.mkCrcFun('crc-32-mpeg')


def header(size, rtype, version=VERSION):
    return struct.pack('<IHH', size, rtype, version)


def block(rtype, fixed_size, fields=b'', tail=b'', version=VERSION):
    """A block: 8-byte header, then fields padded to the fixed part, then tail."""
    body = fields.ljust(fixed_size - 8, b'\0')
    return header(fixed_size + len(tail), rtype, version) + body + tail


def framed(payload):
    total = 12 + len(payload) + 12
    start = struct.pack('<III', 12, 0xBFA05001, total)
    end = struct.pack('<III', 12, 0xBFA05002, crc32_mpeg2(payload))
    return start + payload + end


def file_header(kind, version=FORMAT_VERSION, first_record=152):
    return block(kind, 28, struct.pack('<IQ', version, first_record))


def identification(guid_bytes, text=b'fixture writer 1.0'):
    fields = text.ljust(32, b'\0') + b'\0' * 16 + guid_bytes + bytes([1, 1, 1, 1])
    return block(0x4001, 76, fields)


def anonymous_data(record_number, guid_bytes, data):
    return block(0x4002, 36, struct.pack('<II', 36, record_number) + guid_bytes, data)


END_IDENTIFIER = struct.pack('<III', 12, 0xBFA05003, 0)


class Writer:
    def __init__(self, folder):
        self.folder = folder
        self.manifest = {}

    def put(self, name, data):
        path = os.path.join(self.folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as out:
            out.write(data)
        self.manifest[name.replace('/', '.') + '.length'] = len(data)

    def note(self, key, value):
        self.manifest[key] = value


def write_blocks(w):
    # A profile spectrum block at offset 0, read elsewhere as a spectrum condition.
    w.put('blocks/profile.bin', block(0x1001, 44))
    w.note('profile.type', 0x1001)
    w.note('profile.fixed', 44)
    # A spectrum condition whose version half is wrong.
    w.put('blocks/bad_version.bin', block(0x2002, 40, version=0xBFA1))
    w.note('bad_version.version', 0xBFA1)
    # Three blocks laid end to end, then a block of stored size 0 that must end a walk.
    uncalibrated = struct.pack('<IHH', 0, 0xFFFF, 0)
    region = block(0x0006, 16, uncalibrated) + block(0x2001, 20) + block(0x0006, 16, uncalibrated)
    data = region + header(0, 0x2002) + b'\0' * 32
    w.put('blocks/region.bin', data)
    w.note('region.second', 16)
    w.note('region.third', 36)
    w.note('region.stalled', len(region))
    w.note('region.end', len(data))


def description_block():
    """0x3003 block: ten u32 string offsets at +8; the fourth is 0."""
    texts = [b'first\0', b'second\0\0', b'third', None, b'fifth\0', b'sixth', None, None, None, b'tenth']
    offsets, tail, at = [], b'', 64
    for text in texts:
        if text is None:
            offsets.append(0)
            continue
        offsets.append(at)
        tail += text
        at += len(text)
    return block(0x3003, 64, struct.pack('<10I', *offsets), tail)


def write_strings(w):
    w.put('blocks/description.bin', description_block())
    expected = ['first', 'second', 'third', '', 'fifth', 'sixth', '', '', '', 'tenth']
    for i, text in enumerate(expected):
        w.note('description.%d' % i, text)


def table(rtype, records):
    """A 16-byte table block whose entries follow the fixed part directly."""
    return block(rtype, 16, struct.pack('<IH', 16, len(records)), b''.join(records))


def string_record(key, text, padding=0):
    stored = text + b'\0' * padding
    return struct.pack('<HHHH', 8 + len(stored), key, len(stored), 0) + stored


def list_record(key, count, body, array_flag=1):
    return struct.pack('<HHHBB', 8 + len(body), key, count, array_flag, 0) + body


def write_tables(w):
    w.put('tables/strings.bin', table(0x0002, [string_record(11, b'mass range'), string_record(12, b'ions', 3)]))
    w.note('strings.count', 2)
    w.note('strings.0.key', 11)
    w.note('strings.0.text', 'mass range')
    w.note('strings.1.key', 12)
    w.note('strings.1.text', 'ions')
    doubles = [1.5, -2.25, 1e-3]
    w.put('tables/doubles.bin', table(0x0012, [list_record(21, 3, struct.pack('<3d', *doubles)),
                                               list_record(22, 0, b'', 0)]))
    w.note('doubles.count', 2)
    w.note('doubles.0.key', 21)
    for i, value in enumerate(doubles):
        w.note('doubles.0.value.%d' % i, repr(value))
    w.note('doubles.1.key', 22)
    # The second list claims three strings but holds two: it must come out empty.
    w.put('tables/string_lists.bin', table(0x0013, [list_record(31, 2, b'alpha\0beta\0'),
                                                    list_record(32, 3, b'one\0two\0')]))
    w.note('string_lists.0.0', 'alpha')
    w.note('string_lists.0.1', 'beta')
    w.note('string_lists.1.count', 0)
    # A list whose value count runs far past its record and its block.
    w.put('tables/oversized.bin', table(0x0012, [list_record(41, 60000, struct.pack('<d', 4.0))]))


def write_framed(w):
    stored = bytes(range(16))
    data = b'anonymous payload bytes'
    payload = anonymous_data(7, stored, data)
    record = framed(payload)
    w.put('framed/intact.bin', record)
    w.note('framed.crc', crc32_mpeg2(payload))
    w.note('framed.payload_length', len(payload))
    w.note('framed.record_number', 7)
    w.note('framed.data', data.decode())
    w.note('framed.guid', str(uuid.UUID(bytes_le=stored)))
    altered = bytearray(record)
    altered[12 + 36 + 3] ^= 0x20
    w.put('framed/altered.bin', bytes(altered))
    w.put('framed/truncated.bin', record[:-1])
    short = bytearray(record)
    struct.pack_into('<I', short, 8, 20)
    w.put('framed/short_length.bin', bytes(short))
    w.note('check.text', '123456789')
    w.note('check.crc', crc32_mpeg2(b'123456789'))


def companion(kind, guid_bytes, records, version=FORMAT_VERSION, end=True):
    data = framed(file_header(kind, version)) + framed(identification(guid_bytes))
    for record in records:
        data += framed(record)
    return data + (END_IDENTIFIER if end else b'')


def write_companions(w):
    guid = uuid.UUID('6f9619ff-8b86-d011-b42d-00c04fc964ff')
    records = [anonymous_data(n, bytes(range(16)), b'record %d' % n) for n in (1, 2)]
    good = companion(0x6001, guid.bytes_le, records)
    w.put('good/extension.baf', good)
    w.note('good.guid', str(guid))
    w.note('good.first_record', 152)
    w.note('good.records', 2)
    w.note('good.data.0', 'record 1')
    w.note('good.data.1', 'record 2')
    w.note('good.end', len(good) - 12)
    w.put('noend/extension.baf', companion(0x6001, guid.bytes_le, records, end=False))
    w.put('oldversion/extension.baf', companion(0x6001, guid.bytes_le, records, version=0xBFA00004))
    w.note('oldversion.version', 0xBFA00004)
    w.put('index/analysis.baf_idx', companion(0x7001, guid.bytes_le, []))
    w.note('index.first_record', 152)
    w.note('index.length_expected', 152 + 12)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write('usage: make_baf_fixtures.py OUTPUT_FOLDER\n')
        return 2
    w = Writer(sys.argv[1])
    write_blocks(w)
    write_strings(w)
    write_tables(w)
    write_framed(w)
    write_companions(w)
    with open(os.path.join(sys.argv[1], 'manifest.json'), 'w') as out:
        json.dump(w.manifest, out, indent=1, sort_keys=True)
        out.write('\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
