#!/bin/sh
# Peak resident size of reading each document of bench_xml_value_bounds, one process per read.
#   bench/xml_value_bounds.sh [BUILD_DIR]
set -e
build=${1:-build}
program="$build/bench/bench_xml_value_bounds"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
"$program" make "$folder" > /dev/null
for file in "$folder"/*.xml; do
  name=$(basename "$file")
  kind=${name%%-*}
  result=$(/usr/bin/time -f "%M" -o "$folder/rss" "$program" read "$kind" "$file" || true)
  printf '%-40s %-8s %8s MB\n' "$name" "$result" "$(( $(cat "$folder/rss") / 1024 ))"
done
