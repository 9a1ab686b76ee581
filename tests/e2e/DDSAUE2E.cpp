// Whole DDS-AU runs on the fixture model "ddsmodel" (objective
// sum_i (value_i - (i + 1))^2): serial searches with their budgets, samples
// and per-search files, reuse of an earlier run's files, parallel searches
// under mpirun, and the refusal of serial searches on several processes.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "FixtureModels.h"
#include "RunFixture.h"

namespace {

using vortest::Lines;
using vortest::RunFixture;
namespace fs = std::filesystem;

struct Record {
  int run = 0;
  double objective = 0.0;
};

std::vector<Record> Records(const std::string& text) {
  std::vector<Record> records;
  for (const std::string& l : Lines(text)) {
    Record r;
    if (std::sscanf(l.c_str(), "%d %lf", &r.run, &r.objective) == 2) records.push_back(r);
  }
  return records;
}

// Summary lines "k  run  objective ..." of "VorOutputDDSAU.txt" up to the metrics.
std::vector<std::string> SummaryLines(const std::string& text) {
  std::vector<std::string> lines;
  for (const std::string& l : Lines(text)) {
    if (l == "Algorithm Metrics") break;
    int k = 0;
    int run = 0;
    double objective = 0.0;
    if (std::sscanf(l.c_str(), "%d %d %lf", &k, &run, &objective) == 3) lines.push_back(l);
  }
  return lines;
}

double SummaryObjective(const std::string& line) {
  int k = 0;
  int run = 0;
  double objective = 0.0;
  std::sscanf(line.c_str(), "%d %d %lf", &k, &run, &objective);
  return objective;
}

class DDSAUE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    vortest::WriteDdsModel(*this);
  }

  void WriteInput(const std::string& section, const std::string& extra = "") const {
    Write("vorIn.txt",
          "ProgramType ddsau\nObjectiveFunction user\nModelExecutable ./ddsmodel\n"
          "RandomSeed 99\n" +
              extra + "\n" + vortest::kAbcFilePairs + vortest::AbcParams() + section);
  }
};

