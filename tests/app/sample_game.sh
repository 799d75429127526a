# Sourced by the whole-program checks that run tarvox2 in a sample tree of
# their own: arguments 1 and 2 are the game and mksample. Leaves the shell
# in the new sample's root with $cfg its cfg.ini, $dir a scratch directory
# removed at the end, and $pid for the game's process (killed if the check
# ends while it runs).
set -u
game=$(realpath "$1")
mksample=$(realpath "$2")
dir=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL $pid 2>/dev/null; rm -rf "$dir"' EXIT
# A private runtime directory: no other instance on this machine interferes.
export XDG_RUNTIME_DIR="$dir/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
fail() { echo "$*"; [ -f error.log ] && { echo "error.log:"; cat error.log; }; exit 1; }

# Under ctest the run's sample tree (tests/sample_tree.sh), which the same
# mksample wrote: it finds the copy up to date and writes nothing.
if [ -n "${TARVOX_SAMPLE_CACHE:-}" ] && [ -d "$TARVOX_SAMPLE_CACHE" ]; then
  cp -r "$TARVOX_SAMPLE_CACHE" "$dir/sample" || { echo "cannot copy $TARVOX_SAMPLE_CACHE"; exit 1; }
fi
"$mksample" "$dir/sample" >/dev/null || { echo "mksample failed"; exit 1; }
cd "$dir/sample"
cfg=$(find . -ipath ./data/config/cfg.ini | head -1)
[ -n "$cfg" ] || fail "no cfg.ini in the sample"

# Closes the game's window (SIGTERM arrives as the window's close) and
# fails unless the game ends within a minute with code 0.
close_game() {
  kill -TERM "$pid"
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "tarvox2 did not end within a minute of its window's close"
  wait "$pid"
  local rc=$?
  pid=
  [ "$rc" -eq 0 ] || fail "tarvox2 exited with $rc, expected 0"
}
