# In a dialog run (no --no-ui) a failure is shown in a message box titled "Leafscope", and the program
# ends with status 1 once it is dismissed. Runs under a display (xvfb-run).
#   host_failure_box.sh EXE
source "$(dirname "$0")/host_common.sh"
exe=$1

cd "$scratch"
run_exe "$exe" --replay missing.raw > /dev/null 2>&1 &
pid=$!
box=
for _ in $(seq 1 300); do
  box=$(xdotool search --name '^Leafscope$' 2>/dev/null | head -1)
  [ -n "$box" ] && break
  kill -0 $pid 2> /dev/null || break
  sleep 0.1
done
if [ -z "$box" ]; then
  kill $pid 2> /dev/null
  fail "no message box appeared"
fi
xdotool key --window "$box" Return
wait $pid
status=$?
[ $status -eq 1 ] || fail "status $status after the message box"
echo "PASS"
