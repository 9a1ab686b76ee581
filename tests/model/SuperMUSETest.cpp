// The client side of task farming: the settings section, the environment
// file and the names it grows, the batch files, and the wait for an answer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "FakeRunObjects.h"
#include "IsolatedRun.h"
#include "Text.h"
#include "core/Exception.h"
#include "model/SuperMUSE.h"
#include "parameters/ParameterGroup.h"

namespace {

using vortest::kBodyDone;
using vortest::WrittenBy;

// Drives a SuperMUSE object through reading its settings, growing its file names, writing batches
// and waiting for an answer. Each test writes vorIn.txt, runs a body on a freshly built object
// through WithTasker, and afterwards checks the files that the body and the error report left
// behind. Where a batch is written, the order is EnvVarCleanup, one WriteTask per parameter set,
// FinishTaskFile, then WaitForTasker. The task counter and the files on disk are the state that
// links these calls.
const char* kParams =
    "BeginParams\nx1 1.5 -10 10 none none none\nEndParams\n"
    "BeginIntegerParams\nn1 3 0 9\nEndIntegerParams\n";

class SuperMUSETest : public vortest::IsolatedRun {
 protected:
  // Builds the object from vorIn.txt (positioned after the keyword line, as
  // the model leaves it), runs body on it and writes the error report.
  int WithTasker(const std::string& section, const std::function<void(SuperMUSE&)>& body) {
    // The parameter blocks go in with every section because some bodies build a ParameterGroup;
    // their names x1 and n1 come back in the arguments file.
    Write("vorIn.txt", std::string("ProgramType DDS\n") + kParams + "SuperMUSE yes\n" + section);
    return Run([&] {
      FILE* in = std::fopen("vorIn.txt", "r");
      char line[256];
      // fgets consumes the keyword line whole, so the stream then stands on the first line of the
      // section. The break at end of input keeps the loop from testing the same buffer for ever.
      do {
        if (std::fgets(line, sizeof(line), in) == nullptr) break;
      } while (std::string(line).find("SuperMUSE yes") == std::string::npos);
      vortest::StubModel model;
      SuperMUSE tasker(in, &model);
      // The stream is closed before body runs, so whatever the tasker needs from the section has
      // to be taken in by its constructor.
      std::fclose(in);
      EnableSuperMUSE();
      body(tasker);
      // Reached only when body returns. A fatal error inside body ends the run earlier, with
      // status 1 instead of kBodyDone.
      ReportErrors();
    });
  }
};

// Mixes keys with a value, a key without one, a comment and an unknown key, so that one setup
// listing shows both the settings taken and the defaults kept.
TEST_F(SuperMUSETest, SectionSettingsAndTheirBlock) {
  ASSERT_EQ(WithTasker("BeginSuperMUSE\n"
                       "# a comment\n"
                       "VorlaneTaskerHostName   farm01\n"
                       "TaskFile Jobs.txt\n"
                       "ScriptFile Run.BAT\n"
                       "ArgumentsFile\n"  // only its key: the default stays
                       "ClientDir C:\\Sims\n"
                       "MaxJobTime 7\n"
                       "Frobnicate 3\n"
                       "EndSuperMUSE\n",
                       [](SuperMUSE& t) {
                         vortest::Note(WrittenBy([&](FILE* f) { t.WriteSetup(f); }), "setup.txt");
                       }),
            kBodyDone);
  // Jobs.txt and the default SMuse names keep their capitals here because the body does not call
  // EnvVarCleanup, after which the task, temp, success and error names are in lower case.
  EXPECT_EQ(Read("setup.txt"),
            "SuperMUSE Setup\n"
            "SuperMUSE is enabled\n"
            "Vorlane Tasker Host    : farm01\n"
            "Task File              : Jobs.txt\n"
            "Temp File              : SMuseTempFile.txt\n"
            "Success File           : SMuseSuccessFile.txt\n"
            "Error File             : SMuseErrorFile.txt\n"
            "Script File            : Run.BAT\n"
            "Arguments File         : SMuseArgumentsFile.txt\n"
            "Client Working Folder  : C:\\Sims\n"
            "Server Working Folder  : FRAMESv2/Simulations\n"
            "Max job Time (minutes) : 7\n\n\n");
  // An unknown key is logged with its whole line, value included, and the run still goes on to its
  // normal end.
  EXPECT_NE(Read("VorErrors0.txt").find("SuperMUSE(): unknown token |Frobnicate 3|"),
            std::string::npos);
}

// Kept lines set variables (any case, with or without "call"); the four flag
// and task file names are lower-cased and take the values; the script and
// arguments names keep their case.
TEST_F(SuperMUSETest, EnvironmentFileGrowsTheFourFileNames) {
  // The first set line has blanks at both ends, and its value must lose them: Out becomes
  // Results\Flags. The lines without an equals sign and with setx must not disturb the two
  // variables.
  Write("\\iemSetCmdEnvironment.bat",
        "@ECHO OFF\n  SET Out=Results\\Flags  \ncall set EXT=.TXT\nset novalue\nsetx X=1\n");
  // Planted under the name the task file will have after growing: %OUT%.Task%ext% becomes
  // Results\Flags.Task.TXT, then results\flags.task.txt in lower case.
  Write("results\\flags.task.txt", "left from an earlier run");
  Write("SMuseArgumentsFile.txt", "old arguments");
  ASSERT_EQ(WithTasker("BeginSuperMUSE\nTaskFile %OUT%.Task%ext%\nSuccessFile Done%EXT%\n"
                       "ScriptFile Script%EXT%\nEndSuperMUSE\n",
                       [](SuperMUSE& t) {
                         t.EnvVarCleanup();
                         vortest::Note(t.GetTaskFile() + "|" + t.GetSuccessFile() + "|" +
                                       t.GetErrorFile() + "|" + t.GetTempFile() + "|" +
                                       t.GetScriptFile() + "|" + t.GetArgsFile());
                       }),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"),
            "results\\flags.task.txt|done.txt|smuseerrorfile.txt|smusetempfile.txt|"
            "Script%EXT%|SMuseArgumentsFile.txt\n");
  // Nothing of an earlier batch survives.
  EXPECT_FALSE(Exists("results\\flags.task.txt"));
  // The arguments name is neither grown nor lower-cased, so the planted default name has to match
  // in its capitals.
  EXPECT_FALSE(Exists("SMuseArgumentsFile.txt"));
}

TEST_F(SuperMUSETest, GrownNameBeyondItsLimitIsAnError) {
  // With 600 letters per variable, the first replacement gives 606 characters including the second
  // marker, and the second would give 1200, which is past the limit of 999.
  Write("\\iemSetCmdEnvironment.bat", "set long=" + std::string(600, 'a') + "\n");
  int status = WithTasker("BeginSuperMUSE\nTaskFile %LONG%%LONG%\nEndSuperMUSE\n",
                          [](SuperMUSE& t) { t.EnvVarCleanup(); });
  EXPECT_EQ(status, 1);
  // The section says %LONG%, but the message shows the variable name in lower case.
  EXPECT_NE(Read("VorErrors0.txt").find("grows beyond 999 characters by replacing %long%"),
            std::string::npos)
      << Read("VorErrors0.txt");

  // On POSIX systems the backslash is an ordinary character, so this is a plain file in dir whose
  // name begins with one. Without it EnvVarCleanup ends the run, even though this section uses no
  // variable.
  std::remove((dir / "\\iemSetCmdEnvironment.bat").c_str());
  status = WithTasker("BeginSuperMUSE\nEndSuperMUSE\n", [](SuperMUSE& t) { t.EnvVarCleanup(); });
  EXPECT_EQ(status, 1);
  EXPECT_NE(Read("VorErrors0.txt").find("Couldn't open SuperMUSE environment variable file"),
            std::string::npos);
}

// Two batches in a row: task lines numbered from 0 in each, arguments line
// by line, the task file appearing complete, the old answers removed first.
TEST_F(SuperMUSETest, BatchFilesAndTheAnswer) {
  // An empty environment file is enough: no name needs growing here, but EnvVarCleanup must be
  // able to open the file.
  Write("\\iemSetCmdEnvironment.bat", "");
  ASSERT_EQ(WithTasker("BeginSuperMUSE\nEndSuperMUSE\n",
                       [](SuperMUSE& t) {
                         t.EnvVarCleanup();
                         ParameterGroup group;
                         const double first[2] = {2.5, 4};
                         const double second[2] = {-1, 7};
                         // Both rounds must give the same notes, which shows that the first batch
                         // leaves neither a count nor a file that alters the second.
                         for (int batch = 0; batch < 2; batch++) {
                           // The same group is overwritten for each task, so WriteTask has to
                           // record the current values at once. A delayed write would put -1 and 7
                           // on both argument lines.
                           group.WriteParams(first);
                           t.WriteTask(&group);
                           group.WriteParams(second);
                           t.WriteTask(&group);
                           vortest::Note(std::to_string(t.GetTaskCounter()));
                           // Stale answers are planted after the tasks are written and just before
                           // FinishTaskFile, so it is that call which must clear them. An error
                           // file left over could otherwise be taken for the answer to this batch.
                           std::fclose(std::fopen("smusesuccessfile.txt", "w"));
                           std::fclose(std::fopen("smuseerrorfile.txt", "w"));
                           t.FinishTaskFile();
                           // Moving both files away makes the next batch start without them, while
                           // tasks.txt and args.txt end up holding the second batch alone.
                           std::rename("smusetaskfile.txt", "tasks.txt");
                           std::rename("SMuseArgumentsFile.txt", "args.txt");
                           vortest::Note(std::fopen("smuseerrorfile.txt", "r") ? "error left"
                                                                               : "no answer");
                           // The tasker answers.
                           std::fclose(std::fopen("smusesuccessfile.txt", "w"));
                           vortest::Note(t.WaitForTasker() ? "success" : "failure");
                           // A successful wait sets the counter back from 2 to 0, so the next
                           // batch numbers its tasks from 0 again.
                           vortest::Note(std::to_string(t.GetTaskCounter()));
                         }
                       }),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "2\nno answer\nsuccess\n0\n2\nno answer\nsuccess\n0\n");
  // These lines come from the second batch, and their numbers 0 and 1 show the restart. The
  // section is empty, so the other words on each line are defaults.
  EXPECT_EQ(Read("tasks.txt"),
            "SMuseScriptFile.txt localhost 0 SMuseArgumentsFile.txt Simulations "
            "FRAMESv2/Simulations \n"
            "SMuseScriptFile.txt localhost 1 SMuseArgumentsFile.txt Simulations "
            "FRAMESv2/Simulations \n"
            "end\n");
  // The real parameter is written in exponent form and the integer one as a plain number, in the
  // order of the parameter blocks.
  EXPECT_EQ(Read("args.txt"), "x1 2.500000E+00 n1 4  \nx1 -1.000000E+00 n1 7  \n");
  EXPECT_FALSE(Exists("smusetempfile.txt"));
}

// Covers the three ways a wait can fail: an error file, a quit file, and no answer within the time
// allowed.
TEST_F(SuperMUSETest, FailedWaitsLogTheirCause) {
  Write("\\iemSetCmdEnvironment.bat", "");
  struct Case {
    const char* answer;  // file present while waiting
    const char* message;
  } cases[] = {
      {"smuseerrorfile.txt", "SuperMUSE Tasker failed to complete one or more tasks."},
      {"VorQuit.txt", "User aborted SuperMUSE operation."},
      {"", "Timed out waiting for SuperMUSE Tasker."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A limit of 0 lets the wait run out without holding up the test. The other cases keep the
    // default limit, so that the file decides the result.
    const std::string maxTime = (c.answer[0] == '\0') ? "MaxJobTime 0\n" : "";
    ASSERT_EQ(WithTasker("BeginSuperMUSE\n" + maxTime + "EndSuperMUSE\n",
                         [&](SuperMUSE& t) {
                           t.EnvVarCleanup();
                           ParameterGroup group;
                           t.WriteTask(&group);
                           t.FinishTaskFile();
                           // The answer is created only after FinishTaskFile, because that call
                           // removes an error file that is already there.
                           if (c.answer[0] != '\0') std::fclose(std::fopen(c.answer, "w"));
                           vortest::Note(t.WaitForTasker() ? "success" : "failure");
                           vortest::Note(std::to_string(t.GetTaskCounter()));
                         }),
              kBodyDone);
    // Unlike success, a failed wait leaves the counter at 1, the number of tasks written.
    EXPECT_EQ(Read("notes.txt"), "failure\n1\n");
    EXPECT_NE(Read("VorErrors0.txt").find(c.message), std::string::npos) << Read("VorErrors0.txt");
    // The batch stays as it was.
    EXPECT_TRUE(Exists("smusetaskfile.txt"));
    // Notes are appended, so the next case would otherwise read this one's lines as well.
    std::remove((dir / "notes.txt").c_str());
    // A VorQuit.txt left behind could decide the timeout case that follows it.
    if (c.answer[0] != '\0') std::remove((dir / c.answer).c_str());
  }
}

}  // namespace
