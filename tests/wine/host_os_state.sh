# What the operating system says of the processor underneath, as leafscope.exe records it live under
# Wine: each package's microcode is the registry's "Update Revision" of its first processor as `reg`
# reads it (null where Wine writes none).
#   host_os_state.sh WIDE_EXE LINUX_HOST
source "$(dirname "$0")/host_common.sh"
wide=$1 linux=$2

(cd "$scratch" && run_exe "$wide" --no-ui --json wine.json > /dev/null) || fail "leafscope.exe exited with $?"

# Each package's first processor (lowest by core, thread and number, as the replay takes it) and the
# microcode the JSON gives it, one "N VALUE" line per package.
python3 - "$scratch/wine.json" > "$scratch/packages" <<'PYTHON' || fail "the JSON has no packages"
import json, sys
capture = json.load(open(sys.argv[1]))
for i, pkg in enumerate(capture["packages"]):
    first = min((p["core"], p["thread"], p["number"]) for p in capture["processors"] if p["package"] == i)
    print(first[2], pkg["microcode"] or "null")
PYTHON
while read -r processor recorded; do
  key="HKLM\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\$processor"
  # "    Update Revision    REG_BINARY    0000000065000001": the revision is the upper four bytes, little-endian.
  bytes=$(run_exe reg query "$key" /v "Update Revision" 2>/dev/null | sed -n 's/^ *Update Revision *REG_BINARY *\([0-9A-Fa-f]*\).*/\1/p')
  if [ ${#bytes} -eq 16 ]; then
    expected=0x$(echo "${bytes:14:2}${bytes:12:2}${bytes:10:2}${bytes:8:2}" | tr 'A-F' 'a-f')
  else
    expected=null
  fi
  echo "package of processor $processor: microcode $recorded, the registry's $expected"
  [ "$recorded" = "$expected" ] || fail "processor $processor: the JSON's microcode $recorded is not the registry's $expected"
done < "$scratch/packages"
echo "PASS"
