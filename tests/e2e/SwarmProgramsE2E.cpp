// Whole runs of the asynchronous parallel particle swarm (master and
// workers under mpirun) on the fixture model "ddsmodel" (objective
// sum_i (value_i - (i + 1))^2), and of the swarm followed by
// Levenberg-Marquardt on a certified NIST problem with the "nistmodel" fixture.
#include <cctype>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "FixtureModels.h"
#include "NistData.h"
#include "RunFixture.h"

namespace {

using vortest::JsonArray;
using vortest::JsonNumber;
using vortest::Lines;
using vortest::RunFixture;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// "<label> : <value>" after the first occurrence of block; NaN if absent.
double BlockValue(const std::string& report, const std::string& block, const std::string& label) {
  const size_t b = report.find(block);
  // The NaN returned for a missing block or label fails the checks that use it, since EXPECT_NEAR
  // and EXPECT_LT are both false for NaN.
  if (b == std::string::npos) return NAN;
  // Searching from the block's position skips earlier lines with the same label. The leading
  // newline and trailing blank make the label a whole word at the start of a line, so "b1" does
  // not match a line for "b10".
  const size_t p = report.find("\n" + label + " ", b);
  if (p == std::string::npos) return NAN;
  return std::strtod(report.c_str() + report.find(':', p) + 1, nullptr);
}

// Counts the lines that start with a digit, which are the run numbers. The header starts with
// "Run" and is left out, and the empty() test keeps l[0] from being read on a blank line.
int NumRecords(const std::string& text) {
  int n = 0;
  for (const std::string& l : Lines(text)) n += (!l.empty() && std::isdigit(l[0])) ? 1 : 0;
  return n;
}

class APPSOE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    vortest::WriteDdsModel(*this, 2);
  }
  // The extra lines go in among the general settings, ahead of the file pairs, and the algorithm's
  // section comes last. Each call writes the whole input, so any edit of vorIn.txt has to follow
  // it.
  void WriteInput(const std::string& section, const std::string& extra = "") {
    Write("vorIn.txt",
          "ProgramType appso\nObjectiveFunction user\nModelExecutable ./ddsmodel\n"
          "RandomSeed 4321\nModelSubdir run\n" +
              extra + "\n" + vortest::kAbcFilePairs + vortest::AbcParams(2) + section);
  }
};

// With two parameters the objective is (aval - 1)^2 + (bval - 2)^2, so the optimum is at 1 and 2.
// Of the three processes, rank 0 is the master and ranks 1 and 2 are the workers.
TEST_F(APPSOE2E, WorkersEvaluateTheSwarmAndTheMasterReportsTheOptimum) {
  VOR_REQUIRE_MPI();
  WriteInput("BeginAPPSO\nSwarmSize 8\nNumGenerations 30\nInitPopulationMethod lhs\nEndAPPSO\n");
  auto r = RunMpi(3);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  EXPECT_NEAR(BlockValue(report, "Optimal Parameter Set", "aval"), 1.0, 0.01) << report;
  EXPECT_NEAR(BlockValue(report, "Optimal Parameter Set", "bval"), 2.0, 0.01);
  EXPECT_TRUE(Has(report, "Asynchronous Parallel Particle Swarm Optimization"));
  EXPECT_TRUE(Has(report, "Actual Generations      : 30\n"));
  // The unknown token is only reported: the run still ends with status 0 and completes its
  // generations.
  EXPECT_TRUE(Has(Read("VorErrors0.txt"), "Unknown token: InitPopulationMethod lhs"));
  // The workers ran the 8 x 31 particles between them; the master only the
  // final evaluation of the best point.
  EXPECT_EQ(NumRecords(Read("VorModel1.txt")) + NumRecords(Read("VorModel2.txt")), 248);
  EXPECT_EQ(NumRecords(Read("VorModel0.txt")), 1);
  // The total adds the master's single run to those of the workers: 248 + 1 = 249.
  EXPECT_TRUE(Has(Read("VorOutput0.txt"), "Total Evals             : 249\n"));
}

