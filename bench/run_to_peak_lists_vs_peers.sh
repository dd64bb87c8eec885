#!/bin/bash
# The whole road from a raw LC-MS/MS run to peak lists, against the peers, on the same files in
# the same run: a profile run and a centroided run of about 2,000 MS/MS scans each, generated
# with a known truth (tests/ds_mzxml/make_lcmsms_run.py: the monoisotopic m/z and charge of
# every envelope of every MS/MS spectrum).
#
#   ours           plug-in manager, mzXML data source, scan grouping, PeakDetector and the PGF
#                  export, in one process (bench_run_to_peak_lists), on one core (MaxFitThreads 1)
#                  and on every core, at two settings of the processing options:
#                    defaults  the engine's defaults
#                    suited    the settings a user of these runs would choose, set through
#                              ProcOpts: MS/MS maximum peak charge 4 (the runs hold charges 1 to 4),
#                              uncentroiding and regridding at 100 points per Da (the profile
#                              grid is 0.01), uncentroiding half-width 0.02 (the isotopes of
#                              charge 4 lie 0.25 apart); printed before the runs
#   msconvert      --mgf with the peakPicking filter (cwt, MS levels 1-)
#   HiRes          OpenMS FileConverter to mzML, PeakPickerHiRes, FileConverter to MGF
#   Wavelet        OpenMS FileConverter to mzML, PeakPickerWavelet, FileConverter to MGF
#
# Prints each wall time (whole processes), the peer's time over ours on every core at each
# setting (above 1: we are faster), each tool's recovery of the truth: the share of envelopes
# whose monoisotopic m/z is found within 0.01 in the spectrum of its scan and, for tools that
# assign charges, the share found with the right charge; and each tool's precision: the share
# of the peaks it reports in the MS/MS spectra that lie within 0.01 of a known envelope's
# monoisotopic m/z (ours from a run of its own, untimed, that writes every peak with its
# charge and the scans of its list). Our job sums the MS/MS scans of one precursor that
# follow each other closely into one peak list (scan grouping, on at both settings): such a
# list stands for each of its scans, and its peaks are checked against their envelopes. A peer that is not installed is skipped
# with a message; a peer that runs longer than PEER_TIMEOUT seconds (default 1800) is
# reported as failed (msconvert's cwt picker hangs after refusing a spectrum).
#
# For our runs it also prints the fit's work per spectrum fitted, counted (models built, the
# trials among them, score positions; beside them the models and trials the fit would make
# without the refinement's memory of the points it evaluated), the wall time of the detection, the CPU time of the process,
# the average number of cores busy (CPU over wall) and the time the threads waited on the run
# queue for a core: on a shared machine the speed-up is bounded by the cores the run gets,
# not by the cores it has, so the speed-up is also printed per core the run had busy. The
# load average is printed first, and the PGF files of all our runs are compared byte for byte.
# Our job runs REPEAT times on 1 core and on every core, alternately, and each figure is the
# median run's: a shared machine's cores differ in speed from one moment to the next, and one
# run would measure that more than the job. Every run's time is printed. First, each core's
# speed at the fit's inner loop is measured alone and with every core busy (core_speeds): the
# cores at once are worth fewer than their number of the fastest core, and the speed-up from
# the fastest 1-core run is also printed as a share of that worth.
#
# With REFERENCE naming another build's bench_run_to_peak_lists (e.g. of the main branch), its
# PGF at each setting is made once and compared byte for byte with ours, and its 1-core job is
# timed REPEAT times, each run beside ours, with ours' time over its (the median runs') printed.
#
# Shapes of the data users have (SHAPES, default every one; each a run of its own, one table
# each, made by the generator's shape options):
#   profile               the clean profile run: no floor, every precursor with its charge
#   centroided            the clean centroided run
#   floor                 profile with its noise floor (20 +- 5) at every 0.01 step
#   zero-suppressed       the same stored without the floor (points of 45 or less left out)
#   fine                  zero-suppressed, sampled every 0.003 (as high-resolution instruments)
#   ion-trap              zero-suppressed, peaks of FWHM 0.19-0.23, no precursor charges
#   no-charge-profile     the clean profile run without precursor charges
#   no-charge-centroided  the clean centroided run without precursor charges
#   mix                   every other scan with its floor, the others stored without it
#   singly-profile        the clean profile run without precursor charges, every precursor 1+
#   singly-centroided     the clean centroided run without precursor charges, every precursor 1+
#                         (suited, both: precursor masses from 300, as their m/z start at 400)
#   high-charge           the clean profile run with precursors of 4+ to 6+ (charges in the file)
#                         and fragments of charges 1 to 6 (suited: MS/MS charges up to 6 and
#                         precursor masses up to 10,000)
#   threshold-100         floor 5 +- 2 stored without it at an absolute threshold far above it
#                         (points of 100 or less left out), 40 fragments of heights 150-6000
#   threshold-200         the same, points of 200 or less left out
#   ion-counting          ion counts (Poisson) of envelopes of 3-60 ions at their top over a carpet
#                         of 0.02 stray ions a point (ION_CARPET another), the points that counted 0 left out
#   ion-counting-summed   the same, every MS/MS scan acquired four times in a row, the scan grouping
#                         summing the four into one list (run when SHAPES names it, not by default)
# For every tool the table also gives the share of MS/MS scans whose list states the
# precursor's true charge ("prec. z"; our default charges 2 and 3 give a list at each, one of
# them right), and the share whose lists state only a wrong one ("wrong z"). The profile with
# a floor holds every point of the scan's range: its files are large (about 2 MB a scan), so
# those shapes are run with SHAPE_MSMS MS/MS scans (default 200).
# A run of every shape in a few minutes: MSMS=40 SHAPE_MSMS=40 REPEAT=1.
#
#   bench/run_to_peak_lists_vs_peers.sh   (BUILD names a Release build, default build-bench-release;
#                                          MSMS the MS/MS scans per clean run, default 2000;
#                                          SHAPE_MSMS the MS/MS scans of the other shapes, default 200;
#                                          SHAPES the shapes to run, default all above;
#                                          REPEAT our runs per figure, default 3;
#                                          SETTINGS the settings to run, default "defaults suited";
#                                          BUILT=1 runs BUILD as it is, never building in it (another
#                                          branch's build, shared);
#                                          PEERS=0 skips the peers; KEEP a folder for the PGFs
#                                          compared with the reference)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench-release}
MSMS=${MSMS:-2000}
OUT=$(mktemp -d /tmp/run_to_peak_lists_vs_peers.XXXXXX)
trap 'rm -rf "$OUT"' EXIT
export HALVORN_REGISTRY_DIR=$OUT/registry
mkdir -p "$HALVORN_REGISTRY_DIR"

