#!/bin/sh
# Shows the wizard's whole road without a search server:
#   tests/peers/try_wizard.sh [FILE]     (default: the bundled one-scan mzXML sample)
# starts the search-server peer (a test double that accepts the search form and answers like a
# server's progress page, but searches nothing), makes a private profile whose only server is
# the peer, and starts build/bin/ParvexWizard on the file. With a display the browser opens
# the peer's result page; without one the wizard runs under Xvfb, and the script prints the
# result address and the peak lines the peer received, closes the wizard as File > Exit does
# and checks the run: one search with at least one peak line, one result address whose page
# shows the search, a clean exit. When the wizard shows an error instead (its log, which it
# writes to standard error, says which), the script prints that message and ends at once.
# BUILD_DIR names the build folder as in setup.sh. Exit status 77: a needed tool is missing.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir="${BUILD_DIR:-build}"
case "$build_dir" in /*) ;; *) build_dir="$root/$build_dir" ;; esac
bin="$build_dir/bin"
file="${1:-$root/tests/data/mzxml/run-ms1.mzXML}"
limit=${TRY_WIZARD_LIMIT:-120}  # seconds the headless run may take

for tool in "$bin/ParvexWizard" "$bin/wizardprofile" "$bin/comreg"; do
  if [ ! -x "$tool" ]; then
    echo "try_wizard: $tool is missing (build first)" >&2
    exit 77
  fi
done
if ! command -v python3 >/dev/null 2>&1; then
  echo "try_wizard: python3 is missing" >&2
  exit 77
fi
headless=false
if [ -z "${DISPLAY:-}" ]; then
  headless=true
  if ! command -v Xvfb >/dev/null 2>&1; then
    echo "try_wizard: no display and no Xvfb (package xvfb)" >&2
    exit 77
  fi
fi

work=$(mktemp -d)
peer_pid=""
xvfb_pid=""
wizard_pid=""
cleanup() {
  for pid in $wizard_pid $peer_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  exec 9>&- 2>/dev/null || true
  wait 2>/dev/null || true
  [ -n "${TRY_WIZARD_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT INT TERM

# Waits (at most $2 tenths of a second) until file $1 is not empty.
wait_for_file() {
  tries=0
  while [ ! -s "$1" ]; do
    tries=$((tries + 1))
    [ "$tries" -le "$2" ] || return 1
    sleep 0.1
  done
}

# A private profile: its own registry, instance and crash folders.
export HALVORN_REGISTRY_DIR="$work/registry"
export XDG_RUNTIME_DIR="$work/run"
export XDG_CACHE_HOME="$work/cache"
mkdir -p "$HALVORN_REGISTRY_DIR" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$bin/comreg" -s "$bin/libstreamkit.so" "$bin/libraxo_api.so" "$bin/libraxo_props.so" >/dev/null

# The peer, serving until its standard input (held open on descriptor 9) closes.
mkfifo "$work/hold"
python3 "$root/tests/peers/search_server_peer.py" --log "$work/peer.log" --lifetime 3600 \
  <"$work/hold" >"$work/peer.out" &
peer_pid=$!
exec 9>"$work/hold"
wait_for_file "$work/peer.out" 200 || { echo "try_wizard: the peer did not start" >&2; exit 1; }
port=$(sed -n 's/^PORT //p' "$work/peer.out")
server="http://127.0.0.1:$port/open/cgi"
"$bin/wizardprofile" server "$server"
"$bin/wizardprofile" set Update Interval Never
echo "try_wizard: the search server is the peer at $server"

# The toolkit keeps its process-wide caches until exit; in a sanitizer build the leak checker
# would report them and fail the run, so the wizard runs without it (as the window shots do).
wizard_asan="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

if ! $headless; then
  ASAN_OPTIONS="$wizard_asan" "$bin/ParvexWizard" -- "$file"
  exit $?
fi

# Headless: a virtual display, and a browser that records the address it is given.
Xvfb -displayfd 8 -screen 0 1024x768x24 -nolisten tcp 8>"$work/display" 2>/dev/null &
xvfb_pid=$!
wait_for_file "$work/display" 200 || { echo "try_wizard: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
cat >"$work/browser" <<BROWSER
#!/bin/sh
printf '%s\n' "\$1" >>"$work/opened"
BROWSER
chmod +x "$work/browser"
"$bin/wizardprofile" set Settings OpenCommand "$work/browser"

# The wizard writes its log (the messages it shows among them) to standard error.
NO_AT_BRIDGE=1 ASAN_OPTIONS="$wizard_asan" "$bin/ParvexWizard" -- "$file" 2>"$work/wizard.log" &
wizard_pid=$!
# Waits until the result page opens, the wizard shows an error (and waits for the user) or it
# ends, at most $limit s.
tries=0
while [ ! -s "$work/opened" ]; do
  shown=$(grep -m 1 ':ERR:' "$work/wizard.log" | sed 's/^.*:ERR://' || true)
  if [ -n "$shown" ]; then
    echo "try_wizard: the wizard reports: $shown" >&2
    exit 1
  fi
  if ! kill -0 "$wizard_pid" 2>/dev/null; then
    status=0
    wait "$wizard_pid" || status=$?
    wizard_pid=""
    echo "try_wizard: the wizard ended with status $status before a result page was opened; its log:" >&2
    sed 's/^/  /' "$work/wizard.log" >&2
    exit 1
  fi
  tries=$((tries + 1))
  if [ "$tries" -gt $((limit * 10)) ]; then
    echo "try_wizard: no result page was opened within $limit s; the wizard's log:" >&2
    sed 's/^/  /' "$work/wizard.log" >&2
    exit 1
  fi
  sleep 0.1
done
echo "try_wizard: result address: $(cat "$work/opened")"
echo "try_wizard: peak lines received by the peer:"
grep -E '^PAYLOAD [0-9]+\.[0-9]+ [0-9]+\.[0-9]+' "$work/peer.log" | sed 's/^PAYLOAD /  /' || true

page_ok=0
python3 - "$(head -n 1 "$work/opened")" <<'FETCH' || page_ok=$?
import sys
import urllib.request
page = urllib.request.urlopen(sys.argv[1], timeout=30).read().decode("utf-8", "replace")
sys.exit(0 if "Search received by the test peer" in page and "submitted from Parvex Wizard on" in page else 1)
FETCH

# SIGTERM closes the wizard as File > Exit does.
kill -TERM "$wizard_pid"
status=0
wait "$wizard_pid" || status=$?
wizard_pid=""

searches=$(grep -c '^MIME ' "$work/peer.log" || true)
peaks=$(grep -cE '^PAYLOAD [0-9]+\.[0-9]+ [0-9]+\.[0-9]+' "$work/peer.log" || true)
addresses=$(wc -l <"$work/opened")
if [ "$searches" -ne 1 ] || [ "$peaks" -lt 1 ] || [ "$addresses" -ne 1 ] || [ "$status" -ne 0 ] ||
  [ "$page_ok" -ne 0 ]; then
  echo "try_wizard: FAILED: $searches searches, $peaks peak lines, $addresses addresses, exit status $status," \
    "result page $([ "$page_ok" -eq 0 ] && echo shown || echo missing)" >&2
  exit 1
fi
echo "try_wizard: passed: one search with $peaks peak lines, its result page opened, the wizard exited cleanly"
