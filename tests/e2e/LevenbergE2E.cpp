// Levenberg-Marquardt and GML-MS calibrations of the exponential-decay
// fixture model "expdecay" (y_i = A exp(-k t_i)), whose observations are
// generated from A = 5 and k = 0.4: serially and on two processes, with the
// stop file, at an exact fit, and the refusal of other objectives.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "FixtureModels.h"
#include "RunFixture.h"

namespace {

using vortest::Count;
using vortest::Lines;
using vortest::RunFixture;

constexpr double kAmp = vortest::kDecayAmp;
constexpr double kRate = vortest::kDecayRate;

// Value of "name : value" in the "Optimal Parameter Set" block; NaN if absent.
double OptimalValue(const std::string& report, const std::string& name) {
  size_t block = report.find("Optimal Parameter Set");
  if (block == std::string::npos) return std::nan("");
  size_t p = report.find("\n" + name + " ", block);
  if (p == std::string::npos) return std::nan("");
  size_t colon = report.find(':', p);
  return std::stod(report.substr(colon + 1));
}

// Record lines of the run record (those that begin with a digit) between the
// banner at or after `from` and the next empty line.
std::vector<std::string> RunRecord(const std::string& report, size_t from = 0) {
  std::vector<std::string> out;
  size_t p = report.find("Vorlane Run Record", from);
  if (p == std::string::npos) return out;
  std::vector<std::string> lines = Lines(report.substr(p));
  for (size_t i = 2; i < lines.size() && !lines[i].empty(); i++) out.push_back(lines[i]);
  return out;
}

class LevenbergE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    vortest::WriteDecayModel(*this);
  }

  void WriteInput(const std::string& program, const std::string& start, const std::string& section,
                  const std::string& extra = "") const {
    Write("vorIn.txt", "ProgramType " + program +
                           "\nObjectiveFunction wsse\nModelExecutable ./expdecay\n"
                           "RandomSeed 1234\n" +
                           extra + vortest::kDecayFilePairs + "BeginParams\n" + start +
                           "EndParams\n" + vortest::DecayObservations() + section);
  }

  static std::string Start(double amp, double rate) {
    char text[200];
    std::snprintf(text, sizeof(text),
                  "aaa %.6g 0.5 10 none none none\nkkk %.6g 0.05 2 none none none\n", amp, rate);
    return text;
  }

  void ExpectTruthReached(const std::string& report) const {
    EXPECT_NEAR(OptimalValue(report, "aaa"), kAmp, 1e-4) << report;
    EXPECT_NEAR(OptimalValue(report, "kkk"), kRate, 1e-5) << report;
  }
};

const char* kTight = "BeginLevMar\nAlgorithmConvergenceValue 1e-14\nEndLevMar\n";

TEST_F(LevenbergE2E, SerialCalibrationReachesTheGeneratingParameters) {
  WriteInput("levenberg-marquardt", Start(2.0, 1.0), kTight);
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  const std::string report = Read("VorOutput0.txt");
  ExpectTruthReached(report);
  EXPECT_NE(report.find("Levenberg-Marquardt"), std::string::npos);
  EXPECT_NE(report.find("iter  obj. function  aaa           kkk           lambda"),
            std::string::npos);

  // Record 0 is the start point with the initial lambda; the objective falls.
  std::vector<std::string> rec = RunRecord(report);
  ASSERT_GE(rec.size(), 3u) << report;
  EXPECT_EQ(rec[0].substr(0, 6), "0     ");
  EXPECT_NE(rec[0].find("2.000000E+00  1.000000E+00  1.000000E+01"), std::string::npos) << rec[0];
  double first = std::stod(rec[0].substr(6));
  double last = std::stod(rec.back().substr(6));
  EXPECT_LT(last, first * 1e-12);

  EXPECT_NE(report.find("Algorithm         : Levenberg-Marquardt\n"), std::string::npos);
  EXPECT_NE(report.find("Max Iterations    : 30\n"), std::string::npos);
  EXPECT_NE(report.find("Max Lambda Trials : 10\n"), std::string::npos);
  EXPECT_NE(report.find("LRRCV : Lambda Relative Reduction Convergence Value\n"),
            std::string::npos);
  EXPECT_NE(report.find("Statistical Output"), std::string::npos);
  EXPECT_NE(Read("VorStatus0.txt").find("PercentComplete : 100.000000"), std::string::npos);

  // Every evaluation is on record, and the first one is the start point.
  std::vector<std::string> model = Lines(Read("VorModel0.txt"));
  ASSERT_GT(model.size(), 10u);
  EXPECT_NE(model[1].find("2.000000E+00  1.000000E+00"), std::string::npos) << model[1];
  EXPECT_EQ(Read("VorErrors0.txt").find("Using default algorithm setup."), std::string::npos);
}