if [ ! -x "$BUILD/bench/bench_run_to_peak_lists" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
fi
if [ -z "${BUILT:-}" ]; then
    cmake --build "$BUILD" --target bench_run_to_peak_lists bench_add_model raxo_ds_mzxml --parallel 3 > /dev/null
fi

now() { date +%s.%N; }

# Runs a command and prints its wall time in seconds, or "failed".
timed() {
    local log=$1 start end
    shift
    start=$(now)
    if ! "$@" > "$log" 2>&1; then
        echo failed && return 0
    fi
    end=$(now)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }'
}

# The options of a setting as the environment of bench_run_to_peak_lists, and as text.
SUITED_CHARGE=4
SUITED_POINTS_PER_DA=100
SUITED_HALF_WIDTH=0.02
# The high-charge shape holds fragments of charges up to 6 and precursors of 4+ to 6+ whose
# masses reach about 8,400: its suited settings allow MS/MS charges up to 6 and precursor
# masses up to 10,000 (the default maximum, 5,000, leaves about a quarter of its scans out).
HIGH_CHARGE_SUITED_CHARGE=6
HIGH_CHARGE_SUITED_MAX_MASS=10000
# The singly charged shapes hold precursors from m/z 400: masses from 399, under the default
# minimum (500) that leaves a tenth of their scans out; their suited minimum is 300.
SINGLY_SUITED_MIN_MASS=300
# setting_env SETTING [SHAPE]
setting_env() {
    case "$1" in
    suited)
        local charge=$SUITED_CHARGE extra=""
        case "${2:-}" in
        high-charge)
            charge=$HIGH_CHARGE_SUITED_CHARGE
            extra="RUN_TO_PEAK_LISTS_MAX_PRECURSOR_MASS=$HIGH_CHARGE_SUITED_MAX_MASS" ;;
        singly-*) extra="RUN_TO_PEAK_LISTS_MIN_PRECURSOR_MASS=$SINGLY_SUITED_MIN_MASS" ;;
        esac
        echo "RUN_TO_PEAK_LISTS_MSMS_MAX_CHARGE=$charge RUN_TO_PEAK_LISTS_POINTS_PER_DA=$SUITED_POINTS_PER_DA" \
             "RUN_TO_PEAK_LISTS_HALF_WIDTH=$SUITED_HALF_WIDTH $extra" ;;
    *) echo "RUN_TO_PEAK_LISTS_DEFAULTS=1" ;;
    esac
}
setting_text() {
    case "$1" in
    suited) echo "MS/MS maximum peak charge $SUITED_CHARGE; uncentroiding and regridding at $SUITED_POINTS_PER_DA points per Da" \
                 "(MS and MS/MS); uncentroiding half-width $SUITED_HALF_WIDTH (MS and MS/MS); all else the defaults" \
                 "(high-charge: MS/MS maximum peak charge $HIGH_CHARGE_SUITED_CHARGE, maximum precursor mass $HIGH_CHARGE_SUITED_MAX_MASS;" \
                 "singly-*: minimum precursor mass $SINGLY_SUITED_MIN_MASS)" ;;
    *) echo "the engine's defaults (MS/MS maximum peak charge 2, 10 points per Da, half-width 0.2)" ;;
    esac
}

