#!/usr/bin/env bash
# tarvox2 -netdialog 1 opens the network-game dialog before the main menu
# (an unknown option before it is ignored), with no location loaded, over
# the menu's backdrop: the dialog's first
# frame is drawn and the program is still alive a while later; closing the
# window ends it with code 0 and nothing in error.log.
. "$(dirname "$0")/sample_game.sh"
# No logo videos; the dialog's search asks this machine only (no broadcast).
sed -i -e 's/^Video=1/Video=0/' -e 's/^Host=\r*$/Host=127.0.0.1\r/' "$cfg"
grep -q '^Host=127.0.0.1' "$cfg" || fail "no [NET] Host in cfg.ini"

# An option the game does not know stands first: it is named as ignored,
# and the game starts and reads the option after it.
"$game" -fullscreen 1 -netdialog 1 2>stderr.txt &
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
grep -qF 'unknown option "-fullscreen" ignored' stderr.txt || fail "the unknown option was not named: $(cat stderr.txt)"
# More frames of the dialog over the backdrop.
sleep 3
kill -0 "$pid" 2>/dev/null || { wait "$pid"; fail "tarvox2 -netdialog 1 ended with $? after its dialog showed"; }

close_game
[ ! -s error.log ] || fail "error.log is not empty"
echo "network dialog: ok"
