#!/bin/sh
# An XMASS spectrum folder goes the wizard's whole road however the user points at it: the
# folder itself and its "fid" (what the file dialog returns for the marker file, and what
# dropping the file gives) each run through tests/peers/try_wizard.sh, and both submit the same
# peak lines, at least one. The spectrum is written by make_xmass_spectrum.py.
# BUILD_DIR names the build folder as in setup.sh. Exit status 77: a needed tool is missing.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
if ! command -v python3 >/dev/null 2>&1; then
  echo "try_wizard_xmass: python3 is missing" >&2
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
spectrum="$work/maldi/0_A1/1/1SRef"
python3 "$here/make_xmass_spectrum.py" "$spectrum"

# Runs the wizard on $1 and keeps the peak lines the peer received in file $2.
run() {
  status=0
  sh "$root/tests/peers/try_wizard.sh" "$1" >"$work/out" || status=$?
  cat "$work/out"
  [ "$status" -ne 77 ] || exit 77
  if [ "$status" -ne 0 ]; then
    echo "try_wizard_xmass: the wizard's run on $1 failed (exit status $status)" >&2
    exit 1
  fi
  sed -n '/^try_wizard: peak lines received by the peer:$/,/^try_wizard: passed/p' "$work/out" |
    grep '^  ' >"$2" || true
}

run "$spectrum" "$work/folder.peaks"
run "$spectrum/fid" "$work/fid.peaks"

lines=$(wc -l <"$work/folder.peaks")
if [ "$lines" -lt 1 ]; then
  echo "try_wizard_xmass: FAILED: no peak lines from the folder" >&2
  exit 1
fi
if ! cmp -s "$work/folder.peaks" "$work/fid.peaks"; then
  echo "try_wizard_xmass: FAILED: the folder and its fid submit different peak lines" >&2
  diff "$work/folder.peaks" "$work/fid.peaks" >&2 || true
  exit 1
fi
echo "try_wizard_xmass: passed: the folder and its fid each submit the same $lines peak lines"
