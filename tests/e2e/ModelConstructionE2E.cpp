// Whole runs that build the model and stop at the refusal of a non-regression
// objective: run folders, copies, model input files and construction errors.
#include <string>

#include "RunFixture.h"

namespace {

using vortest::RunFixture;
namespace fs = std::filesystem;

// Each test writes a vorIn.txt, runs the program in the test folder, then judges it by exit
// status, printed text, VorErrors0.txt and the files left on disk. The template and model script
// from SetUp serve as defaults for Input().
class ModelConstructionE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    // alpha occurs twice, once on the same line as beta, so an in.txt of "x = 0.00" and "y = 0.00
    // 0.00" shows that every occurrence was replaced.
    Write("in.tpl", "x = alpha\ny = beta alpha\n");
    WriteScript("model.sh", "echo VOR_ObjFuncVal 1.0\n");
  }
  // The side file lies next to the test folder, so it is removed here by name. The error_code
  // overload keeps the call from throwing, and a missing file is no error, which matters because
  // just one test creates it.
  void TearDown() override {
    std::error_code ec;
    fs::remove(Outside(), ec);
    RunFixture::TearDown();
  }

  // A file beside the test folder, reached from it as ../<name>.
  fs::path Outside() const { return dir.parent_path() / (dir.filename().string() + "-side.dat"); }

  // Builds an input file around one varying part. The extra text lands between the ModelExecutable
  // line and BeginFilePairs, so it can be a single keyword, a whole section or, for the error
  // cases, a section left unclosed.
  static std::string Input(const std::string& program, const std::string& extra,
                           const std::string& exe = "./model.sh",
                           const std::string& pair = "in.tpl ; in.txt") {
    return "ProgramType " + program + "\nObjectiveFunction user\nModelExecutable " + exe + "\n" +
           extra + "\nBeginFilePairs\n" + pair +
           "\nEndFilePairs\n\nBeginParams\nalpha 1.5 0 10 none none none\n"
           "beta 2 0 10 none none none\nEndParams\n";
  }
};

TEST_F(ModelConstructionE2E, LevenbergWithUserObjectiveBuildsTheModelAndRefuses) {
  // Blanks, quotes and shell characters in every name the input file gives.
  const std::string runDir = "run dir;touch PWNED 'x'";
  // The model sits in bin/, yet its copy is looked for below directly in the run folder: the copy
  // keeps the file name and drops the path.
  const std::string prog = "bin/my model's $(touch PWNED).sh";
  WriteScript(prog, "echo VOR_ObjFuncVal 1.0\n");
  Write("tpl `x` $y.tpl", "a = alpha\nb = beta\n");
  Write("shared data/abs table.dat", "absolute");
  Write("../" + Outside().filename().string(), "beside");
  const std::string absolute = (dir / "shared data/abs table.dat").string();

  // One extra file is given by absolute path and one through "..", so both ways of naming a source
  // are covered.
  Write("vorIn.txt", Input("levenberg-marquardt",
                           "ModelSubdir " + runDir + "\nBeginExtraFiles\n" + absolute + "\n../" +
                               Outside().filename().string() + "\nEndExtraFiles",
                           prog, "tpl `x` $y.tpl ; in 'put' & co.txt"));
  auto r = RunSerial();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Levenberg-Marquardt algorithm can only be used for regression.\n"),
            std::string::npos)
      << r.out;

  // Construction wrote the model input file with "0.00" for every name.
  EXPECT_EQ(Read(runDir + "0/in 'put' & co.txt"), "a = 0.00\nb = 0.00\n");
  // The copies are gone from the run folder; the originals survive.
  EXPECT_FALSE(Exists(runDir + "0/my model's $(touch PWNED).sh"));
  EXPECT_FALSE(Exists(runDir + "0/abs table.dat"));
  EXPECT_FALSE(Exists(runDir + "0/" + Outside().filename().string()));
  EXPECT_TRUE(Exists(prog));
  EXPECT_EQ(Read("shared data/abs table.dat"), "absolute");
  EXPECT_EQ(Read("../" + Outside().filename().string()), "beside");
  // A shell that interpreted one of these names would run the embedded touch and leave PWNED
  // behind. Both possible working folders are checked, since touch creates the file relative to
  // wherever the command ran.
  EXPECT_FALSE(Exists("PWNED"));
  EXPECT_FALSE(Exists(runDir + "0/PWNED"));

  // The missing copies alone would also fit a run that never copied anything. The deletion
  // messages show that the copies had been there.
  const std::string errors = Read("VorErrors0.txt");
  EXPECT_NE(errors.find("Vorlane deleted " + runDir + "0/my model's $(touch PWNED).sh"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("Vorlane deleted " + runDir + "0/abs table.dat"), std::string::npos);
}

