# Both .exe builds write the Linux host's JSON for a recording, and replay that JSON: the same files
# as from the recording itself, and the same JSON again, byte for byte.
#   host_json_replay.sh WIDE_EXE MBCS_EXE LINUX_HOST RECORDING
source "$(dirname "$0")/host_common.sh"
wide=$1 mbcs=$2 linux=$3 recording=$4

if [ ! -x "$linux" ]; then
  echo "SKIP: no Linux host at $linux; build the linux preset first (or set LEAFSCOPE_LINUX_HOST)"
  exit 77
fi

for run in linux-own wide-own mbcs-own; do
  mkdir "$scratch/$run"
  cp "$recording" "$scratch/$run/machine.raw"
  run_as "$run" --no-ui --replay machine.raw --json capture.json
done
json="$scratch/linux-own/capture.json"
for run in wide-own mbcs-own; do
  cmp "$json" "$scratch/$run/capture.json" || fail "$run: the JSON differs from the Linux host's"
  mv "$scratch/$run/cpuid" "$scratch/$run/from-recording"
  cp "$json" "$scratch/$run/linux.json"
  run_as "$run" --no-ui --replay linux.json --json again.json
  diff -r "$scratch/$run/from-recording" "$scratch/$run/cpuid" > /dev/null ||
    fail "$run: the replay of the JSON writes other files than the recording"
  cmp "$json" "$scratch/$run/again.json" || fail "$run: the replay of the JSON writes another JSON"
done
echo "json of $(wc -c < "$json") bytes: the same from every build, and from its replay; files: $(names_in "$scratch/wide-own" | tr '\n' ' ')"
echo "PASS"
