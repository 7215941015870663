#!/usr/bin/env bash
# Runs side by side in one folder: RUNS runs at once of two variants of one machine (the same file
# names, other contents), ROUNDS times, while a reader polls every file of the folder; then runs killed
# mid-way, each followed by a run that must clear what they left.
#   scripts/side_by_side.sh [ROUNDS [RUNS [KILLS]]]
# LEAFSCOPE_RUN is the program with any words before it (default: the sanitized Linux host), for
# example "wine build/windows/app/host_win32/leafscope.exe". Passes when every run exits 0, the reader
# never sees a file that is not whole one of the two versions, and no temporary file outlives a run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-20}" runs="${2:-12}" kills="${3:-100}"
read -r -a program <<<"${LEAFSCOPE_RUN:-$root/build/linux-sanitize/app/host_linux/leafscope}"
work="$(mktemp -d "${TMPDIR:-/tmp}/leafscope-side-by-side.XXXXXX")"
trap 'kill "$reader" 2>/dev/null || true; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

# Two steppings of the Cascade Lake Xeon Gold 6230 (B0 and B1): the same tag, so the same file names.
cp "$root/tests/data/fixtures/hwloc/Intel-CascadeLake-2xXeon6230.raw" "$work/a.raw"
sed 's/eax=0x00050657/eax=0x00050656/' "$work/a.raw" >"$work/b.raw"
run() {  # folder, variant, stdout file
  (cd "$1" && "${program[@]}" --no-ui --replay "$work/$2.raw" --json capture.json >"$3" 2>&1)
}

# Each variant's files, written alone: the only texts a reader may ever see.
for v in a b; do
  mkdir -p "$work/alone-$v"
  run "$work/alone-$v" $v /dev/null || { echo "FAIL: a run of variant $v alone exited $?" >&2; exit 1; }
done
names="$(cd "$work/alone-a" && find cpuid capture.json -type f | sort)"
[ "$names" = "$(cd "$work/alone-b" && find cpuid capture.json -type f | sort)" ] || {
  echo "FAIL: the variants do not write the same names" >&2; exit 1; }
for name in $names; do
  cmp -s "$work/alone-a/$name" "$work/alone-b/$name" && { echo "FAIL: $name is the same in both" >&2; exit 1; }
done

shared="$work/shared"
mkdir -p "$shared"
python3 - "$shared" "$work/alone-a" "$work/alone-b" "$work/reader.txt" $names <<'EOF' &
import os, signal, sys
shared, a, b, report, names = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]
versions = {n: (open(os.path.join(a, n), 'rb').read(), open(os.path.join(b, n), 'rb').read()) for n in names}
reads = empty = partial = 0
stop = False
def finish(*_):
    global stop
    stop = True
signal.signal(signal.SIGTERM, finish)
open(report + '.ready', 'w').close()
while not stop:
    for n in names:
        try:
            with open(os.path.join(shared, n), 'rb') as f:
                data = f.read()
        except (FileNotFoundError, NotADirectoryError):
            continue  # before the first run has put it there
        reads += 1
        if not data:
            empty += 1
        elif data not in versions[n]:
            partial += 1
            if partial == 1:
                open(report + '.' + os.path.basename(n), 'wb').write(data)
                print(f"reader: {n}: {len(data)} bytes, neither version (kept in {report}.{os.path.basename(n)})",
                      file=sys.stderr)
with open(report, 'w') as out:
    print(reads, empty, partial, file=out)
EOF
reader=$!
# The reader counts only once its handler is in place: a TERM before that would lose its counts.
for _ in $(seq 600); do
  [ -e "$work/reader.txt.ready" ] && break
  kill -0 "$reader" 2>/dev/null || break
  sleep 0.05
done
[ -e "$work/reader.txt.ready" ] || { echo "FAIL: the reader did not start" >&2; exit 1; }

failed=0 total=0
for round in $(seq "$rounds"); do
  pids=()
  for i in $(seq "$runs"); do
    run "$shared" $([ $((i % 2)) -eq 0 ] && echo a || echo b) "$work/run-$round-$i.txt" &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    total=$((total + 1))
    status=0
    wait "${pids[$i]}" || status=$?
    if [ "$status" -ne 0 ]; then
      failed=$((failed + 1))
      echo "round $round, run $((i + 1)) exited $status: $(cat "$work/run-$round-$((i + 1)).txt")" >&2
    fi
  done
done
kill -TERM "$reader"
wait "$reader" || true
read -r reads empty partial <"$work/reader.txt"
left="$(find "$shared" -name '*.tmp' | wc -l)"
echo "side by side: $rounds rounds of $runs runs, $total runs, $failed failed"
echo "reader: $reads reads, $empty of 0 bytes, $partial neither version"
echo "temporary files left: $left"

# Killed runs: each is cut at a random moment of the second half of its run; the next run in the folder clears whatever
# the killed one left, and is itself whole.
killed_dir="$work/killed"
mkdir -p "$killed_dir"
start=$(date +%s%N)
run "$killed_dir" a /dev/null
duration_ms=$((($(date +%s%N) - start) / 1000000 + 1))
leftovers=0 survivors=0 after_failed=0
for k in $(seq "$kills"); do
  (cd "$killed_dir" && exec "${program[@]}" --no-ui --replay "$work/b.raw" --json capture.json >/dev/null 2>&1) &
  victim=$!
  # In the run's second half, where it writes its files.
  sleep "$(awk -v r=$RANDOM -v d="$duration_ms" 'BEGIN{printf "%.3f", (d / 2 + r % (d / 2 + 1)) / 1000}')"
  kill -KILL "$victim" 2>/dev/null || true
  wait "$victim" 2>/dev/null || true
  leftovers=$((leftovers + $(find "$killed_dir" -name '*.tmp' | wc -l)))
  run "$killed_dir" a /dev/null || after_failed=$((after_failed + 1))
  survivors=$((survivors + $(find "$killed_dir" -name '*.tmp' | wc -l)))
done
for name in $names; do cmp -s "$killed_dir/$name" "$work/alone-a/$name" || after_failed=$((after_failed + 1)); done
echo "killed: $kills runs cut within ${duration_ms} ms, $leftovers temporary files left by them," \
  "$survivors after the next run, $after_failed next runs failed or not whole"

[ "$failed" -eq 0 ] && [ "$empty" -eq 0 ] && [ "$partial" -eq 0 ] && [ "$left" -eq 0 ] && [ "$reads" -gt 0 ] &&
  [ "$survivors" -eq 0 ] && [ "$after_failed" -eq 0 ] || { echo "FAIL" >&2; exit 1; }
echo "PASS"
