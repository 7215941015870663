# What the operating system says of the processor underneath, as leafscope.exe records it live under
# Wine: XCR0 is what the Linux host reads on the same machine; the state GetEnabledXStateFeatures names
# (where Wine has it) holds x87 and SSE and no user state that XCR0 leaves off; each package's
# microcode is the registry's "Update Revision" of its first processor as `reg` reads it (null where
# Wine writes none).
#   host_os_state.sh WIDE_EXE LINUX_HOST
source "$(dirname "$0")/host_common.sh"
wide=$1 linux=$2

if [ ! -x "$linux" ]; then
  echo "SKIP: no Linux host at $linux; build the linux preset first (or set LEAFSCOPE_LINUX_HOST)"
  exit 77
fi
(cd "$scratch" && run_exe "$wide" --no-ui --json wine.json > /dev/null) || fail "leafscope.exe exited with $?"
(cd "$scratch" && "$linux" --no-ui --json linux.json > /dev/null) || fail "the Linux host exited with $?"

python3 - "$scratch/wine.json" "$scratch/linux.json" <<'PYTHON' || fail "the os objects disagree"
import json, sys
wine, linux = (json.load(open(f))["os"] for f in sys.argv[1:3])
print(f"xcr0: leafscope.exe {wine['xcr0']}, the Linux host {linux['xcr0']}; "
      f"GetEnabledXStateFeatures {wine['xstate_features']}; Linux's {linux['xstate_features']}")
problems = []
if wine["xcr0"] != linux["xcr0"]:
    problems.append("XCR0 differs from the Linux host's")
if linux["xstate_features"] is not None:
    problems.append("the Linux host names a Windows state")
if wine["xstate_features"] is not None and wine["xcr0"] is not None:
    named, xcr0 = int(wine["xstate_features"], 16), int(wine["xcr0"], 16)
    user = 0xE02FF  # the components XCR0 enables: x87 to Hi16_ZMM, PKRU, the tile states, APX
    if named & 3 != 3:
        problems.append("GetEnabledXStateFeatures lacks x87 or SSE state")
    if named & user & ~xcr0:
        problems.append(f"GetEnabledXStateFeatures names user state XCR0 leaves off: {named & user & ~xcr0:#x}")
for p in problems:
    print("FAIL:", p, file=sys.stderr)
sys.exit(1 if problems else 0)
PYTHON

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
