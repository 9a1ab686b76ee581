// Whole runs of the balanced exploration-exploitation search on the fixture
// model "ddsmodel" (objective sum_i (value_i - (i + 1))^2): the archive file,
// the records, a run of a single sample and searches on several processes.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "FixtureModels.h"
#include "RunFixture.h"

namespace {

using vortest::Lines;
using vortest::RunFixture;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class BEERSE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    vortest::WriteDdsModel(*this, 2);
  }
  // The extra text lands among the general settings and the section comes last, after the
  // parameters; the fixed seed keeps a run repeatable.
  void WriteInput(const std::string& section, const std::string& extra = "") {
    Write("vorIn.txt",
          "ProgramType beers\nObjectiveFunction user\nModelExecutable ./ddsmodel\n"
          "RandomSeed 4321\n" +
              extra + "\n" + vortest::kAbcFilePairs + vortest::AbcParams(2) + section);
  }
};

TEST_F(BEERSE2E, SearchArchivesEverySampleAndReportsTheBest) {
  // Foo 1 is no setting of this block: the run must log it and still finish with status 0.
  WriteInput("BeginBEERS\nNumSamples 150\nFoo 1\nEndBEERS\n");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Has(Read("VorErrors0.txt"), "Unknown token: Foo 1"));

  // Written before the last draw: every sample but the last.
  std::vector<std::string> archive = Lines(Read("VorArchive.txt"));
  ASSERT_EQ(archive.size(), 149u);
  double best = 1e300;
  std::vector<int> ranks;
  for (const std::string& line : archive) {
    std::istringstream in(line);
    double f = 0.0;
    int z = -1;
    double p = -1.0;
    double a = 0.0;
    double b = 0.0;
    ASSERT_TRUE(static_cast<bool>(in >> f >> z >> p >> a >> b)) << line;
    // Five numbers were just read from the line, so size() - 2 cannot wrap below zero.
    ASSERT_EQ(line.substr(line.size() - 2), "  ");
    EXPECT_GE(a, -5.0);
    EXPECT_LE(b, 5.0);
    EXPECT_GT(p, 0.0);
    EXPECT_LE(p, 1.0);
    best = std::fmin(best, f);
    ranks.push_back(z);
  }
  // The ranks of the samples are a permutation of 0 .. 148.
  std::sort(ranks.begin(), ranks.end());
  // Sorted ranks equal to their index leave no room for gaps or repeats: a second 3 would stand at
  // index 4 and fail.
  for (int i = 0; i < 149; i++) ASSERT_EQ(ranks[i], i);

  const std::string report = Read("VorOutput0.txt");
  EXPECT_TRUE(Has(report, "BEERS - Balanced Exploration-Exploitation Random Search"));
  EXPECT_TRUE(Has(report, "Desired Samples         : 150\n"));
  EXPECT_TRUE(Has(report, "Actual Samples          : 150\n"));
  // If the heading is missing, the inner find gives npos, a search from there gives npos too, and
  // the assert below catches both cases.
  const size_t at = report.find("Objective Function : ", report.find("Optimal Parameter Set"));
  ASSERT_NE(at, std::string::npos);
  const double optimum = std::stod(report.substr(at + 21));
  // The last draw is not in the archive but may be the best, so the optimum can lie below the
  // archive's minimum but not above it.
  EXPECT_LE(optimum, best);
  EXPECT_LT(optimum, 0.5);
  // The record plus its header: one line per sample, and no rerun at the end.
  int records = 0;
  for (const std::string& l : Lines(Read("VorModel0.txt")))
    records += (!l.empty() && isdigit(l[0]));
  EXPECT_EQ(records, 150);
}

TEST_F(BEERSE2E, SingleSampleWritesNoArchive) {
  // With the last draw left out of the archive, one sample leaves nothing to write.
  WriteInput("BeginBEERS\nNumSamples 1\nEndBEERS\n");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(Exists("VorArchive.txt"));
  EXPECT_TRUE(Has(Read("VorOutput0.txt"), "Actual Samples          : 1\n"));
}

TEST_F(BEERSE2E, StopFileKeepsTheBestSoFar) {
  WriteInput("BeginBEERS\nNumSamples 100\nEndBEERS\n");
  Write("stop_at.txt", "10\n");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Has(Read("VorOutput0.txt"), "Actual Samples          : 10\n"));
  EXPECT_TRUE(Has(Read("VorOutput0.txt"), "Optimal Parameter Set"));
}

TEST_F(BEERSE2E, ProcessesKeepArchivesOfTheirOwn) {
  VOR_REQUIRE_MPI();
  WriteInput("BeginBEERS\nNumSamples 20\nEndBEERS\n", "ModelSubdir run");
  auto r = RunMpi(2);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Both processes draw the full 20 samples, 20 - 1 = 19 lines each, rather than sharing them.
  EXPECT_EQ(Lines(Read("VorArchive.txt")).size(), 19u);
  EXPECT_EQ(Lines(Read("VorArchive1.txt")).size(), 19u);
  // Both read the same RandomSeed, so equal archives would mean that the second process merely
  // repeated the first.
  EXPECT_NE(Read("VorArchive.txt"), Read("VorArchive1.txt"));
  EXPECT_TRUE(Has(Read("VorOutput1.txt"), "Optimal Parameter Set"));
}

}  // namespace
