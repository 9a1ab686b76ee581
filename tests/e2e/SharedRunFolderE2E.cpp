// Several processes without a run folder of their own would run the model on
// the same files and read each other's outputs: every program that runs
// models on several processes refuses such a job at start-up, on every
// process, before any model run.
#include <fstream>
#include <string>

#include "RunFixture.h"

namespace {

using vortest::RunFixture;
namespace fs = std::filesystem;

class SharedRunFolderE2E : public RunFixture {
 protected:
  // The decay example of the repository with another program type, plus the
  // listed point that the evaluation programs read.
  void WriteDecay(const std::string& program, const std::string& extra) const {
    const std::string example = vortest::SourceDir() + "/examples/decay/";
    for (const char* name : {"decay.sh", "decay.tpl"}) {
      fs::copy_file(example + name, Path(name), fs::copy_options::overwrite_existing);
    }
    std::string input;
    std::ifstream in(example + "vorIn.txt");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("ProgramType", 0) == 0) line = "ProgramType " + program;
      input += line + "\n";
    }
    Write("vorIn.txt", input + extra + "BeginInitParams\n5.0 0.1\nEndInitParams\n");
  }
};

TEST_F(SharedRunFolderE2E, EveryModelRunningProgramRefusesSeveralProcessesInOneFolder) {
  VOR_REQUIRE_MPI();
  const char* kPrograms[] = {"levenberg-marquardt", "gml-ms", "regressionstatistics", "jacobian",
                             "modelevaluation",     "dds",    "discretedds"};
  for (int np : {2, 4}) {
    for (const char* program : kPrograms) {
      SCOPED_TRACE(std::string(program) + " on " + std::to_string(np) + " processes");
      fs::remove_all(dir);
      fs::create_directories(dir);
      WriteDecay(program, "");
      auto r = RunMpi(np, 120);
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      for (int p = 0; p < np; p++) {
        const std::string errors = Read("VorErrors" + std::to_string(p) + ".txt");
        EXPECT_NE(errors.find("Several processes run without ModelSubdir"), std::string::npos)
            << "process " << p << ":\n"
            << errors;
      }
      EXPECT_FALSE(Exists("decay.out")) << "a model ran";
      EXPECT_FALSE(Exists("VorModel0.txt"));
    }
  }
}

TEST_F(SharedRunFolderE2E, SeveralProcessesWithRunFoldersCalibrateTheExample) {
  VOR_REQUIRE_MPI();
  WriteDecay("levenberg-marquardt", "ModelSubdir run\n");
  auto r = RunMpi(4, 240);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  const size_t block = report.find("Optimal Parameter Set");
  ASSERT_NE(block, std::string::npos) << report;
  const size_t line = report.find("Objective Function", block);
  ASSERT_NE(line, std::string::npos) << report;
  // The example's data lie on the model within rounding of the printed values.
  EXPECT_LT(std::stod(report.substr(report.find(':', line) + 1)), 1e-2) << report;
}

}  // namespace