# Our job at a setting: run, setting, threads, repetition; prints the wall time.
ours() {
    local run=$1 setting=$2 threads=$3 repeat=$4
    # shellcheck disable=SC2046
    timed "$OUT/$run.$setting.ours$threads.$repeat.log" env $(setting_env "$setting" "$run") \
        RUN_TO_PEAK_LISTS_FILE="$OUT/$run.mzXML" RUN_TO_PEAK_LISTS_OUT="$OUT/$run.$setting.ours$threads.$repeat.mgf" \
        RUN_TO_PEAK_LISTS_THREADS="$threads" "$BUILD/bench/bench_run_to_peak_lists" --benchmark_format=csv
}

# The reference build's job at a setting on 1 core (see REFERENCE); prints the wall time.
reference_one() {
    local run=$1 setting=$2 repeat=$3
    # shellcheck disable=SC2046
    timed "$OUT/$run.$setting.reference1.$repeat.log" env $(setting_env "$setting" "$run") \
        RUN_TO_PEAK_LISTS_FILE="$OUT/$run.mzXML" RUN_TO_PEAK_LISTS_OUT="$OUT/$run.$setting.reference1.$repeat.mgf" \
        RUN_TO_PEAK_LISTS_THREADS=1 "$REFERENCE" --benchmark_format=csv
}

# The repetition (1-based) whose time is the median of the times given, or 1 when any failed.
median_repeat() {
    printf '%s\n' "$@" | awk '{ t[NR] = $1; if ($1 !~ /^[0-9.]+$/) bad = 1 }
        END { if (bad) { print 1; exit }
              for (i = 1; i <= NR; i++) { below = 0; same = 0
                  for (j = 1; j <= NR; j++) { below += t[j] < t[i]; same += t[j] == t[i] && j < i }
                  if (below + same == int((NR - 1) / 2)) { print i; exit } } }'
}

# Our peaks with their charges ("scan mz charge"), for the recovery of the truth, and our lists'
# precursor charges: made by a run of its own, untimed, since the files are no part of the job.
ours_peaks() {
    local run=$1 setting=$2
    # shellcheck disable=SC2046
    env $(setting_env "$setting" "$run") RUN_TO_PEAK_LISTS_FILE="$OUT/$run.mzXML" \
        RUN_TO_PEAK_LISTS_PEAKS="$OUT/$run.$setting.ours.peaks.tsv" RUN_TO_PEAK_LISTS_THREADS=0 \
        RUN_TO_PEAK_LISTS_PRECURSORS="$OUT/$run.$setting.ours.peaks.tsv.precursors" \
        "$BUILD/bench/bench_run_to_peak_lists" > "$OUT/$run.$setting.ours.peaks.log" 2>&1 || true
}

