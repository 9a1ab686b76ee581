#!/bin/sh
# Overhead of one model evaluation through Model::Execute over a bare loop of
# shell calls that write and read the same files: a tiny compiled model with
# 2 parameters and 10 observations, caching off.
#
# Usage: bench/evaluation/run.sh [evaluations per side, default 2000] [build folder]
# The build folder (default build-bench in the repository) is configured as a
# Release build and only the serial library is built in it.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
count=${1:-2000}
build=${2:-$root/build-bench}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=OFF > /dev/null
cmake --build "$build" -j8 --target vorlane_serial > /dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/vorlane-evalbench-XXXXXX")
trap 'rm -rf "$work"' EXIT
c++ -O2 -std=c++17 -o "$work/tinymodel" "$here/TinyModel.cpp"
c++ -O2 -std=c++17 -I"$root/src" -I"$root/src/serialmpi" -o "$work/evalbench" \
  "$here/EvalBench.cpp" "$build/libvorlane_serial.a" -lm
cd "$work"
./evalbench "$count"