TEST_F(APPSOE2E, FewerParticlesThanWorkersWithOrderedReceives) {
  VOR_REQUIRE_MPI();
  // Worker 4 never gets a particle: the fixed receive order must pass it by.
  WriteInput("BeginAPPSO\nSwarmSize 3\nNumGenerations 10\nEndAPPSO\n", "SynchReceives yes");
  // Five processes make one master and four workers for three particles.
  auto r = RunMpi(5, 120);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Has(Read("VorOutput0.txt"), "Optimal Parameter Set"));
  EXPECT_EQ(NumRecords(Read("VorModel4.txt")), 0);
  int runs = 0;
  for (int p = 1; p <= 3; p++) runs += NumRecords(Read("VorModel" + std::to_string(p) + ".txt"));
  // Three particles over the starting swarm and 10 generations: 3 x 11 = 33.
  EXPECT_EQ(runs, 33);
  EXPECT_TRUE(Has(Read("VorStatus0.txt"), "PercentComplete : 100.000000"));
}

// The script logs a run only if the model succeeded. It tests for at least 40 lines, not exactly
// 40, because two workers append to the same log and one may count after both have written. The
// final "exit 0" is needed because the bracket test fails until the 40th run, and that failure
// would otherwise be the script's status.
TEST_F(APPSOE2E, StopFileEndsEveryProcessInTheSameGeneration) {
  VOR_REQUIRE_MPI();
  // A full run would take 6 x 201 = 1206 evaluations, so a stop after about 40 falls far from the
  // natural end.
  WriteInput("BeginAPPSO\nSwarmSize 6\nNumGenerations 200\nEndAPPSO\n");
  // The model runs in each process's run folder; after 40 runs in all it
  // leaves the stop file in the working folder.
  WriteScript("stopper.sh",
              "../ddsmodel || exit 1\necho run >> ../runs.log\n"
              "[ $(wc -l < ../runs.log) -ge 40 ] && touch ../VorQuit.txt\nexit 0\n");
  std::string input = Read("vorIn.txt");
  // 10 is the length of "./ddsmodel", so exactly the executable's name is exchanged.
  input.replace(input.find("./ddsmodel"), 10, "./stopper.sh");
  Write("vorIn.txt", input);
  auto r = RunMpi(3, 120);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  EXPECT_TRUE(Has(report, "Optimal Parameter Set"));
  // The generation reached depends on timing, so the test only rules out the full 200.
  EXPECT_FALSE(Has(report, "Actual Generations      : 200\n"));
}

TEST_F(APPSOE2E, CalibrationAppendsTheStatisticsOfTheBestPoint) {
  VOR_REQUIRE_MPI();
  WriteInput("BeginAPPSO\nSwarmSize 6\nNumGenerations 15\nEndAPPSO\n");
  // This transforms the input just written, so it must come after WriteInput.
  Write("vorIn.txt", vortest::DdsLeastSquares(Read("vorIn.txt"), {1, 2, 1}));
  auto r = RunMpi(2);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  const size_t optimal = report.find("Optimal Parameter Set");
  ASSERT_NE(optimal, std::string::npos);
  // The search starts at the optimum's position, so statistics printed only before it would not
  // pass.
  EXPECT_NE(report.find("Statistical Output", optimal), std::string::npos);
}

TEST_F(APPSOE2E, OneProcessIsRefused) {
  WriteInput("BeginAPPSO\nSwarmSize 4\nNumGenerations 2\nEndAPPSO\n");
  auto r = RunSerial();
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(Has(Read("VorErrors0.txt"), "APPSO requires at least 2 processors"));
  // No evaluation record means the refusal came before any model run.
  EXPECT_FALSE(Exists("VorModel0.txt"));
}

