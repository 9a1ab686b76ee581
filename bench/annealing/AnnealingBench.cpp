// Continuous and Vanderbilt-Louie annealing beside DDS on the 10-dimensional
// Griewank and Ackley functions: for each budget of evaluations the median
// over the seeds of the best objective a search reaches. The objective is
// computed in memory, so the figures measure the searches alone. The DDS
// column is the search of bench/dds, run here in the same way.
//
// Usage: bench/run_annealing_bench.sh [number of seeds, default 10]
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

constexpr int kDim = 10;
constexpr double kPi = 3.14159265358979323846;

using Objective = std::function<double(const std::vector<double>&)>;

double Griewank(const std::vector<double>& x) {
  double sum = 0.0;
  double prod = 1.0;
  for (size_t i = 0; i < x.size(); i++) {
    sum += x[i] * x[i] / 4000.0;
    prod *= std::cos(x[i] / std::sqrt(static_cast<double>(i + 1)));
  }
  return 1.0 + sum - prod;
}

double Ackley(const std::vector<double>& x) {
  double sq = 0.0;
  double cs = 0.0;
  for (double v : x) {
    sq += v * v;
    cs += std::cos(2.0 * kPi * v);
  }
  const double n = static_cast<double>(x.size());
  return -20.0 * std::exp(-0.2 * std::sqrt(sq / n)) - std::exp(cs / n) + 20.0 + std::exp(1.0);
}

// The parameter group read from the input file, evaluated in memory.
class FunctionModel : public ModelABC {
 public:
  explicit FunctionModel(Objective fn) : m_Fn(std::move(fn)), m_Group(new ParameterGroup()) {
    RegisterModelPtr(this);
  }
  void Destroy() override {}
  ObservationGroup* GetObsGroupPtr() override { return nullptr; }
  ParameterGroup* GetParamGroupPtr() override { return m_Group.get(); }
  ObjectiveFunction* GetObjFuncPtr() override { return nullptr; }
  double GetObjFuncVal() override { return m_Obj; }
  void SetObjFuncVal(double value) override { m_Obj = value; }
  int GetCounter() override { return m_Count; }
  int GetObjFuncId() override { return OBJ_FUNC_USER; }
  const char* GetObjFuncStr() override { return "USER"; }
  const char* GetModelStr() override { return "function()"; }
  double Execute() override {
    std::vector<double> x(static_cast<size_t>(m_Group->GetNumParams()));
    m_Group->ReadParams(x.data());
    m_Obj = m_Fn(x);
    m_Count++;
    return m_Obj;
  }
  void Execute(double* values, int count) override {
    for (int i = 0; i < count; i++) values[i] = Execute();
  }
  void SaveBest(int) override {}
  void Write(double) override {}
  void WriteMetrics(FILE*) override {}
  void Bookkeep(bool) override {}
  int GetNumDigitsOfPrecision() override { return 6; }
  int GetTelescopingStrategy() override { return TS_NONE; }
  void PerformParameterCorrections() override {}
  bool CheckWarmStart() override { return false; }

 private:
  Objective m_Fn;
  std::unique_ptr<ParameterGroup> m_Group;
  double m_Obj = 0.0;
  int m_Count = 0;
};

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

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return (n % 2 == 1) ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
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
