#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs each for the given time, all at
# once, each on its own corpus in build/fuzz/corpus/<target>, which grows
# from run to run (it starts from the seeds the build makes).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     (60 seconds, every target)
#
# WINGFALL_FUZZ_WORKERS=N runs N processes for each target (libFuzzer's fork
# mode; 1 by default). WINGFALL_FUZZ_RUNS=N stops a target after N inputs.
# Fails when a target finds anything (a crash, a leak, a hang of 30 s, more
# than 2 GB): the input is kept in
# build/fuzz/findings/<target>/ and its report in build/fuzz/logs/<target>.log.
# An input that once failed goes into tests/fuzz/regressions/<target>/ once it
# is mended, where the normal test builds replay it.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"

seconds="${1:-60}"
shift || true
all=(xmesh xhierarchy image wave ogg avgscript keyscript text shader effect)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")
workers="${WINGFALL_FUZZ_WORKERS:-1}"
runs="${WINGFALL_FUZZ_RUNS:-}"

scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" >/dev/null

build="$top/build/fuzz"
mkdir -p "$build/corpus" "$build/findings" "$build/logs"

# The fonts cache the glyph of every new character they draw, so nearly
# every input of the targets that draw text leaves memory allocated, and
# libFuzzer would check the whole heap for leaks after each; their leaks are
# still found at the end of the run.
extra_flags() {
  case "$1" in
    text | avgscript) echo "-detect_leaks=0" ;;
  esac
}

dict_of() {
  case "$1" in
    xmesh | xhierarchy) echo "$top/tests/fuzz/dict/xfile.dict" ;;
    *) if [ -f "$top/tests/fuzz/dict/$1.dict" ]; then echo "$top/tests/fuzz/dict/$1.dict"; fi ;;
  esac
}

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export LSAN_OPTIONS="suppressions=$top/tests/lsan_suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

# Findings of earlier runs stay where they are; only this run's count.
start="$build/logs/.start"
touch "$start"
pids=()
for t in "${targets[@]}"; do
  exe="$build/tests/fuzz/fuzz_$t"
  [ -x "$exe" ] || { echo "no fuzz target $t (targets: ${all[*]})" >&2; exit 2; }
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  args=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$build/findings/$t/")
  [ -n "$runs" ] && args+=(-runs="$runs")
  [ "$workers" -gt 1 ] && args+=(-fork="$workers" -ignore_crashes=0)
  dict="$(dict_of "$t")"
  [ -n "$dict" ] && args+=(-dict="$dict")
  # shellcheck disable=SC2207
  args+=($(extra_flags "$t"))
  "$exe" "${args[@]}" "$build/corpus/$t" "$build/fuzz/seeds/$t" >"$build/logs/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
printf '%-11s %12s %9s %7s  %s\n' target executions "per sec" corpus result
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  rc=0
  wait "${pids[$i]}" || rc=$?
  log="$build/logs/$t.log"
  # Fork mode reports its total in its last status lines.
  execs="$(grep -ao 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -ao '[0-9]*$' || true)"
  [ -z "$execs" ] && execs="$(grep -ao '^#[0-9]*' "$log" | tail -1 | tr -d '#' || true)"
  rate="$(grep -ao 'stat::average_exec_per_sec: *[0-9]*' "$log" | tail -1 | grep -ao '[0-9]*$' || true)"
  [ -z "$rate" ] && rate="$(grep -ao 'exec/s: [0-9]*' "$log" | tail -1 | grep -ao '[0-9]*$' || true)"
  corpus="$(find "$build/corpus/$t" -type f | wc -l)"
  # Inputs slower than 10 s are kept too (slow-unit-*), but under the
  # sanitizers on a busy machine that is no fault; a hang is (timeout-*).
  found="$(find "$build/findings/$t" -type f -newer "$start" ! -name 'slow-unit-*' | wc -l)"
  result=ok
  if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
    result="FAILED (exit $rc, $found finding(s); see build/fuzz/logs/$t.log)"
    failed=1
  fi
  printf '%-11s %12s %9s %7s  %s\n' "$t" "${execs:-?}" "${rate:-?}" "$corpus" "$result"
done
exit "$failed"
