# --compare and --baseline in both .exe builds: the statuses, the report, the JSON and every file of a
# baseline the same as the Linux host's (the report's text in each build's stream encoding, the
# baseline's text files asked for in UTF-8), a damaged recording left out by each.
#   host_fleet.sh WIDE_EXE MBCS_EXE LINUX_HOST DATA_DIR
source "$(dirname "$0")/host_common.sh"
wide=$1 mbcs=$2 linux=$3 data=$4

if [ ! -x "$linux" ]; then
  echo "SKIP: no Linux host at $linux; build the linux preset first (or set LEAFSCOPE_LINUX_HOST)"
  exit 77
fi

for build in linux wide mbcs; do
  mkdir -p "$scratch/$build/fleet/more"
  cp "$data/libcpuid/intel/x86-64/haswell/intel-core-i7-4770-cpu.raw" "$scratch/$build/haswell.raw"
  cp "$data/libcpuid/intel/x86-64/core/intel-core2-quad-cpu-q9450.raw" "$scratch/$build/core2.raw"
  cp "$scratch/$build/haswell.raw" "$scratch/$build/fleet/"
  cp "$scratch/$build/core2.raw" "$scratch/$build/fleet/more/"
  cp "$data/hwloc/Intel-CascadeLake-2xXeon6230.raw" "$scratch/$build/fleet/more/"
  printf 'CPU 0:\n   0x00000000 0x00: eax=0x0000000d\n' > "$scratch/$build/fleet/damaged.raw"
done

# Runs one build in its folder: its status, and its stdout (as UTF-8) in out.txt.
status_of() {
  local build=$1 status
  shift
  cd "$scratch/$build"
  case $build in
    linux) "$linux" "$@" > out.txt 2> err.txt; status=$? ;;
    wide) run_exe "$wide" "$@" > out.txt 2> err.txt; status=$? ;;
    mbcs) run_exe "$mbcs" "$@" > out.cp932 2> err.txt; status=$?; iconv -f CP932 -t UTF-8 out.cp932 > out.txt ;;
  esac
  cd - > /dev/null
  echo "$status"
}

# Runs every build; each must end with status WANT, and (unless SAME_OUT is no) say what the Linux
# host says. A run that writes files says where, each in its own system's path: no such output is alike.
check() {
  local want=$1 what=$2 same_out=$3 build got
  shift 3
  for build in linux wide mbcs; do
    got=$(status_of "$build" "$@")
    [ "$got" = "$want" ] || fail "$build: $what: status $got, not $want ($(cat "$scratch/$build/err.txt"))"
  done
  [ "$same_out" = no ] && return
  for build in wide mbcs; do
    cmp "$scratch/linux/out.txt" "$scratch/$build/out.txt" || fail "$build: $what: stdout differs from the Linux host's"
  done
  echo "$what: status $want in every build, the same output"
}

check 0 "the same machine twice" yes --compare haswell.raw haswell.raw
check 1 "two machines" yes --compare haswell.raw core2.raw --json compare.json
for build in wide mbcs; do
  cmp "$scratch/linux/compare.json" "$scratch/$build/compare.json" || fail "$build: the comparison's JSON differs"
done
check 2 "a recording that is not there" yes --compare haswell.raw missing.raw

check 1 "a baseline of a folder with a damaged recording" no --baseline base fleet --encoding utf-8
grep -q "^3 件の記録から基準を作りました (読み取れない 1 件を除きました)$" "$scratch/linux/out.txt" || fail "the count is not said"
for build in linux wide mbcs; do
  grep -q "damaged.raw:2:" "$scratch/$build/err.txt" || fail "$build: the damaged recording is not named with its line"
  grep -q $'\r' "$scratch/$build/err.txt" && fail "$build: a progress line where stderr is no console"
done
names=$(names_in "$scratch/linux")
[ -n "$names" ] || fail "the Linux host wrote no files under cpuid/"
for build in wide mbcs; do
  [ "$(names_in "$scratch/$build")" = "$names" ] || fail "$build wrote other files: $(names_in "$scratch/$build")"
  for name in base.raw base.json base.qemu base.libvirt.xml base.xl $(sed 's|^|cpuid/|' <<< "$names"); do
    cmp "$scratch/linux/$name" "$scratch/$build/$name" || fail "$build: $name differs from the Linux host's"
  done
done
echo "baseline: base.raw, base.json, its hypervisor forms and $(echo $names) alike"
echo "PASS"
