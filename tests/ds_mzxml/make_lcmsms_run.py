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

Options give the shapes of the data users have, each alone or combined (without any of them
the output is the clean run above, byte for byte):
  --floor LEVEL SPREAD   a noise floor under every profile point, Gaussian of that mean and
                         spread, written at every step of the scan's m/z range (no gaps)
  --floor-growth G       with --floor: the floor's spread grows with m/z, SPREAD * (1 + G m/z /
                         1000) (a noise law that changes over the scan)
  --zero-suppress T      profile points of T or less are left out (the floor stored as most
                         converters store it: only the stretches that rise above T remain)
  --mix                  with --floor and --zero-suppress: every other scan keeps its floor,
                         the others are stored without it
  --no-charge            no precursor charge in the file; each precursor is an envelope of
                         its survey scan at the charge (2 or 3) the truth gives it
  --step S               the profile's sampling step in m/z (default 0.01; 0.002-0.005 is
                         fine sampling)
  --fwhm W               the peaks' FWHM at m/z 0 (default 0.06; about 0.18 for an ion trap,
                         0.19-0.23 over the run's range)
  --precursors FILE      also writes the precursors' truth, "scan mz charge" per MS/MS scan
  --heights LOW HIGH     the envelopes' top heights, log-uniform between LOW and HIGH
                         (default 1000 100000)
  --fragments N          envelopes per MS/MS spectrum (default 25)
  --charges LIST         the envelopes' charges, drawn evenly from the comma-separated LIST
                         (default 1,1,2,2,2,3,3,4)
  --precursor-charges L  the precursors' charges, drawn evenly from L (default 2,3)
  --poisson RATE         ion counting: every profile point's value is a count drawn from a
                         Poisson law whose mean is the signal plus RATE ions a point (a carpet
                         of stray ions), and the points that counted 0 are left out; give
                         --heights of a few to some tens of ions
  --gain G               with --poisson: every count written as G units (an instrument whose
                         detector gives G units per ion: the least value kept is G, not 1)
  --carpet-growth G      with --poisson: the carpet grows with m/z, RATE * (1 + G m/z / 1000)
  --round                every intensity stored rounded to a whole number (an instrument that
                         writes integers that are not counts of ions: a floor of tens, heights
                         of thousands), profile or centroided, before any threshold
  --repeat K             every MS/MS scan acquired K times in a row (the same precursor and
                         fragments, each scan its own noise or counts), as an instrument repeats
                         a precursor's scan and the scan grouping sums them (default 1)
Profiles with a floor are drawn with numpy (run with /usr/bin/python3).

usage: make_lcmsms_run.py OUTPUT TRUTH [--msms N] [--profile] [--seed S] [shape options]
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


CHARGES = (1, 1, 2, 2, 2, 3, 3, 4)
PRECURSOR_CHARGES = (2, 3)
HEIGHTS = (1000.0, 100000.0)


def envelopes(rng, count, low, high, charges=CHARGES, heights=HEIGHTS):
    result = []
    decades = (math.log10(heights[0]), math.log10(heights[1]))
    while len(result) < count:
        charge = rng.choice(charges)
        mz = rng.uniform(low, high)
        result.append((mz, charge, 10 ** rng.uniform(*decades)))
    return sorted(result)


ROUND = [False]


def stored(value):
    return float(round(value)) if ROUND[0] else value


def centroid_points(envs):
    points = {}
    for mz, charge, height in envs:
        for k, weight in enumerate(isotope_terms((mz - PROTON) * charge)):
            if weight * height < 200.0:
                continue
            key = round(mz + k * SPACING / charge, 5)
            points[key] = points.get(key, 0.0) + weight * height
    return [(mz, stored(value)) for mz, value in sorted(points.items())]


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
        points.append((i * STEP, stored(max(value, 0.0))))
        previous = i
    if previous is not None:
        points.append(((previous + 1) * STEP, 0.0))
    return points