class PSOLevmarE2E : public RunFixture {
 protected:
  // DanWood, y = b1 x^b2, with the swarm searching a box around the fit.
  void WriteNistInput(const std::string& objective) {
    // gtest's ASSERT macros return without a value, so a helper that uses them has to return void.
    const std::string json = vortest::NistJson("DanWood");
    ASSERT_FALSE(json.empty()) << "no NIST data under " << vortest::TestDataDir();
    const std::vector<double> x = JsonArray(json, "x");
    const std::vector<double> y = JsonArray(json, "y");
    CopyFixture("nistmodel");
    std::ostringstream data, obs;
    // 17 significant digits let a double survive the trip through text unchanged, so the files add
    // no rounding to the certified data.
    data.precision(17);
    obs.precision(17);
    for (double v : x) data << v << "\n";
    for (size_t i = 0; i < y.size(); i++) {
      const std::string name = "y" + std::to_string(i + 1);
      // For i = 0 this names y1, with its measured value and weight 1.0, then tells where to read
      // it: in model.out, on the line holding "y1" itself (offset 0), second word.
      obs << name << " " << y[i] << " 1.0 model.out ; " << name << " 0 2 ' ' no A\n";
    }
    Write("data.txt", data.str());
    Write("model.tpl", "danwood b1 b2\n");
    // The 16 digits matter for the derivatives: a relative step of 1e-8 changes a parameter only
    // around its ninth significant digit, and a shorter text would lose it.
    Write("vorIn.txt",
          "ProgramType pso-gml\nObjectiveFunction " + objective +
              "\nModelExecutable ./nistmodel\nNumDigitsOfPrecision 16\nRandomSeed 99\n"
              "BeginFilePairs\nmodel.tpl ; model.in\nEndFilePairs\n"
              "BeginParams\nb1 1 0.1 10 none none none\nb2 5 0.1 10 none none none\n"
              "EndParams\nBeginObservations\n" +
              obs.str() +
              "EndObservations\n"
              "BeginParticleSwarm\nSwarmSize 10\nNumGenerations 10\nEndParticleSwarm\n"
              "BeginLevMar\nAlgorithmConvergenceValue 1e-12\nMaxIterations 100\nEndLevMar\n"
              "BeginMathAndStats\nDiffType forward\nDiffIncType value-relative\n"
              "DiffIncrement 1e-8\nDefault\nEndMathAndStats\n");
  }
};

TEST_F(PSOLevmarE2E, SecondStageEndsAtTheCertifiedFitWithFreshReports) {
  WriteNistInput("wsse");
  const std::string json = vortest::NistJson("DanWood");
  const std::vector<double> cert = JsonArray(json, "certified_values");
  // With all weights at 1.0 the weighted sum of squares equals the certified residual sum, so the
  // two can be compared directly.
  const double rss = JsonNumber(json, "residual_ss");
  // A second run in the same folder replaces the stage files of the first.
  for (int run = 0; run < 2; run++) {
    SCOPED_TRACE(run);
    auto r = RunSerial(120);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string report = Read("VorOutput0.txt");
    const double got = BlockValue(report, "Optimal Parameter Set", "Objective Function");
    // The error is relative: 1e-6 allows a deviation of one part in a million, whatever the size
    // of the sum.
    EXPECT_LT(std::fabs(got / rss - 1.0), 1e-6) << got << " vs " << rss << "\n" << report;
    for (size_t i = 0; i < cert.size(); i++) {
      const std::string name = "b" + std::to_string(i + 1);
      const double est = BlockValue(report, "Optimal Parameter Set", name);
      EXPECT_LT(std::fabs(est / cert[i] - 1.0), 1e-5) << name << " " << est;
    }
    // The main report must belong to the second stage alone; the swarm's text is expected in the
    // PSO files checked below.
    EXPECT_FALSE(Has(report, "Particle Swarm Optimization"));
    EXPECT_TRUE(Has(report, "Statistical Output"));

    const std::string swarm = Read("VorOutputPSO0.txt");
    EXPECT_TRUE(Has(swarm, "Particle Swarm Optimization"));
    EXPECT_TRUE(Has(swarm, "Statistical Output"));
    EXPECT_TRUE(Exists("VorStatusPSO0.txt"));

    // The second stage's record has its own header and numbers its runs on
    // from the swarm's.
    const std::vector<std::string> swarmRecord = Lines(Read("VorModelPSO0.txt"));
    const std::vector<std::string> record = Lines(Read("VorModel0.txt"));
    // Guards the reads of record[0] and record[1]: a header and at least one run.
    ASSERT_GE(record.size(), 2u);
    EXPECT_EQ(record[0].compare(0, 3, "Run"), 0) << record[0];
    EXPECT_EQ(record[0], swarmRecord[0]);
    // std::stoi reads the run number that opens the line. If the swarm recorded 110 runs, this one
    // must be 111. On the second pass, records left over from the first would raise the count and
    // break the match.
    EXPECT_EQ(std::stoi(record[1]), NumRecords(Read("VorModelPSO0.txt")) + 1);
  }
}

TEST_F(PSOLevmarE2E, OtherObjectivesAreRefused) {
  WriteNistInput("sawe");
  auto r = RunSerial();
  // Unlike the refusal for too few processes, this one ends with status 0 and its message goes to
  // the console, so the missing records of both stages are what show that nothing ran.
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "Hybrid GML-PSO algorithm can only be used for calibration."));
  EXPECT_FALSE(Exists("VorModel0.txt"));
  EXPECT_FALSE(Exists("VorModelPSO0.txt"));
}

}  // namespace
