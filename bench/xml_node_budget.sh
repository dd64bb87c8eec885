#!/bin/sh
# Peak resident size and time of reading each document of bench_xml_node_budget, one process per
# read, in MB, as a multiple of the file's size, and in seconds; also the peak of reading nothing
# (the program's own), which the figures leave out.
#   bench/xml_node_budget.sh [BUILD_DIR] [capacity]
# With "capacity", only the capacity rows (a security store of 200,000 users, a Unimod file of
# 25 MB, a method file of 64 MiB, a note of 80,000 character references). READ_WITH may name
# another build's bench_xml_node_budget to read the same documents with (the build before).
set -e
build=${1:-build}
program="$build/bench/bench_xml_node_budget"
reader=${READ_WITH:-$program}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
if [ "$2" = capacity ]; then
  "$program" make-capacity "$folder" > /dev/null
else
  "$program" make "$folder" > /dev/null
fi
: > "$folder/empty"
/usr/bin/time -f "%M" -o "$folder/rss" "$reader" read reply "$folder/empty" > /dev/null || true
base=$(cat "$folder/rss")
printf 'program alone: %d MB\n' $((base / 1024))
printf '%-40s %-8s %8s %9s %8s %8s\n' document result file_MB peak_MB x_file seconds
for file in "$folder"/*.xml "$folder"/users-*; do
  [ -e "$file" ] || continue
  name=$(basename "$file")
  kind=${name%%-*}
  target=$file
  size_of=$file
  if [ "$kind" = users ]; then target="$file/cgi"; size_of="$file/config/user.xml"; fi
  result=$(/usr/bin/time -f "%M %e" -o "$folder/rss" "$reader" read "$kind" "$target" || true)
  rss=$(cut -d' ' -f1 "$folder/rss")
  seconds=$(cut -d' ' -f2 "$folder/rss")
  size=$(stat -c %s "$size_of")
  awk -v n="$name" -v r="$result" -v s="$size" -v k="$rss" -v b="$base" -v t="$seconds" 'BEGIN {
    mb = (k - b) / 1024; printf "%-40s %-8s %8.1f %9.1f %8.1f %8s\n", n, r, s / 1048576, mb, mb * 1048576 / s, t }'
done
