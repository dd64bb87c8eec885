#!/bin/bash
# Peak picking speed: this system's PeakPicker::detectPeaks against OpenMS PeakPickerHiRes and
# PeakPickerWavelet on the same realistic profile spectra (10^4, 5x10^4 and 2x10^5 points),
# in the same run. The benchmark program writes its spectra as mzML for the OpenMS tools.
# An OpenMS tool's time per spectrum is the wall time it reports for picking the spectra of
# its file (8 spectra, repeated up to 8 times), so start-up, loading and storing are left out;
# ours is the median of three repetitions of at least MIN_TIME seconds each.
# Prints milliseconds per spectrum and the peer's time divided by ours (above 1: we are
# faster).
#
#   bench/peak_picking_vs_openms.sh      (BUILD names a Release build, default build-bench-release)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench-release}
OUT=$(mktemp -d /tmp/peak_picking_vs_openms.XXXXXX)
trap 'rm -rf "$OUT"' EXIT
export HALVORN_REGISTRY_DIR=${HALVORN_REGISTRY_DIR:-$OUT/registry}
mkdir -p "$HALVORN_REGISTRY_DIR"

source "$ROOT/bench/build_benchmark.sh"
build_benchmark bench_peak_picking

# Ours: the median of three repetitions, so that a moment of load on a shared machine does
# not stand for the whole.
PEAK_PICKING_MZML_DIR="$OUT" "$BUILD/bench/bench_peak_picking" --benchmark_format=csv \
    --benchmark_min_time=${MIN_TIME:-1} --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    2> /dev/null > "$OUT/ours.csv"

# Milliseconds per spectrum of an OpenMS tool on the spectra of one size: the wall time the
# tool reports for its picking step (loading and storing excluded) over the spectrum count
# of the file. OpenMS writes that time as "S s", "MM:SS m" or "HH:MM:SS h".
peer_ms() {
    local tool=$1 points=$2 log count
    if ! command -v "$tool" > /dev/null; then
        echo absent && return 0
    fi
    log="$OUT/$tool.$points.log"
    count=$(grep -c '<spectrum index=' "$OUT/profile_$points.mzML")
    if ! "$tool" -in "$OUT/profile_$points.mzML" -out "$OUT/$tool.mzML" -threads 1 > "$log" 2>&1; then
        echo failed && return 0
    fi
    awk -v n="$count" '
        /Progress of .picking peaks./ { picking = 1; next }
        picking && /took/ {
            if (!match($0, /[0-9.:]+ [smh] \(Wall\)/)) next
            split(substr($0, RSTART, RLENGTH), w, " ")
            k = split(w[1], part, ":"); t = 0
            for (i = 1; i <= k; ++i) t = t * 60 + part[i]
            if (w[2] == "m" && k == 1) t *= 60
            if (w[2] == "h" && k == 1) t *= 3600
            if (w[2] == "h" && k == 2) t *= 60
            printf "%.2f", t * 1000 / n; found = 1; exit
        }
        END { if (!found) printf "failed" }' "$log"
}

printf '%-8s %12s %22s %22s\n' points "ours ms" "PeakPickerHiRes ms" "PeakPickerWavelet ms"
for points in 10000 50000 200000; do
    # The CSV's third field is the real time per iteration (one spectrum), in milliseconds.
    ours=$(awk -F, -v p="BM_DetectPeaks/${points}_median" '$1 ~ p { printf "%.2f", $3 }' "$OUT/ours.csv")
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
