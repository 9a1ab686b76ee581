// Whole runs of the three annealing programs: the optimum of the fixture
// models within the budget, serially and (for the continuous and
// Vanderbilt-Louie programs) on three processes; the metrics and their
// counts; settings that are refused or replaced; and a user stop.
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

// Value of the metrics line "label : value"; NaN if absent.
double Metric(const std::string& report, const std::string& label) {
  const size_t p = report.find("\n" + label);
  if (p == std::string::npos) return std::nan("");
  return std::stod(report.substr(report.find(':', p) + 1));
}

// Value of "name : value" in the optimal-set block; NaN if absent.
double Optimal(const std::string& report, const std::string& name) {
  const size_t block = report.find("Optimal Parameter Set");
  if (block == std::string::npos) return std::nan("");
  const size_t line = report.find("\n" + name, block);
  if (line == std::string::npos) return std::nan("");
  return std::stod(report.substr(report.find(':', line) + 1));
}

class AnnealingE2E : public RunFixture {
 protected:
  void Fresh() const {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }

  // The "ddsmodel" objective sum_i (x_i - (i + 1))^2 over three parameters
  // in [-5, 5]: its optimum is (1, 2, 3) with the objective 0.
  void WriteBowl(const std::string& program, const std::string& section, bool integers,
                 const std::string& extra = "") const {
    vortest::WriteDdsModel(*this);
    Write("vorIn.txt", "ProgramType " + program +
                           "\nObjectiveFunction user\nModelExecutable ./ddsmodel\n"
                           "RandomSeed 2468\n" +
                           extra + vortest::kAbcFilePairs + vortest::AbcParams(3, integers) +
                           section);
  }

  // Least squares on "expdecay": observations of A = 5, k = 0.4.
  void WriteDecay(const std::string& program, const std::string& section,
                  const std::string& extra = "") const {
    vortest::WriteDecayModel(*this);
    Write("vorIn.txt", "ProgramType " + program +
                           "\nObjectiveFunction wsse\nModelExecutable ./expdecay\n"
                           "RandomSeed 1357\n" +
                           extra + vortest::kDecayFilePairs + vortest::kDecayParams +
                           vortest::DecayObservations() + section);
  }
};

std::string Section(int trials, int outer, int inner, const std::string& more = "") {
  return "BeginSimulatedAlg\nNumInitialTrials " + std::to_string(trials) + "\nOuterIterations " +
         std::to_string(outer) + "\nInnerIterations " + std::to_string(inner) + "\n" + more +
         "EndSimulatedAlg\n";
}

TEST_F(AnnealingE2E, SerialProgramsReachTheOptimumAndCountTheirEvaluations) {
  struct Case {
    const char* program;
    const char* method;
    bool integers;
    const char* title;
    double tolerance;
  };
  const Case cases[] = {
      {"simulatedannealing", "gauss", false, "Simulated Annealing for Continuous Parameters", 0.05},
      {"simulatedannealing", "Uniform", false, "Simulated Annealing for Continuous Parameters",
       0.05},
      {"vanderbiltsimulatedannealing", "gauss", false,
       "Simulated Annealing (Vanderbilt-Louie Implementation)", 0.05},
      {"vanderbiltsimulatedannealing", "Vanderbilt", false,
       "Simulated Annealing (Vanderbilt-Louie Implementation)", 0.05},
      {"discretesimulatedannealing", "", true, "Simulated Annealing for Discrete Parameters", 0.0},
  };
  const int N = 20, outer = 25, inner = 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.method);
    Fresh();
    // A negative convergence value keeps every level.
    WriteBowl(c.program,
              Section(N, outer, inner,
                      std::string("ConvergenceVal -1\n") +
                          (*c.method ? std::string("TransitionMethod ") + c.method + "\n" : "")),
              c.integers);
    auto r = RunSerial(120);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string report = Read("VorOutput0.txt");
    EXPECT_NE(report.find(std::string("Algorithm               : ") + c.title + "\n"),
              std::string::npos);
    EXPECT_LE(Optimal(report, "Objective Function"), c.tolerance) << report;
    EXPECT_NEAR(Optimal(report, "aval"), 1.0, 0.2);
    EXPECT_NEAR(Optimal(report, "cval"), 3.0, 0.2);
    // The melt: the start point, N trials and the restored best point; each
    // level its moves and the restored best point.
    EXPECT_EQ(Metric(report, "Melting Evals           "), N + 2);
    EXPECT_EQ(Metric(report, "Transition Evals        "), outer * inner);
    EXPECT_EQ(Metric(report, "Equilibration Evals     "), outer);
    EXPECT_EQ(Metric(report, "Actual Outer Iterations "), outer);
    EXPECT_EQ(Metric(report, "Total Evals             "), N + 2 + outer * (inner + 1));
    EXPECT_EQ(Metric(report, "Uphill Transitions      ") +
                  Metric(report, "Downhill Transitions    ") +
                  Metric(report, "Rejected Transitions    "),
              outer * inner);
    EXPECT_NE(report.find("Algorithm failed to converge on a solution, more outer iterations may "
                          "be needed\n"),
              std::string::npos);
    if (std::string(c.program) == "vanderbiltsimulatedannealing") {
      EXPECT_NE(
          report.find(std::string("Transition Method       : ") +
                      (std::string(c.method) == "gauss" ? "Gaussian" : "Vanderbilt-Louie") + "\n"),
          std::string::npos);
      EXPECT_NE(report.find("Expected Final Pr[Acc]  : 50.00%\n"), std::string::npos);
    }
  }
}

