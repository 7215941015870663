# Writes what `cpuid -r` reports for this machine to OUT, for the live register test; without the tool
# it leaves OUT absent and that test skips.
#   host_cpuid_dump.sh OUT
out=$1
rm -f "$out"
if ! command -v cpuid > /dev/null; then
  echo "no cpuid tool: the live register test will skip"
  exit 0
fi
cpuid -r > "$out.part" && mv "$out.part" "$out"
