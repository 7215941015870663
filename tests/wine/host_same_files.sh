# Both .exe builds write the files the Linux host writes for the same machine: byte for byte in the
# wide build, the same text in code page 932 in the multibyte build; the JSON byte for byte in both.
#   host_same_files.sh WIDE_EXE MBCS_EXE LINUX_HOST REPORT_NAME [RECORDING [GOLDEN]]
# Without RECORDING all three capture the processor underneath (an empty REPORT_NAME skips the name
# check). GOLDEN, a reviewed analysis section in UTF-8, must end both builds' reports in their
# own encodings.
source "$(dirname "$0")/host_common.sh"
wide=$1 mbcs=$2 linux=$3 report=$4 recording=${5:-} golden=${6:-}

if [ ! -x "$linux" ]; then
  echo "SKIP: no Linux host at $linux; build the linux preset first (or set LEAFSCOPE_LINUX_HOST)"
  exit 77
fi

args=(--no-ui --json capture.json)
[ -n "$recording" ] && args+=(--replay machine.raw)
for build in linux wide mbcs; do
  mkdir "$scratch/$build"
  [ -n "$recording" ] && cp "$recording" "$scratch/$build/machine.raw"
done
# Files from an earlier, longer run stand where the new ones go: each must be replaced whole.
if [ -n "$report" ]; then
  mkdir "$scratch/wide/cpuid" "$scratch/mbcs/cpuid"
  head -c 200000 /dev/zero | tr '\0' x | tee "$scratch/wide/cpuid/$report" > "$scratch/mbcs/cpuid/$report"
fi

(cd "$scratch/linux" && "$linux" "${args[@]}" > /dev/null) || fail "the Linux host exited with $?"
(cd "$scratch/wide" && run_exe "$wide" "${args[@]}" > /dev/null) || fail "leafscope.exe exited with $?"
(cd "$scratch/mbcs" && run_exe "$mbcs" "${args[@]}" > /dev/null) || fail "leafscope-mbcs.exe exited with $?"

# The processors each build read, by number, from its JSON.
processors_in() {
  python3 -c 'import json, sys; print(" ".join(str(p["number"]) for p in json.load(open(sys.argv[1]))["processors"]))' "$1/capture.json"
}
if [ -z "$recording" ]; then
  # On the processor underneath, Wine shows the processors it chooses (those of the affinity it was
  # started with, numbered its own way in some versions); the files can be alike only where each build
  # read the same processors.
  seen_linux=$(processors_in "$scratch/linux") seen_wide=$(processors_in "$scratch/wide") seen_mbcs=$(processors_in "$scratch/mbcs")
  echo "processors read: Linux host $seen_linux; leafscope.exe $seen_wide; leafscope-mbcs.exe $seen_mbcs"
  if [ "$seen_wide" != "$seen_linux" ] || [ "$seen_mbcs" != "$seen_linux" ]; then
    echo "SKIP: Wine shows other processors than the Linux host reads: the files cannot be alike"
    exit 77
  fi
fi

names=$(names_in "$scratch/linux")
echo "files: $(echo $names)"
[ "$(names_in "$scratch/wide")" = "$names" ] || fail "leafscope.exe wrote other files: $(names_in "$scratch/wide")"
[ "$(names_in "$scratch/mbcs")" = "$names" ] || fail "leafscope-mbcs.exe wrote other files: $(names_in "$scratch/mbcs")"
if [ -n "$report" ]; then
  grep -qxF "$report" <<< "$names" || fail "no report named $report"
fi

for name in $names; do
  lin="$scratch/linux/cpuid/$name"
  cmp "$lin" "$scratch/wide/cpuid/$name" || fail "leafscope.exe: $name differs from the Linux host's"
  [ "$(first_bytes 2 "$lin")" = "ff fe" ] || fail "the Linux host's $name has no byte order mark"
  tail -c +3 "$lin" | iconv -f UTF-16LE -t CP932 > "$scratch/expected.cp932" || fail "$name is not code page 932 text"
  cmp "$scratch/expected.cp932" "$scratch/mbcs/cpuid/$name" || fail "leafscope-mbcs.exe: $name is not the same text in code page 932"
done

for build in wide mbcs; do
  cmp "$scratch/linux/capture.json" "$scratch/$build/capture.json" || fail "$build: the JSON differs from the Linux host's"
done
echo "json: $(wc -c < "$scratch/linux/capture.json") bytes alike"

report_file=$(grep '_cpuid\.txt$' <<< "$names")
summary_file=$(grep '_summary\.txt$' <<< "$names")
[ "$(first_bytes 2 "$scratch/wide/cpuid/$summary_file")" = "ff fe" ] || fail "wide summary: no byte order mark"
# "現システム" in code page 932 opens the multibyte report, with no byte order mark before it.
[ "$(first_bytes 10 "$scratch/mbcs/cpuid/$report_file")" = "8c bb 83 56 83 58 83 65 83 80" ] ||
  fail "multibyte report begins $(first_bytes 10 "$scratch/mbcs/cpuid/$report_file")"
[ "$(first_bytes 2 "$scratch/mbcs/cpuid/$summary_file")" != "ff fe" ] || fail "multibyte summary has a byte order mark"
if [ -n "$golden" ]; then
  sed 's/$/\r/' "$golden" > "$scratch/golden.crlf"
  size=$(wc -c < "$scratch/golden.crlf")
  iconv -f UTF-8 -t UTF-16LE "$scratch/golden.crlf" > "$scratch/golden.utf16"
  iconv -f UTF-8 -t CP932 "$scratch/golden.crlf" > "$scratch/golden.cp932"
  tail -c "$(wc -c < "$scratch/golden.utf16")" "$scratch/wide/cpuid/$report_file" | cmp - "$scratch/golden.utf16" ||
    fail "leafscope.exe: the report does not end with $(basename "$golden")"
  tail -c "$(wc -c < "$scratch/golden.cp932")" "$scratch/mbcs/cpuid/$report_file" | cmp - "$scratch/golden.cp932" ||
    fail "leafscope-mbcs.exe: the report does not end with $(basename "$golden") in code page 932"
  echo "analysis: $(basename "$golden") ($size bytes) ends both reports"
fi
echo "PASS"
