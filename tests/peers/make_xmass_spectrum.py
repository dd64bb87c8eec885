#!/usr/bin/env python3
"""Writes a small XMASS/XTOF spectrum folder for the wizard's end-to-end runs.

    make_xmass_spectrum.py FOLDER

FOLDER (created with its parents) receives what a MALDI-TOF instrument writes for one
spectrum: "acqu" and "acqus" (JCAMP parameters: TD points from DELAY in steps of DW, and the
calibration ML1/ML2 that makes m/z = ((DELAY + DW * i) - ML2)^2 * ML1 / 1e12), "sptype",
"pdata/1/procs" and "fid" (little-endian 32-bit intensities). The spectrum runs from about
1000 to 3000 m/z and holds a few peptide-like isotope clusters on a low, noisy baseline, so
that peak picking finds peaks. The bytes are the same on every run.
"""
import math
import os
import struct
import sys

DELAY = 8400.0
DW = 0.05
ML1 = 16000000.0
ML2 = 500.0
POINTS = 116000
MONOISOTOPIC = [1045.564, 1296.685, 1570.677, 2211.105, 2465.199, 2854.342]
SIGMA = 0.06  # m/z


def mz_of(i):
    t = DELAY + DW * i - ML2
    return t * t * ML1 / 1e12


def intensities():
    values = []
    seed = 12345
    for i in range(POINTS):
        mz = mz_of(i)
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        value = 120.0 + (seed % 41) - 20.0
        for n, mono in enumerate(MONOISOTOPIC):
            height = 8000.0 / (1 + n)
            for k, share in enumerate((1.0, 0.6, 0.25)):
                d = mz - (mono + 1.00335 * k)
                if abs(d) < 8 * SIGMA:
                    value += height * share * math.exp(-0.5 * (d / SIGMA) ** 2)
        values.append(int(value))
    return values


def parameters(entries):
    lines = ["##TITLE= test spectrum", "##JCAMPDX= 5.0"]
    lines += ["##$%s= %s" % (name, value) for name, value in entries]
    lines.append("##END=")
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_xmass_spectrum.py FOLDER\n")
        return 2
    folder = sys.argv[1]
    os.makedirs(os.path.join(folder, "pdata", "1"), exist_ok=True)
    acqus = parameters([("TD", POINTS), ("NC", 0), ("BYTORDA", 0), ("DELAY", int(DELAY)), ("DW", DW),
                        ("ML1", int(ML1)), ("ML2", int(ML2)), ("ML3", 0), ("SPType", 0),
                        ("AQ_DATE", "<2006-05-17T10:15:30>"), ("InstTyp", 2)])
    for name in ("acqu", "acqus"):
        with open(os.path.join(folder, name), "w") as out:
            out.write(acqus)
    with open(os.path.join(folder, "sptype"), "w") as out:
        out.write("tof\n")
    with open(os.path.join(folder, "pdata", "1", "procs"), "w") as out:
        out.write(parameters([("SI", POINTS)]))
    with open(os.path.join(folder, "fid"), "wb") as out:
        out.write(struct.pack("<%di" % POINTS, *intensities()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
