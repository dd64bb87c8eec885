#!/bin/bash
# Peak picking speed: this system's PeakPicker::detectPeaks against OpenMS PeakPickerHiRes and
# PeakPickerWavelet on the same realistic profile spectra (10^4, 5x10^4 and 2x10^5 points),
# in the same run. The benchmark program writes its spectra as mzML for the OpenMS tools.
# An OpenMS tool's time per spectrum is (time for 8 spectra - time for 1 spectrum) / 7, so
# its start-up and file loading cancel out. Prints milliseconds per spectrum and the peer's
# time divided by ours (above 1: we are faster).
#
#   bench/peak_picking_vs_openms.sh      (BUILD names a Release build, default build-bench-release)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench-release}
OUT=$(mktemp -d /tmp/peak_picking_vs_openms.XXXXXX)
trap 'rm -rf "$OUT"' EXIT
export HALVORN_REGISTRY_DIR=${HALVORN_REGISTRY_DIR:-$OUT/registry}
mkdir -p "$HALVORN_REGISTRY_DIR"

if [ ! -x "$BUILD/bench/bench_peak_picking" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
    cmake --build "$BUILD" --target bench_peak_picking --parallel 3 > /dev/null
fi

PEAK_PICKING_MZML_DIR="$OUT" "$BUILD/bench/bench_peak_picking" --benchmark_format=csv \
    --benchmark_min_time=${MIN_TIME:-1} 2> /dev/null > "$OUT/ours.csv"

# Wall-clock seconds of one command, its output discarded ("failed" when it fails).
seconds() {
    local start end
    start=$(date +%s.%N)
    if ! "$@" > /dev/null 2>&1; then
        echo failed && return 0
    fi
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }'
}

# Milliseconds per spectrum of an OpenMS tool on the spectra of one size.
peer_ms() {
    local tool=$1 points=$2 many one
    if ! command -v "$tool" > /dev/null; then
        echo absent && return 0
    fi
    many=$(seconds "$tool" -in "$OUT/profile_$points.mzML" -out "$OUT/$tool.many.mzML" -threads 1)
    one=$(seconds "$tool" -in "$OUT/single_$points.mzML" -out "$OUT/$tool.one.mzML" -threads 1)
    if [ "$many" = failed ] || [ "$one" = failed ]; then
        echo failed && return 0
    fi
    awk -v m="$many" -v o="$one" 'BEGIN { v = (m - o) / 7 * 1000; if (v < 0.001) v = 0.001; printf "%.2f", v }'
}

printf '%-8s %12s %22s %22s\n' points "ours ms" "PeakPickerHiRes ms" "PeakPickerWavelet ms"
for points in 10000 50000 200000; do
    # The CSV's third field is the real time per iteration (one spectrum), in milliseconds.
    ours=$(awk -F, -v p="BM_DetectPeaks/$points" '$1 ~ p { printf "%.2f", $3 }' "$OUT/ours.csv")
    line=$(printf '%-8s %12s' "$points" "$ours")
    for tool in PeakPickerHiRes PeakPickerWavelet; do
        peer=$(peer_ms "$tool" "$points")
        case "$peer" in
        absent | failed) line+=$(printf ' %22s' "$peer") ;;
        *) line+=$(printf ' %10s (ratio %5s)' "$peer" "$(awk -v p="$peer" -v o="$ours" 'BEGIN { printf "%.2f", p / o }')") ;;
        esac
    done
    echo "$line"
done
