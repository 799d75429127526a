#!/usr/bin/env bash
# A second tarvox2 started while the first runs raises the first window and
# ends with code 1; closing the first window ends it with code 0, its last
# log line written and its window's files removed.
set -u
game=$1
mksample=$2
dir=$(mktemp -d)
trap 'kill $first 2>/dev/null; rm -rf "$dir"' EXIT
# A private runtime directory: no other instance on this machine interferes.
export XDG_RUNTIME_DIR="$dir/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Under ctest the run's sample tree (tests/sample_tree.sh), which the same
# mksample wrote: it finds the copy up to date and writes nothing.
if [ -n "${TARVOX_SAMPLE_CACHE:-}" ] && [ -d "$TARVOX_SAMPLE_CACHE" ]; then
  cp -r "$TARVOX_SAMPLE_CACHE" "$dir/sample" || { echo "cannot copy $TARVOX_SAMPLE_CACHE"; exit 1; }
fi
"$mksample" "$dir/sample" >/dev/null || { echo "mksample failed"; exit 1; }
cd "$dir/sample"

"$game" &
first=$!
# Start-up compiles every shader program first: under the address checker
# on a busy machine that takes far longer than on a player's.
for _ in $(seq 1800); do
  grep -q "started" debug.log 2>/dev/null && break
  sleep 0.1
done
grep -q "started" debug.log || { echo "first instance did not start"; exit 1; }

"$game" 2>"$dir/second.err"
second=$?
[ "$second" -eq 1 ] || { echo "second instance exited with $second, expected 1"; exit 1; }
grep -q "already running" "$dir/second.err" ||
  { echo "the second instance did not say why it ended:"; cat "$dir/second.err"; exit 1; }

# Closing the window: SIGTERM arrives as the window's close.
kill -TERM "$first"
wait "$first"
rc=$?
[ "$rc" -eq 0 ] || { echo "first instance exited with $rc, expected 0"; exit 1; }
[ "$(grep -c started debug.log)" -eq 1 ] || { echo "the second instance started an application"; exit 1; }
# The program's end leaves the rest to the system but says it ended and
# takes the window's single-instance files with it. Before that it says how
# many programs the graphic device compiled, and how many after loading
# (the check that play compiles none), as a release of the device would.
tail -n 1 debug.log | grep -q "ended with code 0" ||
  { echo "the last line of debug.log is not the end's:"; tail -n 3 debug.log; exit 1; }
grep -qE "Graphic device: [0-9]+ programs compiled, [0-9]+ of them after loading" debug.log ||
  { echo "the end did not log the device's program counts:"; tail -n 3 debug.log; exit 1; }
left=$(ls -A "$XDG_RUNTIME_DIR")
[ -z "$left" ] || { echo "the window's files stayed: $left"; exit 1; }
echo "single instance: ok"
