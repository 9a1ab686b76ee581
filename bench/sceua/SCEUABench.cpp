// Shuffled complex evolution beside DDS and particle swarm on the
// 10-dimensional Griewank and Ackley functions: for each budget the median
// over the seeds of the best objective each search reaches. The objective is
// computed in memory, so the figures measure the searches alone.
//
// Usage: bench/sceua/run.sh [number of seeds, default 10], which builds this
// program (the target bench_sceua_SCEUABench) and runs it.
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
#include "population/ParticleSwarm.h"
#include "population/SCEUA.h"

namespace {

constexpr int kDim = 10;
using bench::Ackley;
using bench::FunctionModel;
using bench::Griewank;
using bench::Median;
using bench::Objective;

void WriteInput(double bound, int budget) {
  FILE* f = std::fopen("vorIn.txt", "w");
  if (f == nullptr) {
    std::perror("vorIn.txt");
    std::exit(1);
  }
  std::fprintf(f, "ProgramType dds\nRandomSeed 1\nBeginParams\n");
  for (int i = 0; i < kDim; i++) {
    std::fprintf(f, "x%02d %g %g %g none none none\n", i, 0.5 * bound, -bound, bound);
  }
  std::fprintf(f, "EndParams\nBeginDDSAlg\nMaxIterations %d\nEndDDSAlg\n", budget);
  std::fprintf(f, "BeginSCEUA\nBudget %d\nEndSCEUA\n", budget);
  // 20 particles: the initial swarm and budget / 20 - 1 generations.
  std::fprintf(f,
               "BeginParticleSwarm\nSwarmSize 20\nNumGenerations %d\nConvergenceVal 0\n"
               "EndParticleSwarm\n",
               budget / 20 - 1);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  int seeds = (argc > 1) ? std::atoi(argv[1]) : 10;
  if (seeds < 10) seeds = 10;

  // The searches write their reports into a folder of their own; their
  // console output goes to a log there, the results to the real output.
  std::string tmpl =
      (std::filesystem::temp_directory_path() / "vorlane-sceua-bench-XXXXXX").string();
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
  SetProgramType(20);

  struct Problem {
    const char* name;
    Objective fn;
    double bound;
  };
  const Problem problems[] = {{"griewank", Griewank, 600.0}, {"ackley", Ackley, 32.768}};
  const int budgets[] = {1000, 10000};

  std::fprintf(results, "10 dimensions, median best objective over %d seeds\n", seeds);
  std::fprintf(results, "%-10s %8s  %-14s %-14s %-14s\n", "function", "budget", "SCE-UA", "DDS",
               "swarm");
  for (const Problem& p : problems) {
    for (int budget : budgets) {
      WriteInput(p.bound, budget);
      InitDataLine("vorIn.txt");
      std::vector<double> sce, dds, pso;
      // A fresh model for every search: SCE-UA tests its budget against the
      // model's own evaluation count.
      auto run = [&p](auto make, auto best) {
        FunctionModel* model = new FunctionModel(p.fn);
        auto* search = make(model);
        search->Optimize();
        const double f = best(search);
        delete search;
        delete model;
        return f;
      };
      for (int s = 1; s <= seeds; s++) {
        ResetRandomSeed(s);
        sce.push_back(run([](ModelABC* m) { return new SCEUA(m); },
                          [](SCEUA* a) { return a->GetBestObjFunc(); }));
        dds.push_back(run(
            [s](ModelABC* m) {
              DDSAlgorithm* d = new DDSAlgorithm(m);
              d->ResetUserSeed(s);
              return d;
            },
            [](DDSAlgorithm* d) { return d->GetBestObjFunc(); }));
        ResetRandomSeed(s);
        pso.push_back(run([](ModelABC* m) { return new ParticleSwarm(m); },
                          [](ParticleSwarm* w) { return w->GetBestObjFunc(); }));
      }
      std::fprintf(results, "%-10s %8d  %-14E %-14E %-14E\n", p.name, budget, Median(sce),
                   Median(dds), Median(pso));
      std::fflush(results);
    }
  }
  MPI_Finalize();

  std::fflush(stdout);
  std::error_code ec;
  if (chdir("/") == 0) std::filesystem::remove_all(tmpl, ec);
  return 0;
}
