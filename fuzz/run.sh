#!/usr/bin/env bash
# Builds the fuzz targets with clang and fuzzes them side by side, each
# from its seed corpus plus the saved regression inputs.
#
#   fuzz/run.sh [build-folder]      (default: build-fuzz)
#
# FUZZ_SECONDS (default 60) is the time per target; the targets run two at
# a time, so the whole takes twice that. New corpus entries go
# to a scratch folder, never into the source tree. Exits non-zero on any
# crash, leak, hang, sanitizer report or failed harness check; the input
# that caused it is left in the build folder's fuzz-artifacts/.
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
targets=(reader engine bookshelf start)
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"

artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"
# The targets fuzz two at a time side by side (libFuzzer runs on one core,
# the machines have two), each for the full time. Each uses its own
# dictionary when it has one (fuzz/TARGET.dict), else the module file's.
fuzz() {
  local target=$1 scratch seeds=() d rc=0 dict=$top/fuzz/yal.dict
  [ -f "$top/fuzz/$target.dict" ] && dict=$top/fuzz/$target.dict
  scratch=$(mktemp -d)
  for d in "$top/fuzz/corpus/$target" "$top/fuzz/regressions/$target"; do
    [ -d "$d" ] && seeds+=("$d")
  done
  "$build/fuzz/fuzz_$target" "$scratch" "${seeds[@]}" \
    -dict="$dict" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=9000 \
    -print_final_stats=1 -artifact_prefix="$artifacts/${target}-" >"$build/fuzz_$target.log" 2>&1 || rc=$?
  rm -rf "$scratch"
  return $rc
}
status=0
for ((first = 0; first < ${#targets[@]}; first += 2)); do
  wave=("${targets[@]:first:2}")
  pids=()
  for target in "${wave[@]}"; do
    echo "== fuzz_$target for ${seconds}s"
    fuzz "$target" &
    pids+=($!)
  done
  for i in "${!wave[@]}"; do
    target=${wave[$i]}
    if wait "${pids[$i]}"; then
      echo "== fuzz_$target"
      grep -E '^stat::number_of_executed_units|^Done' "$build/fuzz_$target.log" || true
    else
      status=1
      echo "fuzz_$target FAILED; last lines of $build/fuzz_$target.log:"
      tail -n 40 "$build/fuzz_$target.log"
    fi
  done
done
[ $status -eq 0 ] && echo "fuzzing: no findings"
exit $status
