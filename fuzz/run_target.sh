#!/usr/bin/env bash
# Runs one fuzz target for a bounded time and says its figures; fails on any finding.
#   run_target.sh NAME BINARY SECONDS WORK_DIR DICTIONARY SEED_DIR...
# LEAFSCOPE_FUZZ_SECONDS, when set, replaces SECONDS. A finding is kept as WORK_DIR/findings/crash-...
# (or leak-, timeout-, oom-). The test command starts each run from the seeds alone, so that its time
# goes to new inputs rather than to an old corpus; with LEAFSCOPE_FUZZ_KEEP=1 (the fuzz build target)
# the corpus grows in WORK_DIR/corpus from one campaign to the next.
set -euo pipefail
name="$1" binary="$2" seconds="${LEAFSCOPE_FUZZ_SECONDS:-$3}" work="$4" dict="$5"
shift 5
corpus="$work/corpus"
if [ "${LEAFSCOPE_FUZZ_KEEP:-0}" != 1 ]; then
  corpus="$work/run-corpus"
  rm -rf "$corpus"
fi
mkdir -p "$corpus" "$work/findings"
# The targets' working directories: a run that ends in a finding leaves its own behind.
rm -rf "$work/tmp" && mkdir -p "$work/tmp"
export TMPDIR="$work/tmp"
seeds=()
for dir in "$@"; do [ -d "$dir" ] && seeds+=("$dir"); done
log="$work/last-run.log"

status=0
"$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
  -dict="$dict" -print_final_stats=1 -artifact_prefix="$work/findings/" \
  "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
edges=$( (grep -o 'cov: [0-9]*' "$log" || true) | tail -1 | cut -d' ' -f2)
units=$(find "$corpus" -type f | wc -l)
rm -f "$work/figures.txt"
if [ "$status" -ne 0 ]; then
  echo "fuzz $name: FINDING after ${runs:-?} runs (exit $status); the input is in $work/findings/"
  grep -E 'property failed|ERROR:|SUMMARY:|Test unit written|^==' "$log" | head -20 || true
  tail -25 "$log"
  exit 1
fi
echo "fuzz $name: ${runs:-0} runs in ${seconds} s, ${speed:-0} exec/s, ${edges:-0} edges, corpus ${units} inputs, no finding" |
  tee "$work/figures.txt"
