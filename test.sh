#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every
# test headless.
set -euo pipefail
cd "$(dirname "$0")"
./tools/deps.sh

BUILD=build/asan
# TARVOX_JOBS caps the build's and the tests' parallel jobs (all cores by
# default), for a machine shared with other work.
JOBS=${TARVOX_JOBS:-$(nproc)}
# The benchmarks are timed in a Release build of their own (README); they are
# compiled here too, so that one that no longer builds shows at once.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVOX_SANITIZE=ON -DTARVOX_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS"

export SDL_VIDEODRIVER=offscreen
export ALSOFT_DRIVERS=null
export LIBGL_ALWAYS_SOFTWARE=1
# llvmpipe draws on the calling thread: no rasteriser threads for
# LeakSanitizer to trip over at exit, and small test frames draw as fast.
export LP_NUM_THREADS=0
# Mesa keeps the shader programs it compiled on disk: the application's
# start-up compiles about 730, and with the cache a test process finds those
# of the processes before it (one application test took 75 s of CPU with an
# empty cache and 27 s with a warm one). Mesa's own place is under the home
# directory; kept with the build instead, so that a run neither depends on a
# writable home nor on what earlier runs left there.
export MESA_SHADER_CACHE_DIR="$PWD/$BUILD/mesa_shader_cache"
# intercept_tls_get_addr=0: GCC 12's leak checker finds the dynamic TLS
# blocks of Mesa's libraries through that hook and, for a block that starts
# 16 bytes past a page boundary, takes the allocator's own chunk header for an
# old glibc's block header and scans from a near-zero address: its tracer dies
# at exit ("Tracer caught signal 11 ... addr=0x788") in about one GL test in
# forty, wherever the heap happens to put that block. Without the hook those
# blocks still count as reachable, as memory the dynamic linker allocated
# (use_ld_allocations), so a pointer held only in such a block is no leak.
#
# The allocator's own work was most of an application test's time
# (docs/sanitizers.md): allocator_release_to_os_interval_ms=-1 keeps the
# pages of freed blocks instead of handing them back to the kernel every five
# seconds, to fault them in again at the next allocation; quarantine_size_mb=64
# (a quarter of the default) lets a freed block be reused after 64 MB of
# other frees rather than 256, so that a test's heap is not spread over
# fresh pages. Together they took one application test from 48 s of CPU to
# 28. A use after free within the last 64 MB of frees is still caught;
# leaks are checked at every test's end as before, and new blocks are still
# filled with 0xbe.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0:allocator_release_to_os_interval_ms=-1:quarantine_size_mb=64"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# No test is retried: one that fails now and then is a fault to find.
log="$BUILD/ctest-output.log"
set +e
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" "$@" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
set -e
if [ "$rc" -ne 0 ]; then
  # Once more at the end, where a short tail of the log shows it: the
  # output of each failed test. A ctest test runs a whole gtest suite, so
  # of its output only what lies outside the suite's tests (a sanitizer's
  # report at the program's end) and the tests that failed or did not end
  # (a crash) are shown, each to its first 100 lines.
  echo "Output of the failed tests:"
  awk '
    function flush() { if (inrun) print buf; inrun = 0 }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / || /^ *Start +[0-9]+: / || /^[0-9]+% tests passed/ {
      flush(); keep = ($0 ~ /\*\*\*(Failed|Exception|Timeout)/); n = 0
      if (keep) print
      next
    }
    !keep { next }
    /^\[ RUN      \] / { flush(); inrun = 1; buf = $0; nb = 1; next }
    inrun && /^\[       OK \] / { inrun = 0; next }
    inrun && /^\[  FAILED  \] / { print buf; print; inrun = 0; next }
    inrun { if (nb++ < 100) buf = buf "\n" $0; next }
    n++ < 100' "$log"
fi
exit "$rc"
