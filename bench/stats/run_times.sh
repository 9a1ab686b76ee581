#!/bin/sh
# Time of each regression statistic on the three-parameter fit of run.sh,
# with the serial deliverable of this tree beside that of an earlier commit,
# both built and run here: for each statistic the time a run with it alone
# takes beyond a run with an empty statistics section (the Jacobian, the
# residuals and the error variance), the best of three runs, at 1,461 and
# 20,000 observations. The statistics sections of the two reports of every
# case are compared byte for byte, and so are those of AllStats at 1,000 and
# 1,040 observations, either side of the runs distribution's switch to
# logarithms. Last, RunsBench times the runs test's critical values against
# the summation they had before (kept inside the benchmark) in one process.
#
# Usage: bench/stats/run_times.sh ["observation counts", default "1461 20000"]
#        [earlier commit, default 2da403f, before the runs test added its
#        terms once]
# Environment: BUILD (build folder of this tree, default build-bench).
#
# Measured here (seconds added, earlier -> this tree; 15 cores shared with
# other jobs): the runs test 0.06 -> 0.00 at 1,461 observations and
# 22.08 -> 0.00 at 20,000 (in one process 17.5 s -> 3.3 ms); AllStats
# 0.98 -> 0.91 and 28.21 -> 7.52, the rest being the best Box-Cox search's
# nested run (8.1 s at 20,000 both ways); every other statistic under 0.2 s
# both ways; every statistics section identical, at 1,000 and 1,040 too.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
counts=${1:-"1461 20000"}
before=${2:-2da403f}
build=${BUILD:-$root/build-bench}
. "$here/case.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/vorlane-statstimes-XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=OFF \
  -DVORLANE_WITH_MPI=OFF -DVORLANE_BENCH=ON > /dev/null
cmake --build "$build" -j8 --target Vorlane bench_stats_LargeFitModel bench_stats_RunsBench \
  > /dev/null
mkdir "$work/earlier"
git -C "$root" archive "$before" | tar -x -C "$work/earlier"
cmake -S "$work/earlier" -B "$work/earlier/build" -DCMAKE_BUILD_TYPE=Release \
  -DVORLANE_TESTS=OFF -DVORLANE_WITH_MPI=OFF > /dev/null
cmake --build "$work/earlier/build" -j8 --target Vorlane > /dev/null
model="$build/bench/stats/LargeFitModel"

# Wall seconds of one run of deliverable $1 in the case folder $2.
once() {
  start=$(date +%s.%N)
  (cd "$2" && "$1" > stdout.txt 2>&1) || true
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

# measure <deliverable> <observations> <section file> [keywords...]: the
# best of three runs (one when a run takes over five seconds); the
# statistics section of the last run goes to the section file.
measure() {
  exe=$1
  n=$2
  section=$3
  shift 3
  best=
  for rep in 1 2 3; do
    stats_case "$n" "$work/run" "$model" "$@"
    t=$(once "$exe" "$work/run")
    best=$(awk -v t="$t" -v b="${best:-1e9}" 'BEGIN { print (t < b) ? t : b }')
    awk -v t="$t" 'BEGIN { exit !(t > 5) }' && break
  done
  stats_section "$work/run/VorOutput0.txt" > "$section"
  echo "$best"
}

same() {
  if [ -s "$1" ] && cmp -s "$1" "$2"; then echo yes; else echo NO; fi
}

statistics="StdDev StdErr CorrCoeff NormPlot Beale Linssen CooksD DFBETAS Matrices Confidence \
Sensitivity RunsTest AutorunFunction MMRI BestBoxCox AllStats"

echo "Regression statistics, 3 parameters: seconds a statistic adds to a run with an empty"
echo "statistics section (that run's own time on the first line of each count)"
printf '%-16s %6s %12s %12s  %s\n' statistic n "earlier s" "this tree s" "same section"
for n in $counts; do
  e0=$(measure "$work/earlier/build/Vorlane" "$n" "$work/e.txt")
  t0=$(measure "$build/Vorlane" "$n" "$work/t.txt")
  printf '%-16s %6d %12.2f %12.2f  %s\n' "(none)" "$n" "$e0" "$t0" "$(same "$work/e.txt" "$work/t.txt")"
  for stat in $statistics; do
    e=$(measure "$work/earlier/build/Vorlane" "$n" "$work/e.txt" "$stat")
    t=$(measure "$build/Vorlane" "$n" "$work/t.txt" "$stat")
    awk -v s="$stat" -v n="$n" -v e="$e" -v e0="$e0" -v t="$t" -v t0="$t0" -v same="$(same "$work/e.txt" "$work/t.txt")" \
      'function add(x, x0) { return (x > x0) ? x - x0 : 0 }
       BEGIN { printf "%-16s %6d %12.2f %12.2f  %s\n", s, n, add(e, e0), add(t, t0), same }'
  done
done

echo
for n in 1000 1040; do
  measure "$work/earlier/build/Vorlane" "$n" "$work/e.txt" AllStats > /dev/null
  measure "$build/Vorlane" "$n" "$work/t.txt" AllStats > /dev/null
  echo "AllStats at $n observations: sections the same: $(same "$work/e.txt" "$work/t.txt")"
done

echo
# shellcheck disable=SC2086
"$build/bench/stats/RunsBench" $counts
