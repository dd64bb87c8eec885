#!/bin/sh
# tests/peers/try_wizard.sh takes any name the wizard takes: a file whose name begins with "-"
# ("-dash.mzXML", a copy of the sample FILE), given by its bare name from its own folder, is
# passed to the wizard after "--" and searched. Exit status as try_wizard.sh's (77: skipped).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
cp "$1" "$work/-dash.mzXML"
cd "$work"
status=0
sh "$root/tests/peers/try_wizard.sh" -dash.mzXML || status=$?
exit "$status"
