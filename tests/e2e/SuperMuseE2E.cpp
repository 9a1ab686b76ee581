// Task farming through the outside tasker, played by the fake tasker of the
// test fixtures: the Jacobian program and Levenberg-Marquardt hand their
// finite-difference runs to it as batches and gather the results from the
// "Task%d" folders; a tasker that reports an error or never answers makes
// the run go on serially.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "RunFixture.h"

namespace {

using vortest::Quote;
using vortest::RunFixture;

const double kTimes[4] = {1.0, 2.0, 3.0, 4.0};

class SuperMuseE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    CopyFixture("analytic");
    Write("model.tpl", "linear aaa bbb ccc\n");
    // The tasker's installation leaves this file; names are lower-cased.
    Write("\\iemSetCmdEnvironment.bat", "@echo off\nSET SMUSE_HOME=C:\\SMuse\nrem nothing\n");
    // The script the tasker runs per task, in its folder, with the argument
    // line: name value name value ...
    Write("SMuseScriptFile.txt", "echo \"linear $2 $4 $6\" > model.in\n../analytic\n");
    Write("faketasker.sh", ReadSource("tests/fixtures/faketasker.sh"), true);
  }

  static std::string ReadSource(const std::string& rel) {
    std::ifstream f(vortest::SourceDir() + "/" + rel, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

  void WriteInput(const std::string& program, const std::string& smuse,
                  const std::string& type = "forward", const std::string& observed = "") {
    std::string obs;
    // Observed values of a = 1, b = 2, c = 0.5 unless given.
    for (int i = 0; i < 4; i++) {
      const double t = kTimes[i];
      const std::string y = "y" + std::to_string(i + 1);
      const double value = observed.empty() ? 1.0 + 2.0 * t + 0.5 * t * t : 0.0;
      obs += y + " " + std::to_string(value) + " 1 model.out ; " + y + " 0 2 ' ' no A\n";
    }
    Write("vorIn.txt", "ProgramType " + program +
                           "\nObjectiveFunction wsse\nModelExecutable ./analytic\n"
                           "NumDigitsOfPrecision 14\n" +
                           smuse +
                           "BeginFilePairs\nmodel.tpl ; model.in\nEndFilePairs\n"
                           "BeginParams\naaa 0 -10 10 none none none\n"
                           "bbb 0 -10 10 none none none\nccc 0 -10 10 none none none\n"
                           "EndParams\nBeginObservations\n" +
                           obs +
                           "EndObservations\n"
                           "BeginMathAndStats\nDiffType " +
                           type +
                           "\nEndMathAndStats\n"
                           "BeginInitParams\n1.5 -2 0.5\nEndInitParams\n");
  }

  // Runs the serial deliverable beside the fake tasker in the given mode.
  vortest::RunResult RunWithTasker(const std::string& mode) const {
    const std::string script = "sh ./faketasker.sh " + mode + " & " + Quote(vortest::SerialExe()) +
                               "; status=$?; : > tasker.done; wait; exit $status";
    return RunCommand("sh -c " + Quote(script));
  }

  std::vector<std::vector<double>> Jacobian() const {
    std::vector<std::vector<double>> m;
    std::istringstream lines(Read("VorJacobian.txt"));
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::vector<double> row;
      double v;
      while (words >> v) row.push_back(v);
      m.push_back(row);
    }
    return m;
  }

  // The fixture's Jacobian (1, t, t^2), unit weights.
  void ExpectLinearJacobian() const {
    auto m = Jacobian();
    ASSERT_EQ(m.size(), 4u) << Read("VorJacobian.txt");
    for (int i = 0; i < 4; i++) {
      ASSERT_EQ(m[i].size(), 3u);
      const double t = kTimes[i];
      const double expected[3] = {1.0, t, t * t};
      for (int k = 0; k < 3; k++) EXPECT_NEAR(m[i][k], expected[k], 1e-6) << i << " " << k;
    }
  }

  int Count(const std::string& text, const std::string& word) const {
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) n++;
    return n;
  }

  static std::string Section(const std::string& body) {
    return "SuperMUSE yes\nBeginSuperMUSE\n" + body + "EndSuperMUSE\n";
  }
};

