#!/usr/bin/env bash
# Replays every recorded machine (the shared fixtures in each dump form, and tests/data) with the Linux
# host built from REV and with this work tree's, and compares what they write:
#   scripts/compare_builds.sh REV [-- ARGS FOR THIS TREE'S BUILD]
# Summary files and emulation headers must be the same bytes; a report may only grow (every earlier
# line still there, in order, a "Reserved" text allowed to take a name); the JSON is compared too.
# OLD_ARGS adds arguments to REV's runs. Compare in one encoding (`-- --encoding utf-16` against a
# build that wrote UTF-16 on Linux); COMPARE_TEXT=1 compares text across encodings instead. The
# verdict is scripts/compare_outputs.py's; status 1 when anything differs beyond what it allows.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rev="${1:?usage: compare_builds.sh REV [-- ARGS]}"; shift
[ "${1:-}" = "--" ] && shift
new_args=("$@")
read -r -a old_args <<<"${OLD_ARGS:-}"
fixtures="${LEAFSCOPE_FIXTURES:-$root/../shared/fixtures}"
work="$(mktemp -d /tmp/leafscope-compare.XXXXXX)"
trap 'git -C "$root" worktree remove --force "$work/src" >/dev/null 2>&1 || true' EXIT

build() {  # source folder, build folder
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEAFSCOPE_TESTS=OFF >/dev/null
  cmake --build "$2" -j"$(nproc)" --target leafscope >/dev/null
}
git -C "$root" worktree add --detach "$work/src" "$rev" >/dev/null 2>&1
build "$work/src" "$work/old-build"
build "$root" "$work/new-build"

# Every recording, once per dump form; hwloc's gathered folders are unpacked first.
list="$work/recordings"
: >"$list"
if [ -d "$fixtures" ]; then
  find "$fixtures" -name '*.raw' -o -name '*.test' | sort >>"$list"
  mkdir -p "$work/gathered"
  for tarball in $(find "$fixtures" -name '*.tar.bz2' | sort); do
    name="$(basename "$tarball" .tar.bz2)"
    mkdir -p "$work/gathered/$name" && tar -xjf "$tarball" -C "$work/gathered/$name"
    pu0="$(find "$work/gathered/$name" -name pu0 | head -n 1)"
    [ -n "$pu0" ] && dirname "$pu0" >>"$list"
  done
fi
find "$root/tests/data/fixtures" -type f \( -name '*.raw' -o -name '*.test' -o -name '*.txt' \) | sort >>"$list"

replay() {  # binary, output root, arguments...
  local bin="$1" out="$2"; shift 2
  local n=0
  while read -r rec; do
    n=$((n + 1))
    local dir="$out/$n"
    mkdir -p "$dir"
    (cd "$dir" && "$bin" --replay "$rec" --no-ui --json out.json "$@" >stdout 2>stderr; echo $? >status)
  done <"$list"
}
replay "$work/old-build/app/host_linux/leafscope" "$work/old" "${old_args[@]}"
replay "$work/new-build/app/host_linux/leafscope" "$work/new" "${new_args[@]}"
echo "the runs are in $work" >&2
python3 "$root/scripts/compare_outputs.py" "$list" "$work/old" "$work/new"
