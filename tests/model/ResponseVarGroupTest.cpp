// Response variables and their group: the line grammar, the named and main
// sections with their failures, extraction (also from lines that follow a
// parameter), the record and detail writers, and a model backup that stores
// and restores the values of an attached group.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "FakeRunObjects.h"
#include "GroupRun.h"
#include "core/Registry.h"
#include "model/ModelBackup.h"
#include "model/ResponseVar.h"
#include "model/ResponseVarGroup.h"
#include "parameters/ParameterGroup.h"

namespace {

using vortest::GroupRun;
using vortest::kBodyDone;
using vortest::Note;

class ResponseVarGroupTest : public GroupRun {};

// Name, file, keyword, line, column, token and flag of every variable.
std::string Describe(ResponseVarGroup& group) {
  std::string s;
  for (int i = 0; i < group.GetNumRespVars(); i++) {
    // The group hands out the base type, and the cast reaches the file and recipe fields. It holds
    // as long as the variables counted by GetNumRespVars are ResponseVar objects.
    ResponseVar* rv = static_cast<ResponseVar*>(group.GetRespVarPtr(i));
    char line[400];
    std::snprintf(line, sizeof(line), "%s|%s|%s|%d|%d|%c|%d", rv->GetName(), rv->GetFileName(),
                  rv->GetKeyword(), rv->GetLine(), rv->GetColumn(), rv->GetToken(),
                  rv->GetOutputFlag() ? 1 : 0);
    s += std::string(line) + "\n";
  }
  return s;
}

// Runs the writer on written.txt in the current directory and returns the text. Each call starts
// from an empty file, because mode w truncates it.
std::string WriteToString(const std::function<void(FILE*)>& writer) {
  FILE* file = std::fopen("written.txt", "w");
  writer(file);
  // Closing flushes the buffer, so the reopened file holds the complete text.
  std::fclose(file);
  FILE* in = std::fopen("written.txt", "r");
  std::string text;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), in)) > 0) text.append(buf, n);
  std::fclose(in);
  return text;
}

// Of the forms tried, only lower-case yes sets the flag: YES in e leaves it at 0. A token may be
// quoted or, as in d, a bare comma. In g the single quote has no partner and is itself the token,
// with yes still read as the flag.
TEST_F(ResponseVarGroupTest, LineGrammarOfANamedSection) {
  const std::string input =
      "ProgramType regressionstatistics\n"
      "BeginPredictions\n"
      "a out.txt ; K 0 2\n"
      "b my out.txt\tKey 1 3 ',' yes\n"
      "# a comment\n"
      "\n"
      "c out.txt; K 0 1 ' ' yes\n"
      "d out.txt; K 0 1 , no\n"
      "e out.txt; K 0 1 ',' YES\n"
      "f out.txt; K 2 4\n"
      "g out.txt; K 3 1 ' yes\n"
      "EndPredictions\n";
  ASSERT_EQ(RunWithInput(input,
                         []() {
                           ResponseVarGroup group("Predictions");
                           Note(Describe(group));
                           // Seven variables fill indexes 0 to 6, so 7 is the first one past the
                           // end.
                           EXPECT_EQ(group.GetRespVarPtr(7), nullptr);
                           EXPECT_EQ(group.GetRespVarPtr(-1), nullptr);
                           EXPECT_EQ(group.GetRespVarPtr("c"), group.GetRespVarPtr(2));
                           EXPECT_EQ(group.GetRespVarPtr("zz"), nullptr);
                           EXPECT_EQ(group.GetNumTiedRespVars(), 0);
                           ReportErrors();
                         }),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"),
            "a|out.txt|K|0|2| |0\n"
            "b|my out.txt|Key|1|3|,|1\n"
            "c|out.txt|K|0|1| |1\n"
            "d|out.txt|K|0|1|,|0\n"
            "e|out.txt|K|0|1|,|0\n"
            "f|out.txt|K|2|4| |0\n"
            "g|out.txt|K|3|1|'|1\n\n");
  EXPECT_NE(Errors().find("A total of 0 errors"), std::string::npos) << Errors();
}

