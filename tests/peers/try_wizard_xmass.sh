#!/bin/sh
# Runs tests/peers/try_wizard.sh on a generated XMASS spectrum folder, pointed at as the folder
# itself and as its "fid" marker file (what the file dialog and a drop give):
#   tests/peers/try_wizard_xmass.sh folder|fid
# Exit status 77: a needed tool is missing (as try_wizard.sh).
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
how="${1:-folder}"
if ! command -v python3 >/dev/null 2>&1; then
  echo "try_wizard_xmass: python3 is missing" >&2
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
spectrum="$work/maldi/0_A1/1/1SRef"
python3 "$root/tests/peers/make_xmass_spectrum.py" "$spectrum"
case "$how" in
  fid) target="$spectrum/fid" ;;
  *) target="$spectrum" ;;
esac
status=0
sh "$root/tests/peers/try_wizard.sh" "$target" || status=$?
exit "$status"
