#!/usr/bin/env bash
# tarvox2 -netdialog 1 opens the network-game dialog before the main menu,
# with no location loaded, over the menu's backdrop: the dialog's first
# frame is drawn and the program is still alive a while later; closing the
# window ends it with code 0 and nothing in error.log.
. "$(dirname "$0")/sample_game.sh"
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

close_game
[ ! -s error.log ] || fail "error.log is not empty"
echo "network dialog: ok"
