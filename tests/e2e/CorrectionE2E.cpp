// Whole DDS runs with a parameter correction that ties the third parameter
// to the first: every evaluated set carries the corrected value, the report
// counts the corrections, and on several processes each process corrects in
// its own run folder (or the run is refused without one).

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "FixtureModels.h"
#include "RunFixture.h"

namespace {

using vortest::Lines;
using vortest::RunFixture;

class CorrectionE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    vortest::WriteDdsModel(*this);
    Write("corr.tpl", "aval cval\n");
    // A blank in the name: the program is run quoted.
    WriteScript("fix c.sh",
                "read a c < corr.in\n"
                "printf 'Corrected\\ncval %s\\nnote 1\\n' \"$a\" > corr.out\n"
                "echo \"c was $c\"\n");
  }

  static std::string Input(const std::string& extra) {
    return "ProgramType dds\nObjectiveFunction user\nModelExecutable ./ddsmodel\n"
           "RandomSeed 4321\n" +
           extra + "\n" + vortest::kAbcFilePairs + vortest::AbcParams() +
           "BeginDDSAlg\nMaxIterations 20\nEndDDSAlg\n"
           "BeginParameterCorrection\nExecutable fix c.sh\nTemplate corr.tpl ; corr.in\n"
           "EndParameterCorrection\n"
           "BeginCorrections\ncval corr.out; cval 0 2\nnote corr.out; note 0 2\nEndCorrections\n";
  }

  // Every record line of the file has cval equal to aval (as printed).
  void ExpectCorrectedRecords(const std::string& record) {
    std::vector<std::string> lines = Lines(Read(record));
    ASSERT_GT(lines.size(), 1u) << record;
    EXPECT_EQ(lines[0].find("Run   obj.function   aval"), 0u) << lines[0];
    int records = 0;
    for (size_t i = 1; i < lines.size(); i++) {
      std::istringstream in(lines[i]);
      double run, obj, a, b, c;
      ASSERT_TRUE(in >> run >> obj >> a >> b >> c) << lines[i];
      EXPECT_NEAR(c, a, 1e-6 * std::fabs(a) + 1e-12) << record << ": " << lines[i];
      records++;
    }
    EXPECT_EQ(records, 21) << record;
  }

  // The count in "Total Parameter Corrections : %d" of the report.
  int Corrections(const std::string& report) {
    const std::string text = Read(report);
    const std::string key = "Total Parameter Corrections : ";
    const size_t at = text.find(key);
    if (at == std::string::npos) return -1;
    return std::atoi(text.c_str() + at + key.size());
  }
};

TEST_F(CorrectionE2E, SerialSearchEvaluatesOnlyCorrectedSets) {
  Write("vorIn.txt", Input(""));
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectCorrectedRecords("VorModel0.txt");
  // Each of the 20 candidates of the search is corrected at most once; the
  // random start is corrected for certain.
  const int n = Corrections("VorOutput0.txt");
  EXPECT_GE(n, 1);
  EXPECT_LE(n, 20);
  EXPECT_EQ(Read("VorParameterCorrectionOut.txt").find("c was "), 0u);
  EXPECT_TRUE(Exists("corr.in"));
}

TEST_F(CorrectionE2E, TwoProcessesCorrectInTheirOwnRunFolders) {
  VOR_REQUIRE_MPI();
  Write("vorIn.txt", Input("ModelSubdir run"));
  auto r = RunMpi(2);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (int p = 0; p < 2; p++) {
    SCOPED_TRACE(p);
    const std::string folder = "run" + std::to_string(p) + "/";
    ExpectCorrectedRecords("VorModel" + std::to_string(p) + ".txt");
    EXPECT_TRUE(Exists(folder + "corr.in"));
    EXPECT_TRUE(Exists(folder + "corr.out"));
    EXPECT_EQ(Read(folder + "VorParameterCorrectionOut.txt").find("c was "), 0u);
  }
  EXPECT_GE(Corrections("VorOutput0.txt"), 1);
  EXPECT_FALSE(Exists("corr.in"));
  EXPECT_FALSE(Exists("VorParameterCorrectionOut.txt"));
}

TEST_F(CorrectionE2E, TwoProcessesWithoutRunFoldersAreRefused) {
  VOR_REQUIRE_MPI();
  Write("vorIn.txt", Input(""));
  auto r = RunMpi(2);
  EXPECT_NE(r.status, 0);
  for (const char* report : {"VorErrors0.txt", "VorErrors1.txt"}) {
    // The model refuses every shared working folder before the correction is read.
    EXPECT_NE(Read(report).find("Several processes run without ModelSubdir"), std::string::npos)
        << report << ": " << Read(report);
  }
  EXPECT_FALSE(Exists("VorModel0.txt"));
}

TEST_F(CorrectionE2E, MissingProgramEndsTheRun) {
  std::string input = Input("");
  input.replace(input.find("fix c.sh"), 8, "gone.sh");
  Write("vorIn.txt", input);
  auto r = RunSerial();
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(Read("VorErrors0.txt").find("Parameter correction executable (|gone.sh|) not found"),
            std::string::npos)
      << Read("VorErrors0.txt");
}

}  // namespace
