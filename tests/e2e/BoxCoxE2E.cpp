// The built-in "BoxCox()" model under a Powell search over lambda, checked
// against a lambda and a normal-probability-plot correlation computed here
// independently, and the files of the best-transformation search that the
// statistics start.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "RunFixture.h"

namespace {

using vortest::Lines;
using vortest::RunFixture;

const std::vector<double> kMeasured = {2.1, 3.0, 3.9, 4.6, 5.2, 6.1, 7.4, 9.8, 13.5};
constexpr double kSimulated = 5.0;
constexpr double kWeight = 2.0;

double Transform(double x, double lambda) {
  return (lambda == 0.0) ? std::log(x) : (std::pow(x, lambda) - 1.0) / lambda;
}

// Standard normal quantile by bisection on the distribution function.
double NormalQuantile(double p) {
  double lo = -10.0, hi = 10.0;
  for (int i = 0; i < 200; i++) {
    const double mid = (lo + hi) / 2.0;
    if (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return (lo + hi) / 2.0;
}

// Measured value, simulated value and weight of one observation.
struct Row {
  double measured, simulated, weight;
};

std::vector<Row> FixtureRows() {
  std::vector<Row> rows;
  for (double m : kMeasured) rows.push_back({m, kSimulated, kWeight});
  return rows;
}

std::vector<double> SortedResiduals(const std::vector<Row>& rows, double lambda) {
  std::vector<double> r;
  for (const Row& row : rows) {
    r.push_back(Transform(row.measured * row.weight, lambda) -
                Transform(row.simulated * row.weight, lambda));
  }
  std::sort(r.begin(), r.end());
  return r;
}

double Correlation(const std::vector<Row>& rows, double lambda) {
  const std::vector<double> r = SortedResiduals(rows, lambda);
  const double n = static_cast<double>(r.size());
  double mean = 0.0;
  for (double v : r) mean += v / n;
  double S = 0.0, A = 0.0, B = 0.0;
  for (size_t i = 0; i < r.size(); i++) {
    const double z = NormalQuantile((static_cast<double>(i + 1) - 0.375) / (n + 0.25));
    S += (r[i] - mean) * z;
    A += (r[i] - mean) * (r[i] - mean);
    B += z * z;
  }
  return std::sqrt(S * S / (A * B));
}

// The lambda of the largest correlation on [-3, 3]: a grid, then golden
// section around its best point (the curves of the data here are unimodal).
double BestLambda(const std::vector<Row>& rows) {
  // Integer steps keep 0 exact: near it the transform loses every digit.
  double best = -3.0;
  for (int k = -300; k <= 300; k++) {
    const double l = k / 100.0;
    if (Correlation(rows, l) > Correlation(rows, best)) best = l;
  }
  double a = best - 0.01, b = best + 0.01;
  for (int i = 0; i < 100; i++) {
    const double c = b - 0.618033988749895 * (b - a);
    const double d = a + 0.618033988749895 * (b - a);
    if (Correlation(rows, c) > Correlation(rows, d)) {
      b = d;
    } else {
      a = c;
    }
  }
  return (a + b) / 2.0;
}

double ValueAfter(const std::string& text, const std::string& key) {
  const size_t p = text.find(key);
  return (p == std::string::npos) ? std::nan("") : std::stod(text.substr(p + key.size()));
}

std::string Template() {
  std::string t = "LAMBDA=lambda\nNUM_DATA_POINTS=" + std::to_string(kMeasured.size()) + "\n";
  char line[200];
  for (double m : kMeasured) {
    std::snprintf(line, sizeof(line), "%E\t%E\t%E\n", m, kSimulated, kWeight);
    t += line;
  }
  return t;
}

class BoxCoxE2E : public RunFixture {};

class BestBoxCoxE2E : public RunFixture, public ::testing::WithParamInterface<bool> {
 protected:
  bool Parallel() const { return GetParam(); }
};

TEST_F(BoxCoxE2E, PowellOverTheBuiltInModelFindsTheMostNormalLambda) {
  Write("BoxCoxIn.tpl", Template());
  // Minimising (-1 - ObjFunc)^2 = (1 - correlation)^2 maximises the correlation.
  Write("vorIn.txt",
        "ProgramType powell\nObjectiveFunction wsse\nNumDigitsOfPrecision 16\n"
        "ModelExecutable BoxCox()\n"
        "BeginFilePairs\nBoxCoxIn.tpl ; BoxCoxIn.txt\nEndFilePairs\n"
        "BeginParams\nlambda 1 -3 3 none none none\nEndParams\n"
        "BeginObservations\nnpp -1 1.0 BoxCoxOut.txt ; ObjFunc 0 2 '=' no\nEndObservations\n"
        "BeginPowellAlg\nMaxIterations 50\nConvergenceVal 1e-14\nEndPowellAlg\n"
        "Begin1dSearch\n1dSearchMethod Brent\n1dSearchConvergeVal 1e-8\nEnd1dSearch\n");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  const std::string report = Read("VorOutput0.txt");
  const size_t block = report.rfind("Optimal Parameter Set");
  ASSERT_NE(block, std::string::npos) << report;
  // ObjFunc carries seven digits, which limits lambda near the flat maximum.
  EXPECT_NEAR(ValueAfter(report.substr(block), "lambda             : "), BestLambda(FixtureRows()),
              5e-3)
      << report;

  // The output of the last run, recomputed at its lambda.
  const std::string out = Read("BoxCoxOut.txt");
  const double lambda = ValueAfter(out, "LAMBDA=");
  const double npp = Correlation(FixtureRows(), lambda);
  EXPECT_NEAR(ValueAfter(out, "ObjFunc="), -npp, 1e-6) << out;
  EXPECT_NEAR(ValueAfter(out, "R-squared="), npp * npp, 1e-6);
  EXPECT_NEAR(ValueAfter(out, "NPP="), npp, 1e-6);
  EXPECT_NE(out.find("NUM_DATA_POINTS=9\nRESIDUALS\n"), std::string::npos) << out;
  const std::vector<std::string> lines = Lines(out);
  const std::vector<double> expected = SortedResiduals(FixtureRows(), lambda);
  ASSERT_GE(lines.size(), 6 + expected.size());
  for (size_t i = 0; i < expected.size(); i++) {
    std::istringstream row(lines[6 + i]);
    int index = -1;
    double value = 0.0;
    row >> index >> value;
    EXPECT_EQ(index, static_cast<int>(i));
    EXPECT_NEAR(value, expected[i], 1e-6 * std::fmax(1.0, std::fabs(expected[i])));
  }
}

TEST_F(BoxCoxE2E, BuiltInModelReportsAMissingInput) {
  Write("BoxCoxIn.tpl", Template());
  Write("vorIn.txt",
        "ProgramType powell\nObjectiveFunction wsse\nModelExecutable BoxCox()\n"
        "BeginFilePairs\nBoxCoxIn.tpl ; Elsewhere.txt\nEndFilePairs\n"
        "BeginParams\nlambda 1 -3 3 none none none\nEndParams\n"
        "BeginObservations\nnpp -1 1.0 BoxCoxOut.txt ; ObjFunc 0 2 '=' no\nEndObservations\n"
        "BeginPowellAlg\nMaxIterations 1\nEndPowellAlg\n");
  auto r = RunSerial();
  EXPECT_NE(r.status, 0);
  EXPECT_NE(Read("BoxCoxOut.txt").find("Unable to open input file |BoxCoxIn.txt|"),
            std::string::npos);
}

TEST_F(BoxCoxE2E, BuiltInModelRefusesAnInputItCannotMean) {
  // Each fault once passed: a row count that wrapped as an int, a value read
  // as not-a-number, or missing rows read as 1.0 each.
  struct Case {
    std::string from, to;
    const char* fault;
  };
  const Case cases[] = {
      {"NUM_DATA_POINTS=9", "NUM_DATA_POINTS=99999999999",
       "BoxCoxIn.txt, NUM_DATA_POINTS: |99999999999| is not a count of rows"},
      {"NUM_DATA_POINTS=9", "NUM_DATA_POINTS=12",
       "BoxCoxIn.txt: NUM_DATA_POINTS is 12 but the file ends in row 10"},
      {"3.000000E+00", "nan", "BoxCoxIn.txt, row 2, measured value: |nan| is not a finite number"},
      {"2.000000E+00\n", "2.0x\n", "BoxCoxIn.txt, row 1, weight: |2.0x| is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    std::string tpl = Template();
    ASSERT_NE(tpl.find(c.from), std::string::npos);
    tpl.replace(tpl.find(c.from), c.from.size(), c.to);
    Write("BoxCoxIn.tpl", tpl);
    Write("vorIn.txt",
          "ProgramType powell\nObjectiveFunction wsse\nModelExecutable BoxCox()\n"
          "BeginFilePairs\nBoxCoxIn.tpl ; BoxCoxIn.txt\nEndFilePairs\n"
          "BeginParams\nlambda 1 -3 3 none none none\nEndParams\n"
          "BeginObservations\nnpp -1 1.0 BoxCoxOut.txt ; ObjFunc 0 2 '=' no\nEndObservations\n"
          "BeginPowellAlg\nMaxIterations 1\nEndPowellAlg\n");
    auto r = RunSerial();
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(Read("BoxCoxOut.txt"), std::string(c.fault) + "\n");
    EXPECT_NE(Read("VorErrors0.txt").find(c.fault), std::string::npos) << Read("VorErrors0.txt");
  }
}

TEST_P(BestBoxCoxE2E, SearchFindsTheLambdaOfTheCalibratedResiduals) {
  // y(t) = a at t = 1 .. 4: every simulated value is the calibrated a, so the
  // order of the residuals, and with it the correlation, is smooth in lambda.
  CopyFixture("analytic");
  Write("model.tpl", "linear aaa 0 0\n");
  std::string obs = "BeginObservations\n";
  const double measured[4] = {2.0, 3.0, 4.5, 9.0};
  for (int t = 1; t <= 4; t++) {
    char line[200];
    std::snprintf(line, sizeof(line), "y%d %g 1.5 model.out ; y%d 0 2 ' ' no\n", t, measured[t - 1],
                  t);
    obs += line;
  }
  // Under mpirun the parallel deliverable starts the serial one beside it.
  const bool parallel = Parallel();
  if (parallel && !vortest::MpiAvailable()) GTEST_SKIP() << "parallel deliverable not built";
  Write("vorIn.txt",
        std::string("ProgramType powell\nObjectiveFunction wsse\nModelExecutable ./analytic\n") +
            (parallel ? "ModelSubdir mod\n" : "") +
            "BeginFilePairs\nmodel.tpl ; model.in\nEndFilePairs\n"
            "BeginParams\naaa 3 0 20 none none none\nEndParams\n" +
            obs + "EndObservations\nBeginPowellAlg\nMaxIterations 5\nEndPowellAlg\n" +
            "BeginMathAndStats\nBestBoxCox\nEndMathAndStats\n");
  // An earlier search's report, which must not pass for this one's.
  Write("BoxCoxModel/VorOutput0.txt", "lambda             :  2.500000E+00\n");
  auto r = parallel ? RunMpi(2) : RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  const std::string nested = Read("BoxCoxModel/vorIn.txt");
  EXPECT_EQ(nested.size(), 563u);
  EXPECT_EQ(Lines(nested).size(), 38u);
  EXPECT_EQ(nested.substr(0, 42), "ProgramType Powell\nObjectiveFunction GCOP\n");
  EXPECT_NE(nested.find("\nModelExecutable BoxCox()\n"), std::string::npos);
  EXPECT_NE(nested.find("\nF(x)    BoxCoxOut.txt ; ObjFunc   0   2   '='\n"), std::string::npos);

  // The template holds the calibrated observations; the nested run reads
  // exactly these numbers, and so does the lambda computed here.
  const std::string tpl = Read("BoxCoxModel/BoxCoxIn.tpl");
  EXPECT_EQ(tpl.substr(0, 32), "LAMBDA=lambda\nNUM_DATA_POINTS=4\n") << tpl;
  const std::vector<std::string> lines = Lines(tpl);
  ASSERT_EQ(lines.size(), 2u + 4u);
  std::vector<Row> rows;
  for (size_t i = 2; i < lines.size(); i++) {
    Row row{0.0, 0.0, 0.0};
    std::istringstream in(lines[i]);
    in >> row.measured >> row.simulated >> row.weight;
    EXPECT_DOUBLE_EQ(row.measured, measured[i - 2]);
    EXPECT_DOUBLE_EQ(row.weight, 1.5);
    EXPECT_NEAR(row.simulated, 4.625, 1e-3);
    rows.push_back(row);
  }

  const std::string report = Read("VorOutput0.txt");
  const std::string heading = "\nEstimated Optimal Box-Cox Transformation\nLambda : ";
  ASSERT_NE(report.find(heading), std::string::npos) << report;
  const double lambda = ValueAfter(report, heading);
  // Seven digits of the correlation limit lambda near the flat maximum.
  EXPECT_NEAR(lambda, BestLambda(rows), 1e-2) << report;
  EXPECT_EQ(Read("VorErrors0.txt").find("not computed"), std::string::npos)
      << Read("VorErrors0.txt");
}

INSTANTIATE_TEST_SUITE_P(SerialAndTwoProcesses, BestBoxCoxE2E, ::testing::Bool());

}  // namespace
