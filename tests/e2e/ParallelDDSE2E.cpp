// Whole runs of the parallel DDS program under mpirun: the master-worker
// farm with the receive order free and in turn, more workers than the budget
// needs, the refusal of a job without a worker, a user stop in the middle of
// the search, and the least-squares statistics. Models: "ddsmodel"
// (objective sum_i (value_i - (i + 1))^2) and "expdecay" (A exp(-k t)).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "FixtureModels.h"
#include "RunFixture.h"

namespace {

using vortest::Lines;
using vortest::RunFixture;
namespace fs = std::filesystem;

// Objectives of the record lines of an evaluation record.
std::vector<double> RecordObjectives(const std::string& text) {
  std::vector<double> values;
  for (const std::string& l : Lines(text)) {
    int run = 0;
    double objective = 0.0;
    if (std::sscanf(l.c_str(), "%d %lf", &run, &objective) == 2) values.push_back(objective);
  }
  return values;
}

// Value of "Objective Function : value" in the optimal-set block; NaN if absent.
double OptimalObjective(const std::string& report) {
  const size_t block = report.find("Optimal Parameter Set");
  if (block == std::string::npos) return std::nan("");
  const size_t line = report.find("Objective Function", block);
  if (line == std::string::npos) return std::nan("");
  return std::stod(report.substr(report.find(':', line) + 1));
}

// Tasks each worker reports in "slave %d handled %d tasks" (index = worker).
std::vector<int> TasksHandled(const std::string& out, int np) {
  std::vector<int> tasks(static_cast<size_t>(np), -1);
  for (const std::string& l : Lines(out)) {
    int worker = 0;
    int n = 0;
    if (std::sscanf(l.c_str(), "slave %d handled %d tasks", &worker, &n) == 2 && worker > 0 &&
        worker < np) {
      tasks[worker] = n;
    }
  }
  return tasks;
}

class ParallelDDSE2E : public RunFixture {
 protected:
  void Fresh() const {
    fs::remove_all(dir);
    fs::create_directories(dir);
    vortest::WriteDdsModel(*this);
  }

  static std::string Input(const std::string& section, const std::string& extra = "",
                           bool integers = false) {
    return "ProgramType paralleldds\nObjectiveFunction user\nModelExecutable ./ddsmodel\n"
           "RandomSeed 4321\nModelSubdir run\n" +
           extra + "\n" + vortest::kAbcFilePairs + vortest::AbcParams(3, integers) + section;
  }

  // Objectives the workers evaluated, over every worker's record.
  std::vector<double> WorkerObjectives(int np) const {
    std::vector<double> all;
    for (int p = 1; p < np; p++) {
      std::vector<double> v = RecordObjectives(Read("VorModel" + std::to_string(p) + ".txt"));
      all.insert(all.end(), v.begin(), v.end());
    }
    return all;
  }
};

TEST_F(ParallelDDSE2E, FarmSpendsTheBudgetAndReachesTheOptimumInEitherReceiveOrder) {
  if (!vortest::MpiAvailable()) GTEST_SKIP() << "parallel deliverable not built";
  struct Case {
    int np;
    bool inTurn;
  };
  const Case cases[] = {{2, false}, {3, true}, {4, false}, {4, true}};
  const int budget = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE("processes " + std::to_string(c.np) + (c.inTurn ? ", in turn" : ", any order"));
    Fresh();
    Write("vorIn.txt", Input("BeginParallelDDSAlg\nMaxIterations 200\nEndParallelDDSAlg\n",
                             c.inTurn ? "SynchReceives yes" : ""));
    auto r = RunMpi(c.np, 120);
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    // Every evaluation of the budget is made by a worker; the master runs
    // the model once, on the best set.
    const std::vector<double> evaluated = WorkerObjectives(c.np);
    EXPECT_EQ(evaluated.size(), static_cast<size_t>(budget));
    EXPECT_EQ(RecordObjectives(Read("VorModel0.txt")).size(), 1u);
    const std::vector<int> tasks = TasksHandled(r.out, c.np);
    int total = 0;
    for (int p = 1; p < c.np; p++) {
      EXPECT_GE(tasks[p], 0) << "worker " << p << " did not report\n" << r.out;
      total += tasks[p];
      if (c.inTurn) {
        // Results taken in turn hand the tasks out in turn.
        const int w = c.np - 1;
        EXPECT_EQ(tasks[p], budget / w + ((p <= budget % w) ? 1 : 0)) << "worker " << p;
      }
    }
    EXPECT_EQ(total, budget);
    EXPECT_EQ(vortest::Count(r.out, "termination signal received by process"), c.np - 1);

    const std::string report = Read("VorOutput0.txt");
    const double best = OptimalObjective(report);
    EXPECT_LT(best, 1.0) << report;
    EXPECT_DOUBLE_EQ(best, *std::min_element(evaluated.begin(), evaluated.end()));
    EXPECT_NE(report.find("Number of Processors    : " + std::to_string(c.np) + "\n"),
              std::string::npos)
        << report;

    // Probability trace: from the first search candidate (after five initial
    // ones or one per worker) to the last of the budget.
    const int initial = std::max(5, c.np - 1);
    const std::vector<std::string> trace = Lines(Read("VorDDSPn.txt"));
    ASSERT_EQ(trace.size(), 1u + static_cast<size_t>(budget - initial));
    EXPECT_EQ(trace[0], "EVAL  Pn");
    char last[32];
    std::snprintf(last, sizeof(last), "%04d  0.000000E+00", budget);
    EXPECT_EQ(trace.back(), last);
    const std::vector<std::string> status = Lines(Read("dds_status.out"));
    ASSERT_GE(status.size(), 2u);
    EXPECT_EQ(status[0], "STEP\tOBJ._FUNCTION\taval        \tbval        \tcval        ");
  }
}

