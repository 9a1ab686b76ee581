// Every program that runs on several processes, held to the rules they all
// share: a stop file mid-run ends the job in order with the best point so far
// and status 0; a program that needs two processes refuses one; a model that
// fails on one process ends the job with a clear error instead of a hang;
// and every process leaves its own reports. One row per program and setting,
// each run on 2, 3 and 5 processes. The master-worker programs also report
// every process's runs.
//
// The "expdecay" fixture counts the runs of one run folder, so the stop and
// the failure come on a fixed run of a fixed process whatever the others do.
#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "FixtureModels.h"
#include "RunFixture.h"

namespace {

using vortest::Lines;
using vortest::RunFixture;
using vortest::RunResult;
namespace fs = std::filesystem;

struct Row {
  const char* name;     // test name suffix
  const char* program;  // ProgramType
  const char* section;  // the program's own section, if any
  bool integers;        // integer parameters (the discrete programs)
  bool synch;           // SynchReceives yes
  bool needsTwo;        // refuses a single process
  const char* counted;  // run folder whose runs make the stop file
  int stopAfter;        // that folder's run that makes the stop file
  int failAfter;        // process 1's run on which the model starts failing
  int sets = 1;         // parameter sets in BeginInitParams
  const char* refusal = "needs at least two processes";
};

// Names the row in failure messages.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

const char* const kAnneal =
    "BeginSimulatedAlg\nNumInitialTrials 5\nOuterIterations 3\nInnerIterations 4\n"
    "EndSimulatedAlg\n";
const char* const kDDSAU =
    "Begin_DDSAU_Alg\nNumSearches 3\nMinItersPerSearch 10\nMaxItersPerSearch 15\n"
    "ParallelSearches yes\nEnd_DDSAU_Alg\n";

const char* const kRejection =
    "BeginRejectionSampler\nSamplesPerIter 5\nNumDesired 20\nBurnInSamples 2\nMaxSamples 40\n"
    "MinWSSE 0.1\nLikelihoodType STEDINGER\nEndRejectionSampler\n";
const char* const kMetropolis =
    "BeginMetropolisSampler\nSamplesPerIter 5\nNumDesired 20\nBurnInSamples 2\nMaxSamples 40\n"
    "MinWSSE 0.1\nLikelihoodType STEDINGER\nEndMetropolisSampler\n";

// Master-worker programs count a worker's runs: the master runs the model
// once at most, on the best set.
const Row kRows[] = {
    {"LevenbergMarquardt", "levenberg-marquardt", "", false, false, false, "mod0", 2, 2},
    {"MultiStart", "gml-ms", "BeginLevMar\nNumMultiStarts 2\nEndLevMar\n", false, false, false,
     "mod0", 2, 2},
    {"Jacobian", "jacobian", "", false, false, false, "mod0", 1, 1},
    {"ModelEvaluation", "modelevaluation", "", false, false, false, "mod0", 2, 1, 12},
    {"RegressionStatistics", "regressionstatistics", "", false, false, false, "mod0", 1, 1},
    {"DDS", "dds", "BeginDDSAlg\nMaxIterations 40\nEndDDSAlg\n", false, false, false, "mod0", 6, 3},
    {"DiscreteDDS", "discretedds", "BeginDiscreteDDSAlg\nMaxIterations 40\nEndDiscreteDDSAlg\n",
     true, false, false, "mod0", 6, 3},
    {"ParallelDDS", "paralleldds", "BeginParallelDDSAlg\nMaxIterations 40\nEndParallelDDSAlg\n",
     false, false, true, "mod1", 4, 3},
    {"ParallelDDSInTurn", "paralleldds",
     "BeginParallelDDSAlg\nMaxIterations 40\nEndParallelDDSAlg\n", false, true, true, "mod1", 4, 3},
    {"DDSAU", "ddsau", kDDSAU, false, false, true, "mod1", 4, 3},
    {"Annealing", "simulatedannealing", kAnneal, false, false, false, "mod1", 4, 3},
    {"AnnealingInTurn", "simulatedannealing", kAnneal, false, true, false, "mod1", 4, 3},
    {"Vanderbilt", "vanderbiltsimulatedannealing", kAnneal, false, false, false, "mod1", 4, 3},
    {"VanderbiltInTurn", "vanderbiltsimulatedannealing", kAnneal, false, true, false, "mod1", 4, 3},
    {"Grid", "gridalgorithm", "BeginGridAlg\nDimensions 5 5\nEvalsPerIter 5\nEndGridAlg\n", false,
     false, false, "mod0", 3, 2},
    {"GLUE", "glue",
     "BeginGLUE\nSamplesPerIter 5\nNumBehavioral 40\nMaxSamples 40\nThreshold 1e6\nEndGLUE\n",
     false, false, false, "mod0", 3, 2},
    {"RejectionSampler", "rejectionsampler", kRejection, false, false, false, "mod0", 3, 2},
    {"MetropolisSampler", "metropolissampler", kMetropolis, false, false, false, "mod0", 3, 2},
    {"SMOOTH", "smooth", "BeginSMOOTH\nSamplesPerIter 5\nNumIterations 8\nEndSMOOTH\n", false,
     false, false, "mod0", 3, 2},
    {"AdaptiveSampling", "samplingalgorithm",
     "BeginSamplingAlg\nMaxEvaluations 20\nEndSamplingAlg\n", false, false, false, "mod0", 3, 2},
    {"Powell", "powell", "BeginPowellAlg\nMaxIterations 20\nEndPowellAlg\n", false, false, false,
     "mod0", 4, 3},
    {"Bisection", "bisectionalgorithm",
     "BeginBisectionAlg\nMaxOuterIterations 3\nMaxInnerIterations 10\nEndBisectionAlg\n", false,
     false, false, "mod0", 4, 3},
    {"SteepestDescent", "steepest-descent",
     "BeginSteepDescAlg\nMaxIterations 20\nEndSteepDescAlg\n", false, false, false, "mod0", 2, 1},
    {"FletcherReeves", "fletcher-reeves",
     "BeginFletchReevesAlg\nMaxIterations 20\nEndFletchReevesAlg\n", false, false, false, "mod0", 2,
     1},
    {"Gradient", "gradient", "", false, false, false, "mod0", 1, 1},
    {"Hessian", "hessian", "", false, false, false, "mod0", 1, 1},
    {"Genetic", "geneticalgorithm",
     "BeginGeneticAlg\nPopulationSize 10\nNumGenerations 5\nEndGeneticAlg\n", false, false, false,
     "mod0", 3, 2},
    {"GeneticFarm", "geneticalgorithm",
     "BeginGeneticAlg\nPopulationSize 10\nNumGenerations 5\nParallelMethod Asynchronous\n"
     "EndGeneticAlg\n",
     false, false, false, "mod1", 3, 2},
    {"BinaryGenetic", "binarygeneticalgorithm",
     "BeginGeneticAlg\nPopulationSize 10\nNumGenerations 5\nEndGeneticAlg\n", false, false, false,
     "mod0", 3, 2},
    {"ParticleSwarm", "particleswarm",
     "BeginParticleSwarm\nSwarmSize 10\nNumGenerations 5\nEndParticleSwarm\n", false, false, false,
     "mod0", 3, 2},
    {"SCE", "shuffledcomplexevolution", "BeginSCEUA\nBudget 100\nEndSCEUA\n", false, false, false,
     "mod0", 6, 4},
    {"BEERS", "beers", "BeginBEERS\nNumSamples 30\nEndBEERS\n", false, false, false, "mod0", 6, 4},
    {"AsyncSwarm", "appso", "BeginAPPSO\nSwarmSize 6\nNumGenerations 5\nEndAPPSO\n", false, false,
     true, "mod1", 4, 3, 1, "APPSO requires at least 2 processors"},
    {"AsyncSwarmInTurn", "appso", "BeginAPPSO\nSwarmSize 6\nNumGenerations 5\nEndAPPSO\n", false,
     true, true, "mod1", 4, 3, 1, "APPSO requires at least 2 processors"},
    {"SwarmThenLevenberg", "pso-gml",
     "BeginParticleSwarm\nSwarmSize 6\nNumGenerations 3\nEndParticleSwarm\n"
     "BeginLevMar\nMaxIterations 5\nEndLevMar\n",
     false, false, false, "mod0", 5, 3},
    {"DiscreteAnnealing", "discretesimulatedannealing", kAnneal, true, false, false, "mod0", 4, 3},
};

const int kProcesses[] = {2, 3, 5};

// Value of "Objective Function : value" in the optimal-set block; NaN if absent.
double OptimalObjective(const std::string& report) {
  const size_t block = report.find("Optimal Parameter Set");
  if (block == std::string::npos) return std::nan("");
  const size_t line = report.find("Objective Function", block);
  if (line == std::string::npos) return std::nan("");
  return std::stod(report.substr(report.find(':', line) + 1));
}

// Value behind "label :" in text from position from on; NaN if absent.
double ValueAfter(const std::string& text, const std::string& label, size_t from) {
  const size_t line = text.find(label, from);
  if (line == std::string::npos) return std::nan("");
  return std::stod(text.substr(text.find(':', line) + 1));
}

// The least-squares objective of the fixture's observations at (A, k).
double DecayObjective(double amp, double rate) {
  double sum = 0.0;
  for (int i = 1; i <= 8; i++) {
    const double d = vortest::kDecayAmp * std::exp(-vortest::kDecayRate * 0.5 * i) -
                     amp * std::exp(-rate * 0.5 * i);
    sum += d * d;
  }
  return sum;
}

// n start sets, the first one far from the optimum.
std::string Sets(int n) {
  std::string list;
  for (int k = 0; k < n; k++) list += std::to_string(2 + k % 5) + " " + (k % 2 ? "0.5\n" : "1\n");
  return list;
}

// Programs whose result is one calibrated (or searched) parameter set.
bool ReportsAnOptimum(const Row& row) {
  const std::string p = row.program;
  for (const char* other : {"jacobian", "regressionstatistics", "modelevaluation", "ddsau",
                            "smooth", "gradient", "hessian"}) {
    if (p == other) return false;
  }
  return true;
}

// The row's "vorIn.txt": observations of A = 5, k = 0.4 from a start far off,
// fitted under the objective given.
std::string DecayInput(const Row& row, bool runFolders, const std::string& objective) {
  const std::string params = row.integers
                                 ? "BeginIntegerParams\naaa 2 1 10\nkkk 1 0 2\nEndIntegerParams\n"
                                 : vortest::kDecayParams;
  return "ProgramType " + std::string(row.program) + "\nObjectiveFunction " + objective +
         "\nModelExecutable ./expdecay\nRandomSeed 2025\n" +
         (runFolders ? "ModelSubdir mod\n" : "") + (row.synch ? "SynchReceives yes\n" : "") +
         vortest::kDecayFilePairs + params + vortest::DecayObservations() + row.section +
         "BeginInitParams\n" + Sets(row.sets) + "EndInitParams\n";
}

// A fresh folder with the "expdecay" fixture and its template.
class DecayFolder : public RunFixture {
 protected:
  void Fresh() const {
    fs::remove_all(dir);
    fs::create_directories(dir);
    vortest::WriteDecayModel(*this);
  }
};

class ParallelProgramsE2E : public DecayFolder, public ::testing::WithParamInterface<Row> {
 protected:
  // Least squares on observations of A = 5, k = 0.4 from a start far off.
  void WriteInput(bool runFolders) const {
    Write("vorIn.txt", DecayInput(GetParam(), runFolders, "wsse"));
  }