# The reference build's PGF at a setting compared with ours: "identical", "failed", or
# "DIFFERENT" with the number of lists (blocks, matched by their titles) that differ and the
# peaks found only in ours and only in the reference. With KEEP naming a folder, both files
# are kept there.
reference_pgf() {
    local run=$1 setting=$2
    # shellcheck disable=SC2046
    if ! env $(setting_env "$setting" "$run") RUN_TO_PEAK_LISTS_FILE="$OUT/$run.mzXML" \
        RUN_TO_PEAK_LISTS_OUT="$OUT/$run.$setting.reference.mgf" RUN_TO_PEAK_LISTS_THREADS=0 \
        "$REFERENCE" > "$OUT/$run.$setting.reference.log" 2>&1; then
        echo failed && return 0
    fi
    if [ -n "${KEEP:-}" ]; then
        mkdir -p "$KEEP"
        cp "$OUT/$run.mzXML" "$OUT/$run.$setting.reference.mgf" "$OUT/$run.$setting.ours1.1.mgf" "$KEEP/"
    fi
    if cmp -s "$OUT/$run.$setting.reference.mgf" "$OUT/$run.$setting.ours1.1.mgf"; then
        echo identical && return 0
    fi
    python3 - "$OUT/$run.$setting.ours1.1.mgf" "$OUT/$run.$setting.reference.mgf" <<'PY'
import sys
def blocks(path):
    result, block, title = {}, None, None
    for line in open(path, errors='replace'):
        line = line.rstrip('\n')
        if line == 'BEGIN IONS':
            block, title = [], None
        elif line == 'END IONS':
            result[title] = block
            block = None
        elif block is not None:
            if line.startswith('TITLE='):
                title = line
            block.append(line)
    return result
ours, ref = blocks(sys.argv[1]), blocks(sys.argv[2])
changed = [t for t in set(ours) | set(ref) if ours.get(t) != ref.get(t)]
peaks = lambda b: set(l for l in (b or []) if l[:1].isdigit())
only_ours = sum(len(peaks(ours.get(t)) - peaks(ref.get(t))) for t in changed)
only_ref = sum(len(peaks(ref.get(t)) - peaks(ours.get(t))) for t in changed)
print('DIFFERENT: %d of %d lists differ (peak lines only in ours %d, only in the reference %d)'
      % (len(changed), len(ref), only_ours, only_ref))
PY
}

# Our benchmark's counters from its CSV output: "detect s, CPU s, cores busy, run-queue wait s"
# (cores busy: CPU over the wall time of its three stages), or nothing without them; with
# "busy", only the cores busy, or "-".
counters() {
    awk -F, -v only="${2:-}" '/^name,/ { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); col[$i] = i } next }
             /BM_RunToPeakLists/ && ("cpu_s" in col) {
                 busy = $col["cpu_s"] / ($col["open_s"] + $col["detect_s"] + $col["export_s"]); found = 1
                 if (only == "busy") { printf "%.2f", busy; next }
                 printf "detect %.2f s, CPU %.2f s, %.1f cores busy, run-queue wait %.1f s",
                        $col["detect_s"], $col["cpu_s"], busy, $col["runq_wait_s"]
                 # The fit'"'"'s work per spectrum fitted, counted: without the refinement'"'"'s memory
                 # every recalled trial would be a model and a trial of its own.
                 if ("models_per_fit" in col)
                     printf "; per spectrum fitted (%d): models %.0f (%.0f without the memory), trials %.0f (%.0f), score positions %.0f",
                            $col["fits"], $col["models_per_fit"], $col["models_per_fit"] + $col["recalled_per_fit"],
                            $col["trials_per_fit"], $col["trials_per_fit"] + $col["recalled_per_fit"], $col["positions_per_fit"] }
             END { if (!found && only == "busy") printf "-" }' "$1"
}

