#!/bin/sh
# Overhead of one model evaluation through Model::Execute over a bare loop of
# shell calls that write and read the same files: a tiny compiled model with
# 2 parameters and 10 observations, caching off.
#
# Usage: bench/evaluation/run.sh [evaluations per side, default 2000] [build folder]
# The build folder (default build-bench in the repository) is configured as a
# Release build; only this benchmark's programs (and the serial library) are
# built in it.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
count=${1:-2000}
build=${2:-$root/build-bench}
. "$here/../serial_bench.sh"

bench_serial_setup evalbench
bench_program TinyModel tinymodel
bench_program EvalBench evalbench
cd "$work"
./evalbench "$count"