TEST_F(ParallelDDSE2E, InTurnRunsRepeatExactly) {
  VOR_REQUIRE_MPI();
  std::string first;
  for (int run = 0; run < 2; run++) {
    Fresh();
    Write("vorIn.txt",
          Input("BeginParallelDDSAlg\nMaxIterations 60\nEndParallelDDSAlg\n", "SynchReceives yes"));
    auto r = RunMpi(3, 120);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    if (run == 0) {
      first = Read("dds_status.out");
    } else {
      EXPECT_EQ(Read("dds_status.out"), first);
    }
  }
}

TEST_F(ParallelDDSE2E, BestSetIsTheOneTheWorkerEvaluated) {
  VOR_REQUIRE_MPI();
  // Integer parameters are rounded when written: the master must keep the
  // rounded values the model saw, not the real-valued proposal.
  Fresh();
  Write("vorIn.txt", Input("BeginParallelDDSAlg\nMaxIterations 80\nEndParallelDDSAlg\n",
                           "SynchReceives yes", true));
  auto r = RunMpi(3, 120);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> status = Lines(Read("dds_status.out"));
  ASSERT_GE(status.size(), 2u);
  for (size_t i = 1; i < status.size(); i++) {
    std::istringstream words(status[i]);
    int step = 0;
    double objective = 0.0;
    words >> step >> objective;
    double v = 0.0;
    int n = 0;
    while (words >> v) {
      EXPECT_EQ(v, std::round(v)) << status[i];
      n++;
    }
    EXPECT_EQ(n, 3) << status[i];
  }
}

TEST_F(ParallelDDSE2E, MoreWorkersThanTheBudgetNeeds) {
  VOR_REQUIRE_MPI();
  Fresh();
  Write("vorIn.txt", Input("BeginParaDDS\nMaxIterations 2\nEndParaDDS\n"));
  auto r = RunMpi(4, 120);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<int> tasks = TasksHandled(r.out, 4);
  int total = 0;
  int idle = 0;
  for (int p = 1; p < 4; p++) {
    total += tasks[p];
    idle += (tasks[p] == 0) ? 1 : 0;
  }
  EXPECT_EQ(total, 2);
  EXPECT_EQ(idle, 1);
  EXPECT_EQ(vortest::Count(r.out, "termination signal received by process"), 3);
  EXPECT_EQ(WorkerObjectives(4).size(), 2u);
  EXPECT_NE(Read("VorOutput0.txt").find("Optimal Parameter Set"), std::string::npos);
}

