// Particle swarm and the real-coded genetic algorithm beside DDS on the
// 10-dimensional Griewank and Ackley functions: for each budget the median
// over the seeds of the best objective a search reaches. The objective is
// computed in memory, so the figures measure the searches alone.
//
// Usage: bench/population/run_quality.sh [number of seeds, default 10], which
// builds this program (the target bench_population_PopulationBench) and runs it.
#include <mpi.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../BenchFunctions.h"
#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/ModelABC.h"
#include "core/ProgramType.h"
#include "core/RandomNumbers.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"
#include "dds/DDSAlgorithm.h"
#include "parameters/ParameterGroup.h"
#include "population/GeneticAlgorithm.h"
#include "population/ParticleSwarm.h"

namespace {

// The heading of the results spells out "10 dimensions" as plain text, so a change here has to be
// made there too.
constexpr int kDim = 10;
using bench::Ackley;
using bench::FunctionModel;
using bench::Griewank;
using bench::Median;
using bench::Objective;

// Each search spends the whole budget: no convergence test ends it early.
void WriteInput(double bound, int budget) {
  FILE* f = std::fopen("vorIn.txt", "w");
  if (f == nullptr) {
    std::perror("vorIn.txt");
    std::exit(1);
  }
  std::fprintf(f, "ProgramType dds\nRandomSeed 1\nBeginParams\n");
  for (int i = 0; i < kDim; i++) {
    // Each parameter starts halfway between zero and its upper bound: a bound of 600 gives a start
    // of 300 in the range -600 to 600.
    std::fprintf(f, "x%02d %g %g %g none none none\n", i, 0.5 * bound, -bound, bound);
  }
  std::fprintf(f, "EndParams\nBeginDDSAlg\nMaxIterations %d\nEndDDSAlg\n", budget);
  // The initial swarm counts as one round of 20 runs, hence the minus one: a budget of 1000 gives
  // 49 generations, and 20 * (1 + 49) = 1000. The genetic algorithm below follows the same sum
  // with 50 members, which gives 19 generations.
  std::fprintf(f, "BeginParticleSwarm\nSwarmSize 20\nNumGenerations %d\nConvergenceVal -1\n",
               budget / 20 - 1);
  std::fprintf(f, "EndParticleSwarm\n");
  std::fprintf(f, "BeginGeneticAlg\nPopulationSize 50\nNumGenerations %d\nConvergenceVal -1\n",
               budget / 50 - 1);
  std::fprintf(f, "EndGeneticAlg\n");
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  int seeds = (argc > 1) ? std::atoi(argv[1]) : 10;
  // Text that is not a number becomes 0 in atoi and ends up here as well; a request for 3 seeds
  // still runs 10.
  if (seeds < 10) seeds = 10;

  std::string tmpl = (std::filesystem::temp_directory_path() / "vorlane-pop-bench-XXXXXX").string();
  // mkdtemp replaces the X's inside tmpl itself, so tmpl names the real folder from here on, and
  // the removal at the end relies on that.
  if (mkdtemp(tmpl.data()) == nullptr || chdir(tmpl.c_str()) != 0) {
    std::perror("bench folder");
    return 1;
  }
  // The descriptor is duplicated before freopen points stdout at bench.log; in the other order the
  // results would land in the log.
  int realOut = dup(fileno(stdout));
  FILE* results = fdopen(realOut, "w");
  if (results == nullptr || std::freopen("bench.log", "w", stdout) == nullptr) {
    std::perror("bench output");
    return 1;
  }

  MPI_Init(&argc, &argv);
  InitErrors();
  std::snprintf(GetVorFileName(), TEXT_SIZE, "%s", "vorIn.txt");
  std::snprintf(GetExeDirName(), TEXT_SIZE, "%s", ".");

  struct Problem {
    const char* name;
    Objective fn;
    double bound;
  };
  const Problem problems[] = {{"griewank", Griewank, 600.0}, {"ackley", Ackley, 32.768}};
  const int budgets[] = {1000, 10000};
  // The table prints its columns in the order of this array, so the entries must match the heading
  // "dds", "pso", "rga".
  struct Search {
    const char* name;
    int programType;
    std::function<AlgorithmABC*(ModelABC*)> make;
  };
  const Search searches[] = {
      {"dds", PROG_DDS, [](ModelABC* m) -> AlgorithmABC* { return new DDSAlgorithm(m); }},
      {"pso", PROG_PSO, [](ModelABC* m) -> AlgorithmABC* { return new ParticleSwarm(m); }},
      {"rga", PROG_GA, [](ModelABC* m) -> AlgorithmABC* { return new GeneticAlgorithm(m); }},
  };

  std::fprintf(results, "10 dimensions, median best objective over %d seeds\n", seeds);
  std::fprintf(results, "%-10s %8s  %14s %14s %14s\n", "function", "budget", "dds", "pso", "rga");
  for (const Problem& p : problems) {
    for (int budget : budgets) {
      WriteInput(p.bound, budget);
      InitDataLine("vorIn.txt");
      FunctionModel* model = new FunctionModel(p.fn);
      ParameterGroup* group = model->GetParamGroupPtr();
      std::vector<double> start(static_cast<size_t>(group->GetNumParams()));
      // The three searches share one model, so the start point is saved here and written back
      // before each run; otherwise a run would begin where the last one left the parameters.
      group->ReadParams(start.data());
      std::fprintf(results, "%-10s %8d ", p.name, budget);
      for (const Search& s : searches) {
        SetProgramType(s.programType);
        std::vector<double> best;
        for (int seed = 1; seed <= seeds; seed++) {
          group->WriteParams(start.data());
          ResetRandomSeed(seed);
          model->Reset();
          AlgorithmABC* search = s.make(model);
          search->Optimize();
          delete search;
          // The best value is asked of the model, which outlives the deleted search.
          best.push_back(model->Lowest());
        }
        std::fprintf(results, " %14E", Median(best));
        // Finished columns reach the output even if a later search ends the process.
        std::fflush(results);
      }
      std::fprintf(results, "\n");
      delete model;
    }
  }
  MPI_Finalize();

  std::fflush(stdout);
  std::error_code ec;
  // The working directory moves out of the folder before it is deleted, and the error code keeps a
  // failed removal from throwing.
  if (chdir("/") == 0) std::filesystem::remove_all(tmpl, ec);
  return 0;
}
