# Both .exe builds write the files the Linux host writes for the same machine, byte for byte, in each
# encoding: leafscope.exe's own (UTF-16) is the Linux host's --encoding utf-16, leafscope-mbcs.exe's
# own (code page 932) its --encoding cp932, and each build's --encoding gives what the others write in
# that encoding. The Linux host's own UTF-8 and the code page 932 are iconv's of the UTF-16 text; the
# JSON is the same bytes from every run.
#   host_same_files.sh WIDE_EXE MBCS_EXE LINUX_HOST REPORT_NAME [RECORDING [GOLDEN]]
# Without RECORDING all of them capture the processor underneath (an empty REPORT_NAME skips the name
# check). GOLDEN, a reviewed analysis section in UTF-8, must end the reports in each encoding.
source "$(dirname "$0")/host_common.sh"
wide=$1 mbcs=$2 linux=$3 report=$4 recording=${5:-} golden=${6:-}

if [ ! -x "$linux" ]; then
  echo "SKIP: no Linux host at $linux; build the linux preset first (or set LEAFSCOPE_LINUX_HOST)"
  exit 77
fi

args=(--no-ui --json capture.json)
[ -n "$recording" ] && args+=(--replay machine.raw)
for run in $all_encodings; do
  mkdir "$scratch/$run"
  [ -n "$recording" ] && cp "$recording" "$scratch/$run/machine.raw"
done
# Files from an earlier, longer run stand where the new ones go: each must be replaced whole.
if [ -n "$report" ]; then
  mkdir "$scratch/wide-own/cpuid" "$scratch/mbcs-own/cpuid"
  head -c 200000 /dev/zero | tr '\0' x | tee "$scratch/wide-own/cpuid/$report" > "$scratch/mbcs-own/cpuid/$report"
fi

for run in $all_encodings; do run_as "$run" "${args[@]}"; done

# The processors each build read, by number, from its JSON.
processors_in() {
  python3 -c 'import json, sys; print(" ".join(str(p["number"]) for p in json.load(open(sys.argv[1]))["processors"]))' "$1/capture.json"
}
if [ -z "$recording" ]; then
  # On the processor underneath, Wine shows the processors it chooses (those of the affinity it was
  # started with, numbered its own way in some versions); the files can be alike only where each build
  # read the same processors.
  seen_linux=$(processors_in "$scratch/linux-own") seen_wide=$(processors_in "$scratch/wide-own") seen_mbcs=$(processors_in "$scratch/mbcs-own")
  echo "processors read: Linux host $seen_linux; leafscope.exe $seen_wide; leafscope-mbcs.exe $seen_mbcs"
  if [ "$seen_wide" != "$seen_linux" ] || [ "$seen_mbcs" != "$seen_linux" ]; then
    echo "SKIP: Wine shows other processors than the Linux host reads: the files cannot be alike"
    exit 77
  fi
  # What only a Windows system says (GetEnabledXStateFeatures) and the microcode revision, which Wine's
  # registry does not hold where Linux gives the kernel's: where the runs differ in them, their lines
  # and values are left out of every run's files, and all the rest must be alike.
  host_facts() {
    python3 -c 'import json, sys; j = json.load(open(sys.argv[1])); print(j["os"]["xstate_features"], *(p["microcode"] for p in j["packages"]))' "$1/capture.json"
  }
  if [ "$(host_facts "$scratch/linux-own")" != "$(host_facts "$scratch/wide-own")" ]; then
    echo "left out: Linux host $(host_facts "$scratch/linux-own"); leafscope.exe $(host_facts "$scratch/wide-own")"
    for run in $all_encodings; do
      python3 - "$scratch/$run" <<'PYTHON' || fail "$run: its host facts could not be left out"
import pathlib, re, sys
run = pathlib.Path(sys.argv[1])
json_file = run / "capture.json"
data = re.sub(rb'"microcode": "0x[0-9a-f]{8}"', b'"microcode": null', json_file.read_bytes())
json_file.write_bytes(re.sub(rb'"xstate_features": "0x[0-9a-f]{16}"', b'"xstate_features": null', data))
labels = ("\tマイクロコード\t", "\tGetEnabledXStateFeatures\t")
for path in (run / "cpuid").iterdir():
    data = path.read_bytes()
    if data.startswith(b"\xff\xfe"):
        lines = re.split(r"(?<=\n)", data[2:].decode("utf-16-le"))
        path.write_bytes(b"\xff\xfe" + "".join(l for l in lines if not any(m in l for m in labels)).encode("utf-16-le"))
    else:  # UTF-8 or code page 932, whose bytes a tab never ends: a label's bytes match only it
        marks = [m.encode(e) for m in labels for e in ("utf-8", "cp932")]
        lines = re.split(rb"(?<=\n)", data)
        path.write_bytes(b"".join(l for l in lines if not any(m in l for m in marks)))
