#!/usr/bin/env bash
# Runs every benchmark with repetitions and prints each goal's ratio and
# whether it holds (the median of the repetitions).
#
#   bench/run.sh [--reps N] [--no-build] [--only NAME[,NAME...]] [--out DIR]
#
# Builds the benchmarks in build/bench (Release) unless --no-build, writes
# the sample tree for bench_resource_engine, keeps each program's JSON in the
# output folder (a new temporary one unless --out) and ends with exit code 1
# when a benchmark failed or a goal does not hold, 0 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

reps=3
build=1
only=""
out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --reps) reps="$2"; shift 2 ;;
    --no-build) build=0; shift ;;
    --only) only="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench/run.sh: unknown option $1" >&2; exit 64 ;;
  esac
done

BUILD=build/bench
if [ "$build" = 1 ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVOX_TESTS=OFF -DTARVOX_BENCH=ON >/dev/null
  cmake --build "$BUILD" -j "${JOBS:-3}" >/dev/null
fi
out=${out:-$(mktemp -d -t tvx_bench_run.XXXXXX)}
mkdir -p "$out"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
export LIBGL_ALWAYS_SOFTWARE=1

tree="$out/sample"
if [ ! -d "$tree/Data" ]; then
  "$BUILD/bin/mksample" "$tree" >/dev/null
fi
export TARVOX_SAMPLE_DIR="$tree"

failed=0
ran=()
for exe in "$BUILD"/bench/bench_*; do
  name=$(basename "$exe")
  name=${name#bench_}
  if [ -n "$only" ] && [[ ",$only," != *",$name,"* ]]; then continue; fi
  echo "== $name" >&2
  extra=()
  r=$reps
  if [ "$name" = world_physics ]; then
    # Its cases take 10 ms to 1.3 s each, and the large ones read far past
    # the caches: a spell of the machine's memory being busier elsewhere
    # slowed the 10,000 objects by a quarter for a whole run while 100 kept
    # their time. Three times the repetitions, the cases' repetitions
    # interleaved in a random order, so that both sides of the ratio are
    # timed over the same stretch.
    extra=(--benchmark_enable_random_interleaving=true)
    r=$((reps * 3))
  fi
  set +e
  "$exe" --benchmark_repetitions="$r" "${extra[@]}" --benchmark_out_format=json --benchmark_out="$out/$name.json" \
    >"$out/$name.txt" 2>"$out/$name.err"
  rc=$?
  set -e
  ran+=("$name")
  if [ "$rc" != 0 ]; then
    echo "FAILED  $name: exit code $rc (see $out/$name.err)"
    failed=1
  fi
done

# The median of a counter ("real_time" or "cpu_time" too) of benchmark $2
# (its name before any "/min_time:..." and the like), from program $1's JSON.
median() {
  local file="$out/$1.json"
  [ -s "$file" ] || { echo ""; return; }
  # With one repetition there is no median: the run itself.
  jq -r --arg run "$2" --arg c "$3" '
    [.benchmarks[] | select(.run_name == $run or (.run_name | startswith($run + "/")))]
      | ([.[] | select(.run_type == "aggregate" and .aggregate_name == "median")] + [.[] | select(.run_type == "iteration")])
      | [.[] | .[$c] | select(. != null)] | first // empty' "$file"
}

goals_failed=0
# goal NAME VALUE OP LIMIT: prints the ratio and whether it holds.
goal() {
  local label="$1" value="$2" op="$3" limit="$4"
  if [ -z "$value" ]; then
    printf '%-58s %10s  (no figure)\n' "$label" "-"
    goals_failed=1
    return
  fi
  if awk -v v="$value" -v l="$limit" -v o="$op" 'BEGIN { exit !((o == "<=" && v <= l) || (o == ">=" && v >= l)) }'; then
    printf '%-58s %10.3f  %s %s  met\n' "$label" "$value" "$op" "$limit"
  else
    printf '%-58s %10.3f  %s %s  NOT MET\n' "$label" "$value" "$op" "$limit"
    goals_failed=1
  fi
}
# info NAME VALUE: a figure without a goal.
info() {
  if [ -n "${2:-}" ]; then printf '%-58s %10.3f  (figure)\n' "$1" "$2"; else printf '%-58s %10s  (figure)\n' "$1" "-"; fi
}
has() { [[ " ${ran[*]} " == *" $1 "* ]]; }

echo
echo "Goals (median of $reps repetitions, of world_physics $((reps * 3)) interleaved; JSON in $out):"
if has d3d8_draws; then
  for mix in 0 1 2; do
    for draws in 100 1000 10000; do
      goal "d3d8_draws mix $mix, $draws draws: raw/layer CPU" \
        "$(median d3d8_draws "BM_Draws/mix:$mix/draws:$draws" rate_ratio)" ">=" 0.8
    done
  done
fi
if has d3d8_present; then
  goal "d3d8_present: raw/layer CPU" "$(median d3d8_present BM_Present rate_ratio)" ">=" 0.8
  info "d3d8_present: ramp/identity, a frame of 400 quads, CPU" "$(median d3d8_present BM_PresentThroughRamp cost_ratio)"
  info "d3d8_present: 4 samples/none, a frame of 400 quads, CPU" "$(median d3d8_present BM_FrameMultisampled cost_ratio)"
fi
if has game_frame; then
  goal "game_frame: ramp/identity game frame CPU" "$(median game_frame GameFrameGamma ratio)" "<=" 1.1
fi
if has glider_shadows; then
  goal "glider_shadows: 80 turning gliders, shadows on/off CPU" "$(median glider_shadows Shadows/80/1 cpu_ratio)" "<=" 1.15
fi
# quotient A B: A / B, empty when either is.
quotient() { [ -n "$1" ] && [ -n "$2" ] && awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }
if has units_combat; then
  goal "units_combat: time per missile 10,000 / 1,000" "$(quotient \
    "$(median units_combat MissilesInFlight/1000 items_per_second)" \
    "$(median units_combat MissilesInFlight/10000 items_per_second)")" "<=" 1.5
fi
if has world_physics; then
  goal "world_physics: time per object 10,000 / 100" "$(quotient \
    "$(median world_physics SameDensity/100 items_per_second)" \
    "$(median world_physics SameDensity/10000 items_per_second)")" "<=" 1.5
fi
if has society_hour; then
  goal "society_hour: hour 800 / 100 groups over N log N" "$(quotient "$(quotient \
    "$(median society_hour BM_SocietyHour/800 real_time)" \
    "$(median society_hour BM_SocietyHour/100 real_time)")" \
    "$(awk 'BEGIN { print 800 * log(800) / (100 * log(100)) }')")" "<=" 1
fi
if has location_terrain_frame; then
  goal "location_terrain_frame: terrain share of SteadyFrame" \
    "$(median location_terrain_frame SteadyFrame terrain_share)" "<=" 0.25
fi

[ "$failed" = 0 ] && [ "$goals_failed" = 0 ]
