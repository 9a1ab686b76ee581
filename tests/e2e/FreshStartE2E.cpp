// Programs that cannot resume a search, asked for a warm start: they say on
// the console and in the report that they start afresh, and append to the
// record with run numbers that go on from the earlier run's.
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "RunFixture.h"

namespace {

using vortest::Lines;
using vortest::RunFixture;
using vortest::RunResult;

// Runs each listed program twice in one folder, first plain and then with VorlaneWarmStart yes,
// and checks that the second run searches afresh but appends to the record. The table supplies the
// program type and its own input section, WriteInput builds both inputs from it, and RunNumbers
// reduces the record to the run numbers that are compared. The second run needs the record left by
// the first, so their order matters.
struct Program {
  const char* name;
  const char* type;
  const char* section;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Program;
// without it a failure would print the parameter as raw bytes.
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

const Program kPrograms[] = {
    {"GLUE", "glue",
     "BeginGLUE\nSamplesPerIter 5\nNumBehavioral 10\nMaxSamples 10\nThreshold 1e6\nEndGLUE\n"},
    {"Metropolis", "metropolissampler",
     "BeginMetropolisSampler\nSamplesPerIter 5\nNumDesired 10\nBurnInSamples 2\nMaxSamples 20\n"
     "MinWSSE 0.1\nLikelihoodType STEDINGER\nEndMetropolisSampler\n"},
    {"Gradient", "gradient", ""},
    {"Jacobian", "jacobian", ""},
};

// Run numbers of the record lines (headers skipped).
std::vector<int> RunNumbers(const std::string& record) {
  std::vector<int> runs;
  for (const std::string& line : Lines(record)) {
    int run = 0;
    double value = 0.0;
    // Both conversions must succeed: a header that starts with a word gives 0 and is skipped,
    // while "12 3.5" gives 2 and adds 12.
    if (std::sscanf(line.c_str(), "%d %lf", &run, &value) == 2) runs.push_back(run);
  }
  return runs;
}

class FreshStartE2E : public RunFixture, public ::testing::WithParamInterface<Program> {
 protected:
  void WriteInput(bool warm) const {
    std::string obs = "BeginObservations\n";
    for (int i = 1; i <= 8; i++) {
      char line[200];
      // The exact decay 5 exp(-0.2 i), about 4.0937 for y1, with 17 digits so that the double
      // survives the round trip through text.
      std::snprintf(line, sizeof(line), "y%d %.17g 1.0 decay.out ; y%d 0 2 ' ' no A\n", i,
                    5.0 * std::exp(-0.4 * 0.5 * i), i);
      obs += line;
    }
    obs += "EndObservations\n";
    Write("vorIn.txt", "ProgramType " + std::string(GetParam().type) +
                           "\nObjectiveFunction wsse\nModelExecutable ./expdecay\n"
                           "RandomSeed 2025\n" +
                           (warm ? "VorlaneWarmStart yes\n" : "") +
                           "BeginFilePairs\ndecay.tpl ; decay.in\nEndFilePairs\n"
                           "BeginParams\naaa 2 0.5 10 none none none\n"
                           "kkk 1 0.05 2 none none none\nEndParams\n" +
                           obs + GetParam().section + "BeginInitParams\n4 0.5\nEndInitParams\n");
  }
};

TEST_P(FreshStartE2E, SaysItStartsAfreshAndNumbersRunsOn) {
  CopyFixture("expdecay");
  Write("decay.tpl", "amp aaa\nrate kkk\n");
  WriteInput(false);
  RunResult r = RunSerial(120);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<int> first = RunNumbers(Read("VorModel0.txt"));
  ASSERT_FALSE(first.empty());

  WriteInput(true);
  r = RunSerial(120);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("This program does not resume a previous search: it starts afresh"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Vorlane will resume a pervious search."), std::string::npos);
  EXPECT_NE(Read("VorOutput0.txt")
                .find("Warm Start             : not resumed, this program "
                      "starts afresh\n"),
            std::string::npos)
      << Read("VorOutput0.txt");

  // The earlier lines stay, and the new ones go on from the last of them.
  const std::vector<int> runs = RunNumbers(Read("VorModel0.txt"));
  // Must stay an ASSERT: with fewer lines than before, first.size() would carry the iterator below
  // past the end of runs.
  ASSERT_GT(runs.size(), first.size());
  EXPECT_EQ(std::vector<int>(runs.begin(), runs.begin() + first.size()), first);
  // If the first run ended at 10, the next line must be 11; a count restarted at 1 fails here.
  for (size_t i = 1; i < runs.size(); i++) EXPECT_EQ(runs[i], runs[i - 1] + 1) << "line " << i;
}

INSTANTIATE_TEST_SUITE_P(Programs, FreshStartE2E, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) {
                           // GoogleTest needs these names unique and made of letters, digits or
                           // underscores.
                           return std::string(info.param.name);
                         });

}  // namespace