def shaped_profile_points(rng, envs, low, high, shape, keep_floor):
    """A profile with the shape options: every step from low to high, signal plus floor, then
    the points at or below the threshold left out unless the scan keeps its floor."""
    import numpy
    step = shape.step
    first = int(math.floor(low / step))
    count = int(math.ceil(high / step)) - first + 1
    x = (first + numpy.arange(count)) * step
    signal = numpy.zeros(count)
    for mz, charge, height in envs:
        sigma = (shape.fwhm + mz / 40000.0) / 2.3548
        for k, weight in enumerate(isotope_terms((mz - PROTON) * charge)):
            centre = mz + k * SPACING / charge
            a = max(0, int(math.floor((centre - 5.0 * sigma) / step)) - first)
            b = min(count, int(math.ceil((centre + 5.0 * sigma) / step)) - first + 1)
            if a < b:
                signal[a:b] += weight * height * numpy.exp(-0.5 * ((x[a:b] - centre) / sigma) ** 2)
    noise = numpy.random.default_rng(rng.getrandbits(32))
    if shape.poisson is not None:
        # Ion counting: whole counts, the zeros left out.
        rate = shape.poisson * (1.0 + shape.carpet_growth * x / 1000.0) if shape.carpet_growth else shape.poisson
        values = noise.poisson(signal + rate).astype(float)
        if shape.gain != 1.0:
            values *= shape.gain
        kept = values > 0.0
        return [(float(m), float(v)) for m, v in zip(x[kept], values[kept])]
    values = signal * (1.0 + 0.03 * noise.standard_normal(count))
    if shape.floor is not None:
        spread = shape.floor[1] * (1.0 + shape.floor_growth * x / 1000.0) if shape.floor_growth else shape.floor[1]
        values += shape.floor[0] + spread * noise.standard_normal(count)
    else:
        values += numpy.where(signal > 0.0, 20.0 * noise.random(count), 0.0)
    values = numpy.maximum(values, 0.0)
    if shape.round:
        values = numpy.round(values)
    if shape.zero_suppress is not None and not keep_floor:
        kept = values > shape.zero_suppress
    elif shape.floor is None:
        # No floor: the stretches of signal, each flanked by one zero sample, as the clean run
        # is written.
        inside = signal > 1.0
        flank = numpy.zeros(count, dtype=bool)
        flank[:-1] |= inside[1:]
        flank[1:] |= inside[:-1]
        values = numpy.where(inside, values, 0.0)
        kept = inside | flank
    else:
        kept = numpy.ones(count, dtype=bool)
    # 32-bit m/z as the file holds it
    return [(float(m), float(v)) for m, v in zip(x[kept], values[kept])]


def encode(points):
    values = []
    for mz, intensity in points:
        values.append(mz)
        values.append(intensity)
    return base64.b64encode(struct.pack('>%df' % len(values), *values)).decode('ascii')


