#!/bin/sh
# Evaluations per second of "Isotherm()" with a Langmuir fit: in memory
# (DisklessModel yes), through the model files, and the same isotherm as an
# outside program run through the shell.
#
# Usage: bench/isotherm/run.sh [evaluations from files, default 400] [build folder]
# The build folder (default build-bench in the repository) is configured as a
# Release build; only this benchmark's programs (and the serial library) are
# built in it.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
count=${1:-400}
build=${2:-$root/build-bench}
. "$here/../serial_bench.sh"

bench_serial_setup isobench
bench_program LangmuirModel langmuirmodel
bench_program IsothermBench isothermbench
cd "$work"
./isothermbench "$count"
