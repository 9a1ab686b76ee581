// What a user sees when the model fails: a run that exits with an error or
// is killed and leaves its outputs missing is reported with its exit status
// and its own last words from "VorExeOut.txt"; a model program that cannot
// run, or a command line given as the program, is refused before any run.
#include <string>
#include <vector>

#include "RunFixture.h"

namespace {

using vortest::RunFixture;
using vortest::RunResult;

// A line of the error report that continues the entry before it.
std::string Continued(const std::string& text) {
  return std::string(27, ' ') + ":   " + text + " \n";
}

class ModelFailureE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    Write("params.tpl", "a aval\n");
  }

  void WriteInput(const std::string& exe, const std::string& extra = "",
                  const std::string& objective = "wsse") const {
    Write("vorIn.txt",
          "ProgramType dds\nObjectiveFunction " + objective + "\nModelExecutable " + exe + "\n" +
              extra +
              "BeginFilePairs\nparams.tpl ; params.in\nEndFilePairs\n"
              "BeginParams\naval 0 -5 5 none none none\nEndParams\n" +
              (objective == "wsse" ? "BeginObservations\ny0 1 1 out.txt ; a 0 2\nEndObservations\n"
                                   : "") +
              "BeginDDSAlg\nMaxIterations 4\nEndDDSAlg\n");
  }

  void ExpectErrors(const std::vector<std::string>& messages) const {
    const std::string errors = Read("VorErrors0.txt");
    for (const std::string& m : messages) {
      EXPECT_NE(errors.find(m), std::string::npos) << m << "\n" << errors;
    }
  }
};

TEST_F(ModelFailureE2E, FailedRunWithMissingOutputGivesItsStatusAndLastWords) {
  // Seven lines: the last five are shown.
  const std::string words =
      "echo 'line 1'\necho 'line 2'\necho 'reading params.in'\necho 'step 10'\necho 'step 11'\n"
      "echo 'ERROR: solver diverged at step 12' >&2\necho 'giving up'\n";
  const struct {
    const char* what;
    std::string body;
    bool runFolder;
    std::string how;
  } cases[] = {
      {"exit status", words + "exit 3\n", false, "exited with status 3"},
      {"killed, in a run folder", words + "kill -KILL $$\n", true, "ended by signal 9 (SIGKILL)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteScript("model.sh", c.body);
    WriteInput("./model.sh", c.runFolder ? "ModelSubdir mod\n" : "");
    const RunResult r = RunSerial();
    EXPECT_EQ(r.status, 1) << r.out;
    const std::string exeOut = c.runFolder ? "mod0/VorExeOut.txt" : "VorExeOut.txt";
    // The last five lines; the shell may add a word of its own about a kill.
    ExpectErrors({"Model output file |out.txt| (needed for observation y0) could not be read",
                  "Model run 1 " + c.how + "; the last lines it wrote into |" + exeOut + "|: \n" +
                      Continued(c.runFolder ? "step 10" : "reading params.in"),
                  Continued("step 10") + Continued("step 11") +
                      Continued("ERROR: solver diverged at step 12") + Continued("giving up")});
    EXPECT_EQ(Read("VorErrors0.txt").find("line 2"), std::string::npos);
  }
}

TEST_F(ModelFailureE2E, SilentFailureAndAFailureWithOutputs) {
  // Nothing written: the error says so.
  WriteScript("model.sh", "exit 2\n");
  WriteInput("./model.sh");
  RunResult r = RunSerial();
  EXPECT_EQ(r.status, 1) << r.out;
  ExpectErrors({"Model run 1 exited with status 2 and wrote nothing into |VorExeOut.txt|"});

  // A model that exits with an error but writes its outputs is read as usual.
  WriteScript("model.sh", "awk '{print \"a\", $2}' params.in > out.txt\necho warned\nexit 1\n");
  r = RunSerial();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Read("VorErrors0.txt").find("Model run"), std::string::npos) << Read("VorErrors0.txt");

  // The user objective's output is the redirection file itself.
  WriteScript("model.sh", "echo 'licence server not reachable'\nexit 4\n");
  WriteInput("./model.sh", "", "user");
  r = RunSerial();
  EXPECT_EQ(r.status, 1) << r.out;
  ExpectErrors({"Couldn't locate VOR_ObjFuncVal tag-string in model output",
                "Model run 1 exited with status 4; the last lines it wrote into "
                "|VorExeOut.txt|: \n" +
                    Continued("licence server not reachable")});
}

TEST_F(ModelFailureE2E, ProgramThatCannotRunIsRefusedBeforeTheFirstRun) {
  const struct {
    const char* what;
    std::string exe;
    std::string message;
  } cases[] = {
      {"not executable", "./model.sh",
       "Model executable (|./model.sh|) is not executable: give it execute permission (chmod +x)"},
      {"a command line", "python3 model.py",
       "Model executable (|python3 model.py|) not found: ModelExecutable names one program file, "
       "not a command line; put the command line into a script and name the script"},
  };
  Write("model.sh", "#!/bin/sh\necho 'a 1' > out.txt\n");  // no execute permission
  Write("model.py", "print('a 1')\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteInput(c.exe);
    const RunResult r = RunSerial();
    EXPECT_EQ(r.status, 1) << r.out;
    ExpectErrors({c.message});
    EXPECT_FALSE(Exists("VorExeOut.txt"));
    EXPECT_FALSE(Exists("params.in"));
  }
}

}  // namespace
