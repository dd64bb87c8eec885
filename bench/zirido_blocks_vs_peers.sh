#!/bin/bash
# Inflating and MD5-summing one 100 MB buffer: this system's CBinary::Uncompress and
# CMd5Checksum against python3's zlib.decompress and md5sum, on the same bytes from the same
# warm page cache. Each side is timed as the best of five runs of the operation alone, in
# process; prints the times and the peer's time divided by ours (at least 1/1.2 is the goal).
#
#   bench/zirido_blocks_vs_peers.sh        (BUILD names a Release build)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build}
DATA=$(mktemp -d /tmp/zirido_blocks.XXXXXX)
trap 'rm -rf "$DATA"' EXIT
export ZIRIDO_BENCH_DIR=$DATA

source "$ROOT/bench/build_benchmark.sh"
build_benchmark bench_zirido_blocks

# Spectrum-like 32-bit intensities, and their zlib stream at level 1 (as the YEP writer uses).
/usr/bin/python3 - "$DATA" <<'PY'
import random, struct, sys, zlib
random.seed(7)
n = 25_000_000
values = [1000 + (i % 5000) + random.randrange(64) for i in range(n)]
plain = struct.pack('<%dI' % n, *values)
open(sys.argv[1] + '/plain', 'wb').write(plain)
open(sys.argv[1] + '/plain.z', 'wb').write(zlib.compress(plain, 1))
PY

# Milliseconds of one benchmark of ours (its real time per iteration).
ours() {
    "$BUILD/bench/bench_zirido_blocks" --benchmark_filter="^$1\$" --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true --benchmark_format=csv 2> /dev/null |
        awk -F, '/_min"|_mean"/ { if ($1 ~ /mean/) print $4 }'
}

peer_inflate=$(/usr/bin/python3 - "$DATA/plain.z" <<'PY'
import sys, time, zlib
data = open(sys.argv[1], 'rb').read()
best = min((lambda s: (zlib.decompress(data), time.perf_counter() - s)[1])(time.perf_counter()) for _ in range(5))
print('%.3f' % (best * 1000))
PY
)
peer_md5=$(for _ in 1 2 3 4 5; do
    start=$(date +%s%N); md5sum "$DATA/plain" > /dev/null; end=$(date +%s%N)
    echo $(( (end - start) / 1000 ))
done | sort -n | head -1 | awk '{ printf "%.3f", $1 / 1000 }')

ours_inflate=$(ours Uncompress)
ours_md5=$(ours Md5)
printf '%-28s %10s ms\n' "ours Uncompress" "$ours_inflate"
printf '%-28s %10s ms   ratio %s\n' "python3 zlib.decompress" "$peer_inflate" \
    "$(awk -v p="$peer_inflate" -v o="$ours_inflate" 'BEGIN { printf "%.2f", p / o }')"
printf '%-28s %10s ms\n' "ours CMd5Checksum" "$ours_md5"
printf '%-28s %10s ms   ratio %s\n' "md5sum (with process start)" "$peer_md5" \
    "$(awk -v p="$peer_md5" -v o="$ours_md5" 'BEGIN { printf "%.2f", p / o }')"
