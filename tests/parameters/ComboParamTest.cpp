/*
 * Checks parameters whose value is picked from a fixed list of integers, reals or strings. The
 * constructor parses the initial value, the number of entries n and then the entries, separated by
 * TABs. The estimate is an index into that list, not the value itself, so the bounds are 0 and n -
 * 1, and the transformed value and the texts come from the entry the index selects. Malformed
 * lines end the process, so they run as death tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "ParamText.h"
#include "core/Exception.h"
#include "core/TextSize.h"
#include "parameters/ComboParam.h"

namespace {

using vortest::ValText;
using vortest::Written;

TEST(ComboParamTest, IntegerListGivesIndexBoundsAndValue) {
  ComboIntParam p("kint", "\t2\t3\t1\t2\t3");
  EXPECT_STREQ(p.GetName(), "kint");
  EXPECT_STREQ(p.GetType(), "combinatorial integer");
  EXPECT_DOUBLE_EQ(p.GetEstVal(), 1.0);
  EXPECT_DOUBLE_EQ(p.GetLwrBnd(), 0.0);
  EXPECT_DOUBLE_EQ(p.GetUprBnd(), 2.0);
  EXPECT_DOUBLE_EQ(p.GetTransformedVal(), 2.0);
  EXPECT_EQ(ValText(p), "2");
  // Both conversions pass the index through unrounded; rounding happens when SetEstVal stores it.
  EXPECT_DOUBLE_EQ(p.ConvertInVal(1.7), 1.7);
  EXPECT_DOUBLE_EQ(p.ConvertOutVal(1.7), 1.7);
  // Bounds and thresholds are fixed by the list.
  p.SetLwrBnd(5.0);
  p.SetUprBnd(-5.0);
  p.SetThreshVal(0.0, 10.0, 0.0);
  EXPECT_DOUBLE_EQ(p.GetLwrBnd(), 0.0);
  EXPECT_DOUBLE_EQ(p.GetUprBnd(), 2.0);
  EXPECT_DOUBLE_EQ(p.GetTransformedVal(), 2.0);
}

TEST(ComboParamTest, EstimateRoundsToAnIndexAndIgnoresOutOfRange) {
  ComboDblParam p("kd", "\t0.5\t3\t0.25\t0.5\t0.75");
  struct Case {
    double estimate;
    double index;
  } cases[] = {{1.49, 1}, {1.5, 2}, {-0.7, 0}, {-1.7, 0}, {2.5, 0}, {2.49, 2}, {0.0, 0}};
  // All cases run on one object, so the index left by the previous case matters: -0.7 must move 2
  // to 0, while 2.5 rounds to 3, beyond the last index, and leaves 0 in place. The return value is
  // 0 whether or not the estimate was taken.
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(p.SetEstVal(c.estimate), 0.0) << c.estimate;
    EXPECT_DOUBLE_EQ(p.GetEstVal(), c.index) << c.estimate;
  }
  p.SetEstVal(2.0);
  // Converting NaN or 1e300 to an int is undefined in C++, so the range has to be settled before
  // any such conversion; index 2 and its value 0.75 stay.
  p.SetEstVal(std::nan(""));
  p.SetEstVal(1e300);
  EXPECT_DOUBLE_EQ(p.GetEstVal(), 2.0);
  EXPECT_DOUBLE_EQ(p.GetTransformedVal(), 0.75);
}

TEST(ComboParamTest, ParsesTabSeparatedValueLists) {
  // Initial value occurring twice selects its last occurrence.
  ComboIntParam twice("k", "3\t4\t3\t1\t3\t9");
  EXPECT_DOUBLE_EQ(twice.GetEstVal(), 2.0);
  // Two TABs in a row give an empty value, 0 for the numeric kinds.
  ComboIntParam empty("k", "\t0\t3\t5\t\t7");
  // The list reads 5, 0, 7, so the initial 0 is found at index 1.
  EXPECT_DOUBLE_EQ(empty.GetEstVal(), 1.0);
  // Values beyond n are ignored; n delimited by a blank.
  ComboDblParam extra("k", "\t2.5\t2 1.0\t2.5\t99\t100");
  EXPECT_DOUBLE_EQ(extra.GetUprBnd(), 1.0);
  EXPECT_DOUBLE_EQ(extra.GetTransformedVal(), 2.5);
  // The last value may end the line with its line feed.
  ComboDblParam lf("k", "\t1e3\t2\t5\t1000\n");
  // Entries are compared as numbers, so the initial text 1e3 matches 1000.
  EXPECT_DOUBLE_EQ(lf.GetEstVal(), 1.0);
}

TEST(ComboParamTest, StringListKeepsBlanksAndMapsVorNullToEmptyText) {
  ComboStrParam p("ks", "\tmid\t3\tlow\tmid\tVOR_NULL");
  EXPECT_STREQ(p.GetType(), "combinatorial string");
  EXPECT_DOUBLE_EQ(p.GetEstVal(), 1.0);
  EXPECT_EQ(ValText(p), "mid");
  p.SetEstVal(2.0);
  EXPECT_EQ(ValText(p), "");
  // The value text is empty, while the written forms show the keyword instead, here padded to 14
  // columns.
  EXPECT_EQ(Written(p, WRITE_SCI), "VOR_NULL      ");
  EXPECT_EQ(Written(p, WRITE_OPT), "ks                 : VOR_NULL\n");

  ComboStrParam numeric("kn", "\t2.5\t2\t2.5\tabc");
  EXPECT_DOUBLE_EQ(numeric.GetTransformedVal(), 2.5);
  numeric.SetEstVal(1.0);
  // The transformed value of a string is the number it spells, and 0 when it spells none, as with
  // abc.
  EXPECT_DOUBLE_EQ(numeric.GetTransformedVal(), 0.0);

  // A blank after the kind word belongs to the initial value text.
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        ComboStrParam p("k", " mid\t2\tlow\tmid");
      },
      ::testing::ExitedWithCode(1), "ComboStrParam\\(\\): Invalid initial parameter value");
  ComboStrParam blank("k", " mid\t2\tlow\t mid");
  EXPECT_DOUBLE_EQ(blank.GetEstVal(), 1.0);
  EXPECT_EQ(ValText(blank), " mid");
}

TEST(ComboParamTest, WriteModesOfTheThreeKinds) {
  ComboIntParam i("ki", "\t20\t2\t10\t20");
  ComboDblParam d("kd", "\t0.5\t2\t0.25\t0.5");
  ComboStrParam s("ks", "\tb\t2\ta\tb");
  EXPECT_EQ(Written(i, WRITE_SCI), "20            ");
  EXPECT_EQ(Written(i, WRITE_DEC), "20            ");
  EXPECT_EQ(Written(i, WRITE_OPT), "ki                 : 20\n");
  EXPECT_EQ(Written(i, WRITE_BNR), "ki            ");
  EXPECT_EQ(Written(d, WRITE_SCI), "5.000000E-01  ");
  EXPECT_EQ(Written(d, WRITE_DEC), "0.500000  ");
  EXPECT_EQ(Written(d, WRITE_OPT), "kd                 : 5.000000E-01\n");
  EXPECT_EQ(Written(s, WRITE_DEC), "b             ");
  EXPECT_EQ(Written(s, WRITE_TX_BNR), "ks            ");
  EXPECT_EQ(Written(i, WRITE_DBG),
            "Name = ki\nInitial Value   (1) 20\nEstimated Value (1) 20\nLower Bound 0\n"
            "Upper Bound 1\nPossible Values\n(0) 10\n(1) 20\n");
  // Moving the index changes only the estimated line; the initial line keeps index 1 as parsed.
  d.SetEstVal(0.0);
  EXPECT_EQ(Written(d, WRITE_DBG),
            "Name kd\nInitial Value   (1) 5.000000E-01\nEstimated Value (0) 2.500000E-01\n"
            "Lower Bound 0\nUpper Bound 1\nPossible Values\n(0) 2.500000E-01\n"
            "(1) 5.000000E-01\n");
  EXPECT_EQ(Written(s, WRITE_DBG),
            "Name ks\nInitial Value   (1) b\nEstimated Value (1) b\nLower Bound 0\n"
            "Upper Bound 1\nPossible Values\n(0) a\n(1) b\n");
}

TEST(ComboParamTest, MalformedLinesEndTheRunWithTheKindsMessage) {
  // The first four texts stop after zero, one, two and four of the five fields that a list of
  // three needs, so the end of input is met at each stage of reading.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "ComboIntParam\\(\\) : Unexpected end of input"},
      {"\t2", "ComboIntParam\\(\\) : Unexpected end of input"},
      {"\t2\t3", "ComboIntParam\\(\\) : Unexpected end of input"},
      {"\t2\t3\t1\t2", "ComboIntParam\\(\\) : Unexpected end of input"},
      {"\t2\t0\t1", "ComboIntParam\\(\\): Invalid number of combinations"},
      {"\t2\t-1\t1", "ComboIntParam\\(\\): Invalid number of combinations"},
      {"\t5\t3\t1\t2\t3", "ComboIntParam\\(\\): Invalid initial parameter value"},
  };
  for (const Case& c : cases) {
    // EXPECT_EXIT matches its pattern against stderr only, so the child first points stdout there
    // to have messages printed on stdout matched too.
    EXPECT_EXIT(
        {
          dup2(STDERR_FILENO, STDOUT_FILENO);
          ComboIntParam p("k", c.text);
        },
        ::testing::ExitedWithCode(1), c.message)
        << c.text;
  }
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        ComboDblParam p("k", "\t0.3\t2\t0.1\t0.2");
      },
      ::testing::ExitedWithCode(1), "ComboDblParam\\(\\): Invalid initial parameter value");
  // A count that is not a number fails like 0 or a negative one.
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        ComboStrParam p("k", "\tx\tn\ta");
      },
      ::testing::ExitedWithCode(1), "ComboStrParam\\(\\): Invalid number of combinations");
}

}  // namespace
