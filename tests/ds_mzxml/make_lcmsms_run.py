#!/usr/bin/python3
"""Writes a generated LC-MS/MS run as mzXML 2.1 and the truth of its MS/MS spectra.

Each cycle is one MS scan followed by four MS/MS scans of precursors at charges 2 and 3. Every
spectrum holds isotope envelopes (Poisson terms of an averagine-like mass, spaced 1.00289 / z)
at charges 1 to 4, with intensities over two decades. As profile data the envelopes are
Gaussian peaks (FWHM 0.06 + m/z / 40000) sampled on an even 0.01 Th grid, written only where
the signal is above zero, with a little noise, each stretch flanked by zero samples; as
centroided data each isotope term above the threshold is one point. The truth file lists, per
MS/MS scan, the monoisotopic m/z and the charge of every envelope as tab-separated
"scan mz charge". The same arguments always give the same bytes.

usage: make_lcmsms_run.py OUTPUT TRUTH [--msms N] [--profile] [--seed S]
"""
import argparse
import base64
import math
import random
import struct

PROTON = 1.007276
SPACING = 1.0028927486819
LAMBDA_PER_MASS = 0.0006416626552274464
STEP = 0.01


def isotope_terms(mass):
    lam = mass * LAMBDA_PER_MASS
    terms = []
    term = math.exp(-lam)
    k = 0
    while k < 2 or term > 0.02 * max(terms):
        terms.append(term)
        k += 1
        term = term * lam / k
    top = max(terms)
    return [t / top for t in terms]


def envelopes(rng, count, low, high):
    result = []
    while len(result) < count:
        charge = rng.choice((1, 1, 2, 2, 2, 3, 3, 4))
        mz = rng.uniform(low, high)
        result.append((mz, charge, 10 ** rng.uniform(3.0, 5.0)))
    return sorted(result)


def centroid_points(envs):
    points = {}
    for mz, charge, height in envs:
        for k, weight in enumerate(isotope_terms((mz - PROTON) * charge)):
            if weight * height < 200.0:
                continue
            key = round(mz + k * SPACING / charge, 5)
            points[key] = points.get(key, 0.0) + weight * height
    return sorted(points.items())


def profile_points(rng, envs):
    grid = {}
    for mz, charge, height in envs:
        sigma = (0.06 + mz / 40000.0) / 2.3548
        for k, weight in enumerate(isotope_terms((mz - PROTON) * charge)):
            centre = mz + k * SPACING / charge
            first = int(math.floor((centre - 4.0 * sigma) / STEP))
            last = int(math.ceil((centre + 4.0 * sigma) / STEP))
            for i in range(first, last + 1):
                x = i * STEP
                grid[i] = grid.get(i, 0.0) + weight * height * math.exp(-0.5 * ((x - centre) / sigma) ** 2)
    # Every stretch of signal is flanked by one zero sample on each side, as instruments write
    # profile data; wavelet pickers that resample the spectrum need those zeros at the gaps.
    points = []
    previous = None
    for i in sorted(grid):
        if previous is not None and i - previous > 2:
            points.append(((previous + 1) * STEP, 0.0))
        if previous is None or i - previous > 2:
            points.append(((i - 1) * STEP, 0.0))
        elif i - previous == 2:
            points.append(((i - 1) * STEP, 0.0))
        value = grid[i] * (1.0 + 0.03 * rng.gauss(0.0, 1.0)) + 20.0 * rng.random()
        points.append((i * STEP, max(value, 0.0)))
        previous = i
    if previous is not None:
        points.append(((previous + 1) * STEP, 0.0))
    return points


def encode(points):
    values = []
    for mz, intensity in points:
        values.append(mz)
        values.append(intensity)
    return base64.b64encode(struct.pack('>%df' % len(values), *values)).decode('ascii')


def scan_xml(num, level, rt, points, centroided, precursor):
    lines = ['<scan num="%d" msLevel="%d" peaksCount="%d" polarity="+" centroided="%d" '
             'retentionTime="PT%.3fS" lowMz="%.4f" highMz="%.4f" totIonCurrent="%.1f">\n'
             % (num, level, len(points), 1 if centroided else 0, rt,
                points[0][0] if points else 0.0, points[-1][0] if points else 0.0,
                sum(p[1] for p in points))]
    if precursor is not None:
        lines.append('<precursorMz precursorScanNum="%d" precursorIntensity="%.1f" precursorCharge="%d">%.5f'
                     '</precursorMz>\n' % precursor)
    lines.append('<peaks precision="32" byteOrder="network" pairOrder="m/z-int">%s</peaks>\n' % encode(points))
    lines.append('</scan>\n')
    return ''.join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('output')
    parser.add_argument('truth')
    parser.add_argument('--msms', type=int, default=2000)
    parser.add_argument('--profile', action='store_true')
    parser.add_argument('--seed', type=int, default=59)
    args = parser.parse_args()
    rng = random.Random(args.seed)

    head = ('<?xml version="1.0" encoding="ISO-8859-1"?>\n'
            '<mzXML xmlns="http://sashimi.sourceforge.net/schema_revision/mzXML_2.1">\n'
            '<msRun scanCount="%d" startTime="PT0S" endTime="PT%dS">\n'
            '<parentFile fileName="generated.raw" fileType="RAWData" '
            'fileSha1="0000000000000000000000000000000000000000"/>\n'
            '<dataProcessing centroided="%d"><software type="conversion" name="make_lcmsms_run" '
            'version="1"/></dataProcessing>\n')
    cycles = (args.msms + 3) // 4
    body = []
    offsets = []
    truth = []
    num = 0
    position = 0
    for cycle in range(cycles):
        rt = 2.0 * cycle
        num += 1
        survey = num
        survey_envs = envelopes(rng, 30, 400.0, 1400.0)
        points = profile_points(rng, survey_envs) if args.profile else centroid_points(survey_envs)
        body.append((num, scan_xml(num, 1, rt, points, not args.profile, None)))
        for n in range(min(4, args.msms - 4 * cycle)):
            num += 1
            mz, charge, height = survey_envs[rng.randrange(len(survey_envs))]
            charge = rng.choice((2, 3))
            envs = envelopes(rng, 25, 110.0, 1900.0)
            points = profile_points(rng, envs) if args.profile else centroid_points(envs)
            body.append((num, scan_xml(num, 2, rt + 0.3 * (n + 1), points, not args.profile,
                                       (survey, height, charge, mz))))
            truth.extend('%d\t%.5f\t%d\n' % (num, e[0], e[1]) for e in envs)
    text = head % (num, 2 * cycles, 0 if args.profile else 1)
    position = len(text.encode('ascii'))
    parts = [text]
    for scan_num, xml in body:
        offsets.append((scan_num, position))
        parts.append(xml)
        position += len(xml.encode('ascii'))
    parts.append('</msRun>\n')
    position += len('</msRun>\n')
    index_offset = position
    parts.append('<index name="scan">\n')
    parts.extend('<offset id="%d">%d</offset>\n' % item for item in offsets)
    parts.append('</index>\n<indexOffset>%d</indexOffset>\n<sha1>0000000000000000000000000000000000000000</sha1>\n'
                 '</mzXML>\n' % index_offset)
    with open(args.output, 'w', encoding='ascii', newline='\n') as out:
        out.write(''.join(parts))
    with open(args.truth, 'w', encoding='ascii', newline='\n') as out:
        out.write(''.join(truth))


if __name__ == '__main__':
    main()
