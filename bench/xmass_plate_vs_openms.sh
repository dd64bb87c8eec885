#!/bin/bash
# Opening and reading a plate of 96 XMASS TOF spectra (100,000 points each): this system's
# plug-in against OpenMS FileConverter (-in_type fid, to mzML) on the same spectrum
# directories. Prints the time of the whole plate for each side, the time per spectrum and
# the peer's time divided by ours.
#
#   bench/xmass_plate_vs_openms.sh        (BUILD names a Release build)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build}
DATA=$(mktemp -d /tmp/xmass_plate.XXXXXX)
trap 'rm -rf "$DATA"' EXIT
export ZIRIDO_BENCH_DIR=$DATA

source "$ROOT/bench/build_benchmark.sh"
build_benchmark bench_xmass_plate raxo_ds_zirido_zodi

# Our plate time in milliseconds (the benchmark also writes the plate into $DATA).
ours=$("$BUILD/bench/bench_xmass_plate" --benchmark_format=csv 2> /dev/null |
    awk -F, '/openAndReadPlate/ { print $3 }')

if ! command -v FileConverter > /dev/null; then
    echo "ours: ${ours} ms for 96 spectra; OpenMS FileConverter is absent"
    exit 0
fi
start=$(date +%s%N)
for fid in $(find "$DATA" -name fid | sort); do
    FileConverter -in "$fid" -in_type fid -out "$(dirname "$fid")/x.mzML" > /dev/null 2>&1
done
end=$(date +%s%N)
peer=$(( (end - start) / 1000000 ))

awk -v o="$ours" -v p="$peer" 'BEGIN {
    printf "ours: %.1f ms (%.2f ms per spectrum)\n", o, o / 96
    printf "OpenMS FileConverter: %d ms (%.2f ms per spectrum)\n", p, p / 96
    printf "peer / ours: %.1f\n", p / o
}'
