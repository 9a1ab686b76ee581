// Real and integer parameters: value spaces, clamping, thresholds, rounding,
// value text and report lines.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "ParamText.h"
#include "core/Exception.h"
#include "core/TextSize.h"
#include "parameters/IntParam.h"
#include "parameters/RealParam.h"

namespace {

using vortest::ValText;
using vortest::Written;

// A value is first taken out of the space it was entered in, then put into the search space. For
// log10 to ln, 2 becomes 100 and then ln(100). Input that has no logarithm is raised to 1e-10
// first, which gives -10 in log10 space.
TEST(RealParamTest, InputValuesAreConvertedIntoTheSearchSpace) {
  struct Case {
    const char *txIn, *txVor;
    double in, expected;
  } cases[] = {
      {"none", "none", 5.0, 5.0},
      {"none", "log10", 100.0, 2.0},
      {"none", "ln", std::exp(2.0), 2.0},
      {"log10", "none", 2.0, 100.0},
      {"log10", "ln", 2.0, std::log(100.0)},
      {"ln", "none", 1.0, std::exp(1.0)},
      {"ln", "log10", 1.0, std::log10(std::exp(1.0))},
      {"log10", "log10", -3.0, -3.0},  // same space: taken as it stands
      {"none", "log10", 0.0, -10.0},   // floor of 1e-10
      {"none", "log10", -4.0, -10.0},
      {"none", "ln", 0.0, std::log(1e-10)},
  };
  for (const Case& c : cases) {
    // The same number serves as initial value and both bounds, so one expected result checks the
    // conversion of all of them. The output transformation stays at none and plays no part.
    RealParam p("p", c.in, c.in, c.in, c.txIn, c.txVor, "none", "free");
    EXPECT_NEAR(p.GetEstVal(), c.expected, 1e-12) << c.txIn << " -> " << c.txVor;
    EXPECT_NEAR(p.GetLwrBnd(), c.expected, 1e-12);
    EXPECT_NEAR(p.GetUprBnd(), c.expected, 1e-12);
    EXPECT_NEAR(p.GetInitVal(), c.expected, 1e-12);
  }
}

// Three spaces meet here: the search works on log10(100) = 2, the model gets 100 back, and reports
// show ln(100), about 4.605. ConvertOutVal expects a value in search space, not the model's value.
TEST(RealParamTest, ModelAndReportsSeeUntransformedOrOutputValues) {
  RealParam p("k", 100.0, 1.0, 1000.0, "none", "log10", "ln", "free");
  EXPECT_DOUBLE_EQ(p.GetEstVal(), 2.0);
  EXPECT_DOUBLE_EQ(p.GetTransformedVal(), 100.0);
  EXPECT_NEAR(p.ConvertOutVal(2.0), std::log(100.0), 1e-12);

  RealParam q("q", 1.0, -5.0, 5.0, "none", "none", "log10", "free");
  // No floor on the way out: a non-positive value has no logarithm.
  EXPECT_FALSE(std::isfinite(q.ConvertOutVal(-1.0)));
  EXPECT_FALSE(std::isfinite(q.ConvertOutVal(0.0)));

  // The lower bound of 0 has no logarithm and is floored, but the estimate ln(1) = 0 is unaffected
  // and converts back to 1.
  RealParam r("r", 1.0, 0.0, 2.0, "none", "ln", "none", "free");
  EXPECT_NEAR(r.ConvertOutVal(r.GetEstVal()), 1.0, 1e-12);
  EXPECT_NEAR(r.GetTransformedVal(), 1.0, 1e-12);
}

TEST(RealParamTest, UnknownTransformationWarnsAndStaysUntransformed) {
  // Clears any error left by an earlier test, so the code read below belongs to this constructor.
  InitErrors();
  // Transformation names are case-sensitive: the capital L makes this one unknown. The parameter
  // is still usable afterwards, with the values as they were entered.
  RealParam p("p", 100.0, 1.0, 1000.0, "none", "Log10", "none", "free");
  EXPECT_EQ(GetErrorCode(), ERR_FILE_IO);
  EXPECT_EQ(p.GetTransformation(TX_VOR), TX_NONE);
  EXPECT_DOUBLE_EQ(p.GetEstVal(), 100.0);
}

// The return value is the distance by which the request missed the bounds, so a caller can add it
// up as a penalty. The stored value is moved to the nearest bound: -2.5 returns 2.5 and keeps 0,
// and 10.5 returns 0.5 and keeps 10.
TEST(RealParamTest, SetEstValClampsAndReportsTheViolation) {
  InitErrors();
  RealParam p("p", 1.0, 0.0, 10.0, "none", "none", "none", "free");
  EXPECT_DOUBLE_EQ(p.SetEstVal(4.0), 0.0);
  EXPECT_DOUBLE_EQ(p.GetEstVal(), 4.0);
  EXPECT_EQ(GetErrorCode(), ERR_NO_ERROR);

  EXPECT_DOUBLE_EQ(p.SetEstVal(-2.5), 2.5);
  EXPECT_DOUBLE_EQ(p.GetEstVal(), 0.0);
  EXPECT_EQ(GetErrorCode(), ERR_PRM_BNDS);

  EXPECT_DOUBLE_EQ(p.SetEstVal(10.5), 0.5);
  EXPECT_DOUBLE_EQ(p.GetEstVal(), 10.0);
}

// Bounds of zero width are valid and fix the parameter: a request for 5 is 2 too high and leaves
// 3.
TEST(RealParamTest, EqualBoundsAllowOneValueOnly) {
  RealParam p("p", 3.0, 3.0, 3.0, "none", "none", "none", "free");
  EXPECT_DOUBLE_EQ(p.SetEstVal(3.0), 0.0);
  EXPECT_DOUBLE_EQ(p.SetEstVal(5.0), 2.0);
  EXPECT_DOUBLE_EQ(p.GetEstVal(), 3.0);
}

TEST(RealParamTest, ThresholdSwitchesValuesStrictlyInsideToTheOffValue) {
  RealParam p("rate", 0.0, -10.0, 10.0, "none", "none", "none", "free");
  // A new parameter's threshold sits at its lower bound: nothing switches.
  for (double x : {-9.5, -10.0}) {
    EXPECT_DOUBLE_EQ(p.SetEstVal(x), 0.0);
    EXPECT_DOUBLE_EQ(p.GetEstVal(), x);
  }
  // Arguments are lower threshold, upper threshold and off value. The interval is open, so -1 and
  // 1 themselves are kept. Switching is not a violation, so SetEstVal still returns 0.
  p.SetThreshVal(-1.0, 1.0, 0.25);
  const struct {
    double set, kept;
  } cases[] = {{0.5, 0.25},  {-0.99, 0.25}, {0.99, 0.25},   {0.0, 0.25},
               {-1.0, -1.0}, {1.0, 1.0},    {-1.01, -1.01}, {1.01, 1.01}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(p.SetEstVal(c.set), 0.0) << c.set;
    EXPECT_DOUBLE_EQ(p.GetEstVal(), c.kept) << c.set;
  }
  // The threshold acts on the clamped value.
  InitErrors();
  p.SetThreshVal(-20.0, -5.0, 3.0);
  // -15 is clamped to the lower bound -10, a violation of 5. Since -10 lies between -20 and -5,
  // the off value 3 is then stored, and the violation is still returned.
  EXPECT_DOUBLE_EQ(p.SetEstVal(-15.0), 5.0);
  EXPECT_DOUBLE_EQ(p.GetEstVal(), 3.0);
}

// A format such as F8.3 gives a fixed width of 8 with three decimals, padded on the left. Text
// that is not of that form falls back to six decimals with an exponent, without an error.
TEST(RealParamTest, ValueTextIsFixedFormatWhenItAppliesElsePrecise) {
  RealParam free("a", 1.2345, 0.0, 10.0, "none", "none", "none", "free");
  EXPECT_EQ(ValText(free), "1.234500E+00");
  RealParam fixed("b", 3.14159, 0.0, 10.0, "none", "none", "none", "F8.3");
  EXPECT_EQ(ValText(fixed), "   3.142");
  for (const char* format : {"Free", "E12", "FREE"}) {
    RealParam other("c", 3.14159, 0.0, 10.0, "none", "none", "none", format);
    EXPECT_EQ(ValText(other), "3.141590E+00") << format;
  }
  // The model receives the untransformed value.
  RealParam logged("d", 100.0, 1.0, 1000.0, "none", "log10", "none", "free");
  EXPECT_EQ(ValText(logged), "1.000000E+02");
}

// Modes 1, 2 and 6 print the model's value, 100, while mode 5 prints the search space, where the
// bounds 1 and 1000 read 0 and 3. Its thresholds and off value all start at the lower bound. Modes
// 3 and 4 print the padded name as a column heading.
TEST(RealParamTest, WriteModes) {
  RealParam p("alpha", 100.0, 1.0, 1000.0, "none", "log10", "none", "free");
  EXPECT_EQ(Written(p, 1), "1.000000E+02  ");
  EXPECT_EQ(Written(p, 2), "100.000000  ");
  EXPECT_EQ(Written(p, 6), "alpha              : 1.000000E+02\n");
  EXPECT_EQ(Written(p, 3), "alpha         ");
  EXPECT_EQ(Written(p, 4), "alpha         ");
  EXPECT_EQ(Written(p, 5),
            "Name = alpha  Transformation= 1\n"
            "Initial Value 2.000000E+00\n"
            "Lower Bound 0.000000E+00\n"
            "Upper Bound 3.000000E+00\n"
            "Lower Threshold 0.000000E+00\n"
            "Upper Threshold 0.000000E+00\n"
            "Off Threshold 0.000000E+00\n"
            "Est Value = 2.000000E+00\n");
  EXPECT_STREQ(p.GetType(), "real");
}

TEST(IntParamTest, RoundsToNearestWithHalvesAwayFromZero) {
  struct Case {
    double in;
    int out;
  } cases[] = {{2.5, 3},   {2.49, 2}, {1.49, 1}, {-0.7, -1}, {-1.7, -2},
               {-2.5, -3}, {-0.4, 0}, {0.5, 1},  {-0.5, -1}, {7.0, 7}};
  for (const Case& c : cases) {
    // A fresh parameter for each row keeps one value from affecting the next, and bounds of 100
    // either way keep clamping out of the picture.
    IntParam p("n", 0, -100, 100);
    EXPECT_DOUBLE_EQ(p.SetEstVal(c.in), 0.0) << c.in;
    EXPECT_DOUBLE_EQ(p.GetEstVal(), c.out) << c.in;
  }
  // Converting a double outside the int range is undefined in C++, so RoundToInt settles on the
  // nearest limit, and on INT_MIN for a NaN.
  EXPECT_EQ(RoundToInt(1e12), INT_MAX);
  EXPECT_EQ(RoundToInt(-1e12), INT_MIN);
  EXPECT_EQ(RoundToInt(NAN), INT_MIN);
}

TEST(IntParamTest, ClampsAfterRoundingAndTruncatesBoundsAndThresholds) {
  InitErrors();
  IntParam p("n", 2, 0, 5);
  // Rounding comes first, so the violation is a whole number: 2 here, where clamping the raw value
  // would give 1.7.
  EXPECT_DOUBLE_EQ(p.SetEstVal(-1.7), 2.0);  // -2 is two below the bound
  EXPECT_DOUBLE_EQ(p.GetEstVal(), 0.0);
  EXPECT_EQ(GetErrorCode(), ERR_PRM_BNDS);
  EXPECT_DOUBLE_EQ(p.SetEstVal(7.4), 2.0);
  EXPECT_DOUBLE_EQ(p.GetEstVal(), 5.0);

  // Bounds drop their fraction towards zero, unlike estimates, which round: -2.9 becomes -2 and
  // not -3.
  p.SetLwrBnd(-2.9);
  p.SetUprBnd(8.9);
  EXPECT_DOUBLE_EQ(p.GetLwrBnd(), -2.0);
  EXPECT_DOUBLE_EQ(p.GetUprBnd(), 8.0);

  // Only 0 and 1 lie strictly between the truncated limits. So 1.2 rounds to 1 and becomes 4,
  // while 1.6 rounds to 2, which sits on the limit and stays.
  p.SetThreshVal(-1.9, 2.9, 4.7);  // becomes (-1, 2, 4)
  // Rounded first, then switched when strictly inside.
  const struct {
    double set, kept;
  } cases[] = {{1.2, 4}, {0.0, 4}, {-0.4, 4},  {-1.0, -1}, {-1.2, -1},
               {2.0, 2}, {1.6, 2}, {-1.6, -2}, {3.0, 3}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(p.SetEstVal(c.set), 0.0) << c.set;
    EXPECT_DOUBLE_EQ(p.GetEstVal(), c.kept) << c.set;
  }
}

TEST(IntParamTest, ValueTextAndWriteModes) {
  IntParam p("layers", 3, 1, 9);
  EXPECT_EQ(ValText(p), "3");
  EXPECT_DOUBLE_EQ(p.GetTransformedVal(), 3.0);
  // Integers have no transformation, so both conversions hand the value back unchanged, without
  // even rounding it.
  EXPECT_DOUBLE_EQ(p.ConvertInVal(4.5), 4.5);
  EXPECT_DOUBLE_EQ(p.ConvertOutVal(4.5), 4.5);
  EXPECT_EQ(Written(p, 1), "3              ");
  EXPECT_EQ(Written(p, 2), "3              ");
  EXPECT_EQ(Written(p, 6), "layers             : 3\n");
  EXPECT_EQ(Written(p, 3), "layers        ");
  EXPECT_EQ(Written(p, 5),
            "Name = layers  Initial Value 3\n"
            "Lower Bound  1\n"
            "Upper Bound  9\n"
            "Lower Threshold 1\n"
            "Upper Threshold 1\n"
            "Threshold Off 1\n"
            "Est Value =  3\n");
  EXPECT_STREQ(p.GetType(), "integer");
}

// Each object adds one to each counter, whatever its kind. Destroy() does the counting, and the
// destructor that runs at the end of the block has to notice that it was already called.
TEST(ParamCountTest, ConstructionAndDestructionAreCountedOnce) {
  const long ctors = GetCtorCount();
  const long dtors = GetDtorCount();
  {
    RealParam r("r", 1.0, 0.0, 2.0, "none", "none", "none", "free");
    IntParam i("i", 1, 0, 2);
    r.Destroy();  // the destructor must not count it again
  }
  EXPECT_EQ(GetCtorCount() - ctors, 2);
  EXPECT_EQ(GetDtorCount() - dtors, 2);
}

}  // namespace
