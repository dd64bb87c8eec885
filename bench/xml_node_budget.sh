#!/bin/sh
# Peak resident size of reading each document of bench_xml_node_budget, one process per read,
# in MB and as a multiple of the file's size; also the peak of reading nothing (the program's own).
#   bench/xml_node_budget.sh [BUILD_DIR]
set -e
build=${1:-build}
program="$build/bench/bench_xml_node_budget"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
"$program" make "$folder" > /dev/null
: > "$folder/empty"
/usr/bin/time -f "%M" -o "$folder/rss" "$program" read reply "$folder/empty" > /dev/null || true
base=$(cat "$folder/rss")
printf 'program alone: %d MB\n' $((base / 1024))
printf '%-40s %-8s %8s %9s %8s\n' document result file_MB peak_MB x_file
for file in "$folder"/*.xml; do
  name=$(basename "$file")
  kind=${name%%-*}
  result=$(/usr/bin/time -f "%M" -o "$folder/rss" "$program" read "$kind" "$file" || true)
  rss=$(cat "$folder/rss")
  size=$(stat -c %s "$file")
  awk -v n="$name" -v r="$result" -v s="$size" -v k="$rss" -v b="$base" 'BEGIN {
    mb = (k - b) / 1024; printf "%-40s %-8s %8.1f %9.1f %8.1f\n", n, r, s / 1048576, mb, mb * 1048576 / s }'
done