PEER_TIMEOUT=${PEER_TIMEOUT:-1800}
# Our runs per figure: on a shared machine one run can land on a busy or a slow core.
REPEAT=${REPEAT:-3}

msconvert_run() {
    local run=$1
    timed "$OUT/msconvert.$run.log" timeout "$PEER_TIMEOUT" msconvert "$OUT/$run.mzXML" --mgf -o "$OUT/msconvert_$run" \
        --outfile "$run.msconvert.mgf" --filter "peakPicking cwt msLevel=1-"
}

openms_pipeline() {
    local run=$1 picker=$2
    timeout "$PEER_TIMEOUT" FileConverter -in "$OUT/$run.mzXML" -out "$OUT/$run.$picker.in.mzML" -threads 1 &&
        timeout "$PEER_TIMEOUT" "$picker" -in "$OUT/$run.$picker.in.mzML" -out "$OUT/$run.$picker.mzML" -threads 1 &&
        timeout "$PEER_TIMEOUT" FileConverter -in "$OUT/$run.$picker.mzML" -out "$OUT/$run.$picker.mgf" -threads 1
}

# Recovery of the truth by one MGF file (or our "scan mz charge" peak file, *.tsv): "m/z share",
# "charge share" (or "-" when the tool assigns no charges) and "precision" (the share of its
# peaks in the truth's scans that lie within 0.01 of an envelope's monoisotopic m/z).
recovery() {
    local run=$1 mgf=$2
    [ -s "$mgf" ] || { echo "- - - - -" && return 0; }
    python3 - "$OUT/$run.tsv" "$mgf" "$OUT/$run.precursors.tsv" <<'PY'
import bisect, os, re, sys
truth = {}
for line in open(sys.argv[1]):
    scan, mz, z = line.split()
    truth.setdefault(int(scan), []).append((float(mz), int(z)))
order = sorted(truth)
# Peak lists by the scans they come from: one scan per MGF block; our lists name every scan
# summed into their group ("scans mz charge", scans joined by commas).
lists = {}
blocks = []
block = None
if sys.argv[2].endswith('.tsv'):
    for line in open(sys.argv[2]):
        scans, mz, z = line.split()
        lists.setdefault(tuple(int(s) for s in scans.split(',')), []).append((float(mz), int(z)))
for line in [] if sys.argv[2].endswith('.tsv') else open(sys.argv[2], errors='replace'):
    line = line.strip()
    if line == 'BEGIN IONS':
        block = {'scan': None, 'peaks': [], 'charges': set()}
    elif line == 'END IONS':
        if block is not None:
            blocks.append(block)
        block = None
    elif block is not None:
        if '=' in line and not line[0].isdigit():
            key, _, value = line.partition('=')
            if key == 'CHARGE':
                for part in value.replace(' and ', ',').split(','):
                    digits = part.strip().rstrip('+-')
                    if digits.isdigit():
                        block['charges'].add(int(digits))
            m = (re.search(r'scan=(\d+)', value) or re.search(r'[Ss]can (\d+)', value)
                 or (re.match(r'(\d+)', value) if key == 'SCANS' else None))
            if m and block['scan'] is None:
                block['scan'] = int(m.group(1))
        elif line and line[0].isdigit():
            parts = line.split()
            z = None
            if len(parts) > 2:
                digits = parts[2].rstrip('+-')
                z = int(digits) if digits.isdigit() else None
            block['peaks'].append((float(parts[0]), z))
# The precursor charges each list states, by scan (ours from the file beside the peak file).
stated = {}
if sys.argv[2].endswith('.tsv') and os.path.exists(sys.argv[2] + '.precursors'):
    for line in open(sys.argv[2] + '.precursors'):
        scans, charges = line.split()
        for scan in scans.split(','):
            stated.setdefault(int(scan), set()).update(int(c) for c in charges.split(',') if c != '0')
# Without scan numbers, the blocks stand for the MS/MS scans in order.
for i, block in enumerate(blocks):
    scan = block['scan'] if block['scan'] is not None else (order[i] if len(blocks) == len(order) else None)
    if scan in truth:
        lists.setdefault((scan,), []).extend(block['peaks'])
        stated.setdefault(scan, set()).update(block['charges'])
# Recovery: an envelope counts as found when the list of a group holding its scan has a peak
# within 0.01 of its monoisotopic m/z.
spectra = {}
for scans, peaks in lists.items():
    for scan in scans:
        spectra.setdefault(scan, []).extend(peaks)
found = right = total = 0
charged = any(z is not None for peaks in lists.values() for _, z in peaks)
for scan, envelopes in truth.items():
    peaks = sorted(spectra.get(scan, []))
    mzs = [p[0] for p in peaks]
    for mz, z in envelopes:
        total += 1
        i = bisect.bisect_left(mzs, mz - 0.01)
        hits = [peaks[j] for j in range(i, len(peaks)) if mzs[j] <= mz + 0.01]
        if hits:
            found += 1
            if any(h[1] == z for h in hits):
                right += 1
# Precision: every reported peak of a list whose scans have a truth, against the monoisotopic
# m/z of the envelopes of those scans.
reported = known = 0
for scans, peaks in lists.items():
    if not any(scan in truth for scan in scans):
        continue
    mzs = sorted(mz for scan in scans for mz, _ in truth.get(scan, []))
    for mz, _ in peaks:
        reported += 1
        i = bisect.bisect_left(mzs, mz - 0.01)
        if i < len(mzs) and mzs[i] <= mz + 0.01:
            known += 1
# Precursor charges: the share of MS/MS scans with a list at the true charge, and of those
# whose lists state only other charges ("-" for a tool that states none).
precursor = {}
for line in open(sys.argv[3]) if os.path.exists(sys.argv[3]) else []:
    scan, _, z = line.split()
    precursor[int(scan)] = int(z)
states = any(stated.get(scan) for scan in precursor)
right_z = sum(1 for scan, z in precursor.items() if z in stated.get(scan, set()))
wrong_z = sum(1 for scan, z in precursor.items() if stated.get(scan) and z not in stated[scan])
share = lambda n: ('%.1f%%' % (100.0 * n / len(precursor))) if precursor and states else '-'
print('%.1f%% %s %s %s %s' % (100.0 * found / total, ('%.1f%%' % (100.0 * right / total)) if charged else '-',
                              ('%.1f%%' % (100.0 * known / reported)) if reported else '-', share(right_z), share(wrong_z)))
PY
}

