# The command line of a Windows build: --help and --version answer on stdout with status 0, in the
# language of the user's display or of --lang; an unknown option (or encoding), an option given twice
# and one the mode does not use are refused with status 2 on stderr (no message box: the test runs
# under a display), the message and a line pointing to --help; a recording piped to --replay - writes
# what the file does, and "--" ends the options; a recording whose name lies outside ASCII and outside
# code page 932 is read, which only a program that takes the wide command line can do; the same for
# the JSON's name, and --json - prints that JSON alone; a JSON name that is empty or lands on the run's
# own file is refused, and a full stdout is a failure. A device's name (NUL, CON) is written in place,
# as on the Linux host: never a file of that name.
#   host_command_line.sh EXE wide|mbcs RECORDING
source "$(dirname "$0")/host_common.sh"
exe=$1 encoding=$2 recording=$3

as_utf8() {
  if [ "$encoding" = mbcs ]; then iconv -f CP932 -t UTF-8 "$1"; else cat "$1"; fi
}

cd "$scratch"
run_exe "$exe" --help > out 2> err || fail "--help exited with $?"
as_utf8 out | grep -q -- '--replay' || fail "--help printed: $(as_utf8 out)"
run_exe "$exe" --version > out 2> err || fail "--version exited with $?"
[ -s out ] || fail "--version printed nothing"

run_exe "$exe" --no-such-option > out 2> err
status=$?
[ $status -eq 2 ] || fail "an unknown option gave status $status"
as_utf8 err | grep -q -- '--no-such-option' || fail "stderr: $(as_utf8 err)"
run_exe "$exe" --no-ui --encoding latin-1 > out 2> err
status=$?
[ $status -eq 2 ] || fail "an unknown encoding gave status $status"
as_utf8 err | grep -q -- 'latin-1' || fail "stderr: $(as_utf8 err)"

# The user's display language chooses the language (Wine takes it from the locale), --lang any.
run_exe "$exe" --help > out 2> err && as_utf8 out | head -1 | grep -q '^使い方: ' || fail "--help in Japanese: $(as_utf8 out)"
LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 run_exe "$exe" --help > out 2> err && head -1 out | grep -q '^Usage: ' ||
  fail "--help under an English locale: $(as_utf8 out)"
run_exe "$exe" --lang en --bogus > out 2> err
[ "$(as_utf8 err | head -1)" = "unrecognized argument: --bogus" ] || fail "--lang en: stderr: $(as_utf8 err)"

# A usage error is its message and one line pointing to --help; an option given twice is refused.
for bad in "--no-ui --no-ui" "--compare $recording --encoding cp932"; do
  run_exe "$exe" $bad > out 2> err
  status=$?
  [ $status -eq 2 ] || fail "$bad gave status $status"
  [ "$(as_utf8 err | wc -l)" -eq 2 ] && as_utf8 err | grep -q -- 'leafscope --help' || fail "$bad: stderr: $(as_utf8 err)"
done

name='記録-é.raw'
cp "$recording" "$name"
run_exe "$exe" --no-ui --replay "$name" > out 2> err || fail "--replay $name exited with $?: $(as_utf8 err)"
ls cpuid/*_cpuid.txt > /dev/null || fail "--replay $name wrote no report"

# The same recording through a pipe, and after "--" under a name beginning with "-", gives the same files.
mv cpuid from-file
cat "$recording" | run_exe "$exe" --no-ui --replay - > out 2> err || fail "--replay - exited with $?: $(as_utf8 err)"
diff -r from-file cpuid > /dev/null || fail "--replay - wrote other files than --replay $name"
rm -rf cpuid from-file
cp "$recording" ./-b.raw
run_exe "$exe" --compare "$name" -- -b.raw > out 2> err || fail "--compare A -- -b.raw exited with $?: $(as_utf8 err)"

# The JSON under a name outside code page 932, and on standard output the very same bytes alone.
json='記録-é.json'
run_exe "$exe" --no-ui --replay "$name" --json "$json" > out 2> err || fail "--json $json exited with $?: $(as_utf8 err)"
grep -q '"format": "leafscope/1"' "$json" || fail "--json $json wrote no JSON"
run_exe "$exe" --no-ui --replay "$name" --json - > out 2> err || fail "--json - exited with $?: $(as_utf8 err)"
cmp out "$json" || fail "--json - printed other bytes than the file holds"

# An empty JSON name, and one that lands on the run's own report (in another case, through the other
# separator), are refused with status 2 before anything is written.
report=$(cd cpuid && ls *_cpuid.txt)
rm -rf cpuid
for bad in '' "CPUID\\${report^^}" "./cpuid/../cpuid/$report"; do
  run_exe "$exe" --no-ui --replay "$name" --json "$bad" > out 2> err
  status=$?
  [ $status -eq 2 ] || fail "--json '$bad' gave status $status: $(as_utf8 err)"
  as_utf8 err | grep -q -- '--json' || fail "--json '$bad': stderr: $(as_utf8 err)"
  [ ! -e cpuid ] || fail "--json '$bad' wrote files"
done

# The recording itself, under another case of its name, is refused as an output before anything is
# written: Windows names it by its identity, as the Linux host does.
cp "$recording" same.raw
run_exe "$exe" --no-ui --replay same.raw --json SAME.RAW > out 2> err
status=$?
[ $status -eq 2 ] || fail "--json onto the recording gave status $status: $(as_utf8 err)"
cmp -s same.raw "$recording" || fail "--json onto the recording replaced it"
[ ! -e cpuid ] || fail "--json onto the recording wrote files"

# The devices are written through, as a redirection writes them: NUL takes the JSON; CON is this run's
# console, which a run with its streams redirected has not, so it may be refused, saying why. Neither
# is ever replaced by a file.
for device in NUL nul CON; do
  run_exe "$exe" --no-ui --replay "$name" --json "$device" > out 2> err
  status=$?
  if [ "$device" = CON ]; then
    [ $status -eq 0 ] || { [ $status -eq 1 ] && as_utf8 err | grep -q "ファイルを書き込めません: .*CON ("; } ||
      fail "--json CON gave status $status: $(as_utf8 err)"
  else
    [ $status -eq 0 ] || fail "--json $device gave status $status: $(as_utf8 err)"
  fi
  ls -A | grep -qix "$device" && fail "--json $device left a file of that name"
  ls -A | grep -qi "leafscope-w" && fail "--json $device left a temporary file"
done

# Standard output that cannot take the files' names fails the run, and stderr says so.
run_exe "$exe" --no-ui --replay "$name" > /dev/full 2> err
status=$?
[ $status -eq 1 ] || fail "a full standard output gave status $status"
as_utf8 err | grep -q '標準出力に書き込めません' || fail "a full standard output: stderr: $(as_utf8 err)"
echo "PASS"
