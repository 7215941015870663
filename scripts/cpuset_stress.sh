#!/usr/bin/env bash
# Live capture while the run's cpuset changes under it: every run starts in a cgroup of its own whose
# cpuset this script rewrites meanwhile, every few milliseconds (each write resets the affinity of
# every thread in the cgroup, as a container's limits being updated does). Then every run's JSON and
# report are checked: each processor recorded carries its own APIC ids (leaf 1 and leaf 0Bh, as
# `cpuid -r` reads them processor by processor), each package's leaf 1 row is its first processor's,
# and the anchor, a processor the cpuset holds throughout, is always read. Exit status 0 when all hold,
# 1 when one does not, 77 (skipped, saying why) where the machine does not allow the test.
#   scripts/cpuset_stress.sh [LEAFSCOPE [RUNS]]
# Needs root, a cgroup cpuset controller (v1, or v2 with cpuset enabled), two processors or more, the
# cpuid tool and python3. Bounded: each run is cut after 20 seconds.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exe=$(realpath "${1:-$root/build/linux/app/host_linux/leafscope}")
runs=${2:-300}

skip() {
  echo "SKIP: $*"
  exit 77
}

[ -x "$exe" ] || skip "no program at $exe; build it first (cmake --build build/linux)"
[ "$(id -u)" = 0 ] || skip "not root: only root may make a cgroup and change its cpuset"
command -v cpuid > /dev/null || skip "the cpuid tool is not installed (Debian package cpuid)"
command -v python3 > /dev/null || skip "python3 is not installed"

# The cpuset hierarchy: v1's own mount, or v2's with cpuset among its controllers.
v1=$(awk '$3 == "cgroup" && $4 ~ /(^|,)cpuset(,|$)/ { print $2; exit }' /proc/mounts)
v2=$(awk '$3 == "cgroup2" { print $2; exit }' /proc/mounts)
if [ -n "$v1" ]; then
  parent="$v1$(awk -F: '$2 ~ /(^|,)cpuset(,|$)/ { print $3 }' /proc/self/cgroup)"
  parent_cpus=$(cat "$parent/cpuset.effective_cpus" 2> /dev/null || cat "$parent/cpuset.cpus")
  parent_mems=$(cat "$parent/cpuset.effective_mems" 2> /dev/null || cat "$parent/cpuset.mems")
  kind=v1
elif [ -n "$v2" ] && grep -qw cpuset "$v2/cgroup.controllers" 2> /dev/null; then
  parent="$v2$(awk -F: '$1 == "0" { print $3 }' /proc/self/cgroup)"
  grep -qw cpuset "$parent/cgroup.subtree_control" 2> /dev/null || echo +cpuset > "$parent/cgroup.subtree_control" 2> /dev/null ||
    skip "cgroup v2 at $v2: cpuset cannot be enabled below $parent"
  parent_cpus=$(cat "$parent/cpuset.cpus.effective")
  parent_mems=$(cat "$parent/cpuset.mems.effective")
  kind=v2
else
  skip "no cgroup cpuset controller (neither a v1 cpuset mount nor cpuset in v2's cgroup.controllers)"
fi

