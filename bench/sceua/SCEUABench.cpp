// Shuffled complex evolution beside DDS and particle swarm on the
// 10-dimensional Griewank and Ackley functions: for each budget the median
// over the seeds of the best objective each search reaches. The objective is
// computed in memory, so the figures measure the searches alone.
//
// Usage: sceua_bench [number of seeds, default 10]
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

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return (n % 2 == 1) ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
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
