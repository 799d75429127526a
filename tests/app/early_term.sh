#!/usr/bin/env bash
# A TERM at any moment of start-up ends the game with code 0 and the end's
# line last in debug.log. The program catches TERM first thing in its entry,
# before it makes its window (the window's making loads the GL library and
# takes up to seconds on a busy core; under the address checker the
# program's own loading takes a second before that): the first case holds
# the game stopped from poll to poll until it catches TERM, sees that its
# window (whose single-instance files the window makes) does not exist yet,
# and sends the TERM there. The later cases send it a while after the catch:
# in the window's making, the logo videos, the graphic device, the loading.
# Before the entry runs, while the system's loader maps the program's
# libraries (up to a second and more on a busy machine), nothing catches it
# (the default action ends the program, code 143, docs/damaged-settings.md).
. "$(dirname "$0")/sample_game.sh"

# Whether the game's process catches TERM (signal 15: bit 14 of its mask).
catches_term() {
  [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$game" ] || return 1
  local mask
  mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
  [ -n "$mask" ] && (((16#$mask >> 14) & 1))
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Starts the game and returns once it catches TERM, the game stopped there:
# it runs only a few milliseconds between two looks.
start_until_caught() {
  rm -f debug.log
  "$game" 2>/dev/null &
  pid=$!
  local start
  start=$(now_ms)
  kill -STOP "$pid"
  until catches_term; do
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; fail "tarvox2 ended with $? before any TERM"; }
    [ $(($(now_ms) - start)) -lt 120000 ] || fail "tarvox2 did not catch TERM within two minutes"
    kill -CONT "$pid"
    sleep 0.005
    kill -STOP "$pid"
  done
}
ended_with_its_line() {
  tail -n 1 debug.log | grep -q "ended with code 0" ||
    fail "the last line of debug.log is not the end's: $(tail -n 3 debug.log)"
}

echo "TERM as the program catches it"
start_until_caught
left=$(ls -A "$XDG_RUNTIME_DIR")
[ -z "$left" ] || { kill -CONT "$pid"; fail "the program caught TERM only once its window existed ($left)"; }
kill -TERM "$pid"
kill -CONT "$pid"
close_game
ended_with_its_line

# Milliseconds after the catch: each step of start-up waits at most for
# the one step it is in (the window's making, the device's, a loader's list
# or manager) and then ends the program with the process, without freeing
# what it had made: a few seconds on a busy core, never the minute the
# window's close is given.
for delay in 200 600 1000 1500 2200 3000 4000; do
  echo "TERM $delay ms after the catch"
  start_until_caught
  kill -CONT "$pid"
  sleep "$((delay / 1000)).$(printf '%03d' $((delay % 1000)))"
  termed=$(now_ms)
  close_game
  took=$(($(now_ms) - termed))
  [ "$took" -lt 15000 ] || fail "the program ended $took ms after the TERM"
  ended_with_its_line
done
echo "early TERM: ok"
