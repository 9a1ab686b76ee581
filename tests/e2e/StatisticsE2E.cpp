// The regression-statistics program end to end: certified NIST problems at
// their certified estimates, a weighted straight-line fit checked against
// statistics computed here, prediction intervals, and the failure paths (no
// degrees of freedom, a singular normal matrix, an out-of-range confidence
// level, an unreadable prediction).
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "NistData.h"
#include "RunFixture.h"

namespace {

using vortest::JsonArray;
using vortest::JsonNumber;
using vortest::RunFixture;

// "<name>   : <value>" of the standard-error section.
double StdError(const std::string& report, const std::string& name) {
  const size_t sec = report.find("\nParameter Standard Error\n");
  if (sec == std::string::npos) return NAN;
  std::smatch m;
  const std::string rest = report.substr(sec);
  if (!std::regex_search(rest, m, std::regex("\n" + name + " +: ([-+0-9.Ee]+)"))) return NAN;
  return std::stod(m[1]);
}

// A printed infinity or not-a-number ("inf", "-nan", ...), not a word holding them.
bool HasNonFinite(const std::string& text) {
  return std::regex_search(text, std::regex("(^|[ :+-])(nan|inf)($|[ \n])", std::regex::icase));
}

double LineValue(const std::string& report, const std::string& label) {
  const size_t at = report.find(label);
  if (at == std::string::npos) return NAN;
  return std::strtod(report.c_str() + at + label.size(), nullptr);
}

class StatisticsE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    CopyFixture("nistmodel");
  }

  // x values, measured values and weights of the observations; params as
  // "name value lower upper" lines; stats the option sections.
  void WriteCase(const std::string& kind, const std::vector<std::string>& names,
                 const std::vector<double>& x, const std::vector<double>& y,
                 const std::vector<double>& w, const std::string& params, const std::string& stats,
                 bool runFolders = false) {
    std::ostringstream data;
    data.precision(17);
    for (double v : x) data << v << "\n";
    Write("data.txt", data.str());
    std::string tpl = kind;
    for (const std::string& n : names) tpl += " " + n;
    Write("model.tpl", tpl + "\n");
    std::ostringstream obs;
    obs.precision(17);
    for (size_t i = 0; i < y.size(); i++) {
      const std::string name = "y" + std::to_string(i + 1);
      obs << name << " " << y[i] << " " << w[i] << " model.out ; " << name << " 0 2 ' ' no A\n";
    }
    Write("vorIn.txt",
          "ProgramType regressionstatistics\nObjectiveFunction wsse\n"
          "ModelExecutable ./nistmodel\nNumDigitsOfPrecision 16\n" +
              std::string(runFolders ? "ModelSubdir run\nBeginExtraFiles\ndata.txt\nEndExtraFiles\n"
                                     : "") +
              "BeginFilePairs\nmodel.tpl ; model.in\nEndFilePairs\n"
              "BeginParams\n" +
              params + "EndParams\nBeginObservations\n" + obs.str() + "EndObservations\n" + stats);
  }

  std::string Params(const std::vector<std::string>& names, const std::vector<double>& values) {
    std::ostringstream s;
    s.precision(17);
    for (size_t i = 0; i < names.size(); i++) {
      const double v = values[i];
      const double lo = (v > 0) ? v / 100.0 : v * 100.0 - 1.0;
      const double hi = (v > 0) ? v * 100.0 : -v / 100.0 + 1.0;
      s << names[i] << " " << v << " " << lo << " " << hi << " none none none\n";
    }
    return s.str();
  }
};

