#!/bin/sh
# NIST nonlinear least-squares benchmark of Powell's method as a minimiser of
# the sum of squares, beside Levenberg-Marquardt, in one session.
#
# Usage: bench/nist/run_powell.sh [options of powell_bench.py]
#   --problems Misra1a,DanWood   only these problems
#   --difficulty Lower,Average   the levels run when no problems are named
#   --maxiter N                  MaxIterations of Powell's method (100)
#   --no-levmar                  leave out Levenberg-Marquardt
# Environment: BUILD (build folder, default build-bench in the repository),
# NIST_DATA (folder of the problems' JSON files, default tests/data/nist).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD:-$root/build-bench}
nist_data=${NIST_DATA:-$root/tests/data/nist}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=OFF \
  -DVORLANE_WITH_MPI=OFF -DVORLANE_BENCH=ON > /dev/null
cmake --build "$build" --target Vorlane bench_nist_NistModel -j8 > /dev/null

cd "$here"
python3 "$here/powell_bench.py" --vorlane "$build/Vorlane" --model "$build/bench/nist/NistModel" \
  --data "$nist_data" "$@"
