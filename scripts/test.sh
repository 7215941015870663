#!/usr/bin/env bash
# Builds everything and runs every test: the native core and whole-program tests under the address
# and undefined-behaviour sanitizers, the capture's pool under the thread sanitizer, then every fuzz
# target for a bounded time (clang's libFuzzer, same sanitizers; fails on any finding), then both
# Windows builds and their tests under Wine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="$(nproc)"
"$root/scripts/setup.sh" all

cmake --preset linux-sanitize >/dev/null
cmake --build build/linux-sanitize -j"$jobs"
ctest --preset linux-sanitize -j"$jobs"

# The capture's pool is the program's only concurrency: its tests and the live runs under the thread
# sanitizer, which fails a run that races.
cmake --preset linux-thread >/dev/null
cmake --build --preset linux-thread -j"$jobs"
ctest --preset linux-thread -j"$jobs"

cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j"$jobs"
ctest --preset fuzz -j"$jobs"
cat build/fuzz/fuzz/*/figures.txt

cmake --preset windows -DLEAFSCOPE_LINUX_HOST="$root/build/linux-sanitize/app/host_linux/leafscope" >/dev/null
cmake --build build/windows -j"$jobs"
ctest --preset windows -j"$jobs"
