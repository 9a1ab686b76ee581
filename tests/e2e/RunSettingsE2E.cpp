// Runs of the serial deliverable on input files with a surrogate block: the
// section readers see a copy without the block, and the copy is gone after
// the run, including the runs that end in an error.
#include <string>

#include "RunFixture.h"

namespace {

using vortest::RunFixture;
using RunSettingsE2E = RunFixture;

// Names of temporary input copies left in the run folder.
std::string LeftoverCopies(const vortest::fs::path& dir) {
  std::string names;
  for (const auto& e : vortest::fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.rfind("VorTemp_", 0) == 0) names += name + " ";
  }
  return names;
}

TEST_F(RunSettingsE2E, ReadersSeeTheCopyWithoutTheBlockAndTheCopyIsRemoved) {
  // The only ProgramType line stands inside the surrogate block, so a reader
  // that opens the copy finds none and falls back to the default program.
  Write("vorIn.txt",
        "# a calibration with surrogate models\n"
        "BeginSurrogateModels\n"
        "ProgramType DDS\n"
        "Begin_S1_Model\n"
        "End_S1_Model\n"
        "EndSurrogateModels\n"
        "RandomSeed 123");
  vortest::RunResult r = RunSerial(60);
  std::string report = Read("VorErrors0.txt");
  EXPECT_NE(report.find("No program type, defaulting to Levenberg-Marquardt"), std::string::npos)
      << report << r.out;
  EXPECT_EQ(LeftoverCopies(dir), "");
  EXPECT_NE(Read("vorIn.txt").find("ProgramType DDS"), std::string::npos);  // main file untouched
}

TEST_F(RunSettingsE2E, UnterminatedBlockEndsTheRunWithoutLeavingACopy) {
  Write("vorIn.txt", "ProgramType DDS\nBeginSurrogateModels\nBegin_S1_Model\n");
  vortest::RunResult r = RunSerial(60);
  std::string report = Read("VorErrors0.txt");
  EXPECT_NE(report.find("Missing token EndSurrogateModels in file vorIn.txt"), std::string::npos)
      << report << r.out;
  EXPECT_NE(report.find("A total of 1 errors"), std::string::npos) << report;
  EXPECT_EQ(r.out.find("re-entered"), std::string::npos) << r.out;
  EXPECT_EQ(LeftoverCopies(dir), "");
}

TEST_F(RunSettingsE2E, MissingInputFileEndsTheRunOnce) {
  vortest::RunResult r = RunSerial(60);
  EXPECT_NE(r.out.find("InitDataLine() : Couldn't open file |vorIn.txt|"), std::string::npos)
      << r.out;
  std::string report = Read("VorErrors0.txt");
  EXPECT_NE(report.find("A total of 1 errors"), std::string::npos) << report;
  EXPECT_NE(report.find("GetInFileName()(): couldn't open |vorIn.txt|"), std::string::npos)
      << report;
  EXPECT_EQ(r.out.find("re-entered"), std::string::npos) << r.out;
}

}  // namespace
