#!/usr/bin/python3
"""What a profile stored without its floor lets a peak picker find: of the envelopes of the truth
(tests/ds_mzxml/make_lcmsms_run.py), the share with a stored point within TOL of the
monoisotopic peak, of any isotope, and at two isotopes or more (where a charge can be read);
with a peak file ("scans mz charge", as bench_run_to_peak_lists writes it), the share of the
last that are found within 0.01 with and without their charge.

  bench/findable_envelopes.py RUN.mzXML TRUTH.tsv [PEAKS.tsv] [--tolerance TOL (0.01)]
"""
import argparse
import base64
import bisect
import collections
import os
import re
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'ds_mzxml'))
import make_lcmsms_run as generator  # noqa: E402


def stored_points(path):
    scans = {}
    text = open(path).read()
    pattern = r'<scan num="(\d+)"[^>]*>.*?<peaks[^>]*>([^<]*)</peaks>'
    for m in re.finditer(pattern, text, re.S):
        raw = base64.b64decode(m.group(2))
        values = struct.unpack('>%df' % (len(raw) // 4), raw)
        scans[int(m.group(1))] = list(values[0::2])
    return scans


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('run')
    parser.add_argument('truth')
    parser.add_argument('peaks', nargs='?')
    parser.add_argument('--tolerance', type=float, default=0.01)
    args = parser.parse_args()
    scans = stored_points(args.run)
    peaks = collections.defaultdict(list)
    if args.peaks:
        for line in open(args.peaks):
            group, mz, z = line.split()
            for scan in group.split(','):
                peaks[int(scan)].append((float(mz), int(z)))
    total = mono = anywhere = two = found = right = 0
    for line in open(args.truth):
        scan, mz, z = line.split()
        scan, mz, z = int(scan), float(mz), int(z)
        mzs = scans.get(scan, [])
        def near(centre):
            i = bisect.bisect_left(mzs, centre - args.tolerance)
            return i < len(mzs) and mzs[i] <= centre + args.tolerance
        terms = generator.isotope_terms((mz - generator.PROTON) * z)
        stored = [near(mz + k * generator.SPACING / z) for k in range(len(terms))]
        total += 1
        mono += stored[0]
        anywhere += any(stored)
        if sum(stored) < 2:
            continue
        two += 1
        hits = [p for p in peaks[scan] if abs(p[0] - mz) <= 0.01]
        found += bool(hits)
        right += any(h[1] == z for h in hits)
    share = lambda n, d: 100.0 * n / d if d else 0.0
    print('%d envelopes: a stored point at the monoisotopic peak %.1f%%, at any isotope %.1f%%, '
          'at two isotopes or more %.1f%%' % (total, share(mono, total), share(anywhere, total), share(two, total)))
    if args.peaks:
        print('of those at two isotopes or more: found %.1f%%, with the charge %.1f%%' % (share(found, two), share(right, two)))


if __name__ == '__main__':
    main()
