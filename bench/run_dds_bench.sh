#!/bin/sh
# Builds the serial library and the DDS benchmark in Release mode, then runs
# it. Extra arguments go to the benchmark (the number of seeds, default 11).
# The build folder is build-bench unless BUILD names another.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-bench}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=OFF \
  -DVORLANE_WITH_MPI=OFF -DVORLANE_BENCH=ON > /dev/null
cmake --build "$build" --target bench_dds_DDSBench -j8 > /dev/null
"$build/bench/dds/DDSBench" "$@"
