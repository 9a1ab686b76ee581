// DDS on the 10-dimensional Griewank and Ackley functions: for each budget
// the median over the seeds of the best objective a search reaches. The
// objective is computed in memory, so the figures measure the search alone.
//
// Usage: bench/run_dds_bench.sh [number of seeds, default 11], which builds
// this program (the target bench_dds_DDSBench) and runs it.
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

void WriteInput(double bound) {
  FILE* f = std::fopen("vorIn.txt", "w");
  if (f == nullptr) {
    std::perror("vorIn.txt");
    std::exit(1);
  }
  std::fprintf(f, "ProgramType dds\nRandomSeed 1\nBeginParams\n");
  for (int i = 0; i < kDim; i++) {
    std::fprintf(f, "x%02d %g %g %g none none none\n", i, 0.5 * bound, -bound, bound);
  }
  std::fprintf(f, "EndParams\nBeginDDSAlg\nMaxIterations 1000\nEndDDSAlg\n");
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  int seeds = (argc > 1) ? std::atoi(argv[1]) : 11;
  if (seeds < 10) seeds = 10;

  // The searches write their reports into a folder of their own; their
  // console output goes to a log there, the results to the real output.
  std::string tmpl = (std::filesystem::temp_directory_path() / "vorlane-dds-bench-XXXXXX").string();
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

  std::fprintf(results, "DDS, 10 dimensions, median best objective over %d seeds\n", seeds);
  std::fprintf(results, "%-10s %8s  %s\n", "function", "budget", "median best");
  for (const Problem& p : problems) {
    WriteInput(p.bound);
    InitDataLine("vorIn.txt");
    FunctionModel* model = new FunctionModel(p.fn);
    DDSAlgorithm* dds = new DDSAlgorithm(model);
    ParameterGroup* group = model->GetParamGroupPtr();
    std::vector<double> start(static_cast<size_t>(group->GetNumParams()));
    group->ReadParams(start.data());
    for (int budget : budgets) {
      std::vector<double> best;
      for (int s = 1; s <= seeds; s++) {
        group->WriteParams(start.data());
        dds->ResetUserSeed(s);
        dds->m_MaxIter = budget;
        dds->Optimize();
        best.push_back(dds->GetBestObjFunc());
      }
      std::fprintf(results, "%-10s %8d  %E\n", p.name, budget, Median(best));
      std::fflush(results);
    }
    delete dds;
    delete model;
  }
  MPI_Finalize();

  std::fflush(stdout);
  std::error_code ec;
  if (chdir("/") == 0) std::filesystem::remove_all(tmpl, ec);
  return 0;
}
