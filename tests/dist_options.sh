#!/usr/bin/env bash
# The command line and CMAKE_BUILD_PARALLEL_LEVEL of packaging/dist.sh: each
# bad one is refused with its status and message before anything is built,
# and each good one chooses the number of jobs it should. dist.sh runs from a
# copy in a scratch tree that is no git checkout, with SOURCE_DATE_EPOCH
# unset, so even a command line that it wrongly took would stop it before it
# built anything.
#
# Usage: tests/dist_options.sh packaging/dist.sh
set -uo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/packaging"
cp "$1" "$work/tree/packaging/dist.sh"
echo 'project(palramp VERSION 1.0 LANGUAGES CXX)' >"$work/tree/CMakeLists.txt"
cores=$(nproc)
out=$work/out

# status | what it must print (an extended regex) | CMAKE_BUILD_PARALLEL_LEVEL, or - for unset | arguments
cases=(
  "2|-j is '0', not a number of jobs|-|-j 0 $out"
  "2|-j is '0', not a number of jobs|-|-j0 $out"
  "2|-j is 'x', not a number of jobs|-|-j x $out"
  "2|-j is 'x', not a number of jobs|-|-jx $out"
  "2|-j is '-3', not a number of jobs|-|-j -3 $out"
  "2|-j is '2x', not a number of jobs|4|$out -j2x"
  "2|option -j wants a number of jobs|-|$out -j"
  "2|unknown option --jobs=3|-|--jobs=3 $out"
  "2|extra operand b: give one DIR|-|$out b"
  "1|CMAKE_BUILD_PARALLEL_LEVEL is '0', not a number of jobs|0|$out"
  "1|CMAKE_BUILD_PARALLEL_LEVEL is 'all', not a number of jobs|all|$out"
  "1|^dist: 3 build jobs at a time, from -j$|-|-j 3 $out"
  "1|^dist: 3 build jobs at a time, from -j$|-|$out -j3"
  "1|^dist: 5 build jobs at a time, from CMAKE_BUILD_PARALLEL_LEVEL$|5|$out"
  "1|^dist: 3 build jobs at a time, from -j$|5|-j 3 $out"
  "1|^dist: 3 build jobs at a time, from -j$|0|-j3 $out"
  "1|^dist: $cores build jobs at a time, from the number of cores$|-|$out"
  "1|^dist: $cores build jobs at a time, from the number of cores$||$out"
  "1|^dist: 2 build jobs at a time, from -j$|-|-j 2 -- $out"
  "0|^Usage: .*packaging/dist.sh \[-j N\] \[DIR\]$|-|--help"
)
failures=0
for c in "${cases[@]}"; do
  IFS='|' read -r want pattern level args <<<"$c"
  env=(env -u SOURCE_DATE_EPOCH -u CMAKE_BUILD_PARALLEL_LEVEL)
  [ "$level" = - ] || env+=("CMAKE_BUILD_PARALLEL_LEVEL=$level")
  # shellcheck disable=SC2086 # the arguments, split at spaces
  "${env[@]}" bash "$work/tree/packaging/dist.sh" $args >"$work/log" 2>&1
  status=$?
  problem=
  if [ "$status" != "$want" ]; then
    problem="exit status $status, want $want"
  elif ! grep -Eq -- "$pattern" "$work/log"; then
    problem="no line matches $pattern"
  elif grep -q '^dist: the page' "$work/log" || [ -e "$out" ] || compgen -G "$work/.out.*" >/dev/null; then
    problem="it began to build"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL: dist.sh $args (CMAKE_BUILD_PARALLEL_LEVEL $level): $problem; it printed:"
    sed 's/^/  /' "$work/log"
    failures=$((failures + 1))
  fi
done
echo "$((${#cases[@]} - failures)) of ${#cases[@]} command lines handled as they should"
[ "$failures" = 0 ]
