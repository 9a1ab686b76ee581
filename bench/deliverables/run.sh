#!/bin/sh
# Time per model evaluation of the serial and the parallel deliverable, run
# the same way (one process, no mpirun) on the same input: DDS with a user
# objective and a compiled model. Each deliverable runs a short and a long
# search, alternating, several times; the time per evaluation is the
# difference of the two (medians, and minima, which a busy machine disturbs
# least) divided by the difference in evaluations, so the start-up of the
# parallel layer is left out. The figures measured before the model's shell
# was started with posix_spawn (9 repetitions) are printed first; a C library
# whose system() copies the calling process shows a gap there, one whose
# system() already spawns without copying (as on the development machine)
# hardly any.
#
# Usage: bench/deliverables/run.sh [evaluations of the long search, default
#        1000] [repetitions, default 9] [build folder]
# The build folder (default build-bench-mpi in the repository) is configured
# as a Release build with both deliverables.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
long=${1:-1000}
reps=${2:-9}
build=${3:-$root/build-bench-mpi}
short=2

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=OFF -DVORLANE_BENCH=ON \
  > /dev/null
cmake --build "$build" -j8 --target Vorlane VorlaneMPI bench_deliverables_QuickModel > /dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/vorlane-delivbench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$build/bench/deliverables/QuickModel" "$work/quickmodel"
cd "$work"
printf 'a aval\nb bval\nc cval\n' > quick.tpl
input() {
  cat <<IN
ProgramType dds
ObjectiveFunction user
ModelExecutable ./quickmodel
RandomSeed 4321
BeginFilePairs
quick.tpl ; quick.in
EndFilePairs
BeginParams
aval 0 -5 5 none none none
bval 0 -5 5 none none none
cval 0 -5 5 none none none
EndParams
BeginDDSAlg
MaxIterations $1
EndDDSAlg
IN
}
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1

# Wall time of one run in seconds.
timed() {
  input "$2" > vorIn.txt
  start=$(date +%s.%N)
  "$1" > /dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

: > times.txt
i=0
while [ "$i" -lt "$reps" ]; do
  for exe in Vorlane VorlaneMPI; do
    echo "$exe short $(timed "$build/$exe" $short)" >> times.txt
    echo "$exe long $(timed "$build/$exe" $long)" >> times.txt
  done
  i=$((i + 1))
done

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
minimum() { sort -n | head -n 1; }
# figures <deliverable> <median|minimum>
figures() {
  s=$(awk -v e="$1" '$1 == e && $2 == "short" {print $3}' times.txt | $2)
  l=$(awk -v e="$1" '$1 == e && $2 == "long" {print $3}' times.txt | $2)
  per=$(echo "1000 * ($l - $s) / ($long - $short)" | bc -l)
  printf '%-11s  %-8s  %10.3f  %10.3f  %12.3f\n' "$1" "$2" "$s" "$l" "$per"
  echo "$per" > "per-$1-$2.txt"
}

cat <<'BEFORE'
Before (the model's shell started with system(); development machine, same
benchmark):
BEFORE
cat "$here/before.txt"
echo
echo "Now ($reps repetitions, $long evaluations in the long search):"
printf '%-11s  %-8s  %10s  %10s  %12s\n' deliverable of "short s" "long s" "ms per eval"
for of in median minimum; do
  figures Vorlane $of
  figures VorlaneMPI $of
done
for of in median minimum; do
  printf 'parallel / serial per evaluation (%s): %.3f\n' $of \
    "$(echo "$(cat per-VorlaneMPI-$of.txt) / $(cat per-Vorlane-$of.txt)" | bc -l)"
done
