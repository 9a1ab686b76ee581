#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FakeRunObjects.h"
#include "IsolatedRun.h"
#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/ProgramType.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"

namespace {

using vortest::Count;
using vortest::FakeAlgorithm;
using vortest::FakeModel;
using vortest::kBodyDone;

const char* const kHeader =
    "Vorlane Error Report for Processor 0 \n"
    "A total of %d errors and/or warnings were reported\n";

std::string Header(int total) {
  char buf[200];
  std::snprintf(buf, sizeof(buf), kHeader, total);
  return buf;
}

class ErrorReportTest : public vortest::IsolatedRun {};

TEST_F(ErrorReportTest, RunWithoutErrorsReportsThePlaceholderOnFileAndScreen) {
  EXPECT_EQ(Run([] { ReportErrors(); }), kBodyDone);
  std::string expected = Header(0) + "NO ERROR                   : No messages \n";
  EXPECT_EQ(Read("VorErrors0.txt"), expected);
  EXPECT_EQ(Read("child.out"), expected);
}

TEST_F(ErrorReportTest, EntriesKeepOrderAndNameTheirCodes) {
  EXPECT_EQ(Run([] {
              LogError(ERR_FILE_IO, "first replaces the placeholder");
              LogError(ERR_CONTINUE, "continues the first");
              LogError(99, "code past the table");
              LogError(-3, "negative code");
              LogError(ERR_DOF, "last code of the table");
              EXPECT_EQ(GetErrorCode(), ERR_DOF);
              ReportErrors();
            }),
            kBodyDone);
  EXPECT_EQ(Read("VorErrors0.txt"),
            Header(5) +
                "FILE I/O ERROR             : first replaces the placeholder \n"
                "                           : continues the first \n"
                "UNKNOWN ERROR CODE         : code past the table \n"
                "UNKNOWN ERROR CODE         : negative code \n"
                "DEGREES OF FREEDOM         : last code of the table \n");
}

TEST_F(ErrorReportTest, ListKeepsOneHundredEntriesAndCountsTheRest) {
  EXPECT_EQ(Run([] {
              for (int i = 0; i < 101; i++)
                LogError(ERR_PARSE, ("entry " + std::to_string(i)).c_str());
              ReportErrors();
            }),
            kBodyDone);
  std::string report = Read("VorErrors0.txt");
  EXPECT_EQ(report.rfind(Header(101), 0), 0u);
  EXPECT_EQ(Count(report, "COULDN'T PARSE INPUT       : entry "), 100);
  EXPECT_EQ(Count(report, "entry 100 "), 0);
  EXPECT_NE(report.find("entry 99 \n"
                        "Warning: The number of errors/warnings (101) exceeded the max size of the "
                        "error list (100)\n"
                        "Only the first 100 errors/warnings were logged in the error file.\n"),
            std::string::npos);
}

TEST_F(ErrorReportTest, ReportEmptiesTheListAndTheCount) {
  EXPECT_EQ(Run([] {
              LogError(ERR_PARSE, "a");
              LogError(ERR_PARSE, "b");
              ReportErrors();
              LogError(ERR_JACOBIAN, "after");
              ReportErrors();
            }),
            kBodyDone);
  std::string report = Read("VorErrors0.txt");
  EXPECT_EQ(report.rfind(Header(1), 0), 0u);
  EXPECT_EQ(Count(report, " : b \n"), 0);
  EXPECT_EQ(Count(report, "JACOBIAN ERROR             : after \n"), 1);
}

TEST_F(ErrorReportTest, LongMessageIsCutAt319Characters) {
  EXPECT_EQ(Run([] {
              std::string longText(500, 'x');
              LogError(ERR_PARSE, longText.c_str());
              ReportErrors();
            }),
            kBodyDone);
  std::string report = Read("VorErrors0.txt");
  EXPECT_NE(report.find(" : " + std::string(319, 'x') + " \n"), std::string::npos);
  EXPECT_EQ(report.find(std::string(320, 'x')), std::string::npos);
}

TEST_F(ErrorReportTest, UnwritableReportStillGoesToTheScreen) {
  EXPECT_EQ(Run([] {
              SetErrorFile("no-such-folder/VorErrors0.txt");
              LogError(ERR_PARSE, "on screen only");
              ReportErrors();
            }),
            kBodyDone);
  EXPECT_NE(Read("child.out").find("COULDN'T PARSE INPUT       : on screen only \n"),
            std::string::npos);
  EXPECT_FALSE(Exists("VorErrors0.txt"));
}

TEST_F(ErrorReportTest, InitErrorsRemovesStopFileAndOldReport) {
  Write("VorQuit.txt", "");
  Write("VorErrors0.txt", "old report\n");
  Write("VorErrors1.txt", "another process's report\n");
  EXPECT_EQ(Run([] {}), kBodyDone);  // Run starts with InitErrors
  EXPECT_FALSE(Exists("VorQuit.txt"));
  EXPECT_FALSE(Exists("VorErrors0.txt"));
  EXPECT_TRUE(Exists("VorErrors1.txt"));
}

TEST_F(ErrorReportTest, StopFileIsSeenFromItsCreationOnAndLoggedOnce) {
  EXPECT_EQ(Run([] {
              EXPECT_FALSE(IsQuit()) << "before the stop file";
              std::fclose(std::fopen("VorQuit.txt", "w"));
              EXPECT_TRUE(IsQuit()) << "first test after the stop file";
              EXPECT_TRUE(IsQuit()) << "second test after the stop file";
              ReportErrors();
            }),
            kBodyDone);
  EXPECT_EQ(Read("VorErrors0.txt"),
            Header(1) + "USER ABORT                 : stop file detected, aborting program \n");
  EXPECT_TRUE(Exists("VorQuit.txt"));
}

TEST_F(ErrorReportTest, FormattedMessageIsCutAt319CharactersAndStopIsTestedOnce) {
  EXPECT_EQ(Run([] {
              LogErrorF(ERR_PARSE, "%s|%d", std::string(400, 'y').c_str(), 5);
              EXPECT_FALSE(StopRequested()) << "before the stop file";
              std::fclose(std::fopen("VorQuit.txt", "w"));
              EXPECT_TRUE(StopRequested()) << "after the stop file";
              ReportErrors();
            }),
            kBodyDone);
  std::string report = Read("VorErrors0.txt");
  EXPECT_NE(report.find(" : " + std::string(319, 'y') + " \n"), std::string::npos);
  EXPECT_EQ(report.find("|5"), std::string::npos);
  EXPECT_NE(report.find("stop file detected"), std::string::npos);
}

struct FatalCase {
  const char* name;
  void (*call)();
  const char* line;  // the entry line of the report
};

class FatalFunctionTest : public vortest::IsolatedRun,
                          public ::testing::WithParamInterface<FatalCase> {};

TEST_P(FatalFunctionTest, LogsTheMessageAndEndsWithStatusOne) {
  const FatalCase& c = GetParam();
  EXPECT_EQ(Run(c.call), 1);
  EXPECT_EQ(Read("VorErrors0.txt"), Header(1) + c.line);
}

INSTANTIATE_TEST_SUITE_P(
    All, FatalFunctionTest,
    ::testing::Values(
        FatalCase{
            "FileOpen", [] { FileOpenFailure("ReadProgramType()", "vorIn.txt"); },
            "FILE I/O ERROR             : ReadProgramType()(): couldn't open |vorIn.txt|\n \n"},
        FatalCase{"MissingToken", [] { MissingTokenFailure("EndParams", "vorIn.txt"); },
                  "FILE I/O ERROR             : Missing token EndParams in file vorIn.txt \n"},
        FatalCase{"EndOfFile", [] { EndOfFileFailure("GetNxtDataLine", "vorIn.txt"); },
                  "FILE I/O ERROR             : GetNxtDataLine(): vorIn.txt file input ended "
                  "unexpectedly  \n"},
        FatalCase{"Formatted", [] { FatalF(ERR_PARSE, "Parameter |%s| : bad value %d", "k", 7); },
                  "COULDN'T PARSE INPUT       : Parameter |k| : bad value 7 \n"},
        FatalCase{"MemCheck", [] { MemCheck(nullptr, 42, "Unit.cpp"); },
                  "MALLOC/NEW FAILED          : Memory allocation error on line 42 of file "
                  "Unit.cpp! \n"}),
    [](const ::testing::TestParamInfo<FatalCase>& info) { return std::string(info.param.name); });

TEST_F(ErrorReportTest, FatalMessageWithAVeryLongFileNameIsCut) {
  EXPECT_EQ(Run([] { FileOpenFailure("Where", std::string(600, 'f').c_str()); }), 1);
  std::string message = "Where(): couldn't open |" + std::string(600, 'f');
  message.resize(319);
  EXPECT_EQ(Read("VorErrors0.txt"), Header(1) + "FILE I/O ERROR             : " + message + " \n");
}

class ExitProgramTest : public vortest::IsolatedRun {};

TEST_F(ExitProgramTest, MemCheckPassesAValidPointerSilently) {
  EXPECT_EQ(Run([] {
              int x = 0;
              MemCheck(&x, 1, "Unit.cpp");
              EXPECT_EQ(gNumErrors, 0);
            }),
            kBodyDone);
  EXPECT_EQ(Read("child.out"), "");
  EXPECT_FALSE(Exists("VorErrors0.txt"));
}

TEST_F(ExitProgramTest, NormalEndReportsCountsAndEndsWithZero) {
  EXPECT_EQ(Run([] {
              IncCtorCount();
              IncCtorCount();
              IncDtorCount();
              ExitProgram(0);
            }),
            0);
  std::string out = Read("child.out");
  EXPECT_NE(out.find(Header(0)), std::string::npos);
  EXPECT_NE(out.find("num CTORS: 2 \nnum DTORS: 1 \n"), std::string::npos);
}

void NoteCleaned(const char* what) {
  FILE* file = std::fopen("cleaned.txt", "a");
  std::fprintf(file, "%s\n", what);
  std::fclose(file);
}

// The layers above core hand their clean-ups down; both ways out run them.
TEST_F(ExitProgramTest, HandedDownCleanUpsRunOnEveryEnd) {
  for (int code : {0, 1}) {
    std::filesystem::remove(dir / "cleaned.txt");
    EXPECT_EQ(Run([code] {
                SetSuperMuseCleanup([] { NoteCleaned("supermuse"); });
                SetIsothermBufferCleanup([] { NoteCleaned("isotherm"); });
                ExitProgram(code);
              }),
              code);
    EXPECT_EQ(Read("cleaned.txt"), "supermuse\nisotherm\n") << code;
  }
}

TEST_F(ExitProgramTest, FatalEndDeletesAlgorithmThenModelAndEndsWithOne) {
  EXPECT_EQ(Run([] {
              new FakeModel();
              new FakeAlgorithm();
              LogError(ERR_MODEL_EXE, "fatal");
              ExitProgram(1);
            }),
            1);
  EXPECT_EQ(Read("deleted.txt"), "algorithm\nmodel\n");
  EXPECT_NE(Read("child.out").find("num CTORS: "), std::string::npos);
}

TEST_F(ExitProgramTest, ObjectsDeletedBeforeAFatalEndAreNotDeletedAgain) {
  EXPECT_EQ(Run([] {
              delete new FakeModel();
              delete new FakeAlgorithm();
              ExitProgram(1);
            }),
            1);
  EXPECT_EQ(Read("deleted.txt"), "model\nalgorithm\n");
}

TEST_F(ExitProgramTest, ReplacedModelStaysRegisteredWhenTheOldOneIsDeleted) {
  EXPECT_EQ(Run([] {
              FakeModel* first = new FakeModel("first");
              new FakeModel("second");
              delete first;
              ExitProgram(1);
            }),
            1);
  EXPECT_EQ(Read("deleted.txt"), "first\nsecond\n");
}

TEST_F(ExitProgramTest, FatalErrorDuringCleanUpEndsWithoutRecursing) {
  EXPECT_EQ(Run([] {
              FakeAlgorithm* alg = new FakeAlgorithm();
              alg->m_OnDelete = [] { FileOpenFailure("Destructor", "gone.txt"); };
              ExitProgram(1);
            }),
            1);
  EXPECT_EQ(Read("deleted.txt"), "algorithm\n");
  std::string out = Read("child.out");
  EXPECT_EQ(Count(out, "Vorlane Error Report"), 1);
  EXPECT_NE(out.find("re-entered"), std::string::npos);
}

TEST_F(ExitProgramTest, MissingInputFileEndsOnceWithOneReport) {
  EXPECT_EQ(Run([] {
              std::snprintf(GetVorFileName(), TEXT_SIZE, "%s", "vorIn.txt");
              ReadProgramType();
            }),
            1);
  EXPECT_EQ(
      Read("VorErrors0.txt"),
      Header(1) + "FILE I/O ERROR             : GetInFileName()(): couldn't open |vorIn.txt|\n \n");
  std::string out = Read("child.out");
  EXPECT_EQ(Count(out, "Vorlane Error Report"), 1);
  EXPECT_EQ(Count(out, "num CTORS"), 1);
}

TEST_F(ExitProgramTest, TemporaryInputCopyIsRemovedAtExit) {
  Write("vorIn.txt",
        "ProgramType DDS\n"
        "BeginSurrogateModels\nS1\nEndSurrogateModels\n"
        "ModelExecutable ./model\n");
  EXPECT_EQ(Run([] {
              std::snprintf(GetVorFileName(), TEXT_SIZE, "%s", "vorIn.txt");
              GetInFileName();
              EXPECT_TRUE(std::filesystem::exists("VorTemp_00_00.txt"))
                  << "copy made before the exit";
              ExitProgram(0);
            }),
            0);
  EXPECT_FALSE(Exists("VorTemp_00_00.txt"));
  EXPECT_TRUE(Exists("vorIn.txt"));
}

TEST_F(ExitProgramTest, InputWithoutSurrogateBlockRemovesNothing) {
  Write("vorIn.txt", "ProgramType DDS\n");
  EXPECT_EQ(Run([] {
              std::snprintf(GetVorFileName(), TEXT_SIZE, "%s", "vorIn.txt");
              GetInFileName();
              ExitProgram(1);
            }),
            1);
  EXPECT_TRUE(Exists("vorIn.txt"));
}

TEST(ErrorNames, TableHoldsTwentyNineNamesAndAGuardForOthers) {
  EXPECT_STREQ(GetErrorName(ERR_NO_ERROR), "NO ERROR");
  EXPECT_STREQ(GetErrorName(ERR_CONTINUE), " ");
  EXPECT_STREQ(GetErrorName(ERR_DOF), "DEGREES OF FREEDOM");
  EXPECT_STREQ(GetErrorName(NUM_ERROR_CODES), "UNKNOWN ERROR CODE");
  EXPECT_STREQ(GetErrorName(-1), "UNKNOWN ERROR CODE");
}

}  // namespace
