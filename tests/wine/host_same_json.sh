# Both .exe builds write the JSON that the Linux host writes for the same recording, byte for byte, on
# a machine whose report cannot be compared in code page 932 through iconv (a brand of bytes that are
# not text); the report, summary and header are the Linux host's bytes in each encoding all the same.
#   host_same_json.sh WIDE_EXE MBCS_EXE LINUX_HOST RECORDING
source "$(dirname "$0")/host_common.sh"
wide=$1 mbcs=$2 linux=$3 recording=$4

if [ ! -x "$linux" ]; then
  echo "SKIP: no Linux host at $linux; build the linux preset first (or set LEAFSCOPE_LINUX_HOST)"
  exit 77
fi

args=(--no-ui --replay machine.raw --json capture.json)
for run in $all_encodings; do
  mkdir "$scratch/$run"
  cp "$recording" "$scratch/$run/machine.raw"
  run_as "$run" "${args[@]}"
done
for run in $all_encodings; do
  cmp "$scratch/linux-own/capture.json" "$scratch/$run/capture.json" || fail "$run: the JSON differs from the Linux host's"
done
grep -q '"brand": "In\\"tel\\\\\\u0001' "$scratch/linux-own/capture.json" || fail "the brand is not in the JSON as recorded"
echo "json: $(wc -c < "$scratch/linux-own/capture.json") bytes alike"
names=$(names_in "$scratch/linux-own")
same_bytes $names
echo "files alike in every encoding: $(echo $names)"
echo "PASS"