// One batch: a task per trial point, gathered from its folder, and the batch
// files gone afterwards.
TEST_F(SuperMuseE2E, JacobianBatchThroughTheTasker) {
  struct Case {
    const char* type;
    int tasks;
  } cases[] = {{"forward", 3}, {"outside-central", 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::error_code ec;
    for (int k = 0; k < 8; k++) std::filesystem::remove_all(Path("Task" + std::to_string(k)), ec);
    WriteInput("jacobian", Section(""), c.type);
    vortest::RunResult r = RunWithTasker("complete");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ExpectLinearJacobian();
    EXPECT_EQ(Read("tasker.batches"), "1\n");
    EXPECT_TRUE(Exists("Task" + std::to_string(c.tasks - 1) + "/model.out"));
    EXPECT_FALSE(Exists("Task" + std::to_string(c.tasks)));
    for (const char* gone : {"smusetaskfile.txt", "smusetempfile.txt", "SMuseArgumentsFile.txt"})
      EXPECT_FALSE(Exists(gone)) << gone;
    EXPECT_EQ(Read("VorErrors0.txt").find("SUPERMUSE"), std::string::npos)
        << Read("VorErrors0.txt");
    EXPECT_NE(Read("VorOutput0.txt").find("Jacobian Evals     : " + std::to_string(c.tasks)),
              std::string::npos);
    // Each gathered task is one record line.
    EXPECT_EQ(Count(Read("VorModel0.txt"), "\n"), 2 + c.tasks) << Read("VorModel0.txt");
    std::remove(Path("VorModel0.txt").c_str());
    std::remove(Path("tasker.done").c_str());
  }
}

// A tasker that reports an error, or one that never answers within the job
// time: two error-21 lines, and the same Jacobian from serial runs.
TEST_F(SuperMuseE2E, FailedBatchRevertsToSerialExecution) {
  struct Case {
    const char* mode;
    const char* settings;
    const char* message;
  } cases[] = {
      {"error", "", "SuperMUSE Tasker failed to complete one or more tasks."},
      {"silent", "MaxJobTime 0\n", "Timed out waiting for SuperMUSE Tasker."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    WriteInput("jacobian", Section(c.settings));
    vortest::RunResult r = RunWithTasker(c.mode);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ExpectLinearJacobian();
    const std::string errors = Read("VorErrors0.txt");
    EXPECT_NE(errors.find(std::string("SUPERMUSE                  : ") + c.message + " \n" +
                          "SUPERMUSE                  : Reverting to serial execution. \n"),
              std::string::npos)
        << errors;
    // The abandoned batch stays for inspection.
    EXPECT_TRUE(Exists("smusetaskfile.txt"));
    std::remove(Path("tasker.done").c_str());
  }
}

// A calibration hands every Jacobian to the tasker: batches in a row number
// their tasks from 0 (the tasker picks each task's arguments by its number),
// and the settings block follows the setup in the main report.
TEST_F(SuperMuseE2E, CalibrationRunsBatchAfterBatch) {
  WriteInput("levenberg-marquardt",
             Section("AllocatorServer tasker.example.org\nTaskFile Tasks/%SMUSE_HOME%.TXT\n"
                     "MaxJobTime 0\nBogusKey 1\nServerDir\n"));
  std::filesystem::create_directories(Path("tasks"));
  vortest::RunResult r = RunWithTasker("silent");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The task file name comes from the environment file, lower-cased.
  const std::string report = Read("VorOutput0.txt");
  EXPECT_NE(report.find("SuperMUSE Setup\nSuperMUSE is enabled\n"
                        "Vorlane Tasker Host    : tasker.example.org\n"
                        "Task File              : tasks/c:\\smuse.txt\n"
                        "Temp File              : smusetempfile.txt\n"
                        "Success File           : smusesuccessfile.txt\n"
                        "Error File             : smuseerrorfile.txt\n"
                        "Script File            : SMuseScriptFile.txt\n"
                        "Arguments File         : SMuseArgumentsFile.txt\n"
                        "Client Working Folder  : Simulations\n"
                        "Server Working Folder  : FRAMESv2/Simulations\n"
                        "Max job Time (minutes) : 0\n\n"),
            std::string::npos)
      << report;
  EXPECT_NE(Read("VorErrors0.txt").find("SuperMUSE(): unknown token |BogusKey 1|"),
            std::string::npos);

  // Now with default names and a tasker that answers every batch.
  std::remove(Path("tasker.done").c_str());
  WriteInput("levenberg-marquardt", Section(""));
  r = RunWithTasker("complete");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Read("VorErrors0.txt").find("SUPERMUSE"), std::string::npos) << Read("VorErrors0.txt");
  EXPECT_GE(std::stoi(Read("tasker.batches")), 2);
  const std::string out = Read("VorOutput0.txt");
  EXPECT_NE(out.find("SuperMUSE Setup\nSuperMUSE is enabled\n"), std::string::npos);
  // The linear fixture is fitted exactly: a = 1, b = 2, c = 0.5.
  const size_t at = out.find("Optimal Parameter Set");
  ASSERT_NE(at, std::string::npos) << out;
  double a = 0, b = 0, cc = 0;
  const std::string opt = out.substr(at);
  ASSERT_EQ(std::sscanf(opt.c_str() + opt.find("aaa"), "aaa : %lf", &a), 1) << opt;
  ASSERT_EQ(std::sscanf(opt.c_str() + opt.find("bbb"), "bbb : %lf", &b), 1);
  ASSERT_EQ(std::sscanf(opt.c_str() + opt.find("ccc"), "ccc : %lf", &cc), 1);
  EXPECT_NEAR(a, 1.0, 1e-4);
  EXPECT_NEAR(b, 2.0, 1e-4);
  EXPECT_NEAR(cc, 0.5, 1e-4);
}

}  // namespace
