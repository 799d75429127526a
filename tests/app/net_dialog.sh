#!/usr/bin/env bash
# tarvox2 -netdialog 1 opens the network-game dialog before the main menu,
# with no location loaded, over the menu's backdrop: the dialog's first
# frame is drawn and the program is still alive a while later; closing the
# window ends it with code 0 and nothing in error.log.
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
# No logo videos; the dialog's search asks this machine only (no broadcast).
sed -i -e 's/^Video=1/Video=0/' -e 's/^Host=\r*$/Host=127.0.0.1\r/' "$cfg"
grep -q '^Host=127.0.0.1' "$cfg" || fail "no [NET] Host in cfg.ini"

"$game" -netdialog 1 &
pid=$!
# Start-up compiles every shader program first: under the address checker
# on a busy machine that takes far longer than on a player's.
for _ in $(seq 1800); do
  grep -q "CNetDialog: shown" debug.log 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null || { wait "$pid"; fail "tarvox2 -netdialog 1 ended with $? before its dialog showed"; }
grep -q "CNetDialog: shown" debug.log || fail "the network dialog was not shown"
# More frames of the dialog over the backdrop.
sleep 3
kill -0 "$pid" 2>/dev/null || { wait "$pid"; fail "tarvox2 -netdialog 1 ended with $? after its dialog showed"; }

# Closing the window: SIGTERM arrives as the window's close.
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
[ ! -s error.log ] || fail "error.log is not empty"
echo "network dialog: ok"
