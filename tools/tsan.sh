#!/usr/bin/env bash
# Builds with ThreadSanitizer in build/tsan and runs every test headless.
#
#     tools/tsan.sh [CTEST ARGUMENTS...]
#
# Any data race, lock-order inversion or thread leak that TSan reports in a
# test fails that test. tests/tsan.supp holds the only suppressions: reports
# whose racing accesses lie inside OpenAL or Mesa, which are not ours to
# mend. llvmpipe draws on the calling thread (LP_NUM_THREADS=0), so its
# rasteriser threads neither race nor slow the run.
#
# Under ThreadSanitizer the GL tests spend most of their time outside our
# code: every dlopen and dlclose makes TSan rescan every loaded module, and
# llvmpipe's JIT opens the program itself (dlopen(NULL)) for each shader it
# compiles. tools/tsan/dlopen_self.c, preloaded, sends those to the C
# library directly. clear_shadow_mmap_threshold stays at TSan's 64 KB: at
# 16 KB Mesa's and LLVM's blocks of 16-32 KB got fresh shadow pages, each
# a mapping of its own, and a process that compiles the game's programs
# held some 57,000 mappings, near the kernel's limit of 65,530
# (vm.max_map_count); past it TSan's next mmap failed and the test died
# ("failed to allocate ... (errno: 12)"), as fuzz.quickload_seeds did.
# A test that compiles the game's shader programs held 5-7 GB under TSan (the
# shadow of LLVM's short-lived blocks, cleared in place at this threshold),
# and CI's ctest, one test per core, ran seven of them at once on a 24 GB
# machine: the kernel killed two. memory_limit_mb=2048 makes TSan drop its
# shadow when the process passes 2 GB (a race across that moment can go
# unseen; none has been reported in the suite); Mesa's shader cache, kept
# with the build as test.sh keeps its own, spares the later processes most
# of the compiling. TSAN_JOBS (default: the number of cores, but no more
# than one per 3 GB of memory available) sets the build's and ctest's jobs.
# TSAN_TARGETS (default: all) names the targets to build, for a run of a
# part of the tests: `TSAN_TARGETS="test_sound test_net" tools/tsan.sh -L
# threads`. Tests whose program was not built are not run (ctest lists them
# as not built), so a label must only take tests of the targets named.
# .ci/run runs the label "threads" this way (docs/sanitizers.md).
set -euo pipefail
# --help: the comment above, which is the usage.
case "${1:-}" in
  -h|--help) sed -n '2,/^set /{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
esac
cd "$(dirname "$0")/.."
./tools/deps.sh

BUILD=build/tsan
if [ -z "${TSAN_JOBS:-}" ]; then
  TSAN_JOBS=$(nproc)
  avail_gb=$(awk '/^MemAvailable:/ {print int($2 / 1048576)}' /proc/meminfo)
  if [ "$((avail_gb / 3))" -lt "$TSAN_JOBS" ]; then TSAN_JOBS=$((avail_gb / 3)); fi
  if [ "$TSAN_JOBS" -lt 1 ]; then TSAN_JOBS=1; fi
fi
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVOX_TSAN=ON \
      -DTARVOX_BENCH=OFF >/dev/null
# shellcheck disable=SC2086 # a list of target names
cmake --build "$BUILD" -j "$TSAN_JOBS" ${TSAN_TARGETS:+--target $TSAN_TARGETS}

# Built without ThreadSanitizer, like the libraries it stands before.
cc -shared -fPIC -O2 -Wall -Wextra -Werror -o "$BUILD/libdlopen_self.so" tools/tsan/dlopen_self.c -ldl
export LD_PRELOAD="$PWD/$BUILD/libdlopen_self.so"

export SDL_VIDEODRIVER=offscreen
export ALSOFT_DRIVERS=null
export LIBGL_ALWAYS_SOFTWARE=1
export LP_NUM_THREADS=0
export MESA_SHADER_CACHE_DIR="$PWD/$BUILD/mesa_shader_cache"
# exitcode: a report fails the test even when every assertion passed.
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp:second_deadlock_stack=1:exitcode=66:halt_on_error=0:memory_limit_mb=2048"
ctest --test-dir "$BUILD" --output-on-failure -j "$TSAN_JOBS" "$@"
