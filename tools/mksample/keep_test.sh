#!/usr/bin/env bash
# mksample over a tree it wrote before: an up-to-date tree is left as it is;
# one from an older mksample is written again, keeping the settings the
# player changed in cfg.ini (and the keys the sample does not write) and the
# player's saves, while the values the player left take the sample's.
set -u
usage() {
  echo "usage: tools/mksample/keep_test.sh MKSAMPLE"
  echo "Checks that mksample writes a tree only when it is missing or older, keeping the player's files."
}
case "${1:-}" in -h|--help) usage; exit 0 ;; esac
[ "$#" -eq 1 ] || { usage >&2; exit 2; }
mksample=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
fail() { echo "mksample keep: $*"; exit 1; }
cfg=tree/Data/CONFIG/cfg.ini
value() { grep -i "^$1=" "$cfg" | head -n 1 | cut -d= -f2- | tr -d '\r'; }

"$mksample" tree >out.txt 2>err.txt || fail "the first write failed: $(cat err.txt)"
[ -s tree/mksample.stamp ] || fail "no stamp written"
sample_gamma=$(value Gamma)
sample_volume=$(value MusicVolume)
[ -n "$sample_gamma" ] && [ -n "$sample_volume" ] || fail "the sample's cfg.ini lacks Gamma or MusicVolume"

# The player plays: changes two settings, adds one, saves a game.
sed -i -e 's/^Gamma=.*/Gamma=7\r/' -e 's/^FORWARD=.*/FORWARD=I\r/' "$cfg"
printf 'GameMod=DATA\\MODS\\storm.ini\r\n' >>"$cfg"
echo "saved" >tree/SAVES/mine.sav
rm tree/Data/MODS/storm.ini

# The same mksample again: nothing is written.
"$mksample" tree >out.txt 2>err.txt || fail "the second run failed: $(cat err.txt)"
grep -q "up to date" out.txt || fail "an up-to-date tree was written again: $(cat out.txt)"
[ ! -e tree/Data/MODS/storm.ini ] || fail "an up-to-date tree was written again"
[ "$(value Gamma)" = 7 ] || fail "the player's gamma is gone"

# An older mksample wrote the tree: written again, the player's files kept.
echo "0000000000000000" >tree/mksample.stamp
"$mksample" tree >out.txt 2>err.txt || fail "the rewrite failed: $(cat err.txt)"
[ -e tree/Data/MODS/storm.ini ] || fail "the tree of an older mksample was not written again"
[ "$(value Gamma)" = 7 ] || fail "the player's gamma is gone: $(value Gamma)"
[ "$(value FORWARD)" = I ] || fail "the player's key binding is gone: $(value FORWARD)"
[ "$(value GameMod)" = 'DATA\MODS\storm.ini' ] || fail "the player's mod choice is gone"
[ "$(value MusicVolume)" = "$sample_volume" ] || fail "a value the player left is not the sample's"
[ "$(cat tree/SAVES/mine.sav)" = saved ] || fail "the player's save is gone"
[ "$(grep -ci '^Gamma=' "$cfg")" = 1 ] || fail "Gamma written twice"

# A tree from before the sample's own copy of cfg.ini was kept: the whole
# file counts as the player's.
rm tree/Data/CONFIG/cfg.sample.ini
sed -i -e 's/^MusicVolume=.*/MusicVolume=33\r/' "$cfg"
echo "0000000000000000" >tree/mksample.stamp
"$mksample" tree >out.txt 2>err.txt || fail "the rewrite without the copy failed: $(cat err.txt)"
[ "$(value MusicVolume)" = 33 ] || fail "a tree without the copy lost the player's music volume"
[ "$(value Gamma)" = 7 ] || fail "a tree without the copy lost the player's gamma"
[ ! -s err.txt ] || fail "errors: $(cat err.txt)"
echo "mksample keep: ok"