# The speed of each core at the fit's inner loop (bench_add_model's spread match scores, ns per
# score): "alone" runs on one core after another, "together" on every core at once. Prints the
# two lists, then how many of the fastest core alone the cores together are worth. A shared
# machine's cores are not equal (a core whose sibling is busy runs slower), so this capacity,
# not the number of cores, bounds the speed-up; nothing when taskset is absent.
core_speeds() {
    command -v taskset > /dev/null || return 0
    local cores=$(($(nproc) - 1)) c
    score() {
        taskset -c "$1" "$BUILD/bench/bench_add_model" --benchmark_filter='SpreadMatchScores/10000$' \
            --benchmark_min_time=0.3 --benchmark_format=csv 2> /dev/null | awk -F, '/^"Spread/ { print $3 }'
    }
    for c in $(seq 0 "$cores"); do score "$c" > "$OUT/alone.$c"; done
    for c in $(seq 0 "$cores"); do score "$c" > "$OUT/together.$c" & done
    wait
    for c in $(seq 0 "$cores"); do echo "$(cat "$OUT/alone.$c") $(cat "$OUT/together.$c")"; done |
        awk '$1 > 0 && $2 > 0 { alone[NR] = $1; together[NR] = $2; if (!best || $1 < best) best = $1 }
             END { for (i = 1; i <= NR; i++) { a = a sprintf(" %.0f", alone[i]); t = t sprintf(" %.0f", together[i]);
                                              worth += best / together[i] }
                   printf "%s;%s;%.2f", a, t, worth }'
}

ratio() {
    case "$1$2" in
    *failed* | *absent* | *-*) echo - ;;
    *) awk -v p="$1" -v o="$2" 'BEGIN { printf "%.2f", p / o }' ;;
    esac
}

