#!/bin/bash
# Reading every spectrum of one large mzXML run: this system's reader against msconvert and
# OpenMS (FileConverter, FileInfo) on the same file in the same run, from the same warm page
# cache. Prints each time and the peer's time divided by ours (above 1: we are faster).
#
#   bench/mzxml_vs_peers.sh            (MZXML_BENCH_FILE, default /tmp/mzxml_bench_200mb.mzXML,
#                                       is generated when missing; BUILD names a Release build)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench-release}
export MZXML_BENCH_FILE=${MZXML_BENCH_FILE:-/tmp/mzxml_bench_200mb.mzXML}
OUT=$(mktemp -d /tmp/mzxml_vs_peers.XXXXXX)
trap 'rm -rf "$OUT"' EXIT

if [ ! -f "$MZXML_BENCH_FILE" ]; then
    echo "generating $MZXML_BENCH_FILE"
    /usr/bin/python3 "$ROOT/tests/ds_mzxml/make_mzxml.py" "$MZXML_BENCH_FILE" --megabytes 210 --peaks 1500 --msms 4
fi
source "$ROOT/bench/build_benchmark.sh"
build_benchmark bench_mzxml
cat "$MZXML_BENCH_FILE" > /dev/null

# Wall-clock seconds of one command, its output discarded.
seconds() {
    local start end
    start=$(date +%s.%N)
    if ! "$@" > /dev/null 2>&1; then
        echo "failed" && return 0
    fi
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

ours=$(seconds "$BUILD/bench/bench_mzxml" --benchmark_filter=EverySpectrum --benchmark_min_time=0)
printf 'file: %s (%s bytes)\n' "$MZXML_BENCH_FILE" "$(stat -c %s "$MZXML_BENCH_FILE")"
printf '%-34s %8s s\n' "ours (open, scan table, spectra)" "$ours"

report() {
    local name=$1 time
    shift
    if ! command -v "$1" > /dev/null; then
        printf '%-34s %8s\n' "$name" "absent"
        return
    fi
    time=$(seconds "$@")
    if [ "$time" = failed ]; then
        printf '%-34s %8s\n' "$name" "failed"
        return
    fi
    printf '%-34s %8s s   ratio %s\n' "$name" "$time" "$(awk -v p="$time" -v o="$ours" 'BEGIN { printf "%.2f", p / o }')"
}

report "msconvert to mzML" msconvert "$MZXML_BENCH_FILE" --mzML -o "$OUT"
report "OpenMS FileConverter to mzML" FileConverter -in "$MZXML_BENCH_FILE" -out "$OUT/converted.mzML"
report "OpenMS FileInfo" FileInfo -in "$MZXML_BENCH_FILE"
