#!/usr/bin/env bash
# clang-tidy (with the checked-in .clang-tidy) and cppcheck over the
# project's sources, from the compile commands of a build folder.
#
#   tools/static_checks.sh [build-folder]    (default: build-static)
#
# The folder is configured with compile commands if it has none yet.
# Exits non-zero when either tool reports anything.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-static}
case $build in /*) ;; *) build=$PWD/$build ;; esac
jobs=${JOBS:-2}

for tool in clang-tidy cppcheck cmake; do
  command -v "$tool" >/dev/null || { echo "static_checks: $tool not found" >&2; exit 2; }
done
# Without precompiled headers: clang-tidy stops at a header precompiled by
# gcc ("not a valid precompiled PCH file"), should the folder be built.
if [ ! -f "$build/compile_commands.json" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON \
    >/dev/null || exit 2
fi

cd "$top" || exit 2
# Every folder's sources but the tests' and the benchmarks' (below).
mapfile -t sources < <(git ls-files '*.cpp' ':!tests/*' ':!bench/*')
# Only files the build compiles have compile commands (the fuzz targets
# need a clang build with FPLAN_FUZZ=ON).
checked=()
for f in "${sources[@]}"; do
  grep -q "\"file\": \"$top/$f\"" "$build/compile_commands.json" && checked+=("$f")
done

status=0
echo "== clang-tidy on ${#checked[@]} files"
tidy_out=$(printf '%s\n' "${checked[@]}" |
           xargs -P "$jobs" -n 1 clang-tidy -p "$build" --quiet 2>/dev/null |
           grep -E '^/.*(warning|error):' | sort -u)
if [ -n "$tidy_out" ]; then
  echo "$tidy_out"
  status=1
fi

echo "== cppcheck"
# Tests are left out: GoogleTest's macros defeat cppcheck's parser.
cppcheck --project="$build/compile_commands.json" -q -j "$jobs" \
  --enable=warning,performance,portability --inline-suppr --error-exitcode=1 \
  --suppress=missingIncludeSystem --suppress='*:*/tests/*' --suppress='*:*/bench/*' \
  --suppress='*:/usr/*' --template='{file}:{line}: {severity}: {message} [{id}]' 2>&1 || status=1

[ $status -eq 0 ] && echo "static checks: clean"
exit $status
