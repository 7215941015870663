# The ZIP a Windows user takes away: built by the package target, it holds both programs stripped of
# their debugging data (as the build's own are, with that data beside them), the README and the
# licences; each program runs and carries its version block and its icon.
#   package_test.sh BUILD_DIR VERSION_PROBE.exe VERSION
source "$(dirname "$0")/host_common.sh"
build=$1 probe=$2 version=$3

cmake --build "$build" --target package > "$scratch/package.log" 2>&1 || fail "package: $(tail -5 "$scratch/package.log")"
zip=$build/package/leafscope-$version-windows-x86_64.zip
[ -f "$zip" ] || fail "no $zip"
cd "$scratch" && unzip -q "$zip" || fail "cannot unpack $zip"
top=leafscope-$version-windows-x86_64
want="$top/README.md
$top/leafscope-mbcs.exe
$top/leafscope.exe
$top/licences/gcc-runtime.txt
$top/licences/mingw-w64-runtime.txt"
got=$(find "$top" -type f | LC_ALL=C sort)
[ "$got" = "$want" ] || fail "the ZIP holds: $got"

for exe in leafscope leafscope-mbcs; do
  # The build's own programs are stripped too, their debugging data beside them behind a debug link.
  built=$build/app/host_win32/$exe.exe
  if x86_64-w64-mingw32-objdump -h "$built" | grep -q '\.debug'; then fail "the build's $exe.exe keeps debugging sections"; fi
  x86_64-w64-mingw32-objdump -h "$built" | grep -q '\.gnu_debuglink' || fail "the build's $exe.exe has no debug link"
  x86_64-w64-mingw32-objdump -h "$built.debug" | grep -q '\.debug_info' || fail "$exe.exe.debug holds no debugging data"
  file=$top/$exe.exe
  if x86_64-w64-mingw32-objdump -h "$file" | grep -q '\.debug'; then fail "$exe.exe keeps debugging sections"; fi
  run_exe "$file" --version > out 2> err || fail "$exe.exe --version exited with $?"
  [ -s out ] || fail "$exe.exe --version printed nothing"
  run_exe "$probe" "$file" | tr -d '\r' > info || fail "the probe could not read $exe.exe"
  for line in "FileVersion numbers=${version}.0" "ProductName=Leafscope" "FileVersion=$version" \
              "OriginalFilename=$exe.exe" "icon=yes"; do
    grep -qx "$line" info || fail "$exe.exe: no '$line' in: $(cat info)"
  done
  grep -q '^FileDescription=Leafscope: ' info || fail "$exe.exe: $(cat info)"
done
echo "PASS"
