// Whole DDS and discrete DDS runs of the deliverables on the fixture model
// "ddsmodel" (objective sum_i (value_i - (i + 1))^2, printed for the user
// objective): the evaluation records, the probability trace, the report, the
// stop file and independent searches on several processes.

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "FixtureModels.h"
#include "RunFixture.h"

namespace {

using vortest::Lines;
using vortest::RunFixture;

// Record lines of "VorModel%d.txt" (those that begin with a digit).
int NumRecords(const std::string& text) {
  int n = 0;
  for (const std::string& l : Lines(text)) n += (!l.empty() && l[0] >= '0' && l[0] <= '9') ? 1 : 0;
  return n;
}

class DDSE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    vortest::WriteDdsModel(*this);
  }

  static std::string Input(const std::string& program, const std::string& section,
                           const std::string& extra = "", bool integers = false) {
    return "ProgramType " + program +
           "\nObjectiveFunction user\nModelExecutable ./ddsmodel\nRandomSeed 4321\n" + extra +
           "\n" + vortest::kAbcFilePairs + vortest::AbcParams(3, integers) + section;
  }
};

TEST_F(DDSE2E, SerialSearchSpendsItsBudgetAndReportsTheBest) {
  Write("vorIn.txt", Input("dds", "BeginDDSAlg\nMaxIterations 60\nEndDDSAlg\n"));
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  // The budget plus the final run at the best set.
  EXPECT_EQ(NumRecords(Read("VorModel0.txt")), 61);
  std::vector<std::string> trace = Lines(Read("VorDDSPn.txt"));
  ASSERT_EQ(trace.size(), 1u + 55u);
  EXPECT_EQ(trace[0], "EVAL  Pn");
  EXPECT_EQ(trace[1], "0001  1.000000E+00");
  EXPECT_EQ(trace[55], "0055  0.000000E+00");

  const std::string report = Read("VorOutput0.txt");
  EXPECT_NE(report.find("Dynamically Dimensioned Search Algorithm (DDS)"), std::string::npos);
  EXPECT_NE(report.find("Optimal Parameter Set"), std::string::npos);
  EXPECT_NE(report.find("Max Generations         : 60\n"), std::string::npos);
  EXPECT_NE(Read("VorStatus0.txt").find("PercentComplete : 100.000000"), std::string::npos);
  EXPECT_EQ(Read("VorErrors0.txt").find("Using default DDS algorithm setup."), std::string::npos);
}

TEST_F(DDSE2E, StopFileEndsTheSearchWithTheBestSoFar) {
  Write("stop_at.txt", "9\n");
  Write("vorIn.txt", Input("dds", "BeginDDSAlg\nMaxIterations 60\nEndDDSAlg\n"));
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Nine evaluations; the final run finds the stop file and runs nothing.
  EXPECT_EQ(NumRecords(Read("VorModel0.txt")), 9);
  EXPECT_EQ(Lines(Read("VorDDSPn.txt")).size(), 1u + 4u);
  EXPECT_NE(Read("VorOutput0.txt").find("Optimal Parameter Set"), std::string::npos);
  EXPECT_NE(Read("VorErrors0.txt").find("USER ABORT"), std::string::npos) << Read("VorErrors0.txt");
}

TEST_F(DDSE2E, WarmStartResumesFromTheBestRecordedSet) {
  Write("vorIn.txt", Input("dds", "BeginDDSAlg\nMaxIterations 20\nEndDDSAlg\n"));
  auto first = RunSerial();
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  // The best record line of the first run: its objective and values.
  std::string bestLine;
  double bestObj = 1e300;
  for (const std::string& l : Lines(Read("VorModel0.txt"))) {
    if (l.empty() || l[0] < '0' || l[0] > '9') continue;
    std::istringstream in(l);
    int run;
    double obj;
    in >> run >> obj;
    if (obj < bestObj) {
      bestObj = obj;
      bestLine = l;
    }
  }
  ASSERT_FALSE(bestLine.empty());

  Write("vorIn.txt",
        Input("dds", "BeginDDSAlg\nMaxIterations 4\nEndDDSAlg\n", "VorlaneWarmStart yes"));
  auto second = RunSerial();
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  std::vector<std::string> records;
  for (const std::string& l : Lines(Read("VorModel0.txt"))) {
    if (!l.empty() && l[0] >= '0' && l[0] <= '9') records.push_back(l);
  }
  // The record goes on: 21 lines of the first run, then 4 + 1 more, numbered
  // on from the last one; the first new evaluation is the best recorded set.
  ASSERT_EQ(records.size(), 26u);
  std::istringstream first21(records[21]);
  int run;
  double obj;
  first21 >> run >> obj;
  EXPECT_EQ(run, 22);
  EXPECT_DOUBLE_EQ(obj, bestObj);
  EXPECT_EQ(Lines(Read("VorDDSPn.txt")).size(), 1u + 3u);
}

