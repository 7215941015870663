# A run that cannot write its files says so on stderr and ends with a non-zero status, without a
# message box (the test runs under a display, so a box would hang it).
#   host_unwritable.sh EXE wide|mbcs RECORDING REPORT_NAME
source "$(dirname "$0")/host_common.sh"
exe=$1 encoding=$2 recording=$3 report=$4

# stderr as UTF-8, whatever the build wrote it in.
as_utf8() {
  if [ "$encoding" = mbcs ]; then iconv -f CP932 -t UTF-8 "$1"; else cat "$1"; fi
}

cd "$scratch"
cp "$recording" machine.raw

# A file stands where the directory should be.
mkdir blocked && touch blocked/cpuid
(cd blocked && run_exe "$exe" --no-ui --replay ../machine.raw > /dev/null 2> ../err)
status=$?
[ $status -ne 0 ] && [ $status -ne 124 ] || fail "a blocked directory gave status $status"
as_utf8 err | grep -q 'ディレクトリを作成できません' || fail "stderr: $(as_utf8 err)"
echo "blocked directory: status $status, $(as_utf8 err)"

# A directory stands where the report should be: the report fails, the other files are still written.
mkdir -p partial/cpuid/"$report"
(cd partial && run_exe "$exe" --no-ui --replay ../machine.raw > /dev/null 2> ../err)
status=$?
[ $status -ne 0 ] && [ $status -ne 124 ] || fail "an unwritable report gave status $status"
as_utf8 err | grep -q 'ファイルを書き込めません' || fail "stderr: $(as_utf8 err)"
ls partial/cpuid/*_summary.txt > /dev/null || fail "the summary was not written after the report failed"
echo "blocked report: status $status, $(as_utf8 err)"
echo "PASS"
