#!/bin/sh
# Reads the manifest back out of a built program's resources (wrestool, from icoutils) and checks
# what Windows reads from it: run as the invoking user, per-monitor DPI awareness (with the older
# setting that Windows before 10 reads), and version 6 of the common controls.
#
#   manifest_test.sh PROGRAM.exe
set -u
exe=$1
manifest=$(wrestool -x --raw --type=24 --name=1 "$exe")
[ -n "$manifest" ] || { echo "FAIL: no manifest resource 1 in $exe" >&2; exit 1; }
printf '%s' "$manifest" | python3 -c '
import sys
import xml.etree.ElementTree as ET

root = ET.fromstring(sys.stdin.buffer.read())
v1, v3 = "{urn:schemas-microsoft-com:asm.v1}", "{urn:schemas-microsoft-com:asm.v3}"
ws2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
ws2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
faults = []

level = root.find(f"{v3}trustInfo/{v3}security/{v3}requestedPrivileges/{v3}requestedExecutionLevel")
if level is None or level.get("level") != "asInvoker" or level.get("uiAccess") != "false":
    faults.append("requestedExecutionLevel is not asInvoker without uiAccess")

settings = root.find(f"{v3}application/{v3}windowsSettings")
aware = settings.find(f"{ws2005}dpiAware") if settings is not None else None
awareness = settings.find(f"{ws2016}dpiAwareness") if settings is not None else None
if aware is None or aware.text.strip().lower() not in ("true/pm", "per monitor"):
    faults.append("dpiAware does not ask for per-monitor awareness: %r" % (None if aware is None else aware.text))
if awareness is None or [a.strip() for a in awareness.text.split(",")][0] != "PerMonitorV2":
    faults.append("dpiAwareness does not put PerMonitorV2 first: %r" % (None if awareness is None else awareness.text))

controls = [a for a in root.iterfind(f"{v1}dependency/{v1}dependentAssembly/{v1}assemblyIdentity")
            if a.get("name") == "Microsoft.Windows.Common-Controls"]
if len(controls) != 1:
    faults.append("%d dependencies on the common controls, not one" % len(controls))
else:
    want = {"type": "win32", "version": "6.0.0.0", "processorArchitecture": "*",
            "publicKeyToken": "6595b64144ccf1df", "language": "*"}
    for key, value in want.items():
        if controls[0].get(key) != value:
            faults.append("common controls %s is %r, not %r" % (key, controls[0].get(key), value))

for f in faults:
    print("FAIL:", f, file=sys.stderr)
sys.exit(1 if faults else 0)
' || { echo "in the manifest of $exe:" >&2; printf '%s\n' "$manifest" >&2; exit 1; }
echo "manifest of ${exe##*/}: asInvoker, PerMonitorV2, Common Controls 6"
