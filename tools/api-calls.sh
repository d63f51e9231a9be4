#!/bin/sh
# Instructions per call of EaselLine (10 px), EaselPixel and EaselCircle (r = 3) through the
# public API, counted by callgrind: tools/api-calls.sh [build/release/bench/api_calls]
set -eu
program=${1:-build/release/bench/api_calls}
for pair in line:EaselLine pixel:EaselPixel circle:EaselCircle; do
  op=${pair%%:*}
  fn=${pair#*:}
  calls=$("$program" "$op" | sed -n 's/.*: \([0-9]*\) calls.*/\1/p')
  total=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect="$fn("* \
            "$program" "$op" 2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
  echo "$fn: $((total / calls)) instructions per call ($total over $calls calls)"
done