TEST_F(ParallelDDSE2E, AJobWithoutAWorkerIsRefused) {
  struct Case {
    const char* program;
    const char* section;
    bool serial;
  };
  const Case cases[] = {
      {"paralleldds", "", true},
      {"paralleldds", "", false},
      {"ddsau", "Begin_DDSAU_Alg\nParallelSearches yes\nEnd_DDSAU_Alg\n", false},
  };
  for (const Case& c : cases) {
    if (!c.serial && !vortest::MpiAvailable()) continue;
    SCOPED_TRACE(std::string(c.program) + (c.serial ? " serial" : " on one process"));
    Fresh();
    std::string input = Input(c.section);
    input.replace(input.find("paralleldds"), 11, c.program);
    input.replace(input.find("ModelSubdir run\n"), 16, "");
    Write("vorIn.txt", input);
    auto r = c.serial ? RunSerial(60) : RunMpi(1, 60);
    ASSERT_NE(r.status, 124) << "timed out";
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(Read("VorErrors0.txt").find("needs at least two processes"), std::string::npos)
        << Read("VorErrors0.txt");
    EXPECT_TRUE(RecordObjectives(Read("VorModel0.txt")).empty());
  }
}

class ParallelDDSDecayE2E : public RunFixture {
 protected:
  void Fresh() const {
    fs::remove_all(dir);
    fs::create_directories(dir);
    vortest::WriteDecayModel(*this);
  }

  // Observations of A = 5, k = 0.4.
  void WriteInput(const std::string& extra) const {
    Write("vorIn.txt",
          "ProgramType paralleldds\nObjectiveFunction wsse\nModelExecutable ./expdecay\n"
          "ModelSubdir mod\nRandomSeed 777\n" +
              extra + "\n" + vortest::kDecayFilePairs + vortest::kDecayParams +
              vortest::DecayObservations() +
              "BeginParallelDDSAlg\nMaxIterations 300\nEndParallelDDSAlg\n");
  }
};

TEST_F(ParallelDDSDecayE2E, LeastSquaresRunAppendsTheStatisticsOfTheBestSet) {
  VOR_REQUIRE_MPI();
  Fresh();
  WriteInput("");
  auto r = RunMpi(3, 120);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  EXPECT_LT(OptimalObjective(report), 0.5) << report;
  EXPECT_NE(report.find("Statistical Output"), std::string::npos) << report;
  EXPECT_NE(report.find("Parallel Dynamically-Dimensioned Search Algorithm (PDDS)"),
            std::string::npos);
  // Only the master reports the statistics.
  EXPECT_EQ(Read("VorOutput1.txt").find("Statistical Output"), std::string::npos);
}

TEST_F(ParallelDDSDecayE2E, StopEndsTheFarmInOrderWithTheBestSetSoFar) {
  VOR_REQUIRE_MPI();
  struct Case {
    int np;
    bool inTurn;
  };
  const Case cases[] = {{2, false}, {3, true}, {3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("processes " + std::to_string(c.np) + (c.inTurn ? ", in turn" : ""));
    Fresh();
    WriteInput(c.inTurn ? "SynchReceives yes" : "");
    // Worker 1's seventh run makes the stop file, whatever the others do.
    Write("stop_after_mod1.txt", "7\n");
    auto r = RunMpi(c.np, 120);
    ASSERT_NE(r.status, 124) << "timed out";
    const std::string errors = Read("VorErrors0.txt");
    EXPECT_EQ(r.status, 0) << r.out << r.err << errors;
    EXPECT_NE(errors.find("stop file detected"), std::string::npos) << errors;

    // A stopped evaluation is not recorded; worker 1 ran exactly seven.
    std::vector<double> evaluated;
    for (int p = 1; p < c.np; p++) {
      std::vector<double> v = RecordObjectives(Read("VorModel" + std::to_string(p) + ".txt"));
      if (p == 1) {
        EXPECT_EQ(v.size(), 7u);
      }
      evaluated.insert(evaluated.end(), v.begin(), v.end());
    }
    ASSERT_FALSE(evaluated.empty());
    EXPECT_LT(evaluated.size(), 300u);
    const std::string report = Read("VorOutput0.txt");
    EXPECT_DOUBLE_EQ(OptimalObjective(report),
                     *std::min_element(evaluated.begin(), evaluated.end()))
        << report;
    EXPECT_NE(report.find("Algorithm Metrics"), std::string::npos) << report;
    EXPECT_EQ(vortest::Count(r.out, "termination signal received by process"), c.np - 1);
    EXPECT_NE(errors.find("Regression statistics skipped: the run was stopped by the user"),
              std::string::npos)
        << errors;
  }
}

}  // namespace
