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

# Runs one build in the folder $scratch/RUN, where RUN is BUILD-ENCODING: the build is linux, wide or
# mbcs (the programs in $linux, $wide and $mbcs), the encoding "own" for none, else what --encoding is
# given; the arguments after RUN go first.
run_as() {
  local run=$1 exe
  shift
  local options=("$@") build=${run%%-*} encoding=${run#*-}
  [ "$encoding" != own ] && options+=(--encoding "$encoding")
  case $build in
    linux) (cd "$scratch/$run" && "$linux" "${options[@]}" > /dev/null) || fail "the Linux host ($run) exited with $?" ;;
    wide) (cd "$scratch/$run" && run_exe "$wide" "${options[@]}" > /dev/null) || fail "leafscope.exe ($run) exited with $?" ;;
    mbcs) (cd "$scratch/$run" && run_exe "$mbcs" "${options[@]}" > /dev/null) || fail "leafscope-mbcs.exe ($run) exited with $?" ;;
  esac
}

# The runs that write each encoding's bytes, as RUN:RUN pairs (the first must write what the second
# does): each build's own encoding is the Linux host's for that name, and each build's --encoding the
# others' own.
same_encodings="wide-own:linux-utf-16 mbcs-utf-16:linux-utf-16 mbcs-own:linux-cp932 wide-cp932:linux-cp932
                wide-utf-8:linux-own mbcs-utf-8:linux-own"
all_encodings="linux-own linux-utf-16 linux-cp932 wide-own wide-cp932 wide-utf-8 mbcs-own mbcs-utf-16 mbcs-utf-8"

# Fails unless every file NAME in cpuid/ is the same bytes in both runs of each pair of $same_encodings.
same_bytes() {
  local name pair
  for name in "$@"; do
    for pair in $same_encodings; do
      cmp "$scratch/${pair%%:*}/cpuid/$name" "$scratch/${pair#*:}/cpuid/$name" ||
        fail "${pair%%:*}: $name differs from ${pair#*:}'s"
    done
  done
}
