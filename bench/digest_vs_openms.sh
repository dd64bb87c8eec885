#!/bin/bash
# Digesting 20,000 generated proteins with trypsin and 2 missed cleavages: this system's
# calculator (reading the FASTA file, digesting and computing every peptide's m/z) against
# OpenMS Digestor (-min_length 1 -max_length 1000) on the same file.
# Prints both times and Digestor's time divided by ours (above 1: we are faster).
#
#   bench/digest_vs_openms.sh          (BUILD names a Release build, built when missing)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench-release}
OUT=$(mktemp -d /tmp/digest_vs_openms.XXXXXX)
trap 'rm -rf "$OUT"' EXIT

if [ ! -x /usr/bin/Digestor ]; then
    echo "skipped: /usr/bin/Digestor is not installed (Debian package topp)"
    exit 0
fi
source "$ROOT/bench/build_benchmark.sh"
build_benchmark bench_digest

# Our wall time per digestion of the whole file (ms, real_time of the CSV) and the peptides.
DIGEST_BENCH_DIR="$OUT" "$BUILD/bench/bench_digest" --benchmark_filter=BM_DigestFasta \
    --benchmark_format=csv > "$OUT/ours.csv" 2> /dev/null
ours_ms=$(awk -F, '/BM_DigestFasta/ { print $3 }' "$OUT/ours.csv")
ours_peptides=$(awk -F, 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == "peptides" || $i == "\"peptides\"") c = i }
                         /BM_DigestFasta/ { printf "%.0f", $c }' "$OUT/ours.csv")

start=$(date +%s.%N)
/usr/bin/Digestor -in "$OUT/proteins.fasta" -out "$OUT/peptides.fasta" -enzyme Trypsin \
    -missed_cleavages 2 -min_length 1 -max_length 1000 > /dev/null 2>&1
end=$(date +%s.%N)
theirs_peptides=$(grep -c '^>' "$OUT/peptides.fasta")

printf 'peptides: ours %s, Digestor %s\n' "$ours_peptides" "$theirs_peptides"
awk -v o="$ours_ms" -v a="$start" -v b="$end" 'BEGIN {
    d = b - a;
    printf "%-44s %10.3f s\n", "ours: read, digest and compute m/z", o / 1000;
    printf "%-44s %10.3f s\n", "OpenMS Digestor", d;
    printf "ratio Digestor / ours: %.1f\n", d / (o / 1000);
}'
