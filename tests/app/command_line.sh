#!/usr/bin/env bash
# tarvox2 --help lists the command-line options and ends with code 0,
# without starting the application (no debug.log). An unknown option starts
# the game all the same (net_dialog.sh).
set -u
game=$(realpath "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
export XDG_RUNTIME_DIR="$dir/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
fail() { echo "$*"; exit 1; }

"$game" --help >out 2>err
rc=$?
[ "$rc" -eq 0 ] || fail "--help ended with $rc, expected 0"
for option in -g -m -freecamera -netdialog -replay; do
  grep -q -- "$option " out || fail "--help does not list $option: $(cat out)"
done

[ ! -e debug.log ] || fail "--help started the application"
echo "command line: ok"
