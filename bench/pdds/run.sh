#!/bin/sh
# Parallel DDS against serial DDS, on real model runs:
#  1. throughput on a model that sleeps 50 ms per run: evaluations per second
#     of paralleldds on 2, 4 and 8 processes (1, 3 and 7 workers), with and
#     without SynchReceives, as a fraction of the ideal (workers x the serial
#     DDS rate measured in the same run); the target is at least 0.9. The
#     machine needs a free core per process for the figures to mean much;
#  2. accuracy: median best objective over 10 seeds on the 10-dimensional
#     Griewank function at 1,000 evaluations, serial DDS beside paralleldds
#     on 4 processes.
# Usage: bench/pdds/run.sh [evaluations per worker of the throughput runs, default 40]
# The build folder is build-bench-mpi unless BUILD names another (an existing
# build folder keeps its settings; the benchmark programs are switched on).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$root/build-bench-mpi}
per=${1:-40}
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 OMPI_MCA_rmaps_base_oversubscribe=1

if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DVORLANE_BENCH=ON > /dev/null
else
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=OFF \
    -DVORLANE_BENCH=ON > /dev/null
fi
cmake --build "$build" --target Vorlane VorlaneMPI bench_pdds_GriewankModel -j8 > /dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/bench/pdds/GriewankModel" "$work/griewank"

# vorIn.txt for program $1, budget $2, seed $3, extra line $4.
write_input() {
  {
    printf 'ProgramType %s\nObjectiveFunction user\nModelExecutable ./griewank\n' "$1"
    printf 'RandomSeed %s\n%s\n' "$3" "$4"
    printf 'BeginFilePairs\nparams.tpl ; params.in\nEndFilePairs\nBeginParams\n'
    i=1
    while [ $i -le 10 ]; do printf 'p%02d 100 -600 600 none none none\n' $i; i=$((i + 1)); done
    printf 'EndParams\nBeginDDSAlg\nMaxIterations %s\nEndDDSAlg\n' "$2"
  } > vorIn.txt
}

# Runs the program in a fresh folder; prints the wall time in seconds.
run() {  # program budget seed extra processes
  rm -rf "$work/run" && mkdir "$work/run" && cd "$work/run"
  cp "$work/griewank" .
  i=1
  : > params.tpl
  while [ $i -le 10 ]; do printf 'p%02d p%02d\n' $i $i >> params.tpl; i=$((i + 1)); done
  [ -n "${SLEEP:-}" ] && echo "$SLEEP" > sleep_ms.txt
  write_input "$1" "$2" "$3" "$4"
  t0=$(date +%s.%N)
  if [ "$5" -eq 0 ]; then
    "$build/Vorlane" > out.txt 2>&1 || { cat out.txt VorErrors0.txt >&2; exit 1; }
  else
    mpirun --oversubscribe -np "$5" "$build/VorlaneMPI" > out.txt 2>&1 || { cat out.txt VorErrors0.txt >&2; exit 1; }
  fi
  t1=$(date +%s.%N)
  echo "$t0 $t1" | awk '{ printf "%.3f", $2 - $1 }'
}

best() {  # objective of the optimal set of the last run
  awk '/Optimal Parameter Set/ { f = 1 } f && /Objective Function/ { print $4; exit }' \
    "$work/run/VorOutput0.txt"
}

echo "Throughput, model sleeps 50 ms per run"
echo "(rates from runs of $per and $((2 * per)) evaluations per worker: the difference"
echo " leaves out the start-up and shut-down of each job)"
SLEEP=50
rate() {  # evaluations/s between budgets n and 2n: program n extra processes
  ta=$(run "$1" "$2" 1 "$3" "$4")
  tb=$(run "$1" "$(($2 * 2))" 1 "$3" "$4")
  echo "$2 $ta $tb" | awk '{ printf "%.3f", $1 / ($3 - $2) }'
}
serial=$(rate dds "$per" "" 0)
printf '%-34s %10s %8s\n' "run" "evals/s" "ratio"
printf '%-34s %10s %8s\n' "serial dds" "$serial" "-"
for np in 2 4 8; do
  w=$((np - 1))
  for synch in no yes; do
    r=$(rate paralleldds $((per * w)) "ModelSubdir run
SynchReceives $synch" "$np")
    echo "$r $serial $w paralleldds-np$np-synch-$synch" | awk '{
      printf "%-34s %10.3f %8.3f\n", $4, $1, $1 / ($2 * $3) }'
  done
done

echo
echo "Griewank, 10 dimensions, 1,000 evaluations: median best over 10 seeds"
SLEEP=
for prog in dds paralleldds; do
  vals=""
  for seed in 1 2 3 4 5 6 7 8 9 10; do
    if [ "$prog" = dds ]; then
      run dds 1000 "$seed" "" 0 > /dev/null
    else
      run paralleldds 1000 "$seed" "ModelSubdir run" 4 > /dev/null
    fi
    vals="$vals $(best)"
  done
  echo "$vals" | tr ' ' '\n' | grep . | sort -g | awk -v p="$prog" '{ v[NR] = $1 }
    END { printf "%-12s median %.6f (min %.6f, max %.6f)\n", p, (v[5] + v[6]) / 2, v[1], v[NR] }'
done