TEST_F(DDSE2E, DiscreteSearchGivesWholeNumbersAndNoTrace) {
  Write("vorIn.txt", Input("discretedds",
                           "BeginDiscreteDDSAlg\nMaxIterations 40\nEndDiscreteDDSAlg\n", "", true));
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(NumRecords(Read("VorModel0.txt")), 41);
  EXPECT_FALSE(Exists("VorDDSPn.txt"));
  const std::string report = Read("VorOutput0.txt");
  EXPECT_NE(report.find("Discrete-valued Dynamically Dimensioned Search Algorithm (DDDS)"),
            std::string::npos);
  EXPECT_NE(report.find("Num. Discrete Corrections : "), std::string::npos);
  // Integer parameters reach the model as whole numbers.
  for (const std::string& l : Lines(Read("params.in"))) {
    EXPECT_EQ(l.find('.'), std::string::npos) << l;
  }
}

TEST_F(DDSE2E, LeastSquaresCalibrationAppendsTheStatistics) {
  // The observations are the parameter values themselves, measured 1, 2, 3.
  Write("vorIn.txt", vortest::DdsLeastSquares(
                         Input("dds", "BeginDDSAlg\nMaxIterations 40\nEndDDSAlg\n"), {1, 2, 3, 1}));
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  size_t optimal = report.find("Optimal Parameter Set");
  ASSERT_NE(optimal, std::string::npos);
  EXPECT_NE(report.find("Statistical Output", optimal), std::string::npos);
  EXPECT_NE(r.out.find("Statistical Output"), std::string::npos);
}

TEST_F(DDSE2E, IndependentSearchesOnSeveralProcessesKeepTheirTraceFiles) {
  VOR_REQUIRE_MPI();
  Write("vorIn.txt", Input("dds", "BeginDDSAlg\nMaxIterations 30\nEndDDSAlg\n", "ModelSubdir run"));
  auto r = RunMpi(3);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const char* traces[] = {"VorDDSPn.txt", "VorDDSPn1.txt", "VorDDSPn2.txt"};
  for (int p = 0; p < 3; p++) {
    SCOPED_TRACE(p);
    std::vector<std::string> trace = Lines(Read(traces[p]));
    ASSERT_EQ(trace.size(), 1u + 25u);
    EXPECT_EQ(trace[0], "EVAL  Pn");
    EXPECT_EQ(trace[25], "0025  0.000000E+00");
    EXPECT_EQ(NumRecords(Read("VorModel" + std::to_string(p) + ".txt")), 31);
    EXPECT_NE(Read("VorOutput" + std::to_string(p) + ".txt").find("Optimal Parameter Set"),
              std::string::npos);
  }
  EXPECT_FALSE(Exists("VorDDSPn0.txt"));
  // Each process searched with its own seed.
  EXPECT_NE(Read("VorModel0.txt"), Read("VorModel1.txt"));
}

TEST_F(DDSE2E, WarmStartedProcessesSearchWithSeedsOfTheirOwn) {
  VOR_REQUIRE_MPI();
  Write("vorIn.txt", Input("dds", "BeginDDSAlg\nMaxIterations 20\nEndDDSAlg\n", "ModelSubdir run"));
  auto first = RunMpi(2);
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  Write("vorIn.txt", Input("dds", "BeginDDSAlg\nMaxIterations 20\nEndDDSAlg\n",
                           "ModelSubdir run\nVorlaneWarmStart yes"));
  auto second = RunMpi(2);
  ASSERT_EQ(second.status, 0) << second.out << second.err;

  // The lines below the header the warm-started run appended.
  std::vector<std::string> resumed[2];
  for (int p = 0; p < 2; p++) {
    std::vector<std::string> lines = Lines(Read("VorModel" + std::to_string(p) + ".txt"));
    size_t header = lines.size();
    for (size_t i = 1; i < lines.size(); i++) {
      if (lines[i].compare(0, 3, "Run") == 0) header = i;
    }
    resumed[p].assign(lines.begin() + static_cast<long>(std::min(header + 1, lines.size())),
                      lines.end());
  }
  ASSERT_EQ(resumed[0].size(), 21u);
  ASSERT_EQ(resumed[1].size(), 21u);
  // Each begins at the best set recorded when it started (the same one unless
  // the other process had already found a better one); from there each draws
  // its own stream.
  int same = 0;
  for (size_t i = 1; i < resumed[0].size(); i++) same += (resumed[0][i] == resumed[1][i]) ? 1 : 0;
  EXPECT_EQ(same, 0) << Read("VorModel0.txt") << Read("VorModel1.txt");
}

}  // namespace