TEST_F(AnnealingE2E, ParallelLeastSquaresReachTheOptimumOnThreeProcesses) {
  VOR_REQUIRE_MPI();
  struct Case {
    const char* program;
    const char* more;
    bool synch;
    double tolerance;  // on the objective
  };
  // With the fixed receive order the run does not depend on which worker
  // answers first; from any source only the counts are fixed.
  const Case cases[] = {
      {"simulatedannealing", "FinalTemperature computed\n", true, 0.05},
      {"simulatedannealing", "TransitionMethod uniform\nFinalTemperature computed\n", true, 0.05},
      {"vanderbiltsimulatedannealing", "TransitionMethod vanderbilt\nFinalTemperature 0.001\n",
       true, 0.05},
      {"simulatedannealing", "FinalTemperature computed\n", false, 1.0},
  };
  const int N = 20, outer = 30, inner = 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.more + (c.synch ? "synch" : "any source"));
    Fresh();
    WriteDecay(c.program, Section(N, outer, inner, std::string("ConvergenceVal -1\n") + c.more),
               std::string("ModelSubdir mod\n") + (c.synch ? "SynchReceives yes\n" : ""));
    auto r = RunMpi(3, 180);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string report = Read("VorOutput0.txt");
    // The start point's objective is about 19.
    EXPECT_LT(Optimal(report, "Objective Function"), c.tolerance) << report;
    if (c.synch) {
      EXPECT_NEAR(Optimal(report, "aaa"), 5.0, 0.1);
      EXPECT_NEAR(Optimal(report, "kkk"), 0.4, 0.02);
    }
    // The results received, not the start phase; the master evaluates
    // only the start point and the counters of every process are summed.
    EXPECT_EQ(Metric(report, "Melting Evals           "), N);
    EXPECT_EQ(Metric(report, "Transition Evals        "), outer * inner);
    EXPECT_EQ(Metric(report, "Equilibration Evals     "), outer);
    EXPECT_EQ(Metric(report, "Total Evals             "), 3 + N + outer * inner);
    // The least-squares objective is followed by the statistics.
    EXPECT_NE(report.find("\nStatistical Output\n"), std::string::npos);
    // A worker keeps a report of its own, without the master's statistics.
    EXPECT_TRUE(fs::exists(dir / "VorOutput1.txt"));
    EXPECT_EQ(Read("VorOutput1.txt").find("Statistical Output"), std::string::npos);
  }
}

