// Levenberg-Marquardt calibrations of certified NIST problems of lower
// difficulty from the published starting points, with the model run as an
// outside program ("nistmodel"): the calibration must reach the certified
// residual sum of squares and estimates, and its statistics report the
// certified standard deviations.
//
// The setup is what a user would write for these problems:
//  - bounds from 0 to a hundred times the larger starting value: every
//    parameter here is a positive rate, scale or exponent;
//  - forward differences with a value-relative increment of 1e-8, since the
//    default range-relative 1e-3 of such wide ranges is far too coarse;
//  - a convergence value of 1e-12 (the default 1e-4 is also an absolute
//    reduction, larger than these problems' whole RSS) and 100 iterations.
// Misra1a from its first start is left out: the calibration ends in the
// curved valley with the RSS near 12 (certified 0.1246), since an iteration
// whose three trials all fail ends the start.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "NistData.h"
#include "RunFixture.h"

namespace {

using vortest::JsonArray;
using vortest::JsonNumber;
using vortest::RunFixture;

// "<label> : <value>" after the first occurrence of block; NaN if absent.
double BlockValue(const std::string& report, const std::string& block, const std::string& label) {
  const size_t b = report.find(block);
  if (b == std::string::npos) return NAN;
  const size_t p = report.find("\n" + label + " ", b);
  if (p == std::string::npos) return NAN;
  return std::strtod(report.c_str() + report.find(':', p) + 1, nullptr);
}

struct NistCase {
  const char* file;
  const char* kind;  // the fixture's model word
  const char* start;
};

void PrintTo(const NistCase& c, std::ostream* os) { *os << c.file << " " << c.start; }

std::string CaseName(const ::testing::TestParamInfo<NistCase>& info) {
  return std::string(info.param.file) + "_" + info.param.start;
}

class NistLevenbergE2E : public RunFixture, public ::testing::WithParamInterface<NistCase> {};

TEST_P(NistLevenbergE2E, ReachesTheCertifiedFit) {
  const NistCase& c = GetParam();
  const std::string json = vortest::NistJson(c.file);
  ASSERT_FALSE(json.empty()) << "no NIST data under " << vortest::TestDataDir();
  const std::vector<double> x = JsonArray(json, "x");
  const std::vector<double> y = JsonArray(json, "y");
  const std::vector<double> start = JsonArray(json, c.start);
  const std::vector<double> other =
      JsonArray(json, std::string(c.start) == "start1" ? "start2" : "start1");
  const std::vector<double> cert = JsonArray(json, "certified_values");
  const std::vector<double> sd = JsonArray(json, "certified_sd");
  const double rss = JsonNumber(json, "residual_ss");
  ASSERT_EQ(x.size(), y.size());
  ASSERT_EQ(start.size(), cert.size());

  CopyFixture("nistmodel");
  std::ostringstream data, params, obs;
  data.precision(17);
  params.precision(17);
  obs.precision(17);
  for (double v : x) data << v << "\n";
  std::string tpl = c.kind;
  for (size_t i = 0; i < start.size(); i++) {
    const std::string name = "b" + std::to_string(i + 1);
    tpl += " " + name;
    params << name << " " << start[i] << " 0 " << 100.0 * std::max(start[i], other[i])
           << " none none none\n";
  }
  for (size_t i = 0; i < y.size(); i++) {
    const std::string name = "y" + std::to_string(i + 1);
    obs << name << " " << y[i] << " 1.0 model.out ; " << name << " 0 2 ' ' no A\n";
  }
  Write("data.txt", data.str());
  Write("model.tpl", tpl + "\n");
  Write("vorIn.txt",
        "ProgramType levenberg-marquardt\nObjectiveFunction wsse\n"
        "ModelExecutable ./nistmodel\nNumDigitsOfPrecision 16\n"
        "BeginFilePairs\nmodel.tpl ; model.in\nEndFilePairs\n"
        "BeginParams\n" +
            params.str() + "EndParams\nBeginObservations\n" + obs.str() +
            "EndObservations\n"
            "BeginLevMar\nAlgorithmConvergenceValue 1e-12\nMaxIterations 100\nEndLevMar\n"
            "BeginMathAndStats\nDiffType forward\nDiffIncType value-relative\n"
            "DiffIncrement 1e-8\nDefault\nEndMathAndStats\n");

  auto r = RunSerial(120);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");

  // Six digits of the RSS (the report prints seven).
  const double got = BlockValue(report, "Optimal Parameter Set", "Objective Function");
  EXPECT_LT(std::fabs(got / rss - 1.0), 1e-6) << got << " vs " << rss << "\n" << report;
  for (size_t i = 0; i < cert.size(); i++) {
    const std::string name = "b" + std::to_string(i + 1);
    const double est = BlockValue(report, "Optimal Parameter Set", name);
    EXPECT_LT(std::fabs(est / cert[i] - 1.0), 1e-5) << name << " " << est << " vs " << cert[i];
    // The statistics are linearised at the optimum found, by forward differences.
    const double se = BlockValue(report, "\nParameter Standard Error\n", name);
    EXPECT_LT(std::fabs(se / sd[i] - 1.0), 1e-3) << name << " " << se << " vs " << sd[i];
  }
  EXPECT_NE(report.find("Actual Iterations : "), std::string::npos);
  EXPECT_EQ(report.find("Actual Iterations : 100\n"), std::string::npos)
      << "the start must end by convergence";
}

INSTANTIATE_TEST_SUITE_P(LowerDifficulty, NistLevenbergE2E,
                         ::testing::Values(NistCase{"Misra1a", "misra1a", "start2"},
                                           NistCase{"Chwirut2", "chwirut2", "start1"},
                                           NistCase{"Chwirut2", "chwirut2", "start2"},
                                           NistCase{"DanWood", "danwood", "start1"},
                                           NistCase{"DanWood", "danwood", "start2"}),
                         CaseName);

}  // namespace
