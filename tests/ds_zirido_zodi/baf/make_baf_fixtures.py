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


class DataFile:
    """analysis.baf: header (positions patched last), identification, then blocks."""

    def __init__(self, guid_bytes):
        self.data = bytearray(block(0x0009, 36, struct.pack('<IQQQ', FORMAT_VERSION, 0, 0, 0)))
        self.data += identification(guid_bytes)

    def append(self, data):
        position = len(self.data)
        self.data += data
        return position

    def header(self, meta, quick_info, index):
        struct.pack_into('<QQQ', self.data, 12, meta, quick_info, index)


def meta_information(tick_length, nested=b''):
    """0x3001: name "Run", tick length, acquired 2005-03-07 15:04:05.250 UTC at +60 min, and
    the nested blocks given (behind the name)."""
    fields = struct.pack('<IIIIHHIIQIBBHhHBBBB', FORMAT_VERSION, 60, 64 if nested else 0, 0, 4, 0, 1, tick_length, 0, 0,
                         7, 3, 2005, 60, 250, 5, 4, 15, 0)
    return block(0x3001, 60, fields, b'Run\0' + nested)


def icr_record(ml1):
    """A plain ICR calibration record (56 bytes): mode 1, constants, flag, integers, range."""
    return struct.pack('<IdddIIIdd', 1, 0.0, 0.0, ml1, 0, 1, 0, 100000.0, 1000000.0)


KEY_BYTES = bytes([1, 2, 3, 4])


def calibration_block(calibrator_id, record):
    return block(0x0006, 16, struct.pack('<IHH', 0, calibrator_id, 0), record)


def esquire_calibration(c0, c1, c2, first, per_unit):
    return block(0x0006, 16, struct.pack('<IHH', 0, 4097, 0), struct.pack('<5d', c0, c1, c2, first, per_unit))


def spectrum_condition(number, parent_masses, calibration):
    nested = calibration
    if parent_masses:
        nested += block(0x0005, 16, struct.pack('<IB3x', 16, len(parent_masses)),
                        struct.pack('<%df' % len(parent_masses), *parent_masses))
    fields = struct.pack('<IIIIQBBBBf', 40, 1, number, 3, 0, 0, 1, 0, 0, -1.0)
    return block(0x2002, 40, fields, nested)


def profile_spectrum(number, values):
    fields = struct.pack('<IIIBBBBIIfff', 44, number, number, 9, 4, 255, 0, len(values), 0, -1.0, -1.0, -1.0)
    return block(0x1001, 44, fields, struct.pack('<%df' % len(values), *values))


def line_spectrum(number, positions, intensities):
    count = len(positions)
    arrays = struct.pack('<%df' % count, *positions) + struct.pack('<%df' % count, *intensities)
    record = struct.pack('<7I8xf', count, 40, 40 + 4 * count, 0, 0, 0, 0, -1.0) + arrays
    fields = struct.pack('<IIIB3xIIfffff', 52, number, number, 1, count, 255, positions[0], positions[-1],
                         min(intensities), max(intensities), sum(intensities))
    return block(0x1002, 52, fields, record)


def quick_info_record(number, ticks, parent_masses, calibration=None):
    """A quick-info record; `calibration` is (calibrator id, bytes of the calibration part)."""
    masses = struct.pack('<%df' % len(parent_masses), *parent_masses)
    calibrator_id, part = calibration if calibration else (0xFFFF, b'')
    fixed = struct.pack('<HHHHqiiIfffffBBBBfHH', 60 + len(masses) + len(part), 60 if masses else 0,
                        60 + len(masses) if part else 0, 0, ticks, 0, number, 3, -1.0, -1.0, -1.0, -1.0, -1.0, 0, 255,
                        len(parent_masses), 255, -1.0, calibrator_id, 0 if part else 0xFFFF)
    return fixed + masses + part


def table_payload(record):
    return struct.pack('<IHHHH', 12 + len(record), 12, 0, 0, 0) + record


def index_entry(rtype, identifier, position):
    return struct.pack('<HHIIIQ', rtype, 0, 0, identifier, 0, position)


def write_analysis(w, name='analysis', icr=False):
    """A whole analysis directory: MS, MS/MS with one parent mass, MS; the last two share a
    retention time. Masses are 100 + index (Esquire c0 100, c1 1).

    With `icr`, laid out as an FT-ICR instrument writes it: the reference calibrations of the
    meta information and the calibration parts of the quick-info records carry the plain ICR
    calibrator id 257 where a reference id is expected, each record followed by its condition
    key; the second reference calibration stops short of its key."""
    guid = uuid.UUID('1c2d3e4f-5a6b-7c8d-9e0f-a1b2c3d4e5f6')
    tick_length = 100
    data = DataFile(guid.bytes_le)
    nested = b''
    if icr:
        nested = calibration_block(257, icr_record(2.5e8) + KEY_BYTES) + calibration_block(257, icr_record(3.5e8))
        w.note(name + '.reference.ml1', repr(2.5e8))
    meta = data.append(meta_information(tick_length, nested))
    entries = [index_entry(0x3001, 1, meta), index_entry(0x2001, 1, data.append(block(0x2001, 20, struct.pack('<III', 0, 0, 1))))]
    spectra = [(15000, []), (30000, [500.25]), (30000, [])]
    payloads = []
    for number, (ticks, parents) in enumerate(spectra, start=1):
        values = [10.0 * number, 20.0 * number, 30.0 * number, 40.0 * number]
        condition = data.append(spectrum_condition(number, parents, esquire_calibration(100.0, 1.0, 0.0, 0.0, 1.0)))
        profile = data.append(profile_spectrum(number, values))
        line = data.append(line_spectrum(number, [1.0, 2.0], [values[1], values[2]]))
        entries += [index_entry(0x2002, number, condition), index_entry(0x1001, number, profile),
                    index_entry(0x1002, number, line)]
        calibration = (257, icr_record(1.0e8 * number) + KEY_BYTES) if icr else None
        payloads.append(table_payload(quick_info_record(number, ticks, parents, calibration)))
        w.note('%s.%d.time' % (name, number), repr(ticks * tick_length * 1e-6))
        w.note('%s.%d.ms_level' % (name, number), len(parents) + 1)
        w.note('%s.%d.precursor' % (name, number), repr(parents[0] if parents else 0.0))
        for j, value in enumerate(values):
            w.note('%s.%d.mz.%d' % (name, number, j), repr(100.0 + j))
            w.note('%s.%d.intensity.%d' % (name, number, j), repr(value))
    w.note(name + '.spectra', len(spectra))
    w.note(name + '.guid', str(guid))
    w.put(name + '/analysis.baf', bytes(data.data))
    w.put(name + '/analysis.baf_idx', companion(0x7001, guid.bytes_le, [block(0x7002, 18, struct.pack('<I', 42))] + entries))
    w.put(name + '/analysis.baf_xtr', companion(0x7003, guid.bytes_le, [block(0x7004, 20)] + payloads))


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
    write_analysis(w)
    write_analysis(w, 'icr', icr=True)
    with open(os.path.join(sys.argv[1], 'manifest.json'), 'w') as out:
        json.dump(w.manifest, out, indent=1, sort_keys=True)
        out.write('\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
