// Tied parameters: the nine relationships read through the parameter group,
// their value texts in model input files, detail blocks and input errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "GroupRun.h"
#include "parameters/FilePair.h"
#include "parameters/ParameterGroup.h"
#include "parameters/TiedParam.h"

namespace {

using vortest::GroupRun;
using vortest::kBodyDone;
using vortest::Note;

// The values 2, 3, 5 and 7 keep the formulas easy to follow by hand. lx is given as 100 with a
// log10 transformation, so a tied parameter that refers to it shows which form of the value it
// receives.
const char* kParams =
    "BeginParams\n"
    "x 2 -10 10\n"
    "y 3 -10 10\n"
    "u 5 -10 10\n"
    "v 7 -10 10\n"
    "lx 100 1 1000 none log10 none\n"
    "EndParams\n";

class TiedParamTest : public GroupRun {};

// Each line gives the name, the number of references, the referenced names, the relationship and
// its coefficients, highest order first. Every result is noted in one body and compared as a
// single text, so the order of names must match the order in the expected string.
TEST_F(TiedParamTest, EveryRelationshipGivesItsFormula) {
  // With x=2, y=3, u=5 and v=7, lin1 is 2*2+1 = 5 and lin2 is 1*x*y + 2*y + 3*x + 4 = 22. dist is
  // the distance from (2,3) to (5,7), which is 5. ratio is (2+1)/(3+1) = 0.75. cratio is (x*y*u +
  // y)/2 = 33/2 = 16.5, and wsum is 1 + 0.75 + 1.25 = 3.
  const std::string input = std::string(kParams) +
                            "BeginTiedParams\n"
                            "lin1 1 x linear 2.0 1.0\n"
                            "lin2 2 x y linear 1 2 3 4\n"
                            "expE 1 x exp exp 2 0.5 1\n"
                            "exp2718 1 x exp 2.718 2 0.5 1\n"
                            "expLong 1 x exp 2.718281828 2 0.5 1\n"
                            "exp10 1 x exp 10 2 0.5 1\n"
                            "log10 1 x log 10 2 3 1 0.5\n"
                            "log2 1 x log 2 1 1 0 0\n"
                            "logE 1 x log ln 1 1 0 0\n"
                            "dist 4 x y u v dist\n"
                            "ratio 2 x y ratio 1 1 1 1\n"
                            "cratio 3 x y u ratio 1 0 0 0 0 1 0 0 0 0 0 0 0 0 0 2\n"
                            "const 0 3.5\n"
                            "wsum 3 x y u wsum 0.5 0.25 0.25\n"
                            "tiedOfTied 1 lin1 linear 1 0\n"
                            "ofLog 1 lx linear 1 0\n"
                            "EndTiedParams\n";
  ASSERT_EQ(RunWithInput(input,
                         []() {
                           ParameterGroup g;
                           char line[400];
                           const char* names[] = {"lin1",    "lin2",  "expE",       "exp2718",
                                                  "expLong", "exp10", "log10",      "log2",
                                                  "logE",    "dist",  "ratio",      "cratio",
                                                  "const",   "wsum",  "tiedOfTied", "ofLog"};
                           for (const char* n : names) {
                             snprintf(line, sizeof(line), "%s %.12g", n,
                                      g.GetTiedParamPtr(n)->GetEstVal());
                             Note(line);
                           }
                           Note(std::to_string(g.GetNumTiedParams()));
                           // The tied value follows what it refers to at once.
                           g.GetParamPtr("x")->SetEstVal(4.0);
                           snprintf(line, sizeof(line), "after %.12g %.12g",
                                    g.GetTiedParamPtr("lin1")->GetEstVal(),
                                    g.GetTiedParamPtr("tiedOfTied")->GetEstVal());
                           Note(line);
                         }),
            kBodyDone);
  char expected[2000];
  // The exponential lines have the form 2*base^(0.5*x)+1, whose exponent is 1 at x=2. The log10
  // line is 2*log10(3*x+1)+0.5, hence the 7. ofLog gives 100, so the tied parameter sees the value
  // of lx as it was entered and not its logarithm.
  snprintf(expected, sizeof(expected),
           "lin1 5\nlin2 22\nexpE %.12g\nexp2718 %.12g\nexpLong %.12g\nexp10 %.12g\n"
           "log10 %.12g\nlog2 1\nlogE %.12g\ndist 5\nratio 0.75\ncratio 16.5\nconst 3.5\n"
           "wsum 3\ntiedOfTied 5\nofLog 100\n16\nafter 9 9\n",
           1 + 2 * exp(1.0), 1 + 2 * exp(1.0), 1 + 2 * pow(2.718281828, 1.0), 1 + 2 * 10.0,
           0.5 + 2 * log10(7.0), log(2.0));
  EXPECT_EQ(Read("notes.txt"), expected);
  // The base written with more digits of e goes through pow, not exp.
  EXPECT_NE(1 + 2 * exp(1.0), 1 + 2 * pow(2.718281828, 1.0));
}

// The optional last field of a line sets the number format: TB asks for ten characters with three
// decimals, TA and TC name none, and TD names one that is not used.
TEST_F(TiedParamTest, ValueTextsReachTheModelInputFile) {
  Write("model.tpl", "a=TA b=TB c=TC d=TD\n");
  const std::string input = std::string(kParams) +
                            "BeginTiedParams\n"
                            "TA 1 x linear 2.0 1.0\n"
                            "TB 1 x linear 2.0 1.0 F10.3\n"
                            "TC 0 3.5\n"
                            "TD 4 x y u v dist E12\n"
                            "EndTiedParams\n";
  ASSERT_EQ(RunWithInput(input,
                         []() {
                           ParameterGroup g;
                           FilePair pair("model.tpl", "model.in");
                           g.SubIntoFile(pair.GetPipe());
                           // The second pass overwrites model.in, so the file shows the values
                           // after this change: TA and TB are 2*0.5+1 = 2, and TD is the distance
                           // from (0.5,3) to (5,7), the square root of 36.25.
                           g.GetParamPtr("x")->SetEstVal(0.5);
                           g.SubIntoFile(pair.GetPipe());
                           FILE* f = fopen("detail.txt", "w");
                           // Modes 5 and 6 go into one file. The checks below therefore search for
                           // fragments rather than compare the whole text, which also holds the
                           // ordinary parameters.
                           g.Write(f, 5);
                           g.Write(f, 6);
                           fclose(f);
                         }),
            kBodyDone);
  // A text that is not a fixed format the formatter takes falls back to free.
  EXPECT_EQ(Read("model.in"), "a=2.000000E+00 b=     2.000 c=3.500000E+00 d=6.020797E+00\n");
  const std::string detail = Read("detail.txt");
  // The input "2.0 1.0" comes back as C1 = 2 and C0 = 1, since the constant is the last
  // coefficient on the line. The block of the constant TC has no reference or coefficients to
  // show.
  EXPECT_NE(detail.find("Name = TA\nTied Param = x\nC0 = 1.000000\nC1 = 2.000000\nValue = "
                        "2.000000\n"),
            std::string::npos)
      << detail;
  EXPECT_NE(detail.find("Name = TC\nValue = 3.500000\n"), std::string::npos);
  EXPECT_NE(detail.find("TD                 : 6.020797E+00\n"), std::string::npos) << detail;
}

// The coefficients 1 to 16 are all different, so a pair of letters swapped between reading and
// writing would show in the block or in the computed value.
TEST_F(TiedParamTest, DetailBlocksOfWeightedSumAndComplexRatio) {
  const std::string input = std::string(kParams) +
                            "BeginTiedParams\n"
                            "W 3 x y u wsum 0.5 0.25 0.25\n"
                            "C 3 x y u ratio 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"
                            "EndTiedParams\n";
  ASSERT_EQ(RunWithInput(input,
                         []() {
                           ParameterGroup g;
                           FILE* f = fopen("w.txt", "w");
                           g.GetTiedParamPtr("W")->Write(f, 5);
                           fclose(f);
                           f = fopen("c.txt", "w");
                           g.GetTiedParamPtr("C")->Write(f, 5);
                           // Modes 1, 2 and 3 are appended to the same file after the detail
                           // block, so their output is checked as the tail of the text.
                           g.GetTiedParamPtr("C")->Write(f, 1);
                           g.GetTiedParamPtr("C")->Write(f, 2);
                           g.GetTiedParamPtr("C")->Write(f, 3);
                           fclose(f);
                         }),
            kBodyDone);
  EXPECT_EQ(Read("w.txt"),
            "Name = W\nTied Param #1 = x\nWeight #1 = 5.000000E-01\nTied Param #2 = y\n"
            "Weight #2 = 2.500000E-01\nTied Param #3 = u\nWeight #3 = 2.500000E-01\n");
  const std::string c = Read("c.txt");
  // rfind with position 0 can match only at the very start, so this requires the block to begin
  // with the given lines.
  EXPECT_EQ(c.rfind("Name = C\nTied Param #1 (X) = x\nTied Param #2 (Y) = y\n"
                    "Tied Param #3 (Z) = u\nA = 1.000000\n",
                    0),
            0u)
      << c;
  EXPECT_NE(c.find("P = 16.000000\nvalue = "), std::string::npos);
  EXPECT_NE(c.find("function = (Axyz + Bxy + Cxz + Dyz + Ex + Fy + Gz + H) /"
                   "           (Ixyz + Jxy + Kxz + Lyz + Mx + Ny + Oz + P)\n"),
            std::string::npos);
  // Modes 1, 2 and 3 after the block: value, value, name.
  const double x = 2, y = 3, z = 5;
  // The first eight coefficients belong to the numerator and the other eight to the denominator,
  // both in the order xyz, xy, xz, yz, x, y, z, constant. Here that is 203/779, with u taking the
  // place of z.
  const double value =
      (x * y * z + 2 * x * y + 3 * x * z + 4 * y * z + 5 * x + 6 * y + 7 * z + 8) /
      (9 * x * y * z + 10 * x * y + 11 * x * z + 12 * y * z + 13 * x + 14 * y + 15 * z + 16);
  char tail[200];
  snprintf(tail, sizeof(tail), "%E  %.6lf  C             ", value, value);
  EXPECT_EQ(c.substr(c.size() - std::string(tail).size()), tail);
}

// References are resolved while the lines are read, so a name defined further down, or the
// parameter's own name, counts as unknown. The checks before the coefficients report as
// InitTiedParams, while a coefficient list that breaks off is reported under the name of the
// relationship that reads it.
TEST_F(TiedParamTest, InputErrorsEndTheRunWithTheirMessages) {
  struct Case {
    const char* lines;
    const char* message;
  } cases[] = {
      {"A 1 B linear 1 0\nB 1 x linear 1 0\n", "InitTiedParams(): unknown parameter |B|"},
      {"A 1 A linear 1 0\n", "InitTiedParams(): unknown parameter |A|"},
      {"A 3 x y u linear 1 0\n", "InitTiedParams(): invalid # of params (3) for type (linear)"},
      {"A 2 x y exp exp 1 1 1\n", "InitTiedParams(): invalid # of params (2) for type (exp)"},
      {"A 1 x square 1 0\n", "InitTiedParams(): unknown relationship type |square|"},
      {"K 0\n", "InitTiedParams() : Unexpected end of input"},
      {"A 1 x linear\n", "InitTiedParams() : Unexpected end of input"},
      {"A 2 x\n", "InitTiedParams() : Unexpected end of input"},
      {"A 1 x linear 2.0\n", "TiedParamLin1() : Unexpected end of input"},
      {"A 3 x y u wsum 1 1\n", "TiedParamWsum() : Unexpected end of input"},
      {"A 3 x y u ratio 1 2 3\n", "TiedParamComplexRatio() : Unexpected end of input"},
      {"A -1 x linear 1 0\n", "InitTiedParams(): negative # of params (-1) for |A|"},
      {"A 1 x linear 1 0\n", "Missing token EndTiedParams"},
  };
  for (const Case& c : cases) {
    std::string input = std::string(kParams) + "BeginTiedParams\n" + c.lines;
    // The closing token is left out for just the one case that expects a message about its
    // absence. The others get it, so that the bad line is what ends the run.
    if (std::string(c.message).find("Missing token") == std::string::npos) {
      input += "EndTiedParams\n";
    }
    // Constructing the group is enough to read the section, so the body needs no further call.
    EXPECT_EQ(RunWithInput(input, []() { ParameterGroup g; }), 1) << c.lines;
    EXPECT_NE(Errors().find(c.message), std::string::npos) << c.lines << Errors();
  }
}

// The names come from three sections: xk is an ordinary parameter, T and x are tied, and SH is a
// shape. SH is missing from the template and must be reported, while T is present. The tied x lies
// inside xk, so the two kinds of names have to be compared with each other.
TEST_F(TiedParamTest, TiedAndShapeNamesTakePartInTheNameChecks) {
  Write("model.tpl", "xk T\n");
  const std::string input =
      "BeginParams\nxk 1 0 2\nEndParams\nBeginTiedParams\nT 1 xk linear 1 0\nx 0 1\n"
      "EndTiedParams\nBeginGeomParams\nBeginShape\nSH poly2\n0 0 0\nEndShape\nEndGeomParams\n";
  EXPECT_EQ(RunWithInput(input,
                         []() {
                           ParameterGroup g;
                           FilePair pair("model.tpl", "model.in");
                           // The template check comes first because it records its errors and
                           // returns. CheckMnemonics ends the run, so nothing placed after it
                           // would be reached.
                           g.CheckTemplateFiles(&pair);
                           g.CheckMnemonics();
                         }),
            1);
  const std::string errors = Errors();
  EXPECT_NE(errors.find("Parameter |SH| not found in any template file"), std::string::npos);
  EXPECT_EQ(errors.find("Parameter |T| not found"), std::string::npos);
  EXPECT_NE(errors.find("|x| is a substring of |xk|"), std::string::npos) << errors;
}

// Two kinds of missing reference are covered: a reference whose pointer is null, and no reference
// at all. Both count as 0 in a formula.
TEST(MetaParamTest, NullReferencesGiveZeroAndNoName) {
  const META_PARAMETER none{nullptr, 0};
  EXPECT_EQ(GetMetaVal(&none), 0.0);
  EXPECT_EQ(GetMetaName(&none), nullptr);
  EXPECT_EQ(GetMetaVal(nullptr), 0.0);
  EXPECT_EQ(GetMetaName(nullptr), nullptr);
  // Building and destroying is counted once each, Destroy and destructor together.
  const long ctors = GetCtorCount();
  const long dtors = GetDtorCount();
  {
    TiedParamConstant k("k", "2.5 free");
    EXPECT_EQ(k.GetEstVal(), 2.5);
    // The destructor still runs at the end of the block after this explicit call, so the object
    // must cope with both and count itself once.
    k.Destroy();
  }
  EXPECT_EQ(GetCtorCount() - ctors, 1);
  EXPECT_EQ(GetDtorCount() - dtors, 1);
}

}  // namespace
