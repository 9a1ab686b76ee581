#!/bin/sh
# Evaluations per second of "Isotherm()" with a Langmuir fit: in memory
# (DisklessModel yes), through the model files, and the same isotherm as an
# outside program run through the shell.
#
# Usage: bench/isotherm/run.sh [evaluations from files, default 400] [build folder]
# The build folder (default build-bench in the repository) is configured as a
# Release build and only the serial library is built in it.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
count=${1:-400}
build=${2:-$root/build-bench}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=OFF > /dev/null
cmake --build "$build" -j8 --target vorlane_serial > /dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/vorlane-isobench-XXXXXX")
trap 'rm -rf "$work"' EXIT
c++ -O2 -std=c++17 -o "$work/langmuirmodel" "$here/LangmuirModel.cpp"
c++ -O2 -std=c++17 -I"$root/src" -I"$root/src/serialmpi" -o "$work/isothermbench" \
  "$here/IsothermBench.cpp" "$build/libvorlane_serial.a" -lm
cd "$work"
./isothermbench "$count"
