#!/bin/sh
# NIST nonlinear least-squares benchmark of Levenberg-Marquardt with the model
# run as an outside program, against a reference solver (scipy least_squares,
# method "lm", forward differences) on the number of model runs.
#
# Usage: bench/nist/run.sh [options of nist_bench.py]
#   --problems Misra1a,DanWood   only these problems
#   --difficulty Lower,Average   the levels run when no problems are named
#   --maxiter N                  MaxIterations of the calibration (200)
#   --settings user|defaults     the settings below (user) or the calibration's
#                                defaults (the statistics are off in both)
#   --bounds wide|sign           bounds at 100 times the larger start, either
#                                symmetric (wide) or keeping the starts' sign
#   --no-reference               leave out the reference solver
#   --keep                       keep the run folders (their names go to stderr)
# Environment: BUILD (build folder, default build-bench in the repository),
# NIST_DATA (folder of the problems' JSON files, default tests/data/nist).
# As root, python3-scipy is installed with apt-get when it is missing.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD:-$root/build-bench}
nist_data=${NIST_DATA:-$root/tests/data/nist}

if [ ! -d "$nist_data" ]; then
  echo "no NIST data in $nist_data (set NIST_DATA)" >&2
  exit 1
fi

# The reference needs scipy; Debian's python3-scipy serves /usr/bin/python3,
# which need not be the first python3 on the path.
python=python3
has_scipy() { "$1" -c "import scipy.optimize" 2> /dev/null; }
if ! has_scipy "$python"; then
  if [ -x /usr/bin/python3 ] && ! has_scipy /usr/bin/python3 && [ "$(id -u)" = 0 ] &&
    command -v apt-get > /dev/null; then
    echo "installing python3-scipy for the reference solver" >&2
    apt-get install -y python3-scipy > /dev/null 2>&1 ||
      { apt-get update > /dev/null 2>&1 && apt-get install -y python3-scipy > /dev/null 2>&1; } ||
      echo "could not install python3-scipy" >&2
  fi
  if [ -x /usr/bin/python3 ] && has_scipy /usr/bin/python3; then
    python=/usr/bin/python3
  else
    echo "scipy is missing; the reference is left out" >&2
  fi
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=OFF \
  -DVORLANE_WITH_MPI=OFF -DVORLANE_BENCH=ON > /dev/null
cmake --build "$build" --target Vorlane bench_nist_NistModel -j8 > /dev/null

"$python" "$here/nist_bench.py" --vorlane "$build/Vorlane" --model "$build/bench/nist/NistModel" \
  --data "$nist_data" "$@"