# The parent's processors, one number a line ("0-3,8" as 0 1 2 3 8).
mapfile -t cpus < <(tr ',' '\n' <<< "$parent_cpus" | awk -F- 'NF { for (c = $1; c <= (NF > 1 ? $2 : $1); ++c) print c }')
[ "${#cpus[@]}" -ge 2 ] || skip "the cpuset holds ${#cpus[@]} processor: nothing to change"
# Not the first processor: the capture starts there, before the changer has had a chance.
anchor=${cpus[${#cpus[@]} / 2]}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/leafscope-cpuset.XXXXXX")
group="${parent%/}/leafscope-stress-$$"
changer=
cleanup() {
  [ -n "$changer" ] && kill "$changer" 2> /dev/null && wait "$changer" 2> /dev/null
  rmdir "$group" 2> /dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir "$group" || skip "cannot make a cgroup at $group"
echo "$parent_mems" > "$group/cpuset.mems"
echo "$parent_cpus" > "$group/cpuset.cpus"
cpuid -r > "$scratch/reference.txt"
echo "cgroup $kind cpuset at $group: processors $parent_cpus, anchor $anchor; $runs runs of $exe"

# The changer: the whole set, the anchor alone, and the anchor with a random half of the others, in
# turn, a millisecond or so apart.
(
  while :; do
    for pattern in all anchor half; do
      case $pattern in
        all) set_to=$parent_cpus ;;
        anchor) set_to=$anchor ;;
        half)
          set_to=$anchor
          for c in "${cpus[@]:1}"; do ((RANDOM % 2)) && set_to+=",$c"; done
          ;;
      esac
      echo "$set_to" > "$group/cpuset.cpus" 2> /dev/null || true
      sleep 0.001
    done
  done
) &
changer=$!

started=$(date +%s)
for ((i = 0; i < runs; ++i)); do
  dir="$scratch/run-$i"
  mkdir "$dir"
  # The run joins the cgroup before the program starts, so that its every thread is in it.
  status=0
  (cd "$dir" && timeout 20 sh -c 'echo $$ > "$1/cgroup.procs" && exec "$2" --no-ui --json run.json' sh "$group" "$exe" \
    > out.txt 2> err.txt) || status=$?
  echo "$status" > "$dir/status"
done
kill "$changer" 2> /dev/null && wait "$changer" 2> /dev/null || true
changer=
echo "$runs runs in $(($(date +%s) - started)) s"

python3 - "$scratch" "$runs" "$anchor" << 'EOF'
import json, re, sys
from pathlib import Path

scratch, runs, anchor = Path(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
# Each processor's own ids as the tool reads them: leaf 1 EBX[31:24] and leaf 0Bh sub-leaf 0 EDX.
apic, x2apic, cpu = {}, {}, None
for line in (scratch / "reference.txt").read_text().splitlines():
    m = re.match(r"CPU (\d+):", line)
    if m:
        cpu = int(m.group(1))
        continue
    m = re.match(r"\s+0x([0-9a-f]{8}) 0x([0-9a-f]{2}): eax=0x(\w+) ebx=0x(\w+) ecx=0x(\w+) edx=0x(\w+)", line)
    if m and cpu is not None:
        leaf, sub, ebx, edx = int(m.group(1), 16), int(m.group(2), 16), int(m.group(4), 16), int(m.group(6), 16)
        if (leaf, sub) == (1, 0):
            apic[cpu] = ebx >> 24
        elif (leaf, sub) == (0xB, 0):
            x2apic[cpu] = edx

faults, statuses, unreachable_runs, processors_seen = [], {}, 0, 0
for i in range(runs):
    d = scratch / f"run-{i}"
    status = int((d / "status").read_text())
    statuses[status] = statuses.get(status, 0) + 1
    if status not in (0, 3):
        faults.append(f"run {i}: exit status {status}: {(d / 'err.txt').read_text(errors='replace').strip()}")
        continue
    run = json.loads((d / "run.json").read_text())
    unreachable_runs += bool(run["unreachable"])
    if anchor in run["unreachable"]:
        faults.append(f"run {i}: the anchor, processor {anchor}, reported unreachable")
    numbers = [p["number"] for p in run["processors"]]
    if anchor not in numbers:
        faults.append(f"run {i}: the anchor, processor {anchor}, was not read")
    first = {}
    for p in run["processors"]:
        processors_seen += 1
        n = p["number"]
        if p["apic"] != apic.get(n):
            faults.append(f"run {i}: processor {n} recorded with APIC id {p['apic']}, its own is {apic.get(n)}")
        if p["x2apic"] is not None and n in x2apic and p["x2apic"] != x2apic[n]:
            faults.append(f"run {i}: processor {n} recorded with x2APIC id {p['x2apic']}, its own is {x2apic[n]}")
        key = (p["core"], p["thread"], n)
        if p["package"] not in first or key < first[p["package"]]:
            first[p["package"]] = key
    # Each package's leaf 1 row, in package order, is its first processor's.
    report = next(d.glob("cpuid/*_cpuid.txt")).read_text(encoding="utf-8")
    rows = re.findall(r"^\t0x00000001\t\t- 0x\w+ , 0x(\w+) ", report, re.M)
    for package, ebx in enumerate(rows):
        n = first[package][2]
        if int(ebx, 16) >> 24 != apic.get(n):
            faults.append(f"run {i}: package {package}'s leaf 1 has APIC id {int(ebx, 16) >> 24:#x}, "
                          f"its first processor {n} has {apic.get(n):#x}")

print(f"exit statuses: {dict(sorted(statuses.items()))}; {unreachable_runs} runs reported processors they "
      f"could not read; {processors_seen} processors recorded in all")
for f in faults[:20]:
    print("FAIL:", f)
if faults:
    print(f"FAIL: {len(faults)} faults in {runs} runs")
    sys.exit(1)
print(f"PASS: no processor recorded with another's APIC id in {runs} runs; processor {anchor} read in every one")
EOF
