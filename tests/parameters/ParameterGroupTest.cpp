// Reading the parameter sections, the decision vector, exclusions and the
// construction errors of the group.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "GroupRun.h"
#include "core/RandomNumbers.h"
#include "core/TextSize.h"
#include "parameters/ParameterGroup.h"

namespace {

using vortest::GroupRun;
using vortest::kBodyDone;
using vortest::Note;

// Prints one line per parameter: name, type, bounds, estimate and the text handed to the model.
// The estimate is in search space, so for a transformed parameter it differs from the text beside
// it.
std::string Describe(const ParameterGroup& g) {
  std::string s;
  char text[TEXT_SIZE];
  for (int i = 0; i < g.GetNumParams(); i++) {
    const ParameterABC* p = g.GetParamPtr(i);
    p->GetValAsStr(text);
    char line[1000];
    snprintf(line, sizeof(line), "%s %s %g %g %g %s", p->GetName(), p->GetType(), p->GetLwrBnd(),
             p->GetUprBnd(), p->GetEstVal(), text);
    s += line;
    s += "\n";
  }
  return s;
}

// The base class supplies RunWithInput, Read and Errors. A body that reaches its end gives
// kBodyDone, while a fatal error gives 1. Results come back through files, with Note adding lines
// to notes.txt.
class ParameterGroupTest : public GroupRun {};

// The sections are deliberately in reverse order, since positions in the decision vector depend on
// the fixed order and not on the input. Comment and blank lines inside a section are skipped, and
// a number may carry a plus sign.
TEST_F(ParameterGroupTest, SectionsInAnyOrderGiveRealThenIntegerThenCombinatorial) {
  const std::string input =
      "BeginCombinatorialParams\n"
      "soil integer\t2\t3\t1\t2\t3\n"
      "EndCombinatorialParams\n"
      "BeginIntegerParams\n"
      "# a comment line\n"
      "n 3 1 9\n"
      "EndIntegerParams\n"
      "BeginParams\n"
      "lambda 1 -3 +3 none none none\n"
      "\n"
      "kx 100 1 1000 none log10 none F8.2\n"
      "EndParams\n";
  ASSERT_EQ(RunWithInput(input,
                         []() {
                           ParameterGroup g;
                           Note(Describe(g));
                           Note(g.m_bExtracted ? "extracted" : "not extracted");
                         }),
            kBodyDone);
  // kx is searched in log10 space, so 1, 1000 and 100 read 0, 3 and 2, while F8.2 prints the
  // model's 100. soil is searched by index: bounds 0 to 2 cover its three values, and estimate 1
  // picks the second, which is 2. The empty line arises because Describe ends with a newline and
  // Note adds another.
  EXPECT_EQ(Read("notes.txt"),
            "lambda real -3 3 1 1.000000E+00\n"
            "kx real 0 3 2   100.00\n"
            "n integer 1 9 3 3\n"
            "soil combinatorial integer 0 2 1 2\n"
            "\n"
            "not extracted\n");
}

// The four fields are name, initial value, lower and upper bound. The three transformations and
// the format may be left off, and the exponent form of the value shows that the free format was
// taken.
TEST_F(ParameterGroupTest, FourFieldsGiveNoTransformationAndFreeFormat) {
  ASSERT_EQ(RunWithInput("BeginParams\nx 0.5 0 1\nEndParams\n",
                         []() {
                           ParameterGroup g;
                           FILE* f = fopen("detail.txt", "w");
                           g.Write(f, 5);
                           // Closing the file flushes it, so that the test can read the report
                           // once the body is done.
                           fclose(f);
                           char text[TEXT_SIZE];
                           g.GetParamPtr(0)->GetValAsStr(text);
                           Note(text);
                         }),
            kBodyDone);
  EXPECT_NE(Read("detail.txt").find("Name = x  Transformation= 0\n"), std::string::npos);
  EXPECT_EQ(Read("notes.txt"), "5.000000E-01\n");
}

// Each row ends a line at a different field, and the message names the reader of that section. The
// bodies only build the group, so the exit status of 1 comes from the constructor.
TEST_F(ParameterGroupTest, TooFewFieldsAreRefused) {
  struct Case {
    const char* input;
    const char* message;
  } cases[] = {
      {"BeginParams\nx 1 2\nEndParams\n", "InitRealParams() : Unexpected end of input"},
      {"BeginParams\nx\nEndParams\n", "InitRealParams() : Unexpected end of input"},
      {"BeginIntegerParams\nn 1 2\nEndIntegerParams\n",
       "InitIntParams() : Unexpected end of input"},
      {"BeginCombinatorialParams\nc\nEndCombinatorialParams\n",
       "InitComboParams() : Unexpected end of input"},
      {"BeginCombinatorialParams\nc integer\nEndCombinatorialParams\n",
       "InitComboParams() : Unexpected end of input"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunWithInput(c.input, []() { ParameterGroup g; }), 1) << c.input;
    EXPECT_NE(Errors().find(c.message), std::string::npos) << c.input << Errors();
  }
}

// A tied parameter alone is not enough, because it depends on another one and gives the search
// nothing to adjust. The second row has all its fields and fails on the type name only, and the
// third never closes its section.
TEST_F(ParameterGroupTest, FatalConstructionErrors) {
  struct Case {
    const char* input;
    const char* message;
  } cases[] = {
      {"ProgramType DDS\nBeginTiedParams\nt 1 x linear 1 0\nEndTiedParams\n",
       "No parameters specified"},
      {"BeginCombinatorialParams\nc bool\t1\t1\t1\nEndCombinatorialParams\n",
       "InitComboParams(): unknown combinatorial type |bool|"},
      {"BeginParams\nx 1 0 2\n", "Missing token EndParams in file vorIn.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunWithInput(c.input, []() { ParameterGroup g; }), 1) << c.input;
    EXPECT_NE(Errors().find(c.message), std::string::npos) << c.input << Errors();
  }
}

TEST_F(ParameterGroupTest, CheckBoundsRefusesAnUpperBoundBelowTheLower) {
  const std::string input = "BeginParams\na 1 0 2\nb 1 3 2\nEndParams\n";
  EXPECT_EQ(RunWithInput(input,
                         []() {
                           ParameterGroup g;
                           // Bounds are checked by this separate call once the group exists.
                           // Parameter a is in order, so the message has to name b, where 2 is
                           // below 3.
                           g.CheckBounds();
                         }),
            1);
  EXPECT_NE(Errors().find("Parameter (b) has incorrect bounds (upper bound less than lower bound)"),
            std::string::npos);
  // Equal bounds pass.
  EXPECT_EQ(RunWithInput("BeginParams\na 1 1 1\nEndParams\n",
                         []() {
                           ParameterGroup g;
                           g.CheckBounds();
                         }),
            kBodyDone);
}

TEST_F(ParameterGroupTest, WriteParamsSumsViolationsAndExcludeParamShrinksTheVector) {
  const std::string input =
      "BeginParams\na 1 0 2\nb 1 0 2\nEndParams\nBeginIntegerParams\nn 1 0 4\nEndIntegerParams\n";
  ASSERT_EQ(RunWithInput(input,
                         []() {
                           ParameterGroup g;
                           // Values follow the group's order: the reals a and b first, then the
                           // integer n.
                           const double inside[3] = {0.5, 1.5, 3};
                           const double outside[3] = {-1.0, 2.5, 2};
                           char line[200];
                           const double inViolation = g.WriteParams(inside);
                           // a is 1 below its bound, b is 0.5 above, and n fits, so the sum is
                           // 1.5. The clamped values 0, 2 and 2 stay in the parameters, which
                           // ReadParams shows further down.
                           const double outViolation = g.WriteParams(outside);
                           snprintf(line, sizeof(line), "%g %g", inViolation, outViolation);
                           Note(line);
                           // An unknown name is passed over without ending the run or removing
                           // anything.
                           g.ExcludeParam("nothere");
                           // The parameters behind a move up one place, so b now has index 0.
                           // Indexes and vector lengths taken before this call no longer hold.
                           g.ExcludeParam("a");
                           double values[3] = {0, 0, 0};
                           // Fills two entries only, the clamped values of b and n. A caller must
                           // size its array by the current GetNumParams().
                           g.ReadParams(values);
                           snprintf(line, sizeof(line), "%d %s %g %g", g.GetNumParams(),
                                    g.GetParamPtr(0)->GetName(), values[0], values[1]);
                           Note(line);
                           EXPECT_EQ(g.GetParamPtr("a"), nullptr);
                           // The excluded parameter stays at mid-range and is still
                           // substituted, but no longer written.
                           FILE* f = fopen("write.txt", "w");
                           g.Write(f, 4);
                           fclose(f);
                           META_PARAMETER m = g.GetMetaParam("b");
                           // A name that is not found gives type 0, while the real parameter b
                           // gives type 1 and a pointer to the same object the group holds.
                           META_PARAMETER none = g.GetMetaParam("zz");
                           snprintf(line, sizeof(line), "%d %d", m.type, none.type);
                           Note(line);
                           EXPECT_EQ(m.pParam, g.GetParamPtr(0));
                         }),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "0 1.5\n2 b 2 2\n1 0\n");
  EXPECT_EQ(Read("write.txt"), "b             n             ");
}

// The number and order of draws matter, because a change would alter each later random value for a
// given seed. The real uses the second of its two draws, so the integer gets the third.
TEST_F(ParameterGroupTest, RandomRealParametersDrawTwiceAndIntegersOnce) {
  const std::string input =
      "BeginParams\nx random 0 10\nEndParams\nBeginIntegerParams\nn random 0 100\n"
      "EndIntegerParams\n";
  ASSERT_EQ(RunWithInput(input,
                         []() {
                           ResetRandomSeed(123);
                           int draws[4];
                           for (int& d : draws) d = MyRand();
                           // Going back to the same seed makes the constructor repeat the draws
                           // recorded above.
                           ResetRandomSeed(123);
                           ParameterGroup g;
                           const double u1 = draws[1] / 2147483647.0;
                           const double u2 = draws[2] / 2147483647.0;
                           EXPECT_EQ(g.GetParamPtr(0)->GetEstVal(), 10.0 * u1);
                           // The scaled draw is cut to a whole number, not rounded, before it
                           // becomes the integer's value.
                           EXPECT_EQ(g.GetParamPtr(1)->GetEstVal(), static_cast<int>(100 * u2));
                           // The next draw must be the fourth recorded one, which shows that the
                           // constructor used exactly three.
                           EXPECT_EQ(MyRand(), draws[3]);
                         }),
            kBodyDone);
}

// The word extract asks for the initial value to be taken from the model's files. When that fails,
// the value is drawn between the bounds instead, and the run goes on with a warning.
TEST_F(ParameterGroupTest, ExtractWithoutAModelFallsBackToRandom) {
  ASSERT_EQ(RunWithInput("BeginParams\nx extract 2 4\nEndParams\n",
                         []() {
                           ParameterGroup g;
                           const double v = g.GetParamPtr(0)->GetEstVal();
                           // The flag records that extraction was asked for, not that it worked:
                           // it is set here although the value is random.
                           EXPECT_TRUE(g.m_bExtracted);
                           EXPECT_GE(v, 2);
                           EXPECT_LE(v, 4);
                           // Nothing fatal happens in this body, so the warning is written out
                           // explicitly for Errors() to find.
                           ReportErrors();
                         }),
            kBodyDone);
  EXPECT_NE(Errors().find("Coundn't extract parameter value. Dafaulting to random assignment."),
            std::string::npos);
}

}  // namespace