// A named section may be missing without an error, but one that is there and holds no variable
// logs a message. The run goes on in both cases.
TEST_F(ResponseVarGroupTest, AbsentOrEmptyNamedSection) {
  ASSERT_EQ(RunWithInput("ProgramType regressionstatistics\n",
                         []() {
                           ResponseVarGroup group("Predictions");
                           group.ExtractVals();
                           // Gives 011: a count of 0, then 1 for each null lookup, by index and by
                           // name.
                           Note(std::to_string(group.GetNumRespVars()) +
                                std::to_string(group.GetRespVarPtr(0) == nullptr) +
                                std::to_string(group.GetRespVarPtr("a") == nullptr));
                           ReportErrors();
                         }),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "011\n");
  EXPECT_NE(Errors().find("A total of 0 errors"), std::string::npos) << Errors();

  // Note appends, so the line of the first run has to go before the second one writes.
  std::remove((dir / "notes.txt").c_str());
  ASSERT_EQ(RunWithInput("BeginCorrections\n# nothing\nEndCorrections\n",
                         []() {
                           ResponseVarGroup group("Corrections");
                           Note(std::to_string(group.GetNumRespVars()));
                           ReportErrors();
                         }),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "0\n");
  EXPECT_NE(Errors().find("No response variables specified"), std::string::npos) << Errors();
}