// Certified estimates must give the certified residual sum of squares, and
// central differences the certified standard deviations.
TEST_F(StatisticsE2E, NistCertifiedValuesAreReproduced) {
  struct Problem {
    std::string file;
    std::string kind;
  };
  for (const Problem& p : {Problem{"Misra1a", "misra1a"}, Problem{"Chwirut2", "chwirut2"}}) {
    const std::string json = vortest::NistJson(p.file);
    ASSERT_FALSE(json.empty()) << "no NIST data for " << p.file << " under "
                               << vortest::TestDataDir();
    const std::vector<double> x = JsonArray(json, "x");
    const std::vector<double> y = JsonArray(json, "y");
    const std::vector<double> b = JsonArray(json, "certified_values");
    const std::vector<double> sd = JsonArray(json, "certified_sd");
    const double rss = JsonNumber(json, "residual_ss");
    ASSERT_EQ(x.size(), y.size());
    std::vector<std::string> names;
    for (size_t i = 0; i < b.size(); i++) names.push_back("b" + std::to_string(i + 1));

    WriteCase(p.kind, names, x, y, std::vector<double>(x.size(), 1.0), Params(names, b),
              "BeginMathAndStats\nDiffType outside_central\nDiffIncType value-relative\n"
              "DiffIncrement 0.00001\nDefault\nEndMathAndStats\n");
    auto r = RunSerial();
    ASSERT_EQ(r.status, 0) << p.file << r.out << r.err;
    const std::string report = Read("VorOutput0.txt");
    ASSERT_NE(report.find("\nStatistical Output\n"), std::string::npos) << report;

    const double wsse = LineValue(report, "\nUntransformed WSSE : ");
    EXPECT_NEAR(wsse / rss, 1.0, 2e-6) << p.file;  // "%E" keeps 7 digits
    const double s2 = LineValue(report, "S^2 : ");
    EXPECT_NEAR(s2 / (rss / (x.size() - b.size())), 1.0, 2e-6) << p.file;
    for (size_t i = 0; i < b.size(); i++) {
      const double got = StdError(report, names[i]);
      EXPECT_LT(std::fabs(got / sd[i] - 1.0), 1e-5) << p.file << " " << names[i] << " " << got;
    }
    EXPECT_NE(report.find("\nParameter Correlation\n"), std::string::npos);
  }
}

// A weighted straight line minimising sum (w (y - a - b x))^2, solved from the
// normal equations, with its S^2 and covariances.
struct LineFit {
  double a = 0, b = 0, var = 0, ca = 0, cb = 0, cab = 0;
  // Sums of the normal equations and their determinant.
  double s0 = 0, s1 = 0, s2 = 0, det = 0;
};

LineFit FitLine(const std::vector<double>& x, const std::vector<double>& y,
                const std::vector<double>& w) {
  double s0 = 0, s1 = 0, s2 = 0, t0 = 0, t1 = 0;
  for (size_t i = 0; i < y.size(); i++) {
    const double q = w[i] * w[i];
    s0 += q;
    s1 += q * x[i];
    s2 += q * x[i] * x[i];
    t0 += q * y[i];
    t1 += q * x[i] * y[i];
  }
  LineFit fit;
  const double det = s0 * s2 - s1 * s1;
  fit.s0 = s0;
  fit.s1 = s1;
  fit.s2 = s2;
  fit.det = det;
  fit.a = (s2 * t0 - s1 * t1) / det;
  fit.b = (s0 * t1 - s1 * t0) / det;
  double f = 0;
  for (size_t i = 0; i < y.size(); i++) {
    const double r = w[i] * (y[i] - fit.a - fit.b * x[i]);
    f += r * r;
  }
  // Only the two sensitive parameters take part in S^2 and C.
  fit.var = f / static_cast<double>(y.size() - 2);
  fit.ca = fit.var * s2 / det;
  fit.cb = fit.var * s0 / det;
  fit.cab = -fit.var * s1 / det;
  return fit;
}

