# Sourced by the host_* tests: failure reporting, a scratch directory and a bounded Wine run.
set -u

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/leafscope-wine.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Runs a Windows program in the current directory. A run that waits for a click (a message box that
# should not be there) is cut after a minute and gives status 124.
run_exe() {
  timeout 60 "${WINE:-wine}" "$@"
}

# The first bytes of a file in hexadecimal, "ff fe" style.
first_bytes() {
  head -c "$1" "$2" | od -An -tx1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
}

# The file names a run left in its "cpuid" directory, one per line.
names_in() {
  (cd "$1/cpuid" && ls -1)
}
