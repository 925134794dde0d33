#!/usr/bin/env bash
# Runs a palramp binary on a sparse input just over 4 GiB: its first words must
# come out and it must end with 0. A 32-bit build without large-file support
# fails to open such a file (255); given as the second argument, such a build
# must fail here, which shows that the check can tell the two apart.
#
# Usage: tests/large_input.sh PALRAMP [PALRAMP_WITHOUT_LARGE_FILES]
set -euo pipefail
fixed=$(realpath "$1")
unfixed=${2:+$(realpath "$2")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# 80 40 FF, then zeros (holes) up to 4 GiB + 3 bytes.
printf '\x80\x40\xff' >palramp.raw
truncate -s $(((4 << 30) + 3)) palramp.raw

status=0
"$fixed" >/dev/null || status=$?
first=$("$fixed" | head -c 16 || true)
echo "large input, $fixed: status $status, first words ${first}"
if [ "$status" -ne 0 ] || [ "$first" != "31983,0,0,0,0,0," ]; then
  echo "FAIL: want status 0 and first words 31983,0,0,0,0,0,"
  exit 1
fi

if [ -n "$unfixed" ]; then
  status=0
  "$unfixed" >/dev/null || status=$?
  echo "large input, $unfixed: status $status"
  if [ "$status" -ne 255 ]; then
    echo "FAIL: the build without large-file support should fail with 255"
    exit 1
  fi
fi
echo "large input: passed"