TEST_F(LevenbergE2E, DefaultsAndSectionKeywords) {
  // No section: the defaults and a warning; the default convergence value
  // still gets close.
  WriteInput("levenberg-marquardt", Start(2.0, 1.0), "");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(Read("VorErrors0.txt").find("Using default algorithm setup."), std::string::npos);
  EXPECT_NEAR(OptimalValue(Read("VorOutput0.txt"), "aaa"), kAmp, 1e-2);

  // Keywords read, an unknown one reported, the multi-start count forced to 1.
  WriteInput("levenberg-marquardt", Start(2.0, 1.0),
             "BeginLevMar\nMaxIterations 2\nMaxLambdas 3\nMoveLimit 0.05\nBogusWord 1\n"
             "NumMultiStarts 4\nEndLevMar\n");
  r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  EXPECT_NE(report.find("Actual Iterations : 2\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Max Lambda Trials : 3\n"), std::string::npos);
  EXPECT_NE(report.find("Move Limit        : 0.050000\n"), std::string::npos);
  EXPECT_EQ(report.find("GML-MS"), std::string::npos);
  EXPECT_EQ(RunRecord(report).size(), 3u);
  // With three lambda trials at most no chain runs: the start point and three
  // trials in each of the two iterations.
  EXPECT_NE(report.find("Total Alg Evals   : 7\n"), std::string::npos) << report;
  EXPECT_NE(Read("VorErrors0.txt").find("Unknown token: BogusWord 1"), std::string::npos);
}

// The step limits act on the point the model is given, not only on the
// counts in the metrics. A straight-line model y = a + b t + c t^2 whose data
// need only a: with a tiny lambda the first trial (run 5, after the start and
// the three Jacobian columns) asks for the full Gauss-Newton step of a.
TEST_F(LevenbergE2E, MoveLimitAndBoundHalvingShapeTheFirstTrial) {
  struct Case {
    const char* what;
    double start;   // a at the start, in [0, 10]
    double target;  // the a that fits the data
    double moveLimit;
    double trial;       // a of the first trial
    const char* count;  // the metrics line of the limit that acted
  };
  const Case cases[] = {
      // Step 8 > 0.1 x range: cut to the move limit of 1.
      {"move limit", 1.0, 9.0, 0.1, 2.0, "Move Limit Viols  : "},
      // Step 12, cut to 10, still past the upper bound: half-way to it.
      {"upper bound", 8.0, 20.0, 1.0, 9.0, "Upper Violations  : "},
      // Step -12, cut to -10, below the lower bound: half-way to it.
      {"lower bound", 2.0, -10.0, 1.0, 1.0, "Lower Violations  : "},
  };
  CopyFixture("analytic");
  Write("model.tpl", "linear aaa bbb ccc\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string obs = "BeginObservations\n";
    for (int i = 1; i <= 4; i++) {
      obs += "y" + std::to_string(i) + " " + std::to_string(c.target) + " 1 model.out ; y" +
             std::to_string(i) + " 0 2 ' ' no A\n";
    }
    obs += "EndObservations\n";
    Write("vorIn.txt",
          "ProgramType levenberg-marquardt\nObjectiveFunction wsse\nModelExecutable ./analytic\n"
          "BeginFilePairs\nmodel.tpl ; model.in\nEndFilePairs\nBeginParams\naaa " +
              std::to_string(c.start) +
              " 0 10 none none none\nbbb 0 -10 10 none none none\n"
              "ccc 0 -10 10 none none none\nEndParams\n" +
              obs + "BeginLevMar\nInitialLambda 1e-10\nMaxIterations 1\nMoveLimit " +
              std::to_string(c.moveLimit) + "\nEndLevMar\n");
    auto r = RunSerial();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> model = Lines(Read("VorModel0.txt"));
    ASSERT_GT(model.size(), 5u) << Read("VorModel0.txt");
    ASSERT_EQ(model[5].substr(0, 2), "5 ") << Read("VorModel0.txt");
    std::istringstream run(model[5]);
    double number = 0.0;
    double objective = 0.0;
    double a = 0.0;
    run >> number >> objective >> a;
    EXPECT_NEAR(a, c.trial, 1e-9) << Read("VorModel0.txt");
    const std::string report = Read("VorOutput0.txt");
    const size_t count = report.find(c.count);
    ASSERT_NE(count, std::string::npos) << report;
    EXPECT_GT(std::stoi(report.substr(count + std::string(c.count).size())), 0) << report;
  }
}

