// Continuous and Vanderbilt-Louie annealing beside DDS on the 10-dimensional
// Griewank and Ackley functions: for each budget of evaluations the median
// over the seeds of the best objective a search reaches. The objective is
// computed in memory, so the figures measure the searches alone. The DDS
// column is the search of bench/dds, run here in the same way.
//
// Usage: bench/run_annealing_bench.sh [number of seeds, default 10], which
// builds this program (the target bench_annealing_AnnealingBench) and runs it.
#include <mpi.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../BenchFunctions.h"
#include "annealing/SAAlgorithm.h"
#include "annealing/VandSA.h"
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

namespace {

using bench::Ackley;
using bench::FunctionModel;
using bench::Griewank;
using bench::Median;
using bench::Objective;

constexpr int kDim = 10;
// Moves per level and melt trials of the annealing runs; the number of
// levels spends the rest of the budget.
constexpr int kInner = 20;
constexpr int kTrials = 100;

int OuterFor(int budget) { return (budget - kTrials - 2) / (kInner + 1); }

void WriteInput(const char* program, double bound, int budget) {
  FILE* f = std::fopen("vorIn.txt", "w");
  if (f == nullptr) {
    std::perror("vorIn.txt");
    std::exit(1);
  }
  std::fprintf(f, "ProgramType %s\nRandomSeed 1\nBeginParams\n", program);
  for (int i = 0; i < kDim; i++) {
    std::fprintf(f, "x%02d %g %g %g none none none\n", i, 0.5 * bound, -bound, bound);
  }
  std::fprintf(f, "EndParams\nBeginDDSAlg\nMaxIterations %d\nEndDDSAlg\n", budget);
  std::fprintf(f,
               "BeginSimulatedAlg\nNumInitialTrials %d\nOuterIterations %d\n"
               "InnerIterations %d\nConvergenceVal -1\n%s\nEndSimulatedAlg\n",
               kTrials, OuterFor(budget), kInner,
               (std::string(program) == "simulatedannealing")
                   ? "FinalTemperature computed"
                   : "TransitionMethod vanderbilt\nFinalTemperature 0.001");
  std::fclose(f);
}

// Median best of one search kind; evals receives the evaluations of a search.
double RunSearches(const char* program, const Objective& fn, double bound, int budget, int seeds,
                   int* evals) {
  WriteInput(program, bound, budget);
  InitDataLine("vorIn.txt");
  std::vector<double> best;
  for (int s = 1; s <= seeds; s++) {
    FunctionModel* model = new FunctionModel(fn);
    ResetRandomSeed(s);
    AlgorithmABC* search = nullptr;
    if (std::string(program) == "simulatedannealing") {
      search = new SAAlgorithm(model);
    } else if (std::string(program) == "vanderbiltsimulatedannealing") {
      search = new VandSA(model);
    } else {
      DDSAlgorithm* dds = new DDSAlgorithm(model);
      dds->ResetUserSeed(s);
      search = dds;
    }
    search->Optimize();
    DDSAlgorithm* dds = dynamic_cast<DDSAlgorithm*>(search);
    // The annealing runs end by evaluating their best point.
    best.push_back(dds != nullptr ? dds->GetBestObjFunc() : model->GetObjFuncVal());
    *evals = model->GetCounter();
    delete search;
    delete model;
  }
  return Median(best);
}

}  // namespace

int main(int argc, char** argv) {
  int seeds = (argc > 1) ? std::atoi(argv[1]) : 10;
  if (seeds < 10) seeds = 10;

  // The searches write their reports into a folder of their own; their
  // console output goes to a log there, the results to the real output.
  std::string tmpl =
      (std::filesystem::temp_directory_path() / "vorlane-annealing-bench-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr || chdir(tmpl.c_str()) != 0) {
    std::perror("bench folder");
    return 1;
  }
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
  struct Search {
    const char* program;
    const char* label;
    int type;
  };
  const Search searches[] = {{"dds", "DDS", PROG_DDS},
                             {"simulatedannealing", "SA", PROG_SA},
                             {"vanderbiltsimulatedannealing", "VSA", PROG_VSA}};

  std::fprintf(results, "10 dimensions, median best objective over %d seeds (evaluations used)\n",
               seeds);
  std::fprintf(results, "%-10s %8s", "function", "budget");
  for (const Search& s : searches) std::fprintf(results, "  %-22s", s.label);
  std::fprintf(results, "\n");
  for (const Problem& p : problems) {
    for (int budget : budgets) {
      std::fprintf(results, "%-10s %8d", p.name, budget);
      for (const Search& s : searches) {
        SetProgramType(s.type);
        int evals = 0;
        const double median = RunSearches(s.program, p.fn, p.bound, budget, seeds, &evals);
        std::fprintf(results, "  %E (%5d)", median, evals);
        std::fflush(results);
      }
      std::fprintf(results, "\n");
    }
  }
  MPI_Finalize();

  std::fflush(stdout);
  std::error_code ec;
  if (chdir("/") == 0) std::filesystem::remove_all(tmpl, ec);
  return 0;
}
