#!/bin/sh
# Evaluation overhead of reading many observations from one large output
# file: a compiled model writes a daily series of 1,461 values (about 57 KB)
# and 183 to 1,461 observations are read back from it, against the same
# model run bare. The figures measured before extraction indexed each file
# once per evaluation are printed first, for comparison.
#
# Usage: bench/extraction/run.sh [evaluations per row, default 200] [build folder]
# The build folder (default build-bench in the repository) is configured as a
# Release build; only this benchmark's programs (and the serial library) are
# built in it.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
count=${1:-200}
build=${2:-$root/build-bench}
. "$here/../serial_bench.sh"

bench_serial_setup extractbench
bench_program SeriesModel seriesmodel
bench_program ExtractBench extractbench
cd "$work"
cat <<'BEFORE'
Before (every observation measured the longest line of its file and walked
to its line from the top; 200 evaluations per row on the development machine,
same benchmark):
BEFORE
cat "$here/before.txt"
echo
echo "Now:"
./extractbench "$count"