echo "MS/MS scans per run: $MSMS; cores: $(nproc); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
SETTINGS=${SETTINGS:-defaults suited}
for setting in $SETTINGS; do
    echo "ours at $setting: $(setting_text "$setting")"
done
IFS=';' read -r alone together worth <<< "$(core_speeds)"
if [ -n "${worth:-}" ]; then
    echo "cores' speed at the fit's inner loop, ns per score: alone$alone; all at once$together"
    echo "the $(nproc) cores at once are worth $worth of the fastest core alone"
fi
row() {
    printf '%-30s %8s %10s %10s %10s %12s %10s %9s %8s\n' "$@"
}
# The generator's options of a shape (see the head of this script).
FLOOR="--floor 20 5"
SUPPRESSED="$FLOOR --zero-suppress 45"
shape_flags() {
    case "$1" in
    profile) echo "--profile" ;;
    centroided) echo "" ;;
    floor) echo "--profile $FLOOR" ;;
    zero-suppressed) echo "--profile $SUPPRESSED" ;;
    fine) echo "--profile $SUPPRESSED --step 0.003" ;;
    ion-trap) echo "--profile $SUPPRESSED --fwhm 0.18 --no-charge" ;;
    no-charge-profile) echo "--profile --no-charge" ;;
    no-charge-centroided) echo "--no-charge" ;;
    mix) echo "--profile $SUPPRESSED --mix" ;;
    singly-profile) echo "--profile --no-charge --precursor-charges 1" ;;
    singly-centroided) echo "--no-charge --precursor-charges 1" ;;
    high-charge) echo "--profile --precursor-charges 4,5,6 --charges 1,2,3,4,5,6" ;;
    threshold-100) echo "--profile --floor 5 2 --zero-suppress 100 --heights 150 6000 --fragments 40" ;;
    threshold-200) echo "--profile --floor 5 2 --zero-suppress 200 --heights 150 6000 --fragments 40" ;;
    ion-counting) echo "--profile --poisson ${ION_CARPET:-0.02} --heights 3 60" ;;
    ion-counting-summed) echo "--profile --poisson ${ION_CARPET:-0.02} --heights 3 60 --repeat 4" ;;
    *) echo "unknown shape $1" >&2 && exit 2 ;;
    esac
}
SHAPE_MSMS=${SHAPE_MSMS:-200}
SHAPES=${SHAPES:-profile centroided floor zero-suppressed fine ion-trap no-charge-profile no-charge-centroided mix singly-profile singly-centroided high-charge threshold-100 threshold-200 ion-counting}
for run in $SHAPES; do
    count=$SHAPE_MSMS
    case "$run" in profile | centroided | no-charge-*) count=$MSMS ;; esac
    # shellcheck disable=SC2046
    /usr/bin/python3 "$ROOT/tests/ds_mzxml/make_lcmsms_run.py" "$OUT/$run.mzXML" "$OUT/$run.tsv" --msms "$count" \
        --precursors "$OUT/$run.precursors.tsv" ${SEED:+--seed "$SEED"} $(shape_flags "$run")
    echo
    echo "== $run run ($(shape_flags "$run" | sed 's/^$/centroided/'), $count MS/MS scans): $(du -m "$OUT/$run.mzXML" | cut -f1) MB of mzXML," \
         "$(wc -l < "$OUT/$run.tsv") envelopes in the truth"
    declare -A every=()
    notes=()
    rows=()
    for setting in $SETTINGS; do
        # Our runs alternate, 1 core then every core, REPEAT times; each figure is the median run's.
        ones=()
        alls=()
        refs=()
        for repeat in $(seq 1 "$REPEAT"); do
            ones+=("$(ours "$run" "$setting" 1 "$repeat")")
            [ -n "${REFERENCE:-}" ] && refs+=("$(reference_one "$run" "$setting" "$repeat")")
            alls+=("$(ours "$run" "$setting" 0 "$repeat")")
        done
        r1=$(median_repeat "${ones[@]}")
        r0=$(median_repeat "${alls[@]}")
        one=${ones[$((r1 - 1))]}
        all=${alls[$((r0 - 1))]}
        every[$setting]=$all
        ours_peaks "$run" "$setting"
        read -r m c p pr pw <<< "$(recovery "$run" "$OUT/$run.$setting.ours.peaks.tsv")"
        rows+=("ours $setting, 1 core|$one|$m|$c|$p|$pr|$pw" "ours $setting, $(nproc) cores|$all|$m|$c|$p|$pr|$pw")
        notes+=("ours at $setting: speed-up on $(nproc) cores: $(ratio "$one" "$all")")
        # On a shared machine a run gets fewer cores than it asks for: the speed-up over the
        # cores it had busy (relative to the 1-core run's) shows what the job itself loses to
        # serial stages and waits.
        cores=$(ratio "$(counters "$OUT/$run.$setting.ours0.$r0.log" busy)" "$(counters "$OUT/$run.$setting.ours1.$r1.log" busy)")
        notes+=("  speed-up per core the run had busy: $(ratio "$(ratio "$one" "$all")" "$cores") ($cores times the cores of 1 core; target 0.7)")
        notes+=("  1 core:   $(counters "$OUT/$run.$setting.ours1.$r1.log") (median of: ${ones[*]} s)")
        notes+=("  $(nproc) cores: $(counters "$OUT/$run.$setting.ours0.$r0.log") (median of: ${alls[*]} s)")
        same=identical
        for repeat in $(seq 1 "$REPEAT"); do
            for threads in 1 0; do
                cmp -s "$OUT/$run.$setting.ours1.1.mgf" "$OUT/$run.$setting.ours$threads.$repeat.mgf" || same=DIFFERENT
            done
        done
        notes+=("  PGF of every run, 1 core and every core: $same")
        if [ -n "${REFERENCE:-}" ]; then
            notes+=("  PGF against the reference build ($REFERENCE): $(reference_pgf "$run" "$setting")")
            ref=${refs[$(($(median_repeat "${refs[@]}") - 1))]}
            notes+=("  reference build, 1 core: $ref s (median of: ${refs[*]} s); ours over it, 1 core: $(ratio "$one" "$ref")")
        fi
        if [ -n "${worth:-}" ]; then
            fastest=$(printf '%s\n' "${ones[@]}" | sort -g | head -1)
            notes+=("  fastest 1-core run over the median every-core run: $(ratio "$fastest" "$all"), that is $(ratio "$(ratio "$fastest" "$all")" "$worth") of the cores' worth ($worth)")
        fi
    done
    # The peers, timed once each (none with PEERS=0).
    peers=()
    if [ "${PEERS:-1}" = 0 ]; then
        notes+=("peers: skipped (PEERS=0)")
    elif command -v msconvert > /dev/null; then
        t=$(msconvert_run "$run")
        read -r m c p pr pw <<< "$(recovery "$run" "$OUT/msconvert_$run/$run.msconvert.mgf")"
        peers+=("msconvert cwt|$t|$m|$c|$p|$pr|$pw")
    else
        notes+=("msconvert: not installed, skipped")
    fi
    for picker in PeakPickerHiRes PeakPickerWavelet; do
        [ "${PEERS:-1}" = 0 ] && break
        if ! command -v "$picker" > /dev/null || ! command -v FileConverter > /dev/null; then
            notes+=("OpenMS $picker: not installed, skipped")
            continue
        fi
        t=$(timed "$OUT/$run.$picker.log" openms_pipeline "$run" "$picker")
        read -r m c p pr pw <<< "$(recovery "$run" "$OUT/$run.$picker.mgf")"
        peers+=("OpenMS $picker|$t|$m|$c|$p|$pr|$pw")
    done
    # Each time over ours on every core at the defaults and at the suited setting (above 1: we are faster).
    row tool "wall s" "/defaults" "/suited" "m/z found" "with charge" precision "prec. z" "wrong z"
    for line in "${rows[@]}" "${peers[@]}"; do
        IFS='|' read -r name t m c p pr pw <<< "$line"
        row "$name" "$t" "$(ratio "$t" "${every[defaults]:-failed}")" "$(ratio "$t" "${every[suited]:-failed}")" "$m" "$c" "$p" \
            "$pr" "$pw"
    done
    printf '%s\n' "${notes[@]}"
    unset every
done