// A weighted straight line at its least-squares solution, against the
// statistics computed here from the normal equations.
TEST_F(StatisticsE2E, WeightedLineMatchesIndependentStatistics) {
  const std::vector<double> x = {0.0, 1.0, 2.0, 3.0, 4.0, 5.0};
  const std::vector<double> y = {1.1, 2.9, 5.2, 6.8, 9.3, 10.9};
  // At weights 1e-7 the normal matrix is of order 1e-14: singular for an
  // absolute pivot test, while the covariance is the same as at weights 1.
  for (const double scale : {1.0, 1e-7}) {
    SCOPED_TRACE(scale);
    std::vector<double> w = {1.0, 2.0, 0.5, 1.0, 1.5, 0.8};
    for (double& v : w) v *= scale;
    const LineFit fit = FitLine(x, y, w);
    const double s0 = fit.s0, s1 = fit.s1, s2 = fit.s2, det = fit.det;
    const double a = fit.a, b = fit.b, var = fit.var;
    const double ca = fit.ca, cb = fit.cb, cab = fit.cab;
    const double t = 2.7764451051977934;  // Student t, 4 dof, 0.975

    WriteCase("line", {"aa", "bb"}, x, y, w, Params({"aa", "bb"}, {a, b}),
              "BeginMathAndStats\nDiffType forward\nDiffIncType absolute\nDiffIncrement 0.01\n"
              "StdDev\nStdErr\nCorrCoeff\nConfidence\nBeale\nLinssen\nCooksD\nMatrices\n"
              "EndMathAndStats\n");
    auto r = RunSerial();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string report = Read("VorOutput0.txt");
    EXPECT_NEAR(LineValue(report, "S^2 : "), var, 1e-6 * var);
    EXPECT_NEAR(StdError(report, "aa"), std::sqrt(ca), 1e-6 * std::sqrt(ca));
    EXPECT_NEAR(StdError(report, "bb"), std::sqrt(cb), 1e-6 * std::sqrt(cb));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(report, m, std::regex("\nbb +([-+0-9.]+) +([-+0-9.]+)")));
    EXPECT_NEAR(std::stod(m[1]), cab / std::sqrt(ca * cb), 1e-3);
    ASSERT_TRUE(std::regex_search(
        report, m,
        std::regex("Linear Confidence Intervals \\(95\\.00%\\)\nParameter "
                   "+Lower Limit +Upper Limit\naa +([-+0-9.Ee]+) +([-+0-9.Ee]+)")))
        << report;
    EXPECT_NEAR(std::stod(m[1]), a - t * std::sqrt(ca), 1e-4);
    EXPECT_NEAR(std::stod(m[2]), a + t * std::sqrt(ca), 1e-4);
    // A linear model: both measures vanish.
    const size_t nl = report.find("\nNon-Linearity Measures\n");
    ASSERT_NE(nl, std::string::npos);
    EXPECT_NE(report.find("Beale (N)     : ", nl), std::string::npos);
    EXPECT_EQ(report.find("Assessment    : Non-Linear", nl), std::string::npos);
    EXPECT_NE(report.find("Assessment    : Linear\n", nl), std::string::npos);
    // Leverage of the first observation: w^2 (s2 - 2 x s1 + x^2 s0) / det.
    const double h0 = w[0] * w[0] * (s2 - 2 * x[0] * s1 + x[0] * x[0] * s0) / det;
    const std::string cooks = report.substr(report.find("\nCook's D\n"));
    ASSERT_TRUE(std::regex_search(cooks, m, std::regex("\ny1 +([0-9.E+-]+) ")));
    EXPECT_NEAR(std::stod(m[1]), h0, 0.01 * h0);
    EXPECT_NE(report.find("\nInverse Normal Matrix\n"), std::string::npos);
  }
}

// No degrees of freedom: error 28 and "not_computed", never inf or nan; the
// F-quantile-driven runs are skipped. A level of 100 percent is refused.
TEST_F(StatisticsE2E, NoDegreesOfFreedomPrintsNotComputed) {
  WriteCase("line", {"aa", "bb"}, {1.0, 2.0}, {3.0, 5.5}, {1.0, 1.0},
            Params({"aa", "bb"}, {1.0, 2.0}),
            "BeginMathAndStats\nDiffType forward\nDiffIncType absolute\nDiffIncrement 0.01\n"
            "CI_Pct 100\nStdDev\nStdErr\nCorrCoeff\nConfidence\nBeale\nLinssen\nCooksD\n"
            "DFBETAS\nEndMathAndStats\n");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  EXPECT_NE(report.find("S^2 : not_computed\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Linear Confidence Intervals (95.00%)"), std::string::npos);
  EXPECT_NE(report.find("Beale (N)     : not_computed"), std::string::npos);
  EXPECT_FALSE(HasNonFinite(report)) << report;
  const std::string model = Read("model.in");
  EXPECT_FALSE(HasNonFinite(model)) << model;
  const std::string errors = Read("VorErrors0.txt");
  EXPECT_NE(errors.find("No degrees of freedom"), std::string::npos) << errors;
  EXPECT_NE(errors.find("CI_Pct"), std::string::npos) << errors;
}

