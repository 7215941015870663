# What `cmake --install` puts in a clean prefix, and the Debian package made from the same rules: the
# program runs from both; the manual pages render without a warning (the Japanese one but for its
# lines that cannot be broken) and man finds each in its language; the completion scripts load in bash
# and zsh and complete the options' values and the recordings' files.
#   install_test.sh BUILD_DIR install|package
set -u
build=$1 what=$2
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/leafscope-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The files every install holds, relative to the prefix.
expected="bin/leafscope
share/bash-completion/completions/leafscope
share/doc/leafscope/README.md
share/leafscope/leafscope-compare.schema.json
share/leafscope/leafscope.schema.json
share/man/ja/man1/leafscope.1
share/man/man1/leafscope.1
share/zsh/vendor-completions/_leafscope"

if [ "$what" = package ]; then
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" > "$scratch/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$scratch/cpack.log")"
  deb=$(ls "$scratch"/out/leafscope_*.deb) || fail "no package: $(ls "$scratch/out")"
  listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sed 's|^\./usr/||' | LC_ALL=C sort)
  schemas=$(cd "$here/../../docs" && ls *.schema.json | sed 's|^|share/leafscope/|')
  want=$(printf '%s\n%s\n' "$expected" "$schemas" | LC_ALL=C sort -u)
  [ "$listed" = "$want" ] || fail "the package holds:
$listed"
  dpkg-deb -f "$deb" Package Version Architecture | grep -q '^Package: leafscope$' || fail "control: $(dpkg-deb -f "$deb")"
  dpkg-deb -x "$deb" "$scratch/root"
  "$scratch/root/usr/bin/leafscope" --version | grep -q '^leafscope [0-9]' || fail "usr/bin/leafscope --version"
  echo PASS
  exit 0
fi

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" > "$scratch/install.log" 2>&1 || fail "install: $(cat "$scratch/install.log")"
got=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
schemas=$(cd "$here/../../docs" && ls *.schema.json | sed 's|^|share/leafscope/|')
want=$(printf '%s\n%s\n' "$expected" "$schemas" | LC_ALL=C sort -u)
[ "$got" = "$want" ] || fail "the prefix holds:
$got"
"$prefix/bin/leafscope" --version | grep -q '^leafscope [0-9]' || fail "bin/leafscope --version"

# The pages: every section there, rendered without a warning; man finds each in its own language.
for page in man/man1/leafscope.1:-ww man/ja/man1/leafscope.1:-ww\ -Wbreak; do
  file=$prefix/share/${page%%:*} flags=${page#*:}
  # shellcheck disable=SC2086
  groff $flags -man -Kutf8 -Tutf8 -P-cbou "$file" > "$scratch/page.txt" 2> "$scratch/warnings" || fail "groff $file"
  [ ! -s "$scratch/warnings" ] || fail "$file: $(cat "$scratch/warnings")"
  [ "$(grep -c '^\.SH' "$file")" -ge 10 ] || fail "$file: sections: $(grep '^\.SH' "$file")"
  for option in --replay --side --json --encoding --lang --no-ui --compare --brief --baseline --help --version; do
    grep -q -- "$option" "$scratch/page.txt" || fail "$file says nothing of $option"
  done
done
found=$(MANPATH=$prefix/share/man LC_ALL=C man -w leafscope) || fail "man -w leafscope"
[ "$found" = "$prefix/share/man/man1/leafscope.1" ] || fail "man found $found"
found=$(MANPATH=$prefix/share/man man -L ja -w leafscope) || fail "man -L ja -w leafscope"
[ "$found" = "$prefix/share/man/ja/man1/leafscope.1" ] || fail "man -L ja found $found"

# bash: the installed script through bash-completion's loader, as an interactive shell finds it.
mkdir "$scratch/work" && cd "$scratch/work" && touch dump.raw
bash_complete() {
  XDG_DATA_DIRS=$prefix/share bash --norc -c '
    source /usr/share/bash-completion/bash_completion
    __load_completion leafscope || exit 3
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _leafscope leafscope "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' bash "$@"
}
zsh_complete() {
  rm -f "$scratch/zsh.out"
  timeout 30 zsh -f "$here/zsh_complete.zsh" "$prefix/share/zsh/vendor-completions" "$*" "$scratch/zsh.out"
  sort "$scratch/zsh.out" 2> /dev/null | tr '\n' ' '
}
# Each line: the words before the one being completed, that word so far, and what must be offered.
while IFS='|' read -r before current offered; do
  for shell in bash zsh; do
    # shellcheck disable=SC2086
    if [ $shell = bash ]; then got=$(bash_complete $before "$current"); else got=$(zsh_complete "$before $current"); fi
    for word in $offered; do
      case " $got " in *" $word "*) ;; *) fail "$shell: '$before $current' offers '$got', not $word" ;; esac
    done
  done
done <<'CASES'
leafscope --lang||en ja
leafscope --encoding||cp932 utf-16 utf-8
leafscope --no-ui --replay|du|dump.raw
leafscope|--la|--lang
CASES
echo PASS
