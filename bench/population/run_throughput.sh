#!/bin/sh
# Parallel throughput of the population searches on a model that sleeps
# 50 ms per run: evaluations per second of the particle swarm and of the
# real-coded genetic algorithm with 8 processes against one, for the block
# scheme (swarm; synchronous GA) and the farm (asynchronous GA). The ideal
# speed-up is 8 for the blocks, where every process evaluates, and 7 for
# the farm, where process 0 only hands out work.
# Uses build/Vorlane and build/VorlaneMPI (BUILD names another folder).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$root/build}
np=${NP:-8}
gens=${GENS:-20}
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 OMPI_MCA_rmaps_base_oversubscribe=1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cat > model.sh <<'MODEL'
#!/bin/sh
sleep 0.05
read -r _ a < params.in
echo "VOR_ObjFuncVal $a"
MODEL
chmod +x model.sh
printf 'a aval\n' > params.tpl

# Program section; 48 candidates a generation, GENS (default 20) generations
# after the first, so that the start-up of the job weighs little.
input() {
  cat > vorIn.txt <<EOF2
ProgramType $1
ObjectiveFunction user
ModelExecutable ./model.sh
ModelSubdir run
RandomSeed 5
BeginFilePairs
params.tpl ; params.in
EndFilePairs
BeginParams
aval 1 0 10 none none none
EndParams
BeginParticleSwarm
SwarmSize 48
NumGenerations $gens
ConvergenceVal -1
EndParticleSwarm
BeginGeneticAlg
PopulationSize 48
NumGenerations $gens
ConvergenceVal -1
ParallelMethod $2
EndGeneticAlg
EOF2
}

seconds() {
  start=$(date +%s.%N)
  "$@" > /dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

evals=$((48 * (gens + 1)))
printf '%-22s %10s %10s %8s %8s %6s\n' scheme serial/s "np=$np/s" speedup ideal ratio
for case in "particleswarm synchronous block" "geneticalgorithm synchronous block" \
  "geneticalgorithm asynchronous farm"; do
  set -- $case
  input "$1" "$2"
  ts=$(seconds "$build/Vorlane")
  tp=$(seconds mpirun --oversubscribe -np "$np" "$build/VorlaneMPI")
  ideal=$np
  [ "$3" = farm ] && ideal=$((np - 1))
  echo "$1 $3 $ts $tp $ideal $evals" | awk '{s=$6/$3; p=$6/$4; printf "%-22s %10.1f %10.1f %8.2f %8d %6.2f\n", substr($1,1,12)"/"$2, s, p, p/s, $5, (p/s)/$5}'
done