TEST_F(AnnealingE2E, MoreWorkersThanMeltTrialsOrMovesPerLevel) {
  VOR_REQUIRE_MPI();
  // Four processes: three workers, two melt trials (the third worker is
  // stopped at once) and two moves a level (every worker still gets one).
  for (const char* synch : {"", "SynchReceives yes\n"}) {
    for (const char* program : {"simulatedannealing", "vanderbiltsimulatedannealing"}) {
      SCOPED_TRACE(std::string(program) + " " + synch);
      Fresh();
      WriteDecay(program, Section(2, 3, 2, "ConvergenceVal -1\n"),
                 std::string("ModelSubdir mod\n") + synch);
      auto r = RunMpi(4, 120);
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      const std::string report = Read("VorOutput0.txt");
      EXPECT_EQ(Metric(report, "Melting Evals           "), 2);
      EXPECT_EQ(Metric(report, "Transition Evals        "), 3 * 3);
      EXPECT_EQ(Metric(report, "Total Evals             "), 4 + 2 + 3 * 3);
      EXPECT_EQ(Metric(report, "Actual Outer Iterations "), 3);
    }
  }
}

TEST_F(AnnealingE2E, SettingsThatAreRefusedOrReplaced) {
  struct Case {
    const char* program;
    std::string section;
    const char* error;  // expected in the error report ("" none)
    const char* line;   // expected in the main report
  };
  const Case cases[] = {
      {"simulatedannealing", Section(0, 2, 0), "NumInitialTrials (0) must be at least 1; using 100",
       "Melting Evals           : 102\n"},
      {"vanderbiltsimulatedannealing", Section(5, 2, -3),
       "InnerIterations (-3) must be at least 1; using 10", "Inner Iterations        : 10\n"},
      {"simulatedannealing", Section(10, 2, 3, "FinalTemperature 0\n"),
       "Invalid temperature reduction rate; using internally calculated value",
       "Max Outer Iterations    : 2\n"},
      {"discretesimulatedannealing", Section(10, 2, 3, "TemperatureScaleFactor 1\n"),
       "Invalid temperature reduction rate; using internally calculated value",
       "Max Outer Iterations    : 2\n"},
      {"simulatedannealing", "", "Using default algorithm setup.",
       "Max Outer Iterations    : 20\n"},
      // No level: the record holds line 0 alone.
      {"vanderbiltsimulatedannealing", Section(5, 0, 3), "", "Actual Outer Iterations : 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.section);
    Fresh();
    WriteBowl(c.program, c.section, std::string(c.program) == "discretesimulatedannealing");
    auto r = RunSerial(120);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string report = Read("VorOutput0.txt");
    EXPECT_NE(report.find(c.line), std::string::npos) << report;
    EXPECT_NE(report.find("Optimal Parameter Set"), std::string::npos);
    if (*c.error) {
      EXPECT_NE(Read("VorErrors0.txt").find(c.error), std::string::npos);
    }
  }
  // Only the start line in the record of the run without levels.
  const std::string report = Read("VorOutput0.txt");
  EXPECT_NE(report.find("\n0     "), std::string::npos);
  EXPECT_EQ(report.find("\n1     "), std::string::npos);
}

// Record lines of "VorModel0.txt": run number and objective.
std::vector<std::pair<int, double>> Records(const std::string& text) {
  std::vector<std::pair<int, double>> records;
  for (const std::string& l : Lines(text)) {
    if (l.empty() || l[0] < '0' || l[0] > '9') continue;
    std::istringstream in(l);
    int run = 0;
    double obj = 0.0;
    in >> run >> obj;
    records.emplace_back(run, obj);
  }
  return records;
}

TEST_F(AnnealingE2E, AMeltThatAlwaysOverflowsEndsWithWarnings) {
  // Every run returns 1e308, whose square overflows: the melt may not draw
  // again forever, and the degenerate melt still gives a usable temperature.
  for (int np : {0, 3}) {
    if (np > 0 && !vortest::MpiAvailable()) continue;
    SCOPED_TRACE(np);
    Fresh();
    WriteScript("huge.sh", "cat params.in > /dev/null\necho 'VOR_ObjFuncVal 1e308'\n");
    Write("params.tpl", "a aval\n");
    Write("vorIn.txt", std::string("ProgramType simulatedannealing\nObjectiveFunction user\n"
                                   "ModelExecutable ./huge.sh\nRandomSeed 11\n") +
                           (np > 0 ? "ModelSubdir mod\n" : "") +
                           "BeginFilePairs\nparams.tpl ; params.in\nEndFilePairs\n"
                           "BeginParams\naval 0 -5 5 none none none\nEndParams\n" +
                           Section(5, 2, 3));
    auto r = (np > 0) ? RunMpi(np, 120) : RunSerial(120);
    ASSERT_NE(r.status, 124) << "timed out";
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string errors = Read("VorErrors0.txt");
    EXPECT_NE(errors.find("Too many overflowing melt results; no further redraws"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("using 1"), std::string::npos) << errors;
    const std::string report = Read("VorOutput0.txt");
    EXPECT_NE(report.find("Initial Temperature     : 1.000000E+00\n"), std::string::npos);
    // A level of equal objectives has converged.
    EXPECT_EQ(Metric(report, "Actual Outer Iterations "), 1);
    EXPECT_NE(report.find("Algorithm successfully converged on a solution\n"), std::string::npos);
  }
}

TEST_F(AnnealingE2E, WarmStartResumesFromTheBestRecordedSet) {
  for (const char* program :
       {"simulatedannealing", "vanderbiltsimulatedannealing", "discretesimulatedannealing"}) {
    SCOPED_TRACE(program);
    const bool integers = std::string(program) == "discretesimulatedannealing";
    Fresh();
    WriteBowl(program, Section(5, 2, 5), integers);
    auto first = RunSerial(120);
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    const auto before = Records(Read("VorModel0.txt"));
    ASSERT_FALSE(before.empty());
    double best = 1e300;
    for (const auto& r : before) best = std::min(best, r.second);

    WriteBowl(program, Section(1, 0, 1), integers, "VorlaneWarmStart yes\n");
    auto second = RunSerial(120);
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    const auto after = Records(Read("VorModel0.txt"));
    // The start point, one trial and the restored best point, numbered on.
    ASSERT_EQ(after.size(), before.size() + 3);
    EXPECT_EQ(after[before.size()].first, before.back().first + 1);
    EXPECT_DOUBLE_EQ(after[before.size()].second, best);
    EXPECT_LE(Optimal(Read("VorOutput0.txt"), "Objective Function"), best);
  }
}

TEST_F(AnnealingE2E, UserStopEndsTheRunWithTheBestPointSoFar) {
  struct Case {
    const char* program;
    int np;         // 0: the serial deliverable
    int stopAfter;  // run of process 0's folder (serial) or of worker 1's
    int levels;     // levels completed before the stop
  };
  // Serially the start point, 20 trials and the restored point are runs 1 to
  // 22 and level 1 runs 23 to 33. On three processes with a fixed receive
  // order, worker 1 makes 1 start run, 10 melt trials and 5 moves a level.
  const Case cases[] = {
      {"simulatedannealing", 0, 5, 0},  // inside the melt
      {"simulatedannealing", 0, 30, 1},
      {"vanderbiltsimulatedannealing", 0, 30, 1},
      {"discretesimulatedannealing", 0, 30, 1},
      {"simulatedannealing", 3, 14, 1},
      {"vanderbiltsimulatedannealing", 3, 14, 1},
      {"simulatedannealing", 3, 6, 0},  // inside the parallel melt
  };
  for (const Case& c : cases) {
    if (c.np > 0 && !vortest::MpiAvailable()) continue;
    SCOPED_TRACE(std::string(c.program) + " np " + std::to_string(c.np) + " stop " +
                 std::to_string(c.stopAfter));
    Fresh();
    WriteDecay(c.program, Section(20, 10, 10),
               c.np > 0 ? "ModelSubdir mod\nSynchReceives yes\n" : "");
    Write(c.np > 0 ? "stop_after_mod1.txt" : "stop_after.txt", std::to_string(c.stopAfter) + "\n");
    auto r = (c.np > 0) ? RunMpi(c.np, 120) : RunSerial(120);
    ASSERT_NE(r.status, 124) << "timed out";
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string report = Read("VorOutput0.txt");
    EXPECT_EQ(Metric(report, "Actual Outer Iterations "), c.levels) << report;
    const double best = Optimal(report, "Objective Function");
    // The best point of the evaluations made, never the stand-in objective
    // of a stopped run.
    EXPECT_LT(best, 1e3) << report;
    EXPECT_TRUE(std::isfinite(Optimal(report, "aaa")));
  }
}

TEST_F(AnnealingE2E, ALevelThatStaysAtItsBestOfZeroHasConverged) {
  // A median equal to a best value of 0 measured 0 / 0: the record and the
  // metrics showed NAN and no run could converge. A model that returns 0
  // every time converges at its first level; the discrete bowl reaches its
  // optimum of 0 and then stays there, its rejected moves keeping 0.
  struct Case {
    const char* program;
    int np;         // 0: the serial deliverable
    bool zero;      // the model that returns 0, else the discrete bowl
    int maxLevels;  // levels the run may take
  };
  const Case cases[] = {
      {"simulatedannealing", 0, true, 1},           {"vanderbiltsimulatedannealing", 0, true, 1},
      {"discretesimulatedannealing", 0, true, 1},   {"simulatedannealing", 3, true, 1},
      {"vanderbiltsimulatedannealing", 3, true, 1}, {"discretesimulatedannealing", 0, false, 39},
  };
  for (const Case& c : cases) {
    if (c.np > 0 && !vortest::MpiAvailable()) continue;
    SCOPED_TRACE(std::string(c.program) + " np " + std::to_string(c.np) + (c.zero ? " zero" : ""));
    Fresh();
    if (c.zero) {
      WriteScript("zero.sh", "cat params.in > /dev/null\necho 'VOR_ObjFuncVal 0'\n");
      Write("params.tpl", "a aval\n");
      const bool integers = std::string(c.program) == "discretesimulatedannealing";
      Write("vorIn.txt",
            std::string("ProgramType ") + c.program +
                "\nObjectiveFunction user\nModelExecutable ./zero.sh\nRandomSeed 11\n" +
                (c.np > 0 ? "ModelSubdir mod\n" : "") +
                "BeginFilePairs\nparams.tpl ; params.in\nEndFilePairs\n" +
                (integers ? "BeginIntegerParams\naval 0 -5 5\nEndIntegerParams\n"
                          : "BeginParams\naval 0 -5 5 none none none\nEndParams\n") +
                Section(5, 10, 4));
    } else {
      WriteBowl(c.program, Section(20, 40, 16, "TemperatureScaleFactor 0.3\n"), true);
    }
    auto r = (c.np > 0) ? RunMpi(c.np, 120) : RunSerial(120);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string report = Read("VorOutput0.txt");
    EXPECT_EQ(report.find("NAN"), std::string::npos) << report;
    EXPECT_EQ(report.find("nan"), std::string::npos);
    EXPECT_NE(report.find("Actual Convergence Val  : 0.000000E+00\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Algorithm successfully converged on a solution\n"), std::string::npos);
    EXPECT_LE(Metric(report, "Actual Outer Iterations "), c.maxLevels);
    EXPECT_EQ(Optimal(report, "Objective Function"), 0.0);
  }
}

TEST_F(AnnealingE2E, InvalidSettingsAreRefusedOrWarnedOfByName) {
  struct Case {
    const char* program;
    const char* lines;
    int status;
    const char* error;
  };
  const Case cases[] = {
      // Read as an int, the count once wrapped to 1,215,752,191 trials.
      {"simulatedannealing", "NumInitialTrials 99999999999\n", 1,
       "NumInitialTrials: |99999999999| lies outside the range of an integer"},
      {"simulatedannealing", "TemperatureScaleFactor -5\n", 1,
       "TemperatureScaleFactor: |-5| must lie above 0 and at most 1"},
      {"discretesimulatedannealing", "TemperatureScaleFactor 1.5\n", 1,
       "TemperatureScaleFactor: |1.5| must lie above 0 and at most 1"},
      {"simulatedannealing", "FinalTemperature -5\n", 1,
       "FinalTemperature: |-5| must be at least 0"},
      {"vanderbiltsimulatedannealing", "FinalTemperature abc\n", 1,
       "FinalTemperature: |abc| is not a number"},
      {"discretesimulatedannealing", "OuterIterations -5\n", 1,
       "OuterIterations: |-5| must be at least 0"},
      {"vanderbiltsimulatedannealing", "InnerIterations 1e999\n", 1,
       "InnerIterations: |1e999| is not a finite number"},
      {"simulatedannealing", "ConvergenceVal nan\n", 1,
       "ConvergenceVal: |nan| is not a finite number"},
      {"simulatedannealing", "TransitionMethod sideways\n", 0,
       "TransitionMethod: |sideways| is not one of uniform, gauss"},
      {"discretesimulatedannealing", "OuterIteratons 5\n", 0,
       "Unknown token: OuterIteratons 5 (not a keyword of BeginSimulatedAlg)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.lines);
    Fresh();
    WriteBowl(c.program, Section(5, 2, 3, c.lines),
              std::string(c.program) == "discretesimulatedannealing");
    auto r = RunSerial(120);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE(Read("VorErrors0.txt").find(c.error), std::string::npos) << Read("VorErrors0.txt");
    // A refused value stops the run before the model runs.
    EXPECT_EQ(Exists("VorModel0.txt"), c.status == 0);
  }
  // On two processes every process ends with the refusal in its report.
  if (vortest::MpiAvailable()) {
    Fresh();
    WriteBowl("simulatedannealing", Section(5, 2, 3, "TemperatureScaleFactor -5\n"), false,
              "ModelSubdir mod\n");
    auto r = RunMpi(2, 120);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    for (const char* errors : {"VorErrors0.txt", "VorErrors1.txt"}) {
      EXPECT_NE(Read(errors).find("TemperatureScaleFactor: |-5|"), std::string::npos) << errors;
    }
  }
}

TEST_F(AnnealingE2E, CountsTooLargeForMemoryEndTheRunWithAnError) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
  // A billion melt trials need 16 GB; with 3 GB of address space the arrays
  // cannot be made, which once ended in std::bad_alloc, status 134 and no
  // error report.
  for (const char* program :
       {"simulatedannealing", "vanderbiltsimulatedannealing", "discretesimulatedannealing"}) {
    SCOPED_TRACE(program);
    Fresh();
    WriteBowl(program, Section(1000000000, 2, 3),
              std::string(program) == "discretesimulatedannealing");
    auto r = RunCommand("sh -c " + vortest::Quote("ulimit -v 3000000; exec " +
                                                  vortest::Quote(vortest::SerialExe())),
                        120);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(Read("VorErrors0.txt")
                  .find("NumInitialTrials 1000000000, InnerIterations 3: the melt and level "
                        "values of the annealing cannot be allocated"),
              std::string::npos)
        << Read("VorErrors0.txt");
    EXPECT_FALSE(Exists("VorModel0.txt"));
  }
#endif
}

TEST_F(AnnealingE2E, ManyLevelsOfManyMovesDoNotOverflowTheMoveFraction) {
  // 100,000 levels of 100,000 moves: the product of the two counts once
  // overflowed an int at the first move. A stop after a few runs ends it.
  for (const char* program : {"simulatedannealing", "vanderbiltsimulatedannealing"}) {
    SCOPED_TRACE(program);
    Fresh();
    WriteDecay(program, Section(3, 100000, 100000), "TelescopingStrategy convex-power\n");
    Write("stop_after.txt", "12\n");
    auto r = RunSerial(120);
    ASSERT_NE(r.status, 124) << "timed out";
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string report = Read("VorOutput0.txt");
    EXPECT_NE(report.find("Optimal Parameter Set"), std::string::npos) << report;
    EXPECT_LT(Optimal(report, "Objective Function"), 1e3);
  }
}

}  // namespace
