// The outputs that extraction reads are removed before each model run, but
// only inside the folder where the model runs: a recipe that names a file
// elsewhere (a "..", an absolute path, a link that leads out) reads it and
// never removes it. The working folder is "work" inside the test folder, so
// that "../" still lies inside the test folder.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "FixtureModels.h"
#include "RunFixture.h"

namespace {

namespace fs = std::filesystem;
using vortest::Quote;
using vortest::RunFixture;
using vortest::RunResult;

class StaleOutputE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    fs::create_directories(Path("work"));
    fs::copy_file(fs::path(vortest::FixtureDir()) / "faultmodel", Path("work/faultmodel"));
    Write("work/params.tpl", vortest::AbcTemplate());
  }

  void WriteInput(const std::string& program, const std::string& section, bool runFolder,
                  const std::string& recipe, const std::string& extra = "") const {
    Write("work/vorIn.txt",
          "ProgramType " + program +
              "\nObjectiveFunction wsse\nModelExecutable ./faultmodel\nRandomSeed 4321\n" +
              (runFolder ? "ModelSubdir mod\n" : "") + extra + vortest::kAbcFilePairs +
              vortest::AbcParams() +
              vortest::FaultObservations("y9 1 1 " + recipe + " ; y9 0 2\n") + section);
  }

  RunResult RunInWork() const {
    return RunCommand("sh -c " + Quote("cd work && exec " + Quote(vortest::SerialExe())));
  }

  void Symlink(const std::string& target, const std::string& link) const {
    fs::create_directories(Path(link).parent_path());
    fs::create_symlink(target, Path(link));
  }
};

TEST_F(StaleOutputE2E, FilesOutsideTheModelFolderAreReadButNeverRemoved) {
  const std::string victim = "y9 5.0\n";
  const struct {
    const char* where;
    bool runFolder;
    std::string recipe;  // the observation's file; it names the file victim
    std::string file;    // from the test folder
    std::string link;    // a link set up before the run, to file, or empty
  } cases[] = {
      {"beside the working folder", false, "../victim.txt", "victim.txt", ""},
      {"absolute path", false, Path("abs/victim.txt").string(), "abs/victim.txt", ""},
      {"two up from the run folder", true, "../../victim.txt", "victim.txt", ""},
      {"the working folder, from the run folder", true, "../victim.txt", "work/victim.txt", ""},
      {"a link in the working folder", false, "link.txt", "victim.txt", "work/link.txt"},
      {"a link in the run folder", true, "link.txt", "victim.txt", "work/mod0/link.txt"},
      {"through a linked folder", false, "out/victim.txt", "away/victim.txt", "work/out"},
  };
  const struct {
    const char* program;
    const char* section;
  } programs[] = {
      {"dds", "BeginDDSAlg\nMaxIterations 5\nEndDDSAlg\n"},
      {"geneticalgorithm", "BeginGeneticAlg\nPopulationSize 4\nNumGenerations 2\nEndGeneticAlg\n"},
      {"levenberg-marquardt", ""},
  };
  for (const auto& c : cases) {
    for (const auto& p : programs) {
      SCOPED_TRACE(std::string(p.program) + ", " + c.where);
      std::error_code ec;
      for (const char* old : {"victim.txt", "abs", "away", "work/victim.txt", "work/link.txt",
                              "work/out", "work/mod0", "work/fault.out", "work/VorErrors0.txt"})
        fs::remove_all(Path(old), ec);
      Write(c.file, victim);
      if (!c.link.empty()) {
        // The link's target, written from the link's own folder.
        const fs::path from = Path(c.link).parent_path();
        const fs::path to = Path(c.file);
        Symlink(c.link == "work/out" ? fs::relative(to.parent_path(), from).string()
                                     : fs::relative(to, from).string(),
                c.link);
      }
      WriteInput(p.program, p.section, c.runFolder, c.recipe);
      const RunResult r = RunInWork();
      EXPECT_EQ(r.status, 0) << r.out << r.err << Read("work/VorErrors0.txt");
      EXPECT_EQ(Read(c.file), victim);
      if (!c.link.empty()) {
        EXPECT_TRUE(fs::is_symlink(Path(c.link)));
      }

      // The model's own output is removed before each run, and that is said
      // once, naming the file as seen from the working folder.
      const std::string errors = Read("work/VorErrors0.txt");
      const std::string shown = c.runFolder ? "mod0/fault.out" : "fault.out";
      EXPECT_EQ(vortest::Count(errors, "Vorlane removes the model output file |" + shown +
                                           "| before each model run (first before run 2), so "
                                           "that a run that writes nothing is never read as the "
                                           "run before"),
                1)
          << errors;
      EXPECT_EQ(vortest::Count(errors, "Vorlane removes"), 1) << errors;
    }
  }
}

