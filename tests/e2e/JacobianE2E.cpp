// The Jacobian program on a fixture model with a known Jacobian, serially
// and split over 2 and 3 processes: the matrix file, the main reports and the
// accuracy each difference type should reach.
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "RunFixture.h"

namespace {

using vortest::RunFixture;
using Matrix = std::vector<std::vector<double>>;

const double kTimes[4] = {1.0, 2.0, 3.0, 4.0};
const double kDecayTimes[4] = {0.5, 1.0, 2.0, 3.0};
const double kWeights[4] = {1.0, 2.0, 0.5, 1.0};

class JacobianE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    CopyFixture("analytic");
  }

  // Input for the fixture model; params and point follow the model kind.
  void WriteInput(const std::string& kind, const std::string& params, const std::string& point,
                  const std::string& stats, bool runFolders,
                  const std::string& exe = "./analytic") {
    Write("model.tpl", kind == "linear" ? "linear aaa bbb ccc\n" : "decay amp rate\n");
    std::string obs;
    for (int i = 0; i < 4; i++) {
      const std::string name = "y" + std::to_string(i + 1);
      obs +=
          name + " 1.0 " + std::to_string(kWeights[i]) + " model.out ; " + name + " 0 2 ' ' no A\n";
    }
    Write("vorIn.txt", "ProgramType jacobian\nObjectiveFunction wsse\nModelExecutable " + exe +
                           "\n" + std::string(runFolders ? "ModelSubdir mod\n" : "") +
                           "NumDigitsOfPrecision 14\n"
                           "BeginFilePairs\nmodel.tpl ; model.in\nEndFilePairs\n"
                           "BeginParams\n" +
                           params + "EndParams\nBeginObservations\n" + obs + "EndObservations\n" +
                           stats + "BeginInitParams\n" + point + "EndInitParams\n");
  }

  void WriteLinear(const std::string& type, bool runFolders) {
    WriteInput("linear",
               "aaa 0 -10 10 none none none\nbbb 0 -10 10 none none none\n"
               "ccc 0 -10 10 none none none\n",
               // Words after the third are ignored, and so is the second line.
               "1.5 -2 0.5 99 98\n7 7 7\n",
               "BeginMathAndStats\nDiffType " + type + "\nEndMathAndStats\n", runFolders);
  }

  void WriteDecay(const std::string& type, bool runFolders) {
    WriteInput("decay", "amp 1 0.5 5 none none none\nrate 1 0.1 2 none none none\n", "2 0.5\n",
               "BeginMathAndStats\nDiffType " + type + "\nDiffRelIncrement 0.01\nEndMathAndStats\n",
               runFolders);
  }

  // "VorJacobian.txt": every entry "%.14E " and a line end after each row.
  Matrix ReadJacobian(size_t rows, size_t cols) const {
    const std::string text = Read("VorJacobian.txt");
    const std::regex row("(-?[0-9]\\.[0-9]{14}E[+-][0-9]{2,3} )+");
    Matrix m;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      EXPECT_TRUE(std::regex_match(line, row)) << line;
      std::istringstream words(line);
      std::vector<double> values;
      double v;
      while (words >> v) values.push_back(v);
      EXPECT_EQ(values.size(), cols) << line;
      m.push_back(values);
    }
    EXPECT_EQ(m.size(), rows) << text;
    return m;
  }

  void ExpectSetupAndMetrics(int rank, int np, const std::string& type, int jacEvals) const {
    const std::string report = Read("VorOutput" + std::to_string(rank) + ".txt");
    EXPECT_EQ(report.rfind("Vorlane Setup\nModel: ", 0), 0u) << report;
    EXPECT_NE(report.find("\nAlgorithm: Jacobian Calculation\nObjective Function: WSSE\n"
                          "Number of Parameters: " +
                          std::to_string(np) +
                          "\nNumber of Observations: 4\n"
                          "Jacobian Matrix written to VorJacobian.txt\n"
                          "\nFinite Difference Metrics\nDifference Type    : " +
                          type),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Jacobian Evals     : " + std::to_string(jacEvals) + "\n"),
              std::string::npos)
        << report;
  }
};

