#!/bin/sh
# Runs one dialog test program under Wine on a headless X server, and photographs the screen when the
# program asks for it by writing "ready" into LEAFSCOPE_SCREENSHOT_DIR.
#
#   dialog_test.sh TEST.exe WORK_DIR PICTURE.png
#
# WORK_DIR receives the photograph (screen.ppm, which the program checks) and PICTURE.png is a copy
# for a reader. WINE, WINEPREFIX and LANG come from the environment; without them: wine, a prefix in
# WORK_DIR and the Japanese locale.
set -u
exe=$1 work=$2 picture=$3

mkdir -p "$work/shot" || exit 1
rm -f "$work/shot/ready" "$work/shot/screen.ppm" "$work/shot/screen.tmp.ppm"
export WINE="${WINE:-wine}" WINEPREFIX="${WINEPREFIX:-$work/prefix}" WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export LANG="${LANG:-ja_JP.UTF-8}" LC_ALL="${LC_ALL:-${LANG:-ja_JP.UTF-8}}"
export LEAFSCOPE_SCREENSHOT_DIR="$work/shot"

exec xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  shot=$LEAFSCOPE_SCREENSHOT_DIR
  "$WINE" "$1" & test=$!
  while kill -0 $test 2>/dev/null; do
    if [ -f "$shot/ready" ] && [ ! -f "$shot/screen.ppm" ]; then
      import -window root -depth 8 "$shot/screen.tmp.ppm" && mv "$shot/screen.tmp.ppm" "$shot/screen.ppm"
      convert "$shot/screen.ppm" "$2"
    fi
    sleep 0.1
  done
  wait $test
' dialog_test "$exe" "$picture"
