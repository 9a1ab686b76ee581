// Every program that runs on several processes, held to the rules they all
// share: a stop file mid-run ends the job in order with the best point so far
// and status 0; a program that needs two processes refuses one; a model that
// fails on one process ends the job with a clear error instead of a hang;
// and every process leaves its own reports. One row per program and setting,
// each run on 2, 3 and 5 processes.
//
// The "expdecay" fixture counts the runs of one run folder, so the stop and
// the failure come on a fixed run of a fixed process whatever the others do.
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include "RunFixture.h"

namespace {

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

class ParallelProgramsE2E : public RunFixture, public ::testing::WithParamInterface<Row> {
 protected:
  void Fresh() const {
    fs::remove_all(dir);
    fs::create_directories(dir);
    CopyFixture("expdecay");
    Write("decay.tpl", "amp aaa\nrate kkk\n");
  }

  // Least squares on observations of A = 5, k = 0.4 from a start far off.
  void WriteInput(bool runFolders) const {
    const Row& row = GetParam();
    std::string obs = "BeginObservations\n";
    for (int i = 1; i <= 8; i++) {
      char line[200];
      std::snprintf(line, sizeof(line), "y%d %.17g 1.0 decay.out ; y%d 0 2 ' ' no A\n", i,
                    5.0 * std::exp(-0.4 * 0.5 * i), i);
      obs += line;
    }
    obs += "EndObservations\n";
    const std::string params = row.integers ? "BeginIntegerParams\naaa 2 1 10\nkkk 1 0 2\n"
                                              "EndIntegerParams\n"
                                            : "BeginParams\naaa 2 0.5 10 none none none\n"
                                              "kkk 1 0.05 2 none none none\nEndParams\n";
    Write("vorIn.txt", "ProgramType " + std::string(row.program) +
                           "\nObjectiveFunction wsse\nModelExecutable ./expdecay\n"
                           "RandomSeed 2025\n" +
                           (runFolders ? "ModelSubdir mod\n" : "") +
                           (row.synch ? "SynchReceives yes\n" : "") +
                           "BeginFilePairs\ndecay.tpl ; decay.in\nEndFilePairs\n" + params + obs +
                           row.section + "BeginInitParams\n" + Sets(row.sets) + "EndInitParams\n");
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

INSTANTIATE_TEST_SUITE_P(Programs, ParallelProgramsE2E, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
