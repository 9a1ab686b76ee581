// Every example of examples/ run as its README tells a user to run it: the
// folder copied into a fresh one, the example's input (or one of its
// variants) as "vorIn.txt", the deliverable started there. Each run must end
// with status 0 and reach the optimum that the input's header states, within
// what its budget reaches with its seed, so that a broken search or an
// example that no longer fits the programs fails here.
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "RunFixture.h"

namespace {

using vortest::Lines;
using vortest::RunFixture;
namespace fs = std::filesystem;

using Rows = std::vector<std::vector<double>>;

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The "label : value" lines of the last block under heading, up to the next
// empty line.
std::map<std::string, double> Block(const std::string& report, const std::string& heading) {
  std::map<std::string, double> values;
  const size_t at = report.rfind("\n" + heading + "\n");
  if (at == std::string::npos) return values;
  for (const std::string& line : Lines(report.substr(at + heading.size() + 2))) {
    if (Trim(line).empty()) break;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    values[Trim(line.substr(0, colon))] = std::strtod(line.c_str() + colon + 1, nullptr);
  }
  return values;
}

// The rows of numbers below the column header at lines[header], up to the
// next empty line; a row's leading word is kept in names when it is not a
// number (the tables of parameters and constraints).
Rows RowsBelow(const std::vector<std::string>& lines, size_t header,
               std::vector<std::string>* names) {
  Rows rows;
  for (size_t i = header + 1; i < lines.size() && !Trim(lines[i]).empty(); i++) {
    std::istringstream in(lines[i]);
    std::string word;
    std::vector<double> row;
    while (in >> word) {
      char* end = nullptr;
      const double v = std::strtod(word.c_str(), &end);
      if (end != nullptr && *end == '\0') {
        row.push_back(v);
      } else if (names != nullptr && row.empty()) {
        names->push_back(word);
      }
    }
    rows.push_back(row);
  }
  return rows;
}

// The table under the last line that is exactly title (its column header
// comes next).
Rows Table(const std::string& report, const std::string& title,
           std::vector<std::string>* names = nullptr) {
  const std::vector<std::string> lines = Lines(report);
  for (size_t i = lines.size(); i-- > 0;) {
    if (lines[i] == title) return RowsBelow(lines, i + 1, names);
  }
  return {};
}

// The table below the last column header that begins with header.
Rows TableBelow(const std::string& report, const std::string& header) {
  const std::vector<std::string> lines = Lines(report);
  for (size_t i = lines.size(); i-- > 0;) {
    if (lines[i].rfind(header, 0) == 0) return RowsBelow(lines, i, nullptr);
  }
  return {};
}

enum class Runner { kSerial, kThreeProcesses, kFrontEnd };

// A value of the optimal set that must lie within tolerance of value.
struct Near {
  const char* label;
  double value;
  double tolerance;
};

struct Example {
  const char* name;
  const char* folder;  // under examples/
  const char* input;   // the file that becomes "vorIn.txt"
  Runner runner;
  std::vector<Near> optimum;  // the optimal set of "VorOutput0.txt"
  double maxObjective;        // its objective at most this
  // What the example shows besides its optimal set.
  std::function<void(const RunFixture&, const vortest::RunResult&)> more;
};

void PrintTo(const Example& e, std::ostream* os) { *os << e.name; }

// The true values lie inside the linear confidence limits of the statistics.
std::function<void(const RunFixture&, const vortest::RunResult&)> TrueValuesWithinConfidence(
    std::vector<std::pair<std::string, double>> truth) {
  return [truth](const RunFixture& f, const vortest::RunResult&) {
    const std::string report = f.Read("VorOutput0.txt");
    std::vector<std::string> names;
    const Rows limits = Table(report, "Linear Confidence Intervals (95.00%)", &names);
    ASSERT_EQ(names.size(), truth.size()) << report;
    for (size_t i = 0; i < truth.size(); i++) {
      EXPECT_EQ(names[i], truth[i].first);
      ASSERT_EQ(limits[i].size(), 2u) << names[i];
      EXPECT_LT(limits[i][0], truth[i].second) << names[i];
      EXPECT_GT(limits[i][1], truth[i].second) << names[i];
    }
  };
}

// examples/cleanup: the non-dominated designs lie on the known front
// MassLeft = 100 exp(-0.15 Cost), with the well on the plume's axis, and
// span it from no pumping to the largest rate.
void OnTheCleanUpFront(const RunFixture& f, const vortest::RunResult&) {
  const std::string report = f.Read("VorOutput0.txt");
  const Rows front = Table(report, "Non-Dominated Solutions");
  ASSERT_GE(front.size(), 20u) << report;
  double lo = 1e300, hi = -1e300;
  for (const auto& a : front) {
    ASSERT_EQ(a.size(), 4u);  // Cost, MassLeft, PumpRate, WellOffset
    for (const auto& b : front) {
      if (&a != &b) {
        EXPECT_FALSE(b[0] <= a[0] && b[1] <= a[1]) << a[0] << " " << a[1];
      }
    }
    EXPECT_LT(a[1] - 100.0 * std::exp(-0.15 * a[0]), 3.0) << a[0] << " " << a[1];
    if (a[2] > 1.0) {
      EXPECT_LT(std::fabs(a[3]), 6.0) << a[2] << " " << a[3];
    }
    lo = std::fmin(lo, a[0]);
    hi = std::fmax(hi, a[0]);
  }
  EXPECT_LT(lo, 1.0);
  EXPECT_GT(hi, 19.0);
}

// examples/pumpingtest with GLUE: every kept set is behavioural.
void AllKeptSetsBehavioural(const RunFixture& f, const vortest::RunResult&) {
  const std::string report = f.Read("VorOutput0.txt");
  EXPECT_NE(report.find("Actual Num. Behavorial  : 10\nDesired Num. Behavorial : 10\n"),
            std::string::npos)
      << report;
  // Sample, objective, Transmiss, Radius; the model's metrics follow.
  int kept = 0;
  for (const auto& row : TableBelow(report, "Sample  obj.function")) {
    if (row.size() != 4u) continue;
    kept++;
    EXPECT_LT(row[1], 0.5);
  }
  EXPECT_EQ(kept, 10) << report;
}

// examples/reservoir with DDS-AU: the searches' samples below the threshold
// are near the true values, and each search kept its own report.
void BehaviouralSamplesNearTheTruth(const RunFixture& f, const vortest::RunResult&) {
  const std::string summary = f.Read("VorOutputDDSAU.txt");
  const Rows samples = Table(summary, "List of Behavioral Solutions");
  ASSERT_GE(samples.size(), 3u) << summary;
  for (const auto& s : samples) {
    ASSERT_EQ(s.size(), 5u);  // search, run, objective, Coef, Krec
    EXPECT_LE(s[2], 0.5);
    EXPECT_NEAR(s[3], 0.6, 0.03);
    EXPECT_NEAR(s[4], 0.3, 0.03);
  }
  for (int k = 0; k < 6; k++) {
    EXPECT_TRUE(f.Exists("VorOutput0_DDS" + std::to_string(k) + ".txt")) << k;
  }
}

// examples/pipes: the best design keeps to the head-loss limit.
void KeepsToTheHeadLossLimit(const RunFixture& f, const vortest::RunResult&) {
  const std::string report = f.Read("VorOutput0.txt");
  std::vector<std::string> names;
  const Rows rows = Table(report, "Summary of Constraints", &names);
  ASSERT_EQ(names, std::vector<std::string>{"MaxLoss"}) << report;
  ASSERT_EQ(rows[0].size(), 2u);  // violation, penalty
  EXPECT_LT(rows[0][0], 0.01);
}

// examples/parallel: the two workers ran the budget between them, in turn,
// each in its own run folder.
void WorkersShareTheBudget(const RunFixture& f, const vortest::RunResult& r) {
  for (int p = 1; p <= 2; p++) {
    EXPECT_NE(r.out.find("slave " + std::to_string(p) + " handled 125 tasks"), std::string::npos)
        << r.out;
    EXPECT_TRUE(f.Exists("run" + std::to_string(p) + "/outflow.txt")) << p;
  }
}

const double kAny = NAN;

const Example kExamples[] = {
    // Local searches with statistics.
    {"DecayLevenbergMarquardt",
     "decay",
     "vorIn.txt",
     Runner::kSerial,
     {{"Cinit", 12.506, 0.002}, {"krate", 0.35021, 0.0001}},
     1.73e-3,
     TrueValuesWithinConfidence({{"Cinit", 12.5}, {"krate", 0.35}})},
    {"DecayPowell",
     "decay",
     "vorIn-powell.txt",
     Runner::kSerial,
     {{"Cinit", 12.506, 0.002}, {"krate", 0.35021, 0.0001}},
     1.73e-3,
     TrueValuesWithinConfidence({{"Cinit", 12.5}, {"krate", 0.35}})},
    {"DecayDDS",
     "decay",
     "vorIn-dds.txt",
     Runner::kSerial,
     {{"Cinit", 12.506, 0.06}, {"krate", 0.35021, 0.001}},
     4e-3,
     nullptr},
    // The DDS family.
    {"ReservoirDDS",
     "reservoir",
     "vorIn.txt",
     Runner::kSerial,
     {{"Coef", 0.6, 0.01}, {"Krec", 0.3, 0.005}},
     0.03,
     nullptr},
    {"ReservoirDDSAU",
     "reservoir",
     "vorIn-ddsau.txt",
     Runner::kSerial,
     {},
     kAny,
     BehaviouralSamplesNearTheTruth},
    // Population searches.
    {"InfiltrationSCEUA",
     "infiltration",
     "vorIn.txt",
     Runner::kSerial,
     {{"InitRate", 75, 0.01}, {"FinalRate", 12, 0.01}, {"DecayK", 3, 0.001}},
     1e-5,
     nullptr},
    {"InfiltrationParticleSwarm",
     "infiltration",
     "vorIn-particleswarm.txt",
     Runner::kSerial,
     {{"InitRate", 75, 0.2}, {"FinalRate", 12, 0.02}, {"DecayK", 3, 0.01}},
     0.01,
     nullptr},
    {"InfiltrationGeneticAlgorithm",
     "infiltration",
     "vorIn-geneticalgorithm.txt",
     Runner::kSerial,
     {{"InitRate", 75, 0.5}, {"FinalRate", 12, 0.2}, {"DecayK", 3, 0.1}},
     0.5,
     nullptr},
    // Annealing.
    {"RatingCurveVanderbiltAnnealing",
     "ratingcurve",
     "vorIn.txt",
     Runner::kSerial,
     {{"CoefA", 15, 0.1}, {"StageZero", 0.2, 0.005}, {"ExpB", 1.6, 0.01}},
     1e-4,
     nullptr},
    {"RatingCurveAnnealing",
     "ratingcurve",
     "vorIn-simulatedannealing.txt",
     Runner::kSerial,
     {{"CoefA", 15, 0.5}, {"StageZero", 0.2, 0.02}, {"ExpB", 1.6, 0.1}},
     0.01,
     nullptr},
    // Sampling and GLUE.
    {"PumpingTestGLUE",
     "pumpingtest",
     "vorIn.txt",
     Runner::kSerial,
     {{"Transmiss", 0.001, 0.00005}, {"Radius", 300, 30}},
     0.05,
     AllKeptSetsBehavioural},
    {"PumpingTestGrid",
     "pumpingtest",
     "vorIn-gridalgorithm.txt",
     Runner::kSerial,
     {{"Transmiss", 0.001, 1e-9}, {"Radius", 300, 1e-6}},
     1e-10,
     nullptr},
    // Multi-objective.
    {"CleanUpPADDS", "cleanup", "vorIn.txt", Runner::kSerial, {}, kAny, OnTheCleanUpFront},
    // Constrained objectives.
    {"PipesConstrainedCost",
     "pipes",
     "vorIn.txt",
     Runner::kSerial,
     {{"DiamUp", 30.641, 0.3}, {"DiamDown", 24.320, 0.3}},
     400775 * 1.001,
     KeepsToTheHeadLossLimit},
    // The built-in isotherm and the isotherm front end.
    {"IsothermBuiltIn",
     "isotherm",
     "vorIn.txt",
     Runner::kSerial,
     {{"Q0Val", 12, 1e-3}, {"bVal", 0.8, 1e-4}},
     1e-8,
     nullptr},
    {"IsothermFrontEnd",
     "isotherm-fitting",
     "",
     Runner::kFrontEnd,
     {{"KfVal", 2.5, 1e-4}, {"(1/n)Val", 0.7, 1e-4}},
     1e-9,
     nullptr},
    // A parallel run.
    {"ReservoirParallelDDS",
     "parallel",
     "vorIn.txt",
     Runner::kThreeProcesses,
     {{"Coef", 0.6, 0.002}, {"Krec", 0.3, 0.001}},
     1e-3,
     WorkersShareTheBudget},
};

class ExamplesE2E : public RunFixture, public ::testing::WithParamInterface<Example> {};

TEST_P(ExamplesE2E, RunsToItsKnownOptimum) {
  const Example& e = GetParam();
  if (e.runner == Runner::kThreeProcesses) VOR_REQUIRE_MPI();
  const fs::path source = fs::path(vortest::SourceDir()) / "examples" / e.folder;
  ASSERT_TRUE(fs::is_directory(source)) << source;
  fs::copy(source, dir, fs::copy_options::recursive);
  if (std::string(e.input) != "" && std::string(e.input) != "vorIn.txt") {
    fs::copy_file(Path(e.input), Path("vorIn.txt"), fs::copy_options::overwrite_existing);
  }

  vortest::RunResult r;
  switch (e.runner) {
    case Runner::kSerial:
      r = RunSerial();
      break;
    case Runner::kThreeProcesses:
      r = RunMpi(3);
      break;
    case Runner::kFrontEnd:
      r = RunCommand(vortest::Quote(VORLANE_ISOTHERM_EXE));
      break;
  }
  ASSERT_EQ(r.status, 0) << r.out << r.err << Read("VorErrors0.txt");

  if (!e.optimum.empty()) {
    const std::string report = Read("VorOutput0.txt");
    std::map<std::string, double> optimal = Block(report, "Optimal Parameter Set");
    ASSERT_EQ(optimal.size(), e.optimum.size() + 1) << report;
    EXPECT_LE(optimal["Objective Function"], e.maxObjective) << report;
    for (const Near& n : e.optimum) {
      ASSERT_EQ(optimal.count(n.label), 1u) << n.label << "\n" << report;
      EXPECT_NEAR(optimal[n.label], n.value, n.tolerance) << n.label;
    }
  }
  if (e.more) e.more(*this, r);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExamplesE2E, ::testing::ValuesIn(kExamples),
                         [](const ::testing::TestParamInfo<Example>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