  static std::string Trace(int np) {
    return std::string(GetParam().program) + " on " + std::to_string(np) + " processes";
  }
};

TEST_P(ParallelProgramsE2E, StopFileEndsTheRunInOrder) {
  VOR_REQUIRE_MPI();
  const Row& row = GetParam();
  for (int np : kProcesses) {
    SCOPED_TRACE(Trace(np));
    Fresh();
    WriteInput(true);
    Write(std::string("stop_after_") + row.counted + ".txt", std::to_string(row.stopAfter) + "\n");
    const RunResult r = RunMpi(np, 120);
    ASSERT_NE(r.status, 124) << "timed out";
    const std::string errors = Read("VorErrors0.txt");
    EXPECT_EQ(r.status, 0) << r.out << r.err << errors;
    EXPECT_NE(errors.find("stop file detected"), std::string::npos) << "no stop seen\n" << errors;
    EXPECT_EQ(errors.find("completely insensitive"), std::string::npos) << errors;
    const std::string report = Read("VorOutput0.txt");
    if (ReportsAnOptimum(row)) {
      const double best = OptimalObjective(report);
      EXPECT_TRUE(std::isfinite(best) && best < 1e300) << report;
    }
    EXPECT_EQ(report.find("1.797693E+308"), std::string::npos) << report;
    // The uncertainty series reports per search and sums up in one summary.
    const bool series = std::string(row.program) == "ddsau";
    if (series) {
      EXPECT_TRUE(Exists("VorOutputDDSAU.txt"));
    }
    for (int p = 0; p < np; p++) {
      if (!series) {
        EXPECT_TRUE(Exists("VorOutput" + std::to_string(p) + ".txt")) << "process " << p;
      }
      EXPECT_TRUE(Exists("VorErrors" + std::to_string(p) + ".txt")) << "process " << p;
    }
  }
}

TEST_P(ParallelProgramsE2E, OneProcessIsRefusedOnlyWhereTwoAreNeeded) {
  VOR_REQUIRE_MPI();
  const Row& row = GetParam();
  if (row.integers) {
    GTEST_SKIP() << "integer parameters leave the closing statistics a completely insensitive "
                    "Jacobian, serially too";
  }
  Fresh();
  WriteInput(false);
  const RunResult r = RunMpi(1, 120);
  ASSERT_NE(r.status, 124) << "timed out";
  const std::string errors = Read("VorErrors0.txt");
  if (row.needsTwo) {
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(errors.find(row.refusal), std::string::npos) << errors;
    EXPECT_FALSE(Exists("decay.out")) << "a model ran";
  } else {
    EXPECT_EQ(r.status, 0) << r.out << r.err << errors;
    EXPECT_TRUE(Exists("VorOutput0.txt"));
  }
}

TEST_P(ParallelProgramsE2E, ModelFailingOnOneProcessEndsTheJobWithItsError) {
  VOR_REQUIRE_MPI();
  const Row& row = GetParam();
  for (int np : kProcesses) {
    SCOPED_TRACE(Trace(np));
    Fresh();
    WriteInput(true);
    Write("fail_after_mod1.txt", std::to_string(row.failAfter) + "\n");
    const RunResult r = RunMpi(np, 120);
    ASSERT_NE(r.status, 124) << "timed out";
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::string errors = Read("VorErrors1.txt");
    EXPECT_NE(errors.find("Model output file |decay.out| (needed for observation y1) could not "
                          "be read"),
              std::string::npos)
        << errors;
  }
}

// The master-worker programs, the farm-evaluated genetic search among them.
bool IsMasterWorker(const Row& row) {
  const std::string p = row.program;
  return p == "paralleldds" || p == "ddsau" || p == "simulatedannealing" ||
         p == "vanderbiltsimulatedannealing" || p == "appso" ||
         std::string(row.section).find("ParallelMethod Asynchronous") != std::string::npos;
}

// Integer after "name :" in text; -1 if absent.
int Metric(const std::string& text, const std::string& name) {
  const std::string lines = "\n" + text;
  const size_t at = lines.find("\n" + name);
  if (at == std::string::npos) return -1;
  return std::stoi(lines.substr(lines.find(':', at) + 1));
}

class MasterWorkerCountsE2E : public DecayFolder {
 protected:
  // Record lines (run number first) of the processes' records named by name(p).
  int RecordLines(int np, const std::function<std::string(int)>& name) const {
    int n = 0;
    for (int p = 0; p < np; p++) {
      for (const std::string& l : vortest::Lines(Read(name(p)))) {
        if (!l.empty() && l[0] >= '0' && l[0] <= '9') n++;
      }
    }
    return n;
  }
};

// The report's "Total Evals" and the status file's "ModelRuns" count the
// runs of every process, whichever evaluated them, also after a stop: they
// equal the lines of all the processes' records. Under "sawe" no statistics
// run after the report.
TEST_F(MasterWorkerCountsE2E, ReportedRunsAreEveryProcesssRuns) {
  VOR_REQUIRE_MPI();
  const int np = 3;
  for (const Row& row : kRows) {
    if (!IsMasterWorker(row)) continue;
    for (bool stop : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (stop ? ", stopped" : ""));
      Fresh();
      Write("vorIn.txt", DecayInput(row, true, "sawe"));
      if (stop) {
        Write(std::string("stop_after_") + row.counted + ".txt",
              std::to_string(row.stopAfter) + "\n");
      }
      const RunResult r = RunMpi(np, 120);
      ASSERT_EQ(r.status, 0) << r.out << r.err << Read("VorErrors0.txt");
      const std::string status = Read("VorStatus0.txt");
      if (std::string(row.program) != "ddsau") {
        const int runs =
            RecordLines(np, [](int p) { return "VorModel" + std::to_string(p) + ".txt"; });
        EXPECT_GT(runs, 1);
        EXPECT_EQ(Metric(Read("VorOutput0.txt"), "Total Evals"), runs);
        EXPECT_EQ(Metric(status, "ModelRuns"), runs) << status;
        // The budget's runs on the workers and the master's run of the best set.
        if (std::string(row.program) == "paralleldds" && !stop) {
          EXPECT_EQ(runs, 41);
        }
        continue;
      }
      // Each search reports its own runs; the status file is the last one's.
      int last = -1;
      for (int k = 0; Exists("VorOutput0_DDS" + std::to_string(k) + ".txt"); k++) {
        const std::string search = "_DDS" + std::to_string(k) + ".txt";
        last = RecordLines(np, [&](int p) { return "VorModel" + std::to_string(p) + search; });
        EXPECT_EQ(Metric(Read("VorOutput0" + search), "Total Evals"), last) << "search " << k;
      }
      EXPECT_GT(last, 1);
      EXPECT_EQ(Metric(status, "ModelRuns"), last) << status;
    }
  }
}

