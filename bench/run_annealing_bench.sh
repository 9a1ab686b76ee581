#!/bin/sh
# Builds the serial library and the annealing benchmark in Release mode, then
# runs it: continuous and Vanderbilt-Louie annealing beside DDS. Extra
# arguments go to the benchmark (the number of seeds, default 10). The build
# folder is build-bench unless BUILD names another.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-bench}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=OFF \
  -DVORLANE_WITH_MPI=OFF -DVORLANE_BENCH=ON > /dev/null
cmake --build "$build" --target bench_annealing_AnnealingBench -j8 > /dev/null
"$build/bench/annealing/AnnealingBench" "$@"