def scan_xml(num, level, rt, points, centroided, precursor, with_charge=True):
    lines = ['<scan num="%d" msLevel="%d" peaksCount="%d" polarity="+" centroided="%d" '
             'retentionTime="PT%.3fS" lowMz="%.4f" highMz="%.4f" totIonCurrent="%.1f">\n'
             % (num, level, len(points), 1 if centroided else 0, rt,
                points[0][0] if points else 0.0, points[-1][0] if points else 0.0,
                sum(p[1] for p in points))]
    if precursor is not None and not with_charge:
        lines.append('<precursorMz precursorScanNum="%d" precursorIntensity="%.1f">%.5f'
                     '</precursorMz>\n' % (precursor[0], precursor[1], precursor[3]))
    elif precursor is not None:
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
    parser.add_argument('--floor', type=float, nargs=2, metavar=('LEVEL', 'SPREAD'))
    parser.add_argument('--floor-growth', type=float, default=0.0, metavar='G')
    parser.add_argument('--zero-suppress', type=float, metavar='T')
    parser.add_argument('--mix', action='store_true')
    parser.add_argument('--no-charge', action='store_true')
    parser.add_argument('--step', type=float, default=STEP)
    parser.add_argument('--fwhm', type=float, default=0.06)
    parser.add_argument('--precursors')
    parser.add_argument('--heights', type=float, nargs=2, metavar=('LOW', 'HIGH'), default=HEIGHTS)
    parser.add_argument('--fragments', type=int, default=25)
    parser.add_argument('--charges', type=lambda t: tuple(int(c) for c in t.split(',')), default=CHARGES)
    parser.add_argument('--precursor-charges', type=lambda t: tuple(int(c) for c in t.split(',')),
                        default=PRECURSOR_CHARGES)
    parser.add_argument('--poisson', type=float, metavar='RATE')
    parser.add_argument('--gain', type=float, default=1.0, metavar='G')
    parser.add_argument('--carpet-growth', type=float, default=0.0, metavar='G')
    parser.add_argument('--round', action='store_true')
    parser.add_argument('--repeat', type=int, default=1)
    args = parser.parse_args()
    ROUND[0] = args.round
    if args.floor_growth and args.floor is None:
        parser.error('--floor-growth needs --floor')
    if (args.gain != 1.0 or args.carpet_growth) and args.poisson is None:
        parser.error('--gain and --carpet-growth need --poisson')
    if args.mix and (args.floor is None or args.zero_suppress is None):
        parser.error('--mix needs --floor and --zero-suppress')
    rng = random.Random(args.seed)
    shaped = (args.floor is not None or args.zero_suppress is not None or args.step != STEP
              or args.fwhm != 0.06 or args.poisson is not None)
    scan_index = [0]

    def points_of(envs, low, high):
        if not args.profile:
            return centroid_points(envs)
        if not shaped:
            return profile_points(rng, envs)
        scan_index[0] += 1
        return shaped_profile_points(rng, envs, low, high, args, args.mix and scan_index[0] % 2 == 0)

    precursors = []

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
        survey_envs = envelopes(rng, 30, 400.0, 1400.0, args.charges, args.heights)
        if args.no_charge:
            # The precursors are chosen first, and each is made an envelope of its survey scan
            # at the charge the truth gives it, so that the survey scan can tell it.
            picks = []
            for n in range(min(4, args.msms - 4 * cycle)):
                index = rng.randrange(len(survey_envs))
                charge = rng.choice(args.precursor_charges)
                mz, _, height = survey_envs[index]
                survey_envs[index] = (mz, charge, height)
                picks.append(index)
        points = points_of(survey_envs, 395.0, 1405.0) if args.profile else centroid_points(survey_envs)
        body.append((num, scan_xml(num, 1, rt, points, not args.profile, None)))
        for n in range(min(4, args.msms - 4 * cycle)):
            num += 1
            if args.no_charge:
                mz, charge, height = survey_envs[picks[n]]
            else:
                mz, charge, height = survey_envs[rng.randrange(len(survey_envs))]
                charge = rng.choice(args.precursor_charges)
            envs = envelopes(rng, args.fragments, 110.0, 1900.0, args.charges, args.heights)
            for repeat in range(args.repeat):
                if repeat > 0:
                    num += 1
                points = points_of(envs, 105.0, 1905.0) if args.profile else centroid_points(envs)
                body.append((num, scan_xml(num, 2, rt + 0.3 * (n + 1) + 0.05 * repeat, points, not args.profile,
                                           (survey, height, charge, mz), not args.no_charge)))
                truth.extend('%d\t%.5f\t%d\n' % (num, e[0], e[1]) for e in envs)
                precursors.append('%d\t%.5f\t%d\n' % (num, mz, charge))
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
    if args.precursors:
        with open(args.precursors, 'w', encoding='ascii', newline='\n') as out:
            out.write(''.join(precursors))


if __name__ == '__main__':
    main()
