#!/usr/bin/env python3
"""Writes a small XMASS TOF spectrum folder that peak picking finds peaks in.

  make_xmass_spectrum.py FOLDER

FOLDER (created with its parents) gets "acqu" and "acqus" (the parameters), "sptype" ("tof"),
"pdata/1/procs" and "fid": 32-bit little-endian intensities on an even time axis from 19900
every 0.5, with m/z = 2.5e6 / 1e12 * t^2 (990 to 2600 m/z, 0.05 to 0.08 m/z a point). The
ions are positive ("POLARI= 1"; a folder without the entry is read as positive too, with a
warning). The spectrum holds a few singly charged peptide-like isotope
envelopes (Poisson terms of a mean that grows with the mass, Gaussian peaks at a resolution of
3500, so six to nine points a peak) over a constant baseline with seeded Gaussian noise. The
same folder is written on every run.
"""

import math
import os
import random
import struct
import sys

DELAY = 19900.0
DW = 0.5
ML1 = 2500000.0
FIRST_MZ = 1000.0
LAST_MZ = 2600.0
RESOLUTION = 3500.0
BASELINE = 200.0
NOISE_SD = 8.0
LAMBDA_PER_MASS = 0.0006416626552274464
ISOTOPE_SPACING = 1.0028927486819
PROTON = 1.00727646688

# Monoisotopic [M+H]+ m/z and the height of the envelope's tallest peak.
ENVELOPES = [
    (1046.5418, 60000.0),
    (1296.6848, 90000.0),
    (1570.6768, 120000.0),
    (1758.9326, 40000.0),
    (2093.0862, 70000.0),
    (2465.1989, 30000.0),
]


def mz_at(index):
    t = DELAY + DW * index
    return ML1 / 1e12 * t * t


def isotope_terms(mass):
    mean = mass * LAMBDA_PER_MASS
    terms = []
    term = math.exp(-mean)
    k = 0
    while True:
        terms.append(term)
        k += 1
        term = term * mean / k
        if k > mean and term < 0.005 * max(terms):
            return terms


def intensities():
    count = int(math.floor((math.sqrt(LAST_MZ * 1e12 / ML1) - DELAY) / DW)) + 1
    first = math.sqrt(FIRST_MZ * 1e12 / ML1)
    if first < DELAY:
        raise SystemExit("the time axis starts after the first m/z")
    noise = random.Random(7)
    values = [BASELINE + noise.gauss(0.0, NOISE_SD) for _ in range(count)]
    for mono, height in ENVELOPES:
        terms = isotope_terms(mono - PROTON)
        top = max(terms)
        sigma = mono / RESOLUTION / (2.0 * math.sqrt(2.0 * math.log(2.0)))
        for k, term in enumerate(terms):
            mu = mono + k * ISOTOPE_SPACING
            peak = height * term / top
            # The points within six widths of the peak: the axis is rising, so search by time.
            lo = int((math.sqrt((mu - 6.0 * sigma) * 1e12 / ML1) - DELAY) / DW)
            hi = int((math.sqrt((mu + 6.0 * sigma) * 1e12 / ML1) - DELAY) / DW) + 1
            for i in range(max(0, lo), min(count - 1, hi) + 1):
                d = mz_at(i) - mu
                values[i] += peak * math.exp(-0.5 * d * d / (sigma * sigma))
    return [int(round(v)) for v in values]


def parameter_file(entries):
    lines = ["##TITLE= generated", "##JCAMPDX= 5.0"]
    lines += ["##$" + entry for entry in entries]
    lines.append("##END=")
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: make_xmass_spectrum.py FOLDER")
    folder = sys.argv[1]
    values = intensities()
    os.makedirs(os.path.join(folder, "pdata", "1"), exist_ok=True)
    acqus = parameter_file([
        "TD= %d" % len(values), "NC= 0", "BYTORDA= 0", "DELAY= %d" % DELAY, "DW= %g" % DW,
        "ML1= %d" % ML1, "ML2= 0", "ML3= 0", "SPType= 0", "POLARI= 1", "AQ_DATE= <2006-05-17T10:15:30>", "InstTyp= 2",
    ])
    for name in ("acqu", "acqus"):
        with open(os.path.join(folder, name), "w", newline="\n") as out:
            out.write(acqus)
    with open(os.path.join(folder, "pdata", "1", "procs"), "w", newline="\n") as out:
        out.write(parameter_file(["SI= %d" % len(values)]))
    with open(os.path.join(folder, "sptype"), "w", newline="\n") as out:
        out.write("tof\n")
    with open(os.path.join(folder, "fid"), "wb") as out:
        out.write(struct.pack("<%di" % len(values), *values))


if __name__ == "__main__":
    main()
