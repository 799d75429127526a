#!/usr/bin/env bash
# check_checkout.sh on small trees made here: each row puts one line in one
# file of a tree that otherwise passes, and says whether the check refuses
# it and, when it does, the "file:line" it must name.
set -u
usage() {
  echo "usage: tools/checkout_test.sh"
  echo "Checks that tools/check_checkout.sh refuses what reaches outside the checkout."
}
case "${1:-}" in -h|--help) usage; exit 0 ;; esac
[ "$#" -eq 0 ] || { usage >&2; exit 2; }
check="$(cd "$(dirname "$0")" && pwd)/check_checkout.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

failed=0
# The paths the rows write, spelt so that this file's own lines do not
# name them (the check reads this script too).
tmp=/"tmp" vartmp=/var/"tmp" home=/"home" dollar='$'
# case NAME FILE LINE EXPECT: EXPECT is "pass" or the "file:line" named.
case_() {
  rm -rf "$dir/t" && mkdir -p "$dir/t/foundation/sub" "$dir/t/tests" "$dir/t/.ci" "$dir/t/build/x"
  printf 'add_subdirectory(foundation)\n' > "$dir/t/CMakeLists.txt"
  printf '#include "foundation/a.h"\n#include <cstdio>\n' > "$dir/t/foundation/a.cpp"
  printf '#pragma once\n' > "$dir/t/foundation/a.h"
  # What a build tree or the written sample hold is never read.
  printf '#include "/tmp/generated.h"\n' > "$dir/t/build/x/gen.cpp"
  printf '\n\n%s\n' "$3" >> "$dir/t/$2"
  out=$("$check" "$dir/t" 2>&1)
  rc=$?
  if [ "$4" = pass ]; then
    [ "$rc" -eq 0 ] || { echo "$1: refused:"; echo "$out"; failed=1; }
  else
    [ "$rc" -eq 1 ] && printf '%s\n' "$out" | grep -q "^$4: " ||
      { echo "$1: not refused at $4 (exit $rc):"; echo "$out"; failed=1; }
  fi
}

case_ "plain tree" foundation/b.cpp '#include "foundation/a.h"' pass
case_ "absolute include" tests/t.cpp "#include \"$tmp/dbg.h\"" tests/t.cpp:3
case_ "absolute system include" foundation/a.h "#  include <$home/x/y.h>" foundation/a.h:4
case_ "include from a home folder" foundation/a.cpp "#include \"~""/dbg.h\"" foundation/a.cpp:5
case_ "relative include out of the root" foundation/sub/c.cpp '#include "../../../shared/x.h"' foundation/sub/c.cpp:3
case_ "relative include inside the root" foundation/sub/c.cpp '#include "../a.h"' pass
case_ "build file into the temporary folder" CMakeLists.txt "include_directories($tmp/dbg)" CMakeLists.txt:4
case_ "script's home folder" tests/run.sh "cp x \"${dollar}HOME/y\"" tests/run.sh:3
case_ "ci script into the other temporary folder" .ci/run "cd $vartmp" .ci/run:3
case_ "cmake's home" foundation/x.cmake "set(D ${dollar}ENV{HOME}/lib)" foundation/x.cmake:3
case_ "a comment naming the temporary folder" tests/run.sh "# mesa keeps its cache in $tmp or ~""/.cache" pass
case_ "mktemp's own folder" tests/run.sh 'd=$(mktemp -d -t x.XXXXXX)' pass
case_ "a source's runtime path" foundation/b.cpp "const char* k = \"$tmp/tarvox\";" pass

"$check" --help | grep -q '^usage: ' || { echo "check_checkout --help: no usage"; failed=1; }
exit "$failed"
