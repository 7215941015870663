#!/bin/sh
# Runs one dialog test program under Wine on a headless X server of 1600 x 1200 pixels at a given
# DPI, and photographs the screen when the program asks for it by writing "ready" into
# LEAFSCOPE_SCREENSHOT_DIR, as often as it asks.
#
#   dialog_test.sh TEST.exe WORK_DIR PICTURE_DIR [DPI]
#
# The first line of "ready" names the photograph: WORK_DIR receives NAME.ppm, which the program
# checks, and PICTURE_DIR a copy for a reader, NAME.png, cut to the geometry on the second line
# (WxH+X+Y) when there is one. WINE and WINEPREFIX come from the environment (without them: wine, and
# a prefix in WORK_DIR). Wine has one DPI for the whole display, the prefix's LogPixels, which this
# script sets (96 when not given) and the program finds in LEAFSCOPE_DPI. The locale is Japanese: the
# multibyte build needs code page 932, and Wine finds glyphs for the dialog font's Japanese texts only
# there.
set -u
exe=$1 work=$2 pictures=$3 dpi=${4:-96}

mkdir -p "$work/shot" "$pictures" || exit 1
rm -f "$work/shot/ready" "$work/shot/"*.ppm
export WINE="${WINE:-wine}" WINEPREFIX="${WINEPREFIX:-$work/prefix}" WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# LEAFSCOPE_LOCALE runs the wide build in another locale, where the dialogs must find a font of their own.
export LANG="${LEAFSCOPE_LOCALE:-ja_JP.UTF-8}" LC_ALL="${LEAFSCOPE_LOCALE:-ja_JP.UTF-8}"
export LEAFSCOPE_SCREENSHOT_DIR="$work/shot" LEAFSCOPE_DPI="$dpi"

# The X server has no window manager, for which Wine would wait two seconds at every close of a
# managed window; the test program's windows are unmanaged instead, and Wine draws their captions.
# Set from inside the display's session, so that the prefix's desktop belongs to that display.
# Display numbers from 200 + DPI up, so that the runs at the three DPIs, which may start at once, do
# not all try the same free number.
exec xvfb-run -a -n $((200 + dpi)) -s "-screen 0 1600x1200x24" sh -c '
  shot=$LEAFSCOPE_SCREENSHOT_DIR
  "$WINE" reg add "HKCU\\Software\\Wine\\AppDefaults\\${1##*/}\\X11 Driver" /v Managed /d N /f >/dev/null 2>&1
  "$WINE" reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d "$LEAFSCOPE_DPI" /f >/dev/null 2>&1
  "$WINE" "$1" & test=$!
  while kill -0 $test 2>/dev/null; do
    name=$(head -n 1 "$shot/ready" 2>/dev/null | tr -d "\r")
    if [ -n "$name" ] && [ ! -f "$shot/$name.ppm" ]; then
      crop=$(sed -n 2p "$shot/ready" 2>/dev/null | tr -d "\r")
      import -window root -depth 8 "$shot/screen.tmp.ppm" &&
        convert "$shot/screen.tmp.ppm" ${crop:+-crop "$crop" +repage} "$2/$name.png" &&
        mv "$shot/screen.tmp.ppm" "$shot/$name.ppm"
    fi
    sleep 0.1
  done
  wait $test
' dialog_test "$exe" "$pictures"