TEST_F(DDSAUE2E, SerialSearchesStoreTheirBestLinesAndFiles) {
  // Limits given the wrong way round are swapped.
  WriteInput(
      "Begin_DDSAU_Alg\nNumSearches 4\nMinItersPerSearch 80\nMaxItersPerSearch 40\n"
      "Threshold 0.15\nEnd_DDSAU_Alg\n");
  auto r = RunSerial(120);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string summary = Read("VorOutputDDSAU.txt");
  EXPECT_EQ(Lines(summary)[0], "DDS for Approximation of Uncertainty (DDSAU)");
  EXPECT_NE(summary.find("Min DDS Evals per Sample : 40\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("Max DDS Evals per Sample : 80\n"), std::string::npos);

  const std::vector<std::string> samples = SummaryLines(summary);
  ASSERT_EQ(samples.size(), 4u) << summary;
  int behavioural = 0;
  for (int k = 0; k < 4; k++) {
    SCOPED_TRACE("search " + std::to_string(k));
    const std::vector<Record> records = Records(Read("VorModel0_DDS" + std::to_string(k) + ".txt"));
    // The budget plus the final run at the best set.
    EXPECT_GE(records.size(), 41u);
    EXPECT_LE(records.size(), 81u);
    EXPECT_EQ(records.front().run, 1);
    double best = records.front().objective;
    for (const Record& rec : records) best = std::min(best, rec.objective);
    EXPECT_EQ(samples[k].rfind(std::to_string(k) + " ", 0), 0u) << samples[k];
    EXPECT_DOUBLE_EQ(SummaryObjective(samples[k]), best);
    behavioural += (best <= 0.15) ? 1 : 0;
    EXPECT_TRUE(Exists("VorOutput0_DDS" + std::to_string(k) + ".txt"));
  }
  EXPECT_NE(summary.find("Actual # of Samples      : " + std::to_string(behavioural) + "\n"),
            std::string::npos)
      << summary;
  // Only behavioural samples are listed after the metrics.
  const std::string list = summary.substr(summary.find("List of Behavioral Solutions"));
  EXPECT_EQ(static_cast<int>(Lines(list).size()) - 2, behavioural) << list;
  EXPECT_GT(behavioural, 0);
  EXPECT_LT(behavioural, 4);
  EXPECT_FALSE(Exists("VorModel0.txt"));
  EXPECT_FALSE(Exists("VorOutput0.txt"));
  EXPECT_EQ(Read("VorErrors0.txt").find("Using default DDS algorithm setup."), std::string::npos);
}

TEST_F(DDSAUE2E, RandomSamplesAreBehaviouralLinesOfTheirSearch) {
  WriteInput(
      "Begin_DDSAU_Alg\nNumSearches 3\nMinItersPerSearch 30\nMaxItersPerSearch 30\n"
      "Threshold 20\nRandomize yes\nEnd_DDSAU_Alg\n");
  auto r = RunSerial(120);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> samples = SummaryLines(Read("VorOutputDDSAU.txt"));
  ASSERT_GE(samples.size(), 3u);
  for (int k = 0; k < 3; k++) {
    // Equal limits: every search has exactly that budget.
    const std::string record = Read("VorModel0_DDS" + std::to_string(k) + ".txt");
    EXPECT_EQ(Records(record).size(), 31u);
    EXPECT_LE(SummaryObjective(samples[k]), 20.0);
    // The sample is a line of the search's own record.
    const std::string line = samples[k].substr(samples[k].find_first_not_of(' ', 4));
    EXPECT_NE(record.find(line), std::string::npos) << samples[k];
  }
}

TEST_F(DDSAUE2E, ReuseModeTakesTheEarlierFilesInsteadOfSearching) {
  const std::string section =
      "Begin_DDSAU_Alg\nNumSearches 2\nMinItersPerSearch 20\nMaxItersPerSearch 30\n"
      "ReviseAU %s\nEnd_DDSAU_Alg\n";
  char text[256];
  std::snprintf(text, sizeof(text), section.c_str(), "no");
  WriteInput(text);
  ASSERT_EQ(RunSerial(120).status, 0);
  const std::string first = Read("VorOutputDDSAU.txt");
  const std::string record = Read("VorModel0_DDS1.txt");

  std::snprintf(text, sizeof(text), section.c_str(), "yes");
  WriteInput(text);
  Write("stop_at.txt", "1\n");  // any model run would now stop the job
  auto r = RunSerial(120);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Using previous results located in VorModel0_DDS1.txt"), std::string::npos);
  EXPECT_FALSE(Exists("VorQuit.txt"));
  EXPECT_EQ(Read("VorModel0_DDS1.txt"), record);
  EXPECT_EQ(SummaryLines(Read("VorOutputDDSAU.txt")), SummaryLines(first));
  EXPECT_NE(Read("VorOutputDDSAU.txt").find("Revise Previous DDS AU?  : yes"), std::string::npos);
}

double BestObjective(const std::vector<Record>& records) {
  double best = records.front().objective;
  for (const Record& rec : records) best = std::min(best, rec.objective);
  return best;
}

// A warm start resumes only the search that an earlier run cut, whose record
// it left under the process's own name; every other search starts from
// random points of its own, never from the best of the search before.
TEST_F(DDSAUE2E, WarmStartResumesOnlyTheSearchThatWasCut) {
  WriteInput(
      "Begin_DDSAU_Alg\nNumSearches 4\nMinItersPerSearch 20\nMaxItersPerSearch 20\n"
      "End_DDSAU_Alg\n",
      "VorlaneWarmStart yes\n");
  const auto searches = [this] {
    std::vector<std::vector<Record>> all;
    for (int k = 0; k < 4; k++)
      all.push_back(Records(Read("VorModel0_DDS" + std::to_string(k) + ".txt")));
    return all;
  };
  const auto expectFreshStarts = [](const std::vector<std::vector<Record>>& all) {
    for (size_t k = 1; k < all.size(); k++) {
      SCOPED_TRACE("search " + std::to_string(k));
      ASSERT_FALSE(all[k].empty());
      EXPECT_EQ(all[k].front().run, 1);
      EXPECT_NE(all[k].front().objective, BestObjective(all[k - 1]));
    }
  };

  // Nothing was cut: no search resumes anything.
  auto r = RunSerial(120);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("DDS-AU resumes only the search that was cut"), std::string::npos);
  std::vector<std::vector<Record>> all = searches();
  ASSERT_FALSE(all[0].empty());
  EXPECT_EQ(all[0].front().run, 1);
  expectFreshStarts(all);

  // A cut search left its record: the first search resumes it from its best
  // point, numbering on, and the others start afresh.
  const std::string cut = Read("VorModel0_DDS1.txt");
  const std::vector<Record> cutRecords = Records(cut);
  Write("VorModel0.txt", cut);
  r = RunSerial(120);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  all = searches();
  ASSERT_GT(all[0].size(), cutRecords.size());
  const Record& resumed = all[0][cutRecords.size()];
  EXPECT_EQ(resumed.run, cutRecords.back().run + 1);
  EXPECT_DOUBLE_EQ(resumed.objective, BestObjective(cutRecords));
  expectFreshStarts(all);
}

TEST_F(DDSAUE2E, ParallelSearchesSampleOverEveryProcessRecord) {
  VOR_REQUIRE_MPI();
  WriteInput(
      "Begin_DDSAU_Alg\nNumSearches 3\nMinItersPerSearch 30\nMaxItersPerSearch 50\n"
      "ParallelSearches yes\nEnd_DDSAU_Alg\n",
      "ModelSubdir run");
  auto r = RunMpi(3, 120);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string summary = Read("VorOutputDDSAU.txt");
  EXPECT_EQ(Lines(summary)[0], "Parallel DDS for Approximation of Uncertainty (PDDSAU)");
  const std::vector<std::string> samples = SummaryLines(summary);
  ASSERT_GE(samples.size(), 3u) << summary;
  for (int k = 0; k < 3; k++) {
    SCOPED_TRACE("search " + std::to_string(k));
    double best = 1e300;
    size_t workerRuns = 0;
    for (int p = 0; p < 3; p++) {
      const std::string name = "VorModel" + std::to_string(p) + "_DDS" + std::to_string(k) + ".txt";
      ASSERT_TRUE(Exists(name)) << name;
      const std::vector<Record> records = Records(Read(name));
      if (p > 0) workerRuns += records.size();
      for (const Record& rec : records) best = std::min(best, rec.objective);
      EXPECT_TRUE(Exists("VorOutput" + std::to_string(p) + "_DDS" + std::to_string(k) + ".txt"));
    }
    EXPECT_GE(workerRuns, 30u);
    EXPECT_LE(workerRuns, 50u);
    EXPECT_DOUBLE_EQ(SummaryObjective(samples[k]), best);
  }
  for (int p = 0; p < 3; p++) EXPECT_FALSE(Exists("VorModel" + std::to_string(p) + ".txt"));
}

TEST_F(DDSAUE2E, SerialSearchesOnSeveralProcessesAreRefused) {
  VOR_REQUIRE_MPI();
  WriteInput("Begin_DDSAU_Alg\nNumSearches 2\nEnd_DDSAU_Alg\n", "ModelSubdir run");
  auto r = RunMpi(2, 60);
  ASSERT_NE(r.status, 124) << "timed out";
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(Read("VorErrors0.txt").find("ddsau without ParallelSearches runs on one process"),
            std::string::npos)
      << Read("VorErrors0.txt");
  EXPECT_FALSE(Exists("VorOutputDDSAU.txt"));
}

// A stop in the middle of the series, on the least-squares fixture "expdecay",
// whose stopAfter-th run (of one run folder when given) makes the stop file.
class DDSAUStopE2E : public RunFixture {
 protected:
  void Fresh(int np, int stopAfter) const {
    fs::remove_all(dir);
    fs::create_directories(dir);
    vortest::WriteDecayModel(*this);
    Write("vorIn.txt",
          "ProgramType ddsau\nObjectiveFunction wsse\nModelExecutable ./expdecay\n"
          "RandomSeed 5\n" +
              std::string(np > 0 ? "ModelSubdir mod\n" : "") + vortest::kDecayFilePairs +
              vortest::kDecayParams + vortest::DecayObservations() +
              "Begin_DDSAU_Alg\nNumSearches 5\nMinItersPerSearch 20\n"
              "MaxItersPerSearch 20\n" +
              (np > 0 ? "ParallelSearches yes\n" : "") + "End_DDSAU_Alg\n");
    // The runs of worker 1 (or of the one process) are counted.
    Write(np > 0 ? "stop_after_mod1.txt" : "stop_after.txt", std::to_string(stopAfter) + "\n");
  }
};

TEST_F(DDSAUStopE2E, StopEndsTheSeriesAfterTheStoppedSearch) {
  for (int np : {0, 2}) {
    if (np > 0 && !vortest::MpiAvailable()) continue;
    SCOPED_TRACE(np > 0 ? "parallel searches" : "serial searches");
    // The 30th run is the 10th of search 1 (serially the final run of
    // search 0 is the 21st).
    Fresh(np, np > 0 ? 30 : 31);
    auto r = (np > 0) ? RunMpi(np, 120) : RunSerial(120);
    ASSERT_NE(r.status, 124) << "timed out";
    EXPECT_EQ(r.status, 0) << r.out << r.err << Read("VorErrors0.txt");
    const std::string summary = Read("VorOutputDDSAU.txt");
    EXPECT_EQ(SummaryLines(summary).size(), 2u) << summary;
    EXPECT_NE(summary.find("List of Behavioral Solutions"), std::string::npos) << summary;
    const std::string worker = (np > 0) ? "1" : "0";
    EXPECT_EQ(Records(Read("VorModel" + worker + "_DDS1.txt")).size(), 10u);
    EXPECT_FALSE(Exists("VorModel" + worker + "_DDS2.txt"));
    EXPECT_NE(Read("VorOutput0_DDS1.txt").find("Optimal Parameter Set"), std::string::npos);
  }
}

}  // namespace