// Whatever a process reports as its optimum is that point with its own
// objective, and statistics computed at another process's point say so.
TEST_P(ParallelProgramsE2E, EveryReportedOptimumCarriesItsOwnObjective) {
  VOR_REQUIRE_MPI();
  const Row& row = GetParam();
  if (row.integers) GTEST_SKIP() << "the closing statistics of integer parameters end the run";
  Fresh();
  WriteInput(true);
  const int np = 3;
  const RunResult r = RunMpi(np, 120);
  ASSERT_EQ(r.status, 0) << r.out << r.err << Read("VorErrors0.txt");
  for (int p = 0; p < np; p++) {
    SCOPED_TRACE("process " + std::to_string(p));
    const std::string report = Read("VorOutput" + std::to_string(p) + ".txt");
    const size_t block = report.rfind("Optimal Parameter Set");
    if (block == std::string::npos) continue;
    const double reported = ValueAfter(report, "Objective Function :", block);
    const double own =
        DecayObjective(ValueAfter(report, "\naaa ", block), ValueAfter(report, "\nkkk ", block));
    EXPECT_NEAR(reported, own, 1e-6 + 1e-4 * own) << report.substr(block);
    const size_t stats = report.find("Statistical Output", block);
    if (stats == std::string::npos) continue;
    // Both printed from one value when they describe the same point.
    const double wsse = ValueAfter(report, "Untransformed WSSE :", stats);
    if (std::fabs(wsse - reported) > 1e-6 * reported) {
      EXPECT_NE(report.find("those of the optimum of process 0", block), std::string::npos)
          << report.substr(block);
    }
  }
}

