#!/usr/bin/python3
"""Draws one MS/MS spectrum of a generated mzXML run with the peaks the engine's job found in it
and their charges, as a PNG for the documents.

usage: spectrum_figure.py RUN.mzXML PEAKS.txt OUTPUT.png

PEAKS.txt holds the job's peaks as "scans mz charge" lines (bench_run_to_peak_lists with
RUN_TO_PEAK_LISTS_PEAKS): the scans summed into the peak's list, joined by commas. The figure
shows the first MS/MS scan of the list with the most peaks, its profile as measured, and each peak
found as a mark labelled with its charge.
"""
import base64
import re
import struct
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

SCAN = re.compile(r'<scan\b([^>]*)>', re.S)
PEAKS = re.compile(r'<peaks\b[^>]*>([^<]*)</peaks>', re.S)


def attribute(text, name):
    found = re.search(r'\b%s="([^"]*)"' % name, text)
    return found.group(1) if found else None


def read_scans(path):
    """{scan number: (ms level, [m/z], [intensity])} of an uncompressed 32-bit mzXML file."""
    text = open(path, encoding="utf-8").read()
    scans = {}
    for match in SCAN.finditer(text):
        number = int(attribute(match.group(1), "num"))
        level = int(attribute(match.group(1), "msLevel"))
        data = base64.b64decode(PEAKS.search(text, match.end()).group(1))
        values = struct.unpack(">%df" % (len(data) // 4), data)
        scans[number] = (level, list(values[0::2]), list(values[1::2]))
    return scans


def read_peaks(path):
    """{first scan of a list: [(m/z, charge)]}."""
    lists = {}
    for line in open(path, encoding="utf-8"):
        fields = line.split()
        if len(fields) != 3:
            continue
        first = int(fields[0].split(",")[0])
        lists.setdefault(first, []).append((float(fields[1]), int(fields[2])))
    return lists


def main():
    run, peaks_file, output = sys.argv[1:4]
    scans = read_scans(run)
    lists = {scan: found for scan, found in read_peaks(peaks_file).items() if scans.get(scan, (0,))[0] == 2}
    if not lists:
        sys.exit("spectrum_figure: no MS/MS list with peaks in " + peaks_file)
    scan = max(sorted(lists), key=lambda number: len(lists[number]))
    _, mz, intensity = scans[scan]
    found = sorted(lists[scan])

    figure, axes = plt.subplots(figsize=(10, 4.2), dpi=100)
    axes.plot(mz, intensity, color="#4a6fa5", linewidth=0.7, label="profile as measured")
    top = max(intensity)
    for peak_mz, charge in found:
        near = [i for i, m in enumerate(mz) if abs(m - peak_mz) < 0.05]
        height = max((intensity[i] for i in near), default=0.0)
        axes.plot([peak_mz], [height], marker="v", color="#c0392b", markersize=5)
        axes.annotate("%d+" % charge if charge > 0 else "?", (peak_mz, height), textcoords="offset points",
                      xytext=(0, 6), ha="center", fontsize=7, color="#c0392b")
    axes.set_ylim(0, top * 1.15)
    axes.set_xlabel("m/z")
    axes.set_ylabel("intensity")
    axes.set_title("MS/MS scan %d of a generated run: %d peaks found, marked with their charge" % (scan, len(found)))
    axes.plot([], [], marker="v", color="#c0392b", linestyle="none", label="peak found (charge)")
    axes.legend(loc="upper right", fontsize=8)
    figure.tight_layout()
    figure.savefig(output)


if __name__ == "__main__":
    main()
