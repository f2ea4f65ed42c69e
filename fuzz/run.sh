#!/usr/bin/env bash
# Builds the fuzz targets with clang and fuzzes them side by side, each
# from its seed corpus plus the saved regression inputs.
#
#   fuzz/run.sh [build-folder]      (default: build-fuzz)
#
# FUZZ_SECONDS (default 60) is the time per target. The targets run on two
# lanes side by side (libFuzzer runs on one core, the machines have two),
# each lane's one after another: reader then engine on one, bookshelf then
# start on the other, each for the full time; then the constraints reader
# for half the time on each lane, so the five take 2.5 times FUZZ_SECONDS.
# New corpus entries go to a scratch folder, never into the source tree.
# Exits non-zero on any crash, leak, hang, sanitizer report or failed
# harness check; the input that caused it is left in the build folder's
# fuzz-artifacts/.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-fuzz}
seconds=${FUZZ_SECONDS:-60}

cxx=""
for c in clang++-14 clang++; do
  if command -v "$c" >/dev/null; then cxx=$c; break; fi
done
[ -n "$cxx" ] || { echo "fuzz/run.sh: clang++ not found (Debian: clang-14 libclang-rt-14-dev)" >&2; exit 2; }

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DFPLAN_FUZZ=ON -DFPLAN_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(reader engine bookshelf start constraints)
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"

artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"
half=$(((seconds + 1) / 2))
# A lane's jobs: TARGET for the full time, TARGET:PART for half of it (its
# log fuzz_TARGET.PART.log, its findings PART- in their name).
lanes=("reader engine constraints:1" "bookshelf start constraints:2")

# fuzz TARGET PART SECONDS: one run from the seed corpus plus the saved
# regression inputs, with the target's own dictionary when it has one
# (fuzz/TARGET.dict), else the module file's.
fuzz() {
  local target=$1 part=$2 time=$3 scratch seeds=() d rc=0 dict=$top/fuzz/yal.dict
  [ -f "$top/fuzz/$target.dict" ] && dict=$top/fuzz/$target.dict
  scratch=$(mktemp -d)
  for d in "$top/fuzz/corpus/$target" "$top/fuzz/regressions/$target"; do
    [ -d "$d" ] && seeds+=("$d")
  done
  "$build/fuzz/fuzz_$target" "$scratch" "${seeds[@]}" \
    -dict="$dict" -max_total_time="$time" -timeout=10 -rss_limit_mb=2048 -max_len=9000 \
    -print_final_stats=1 -artifact_prefix="$artifacts/${target}-${part:+$part-}" \
    >"$build/fuzz_$target${part:+.$part}.log" 2>&1 || rc=$?
  rm -rf "$scratch"
  return $rc
}

# lane JOBS REPORT: the jobs one after another, each one's outcome appended
# to REPORT; fails when any job does.
lane() {
  local job target part time log status=0
  for job in $1; do
    target=${job%%:*} part="" time=$seconds
    if [[ $job == *:* ]]; then part=${job#*:} time=$half; fi
    log=$build/fuzz_$target${part:+.$part}.log
    echo "== fuzz_$target${part:+ (part $part)} for ${time}s"
    if fuzz "$target" "$part" "$time"; then
      { echo "== fuzz_$target${part:+ (part $part)}"
        grep -E '^stat::number_of_executed_units|^Done' "$log" || true; } >>"$2"
    else
      status=1
      { echo "fuzz_$target${part:+ (part $part)} FAILED; last lines of $log:"
        tail -n 40 "$log"; } >>"$2"
    fi
  done
  return $status
}

status=0
pids=()
reports=()
for i in "${!lanes[@]}"; do
  reports+=("$build/fuzz_lane$i.txt")
  : >"${reports[$i]}"
  lane "${lanes[$i]}" "${reports[$i]}" &
  pids+=($!)
done
for i in "${!lanes[@]}"; do
  wait "${pids[$i]}" || status=1
done
cat "${reports[@]}"
[ $status -eq 0 ] && echo "fuzzing: no findings"
exit $status