// While the run goes on, the status file counts the runs the workers made.
// The first run worker 1 makes in generation 1 sees the status that process
// 0 wrote after generation 0: appso takes the results in turn, so worker 1
// makes every other run of a generation; the genetic farm takes them as
// they come, so it runs with worker 1 alone.
TEST_F(MasterWorkerCountsE2E, StatusFileCountsTheWorkersRunsDuringTheRun) {
  VOR_REQUIRE_MPI();
  struct Case {
    const char* program;
    const char* section;
    int np;
    int firstOfNext;  // worker 1's first run of generation 1
    int generation;   // the runs of generation 0
  } cases[] = {
      {"appso", "BeginAPPSO\nSwarmSize 6\nNumGenerations 3\nEndAPPSO\n", 3, 4, 6},
      {"geneticalgorithm",
       "BeginGeneticAlg\nPopulationSize 10\nNumGenerations 3\nParallelMethod Asynchronous\n"
       "EndGeneticAlg\n",
       2, 11, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    Fresh();
    const Row row{c.program, c.program, c.section, false, true, false, "mod1", 0, 0};
    std::string input = DecayInput(row, true, "sawe");
    input.replace(input.find("./expdecay"), 10, "./seen.sh");
    Write("vorIn.txt", input);
    WriteScript("seen.sh",
                "n=$(cat ../seen_$(basename \"$PWD\") 2>/dev/null || echo 0)\n"
                "n=$((n + 1)); echo $n > ../seen_$(basename \"$PWD\")\n"
                "if [ \"$(basename \"$PWD\")\" = mod1 ] && [ $n -eq " +
                    std::to_string(c.firstOfNext) +
                    " ]; then cp ../VorStatus0.txt ../status_seen.txt; fi\n"
                    "exec ../expdecay\n");
    const RunResult r = RunMpi(c.np, 120);
    ASSERT_EQ(r.status, 0) << r.out << r.err << Read("VorErrors0.txt");
    const std::string seen = Read("status_seen.txt");
    EXPECT_EQ(Metric(seen, "CurrentIteration"), 0) << seen;
    EXPECT_EQ(Metric(seen, "ModelRuns"), c.generation) << seen;
  }
}

// Run numbers of the record lines (headers skipped).
std::vector<int> RunNumbers(const std::string& record) {
  std::vector<int> runs;
  for (const std::string& line : Lines(record)) {
    int run = 0;
    double value = 0.0;
    if (std::sscanf(line.c_str(), "%d %lf", &run, &value) == 2) runs.push_back(run);
  }
  return runs;
}

// The programs that cannot resume a search, asked for a warm start: they say
// on the console and in every process's report that they start afresh, and
// each process's record goes on numbering from the earlier run's.
class FreshStartE2E : public ParallelProgramsE2E {};

TEST_P(FreshStartE2E, SaysItStartsAfreshAndNumbersRunsOn) {
  VOR_REQUIRE_MPI();
  const int np = 2;
  Fresh();
  WriteInput(true);
  RunResult r = RunMpi(np, 120);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<std::vector<int>> first;
  for (int p = 0; p < np; p++)
    first.push_back(RunNumbers(Read("VorModel" + std::to_string(p) + ".txt")));
  ASSERT_FALSE(first[0].empty());

  Write("vorIn.txt", Read("vorIn.txt") + "VorlaneWarmStart yes\n");
  r = RunMpi(np, 120);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("This program does not resume a previous search: it starts afresh"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Vorlane will resume a pervious search."), std::string::npos);
  for (int p = 0; p < np; p++) {
    SCOPED_TRACE("process " + std::to_string(p));
    const std::string report = Read("VorOutput" + std::to_string(p) + ".txt");
    EXPECT_NE(report.find("Warm Start             : not resumed, this program starts afresh\n"),
              std::string::npos)
        << report;
    // The earlier lines stay, and the new ones go on from the last of them.
    const std::vector<int> runs = RunNumbers(Read("VorModel" + std::to_string(p) + ".txt"));
    ASSERT_GT(runs.size(), first[p].size());
    EXPECT_EQ(std::vector<int>(runs.begin(), runs.begin() + first[p].size()), first[p]);
    for (size_t i = 1; i < runs.size(); i++) EXPECT_EQ(runs[i], runs[i - 1] + 1) << "line " << i;
  }
}

std::vector<Row> RowsThatStartAfresh() {
  std::vector<Row> rows;
  for (const Row& row : kRows) {
    for (const char* p : {"glue", "rejectionsampler", "metropolissampler", "smooth", "gradient",
                          "hessian", "jacobian", "regressionstatistics"}) {
      if (std::string(row.program) == p) rows.push_back(row);
    }
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Programs, FreshStartE2E, ::testing::ValuesIn(RowsThatStartAfresh()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Programs, ParallelProgramsE2E, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
