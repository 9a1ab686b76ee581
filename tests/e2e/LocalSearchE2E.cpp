// The derivative programs and the local searches (Powell, bisection,
// steepest descent, Fletcher-Reeves) on two fixture functions with known
// derivatives and optima: the quadratic least-squares problem of the
// "analytic" fixture (y = a + b t + c t^2 at t = 1 .. 4, observations made
// from a = 1, b = -0.5, c = 0.25) and the Rosenbrock function of the
// "rosenbrock" fixture (and its well-conditioned "bowl" with the same
// optimum (1, 1)); serially and under mpirun.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "RunFixture.h"

namespace {

using vortest::Count;
using vortest::Lines;
using vortest::RunFixture;
namespace fs = std::filesystem;

const double kTruth[3] = {1.0, -0.5, 0.25};

// Hessian of the quadratic: 2 J^T J with J's rows (1, t, t^2).
double QuadHessian(int i, int j) {
  double sum = 0.0;
  for (int t = 1; t <= 4; t++) sum += std::pow(t, i) * std::pow(t, j);
  return 2.0 * sum;
}

// Gradient of the quadratic at p: H (p - truth).
double QuadGradient(const double* p, int i) {
  double g = 0.0;
  for (int j = 0; j < 3; j++) g += QuadHessian(i, j) * (p[j] - kTruth[j]);
  return g;
}

double RosenGradient(double x, double y, int i) {
  return (i == 0) ? -400.0 * x * (y - x * x) - 2.0 * (1.0 - x) : 200.0 * (y - x * x);
}

double RosenHessian(double x, double y, int i, int j) {
  if (i != j) return -400.0 * x;
  return (i == 0) ? 1200.0 * x * x - 400.0 * y + 2.0 : 200.0;
}

std::vector<std::vector<double>> Numbers(const std::string& text) {
  std::vector<std::vector<double>> rows;
  for (const std::string& line : Lines(text)) {
    std::istringstream in(line);
    std::vector<double> row;
    double v;
    while (in >> v) row.push_back(v);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

// Value of "name : value" in the last "Optimal Parameter Set" block; NaN if absent.
double OptimalValue(const std::string& report, const std::string& name) {
  size_t block = report.rfind("Optimal Parameter Set");
  if (block == std::string::npos) return std::nan("");
  size_t p = report.find("\n" + name + " ", block);
  if (p == std::string::npos) return std::nan("");
  return std::stod(report.substr(report.find(':', p) + 1));
}

class LocalSearchE2E : public RunFixture {
 protected:
  // kind "quad" or "rosen"; start holds the parameter values.
  void WriteInput(const std::string& program, const std::string& kind,
                  const std::vector<double>& start, const std::string& sections,
                  const std::string& extra = "") const {
    std::string in = "ProgramType " + program +
                     "\nObjectiveFunction wsse\nNumDigitsOfPrecision 16\nRandomSeed 4321\n" + extra;
    char line[300];
    if (kind == "quad") {
      CopyFixture("analytic");
      Write("model.tpl", "linear aaa bbb ccc\n");
      in += "ModelExecutable ./analytic\n";
      in += "BeginFilePairs\nmodel.tpl ; model.in\nEndFilePairs\nBeginParams\n";
      const char* names[3] = {"aaa", "bbb", "ccc"};
      const double bounds[3] = {5.0, 5.0, 2.0};
      for (int i = 0; i < 3; i++) {
        std::snprintf(line, sizeof(line), "%s %.17g %g %g none none none\n", names[i], start[i],
                      -bounds[i], bounds[i]);
        in += line;
      }
      in += "EndParams\nBeginObservations\n";
      for (int t = 1; t <= 4; t++) {
        const double y = kTruth[0] + kTruth[1] * t + kTruth[2] * t * t;
        std::snprintf(line, sizeof(line), "y%d %.17g 1.0 model.out ; y%d 0 2 ' ' no\n", t, y, t);
        in += line;
      }
    } else {
      CopyFixture("rosenbrock");
      Write("model.tpl", kind + " xxx yyy\n");
      in += "ModelExecutable ./rosenbrock\n";
      in += "BeginFilePairs\nmodel.tpl ; model.in\nEndFilePairs\nBeginParams\n";
      std::snprintf(line, sizeof(line),
                    "xxx %.17g -2 2 none none none\nyyy %.17g -2 2 none none none\n", start[0],
                    start[1]);
      in += line;
      in += "EndParams\nBeginObservations\n";
      in += (kind == "rosen")
                ? "y1 0 1.0 model.out ; y1 0 2 ' ' no\ny2 1 1.0 model.out ; y2 0 2 ' ' no\n"
                : "y1 1 1.0 model.out ; y1 0 2 ' ' no\ny2 2 1.0 model.out ; y2 0 2 ' ' no\n";
    }
    in += "EndObservations\nBeginInitParams\n";
    for (double v : start) {
      std::snprintf(line, sizeof(line), "%.17g ", v);
      in += line;
    }
    in += "\nEndInitParams\n" + sections;
    Write("vorIn.txt", in);
  }
};

// Central differences are exact on a quadratic up to rounding, and their
// error on the Rosenbrock function at (0.5, 0.7) with a half-step of 5e-6
// is far below the tolerances used here.
const char* kCentral =
    "BeginMathAndStats\nDiffType outside\nDiffRelIncrement 0.0000025\nStdDev\nEndMathAndStats\n";
// Forward pair differences with an absolute step h have an error of about
// h times the third derivative (1200 for Rosenbrock here); on the quadratic
// they are exact, and a larger step keeps the rounding small.
const char* kHessianStep =
    "BeginMathAndStats\nDiffIncType absolute\nDiffIncrement 0.00001\nEndMathAndStats\n";
const char* kQuadHessianStep =
    "BeginMathAndStats\nDiffIncType absolute\nDiffIncrement 0.01\nEndMathAndStats\n";

struct DerivCase {
  const char* kind;
  std::vector<double> point;
};

TEST_F(LocalSearchE2E, GradientMatchesTheAnalyticOneSeriallyAndOnThreeProcesses) {
  const DerivCase cases[] = {{"quad", {0.5, 0.25, -0.75}}, {"rosen", {0.5, 0.7}}};
  for (const DerivCase& c : cases) {
    SCOPED_TRACE(c.kind);
    WriteInput("gradient", c.kind, c.point, kCentral);
    auto r = RunSerial();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string serial = Read("VorGradient.txt");
    auto g = Numbers(serial);
    ASSERT_EQ(g.size(), c.point.size()) << serial;
    for (size_t i = 0; i < g.size(); i++) {
      ASSERT_EQ(g[i].size(), 1u);
      const double expected = (std::string(c.kind) == "quad")
                                  ? QuadGradient(c.point.data(), static_cast<int>(i))
                                  : RosenGradient(c.point[0], c.point[1], static_cast<int>(i));
      EXPECT_NEAR(g[i][0], expected, 1e-5 * std::fmax(1.0, std::fabs(expected))) << i;
    }
    EXPECT_EQ(Lines(serial)[0].find('E'), 17u) << "written as %.14E";

    const std::string report = Read("VorOutput0.txt");
    EXPECT_EQ(report.find("Vorlane Setup\nModel: "), 0u) << report;
    EXPECT_NE(report.find("Algorithm: Gradient Calculation\n"), std::string::npos);
    EXPECT_NE(report.find("Gradient vector written to VorGradient.txt\n"), std::string::npos);
    EXPECT_NE(report.find("Difference Type    : Outside Central\n"), std::string::npos);
    // One start run and two runs per parameter; no restoring run.
    EXPECT_EQ(Lines(Read("VorModel0.txt")).size(), 1 + 1 + 2 * c.point.size());
    // The statistics keyword is not the gradient's own.
    EXPECT_NE(Read("VorErrors0.txt").find("Unknown token: StdDev"), std::string::npos);

    if (vortest::MpiAvailable()) {
      fs::remove(Path("VorGradient.txt"));
      WriteInput("gradient", c.kind, c.point, kCentral, "ModelSubdir mod\n");
      auto m = RunMpi(3);
      ASSERT_EQ(m.status, 0) << m.out << m.err;
      EXPECT_EQ(Read("VorGradient.txt"), serial);
      for (const char* other : {"VorOutput1.txt", "VorOutput2.txt"}) {
        EXPECT_NE(Read(other).find("Finite Difference Metrics"), std::string::npos) << other;
      }
    }
  }
}

TEST_F(LocalSearchE2E, HessianMatchesTheAnalyticOneSeriallyAndOnThreeProcesses) {
  // The quadratic's third parameter starts at its upper bound: its steps turn
  // negative and its diagonal uses x - 2h.
  const DerivCase cases[] = {{"quad", {0.5, 0.25, 2.0}}, {"rosen", {0.5, 0.7}}};
  for (const DerivCase& c : cases) {
    SCOPED_TRACE(c.kind);
    const bool quad = std::string(c.kind) == "quad";
    const char* step = quad ? kQuadHessianStep : kHessianStep;
    WriteInput("hessian", c.kind, c.point, step);
    auto r = RunSerial();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string serial = Read("VorHessian.txt");
    auto H = Numbers(serial);
    const size_t np = c.point.size();
    ASSERT_EQ(H.size(), np) << serial;
    for (size_t i = 0; i < np; i++) {
      ASSERT_EQ(H[i].size(), np);
      EXPECT_EQ(Lines(serial)[i].back(), ' ');
      for (size_t j = 0; j < np; j++) {
        const int ii = static_cast<int>(i), jj = static_cast<int>(j);
        const double expected =
            quad ? QuadHessian(ii, jj) : RosenHessian(c.point[0], c.point[1], ii, jj);
        const double tolerance = quad ? 1e-6 : 3.0 * 1e-5 * 1200.0;
        EXPECT_NEAR(H[i][j], expected, tolerance) << i << "," << j;
        EXPECT_EQ(H[i][j], H[j][i]);
      }
    }
    // np single steps, np (np + 1) / 2 pairs and the point itself.
    EXPECT_EQ(Lines(Read("VorModel0.txt")).size(), 1 + np + np * (np + 1) / 2 + 1);
    EXPECT_NE(Read("VorOutput0.txt").find("Hessian matrix written to VorHessian.txt\n"),
              std::string::npos);

    if (vortest::MpiAvailable()) {
      fs::remove(Path("VorHessian.txt"));
      WriteInput("hessian", c.kind, c.point, step, "ModelSubdir mod\n");
      auto m = RunMpi(3);
      ASSERT_EQ(m.status, 0) << m.out << m.err;
      EXPECT_EQ(Read("VorHessian.txt"), serial);
      EXPECT_FALSE(Exists("mod1/VorHessian.txt"));
    }
  }
}

TEST_F(LocalSearchE2E, DerivativeProgramsRefuseAShortStartPoint) {
  WriteInput("gradient", "rosen", {0.5, 0.7}, "");
  std::string in = Read("vorIn.txt");
  in.replace(in.find("BeginInitParams\n") + 16,
             in.find("\nEndInitParams") - in.find("BeginInitParams\n") - 16, "0.5");
  Write("vorIn.txt", in);
  auto r = RunSerial();
  EXPECT_NE(r.status, 0);
  EXPECT_NE(
      Read("VorErrors0.txt").find("vorIn.txt, BeginInitParams row 1, column 2 (yyy): no value"),
      std::string::npos);
  EXPECT_FALSE(Exists("VorGradient.txt"));
}

struct SearchCase {
  const char* program;
  const char* kind;
  std::vector<double> start;
  const char* sections;
  double tolerance;  // on each optimal parameter value
  const char* metricsLine;
};

const char* kGradientOptions =
    "BeginMathAndStats\nDiffType outside\nDiffRelIncrement 0.000005\nEndMathAndStats\n"
    "Begin1dSearch\n1dSearchMethod Brent\nEnd1dSearch\n";

std::vector<SearchCase> SearchCases() {
  const std::string grad = kGradientOptions;
  static const std::string sd = "BeginSteepDescAlg\nMaxIterations 60\nEndSteepDescAlg\n" + grad;
  static const std::string fr =
      "BeginFletchReevesAlg\nMaxIterations 60\nEndFletchReevesAlg\n" + grad;
  static const std::string pw =
      "BeginPowellAlg\nMaxIterations 60\nEndPowellAlg\nBegin1dSearch\n1dSearchMethod "
      "Brent\nEnd1dSearch\n";
  static const std::string bis =
      "BeginBisectionAlg\nMaxOuterIterations 3\nMaxInnerIterations 30\nEndBisectionAlg\n";
  return {
      {"powell",
       "quad",
       {0.0, 0.0, 0.0},
       pw.c_str(),
       1e-4,
       "Algorithm        : Powell's Method (Conjugate Directions)\n"},
      {"powell",
       "rosen",
       {-1.2, 1.0},
       pw.c_str(),
       1e-3,
       "Algorithm        : Powell's Method (Conjugate Directions)\n"},
      {"fletcher-reeves",
       "quad",
       {0.0, 0.0, 0.0},
       fr.c_str(),
       1e-3,
       "Algorithm        : Fletcher-Reeves (Conjugate Gradient)\n"},
      {"fletcher-reeves",
       "rosen",
       {-1.2, 1.0},
       fr.c_str(),
       1e-3,
       "Algorithm        : Fletcher-Reeves (Conjugate Gradient)\n"},
      {"steepest-descent",
       "bowl",
       {-1.5, 1.8},
       sd.c_str(),
       1e-4,
       "Algorithm        : Steepest-Descent\n"},
      {"bisectionalgorithm",
       "rosen",
       {-1.2, 1.0},
       bis.c_str(),
       1e-6,
       "Algorithm        : Bisection Method\n"},
  };
}

void ExpectOptimum(const std::string& report, const SearchCase& c) {
  if (std::string(c.kind) == "quad") {
    EXPECT_NEAR(OptimalValue(report, "aaa"), kTruth[0], c.tolerance) << report;
    EXPECT_NEAR(OptimalValue(report, "bbb"), kTruth[1], c.tolerance);
    EXPECT_NEAR(OptimalValue(report, "ccc"), kTruth[2], c.tolerance);
  } else {
    EXPECT_NEAR(OptimalValue(report, "xxx"), 1.0, c.tolerance) << report;
    EXPECT_NEAR(OptimalValue(report, "yyy"), 1.0, c.tolerance);
  }
}

TEST_F(LocalSearchE2E, SearchesReachTheFixtureOptimaSerially) {
  for (const SearchCase& c : SearchCases()) {
    SCOPED_TRACE(std::string(c.program) + " " + c.kind);
    fs::remove(Path("VorModel0.txt"));
    WriteInput(c.program, c.kind, c.start, c.sections);
    auto r = RunSerial();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string report = Read("VorOutput0.txt");
    ExpectOptimum(report, c);
    EXPECT_NE(report.find(c.metricsLine), std::string::npos) << report;
    EXPECT_NE(report.find("iter  obj. function  "), std::string::npos);
    // Least squares: the statistics follow the search.
    EXPECT_NE(report.find("Statistical Output"), std::string::npos);
    EXPECT_EQ(Read("VorErrors0.txt").find("inconsistent"), std::string::npos);
  }
}

TEST_F(LocalSearchE2E, SearchesReachTheFixtureOptimaOnSeveralProcesses) {
  VOR_REQUIRE_MPI();
  for (const SearchCase& c : SearchCases()) {
    // Independent searches on two processes; the gradient searches share
    // their gradient over three.
    const bool gradient =
        std::string(c.program) == "fletcher-reeves" || std::string(c.program) == "steepest-descent";
    const int np = gradient ? 3 : 2;
    SCOPED_TRACE(std::string(c.program) + " " + c.kind + " on " + std::to_string(np));
    WriteInput(c.program, c.kind, c.start, c.sections, "ModelSubdir mod\n");
    auto r = RunMpi(np);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (int p = 0; p < np; p++) {
      const std::string report = Read("VorOutput" + std::to_string(p) + ".txt");
      ExpectOptimum(report, c);
      EXPECT_NE(report.find(c.metricsLine), std::string::npos);
    }
    EXPECT_NE(Read("VorOutput0.txt").find("Statistical Output"), std::string::npos);
    if (gradient) {
      // Every process took the same steps.
      auto record = [this](const char* name) {
        const std::string report = Read(name);
        const size_t from = report.find("Vorlane Run Record");
        return report.substr(from, report.find("Algorithm Metrics") - from);
      };
      EXPECT_EQ(record("VorOutput0.txt"), record("VorOutput1.txt"));
      EXPECT_EQ(record("VorOutput1.txt"), record("VorOutput2.txt"));
    }
  }
}

TEST_F(LocalSearchE2E, AStopOnThreeProcessesEndsEverySearchInOrder) {
  VOR_REQUIRE_MPI();
  for (const char* program :
       {"fletcher-reeves", "steepest-descent", "powell", "bisectionalgorithm"}) {
    SCOPED_TRACE(program);
    for (const char* f : {"VorQuit.txt", "runs.txt"}) fs::remove(Path(f));
    Write("stop_after.txt", "12\n");
    WriteInput(program, "rosen", {-1.2, 1.0}, kGradientOptions, "ModelSubdir mod\n");
    auto r = RunMpi(3, 120);
    ASSERT_NE(r.status, 124) << "timed out";
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Exists("VorQuit.txt"));
    for (int p = 0; p < 3; p++) {
      const std::string report = Read("VorOutput" + std::to_string(p) + ".txt");
      EXPECT_NE(report.find("Optimal Parameter Set"), std::string::npos) << p;
      EXPECT_NE(report.find("Algorithm Metrics"), std::string::npos) << p;
      // The reported optimum is a point that was evaluated, not the stop value.
      EXPECT_LT(OptimalValue(report, "Objective Function"), 25.0) << report;
    }
    const std::string errors = Read("VorErrors0.txt");
    EXPECT_EQ(errors.find("inconsistent"), std::string::npos) << errors;
  }
}

TEST_F(LocalSearchE2E, InvalidSettingsAreRefusedOrWarnedOfByName) {
  struct Case {
    const char* program;
    const char* sections;
    int status;
    const char* error;
  };
  const Case cases[] = {
      // Read unchecked, nan ran Powell to exit 0 with "Convergence Val : nan".
      {"powell", "BeginPowellAlg\nConvergenceVal nan\nEndPowellAlg\n", 1,
       "ConvergenceVal: |nan| is not a finite number"},
      {"powell", "BeginPowellAlg\nMaxIterations -5\nEndPowellAlg\n", 1,
       "MaxIterations: |-5| must be at least 0"},
      {"steepest-descent", "BeginSteepDescAlg\nMaxIterations 99999999999\nEndSteepDescAlg\n", 1,
       "MaxIterations: |99999999999| lies outside the range of an integer"},
      {"fletcher-reeves", "BeginFletchReevesAlg\nMaxStalls 0\nEndFletchReevesAlg\n", 1,
       "MaxStalls: |0| must be at least 1"},
      {"bisectionalgorithm", "BeginBisectionAlg\nMaxInnerIterations abc\nEndBisectionAlg\n", 1,
       "MaxInnerIterations: |abc| is not a number"},
      {"powell", "Begin1dSearch\n1dSearchConvergeVal 0\nEnd1dSearch\n", 1,
       "1dSearchConvergeVal: |0| must be greater than 0"},
      {"steepest-descent", "BeginMathAndStats\nDiffMinIncrement -1\nEndMathAndStats\n", 1,
       "DiffMinIncrement: |-1| must be greater than 0"},
      {"gradient", "BeginMathAndStats\nDiffIncrement 0.01 abc\nEndMathAndStats\n", 1,
       "DiffIncrement: |abc| is not a number"},
      {"fletcher-reeves", "BeginMathAndStats\nDiffRelIncrement -0.5\nEndMathAndStats\n", 1,
       "DiffRelIncrement: |-0.5| must be greater than 0"},
      // Once every increment silently became 0.
      {"hessian", "BeginMathAndStats\nDiffIncrement\nEndMathAndStats\n", 1,
       "DiffIncrement: a number must follow the keyword"},
      {"powell", "BeginPowellAlg\nMaxIteratons 5\nMaxIterations 1\nEndPowellAlg\n", 0,
       "Unknown token: MaxIteratons 5 (not a keyword of BeginPowellAlg)"},
      {"powell",
       "BeginPowellAlg\nMaxIterations 1\nEndPowellAlg\nBegin1dSearch\n1dSearchMethod sideways\n"
       "End1dSearch\n",
       0, "1dSearchMethod: |sideways| is not one of brent, goldensection"},
      {"gradient", "BeginMathAndStats\nDiffType sideways\nEndMathAndStats\n", 0,
       "DiffType: |sideways| is not one of forward, outside, parabolic, best-fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + "\n" + c.sections);
    fs::remove(Path("VorModel0.txt"));
    fs::remove(Path("VorErrors0.txt"));
    WriteInput(c.program, "rosen", {-1.2, 1.0}, c.sections);
    auto r = RunSerial();
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    const std::string errors = Read("VorErrors0.txt");
    EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
    // A refused value ends the run before the model runs.
    EXPECT_EQ(Exists("VorModel0.txt"), c.status == 0);
  }
}

TEST_F(LocalSearchE2E, SetupDefaultsBudgetsAndWarmStart) {
  // No section: defaults and the warning; no iterations: only the start point.
  const std::string none = "BeginPowellAlg\nMaxIterations 0\nEndPowellAlg\n";
  WriteInput("powell", "rosen", {-1.2, 1.0}, none);
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string report = Read("VorOutput0.txt");
  EXPECT_NEAR(OptimalValue(report, "xxx"), -1.2, 1e-12);
  EXPECT_NE(report.find("Iterations       : 0\n"), std::string::npos);
  EXPECT_NE(Lines(Read("VorModel0.txt"))[1].find("-1.2"), std::string::npos);

  WriteInput("fletcher-reeves", "rosen", {-1.2, 1.0}, "");
  r = RunSerial();
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(Read("VorErrors0.txt").find("Using default algorithm setup."), std::string::npos);
  EXPECT_NE(Read("VorOutput0.txt").find("Max Iterations   : 20\n"), std::string::npos);

  WriteInput("steepest-descent", "rosen", {-1.2, 1.0}, "BeginSteepDescAlg\nMaxIterations 3\n");
  r = RunSerial();
  EXPECT_NE(r.status, 0);
  EXPECT_NE(Read("VorErrors0.txt").find("EndSteepDescAlg"), std::string::npos);

  // A bisection outer iteration over two parameters announces 2 (2 m + 5) runs.
  WriteInput("bisectionalgorithm", "rosen", {-1.2, 1.0},
             "BeginBisectionAlg\nMaxOuterIterations 1\nMaxInnerIterations 4\nEndBisectionAlg\n");
  r = RunSerial();
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("requires at least 26 evals"), std::string::npos) << r.out;
  // Inner iterations below 1 still pick the best of the five first points.
  WriteInput("bisectionalgorithm", "rosen", {-1.2, 1.0},
             "BeginBisectionAlg\nMaxOuterIterations 1\nMaxInnerIterations 0\nEndBisectionAlg\n");
  r = RunSerial();
  ASSERT_EQ(r.status, 0);
  report = Read("VorOutput0.txt");
  // x over -2, -1, 0, 1, 2 at y = 1 gives x = 1; then y over the same at x = 1.
  EXPECT_NEAR(OptimalValue(report, "xxx"), 1.0, 1e-12) << report;
  EXPECT_NEAR(OptimalValue(report, "yyy"), 1.0, 1e-12);

  // A warm start resumes from the best recorded point and numbers on.
  WriteInput("powell", "rosen", {-1.2, 1.0}, none, "VorlaneWarmStart yes\n");
  const int before = static_cast<int>(Lines(Read("VorModel0.txt")).size());
  r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  report = Read("VorOutput0.txt");
  EXPECT_NEAR(OptimalValue(report, "xxx"), 1.0, 1e-12) << report;
  EXPECT_GT(static_cast<int>(Lines(Read("VorModel0.txt")).size()), before);
}

}  // namespace

namespace {

TEST_F(LocalSearchE2E, LineSearchOnAFlatObjectiveBracketsAtOnceAndCountsItsRuns) {
  // The template holds no parameter: every run gives the same value, so the
  // value at the start brackets the search at once and golden section makes
  // its 21 + 2 runs on the interval [-1, 1]. Brent's first trial ties and
  // hands over to golden section. No statistics follow: the objective is the
  // sum of absolute errors.
  for (const char* method : {"goldensection", "brent"}) {
    SCOPED_TRACE(method);
    CopyFixture("rosenbrock");
    Write("model.tpl", "bowl 0.5 0.5\n");
    Write("vorIn.txt", std::string("ProgramType powell\nObjectiveFunction sawe\n") +
                           "ModelExecutable ./rosenbrock\n"
                           "BeginFilePairs\nmodel.tpl ; model.in\nEndFilePairs\n"
                           "BeginParams\nzzz 0.3 -2 2 none none none\nEndParams\n"
                           "BeginObservations\ny1 1 1.0 model.out ; y1 0 2 ' ' no\n"
                           "EndObservations\nBeginPowellAlg\nMaxIterations 1\nEndPowellAlg\n"
                           "Begin1dSearch\n1dSearchMethod " +
                           method + "\nEnd1dSearch\n");
    auto r = RunSerial();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string report = Read("VorOutput0.txt");
    // One direction and the extra one: two searches of 2 + 1 and 23 runs.
    EXPECT_NE(report.find("Bound Min Evals      : 6\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Golden Section Evals : 46\n"), std::string::npos);
    const bool brent = std::string(method) == "brent";
    EXPECT_NE(report.find(brent ? "Brent Evals          : 2\n" : "Brent Evals          : 0\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("Beginning Golden Section Search (requires 23 evals)"), std::string::npos);
    if (brent) {
      EXPECT_NE(r.out.find("Giving up on Brent method, switching to Golden Section"),
                std::string::npos);
    }
  }
}

}  // namespace
