// Tied response variables: their values over plain and earlier tied sources,
// their writers, and every way their section can be malformed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "GroupRun.h"
#include "model/ResponseVarGroup.h"
#include "model/TiedRespVar.h"

namespace {

using vortest::GroupRun;
using vortest::kBodyDone;
using vortest::Note;
using vortest::WrittenBy;

// Builds a ResponseVarGroup from plain variables and a section of tied ones, then checks values,
// printed forms and error messages. The plain variables take their values from o.txt in
// ExtractVals, and the tied ones compute theirs from those or from tied variables on earlier
// lines. Bodies pass results out through notes.txt, while malformed sections already fail in the
// group's constructor and are judged by exit status and error text.
class TiedRespVarTest : public GroupRun {};

// The three variables read columns 1 to 3 of the line in o.txt, so "3 4 2" gives a = 3, b = 4 and
// c = 2. Only c ends in yes, and only c shows up when the writers test prints the group.
const char* kPlain =
    "BeginResponseVars\n"
    "a o.txt; VOR_NULL 0 1\n"
    "b o.txt; VOR_NULL 0 2\n"
    "c o.txt; VOR_NULL 0 3 ' ' yes\n"
    "EndResponseVars\n";

TEST_F(TiedRespVarTest, ValuesFollowTheSourcesOfEveryKind) {
  Write("o.txt", "3 4 2\n");
  // Coefficients run from the highest term down to the constant. lin1 is 2 * 3 + 1 = 7, with the
  // surplus 99 ignored. pair is 0 * 12 + 10 * 4 + 1 * 3 + 0 = 43, so the second number belongs to
  // b and the third to a. mean is 1.5 + 1 + 0.5 = 3, and chain passes on the 7 of lin1. The tab in
  // pair separates words like a blank.
  const std::string input = std::string(kPlain) +
                            "BeginTiedRespVars\n"
                            "lin1 1 a linear 2 1 99\n"
                            "prod 2 a b linear 1 0 0 0\n"
                            "pair 2 a b\tlinear 0 10 1 0\n"
                            "mean 3 a b c wsum 0.5 0.25 0.25\n"
                            "chain 1 lin1 linear 1 0\n"
                            "none 0 wsum -\n"
                            "EndTiedRespVars\n";
  ASSERT_EQ(
      RunWithInput(input,
                   []() {
                     ResponseVarGroup group;
                     group.ExtractVals();
                     // The two kinds are counted apart, 3 plain and 6 tied, although both are
                     // looked up by name through the same call.
                     std::string s = std::to_string(group.GetNumRespVars()) + " " +
                                     std::to_string(group.GetNumTiedRespVars());
                     for (const char* name : {"lin1", "prod", "pair", "mean", "chain", "none"}) {
                       char v[64];
                       std::snprintf(v, sizeof(v), " %s=%g/%g", name,
                                     group.GetRespVarPtr(name)->GetCurrentVal(),
                                     group.GetRespVarPtr(name)->GetInitialVal());
                       s += v;
                     }
                     // Tied variables have no index and store nothing.
                     RespVarABC* lin1 = group.GetRespVarPtr("lin1");
                     // The value set here must have no effect: lin1 goes on following a and still
                     // reads 7.
                     lin1->SetCurrentVal(-5.0);
                     // Index 3 is the first one past the plain variables and must give null
                     // instead of the first tied variable. The two checks print as 11 when both
                     // hold.
                     s += " " + std::to_string(group.GetRespVarPtr(3) == nullptr) +
                          std::to_string(lin1->GetCurrentVal() == 7.0);
                     Note(s);
                   }),
      kBodyDone);
  // Initial values apply the relationship to the plain variables' zeros.
  EXPECT_EQ(Read("notes.txt"), "3 6 lin1=7/1 prod=12/0 pair=43/0 mean=3/0 chain=7/1 none=0/0 11\n");
}

TEST_F(TiedRespVarTest, WritersOfEachKind) {
  Write("o.txt", "3 4 2\n");
  const std::string input = std::string(kPlain) +
                            "BeginTiedRespVars\n"
                            "lin1 1 a linear 2 1\n"
                            "prod 2 a b linear 1 0 0 0\n"
                            "mean 2 a c wsum 0.5 0.25\n"
                            "EndTiedRespVars\n";
  ASSERT_EQ(RunWithInput(input,
                         []() {
                           ResponseVarGroup group;
                           group.ExtractVals();
                           Note(WrittenBy([&](FILE* f) {
                             for (const char* name : {"lin1", "prod", "mean"}) {
                               RespVarABC* v = group.GetRespVarPtr(name);
                               // Mode 5 comes last because it prints a block of several lines,
                               // while modes 1 to 4 and 6 together fill one line that mode 6 ends.
                               for (int mode : {1, 2, 3, 4, 6, 5}) v->Write(f, mode);
                             }
                             // The bar marks where the variables' own output stops and the group's
                             // begins.
                             std::fprintf(f, "|");
                             group.Write(f, 3);
                           }));
                         }),
            kBodyDone);
  // The whole text is compared, so padding and capitals count, even the small "value" in the block
  // for prod. Coefficients are listed from C0 upwards, the reverse of the input: the line "1 0 0
  // 0" shows its 1 as C3. mean is 0.5 * 3 + 0.25 * 2 = 2.
  EXPECT_EQ(
      Read("notes.txt"),
      "7.000000E+00  7.000000  lin1          lin1          lin1               : 7.000000E+00\n"
      "Name = lin1\nTied Resp. Var. = a\nC0 = 1.000000\nC1 = 2.000000\nValue = 7.000000\n"
      "1.200000E+01  12.000000  prod          prod          prod               : "
      "1.200000E+01\n"
      "Name = prod\nTied Resp. Var. #1 = a\nTied Resp. Var. #2 = b\nC0 = 0.000000\n"
      "C1 = 0.000000\nC2 = 0.000000\nC3 = 1.000000\nvalue = 12.000000\n"
      "2.000000E+00  2.000000  mean          mean          mean               : "
      "2.000000E+00\n"
      "Name = mean\nTied Response Variable (weight)\na  (0.500000)\nc  (0.250000)\n"
      "Value = 2.000000\n"
      "|c             \n");
}

TEST_F(TiedRespVarTest, MalformedSectionsEndTheRun) {
  // Shared by the lines that stop before the first number after the type. Once that number is
  // present, a shortage is reported under the name of the relationship instead.
  const std::string shortLine = "ResponseVarGroup::InitTiedRespVars() : Unexpected end of input";
  // Each entry holds the body of a section and a part of the message it must cause. Type names are
  // case-sensitive. A negative count is reported with the variable's name, while a count that does
  // not suit linear, such as 0 or 3, is reported with the type.
  const struct {
    std::string lines;
    std::string message;
  } cases[] = {
      {"t 1 zz linear 1 0\n", "InitTiedRespVars(): unknown response variable |zz|"},
      // Only variables of earlier lines are known, the line's own name not.
      {"t 1 u linear 1 0\nu 1 a linear 1 0\n", "unknown response variable |u|"},
      {"t 1 t linear 1 0\n", "unknown response variable |t|"},
      {"t 1 a Linear 1 0\n", "InitTiedRespVars(): unknown relationship type |Linear|"},
      {"t 1 a Wsum 1\n", "InitTiedRespVars(): unknown relationship type |Wsum|"},
      {"t 3 a b c linear 1 0\n",
       "InitTiedRespVars(): invalid # of response variables (3) for type (linear)"},
      {"t 0 linear 1 0\n", "invalid # of response variables (0) for type (linear)"},
      {"t -1 wsum 1\n", "InitTiedRespVars(): invalid # of response variables (-1) for |t|"},
      {"t\n", shortLine},
      {"t 1\n", shortLine},
      {"t 2 a\n", shortLine},
      {"t 1 a\n", shortLine},
      {"t 1 a linear\n", shortLine},
      {"t 1 a linear 2\n", "TiedRespVarLin1() : Unexpected end of input"},
      {"t 2 a b linear 1 2 3\n", "TiedRespVarLin2() : Unexpected end of input"},
      {"t 2 a b wsum 1\n", "TiedRespVarWsum() : Unexpected end of input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    // Constructing the group is enough to fail, so these cases need no o.txt. Status 1 means that
    // the body did not finish.
    EXPECT_EQ(
        RunWithInput(std::string(kPlain) + "BeginTiedRespVars\n" + c.lines + "EndTiedRespVars\n",
                     []() { ResponseVarGroup group; }),
        1);
    EXPECT_NE(Errors().find(c.message), std::string::npos) << Errors();
  }
  // The line itself is valid here; only the closing token is absent, and that alone ends the run.
  EXPECT_EQ(RunWithInput(std::string(kPlain) + "BeginTiedRespVars\nt 1 a linear 1 0\n",
                         []() { ResponseVarGroup group; }),
            1);
  EXPECT_NE(Errors().find("Missing token EndTiedRespVars"), std::string::npos) << Errors();
}

TEST_F(TiedRespVarTest, EmptySectionIsAWarning) {
  // A comment line does not count as a variable. The run goes on with 0 tied variables, so the
  // body has to call ReportErrors itself for the warning to be written.
  ASSERT_EQ(RunWithInput(std::string(kPlain) + "BeginTiedRespVars\n# none\nEndTiedRespVars\n",
                         []() {
                           ResponseVarGroup group;
                           Note(std::to_string(group.GetNumTiedRespVars()));
                           ReportErrors();
                         }),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "0\n");
  EXPECT_NE(Errors().find("No tied response variables specified"), std::string::npos) << Errors();
}

}  // namespace