TEST_F(LevenbergE2E, WarmStartResumesFromTheBestRecordedPoint) {
  WriteInput("levenberg-marquardt", Start(2.0, 1.0), "BeginLevMar\nMaxIterations 3\nEndLevMar\n");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const double firstBest = OptimalValue(Read("VorOutput0.txt"), "Objective Function");
  const int firstRuns = static_cast<int>(Lines(Read("VorModel0.txt")).size()) - 1;

  WriteInput("levenberg-marquardt", Start(2.0, 1.0), "BeginLevMar\nMaxIterations 3\nEndLevMar\n",
             "VorlaneWarmStart yes\n");
  r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  std::vector<std::string> rec = RunRecord(report);
  ASSERT_FALSE(rec.empty());
  // The new start point is the best point of the first run, not the initial one.
  EXPECT_EQ(rec[0].find("2.000000E+00  1.000000E+00"), std::string::npos) << rec[0];
  EXPECT_LE(std::stod(rec[0].substr(6)), firstBest * (1 + 1e-6)) << rec[0];
  // The record numbering continues after the earlier runs.
  std::vector<std::string> model = Lines(Read("VorModel0.txt"));
  size_t next = 0;
  for (size_t k = 1; k < model.size() && next == 0; k++) {
    if (!model[k].empty() && model[k][0] >= '0' && model[k][0] <= '9' &&
        std::stoi(model[k]) == firstRuns + 1) {
      next = k;
    }
  }
  EXPECT_GT(next, static_cast<size_t>(firstRuns)) << Read("VorModel0.txt");
}

TEST_F(LevenbergE2E, ExactFitSkipsTheDegenerateTrialsWithoutNaN) {
  // At the exact optimum the residuals vanish and the step length is 0 / 0:
  // the trials are skipped and the start ends where it began.
  WriteInput("levenberg-marquardt", Start(kAmp, kRate), kTight);
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  EXPECT_EQ(OptimalValue(report, "aaa"), kAmp) << report;
  EXPECT_EQ(OptimalValue(report, "kkk"), kRate);
  for (const char* file : {"VorOutput0.txt", "VorModel0.txt", "decay.in"}) {
    const std::string text = Read(file);
    EXPECT_EQ(text.find("nan"), std::string::npos) << file << "\n" << text;
    EXPECT_EQ(text.find("inf"), std::string::npos) << file << "\n" << text;
  }
  // Lambda divided once by the scale factor on the record of iteration 1.
  std::vector<std::string> rec = RunRecord(report);
  ASSERT_EQ(rec.size(), 2u) << report;
  EXPECT_NE(rec[1].find("9.090909E+00"), std::string::npos) << rec[1];
  EXPECT_NE(Read("VorErrors0.txt").find("skipped"), std::string::npos);
}

