#!/usr/bin/env bash
# `cmake --build build/fuzz --target fuzz`: every target for FUZZ_SECONDS each (default 600), FUZZ_JOBS
# of them at a time (default 2), each corpus kept from one campaign to the next; fails on any finding.
set -euo pipefail
export LEAFSCOPE_FUZZ_SECONDS="${FUZZ_SECONDS:-600}" LEAFSCOPE_FUZZ_KEEP=1
exec ctest --test-dir "$1" -L fuzz -j "${FUZZ_JOBS:-2}" --timeout $((LEAFSCOPE_FUZZ_SECONDS + 600)) -V
