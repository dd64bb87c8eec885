#!/usr/bin/python3
"""Writes a consistent mzXML 2.1 file of generated scans for tests and benchmarks.

Scans are numbered 1..N in file order: each MS scan is followed by its MS/MS scans,
nested inside it as instruments write them. Peaks are 32-bit floats in network byte order,
m/z then intensity; m/z values ascend within a scan. The scan index at the end is correct
unless asked otherwise. The same arguments always give the same bytes.

usage: make_mzxml.py OUTPUT [--scans N | --megabytes M] [--peaks P] [--msms K]
                            [--index good|none|broken-offset|broken-id|past-end]
                            [--wrap] [--minutes]
"""
import argparse
import base64
import random
import struct
import sys

POOL = 32  # distinct peak lists, reused in turn, so that large files are quick to write


def peak_pool(peaks, seed, ms_level):
    rng = random.Random(seed * 7 + ms_level)
    pool = []
    for _ in range(POOL):
        count = peaks if ms_level == 1 else max(1, peaks // 4)
        low = 400.0 if ms_level == 1 else 110.0
        mz = sorted(rng.uniform(low, low + 1400.0) for _ in range(count))
        values = []
        for m in mz:
            values.append(m)
            values.append(float(rng.randint(1, 2000000)))
        raw = struct.pack('>%df' % len(values), *values)
        # round-trip through 32 bits so that the file holds exactly these values
        pool.append((count, base64.b64encode(raw).decode('ascii')))
    return pool


def wrap(text, width=76):
    return '\n'.join(text[i:i + width] for i in range(0, len(text), width))


def duration(seconds, minutes):
    if minutes:
        return 'PT%dM%.3fS' % (int(seconds // 60), seconds - 60 * int(seconds // 60))
    return 'PT%.3fS' % seconds


def scan_xml(num, level, rt, peaks, pool_entry, precursor, minutes, wrap_peaks, indent):
    count, encoded = pool_entry
    pad = ' ' * indent
    lines = ['%s<scan num="%d"\n' % (pad, num),
             '%s      msLevel="%d"\n' % (pad, level),
             '%s      peaksCount="%d"\n' % (pad, count),
             '%s      polarity="+"\n' % pad,
             '%s      retentionTime="%s"\n' % (pad, duration(rt, minutes)),
             '%s      totIonCurrent="%d">\n' % (pad, 1000 * num + 7)]
    if precursor is not None:
        lines.append('%s  <precursorMz precursorIntensity="1000" precursorCharge="%d">%.4f</precursorMz>\n'
                     % (pad, precursor[1], precursor[0]))
    text = wrap(encoded) if wrap_peaks else encoded
    lines.append('%s  <peaks precision="32"\n%s         byteOrder="network"\n'
                 '%s         pairOrder="m/z-int">%s</peaks>\n' % (pad, pad, pad, text))
    return ''.join(lines)


def build(args):
    out = []
    size = 0
    offsets = []

    def emit(text):
        nonlocal size
        data = text.encode('ascii')
        out.append(data)
        size += len(data)

    ms1_pool = peak_pool(args.peaks, args.seed, 1)
    ms2_pool = peak_pool(args.peaks, args.seed, 2)
    cycle = 1 + args.msms
    if args.megabytes:
        per_cycle = len(ms1_pool[0][1]) + args.msms * len(ms2_pool[0][1]) + 400 * cycle
        cycles = max(1, int(args.megabytes * 1024 * 1024 / per_cycle) + 1)
        total = cycles * cycle
    else:
        total = args.scans
    emit('<?xml version="1.0" encoding="ISO-8859-1"?>\n'
         '<mzXML\n xmlns="http://sashimi.sourceforge.net/schema_revision/mzXML_2.1"\n'
         ' xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"\n'
         ' xsi:schemaLocation="http://sashimi.sourceforge.net/schema_revision/mzXML_2.1 '
         'http://sashimi.sourceforge.net/schema_revision/mzXML_2.1/mzXML_idx_2.1.xsd">\n')
    emit(' <msRun scanCount="%d"\n        startTime="PT1S"\n        endTime="PT%dS">\n' % (total, total + 1))
    emit('  <parentFile fileName="file://generated/run.RAW" fileType="RAWData"'
         ' fileSha1="0000000000000000000000000000000000000000"/>\n'
         '  <msInstrument>\n'
         '    <msManufacturer category="msManufacturer" value="Generated"/>\n'
         '    <msModel category="msModel" value="Model 1"/>\n'
         '    <msIonisation category="msIonisation" value="ESI"/>\n'
         '    <msMassAnalyzer category="msMassAnalyzer" value="Ion Trap"/>\n'
         '    <msDetector category="msDetector" value="EMT"/>\n'
         '    <software type="acquisition" name="Generator" version="1"/>\n'
         '  </msInstrument>\n'
         '  <dataProcessing centroided="1">\n'
         '    <software type="conversion" name="make_mzxml" version="1"/>\n'
         '  </dataProcessing>\n')
    num = 1
    survey = None
    while num <= total:
        level = 1 if (num - 1) % cycle == 0 else 2
        rt = 1.0 + 0.75 * num
        if level == 1:
            if survey is not None:
                emit('  </scan>\n')
            survey = num
            offsets.append(size + 2)
            emit(scan_xml(num, 1, rt, args.peaks, ms1_pool[num % POOL], None, args.minutes, args.wrap, 2))
        else:
            precursor = (400.0 + (num * 37.25) % 1400.0, 1 + num % 3)
            offsets.append(size + 4)
            emit(scan_xml(num, 2, rt, args.peaks, ms2_pool[num % POOL], precursor, args.minutes, args.wrap, 4))
            emit('    </scan>\n')
        num += 1
    if survey is not None:
        emit('  </scan>\n')
    emit(' </msRun>\n')
    index_offset = size + 1
    if args.index != 'none':
        emit(' <index name="scan">\n')
        for i, offset in enumerate(offsets, 1):
            if args.index == 'broken-offset' and i == len(offsets) // 2 + 1:
                offset += 3
            shown = i + 1 if args.index == 'broken-id' and i == len(offsets) // 2 + 1 else i
            emit('  <offset id="%d">%d</offset>\n' % (shown, offset))
        emit(' </index>\n')
        if args.index == 'past-end':
            index_offset = size + 1000000
        emit(' <indexOffset>%d</indexOffset>\n' % index_offset)
    emit(' <sha1>0000000000000000000000000000000000000000</sha1>\n</mzXML>\n')
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('output')
    parser.add_argument('--scans', type=int, default=12)
    parser.add_argument('--megabytes', type=float, default=0)
    parser.add_argument('--peaks', type=int, default=200)
    parser.add_argument('--msms', type=int, default=3)
    parser.add_argument('--seed', type=int, default=1)
    parser.add_argument('--index', default='good', choices=['good', 'none', 'broken-offset', 'broken-id', 'past-end'])
    parser.add_argument('--wrap', action='store_true', help='break the base64 text into lines of 76')
    parser.add_argument('--minutes', action='store_true', help='write retention times with minutes')
    args = parser.parse_args()
    if args.scans < 1 or args.peaks < 1 or args.msms < 0:
        parser.error('counts must be positive')
    with open(args.output, 'wb') as f:
        for chunk in build(args):
            f.write(chunk)
    return 0


if __name__ == '__main__':
    sys.exit(main())