// After the stop file the statistics still build their Jacobian, whose
// evaluations all return the largest double; the statistics end the run on
// that insensitive Jacobian. Until they handle a stopped run, either ending
// is accepted here, but the calibration's own reports must be complete.
void ExpectStoppedRun(const vortest::RunResult& r, const std::string& errors) {
  ASSERT_NE(r.status, 124) << "timed out";
  if (r.status != 0) {
    EXPECT_NE(errors.find("Jacobian matrix is completely insensitive"), std::string::npos)
        << r.out << r.err;
  }
  EXPECT_NE(errors.find("USER ABORT"), std::string::npos) << errors;
}

TEST_F(LevenbergE2E, StopFileEndsTheStartAtTheNextIteration) {
  // Run 1 is the start point, runs 2 and 3 the Jacobian, run 5 the second
  // trial, after which every evaluation returns the largest double.
  Write("stop_after.txt", "5\n");
  WriteInput("levenberg-marquardt", Start(2.0, 1.0), kTight);
  auto r = RunSerial(120);
  ExpectStoppedRun(r, Read("VorErrors0.txt"));
  const std::string report = Read("VorOutput0.txt");
  std::vector<std::string> rec = RunRecord(report);
  ASSERT_EQ(rec.size(), 2u) << report;
  EXPECT_NE(report.find("Optimal Parameter Set"), std::string::npos);
  // The optimal set is the best trial point, never a stopped evaluation.
  EXPECT_EQ(report.find("1.797693E+308"), std::string::npos) << report;
  EXPECT_EQ(std::stod(rec[1].substr(6)), OptimalValue(report, "Objective Function"));
}

TEST_F(LevenbergE2E, OtherObjectivesAreRefused) {
  for (const std::string program : {"levenberg-marquardt", "gml-ms"}) {
    Write("vorIn.txt", "ProgramType " + program +
                           "\nObjectiveFunction sawe\nModelExecutable ./expdecay\n" +
                           vortest::kDecayFilePairs + "BeginParams\n" + Start(2.0, 1.0) +
                           "EndParams\n" + vortest::DecayObservations());
    auto r = RunSerial();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string refusal = program == "gml-ms"
                                    ? "GML-MS algorithm can only be used for regression.\n"
                                    : "Levenberg-Marquardt algorithm can only be used for "
                                      "regression.\n";
    EXPECT_NE(r.out.find(refusal), std::string::npos) << r.out;
    EXPECT_FALSE(Exists("VorModel0.txt"));
  }
}

TEST_F(LevenbergE2E, TwoProcessesShareTheJacobianAndReachTheSameOptimum) {
  VOR_REQUIRE_MPI();
  WriteInput("levenberg-marquardt", Start(2.0, 1.0), kTight, "ModelSubdir mod\n");
  auto r = RunMpi(2);
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  const std::string report = Read("VorOutput0.txt");
  ExpectTruthReached(report);
  EXPECT_GE(RunRecord(report).size(), 3u);
  EXPECT_NE(report.find("Statistical Output"), std::string::npos);

  // Process 1 writes only its start point, then its optimal set and metrics.
  const std::string other = Read("VorOutput1.txt");
  EXPECT_EQ(RunRecord(other).size(), 1u) << other;
  EXPECT_NE(other.find("Algorithm Metrics"), std::string::npos);
  EXPECT_EQ(other.find("Statistical Output"), std::string::npos);
  EXPECT_TRUE(Exists("VorModel1.txt"));
}

TEST_F(LevenbergE2E, TwoProcessesLeaveTogetherOnTheStopFile) {
  VOR_REQUIRE_MPI();
  // Runs are counted over both processes' folders (two start points, one
  // Jacobian column each, then process 0's trials); the stop file appears in
  // the working folder during the trials of the first iteration. The job
  // must end rather than hang in mismatched collective calls.
  Write("stop_after.txt", "6\n");
  WriteInput("levenberg-marquardt", Start(2.0, 1.0), kTight, "ModelSubdir mod\n");
  auto r = RunMpi(2, 120);
  ExpectStoppedRun(r, Read("VorErrors0.txt"));
  EXPECT_TRUE(Exists("VorQuit.txt"));
  const std::string report = Read("VorOutput0.txt");
  EXPECT_EQ(RunRecord(report).size(), 2u) << report;
  EXPECT_NE(report.find("Optimal Parameter Set"), std::string::npos);
  EXPECT_NE(Read("VorOutput1.txt").find("Optimal Parameter Set"), std::string::npos);
}

