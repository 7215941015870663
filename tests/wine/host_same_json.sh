# Both .exe builds write the JSON that the Linux host writes for the same recording, byte for byte, on
# a machine whose report cannot be compared in code page 932 (a brand of bytes that are not text).
#   host_same_json.sh WIDE_EXE MBCS_EXE LINUX_HOST RECORDING
source "$(dirname "$0")/host_common.sh"
wide=$1 mbcs=$2 linux=$3 recording=$4

if [ ! -x "$linux" ]; then
  echo "SKIP: no Linux host at $linux; build the linux preset first (or set LEAFSCOPE_LINUX_HOST)"
  exit 77
fi

args=(--no-ui --replay machine.raw --json capture.json)
for build in linux wide mbcs; do
  mkdir "$scratch/$build"
  cp "$recording" "$scratch/$build/machine.raw"
done
(cd "$scratch/linux" && "$linux" "${args[@]}" > /dev/null) || fail "the Linux host exited with $?"
(cd "$scratch/wide" && run_exe "$wide" "${args[@]}" > /dev/null) || fail "leafscope.exe exited with $?"
(cd "$scratch/mbcs" && run_exe "$mbcs" "${args[@]}" > /dev/null) || fail "leafscope-mbcs.exe exited with $?"
for build in wide mbcs; do
  cmp "$scratch/linux/capture.json" "$scratch/$build/capture.json" || fail "$build: the JSON differs from the Linux host's"
done
grep -q '"brand": "In\\"tel\\\\\\u0001' "$scratch/linux/capture.json" || fail "the brand is not in the JSON as recorded"
echo "json: $(wc -c < "$scratch/linux/capture.json") bytes alike"
echo "PASS"
