// A user stop that comes while a Jacobian is being built, in the
// calibration, the statistics program and the Jacobian program, serially and
// on several processes: the stopped runs never pass for results, and the run
// ends as a stop does (status 0, the best point so far, no error of its own).
// The fixture model makes the stop file on a given run of process 0's folder,
// so the point of the stop does not depend on the other processes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "FixtureModels.h"
#include "RunFixture.h"

namespace {

using vortest::RunFixture;
namespace fs = std::filesystem;

class StoppedRunE2E : public RunFixture {
 protected:
  // An empty folder with the model and its template, for each case.
  void Fresh() const {
    fs::remove_all(dir);
    fs::create_directories(dir);
    vortest::WriteDecayModel(*this);
  }

  // Observations of A = 5, k = 0.4; the start point lies far from them.
  // np is 0 for the serial deliverable. The stop file appears on the
  // stopAfter-th run of process 0.
  void WriteInput(const std::string& program, int np, int stopAfter) const {
    Write("vorIn.txt",
          "ProgramType " + program + "\nObjectiveFunction wsse\nModelExecutable ./expdecay\n" +
              std::string(np > 0 ? "ModelSubdir mod\n" : "") + vortest::kDecayFilePairs +
              vortest::kDecayParams + vortest::DecayObservations() +
              "BeginMathAndStats\nStdDev\nCooksD\nEndMathAndStats\n"
              "BeginInitParams\n2 1\nEndInitParams\n");
    Write(np > 0 ? "stop_after_mod0.txt" : "stop_after.txt", std::to_string(stopAfter) + "\n");
  }

  vortest::RunResult Run(int np) const { return (np > 0) ? RunMpi(np, 120) : RunSerial(120); }
};

// Value of "Objective Function : value" in the optimal-set block; NaN if absent.
double OptimalObjective(const std::string& report) {
  const size_t block = report.find("Optimal Parameter Set");
  if (block == std::string::npos) return std::nan("");
  const size_t line = report.find("Objective Function", block);
  if (line == std::string::npos) return std::nan("");
  return std::stod(report.substr(report.find(':', line) + 1));
}

// Objective of record 0 (the start point) of the run record; NaN if absent.
double StartObjective(const std::string& report) {
  const size_t p = report.find("\n0     ", report.find("Vorlane Run Record"));
  if (p == std::string::npos) return std::nan("");
  return std::stod(report.substr(p + 7));
}

// The smallest objective in the evaluation records of processes 0 .. np-1
// (a stopped evaluation is not recorded).
double SmallestRecorded(const RunFixture& run, int np) {
  double best = HUGE_VAL;
  for (int p = 0; p < (np > 0 ? np : 1); p++) {
    std::istringstream lines(run.Read("VorModel" + std::to_string(p) + ".txt"));
    std::string line;
    std::getline(lines, line);  // header
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      int number = 0;
      double objective = HUGE_VAL;
      if (words >> number >> objective) best = std::min(best, objective);
    }
  }
  return best;
}

TEST_F(StoppedRunE2E, StopInsideTheCalibrationJacobianReportsTheBestPointSoFar) {
  struct Case {
    int np;
    int stopAfter;
  };
  // Process 0's second run is the first column of the first Jacobian (the
  // first is the start point). Serially, runs 9 and 10 are the second
  // Jacobian, and run 9 is better than any point before it.
  const Case cases[] = {{0, 2}, {0, 9}, {2, 2}, {2, 7}, {3, 2}};
  for (const Case& c : cases) {
    const int np = c.np;
    if ((np > 0) && !vortest::MpiAvailable()) continue;
    SCOPED_TRACE("processes: " + std::to_string(np) + ", stop at " + std::to_string(c.stopAfter));
    Fresh();
    WriteInput("levenberg-marquardt", np, c.stopAfter);
    auto r = Run(np);
    ASSERT_NE(r.status, 124) << "timed out";
    const std::string errors = Read("VorErrors0.txt");
    EXPECT_EQ(r.status, 0) << r.out << r.err << errors;
    EXPECT_EQ(errors.find("completely insensitive"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("insensitive parameters"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Regression statistics skipped: the run was stopped by the user"),
              std::string::npos)
        << errors;

    const std::string report = Read("VorOutput0.txt");
    const double start = StartObjective(report);
    const double best = OptimalObjective(report);
    ASSERT_TRUE(std::isfinite(start)) << report;
    EXPECT_LE(best, start) << report;
    // Runs made before the stop, the Jacobian's included, compete for it.
    EXPECT_NEAR(best, SmallestRecorded(*this, np), 1e-6 * best) << report;
    EXPECT_EQ(report.find("1.797693E+308"), std::string::npos) << report;
    EXPECT_EQ(report.find("Statistical Output"), std::string::npos) << report;
    EXPECT_NE(report.find("Algorithm Metrics"), std::string::npos) << report;
    for (int p = 1; p < np; p++) {
      EXPECT_NE(Read("VorOutput" + std::to_string(p) + ".txt").find("Optimal Parameter Set"),
                std::string::npos)
          << "process " << p;
    }
  }
}

TEST_F(StoppedRunE2E, StatisticsAndJacobianProgramsSkipTheirResultsAfterAStop) {
  struct Case {
    const char* program;
    int np;
    int stopAfter;  // process 0's run that makes the stop file
  };
  // Run 1 is the centre; with 2 and 3 processes process 0 builds column 0.
  const Case cases[] = {{"regressionstatistics", 0, 1},
                        {"regressionstatistics", 0, 2},
                        {"regressionstatistics", 2, 2},
                        {"jacobian", 0, 1},
                        {"jacobian", 0, 2},
                        {"jacobian", 3, 2}};
  for (const Case& c : cases) {
    if ((c.np > 0) && !vortest::MpiAvailable()) continue;
    SCOPED_TRACE(std::string(c.program) + " on " + std::to_string(c.np) + " processes, stop at " +
                 std::to_string(c.stopAfter));
    Fresh();
    WriteInput(c.program, c.np, c.stopAfter);
    // The file of an earlier run must not stand in for the skipped one.
    Write("VorJacobian.txt", "1 2\n3 4\n");
    auto r = Run(c.np);
    const std::string errors = Read("VorErrors0.txt");
    EXPECT_EQ(r.status, 0) << r.out << r.err << errors;
    EXPECT_EQ(errors.find("completely insensitive"), std::string::npos) << errors;
    if (std::string(c.program) == "jacobian") {
      EXPECT_NE(errors.find("Jacobian skipped: the run was stopped by the user, VorJacobian.txt "
                            "is not written"),
                std::string::npos)
          << errors;
      EXPECT_FALSE(Exists("VorJacobian.txt"));
    } else {
      EXPECT_NE(errors.find("Regression statistics skipped: the run was stopped by the user"),
                std::string::npos)
          << errors;
      EXPECT_EQ(Read("VorOutput0.txt").find("Statistical Output"), std::string::npos)
          << Read("VorOutput0.txt");
      EXPECT_EQ(r.out.find("Statistical Output"), std::string::npos) << r.out;
    }
  }
}

}  // namespace
