/*
 * Checks how observations are read from vorIn.txt, filtered, given values from model output files
 * and written as record columns. A test writes an input file through the fixture, builds an
 * ObservationGroup, whose constructor does the reading, and compares fields, counts or values.
 * Runs expected to end the program sit inside EXPECT_EXIT, which builds the group in a child
 * process and matches its exit code and message. The input must be on disk before the group is
 * built.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "InputFolderTest.h"
#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/ProgramType.h"
#include "model/ObservationGroup.h"

namespace {

namespace fs = std::filesystem;

// The group reads the run's input file and its output files by relative names.
class ObservationGroupTest : public vortest::InputFolderTest {
 protected:
  // Writes vorIn.txt with the given observation lines (and extra lines
  // before the section).
  void WriteInput(const std::string& lines, const std::string& before = "") {
    // The pieces are joined as they are, so nonempty text must bring its own final newline;
    // otherwise EndObservations would run on from the last observation.
    Write("vorIn.txt", "ProgramType Levenberg-Marquardt\n" + before + "BeginObservations\n" +
                           lines + "EndObservations\n");
    InitDataLine("vorIn.txt");
  }
};

// In obs2 a tab ends a file name that contains a space. In obs5 the doubled comma is not accepted
// as a token, so it stays a blank, and Yes with a capital does not set the print flag, yet the
// group G is still read. In obs6 the quoted character is a real tab and the token again comes out
// as a blank.
TEST_F(ObservationGroupTest, ReadsEveryFieldOfTheObservationGrammar) {
  WriteInput(
      "obs1 10.5 1.0 out.dat ; Head 0 2\n"
      "obs2 3 0.5 my out.dat\tKey 1 3 ',' yes grpA\n"
      "obs3 1 2 out.dat; K 0 1 ' ' yes B\n"
      "obs4 -0 2 out.dat;K 3 1 'x'\n"
      "# a comment line\n"
      "\n"
      "obs5 1 1e-3 out.dat; K 0 1 ,, Yes G extra words\n"
      "obs6 1 1 out.dat; K 0 1 '\t' yes\n");
  ObservationGroup group;
  EXPECT_EQ(group.GetNumObs(), 6);
  struct Expect {
    const char* name;
    double measured;
    double weight;
    const char* file;
    const char* keyword;
    int line;
    int column;
    char token;
    bool print;
    const char* group;
  } expected[] = {
      {"obs1", 10.5, 1.0, "out.dat", "Head", 0, 2, ' ', false, "none"},
      {"obs2", 3.0, 0.5, "my out.dat", "Key", 1, 3, ',', true, "grpA"},
      {"obs3", 1.0, 2.0, "out.dat", "K", 0, 1, ' ', true, "B"},
      {"obs4", 0.0, 2.0, "out.dat", "K", 3, 1, 'x', false, "none"},
      {"obs5", 1.0, 1e-3, "out.dat", "K", 0, 1, ' ', false, "G"},
      {"obs6", 1.0, 1.0, "out.dat", "K", 0, 1, ' ', true, "none"},
  };
  for (int i = 0; i < 6; i++) {
    const Expect& e = expected[i];
    Observation* obs = group.GetObsPtr(i);
    ASSERT_NE(obs, nullptr);
    EXPECT_STREQ(obs->GetName(), e.name);
    EXPECT_DOUBLE_EQ(obs->GetMeasuredVal(false, false), e.measured) << e.name;
    EXPECT_DOUBLE_EQ(GetObsWeight(obs), e.weight) << e.name;
    EXPECT_STREQ(obs->GetFileName(), e.file) << e.name;
    EXPECT_STREQ(obs->GetKeyword(), e.keyword) << e.name;
    EXPECT_EQ(obs->GetLine(), e.line) << e.name;
    EXPECT_EQ(obs->GetColumn(), e.column) << e.name;
    EXPECT_EQ(obs->GetToken(), e.token) << e.name;
    EXPECT_EQ(obs->GetOutputFlag(), e.print) << e.name;
    EXPECT_STREQ(obs->GetGroup(), e.group) << e.name;
    EXPECT_DOUBLE_EQ(obs->GetComputedVal(false, false), 0.0);
  }
  // Six observations fill indexes 0 to 5, so 6 and -1 give null. A name must match in full: obs is
  // a prefix of every name here and still finds nothing.
  EXPECT_EQ(group.GetObsPtr(6), nullptr);
  EXPECT_EQ(group.GetObsPtr(-1), nullptr);
  EXPECT_EQ(group.GetObsPtr("obs3"), group.GetObsPtr(2));
  EXPECT_EQ(group.GetObsPtr("obs"), nullptr);
}

// With neither a semicolon nor a tab, the file name becomes the whole rest, out.dat Head 0 2, and
// nothing is left for the keyword.
TEST_F(ObservationGroupTest, FileNameWithoutSeparatorSwallowsTheRecipeAndEndsTheRun) {
  WriteInput("obs1 10.5 1.0 out.dat Head 0 2\n");
  // EXPECT_EXIT matches its pattern against the child's standard error. Pointing standard output
  // there first lets the message match whichever stream it is printed to.
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        ObservationGroup group;
      },
      ::testing::ExitedWithCode(1), "ObservationGroup\\(\\) : Unexpected end of input");
}

TEST_F(ObservationGroupTest, TruncatedLinesAndEmptySectionsEndTheRun) {
  // The lines stop in turn before the measured value, the weight, the file name, the line and the
  // column.
  const char* truncated[] = {"obs1\n", "obs1 1\n", "obs1 1 1\n", "obs1 1 1 f.txt; K\n",
                             "obs1 1 1 f.txt; K 0\n"};
  for (const char* line : truncated) {
    WriteInput(line);
    EXPECT_EXIT(
        {
          dup2(STDERR_FILENO, STDOUT_FILENO);
          ObservationGroup group;
        },
        ::testing::ExitedWithCode(1), "ObservationGroup\\(\\) : Unexpected end of input")
        << line;
  }
  WriteInput("# only a comment\n");
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        ObservationGroup group;
      },
      ::testing::ExitedWithCode(1), "No observations specified");
  // Written directly because WriteInput would add the end marker whose absence is tested.
  Write("vorIn.txt", "BeginObservations\nobs1 1 1 f.txt; K 0 1\n");
  InitDataLine("vorIn.txt");
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        ObservationGroup group;
      },
      ::testing::ExitedWithCode(1), "Missing token EndObservations");
}

TEST_F(ObservationGroupTest, NumbersThatNoFieldCanMeanEndTheRun) {
  // The second entry is a regular expression, so the bars around the quoted word are escaped; a
  // bare bar would mean alternatives. A line may be 0, the keyword's own line, while columns start
  // at 1.
  const char* const cases[][2] = {
      {"o 12abc 1 f.txt; K 0 2\n", "Observation o, measured value: \\|12abc\\| is not a number"},
      {"o 1 inf f.txt; K 0 2\n", "Observation o, weight: \\|inf\\| is not a finite number"},
      {"o 1 1 f.txt; K one 2\n", "Observation o, line: \\|one\\| is not a number"},
      {"o 1 1 f.txt; K -1 2\n", "Observation o, line: \\|-1\\| must be at least 0"},
      {"o 1 1 f.txt; K 0 2.5\n", "Observation o, column: \\|2.5\\| is not a whole number"},
      {"o 1 1 f.txt; K 0 0\n", "Observation o, column: \\|0\\| must be at least 1"},
      {"o 1 1 f.txt; K 0 99999999999\n",
       "Observation o, column: \\|99999999999\\| lies outside the range of an integer"},
  };
  for (const auto& c : cases) {
    WriteInput(c[0]);
    EXPECT_EXIT(
        {
          dup2(STDERR_FILENO, STDOUT_FILENO);
          ObservationGroup group;
        },
        ::testing::ExitedWithCode(1), c[1])
        << c[0];
  }
}

TEST_F(ObservationGroupTest, ZeroWeightDropsTheObservationUnlessItIsWritten) {
  // c has weight zero but asks to be printed, so it stays and draws no message. The 1e-11 of d
  // counts as zero too: the check is a small tolerance, not an exact comparison.
  WriteInput(
      "a 1 0 out.dat; K 0 2\n"
      "b 2 1 out.dat; K 0 2\n"
      "c 3 0.0 out.dat; K 0 2 ' ' yes\n"
      "d 4 1e-11 out.dat; K 0 2\n");
  ObservationGroup group;
  ASSERT_EQ(group.GetNumObs(), 2);
  EXPECT_STREQ(group.GetObsPtr(0)->GetName(), "b");
  EXPECT_STREQ(group.GetObsPtr(1)->GetName(), "c");
  std::string report = TakeErrors();
  EXPECT_NE(report.find("OBSERVATION WEIGHTS"), std::string::npos);
  EXPECT_NE(report.find("a has a weight of zero and has been excluded from the calibration"),
            std::string::npos);
  EXPECT_NE(report.find("d has a weight of zero"), std::string::npos);
  EXPECT_EQ(report.find("c has a weight"), std::string::npos);
}

TEST_F(ObservationGroupTest, AllWeightsZeroGivesAnEmptyGroupThatExtractsNothing) {
  // The file nofile.dat is not created, so an attempt to read it would end the run under the
  // default quit setting.
  WriteInput("a 1 0 nofile.dat; K 0 2\nb 1 0 nofile.dat; K 0 2\n");
  ObservationGroup group;
  EXPECT_EQ(group.GetNumObs(), 0);
  EXPECT_EQ(group.GetNumGroups(), 0);
  EXPECT_EQ(group.GetGroup(0), nullptr);
  group.ExtractVals();  // reads no file, so the missing one does no harm
  TakeErrors();
}

// Quit is the default, and the word is accepted in either case shown and with blanks around it.
// The bare keyword selects filling with 0.0, not quitting, and a leading # makes the line a
// comment, which leaves the default.
TEST_F(ObservationGroupTest, OnObsErrorSelectsQuitOrFillValue) {
  struct Case {
    const char* line;
    bool quit;
    double fill;
  } cases[] = {
      {"", true, 0.0},
      {"OnObsError 0.0\n", false, 0.0},
      {"OnObsError -5.5\n", false, -5.5},
      {"OnObsError Quit\n", true, 0.0},
      {"OnObsError   quit  \n", true, 0.0},
      {"OnObsError\n", false, 0.0},
      {"#OnObsError 3\n", true, 0.0},
  };
  for (const Case& c : cases) {
    WriteInput("a 1 1 out.dat; K 0 2\n", c.line);
    ObservationGroup group;
    EXPECT_EQ(group.GetQuitOnError(), c.quit) << c.line;
    EXPECT_DOUBLE_EQ(group.GetFillValue(), c.fill) << c.line;
  }
}

TEST_F(ObservationGroupTest, GroupsAreNumberedInOrderOfFirstAppearance) {
  // Token and print flag come before the group on a line, so both are given to reach it. The
  // second A on o3 adds no group.
  WriteInput(
      "o1 1 1 out.dat; K 0 2 ' ' no A\n"
      "o2 1 1 out.dat; K 0 2 ' ' no B\n"
      "o3 1 1 out.dat; K 0 2 ' ' no A\n");
  ObservationGroup group;
  EXPECT_EQ(group.GetNumGroups(), 2);
  EXPECT_STREQ(group.GetGroup(0), "A");
  EXPECT_STREQ(group.GetGroup(1), "B");
  EXPECT_EQ(group.GetGroup(2), nullptr);
}

TEST_F(ObservationGroupTest, ExcludeObsRemovesOnlyAnExactName) {
  WriteInput(
      "o1 1 1 out.dat; K 0 2\n"
      "o2 2 1 out.dat; K 0 2\n"
      "o3 3 1 out.dat; K 0 2\n");
  ObservationGroup group;
  // The name o is a prefix of the names and o22 extends o2, so a partial comparison would remove
  // something here.
  group.ExcludeObs("o");
  group.ExcludeObs("o22");
  EXPECT_EQ(group.GetNumObs(), 3);
  group.ExcludeObs("o2");
  ASSERT_EQ(group.GetNumObs(), 2);
  EXPECT_STREQ(group.GetObsPtr(0)->GetName(), "o1");
  // Later observations close up: o3 has moved from index 2 to 1, so an index taken before
  // ExcludeObs may no longer hold.
  EXPECT_STREQ(group.GetObsPtr(1)->GetName(), "o3");
  EXPECT_EQ(group.GetObsPtr(2), nullptr);
}

TEST_F(ObservationGroupTest, ExtractValsFillsComputedValuesFromEachFileOnce) {
  // Lines count down from the one with the keyword, and columns start at 1 with the keyword
  // itself. So h2 goes one line below Head and takes 16.25, passing over 1.5D+01 in column 2.
  // VOR_NULL counts from the top of the file, which gives f1 the second line and its second comma
  // field, 0.75.
  WriteInput(
      "h1 1 1 heads.out; Head 0 2\n"
      "h2 1 1 heads.out; Head 1 3\n"
      "f1 1 1 flows.csv; VOR_NULL 1 2 ','\n");
  Write("heads.out", "Head 12.5 13.0\nnext 1.5D+01 16.25\n");
  Write("flows.csv", "q1,q2\n0.5,0.75\n");
  ObservationGroup group;
  group.ExtractVals();
  // ReadObservations gets a bare pointer and no length, so the vector must already hold one slot
  // per observation.
  std::vector<double> values(3);
  group.ReadObservations(values.data());
  EXPECT_DOUBLE_EQ(values[0], 12.5);
  EXPECT_DOUBLE_EQ(values[1], 16.25);
  EXPECT_DOUBLE_EQ(values[2], 0.75);

  const double replaced[] = {1.0, 2.0, 3.0};
  group.WriteObservations(replaced);
  EXPECT_DOUBLE_EQ(group.GetObsPtr(2)->GetComputedVal(false, false), 3.0);
}

TEST_F(ObservationGroupTest, FillSettingAbsorbsAFailedExtraction) {
  // Flow does not occur in heads.out, so h1 gets the fill value -1 and the failure is only logged;
  // h2 is still read from the same file.
  WriteInput("h1 1 1 heads.out; Flow 0 2\nh2 1 1 heads.out; Head 0 2\n", "OnObsError -1\n");
  Write("heads.out", "Head 12.5\n");
  ObservationGroup group;
  group.ExtractVals();
  EXPECT_DOUBLE_EQ(group.GetObsPtr(0)->GetComputedVal(false, false), -1.0);
  EXPECT_DOUBLE_EQ(group.GetObsPtr(1)->GetComputedVal(false, false), 12.5);
  std::string report = TakeErrors();
  EXPECT_NE(report.find("couldn't find |Flow|"), std::string::npos) << report;
}

TEST_F(ObservationGroupTest, QuitSettingReportsTheRecipeOfTheFailedObservation) {
  // The line has no fourth comma field. Without an OnObsError line the default applies, and the
  // failure ends the run.
  WriteInput("h1 1 1 heads.out; Head 0 4 ','\n");
  Write("heads.out", "Head 12.5\n");
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        ObservationGroup group;
        group.ExtractVals();
      },
      ::testing::ExitedWithCode(1),
      "ExtractValue\\(\\) : Unexpected end of input(.|\n)*"
      "Vorlane failed to process the following observation:(.|\n)*"
      "Name    : h1(.|\n)*File    : heads.out(.|\n)*Line    : 0(.|\n)*"
      "Column  : 4(.|\n)*Keyword : Head(.|\n)*Token   : ','");
}

TEST_F(ObservationGroupTest, EmptyOrMissingOutputFileNamesFileAndObservation) {
  WriteInput("h1 1 1 heads.out; VOR_NULL 0 1\n");
  Write("heads.out", "");
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        ObservationGroup group;
        group.ExtractVals();
      },
      ::testing::ExitedWithCode(1),
      "\\|heads.out\\| is empty(.|\n)*Name    : h1(.|\n)*File    : heads.out");
  fs::remove(dir / "heads.out");
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        ObservationGroup group;
        group.ExtractVals();
      },
      ::testing::ExitedWithCode(1), "\\|heads.out\\| \\(needed for observation h1\\)");
}

TEST_F(ObservationGroupTest, RecordColumnsHoldFlaggedObservationsOnly) {
  WriteInput(
      "o1 1 1 out.dat; K 0 2 ' ' yes\n"
      "o2 1 1 out.dat; K 0 2\n"
      "o3 1 1 out.dat; K 0 2 ' ' yes\n");
  ObservationGroup group;
  group.GetObsPtr(0)->SetComputedVal(1.5);
  group.GetObsPtr(2)->SetComputedVal(-2.25);
  // Mode 3 writes names, 1 scientific and 2 fixed notation. o2 has no print flag and is left out
  // of the three rows alike, which keeps the names in step with their values.
  EXPECT_EQ(vortest::WrittenBy([&](FILE* file) {
              group.Write(file, 3, nullptr);
              std::fprintf(file, "\n");
              group.Write(file, 1, nullptr);
              std::fprintf(file, "\n");
              group.Write(file, 2, nullptr);
            }),
            "o1            o3            \n"
            "1.500000E+00  -2.250000E+00  \n"
            "1.500000  -2.250000  ");
}

}  // namespace
