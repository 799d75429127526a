#!/usr/bin/env bash
# tarvox2 under a file-size limit (ulimit -f 60) with a debug log already
# past it: the log's writes fail as on a full disk instead of ending the
# program with SIGXFSZ; error.log says once that debug.log could not be
# written, the program runs on, and closing its window ends it with code 0.
set -u
game=$(realpath "$1")
mksample=$(realpath "$2")
dir=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL $pid 2>/dev/null; rm -rf "$dir"' EXIT
export XDG_RUNTIME_DIR="$dir/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
fail() { echo "$*"; [ -f error.log ] && { echo "error.log:"; cat error.log; }; exit 1; }

"$mksample" "$dir/sample" >/dev/null || { echo "mksample failed"; exit 1; }
cd "$dir/sample"
cfg=$(find . -ipath ./data/config/cfg.ini | head -1)
[ -n "$cfg" ] || fail "no cfg.ini in the sample"
sed -i -e 's/^Video=1/Video=0/' "$cfg"
# 64 KB of earlier runs' lines: past the limit of 60 blocks of 1 KB.
head -c 65536 /dev/zero | tr '\0' 'x' >debug.log

# The debug lines go to the debugger output (stderr) as well: its start-up
# line says the main menu is next.
(ulimit -f 60 && exec "$game" 2>"$dir/stderr") &
pid=$!
# Start-up compiles every shader program first: slow under the sanitizers.
for _ in $(seq 1800); do
  grep -q "Tarvox II .* started" "$dir/stderr" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null || { wait "$pid"; fail "tarvox2 ended with $? under the file-size limit"; }
grep -q "Tarvox II .* started" "$dir/stderr" || fail "tarvox2 did not start"
# The main menu's frames.
sleep 3
kill -0 "$pid" 2>/dev/null || { wait "$pid"; fail "tarvox2 ended with $? under the file-size limit"; }
grep -qF "debug.log' could not be written (File too large)" error.log ||
  fail "error.log does not say that debug.log could not be written"
kill -0 "$pid" 2>/dev/null || { wait "$pid"; fail "tarvox2 ended with $? under the file-size limit"; }

kill -TERM "$pid"
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "tarvox2 did not end within a minute of its window's close"
wait "$pid"
rc=$?
pid=
[ "$rc" -eq 0 ] || fail "tarvox2 exited with $rc, expected 0"
[ "$(wc -l <error.log)" -eq 1 ] || fail "error.log holds more than its one line"
[ "$(stat -c %s debug.log)" -eq 65536 ] || fail "debug.log grew past the limit"
echo "file-size limit: ok"