PYTHON
    done
  fi
fi

names=$(names_in "$scratch/linux-own")
echo "files: $(echo $names)"
for run in $all_encodings; do
  [ "$(names_in "$scratch/$run")" = "$names" ] || fail "$run wrote other files: $(names_in "$scratch/$run")"
done
if [ -n "$report" ]; then
  grep -qxF "$report" <<< "$names" || fail "no report named $report"
fi

same_bytes $names
for name in $names; do
  utf16="$scratch/linux-utf-16/cpuid/$name"
  [ "$(first_bytes 2 "$utf16")" = "ff fe" ] || fail "the Linux host's $name in utf-16 has no byte order mark"
  tail -c +3 "$utf16" | iconv -f UTF-16LE -t CP932 > "$scratch/expected.cp932" || fail "$name is not code page 932 text"
  cmp "$scratch/expected.cp932" "$scratch/linux-cp932/cpuid/$name" || fail "$name in cp932 is not the utf-16 text in code page 932"
  tail -c +3 "$utf16" | iconv -f UTF-16LE -t UTF-8 | sed 's/\r$//' > "$scratch/expected.utf8" || fail "$name is not UTF-16 text"
  cmp "$scratch/expected.utf8" "$scratch/linux-own/cpuid/$name" || fail "the Linux host's own $name is not the utf-16 text in UTF-8 with LF"
done

for run in $all_encodings; do
  cmp "$scratch/linux-own/capture.json" "$scratch/$run/capture.json" || fail "$run: the JSON differs from the Linux host's"
done
echo "json: $(wc -c < "$scratch/linux-own/capture.json") bytes alike"

report_file=$(grep '_cpuid\.txt$' <<< "$names")
summary_file=$(grep '_summary\.txt$' <<< "$names")
[ "$(first_bytes 2 "$scratch/wide-own/cpuid/$summary_file")" = "ff fe" ] || fail "wide summary: no byte order mark"
# "現システム" opens the report: in code page 932 and in UTF-8, with no byte order mark before it.
[ "$(first_bytes 10 "$scratch/mbcs-own/cpuid/$report_file")" = "8c bb 83 56 83 58 83 65 83 80" ] ||
  fail "multibyte report begins $(first_bytes 10 "$scratch/mbcs-own/cpuid/$report_file")"
[ "$(first_bytes 6 "$scratch/linux-own/cpuid/$report_file")" = "e7 8f be e3 82 b7" ] ||
  fail "the Linux host's report begins $(first_bytes 6 "$scratch/linux-own/cpuid/$report_file")"
[ "$(first_bytes 2 "$scratch/mbcs-own/cpuid/$summary_file")" != "ff fe" ] || fail "multibyte summary has a byte order mark"
if [ -n "$golden" ]; then
  sed 's/$/\r/' "$golden" > "$scratch/golden.crlf"
  size=$(wc -c < "$golden")
  iconv -f UTF-8 -t UTF-16LE "$scratch/golden.crlf" > "$scratch/golden.utf16"
  iconv -f UTF-8 -t CP932 "$scratch/golden.crlf" > "$scratch/golden.cp932"
  tail -c "$(wc -c < "$scratch/golden.utf16")" "$scratch/wide-own/cpuid/$report_file" | cmp - "$scratch/golden.utf16" ||
    fail "leafscope.exe: the report does not end with $(basename "$golden")"
  tail -c "$(wc -c < "$scratch/golden.cp932")" "$scratch/mbcs-own/cpuid/$report_file" | cmp - "$scratch/golden.cp932" ||
    fail "leafscope-mbcs.exe: the report does not end with $(basename "$golden") in code page 932"
  tail -c "$size" "$scratch/linux-own/cpuid/$report_file" | cmp - "$golden" ||
    fail "the Linux host: the report does not end with $(basename "$golden") as it stands"
  echo "analysis: $(basename "$golden") ($size bytes) ends the reports in every encoding"
fi
echo "PASS"
