#!/usr/bin/env bash
# Benchmarks, as ratios against a peer run side by side:
#  1. the whole native run (live capture of every processor and every file) against `cpuid -r`,
#     alternating, as the ratio of the medians;
#  2. --replay of a recorded machine grown to 128 .. 1024 logical processors: the cost per processor,
#     which stays flat when the cost is linear in processors.
# Usage: startup_bench.sh LEAFSCOPE [ROUNDS]
set -euo pipefail
exe="$(readlink -f "$1")"
rounds="${2:-21}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

if command -v cpuid >/dev/null; then
  : >ours; : >peer
  for _ in $(seq "$rounds"); do
    t0=$(now); "$exe" --no-ui >/dev/null; t1=$(now); cpuid -r >/dev/null; t2=$(now)
    echo $((t1 - t0)) >>ours; echo $((t2 - t1)) >>peer
  done
  o=$(median <ours); p=$(median <peer)
  awk -v o="$o" -v p="$p" -v n="$rounds" -v c="$(nproc)" 'BEGIN {
    printf "live run, %d processors, %d rounds: leafscope --no-ui %.2f ms, cpuid -r %.2f ms, ratio %.3f (goal <= 0.5)\n",
      c, n, o / 1e6, p / 1e6, o / p }'
else
  echo "live run: skipped, the cpuid tool is not installed"
fi

# A package of n/2 cores with two threads each, every processor answering the same leaves but its
# own APIC ids.
grow() {
  local n=$1 cpu
  for ((cpu = 0; cpu < n; cpu++)); do
    printf 'CPU %d:\n' "$cpu"
    printf '   0x00000000 0x00: eax=0x0000000d ebx=0x756e6547 ecx=0x6c65746e edx=0x49656e69\n'
    printf '   0x00000001 0x00: eax=0x000906ea ebx=0x%02x100800 ecx=0x7ffafbff edx=0xbfebfbff\n' $((cpu & 255))
    printf '   0x00000002 0x00: eax=0x76036301 ebx=0x00f0b5ff ecx=0x00000000 edx=0x00c30000\n'
    printf '   0x00000004 0x00: eax=0x1c004121 ebx=0x01c0003f ecx=0x0000003f edx=0x00000000\n'
    printf '   0x00000004 0x01: eax=0x1c004122 ebx=0x01c0003f ecx=0x0000003f edx=0x00000000\n'
    printf '   0x00000004 0x02: eax=0x1c004143 ebx=0x00c0003f ecx=0x000003ff edx=0x00000000\n'
    printf '   0x00000004 0x03: eax=0x1c07c163 ebx=0x02c0003f ecx=0x00003fff edx=0x00000006\n'
    printf '   0x00000007 0x00: eax=0x00000000 ebx=0x029c67af ecx=0x00000000 edx=0x00000000\n'
    printf '   0x0000000b 0x00: eax=0x00000001 ebx=0x00000002 ecx=0x00000100 edx=0x%08x\n' "$cpu"
    printf '   0x0000000b 0x01: eax=0x0000000a ebx=0x00000400 ecx=0x00000201 edx=0x%08x\n' "$cpu"
    printf '   0x80000000 0x00: eax=0x80000008 ebx=0x00000000 ecx=0x00000000 edx=0x00000000\n'
    printf '   0x80000002 0x00: eax=0x65746e49 ebx=0x2952286c ecx=0x6f655820 edx=0x2952286e\n'
    printf '   0x80000003 0x00: eax=0x55504320 ebx=0x20402020 ecx=0x30302e33 edx=0x007a4847\n'
  done
}

for n in 128 256 512 1024; do
  grow "$n" >"grown-$n.raw"
  : >times
  for _ in $(seq 5); do
    t0=$(now); "$exe" --no-ui --replay "grown-$n.raw" >/dev/null; t1=$(now)
    echo $((t1 - t0)) >>times
  done
  echo "$n $(median <times)"
done | awk '{ n[NR] = $1; t[NR] = $2 } END {
  for (i = 1; i <= NR; i++)
    printf "replay of %4d processors: %7.2f ms, %.2f us per processor, %.2f x the 128-processor cost per processor\n",
      n[i], t[i] / 1e6, t[i] / n[i] / 1e3, (t[i] / n[i]) / (t[1] / n[1]) }'