TEST_F(LevenbergE2E, MultiStartRunsEveryStartAndKeepsTheBest) {
  WriteInput("gml-ms", Start(2.0, 1.0),
             "BeginLevMar\nNumMultiStarts 3\nAlgorithmConvergenceValue 1e-14\nEndLevMar\n");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  ExpectTruthReached(report);
  for (const char* title :
       {"GML-MS (multi-start #1)", "GML-MS (multi-start #2)", "GML-MS (multi-start #3)"}) {
    EXPECT_EQ(Count(report, title), 1) << title;
  }
  EXPECT_EQ(Count(report, "Vorlane Run Record"), 3);
  EXPECT_NE(report.find("Algorithm         : GML-MS\n"), std::string::npos);
  EXPECT_NE(report.find("Num Multi-Starts  : 3\n"), std::string::npos);
  EXPECT_NE(report.find("Max Iterations    : 30 (per multi-start)\n"), std::string::npos);

  // Later starts begin elsewhere: their start point is not the first one.
  size_t second = report.find("GML-MS (multi-start #2)");
  std::vector<std::string> rec = RunRecord(report, second);
  ASSERT_FALSE(rec.empty());
  EXPECT_EQ(rec[0].find("2.000000E+00  1.000000E+00"), std::string::npos) << rec[0];
  EXPECT_NE(Read("VorStatus0.txt").find("PercentComplete : 100.000000"), std::string::npos);
}

TEST_F(LevenbergE2E, MultiStartNamesTheResidualFilesOfEachStart) {
  // Each start's per-iteration residual files carry "_GML" and its own start
  // number, never the numbers of the earlier starts.
  const std::string stats = "BeginMathAndStats\nWriteResidualsEachIteration\nEndMathAndStats\n";
  WriteInput("gml-ms", Start(2.0, 1.0),
             "BeginLevMar\nNumMultiStarts 3\nMaxIterations 2\nEndLevMar\n" + stats);
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char* name :
       {"VorResiduals_GML_T000_P000_S001.txt", "VorResiduals_GML_T001_P000_S001.txt",
        "VorResiduals_GML_T002_P000_S001.txt"}) {
    EXPECT_TRUE(Exists(name)) << name;
  }
  EXPECT_FALSE(Exists("VorResiduals_GML_T000_T001_P000_S001.txt"));

  // A count below 1 is raised to one start, still titled and measured as GML-MS.
  WriteInput("gml-ms", Start(2.0, 1.0),
             "BeginLevMar\nNumMultiStarts 0\nMaxIterations 2\nEndLevMar\n");
  r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  EXPECT_EQ(Count(report, "GML-MS (multi-start #1)"), 1) << report;
  EXPECT_EQ(Count(report, "GML-MS (multi-start #2)"), 0);
  EXPECT_EQ(Count(report, "Vorlane Run Record"), 1);
  EXPECT_NE(report.find("Num Multi-Starts  : 1\n"), std::string::npos);
  EXPECT_NE(report.find("Actual Iterations : 2 (for last multi-start)\n"), std::string::npos);
}

TEST_F(LevenbergE2E, MultiStartOnTwoProcesses) {
  VOR_REQUIRE_MPI();
  WriteInput("gml-ms", Start(2.0, 1.0),
             "BeginLevMar\nNumMultiStarts 2\nAlgorithmConvergenceValue 1e-14\nEndLevMar\n",
             "ModelSubdir mod\n");
  auto r = RunMpi(2);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  ExpectTruthReached(report);
  EXPECT_EQ(Count(report, "Vorlane Run Record"), 2);
  EXPECT_EQ(Count(Read("VorOutput1.txt"), "Vorlane Run Record"), 2);
}

}  // namespace
