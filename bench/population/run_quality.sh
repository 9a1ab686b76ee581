#!/bin/sh
# Builds the serial library and the search-quality benchmark in Release mode,
# then runs it. Extra arguments go to the benchmark (the number of seeds,
# default 10). The build folder is build-bench unless BUILD names another.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$root/build-bench}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=OFF \
  -DVORLANE_WITH_MPI=OFF -DVORLANE_BENCH=ON > /dev/null
cmake --build "$build" --target bench_population_PopulationBench -j8 > /dev/null
"$build/bench/population/PopulationBench" "$@"