TEST_F(ResponseVarGroupTest, MalformedSectionsEndTheRun) {
  // mainGroup selects the constructor without a name, which ends the run when BeginResponseVars is
  // missing; a named section may be absent.
  struct Case {
    std::string input;
    bool mainGroup;
    std::string message;
  };
  const std::string tooShort = "ResponseVarGroup::InitFromFile() : Unexpected end of input";
  const Case cases[] = {
      {"BeginPredictions\na\nEndPredictions\n", false, tooShort},
      {"BeginPredictions\na out.txt;\nEndPredictions\n", false, tooShort},
      {"BeginPredictions\na out.txt; K\nEndPredictions\n", false, tooShort},
      {"BeginPredictions\na out.txt; K 0\nEndPredictions\n", false, tooShort},
      // Without ";" or a tab the file name takes the rest of the line.
      {"BeginPredictions\na out.txt K 0 2\nEndPredictions\n", false, tooShort},
      {"BeginPredictions\na out.txt; K 0 2\n", false, "Missing token EndPredictions"},
      // A line or column is a number of lines below the keyword or a column
      // from 1 (or a parameter's name where the group has parameters).
      {"BeginPredictions\na out.txt; K x 2\nEndPredictions\n", false,
       "Response variable a, line: |x| is not a number"},
      {"BeginPredictions\na out.txt; K -1 2\nEndPredictions\n", false,
       "Response variable a, line: |-1| must be at least 0"},
      {"BeginPredictions\na out.txt; K 0 0\nEndPredictions\n", false,
       "Response variable a, column: |0| must be at least 1"},
      {"ProgramType x\n", true, "Missing token BeginResponseVars"},
      {"BeginResponseVars\na out.txt; K 0 2\n", true, "Missing token EndResponseVars"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // A lambda's capture list cannot name a member such as c.mainGroup directly, so it is copied
    // to a local first.
    const bool mainGroup = c.mainGroup;
    // The body only builds the group, since the constructor does the reading; 1 in place of
    // kBodyDone shows that the run ended there.
    EXPECT_EQ(RunWithInput(c.input,
                           [mainGroup]() {
                             if (mainGroup) {
                               ResponseVarGroup group;
                             } else {
                               ResponseVarGroup group("Predictions");
                             }
                           }),
              1);
    EXPECT_NE(Errors().find(c.message), std::string::npos) << Errors();
  }
}

TEST_F(ResponseVarGroupTest, MainGroupWithoutTiedSectionAndEmptyMainSection) {
  ASSERT_EQ(RunWithInput("BeginResponseVars\ncost out.txt; VOR_NULL 0 1\nEndResponseVars\n",
                         []() {
                           ResponseVarGroup group;
                           // The two counts stand side by side: 10 means one variable and no tied
                           // ones.
                           Note(std::to_string(group.GetNumRespVars()) +
                                std::to_string(group.GetNumTiedRespVars()));
                         }),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "10\n");
  std::remove((dir / "notes.txt").c_str());
  // An empty main section is a warning; the tied section is then not read.
  ASSERT_EQ(RunWithInput("BeginResponseVars\nEndResponseVars\nBeginTiedRespVars\nEndTiedRespVars\n",
                         []() {
                           ResponseVarGroup group;
                           Note(std::to_string(group.GetNumRespVars()));
                           ReportErrors();
                         }),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "0\n");
  EXPECT_NE(Errors().find("No response variables specified"), std::string::npos);
}

TEST_F(ResponseVarGroupTest, ExtractionReadsEveryFileAndReportsAFailedRecipe) {
  // h takes the third word of the Head line, 2.5. q goes one line down from Head and takes the
  // third comma field, -4.25. z has VOR_NULL, so it counts from the top of b.out: one line down,
  // first column, 7e2, which prints as 700.
  Write("a.out", "Head 1.5 2.5\nFlow,3,-4.25\n");
  Write("b.out", "x\n7e2\n");
  const std::string input =
      "BeginPredictions\n"
      "h a.out; Head 0 3\n"
      "q a.out; Head 1 3 ','\n"
      "z b.out; VOR_NULL 1 1\n"
      "EndPredictions\n";
  ASSERT_EQ(RunWithInput(input,
                         []() {
                           ResponseVarGroup group("Predictions");
                           group.ExtractVals();
                           // Set between ExtractVals and InitializeVals to tell the two values
                           // apart: the initial value of q must be the extracted -4.25, while the
                           // current one stays 9.
                           group.GetRespVarPtr(1)->SetCurrentVal(9.0);
                           group.InitializeVals();
                           char line[200];
                           std::snprintf(line, sizeof(line), "%g %g %g %g %g %g",
                                         group.GetRespVarPtr(0)->GetCurrentVal(),
                                         group.GetRespVarPtr(1)->GetCurrentVal(),
                                         group.GetRespVarPtr(2)->GetCurrentVal(),
                                         group.GetRespVarPtr(0)->GetInitialVal(),
                                         group.GetRespVarPtr(1)->GetInitialVal(),
                                         group.GetRespVarPtr(2)->GetInitialVal());
                           Note(line);
                         }),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "2.5 9 700 2.5 -4.25 700\n");

  // The second line of b.out is gone, so the step down from the top for z runs out of file and the
  // run ends with 1.
  Write("b.out", "x\n");
  EXPECT_EQ(RunWithInput(input,
                         []() {
                           ResponseVarGroup group("Predictions");
                           group.ExtractVals();
                         }),
            1);
  const std::string errors = Errors();
  const char* lines[] = {"Vorlane failed to process the following response variable:",
                         "Name    : z",
                         "File    : b.out",
                         "Line    : 1",
                         "Column  : 1",
                         "Keyword : VOR_NULL",
                         "Token   : ' '"};
  size_t at = 0;
  for (const char* l : lines) {
    // The search resumes at the previous hit, so the report lines must also come in this order.
    at = errors.find(l, at);
    EXPECT_NE(at, std::string::npos) << l << "\n" << errors;
    // Using npos as a start position would make the remaining searches fail too and bury the first
    // missing line in repeats.
    if (at == std::string::npos) break;
  }
}

// A model that holds only the real parameter group, registered so that the
// group's line and column words find parameters by name.
class GroupOnlyModel : public vortest::StubModel {
 public:
  // Keeps the caller's group by pointer, so the group must outlive the model. Because registration
  // happens here, the model has to exist before a ResponseVarGroup looks up parameter names.
  explicit GroupOnlyModel(ParameterGroup* group) {
    m_pParams = group;
    RegisterModelPtr(this);
  }
  // The models here live on the stack, so the registered pointer must be withdrawn before the
  // object is gone.
  ~GroupOnlyModel() override { UnregisterModelPtr(this); }
};

TEST_F(ResponseVarGroupTest, LineAndColumnFollowParameters) {
  // The numbers encode their place: 20 is row r1, column 2, and 31 is row r2, column 3, counting
  // the row name as column 1.
  Write("t.out", "r0 10 11 12\nr1 20 21 22\nr2 30 31 32\n");
  const std::string input =
      "BeginParams\nln 1.7 0 5 none none none\nEndParams\n"
      "BeginTiedParams\ntc 1 ln linear 1.0 1.0\nEndTiedParams\n"
      "BeginPredictions\nv t.out; VOR_NULL ln tc\nEndPredictions\n";
  ASSERT_EQ(RunWithInput(input,
                         []() {
                           ParameterGroup params;
                           GroupOnlyModel model(&params);
                           ResponseVarGroup group("Predictions", &params);
                           // Line 1.7 -> 1, column 2.7 -> 2; then 2.2 -> 2 and 3.2 -> 3.
                           group.ExtractVals();
                           std::string s = std::to_string(group.GetRespVarPtr(0)->GetCurrentVal());
                           // Only the parameter changes; ExtractVals must work out line and column
                           // again rather than reuse those of the first call.
                           params.GetParamPtr(0)->SetEstVal(2.2);
                           group.ExtractVals();
                           s += " " + std::to_string(group.GetRespVarPtr(0)->GetCurrentVal());
                           Note(s);
                           // Line and Column show the positions last used, 2 and 3, and Initial is
                           // 0 because InitializeVals was not called.
                           Note(WriteToString([&](FILE* f) { group.WriteList(f, 0); }));
                         }),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"),
            "20.000000 31.000000\n"
            "------Response Variable------\n"
            "Name     : v\n"
            "Filename : t.out\n"
            "Keyword  : VOR_NULL\n"
            "Line     :    2    Column :    3\n"
            "Token    :  \n"
            "Initial  : 0.000000  Current : 31.000000\n"
            "Line derived from paramter: ln\n"
            "Column derived from tied paramter: tc\n"
            "\n");
}

// p2 has no yes on its line and appears in none of the four modes, although it sits between two
// variables that do.
TEST_F(ResponseVarGroupTest, RecordColumnsHoldFlaggedVariablesOnly) {
  const std::string input =
      "BeginPredictions\n"
      "p1 o.txt; K 0 2 ' ' yes\n"
      "p2 o.txt; K 0 2\n"
      "p3 o.txt; K 0 2 ' ' yes\n"
      "EndPredictions\n";
  ASSERT_EQ(RunWithInput(input,
                         []() {
                           ResponseVarGroup group("Predictions");
                           group.GetRespVarPtr(0)->SetCurrentVal(1.5);
                           group.GetRespVarPtr(2)->SetCurrentVal(-2.25);
                           Note(WriteToString([&](FILE* f) {
                             // Mode 3 writes names, 1 scientific and 2 fixed notation side by
                             // side, while 4 puts a name and its value on a line of their own. The
                             // bar marks where a mode's output ends, which makes trailing blanks
                             // visible.
                             for (int mode : {3, 1, 2, 4}) {
                               group.Write(f, mode);
                               std::fprintf(f, "|\n");
                             }
                             // A single variable writes its initial value before the current one,
                             // where the group's columns hold the current one alone. The initial
                             // value is still 0 here.
                             group.GetRespVarPtr(0)->Write(f, 1);
                             group.GetRespVarPtr(0)->Write(f, 2);
                             group.GetRespVarPtr(0)->Write(f, 3);
                           }));
                         }),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"),
            "p1            p3            |\n"
            "1.500000E+00  -2.250000E+00  |\n"
            "1.500000  -2.250000  |\n"
            "p1           = 1.500000\np3           = -2.250000\n|\n"
            "0.000000E+00  1.500000E+00  0.000000  1.500000  "
            "p1            initial       current       \n");
}

// A backup with an attached group reads the output files again at Store and
// puts the stored values back at SemiRestore; detached, it keeps none.
TEST_F(ResponseVarGroupTest, ModelBackupStoresAndRestoresResponseValues) {
  Write("o.txt", "K 4.5\n");
  const std::string input =
      "BeginParams\nx 1 0 5 none none none\nEndParams\n"
      "BeginPredictions\nv o.txt; K 0 2\nEndPredictions\n";
  ASSERT_EQ(RunWithInput(input,
                         []() {
                           ParameterGroup params;
                           GroupOnlyModel model(&params);
                           ResponseVarGroup group("Predictions", &params);
                           ModelBackup backup(&model);
                           backup.SetResponseVarGroup(&group);
                           RespVarABC* v = group.GetRespVarPtr(0);
                           // Store extracts by itself: no ExtractVals call comes before it, yet v
                           // holds 4.5 afterwards.
                           backup.Store();
                           std::string s = std::to_string(v->GetCurrentVal());
                           FILE* f = std::fopen("o.txt", "w");
                           std::fprintf(f, "K -8\n");
                           std::fclose(f);
                           // Now memory has 100, the file -8 and the backup 4.5. SemiRestore has
                           // to bring back 4.5, which shows that it does not take the value from
                           // the file; the Store after it does, and gives -8.
                           v->SetCurrentVal(100.0);
                           backup.SemiRestore();
                           s += " " + std::to_string(v->GetCurrentVal());
                           backup.Store();
                           s += " " + std::to_string(v->GetCurrentVal());
                           // Detaching drops the stored values: m_pRespVals ends up empty, and
                           // SemiRestore leaves alone the 1.0 set by hand.
                           backup.SetResponseVarGroup(nullptr);
                           v->SetCurrentVal(1.0);
                           backup.SemiRestore();
                           s += " " + std::to_string(v->GetCurrentVal()) + " " +
                                std::to_string(backup.m_pRespVals.size());
                           Note(s);
                         }),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "4.500000 4.500000 -8.000000 1.000000 0\n");
}

}  // namespace
