#!/bin/sh
# Peak memory of the regression statistics of a large fit: the statistics
# program (Cook's D, DFBETAS and the standard errors, which need the
# leverages) on a three-parameter model with n observations, run by the
# serial deliverable of this tree and by that of an earlier commit, each
# measured with /usr/bin/time -v in the same run. The statistics sections of
# both reports are compared line by line.
#
# Usage: bench/stats/run.sh [observations, default 20000] [earlier commit, default 14fa090]
# The earlier commit keeps the whole observations x observations hat matrix
# (3.2 GB at 20,000 observations): run it on a machine with the memory free.
# Environment: BUILD (build folder of this tree, default build-bench).
#
# Measured here (20,000 observations): earlier 3065 MB in 24.9 s, this tree
# 13 MB in 28.9 s, statistics sections identical (60,045 lines). The time is
# that of the model runs and the extraction, not of the statistics. The time
# of each statistic is measured by run_times.sh.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
n=${1:-20000}
before=${2:-14fa090}
build=${BUILD:-$root/build-bench}
. "$here/case.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/vorlane-statsbench-XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=OFF \
  -DVORLANE_WITH_MPI=OFF -DVORLANE_BENCH=ON > /dev/null
cmake --build "$build" --target Vorlane bench_stats_LargeFitModel -j8 > /dev/null
mkdir "$work/earlier"
git -C "$root" archive "$before" | tar -x -C "$work/earlier"
cmake -S "$work/earlier" -B "$work/earlier/build" -DCMAKE_BUILD_TYPE=Release \
  -DVORLANE_TESTS=OFF -DVORLANE_WITH_MPI=OFF > /dev/null
cmake --build "$work/earlier/build" --target Vorlane -j8 > /dev/null

# The case of case.sh with the statistics that need the leverages.
stats_case "$n" "$work/case" "$build/bench/stats/LargeFitModel" StdErr CooksD DFBETAS

# Runs one deliverable in a copy of the case; prints "peak-MB wall-s".
measure() {
  rm -rf "$work/run" && cp -r "$work/case" "$work/run"
  (cd "$work/run" && /usr/bin/time -v "$1" > stdout.txt 2> time.txt) || true
  stats_section "$work/run/VorOutput0.txt" > "$2"
  kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/run/time.txt")
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/run/time.txt")
  echo "$((kb / 1024)) $wall"
}

set -- $(measure "$work/earlier/build/Vorlane" "$work/earlier.txt") \
  $(measure "$build/Vorlane" "$work/ours.txt")
echo "Regression statistics of $n observations, 3 parameters (peak resident memory)"
printf '%-28s %12s %12s\n' "deliverable" "peak MB" "wall"
printf '%-28s %12s %12s\n' "earlier ($before)" "$1" "$2"
printf '%-28s %12s %12s\n' "this tree" "$3" "$4"
lines=$(wc -l < "$work/ours.txt")
if [ "$lines" -gt 0 ] && cmp -s "$work/earlier.txt" "$work/ours.txt"; then
  echo "statistics sections: identical ($lines lines)"
else
  echo "statistics sections: DIFFERENT ($lines lines here)"
  diff "$work/earlier.txt" "$work/ours.txt" | head -20
fi
