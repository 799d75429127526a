#!/usr/bin/env bash
# TERM while the game starts over a cfg.ini it cannot read (20 MB, linked to
# /dev/zero, a pipe): the game refuses the file with its one line, ends
# with code 0 and writes its last line, as a TERM in the main menu does.
set -u
game=$1
mksample=$2
dir=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
export XDG_RUNTIME_DIR="$dir/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

"$mksample" "$dir/sample" >/dev/null || { echo "mksample failed"; exit 1; }
cd "$dir/sample"
cfg=Data/CONFIG/cfg.ini
mv "$cfg" "$dir/cfg.ini"

for kind in huge zero pipe; do
  rm -f "$cfg" error.log debug.log
  case $kind in
    huge) for _ in $(seq 20); do head -c 1048576 /dev/zero | tr '\0' '\n' | sed 's/^$/ShowFPS=1/'; done >"$cfg" ;;
    zero) ln -s /dev/zero "$cfg" ;;
    pipe) mkfifo "$cfg" ;;
  esac
  "$game" 2>"$dir/err" &
  pid=$!
  # The settings line comes early in start-up; up to three minutes for a
  # sanitizer build on a busy machine.
  for _ in $(seq 1800); do
    grep -q "Settings:" debug.log 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "Settings:" debug.log || { echo "$kind: the settings were not read"; cat "$dir/err"; exit 1; }
  kill -TERM "$pid"
  wait "$pid"
  rc=$?
  pid=
  [ "$rc" -eq 0 ] || { echo "$kind: exit code $rc after TERM, expected 0"; cat "$dir/err"; exit 1; }
  grep -q "ended with code 0" debug.log || { echo "$kind: no last line"; cat debug.log; exit 1; }
  [ "$(grep -c 'cfg.ini' error.log)" -eq 1 ] || { echo "$kind: not one line for cfg.ini:"; cat error.log; exit 1; }
done
echo "TERM at start-up: ok"
