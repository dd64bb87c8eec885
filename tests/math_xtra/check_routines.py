"""Independent results for the numerical routine tests, computed with numpy (and scipy
where it is installed).

Usage: check_routines.py INPUT OUTPUT
INPUT holds commands, each a header line followed by one line of numbers:
  runmed L        values        -> running median with symmetric shrinking end windows
  polyfit K       x y w x y w.. -> weighted least-squares polynomial, K coefficients, low first
  normcdf         x values      -> standard normal distribution function (needs scipy)
OUTPUT gets one line per command: the numbers, or "skip" when a module is missing.
"""
import sys

import numpy as np


def running_median(values, length):
    m = len(values)
    length = min(length, m)
    h = (length - 1) // 2
    out = []
    for i in range(m):
        k = min(h, i, m - 1 - i)
        out.append(float(np.median(values[i - k:i + k + 1])))
    return out


def poly_fit(triples, k):
    x, y, w = triples[:, 0], triples[:, 1], triples[:, 2]
    vander = np.vander(x, k, increasing=True)
    root_w = np.sqrt(w)
    coeffs, _, _, _ = np.linalg.lstsq(vander * root_w[:, None], y * root_w, rcond=None)
    return [float(c) for c in coeffs]


def normal_cdf(values):
    try:
        from scipy.stats import norm
    except ImportError:
        return None
    return [float(v) for v in norm.cdf(values)]


def main():
    with open(sys.argv[1]) as f:
        lines = [line.split() for line in f if line.strip()]
    results = []
    for header, numbers in zip(lines[0::2], lines[1::2]):
        values = np.array([float(v) for v in numbers])
        if header[0] == "runmed":
            res = running_median(values, int(header[1]))
        elif header[0] == "polyfit":
            res = poly_fit(values.reshape(-1, 3), int(header[1]))
        elif header[0] == "normcdf":
            res = normal_cdf(values)
        else:
            raise SystemExit("unknown command " + header[0])
        results.append("skip" if res is None else " ".join(repr(v) for v in res))
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(results) + "\n")


if __name__ == "__main__":
    main()
