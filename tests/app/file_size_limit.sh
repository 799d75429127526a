#!/usr/bin/env bash
# tarvox2 under a file-size limit (ulimit -f 60) with a debug log already
# past it: the log's writes fail as on a full disk instead of ending the
# program with SIGXFSZ; error.log says once that debug.log could not be
# written, the program runs on, and closing its window ends it with code 0.
. "$(dirname "$0")/sample_game.sh"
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

close_game
[ "$(wc -l <error.log)" -eq 1 ] || fail "error.log holds more than its one line"
[ "$(stat -c %s debug.log)" -eq 65536 ] || fail "debug.log grew past the limit"
echo "file-size limit: ok"
