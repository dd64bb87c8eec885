#!/bin/sh
# Remakes the pictures of the README and docs/wizard.md (after ./setup.sh):
#   docs/make_pictures.sh
# - the wizard's main window, its Preferences sheet and a job's dialog, shown under a virtual
#   display (Xvfb) by the project's own window-shot program (build/tests/wizard_window_shot);
# - one generated MS/MS spectrum with the peaks the engine's job found in it and their charges
#   (docs/spectrum_figure.py, with python3 and matplotlib).
# BUILD_DIR names the build folder as in setup.sh. Exit status 77: a needed tool is missing.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="${BUILD_DIR:-build}"
case "$build_dir" in /*) ;; *) build_dir="$root/$build_dir" ;; esac
images="$root/docs/images"
shot="$build_dir/tests/wizard_window_shot"
bench="$build_dir/bench/bench_run_to_peak_lists"

for tool in "$shot" "$bench" "$build_dir/bin/comreg"; do
  if [ ! -x "$tool" ]; then
    echo "make_pictures: $tool is missing (build first)" >&2
    exit 77
  fi
done
for command in xvfb-run /usr/bin/python3; do
  if ! command -v "$command" >/dev/null 2>&1; then
    echo "make_pictures: $command is missing (run ./setup.sh)" >&2
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$images"

# A registry of its own, with the engine registered (the Preferences sheet asks it for the
# processing values), and a desktop font that reads well at the pictures' size.
export HALVORN_REGISTRY_DIR="$work/registry"
"$build_dir/bin/comreg" -s "$build_dir/bin/libstreamkit.so" "$build_dir/bin/libraxo_api.so" \
  "$build_dir/bin/libraxo_props.so" >/dev/null
mkdir -p "$work/config/gtk-3.0"
printf '[Settings]\ngtk-font-name=Sans 10\n' > "$work/config/gtk-3.0/settings.ini"
export XDG_CONFIG_HOME="$work/config"

on_display() {
  xvfb-run -a -s "-screen 0 1024x768x24" "$shot" "$@"
}
on_display main "$images/wizard-main.png"
on_display preferences "$images/wizard-preferences.png"
# The job dialog as its error first shows (the shot after Show Details is for the tests).
on_display processing "$images/wizard-job.png" "$work/job-details.png"

# One generated MS/MS spectrum through the engine's whole road to peak lists.
/usr/bin/python3 "$root/tests/ds_mzxml/make_lcmsms_run.py" "$work/run.mzXML" "$work/truth.tsv" --msms 8 --profile
HALVORN_REGISTRY_DIR="$work/registry" RUN_TO_PEAK_LISTS_FILE="$work/run.mzXML" \
  RUN_TO_PEAK_LISTS_PEAKS="$work/peaks.txt" RUN_TO_PEAK_LISTS_OUT="$work/lists.pgf" \
  "$bench" --benchmark_min_time=0 >/dev/null 2>&1 || "$bench" >/dev/null
/usr/bin/python3 "$root/docs/spectrum_figure.py" "$work/run.mzXML" "$work/peaks.txt" "$images/spectrum-peaks.png"
echo "pictures written to $images"