// Weighted analytic Jacobian of the linear kind: w * (1, t, t^2).
Matrix LinearJacobian() {
  Matrix m;
  for (int i = 0; i < 4; i++) {
    const double t = kTimes[i];
    m.push_back({kWeights[i], kWeights[i] * t, kWeights[i] * t * t});
  }
  return m;
}

// Weighted analytic Jacobian of A exp(-k t) at A = 2, k = 0.5.
Matrix DecayJacobian() {
  Matrix m;
  for (int i = 0; i < 4; i++) {
    const double t = kDecayTimes[i];
    const double e = std::exp(-0.5 * t);
    m.push_back({kWeights[i] * e, -kWeights[i] * 2.0 * t * e});
  }
  return m;
}

TEST_F(JacobianE2E, LinearModelIsExactForEveryDifferenceType) {
  const Matrix exact = LinearJacobian();
  for (const char* type : {"forward", "outside", "parabolic", "best-fit"}) {
    WriteLinear(type, false);
    auto r = RunSerial();
    ASSERT_EQ(r.status, 0) << type << r.out << r.err;
    const Matrix j = ReadJacobian(4, 3);
    for (size_t i = 0; i < j.size(); i++)
      for (size_t k = 0; k < j[i].size(); k++)
        EXPECT_NEAR(j[i][k], exact[i][k], 1e-7) << type << " row " << i << " col " << k;
  }
}

// Forward differences err by about h/2 * y'' (first order), the three
// central kinds by about h^2/24 * y''' (second order); h = 0.01 * range.
TEST_F(JacobianE2E, DecayModelReachesTheOrderOfEachDifferenceType) {
  const Matrix exact = DecayJacobian();
  const double hRate = 0.01 * (2.0 - 0.1);
  struct Case {
    const char* type;
    const char* report;
    int evals;
  };
  for (const Case& c :
       {Case{"forward", "Forward\n", 2}, Case{"outside", "Outside Central\n", 4},
        Case{"parabolic", "Parabolic Central\n", 4}, Case{"best-fit", "Best-fit Central\n", 4}}) {
    WriteDecay(c.type, false);
    auto r = RunSerial();
    ASSERT_EQ(r.status, 0) << c.type << r.out << r.err;
    const Matrix j = ReadJacobian(4, 2);
    const bool forward = std::string(c.type) == "forward";
    for (int i = 0; i < 4; i++) {
      const double t = kDecayTimes[i];
      const double w = kWeights[i];
      const double e = std::exp(-0.5 * t);
      // The model is linear in the amplitude: exact for every type.
      EXPECT_NEAR(j[i][0], exact[i][0], 1e-8) << c.type << " row " << i;
      const double d2 = w * 2.0 * t * t * e;      // |d2y/dk2|
      const double d3 = w * 2.0 * t * t * t * e;  // |d3y/dk3|
      const double bound = forward ? 0.6 * hRate * d2 : 0.1 * hRate * hRate * d3 + 1e-8;
      const double err = std::fabs(j[i][1] - exact[i][1]);
      EXPECT_LE(err, bound) << c.type << " row " << i;
      // A forward column really is first order.
      if (forward) {
        EXPECT_GE(err, 0.4 * hRate * d2) << "row " << i;
      }
    }
    ExpectSetupAndMetrics(0, 2, c.report, c.evals);
  }
}