// A surrogate's outputs follow the same rule as the complex model's.
TEST_F(StaleOutputE2E, SurrogateReadsButNeverRemovesAFileOutsideItsFolder) {
  Write("victim.txt", "y9 5.0\n");
  Write("work/surr.tpl", "a AS\nb BS\nc CS\n");
  WriteScript("work/surr.sh", "awk '{print \"y\" NR-1, $2}' surr.in > VorInterpolatedObs.txt\n");
  WriteInput("dds", "BeginDDSAlg\nMaxIterations 8\nEndDDSAlg\n", false, "../victim.txt",
             "SurrogateApproach yes\nBeginSurrogateModels\nNumberOfSurrogates 1\n"
             "Begin_S1_Model\nModelExecutable ./surr.sh\n"
             "BeginFilePairs\nsurr.tpl ; surr.in\nEndFilePairs\nBeginTiedParams\n"
             "AS 1 aval linear 1.0 0.0 free\nBS 1 bval linear 1.0 0.0 free\n"
             "CS 1 cval linear 1.0 0.0 free\nEndTiedParams\n"
             "BeginObservations\ny9 ../victim.txt ; y9 0 2\nEndObservations\nEnd_S1_Model\n"
             "EndSurrogateModels\n");
  const RunResult r = RunInWork();
  ASSERT_EQ(r.status, 0) << r.out << r.err << Read("work/VorErrors0.txt");
  EXPECT_GT(vortest::Lines(Read("work/VorS10.txt")).size(), 2u);
  EXPECT_EQ(Read("victim.txt"), "y9 5.0\n");
  const std::string errors = Read("work/VorErrors0.txt");
  EXPECT_EQ(vortest::Count(errors,
                           "Vorlane removes the output file |VorInterpolatedObs.txt| of "
                           "S1 before each of its runs (first before run "),
            1)
      << errors;
}

// A stale output inside the run folder is still removed: the run that
// writes nothing ends with the missing-output error rather than reading it.
TEST_F(StaleOutputE2E, StaleOutputInsideTheRunFolderIsRemoved) {
  for (const bool runFolder : {false, true}) {
    SCOPED_TRACE(runFolder ? "run folder" : "working folder");
    const std::string folder = runFolder ? "work/mod0/" : "work/";
    std::error_code ec;
    fs::remove_all(Path("work/mod0"), ec);
    Write(folder + "sub/stale.txt", "y9 5.0\n");
    WriteInput("dds", "BeginDDSAlg\nMaxIterations 5\nEndDDSAlg\n", runFolder, "sub/stale.txt");
    const RunResult r = RunInWork();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_FALSE(fs::exists(Path(folder + "sub/stale.txt")));
    const std::string errors = Read("work/VorErrors0.txt");
    EXPECT_NE(errors.find("Vorlane removes the model output file |" +
                          std::string(runFolder ? "mod0/" : "") +
                          "sub/stale.txt| before each "
                          "model run (first before run 1)"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("Model output file |sub/stale.txt| (needed for observation y9) could "
                          "not be read"),
              std::string::npos)
        << errors;
  }
}

}  // namespace