TEST_F(ModelConstructionE2E, GmlmsRefusesWithoutRunFolder) {
  Write("vorIn.txt", Input("GML-MS", ""));
  auto r = RunSerial();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("GML-MS algorithm can only be used for regression.\n"), std::string::npos)
      << r.out;
  // With no ModelSubdir the model input file is written straight into the test folder.
  EXPECT_EQ(Read("in.txt"), "x = 0.00\ny = 0.00 0.00\n");
}

TEST_F(ModelConstructionE2E, ConstructionErrorsEndTheRunWithStatusOne) {
  // The run folder name is the ModelSubdir value plus the process number, so "afile" leads to
  // "afile0". This plain file already holds that name and makes creating the folder fail.
  Write("afile0", "");
  const struct {
    std::string input;
    std::string message;
  } cases[] = {
      {"ProgramType levenberg-marquardt\nObjectiveFunction user\nModelSubdir mod\n"
       "ModelExecutable ./model.sh\n",
       "Missing token BeginFilePairs in file vorIn.txt"},
      {Input("levenberg-marquardt", "ModelSubdir"), "Bad ModelSubdir"},
      {Input("levenberg-marquardt", "ModelSubdir a/b"),
       "Bad ModelSubdir |a/b|: the run folder name must not hold a path separator"},
      {Input("levenberg-marquardt", "ModelSubdir afile"),
       "Unable to create the run folder |afile0|"},
      {Input("levenberg-marquardt", "", "./no model.sh"),
       "Model executable (|./no model.sh|) not found"},
      {Input("levenberg-marquardt", "PreserveBestModel save.sh"),
       "File for saving best solution (|save.sh|) not found"},
      {Input("levenberg-marquardt", "PreserveModelOutput keep.sh"),
       "File for preserving model output (|keep.sh|) not found"},
      {Input("levenberg-marquardt", "", "./model.sh", "gone.tpl ; in.txt"),
       "FilePipe::CTOR(): couldn't open |gone.tpl|"},
      {Input("levenberg-marquardt", "BeginExtraFiles\nx.dat"),
       "Missing token EndExtraFiles in file vorIn.txt"},
  };
  // No expected message is contained in that of an earlier case, so text left from a previous run
  // could not satisfy a later one. Keep the short "Bad ModelSubdir" ahead of the longer a/b
  // message when reordering.
  for (const auto& c : cases) {
    Write("vorIn.txt", c.input);
    auto r = RunSerial();
    EXPECT_EQ(r.status, 1) << c.input << r.out;
    EXPECT_NE(Read("VorErrors0.txt").find(c.message), std::string::npos) << c.input << r.out;
    // The refusal comes after construction, so its text must not appear when construction fails.
    EXPECT_EQ(r.out.find("can only be used for regression"), std::string::npos) << c.input;
  }
  // The first case names "mod" but fails on its missing file pairs, and must leave no run folder
  // behind.
  EXPECT_FALSE(Exists("mod0"));
}

TEST_F(ModelConstructionE2E, OneRunFolderPerProcess) {
  VOR_REQUIRE_MPI();
  WriteScript("bin/model.sh", "echo VOR_ObjFuncVal 1.0\n");
  Write("vorIn.txt", Input("levenberg-marquardt", "ModelSubdir my mod", "bin/model.sh"));
  auto r = RunMpi(2);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  size_t first = r.out.find("Levenberg-Marquardt algorithm can only be used for regression.");
  ASSERT_NE(first, std::string::npos) << r.out;
  // The message must occur twice, once per process. The ASSERT above is needed because npos + 1
  // wraps to 0, and this search would then start over from the beginning.
  EXPECT_NE(r.out.find("Levenberg-Marquardt algorithm can only be used for regression.", first + 1),
            std::string::npos)
      << r.out;
  for (const std::string folder : {"my mod0", "my mod1"}) {
    EXPECT_EQ(Read(folder + "/in.txt"), "x = 0.00\ny = 0.00 0.00\n") << folder;
    EXPECT_FALSE(Exists(folder + "/model.sh")) << folder;
  }
  // Folders are numbered from 0, so two processes end at "my mod1".
  EXPECT_FALSE(Exists("my mod2"));
  EXPECT_TRUE(Exists("bin/model.sh"));
}

}  // namespace