// The options of both statistics sections: a value no option can mean ends
// the run before the model runs; one the option can replace is replaced with
// a message; a misspelled keyword is named with its section.
TEST_F(StatisticsE2E, InvalidOptionsAreRefusedOrReplacedByName) {
  struct Case {
    const char* sections;
    int status;
    const char* error;
  };
  const Case cases[] = {
      {"BeginMathAndStats\nCI_Pct 150\nStdDev\nEndMathAndStats\n", 0,
       "CI_Pct: |150| must lie above 0 and at most 99.9999; using 95"},
      // An increment of 0 gives slopes of 0 / 0.
      {"BeginMathAndStats\nDiffIncType absolute\nDiffIncrement 0\nEndMathAndStats\n", 1,
       "DiffIncrement: |0| must be greater than 0"},
      {"BeginMathAndStats\nDiffRelIncrement\nEndMathAndStats\n", 1,
       "DiffRelIncrement: a number must follow the keyword"},
      {"BeginMathAndStats\nDiffMinIncrement inf\nEndMathAndStats\n", 1,
       "DiffMinIncrement: |inf| is not a finite number"},
      {"BeginMathAndStats\nDiffIncType sideways\nStdDev\nEndMathAndStats\n", 0,
       "DiffIncType: |sideways| is not one of range-relative, value-relative, absolute, optimal"},
      {"BeginMathAndStats\nStdDev\nEndMathAndStats\nBeginMoreStats\nSensitivty\nEndMoreStats\n", 0,
       "Unknown token: Sensitivty (not a keyword of BeginMoreStats)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sections);
    std::remove(Path("VorModel0.txt").c_str());
    WriteCase("line", {"aa", "bb"}, {1.0, 2.0, 3.0}, {3.0, 5.5, 7.9}, {1.0, 1.0, 1.0},
              Params({"aa", "bb"}, {1.0, 2.0}), c.sections);
    auto r = RunSerial();
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    const std::string errors = Read("VorErrors0.txt");
    EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
    EXPECT_EQ(Exists("VorModel0.txt"), c.status == 0);
    if (c.status == 0) {
      EXPECT_NE(Read("VorOutput0.txt").find("\nStatistical Output\n"), std::string::npos);
    }
  }
}

// Two indistinguishable parameters: the inversion fails, the report keeps
// what does not need the inverse and drops what does.
TEST_F(StatisticsE2E, SingularNormalMatrix) {
  WriteCase("sum", {"aa", "bb"}, {1.0, 2.0, 3.0, 4.0}, {2.1, 3.9, 6.2, 7.8}, {1.0, 1.0, 1.0, 1.0},
            Params({"aa", "bb"}, {1.0, 1.0}),
            "BeginMathAndStats\nDiffType forward\nDiffIncType absolute\nDiffIncrement 0.01\n"
            "StdDev\nStdErr\nCorrCoeff\nConfidence\nMatrices\nEndMathAndStats\n");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  EXPECT_NE(report.find("S^2 : "), std::string::npos);
  EXPECT_EQ(report.find("Parameter Variance-Covariance"), std::string::npos) << report;
  EXPECT_EQ(report.find("Linear Confidence Intervals"), std::string::npos);
  EXPECT_NE(report.find("\nNormal Matrix\n"), std::string::npos);
  EXPECT_EQ(report.find("Inverse Normal Matrix"), std::string::npos);
  const std::string errors = Read("VorErrors0.txt");
  EXPECT_NE(errors.find("Could not invert normal matrix (J^T Q J). As such,"), std::string::npos)
      << errors;
  EXPECT_NE(errors.find("  (8)  prediction statistics."), std::string::npos);
}

// Every option on, with a parameter the model ignores: the NOTE block, the
// marked parameter's cells and the residual sections.
TEST_F(StatisticsE2E, AllStatsWithAnInsensitiveParameter) {
  const std::vector<double> x = {0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0};
  const std::vector<double> y = {1.1, 2.9, 5.2, 6.8, 9.3, 10.9, 13.2, 14.8};
  WriteCase("line", {"aa", "bb", "cc"}, x, y, std::vector<double>(x.size(), 1.0),
            Params({"aa", "bb", "cc"}, {1.0, 2.0, 3.0}),
            "BeginMathAndStats\nDiffType forward\nDiffIncType absolute\nDiffIncrement 0.01\n"
            "AllStats\nEndMathAndStats\n");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  EXPECT_NE(report.find("Insensitive observations (0) and/or parameters (1)\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("\nAdjusted Obj.Func. : "), std::string::npos);
  EXPECT_TRUE(std::regex_search(report, std::regex("\ncc +[-+0-9.E]+ +NO\n")));
  EXPECT_TRUE(std::regex_search(report, std::regex("\ncc +not_computed    not_computed    "
                                                   "not_computed    \n")))
      << report;
  EXPECT_TRUE(std::regex_search(report, std::regex("\ncc +: not_computed\n")));
  EXPECT_TRUE(std::regex_search(report, std::regex("\ncc +n/a            n/a            ")));
  // p' = 2 of 3: S^2 = f / (8 - 2).
  const double f = LineValue(report, "\nAdjusted Obj.Func. : ");
  EXPECT_NEAR(LineValue(report, "S^2 : "), f / 6.0, 1e-6 * f);
  for (const char* section :
       {"\nRuns Test on Residuals\n", "\nAutorun Function Test for Lag-1 Autocorrelation",
        "\nMMRI (Alternative Measures of Model Fit)\n", "\nNormalized Residuals\n",
        "\nSample Statistics for Residuals\n", "\nDFBETAS\n", "\nCook's D\n",
        "\nDimensionless Scaled Sensitivities\n", "\n1-Percent Scaled Sensitivities\n",
        "\nComposite Scaled Sensitivities\n", "\nInverse Normal Matrix\n"}) {
    EXPECT_NE(report.find(section), std::string::npos) << section;
  }
  // The best Box-Cox search runs nested; without a lambda the report says 0
  // and the error list says why.
  EXPECT_NE(report.find("\nEstimated Optimal Box-Cox Transformation\nLambda : "),
            std::string::npos);
  if (report.find("Lambda : 0.000000\n") != std::string::npos) {
    EXPECT_NE(Read("VorErrors0.txt").find("Best BoxCox lamba value not computed."),
              std::string::npos);
  }
  EXPECT_FALSE(HasNonFinite(report)) << report;
}

// With two processes the report of process 0 matches the serial one and
// process 1 writes the setup header only.
TEST_F(StatisticsE2E, TwoProcessesReportOnProcessZeroOnly) {
  VOR_REQUIRE_MPI();
  const std::vector<double> x = {0.0, 1.0, 2.0, 3.0, 4.0};
  const std::vector<double> y = {1.0, 3.1, 4.9, 7.2, 8.8};
  WriteCase("line", {"aa", "bb"}, x, y, std::vector<double>(x.size(), 1.0),
            Params({"aa", "bb"}, {1.0, 2.0}),
            "BeginMathAndStats\nDiffType forward\nDiffIncType absolute\nDiffIncrement 0.01\n"
            "Default\nEndMathAndStats\n",
            true);
  auto serial = RunSerial();
  ASSERT_EQ(serial.status, 0) << serial.out << serial.err;
  const std::string expected = Read("VorOutput0.txt");
  auto r = RunMpi(2);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  EXPECT_EQ(report.substr(report.find("\nStatistical Output")),
            expected.substr(expected.find("\nStatistical Output")));
  const std::string other = Read("VorOutput1.txt");
  EXPECT_EQ(other.find("Statistical Output"), std::string::npos);
  EXPECT_NE(other.find("Algorithm: Regression Statistics\n"), std::string::npos);
}

// An objective without observations is refused with a logged error.
TEST_F(StatisticsE2E, ObjectiveWithoutObservationsIsRefused) {
  Write("model.tpl", "line aa bb\n");
  Write("data.txt", "1\n");
  Write("vorIn.txt",
        "ProgramType regressionstatistics\nObjectiveFunction user\nModelExecutable ./nistmodel\n"
        "BeginFilePairs\nmodel.tpl ; model.in\nEndFilePairs\nBeginParams\n"
        "aa 1 0 10 none none none\nbb 1 0 10 none none none\nEndParams\n");
  auto r = RunSerial();
  EXPECT_NE(r.status, 0);
  EXPECT_NE(Read("VorErrors0.txt").find("Regression statistics need observations"),
            std::string::npos)
      << Read("VorErrors0.txt") << r.out;
}

// Prediction intervals of a weighted straight line, computed here from the
// normal equations: with g = (1, x) the prediction's sensitivities,
// sigma = sqrt(g^T S^2 (J^T J)^-1 g) and the limits v -/+ t sigma. The x
// values past the observed ones feed the predictions only.
struct PredictionRow {
  double value = NAN, sd = NAN, lower = NAN, upper = NAN;
  bool computed = false;
};

// The row of one prediction in the "Linear Confidence Intervals on
// Predictions" section; computed is false for a "not_computed" row.
bool FindPrediction(const std::string& report, const std::string& name, PredictionRow* row) {
  const size_t sec = report.find(
      "\nLinear Confidence Intervals on Predictions (95.00%)\n"
      "Prediction       Expected Value  Std. Deviation  Lower Limit     Upper Limit\n");
  if (sec == std::string::npos) return false;
  const std::string rest = report.substr(sec);
  std::smatch m;
  const std::string num = "([-+0-9.Ee]+)";
  if (std::regex_search(
          rest, m,
          std::regex("\n" + name + " +" + num + "  " + num + "  " + num + "  " + num + "\n"))) {
    row->value = std::stod(m[1]);
    row->sd = std::stod(m[2]);
    row->lower = std::stod(m[3]);
    row->upper = std::stod(m[4]);
    row->computed = true;
    return true;
  }
  if (std::regex_search(rest, m,
                        std::regex("\n" + name + " +" + num +
                                   "  not_computed    not_computed    not_computed\n"))) {
    row->value = std::stod(m[1]);
    row->computed = false;
    return true;
  }
  return false;
}

void ExpectPrediction(const std::string& report, const std::string& name, double x,
                      const LineFit& fit, double t) {
  SCOPED_TRACE(name);
  PredictionRow row;
  ASSERT_TRUE(FindPrediction(report, name, &row)) << report;
  ASSERT_TRUE(row.computed);
  const double v = fit.a + fit.b * x;
  const double sd = std::sqrt(fit.ca + 2.0 * x * fit.cab + x * x * fit.cb);
  EXPECT_NEAR(row.value, v, 1e-6 * std::fabs(v));
  EXPECT_NEAR(row.sd, sd, 1e-5 * sd);
  EXPECT_NEAR(row.lower, v - t * sd, 1e-5 * std::fabs(v - t * sd));
  EXPECT_NEAR(row.upper, v + t * sd, 1e-5 * std::fabs(v + t * sd));
}

const char* kPredictions =
    "BeginPredictions\n"
    "# two predictions from x values that no observation uses\n"
    "far      model.out ; y7 0 2\n"
    "behind   model.out ; y8 0 2 ' ' yes\n"
    "EndPredictions\n";

// Serially and on two processes (where the prediction rows are split over
// the processes like the observation columns) the same intervals, equal to
// the independent ones; the predictions force the covariance on. The model
// runs in run folders, so the predictions must be read from there.
TEST_F(StatisticsE2E, PredictionIntervalsMatchIndependentStatistics) {
  const std::vector<double> x = {0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 7.5, -2.0};
  const std::vector<double> y = {1.1, 2.9, 5.2, 6.8, 9.3, 10.9};
  const std::vector<double> w = {1.0, 2.0, 0.5, 1.0, 1.5, 0.8};
  const LineFit fit = FitLine(x, y, w);
  const double t = 2.7764451051977934;  // Student t, 4 dof, 0.975
  WriteCase("line", {"aa", "bb"}, x, y, w, Params({"aa", "bb"}, {fit.a, fit.b}),
            "BeginMathAndStats\nDiffType forward\nDiffIncType absolute\nDiffIncrement 0.01\n"
            "EndMathAndStats\n" +
                std::string(kPredictions),
            true);
  auto serial = RunSerial();
  ASSERT_EQ(serial.status, 0) << serial.out << serial.err;
  const std::string expected = Read("VorOutput0.txt");
  ExpectPrediction(expected, "far", 7.5, fit, t);
  ExpectPrediction(expected, "behind", -2.0, fit, t);
  EXPECT_NE(expected.find("\nParameter Variance-Covariance\n"), std::string::npos);
  EXPECT_NE(expected.find("\nParameter Standard Error\n"), std::string::npos);
  EXPECT_NEAR(StdError(expected, "bb"), std::sqrt(fit.cb), 1e-6 * std::sqrt(fit.cb));
  // The section comes last.
  EXPECT_EQ(expected.find("\n\n", expected.find("Linear Confidence Intervals on Predictions")),
            std::string::npos);

  VOR_REQUIRE_MPI();
  auto r = RunMpi(2);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  ExpectPrediction(report, "far", 7.5, fit, t);
  ExpectPrediction(report, "behind", -2.0, fit, t);
  EXPECT_EQ(report.substr(report.find("\nStatistical Output")),
            expected.substr(expected.find("\nStatistical Output")));
  EXPECT_EQ(Read("VorOutput1.txt").find("Predictions"), std::string::npos);
}

// An insensitive parameter takes no part in a prediction's variance, while
// the Student t keeps n - p degrees of freedom; a singular normal matrix
// leaves the values and drops the intervals.
TEST_F(StatisticsE2E, PredictionsWithInsensitiveParameterOrSingularMatrix) {
  const std::vector<double> x = {0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 10.0, -3.0};
  const std::vector<double> y = {1.1, 2.9, 5.2, 6.8, 9.3, 10.9, 13.2, 14.8};
  const std::vector<double> w(y.size(), 1.0);
  const LineFit fit = FitLine(x, y, w);
  const std::string predictions =
      "BeginPredictions\nfar model.out ; y9 0 2\nbehind model.out ; y10 0 2\nEndPredictions\n";
  const std::string stats =
      "BeginMathAndStats\nDiffType forward\nDiffIncType absolute\nDiffIncrement 0.01\n"
      "EndMathAndStats\n" +
      predictions;
  {
    SCOPED_TRACE("insensitive parameter");
    WriteCase("line", {"aa", "bb", "cc"}, x, y, w, Params({"aa", "bb", "cc"}, {fit.a, fit.b, 3.0}),
              stats);
    auto r = RunSerial();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string report = Read("VorOutput0.txt");
    ASSERT_NE(report.find("Insensitive observations (0) and/or parameters (1)\n"),
              std::string::npos);
    // S^2 and C use n' - p' = 6; the quantile uses n - p = 5.
    const double t5 = 2.5705818366147395;  // Student t, 5 dof, 0.975
    ExpectPrediction(report, "far", 10.0, fit, t5);
    ExpectPrediction(report, "behind", -3.0, fit, t5);
  }
  {
    SCOPED_TRACE("singular normal matrix");
    WriteCase("sum", {"aa", "bb"}, x, y, w, Params({"aa", "bb"}, {1.0, 1.0}), stats);
    auto r = RunSerial();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string report = Read("VorOutput0.txt");
    PredictionRow row;
    ASSERT_TRUE(FindPrediction(report, "far", &row)) << report;
    EXPECT_FALSE(row.computed);
    EXPECT_NEAR(row.value, 20.0, 1e-9);  // (1 + 1) * 10
    ASSERT_TRUE(FindPrediction(report, "behind", &row));
    EXPECT_FALSE(row.computed);
    EXPECT_NEAR(row.value, -6.0, 1e-9);
    EXPECT_EQ(report.find("Parameter Variance-Covariance"), std::string::npos);
  }
}

// A missing prediction output ends the run with the variable's recipe.
TEST_F(StatisticsE2E, UnreadablePredictionEndsTheRunWithItsRecipe) {
  WriteCase("line", {"aa", "bb"}, {0.0, 1.0, 2.0}, {1.0, 3.1, 4.9}, {1.0, 1.0, 1.0},
            Params({"aa", "bb"}, {1.0, 2.0}),
            "BeginPredictions\nq1 model.out ; y9 0 2\nEndPredictions\n");
  auto r = RunSerial();
  EXPECT_NE(r.status, 0);
  const std::string errors = Read("VorErrors0.txt");
  EXPECT_NE(errors.find("Vorlane failed to process the following response variable:"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("Name    : q1"), std::string::npos);
  EXPECT_NE(errors.find("Keyword : y9"), std::string::npos);
  EXPECT_EQ(Read("VorOutput0.txt").find("Statistical Output"), std::string::npos);
}

// Residuals 2, -1, 0 (the model gives 0 everywhere): the ordered residuals,
// the middle normal score and the sample extremes; with n' - p' = 1 the
// corrected criteria are not computed.
TEST_F(StatisticsE2E, NormalPlotAndCriteriaOfThreeResiduals) {
  WriteCase("line", {"aa", "bb"}, {1.0, 2.0, 3.0}, {2.0, -1.0, 0.0}, {1.0, 1.0, 1.0},
            "aa 0 -10 10 none none none\nbb 0 -10 10 none none none\n",
            "BeginMathAndStats\nDiffType forward\nDiffIncType absolute\nDiffIncrement 0.01\n"
            "NormPlot\nMMRI\nEndMathAndStats\n");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      report, m,
      std::regex("r_expected      r_ordered\n(\\S+)  (\\S+)\n(\\S+)  (\\S+)\n(\\S+)  (\\S+)\n")))
      << report;
  EXPECT_DOUBLE_EQ(std::stod(m[2]), -1.0);
  EXPECT_DOUBLE_EQ(std::stod(m[4]), 0.0);
  EXPECT_DOUBLE_EQ(std::stod(m[6]), 2.0);
  EXPECT_NEAR(std::stod(m[3]), 0.0, 1e-6);
  EXPECT_LT(std::stod(m[1]), 0.0);
  EXPECT_NE(report.find("Minumum       : -1.000000E+00\n"), std::string::npos);
  EXPECT_NE(report.find("Maximum       : 2.000000E+00\n"), std::string::npos);
  EXPECT_NE(report.find("Corrected Akaike Information Criterion (AICc) : not computed\n"),
            std::string::npos);
  EXPECT_NE(report.find("Akaike Information Criterion           (AIC)  : "), std::string::npos);
}

// The report that cannot take the statistics (here a folder by its name,
// made by the model) is logged once; the printed statistics and the status
// are those of a normal run.
TEST_F(StatisticsE2E, UnopenableReportIsLoggedAndTheRunGoesOn) {
  WriteCase("line", {"aa", "bb"}, {1.0, 2.0, 3.0}, {2.0, -1.0, 0.5}, {1.0, 1.0, 1.0},
            "aa 0 -10 10 none none none\nbb 0 -10 10 none none none\n",
            "BeginMathAndStats\nStdErr\nEndMathAndStats\n");
  WriteScript("wrap.sh",
              "./nistmodel || exit 1\n"
              "[ -d VorOutput0.txt ] || { rm -f VorOutput0.txt && mkdir VorOutput0.txt; }\n");
  std::string input = Read("vorIn.txt");
  const std::string exe = "ModelExecutable ./nistmodel";
  input.replace(input.find(exe), exe.size(), "ModelExecutable ./wrap.sh");
  Write("vorIn.txt", input);
  auto r = RunSerial();
  const std::string errors = Read("VorErrors0.txt");
  EXPECT_EQ(r.status, 0) << r.out << r.err << errors;
  const std::string message = "Couldn't open VorOutput0.txt for the statistics report";
  EXPECT_NE(errors.find(message), std::string::npos) << errors;
  EXPECT_EQ(errors.find(message), errors.rfind(message)) << errors;
  EXPECT_NE(r.out.find("Parameter Standard Error"), std::string::npos) << r.out;
}

}  // namespace
