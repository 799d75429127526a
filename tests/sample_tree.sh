#!/usr/bin/env bash
# The sample tree of a ctest run (the fixture test sample.tree): mksample
# writes it once, and the tests that start from a sample tree copy it
# (TARVOX_SAMPLE_CACHE; tests/common/SampleTree.h). It is written afresh,
# never over an older one (whose files a newer mksample may no longer
# write), unless this mksample wrote it already.
set -eu
usage() {
  echo "usage: tests/sample_tree.sh MKSAMPLE DIR"
  echo "Writes the sample tree the tests of a ctest run copy into DIR, unless this mksample wrote it there already."
}
case "${1:-}" in -h|--help) usage; exit 0 ;; esac
[ "$#" -eq 2 ] || { usage >&2; exit 2; }
mksample=$1
dir=$2
# The mksample that wrote the tree, by its size and time.
key=$(stat -L -c '%s %.9Y' "$mksample")
if [ -d "$dir" ] && [ "$(cat "$dir.key" 2>/dev/null)" = "$key" ]; then
  exit 0
fi
rm -rf "$dir" "$dir.key" "$dir.new"
"$mksample" "$dir.new" >/dev/null
mv "$dir.new" "$dir"
echo "$key" >"$dir.key"