TEST_F(JacobianE2E, ParallelJacobianEqualsTheSerialOne) {
  VOR_REQUIRE_MPI();
  struct Case {
    const char* kind;
    int procs;
  };
  // Three processes for two parameters leave one process without a column.
  for (const Case& c : {Case{"linear", 2}, Case{"linear", 3}, Case{"decay", 3}}) {
    const bool linear = std::string(c.kind) == "linear";
    const int np = linear ? 3 : 2;
    if (linear)
      WriteLinear("outside", true);
    else
      WriteDecay("outside", true);
    ASSERT_EQ(RunSerial().status, 0) << c.kind;
    const std::string serial = Read("VorJacobian.txt");
    std::remove(Path("VorJacobian.txt").c_str());

    auto r = RunMpi(c.procs);
    ASSERT_EQ(r.status, 0) << c.kind << c.procs << r.out << r.err;
    EXPECT_EQ(Read("VorJacobian.txt"), serial) << c.kind << " on " << c.procs;
    const Matrix exact = linear ? LinearJacobian() : DecayJacobian();
    const Matrix j = ReadJacobian(4, static_cast<size_t>(np));
    for (size_t i = 0; linear && i < j.size(); i++)
      for (size_t k = 0; k < j[i].size(); k++) EXPECT_NEAR(j[i][k], exact[i][k], 1e-7);

    // Each process reports the runs of its own columns (2 per column).
    for (int rank = 0; rank < c.procs; rank++) {
      int columns = 0;
      for (int k = rank; k < np; k += c.procs) columns++;
      ExpectSetupAndMetrics(rank, np, "Outside Central\n", 2 * columns);
    }
    EXPECT_FALSE(Exists("VorOutput" + std::to_string(c.procs) + ".txt"));
  }
}

// The listed point is read in the input file's value space: an amplitude
// above its upper bound is taken at the bound, and a rate held as log10 is
// converted before it is set, so the rate column is dy/d(log10 k).
TEST_F(JacobianE2E, PointIsClampedAndConvertedIntoTheSearchSpace) {
  WriteInput("decay", "amp 1 0.5 5 none none none\nrate 1 0.1 2 none log10 none\n", "9 0.5\n",
             "BeginMathAndStats\nDiffType outside\nDiffRelIncrement 0.01\nEndMathAndStats\n",
             false);
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const Matrix j = ReadJacobian(4, 2);
  for (int i = 0; i < 4; i++) {
    const double t = kDecayTimes[i];
    const double w = kWeights[i];
    const double e = std::exp(-0.5 * t);
    EXPECT_NEAR(j[i][0], w * e, 1e-8) << "row " << i;
    const double dRate = -w * 5.0 * t * e * 0.5 * std::log(10.0);
    EXPECT_NEAR(j[i][1], dRate, 1e-3 * std::fabs(dRate)) << "row " << i;
  }
  EXPECT_NE(Read("VorErrors0.txt").find("> upper bound"), std::string::npos)
      << Read("VorErrors0.txt");
}

TEST_F(JacobianE2E, MissingSectionOrShortLineEndsTheRun) {
  WriteLinear("forward", false);
  std::string input = Read("vorIn.txt");
  Write("vorIn.txt", input.substr(0, input.find("BeginInitParams")));
  auto r = RunSerial();
  EXPECT_NE(Read("VorErrors0.txt").find("Missing token BeginInitParams in file vorIn.txt"),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(Exists("VorJacobian.txt"));

  Write("vorIn.txt", input.substr(0, input.find("BeginInitParams")) +
                         "BeginInitParams\n1.5 -2\nEndInitParams\n");
  r = RunSerial();
  EXPECT_NE(
      Read("VorErrors0.txt").find("vorIn.txt, BeginInitParams row 1, column 3 (ccc): no value"),
      std::string::npos)
      << r.out;
  EXPECT_FALSE(Exists("VorJacobian.txt"));

  // Once read as 0 or as not-a-number, a value that is no finite number.
  for (const char* row : {"1.5 nan 0.5", "1.5 -2 abc"}) {
    SCOPED_TRACE(row);
    Write("vorIn.txt", input.substr(0, input.find("BeginInitParams")) + "BeginInitParams\n" + row +
                           "\nEndInitParams\n");
    r = RunSerial();
    EXPECT_EQ(r.status, 1) << r.out;
    const std::string errors = Read("VorErrors0.txt");
    EXPECT_NE(
        errors.find(std::string(row).find("nan") != std::string::npos
                        ? "BeginInitParams row 1, column 2 (bbb): |nan| is not a finite number"
                        : "BeginInitParams row 1, column 3 (ccc): |abc| is not a number"),
        std::string::npos)
        << errors;
    EXPECT_FALSE(Exists("VorJacobian.txt"));
  }
}

}  // namespace
