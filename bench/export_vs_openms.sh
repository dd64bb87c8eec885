#!/bin/bash
# Writing 100,000 MS/MS peak lists as PGF text: this system's export against OpenMS
# FileConverter writing the same lists as MGF (its name for the generic peak-list text).
# OpenMS reads the lists from our mzData of them; its reading alone is timed with FileInfo
# on the same file and subtracted, so both figures are the writing of the text.
# Prints the times and OpenMS's writing time divided by ours (above 1: we are faster).
#
#   bench/export_vs_openms.sh          (BUILD names a Release build, built when missing)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench-release}
OUT=$(mktemp -d /tmp/export_vs_openms.XXXXXX)
trap 'rm -rf "$OUT"' EXIT

for tool in /usr/bin/FileConverter /usr/bin/FileInfo; do
    if [ ! -x "$tool" ]; then
        echo "skipped: $tool is not installed (Debian package topp)"
        exit 0
    fi
done
source "$ROOT/bench/build_benchmark.sh"
build_benchmark bench_export

# Our wall time per export of all lists as PGF (ms, real_time of the CSV), its rate, and the
# files for OpenMS.
EXPORT_BENCH_DIR="$OUT" "$BUILD/bench/bench_export" --benchmark_filter=BM_ExportPgf \
    --benchmark_format=csv > "$OUT/ours.csv" 2> /dev/null
ours_ms=$(awk -F, '/BM_ExportPgf/ { print $3 }' "$OUT/ours.csv")
ours_rate=$(awk -F, '/BM_ExportPgf/ { printf "%.0f", $6 / 1e6 }' "$OUT/ours.csv")

# Wall-clock seconds of one command, its output discarded.
seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

cat "$OUT/ours.mzData" > /dev/null
read_s=$(seconds /usr/bin/FileInfo -in "$OUT/ours.mzData")
convert_s=$(seconds /usr/bin/FileConverter -in "$OUT/ours.mzData" -out "$OUT/openms.mgf")
blocks_ours=$(grep -c '^BEGIN IONS' "$OUT/ours.mgf")
blocks_openms=$(grep -c '^BEGIN IONS' "$OUT/openms.mgf")

printf 'lists written: ours %s, OpenMS %s; PGF size %s bytes\n' "$blocks_ours" "$blocks_openms" \
    "$(stat -c %s "$OUT/ours.mgf")"
printf '%-40s %10.3f s  (%s MB/s)\n' "ours: export as PGF" "$(awk -v m="$ours_ms" 'BEGIN { print m / 1000 }')" "$ours_rate"
printf '%-40s %10.3f s\n' "OpenMS: read mzData and write MGF" "$convert_s"
printf '%-40s %10.3f s\n' "OpenMS: read mzData only (FileInfo)" "$read_s"
awk -v c="$convert_s" -v r="$read_s" -v o="$ours_ms" 'BEGIN {
    w = c - r; if (w < 0.001) w = 0.001;
    printf "%-40s %10.3f s\n", "OpenMS: writing MGF (difference)", w;
    printf "ratio OpenMS writing / ours: %.1f  (whole conversion / ours: %.1f)\n", w / (o / 1000), c / (o / 1000);
}'
