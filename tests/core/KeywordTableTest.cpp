// The section walker, the keyword table and the number parser they share.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "IsolatedRun.h"
#include "core/KeywordTable.h"
#include "core/LineReader.h"
#include "core/NumberText.h"

namespace {

class KeywordTableTest : public vortest::IsolatedInFolder {
 protected:
  void TearDown() override {
    InitDataLine(nullptr);
    IsolatedInFolder::TearDown();
  }

  // The data lines of the section from begin to end, as the walker hands them on.
  std::vector<std::string> Lines(const std::string& name, const char* begin, const char* end,
                                 SectionEnd mode, bool* found = nullptr) {
    InitDataLine(name.c_str());
    std::vector<std::string> lines;
    const bool f = ForEachSectionLine(name.c_str(), "test", begin, end, mode,
                                      [&lines](char* line) { lines.emplace_back(line); });
    if (found != nullptr) *found = f;
    return lines;
  }
};

TEST_F(KeywordTableTest, SectionWalkerEndsWhereTheModeSays) {
  Write("in.txt", "BeginX\n a 1\n# note\n\n b XEndX 2\nEndX\nEndY\n");
  // Holding the end marker anywhere ends the section at the third line ...
  EXPECT_EQ(Lines("in.txt", "BeginX", "EndX", SectionEnd::kContains),
            (std::vector<std::string>{"a 1"}));
  // ... beginning with it only at the line of its own.
  EXPECT_EQ(Lines("in.txt", "BeginX", "EndX", SectionEnd::kBeginsWith),
            (std::vector<std::string>{"a 1", "b XEndX 2"}));
  bool found = true;
  EXPECT_TRUE(Lines("in.txt", "BeginZ", "EndZ", SectionEnd::kContains, &found).empty());
  EXPECT_FALSE(found);
}

TEST_F(KeywordTableTest, FirstKeywordFoundTakesTheLineAndALaterLineOverrides) {
  double lambda = 1.0;
  double factor = 2.0;
  int iterations = 5;
  bool flag = false;
  KeywordTable table;
  // "LambdaScaleFactor" holds "Lambda": the order decides.
  table.Real("LambdaScaleFactor", &factor)
      .Real("Lambda", &lambda)
      .Int("MaxIterations", &iterations)
      .Set("UseFlag", &flag, true);
  std::vector<std::string> lines = {
      "LambdaScaleFactor 3.5", "Lambda 0.25", "MaxIterations 7", "MaxIterations 9.8",
      "MaxIterations",         "Lambda abc",  "xUseFlagx"};
  for (std::string& l : lines) EXPECT_TRUE(table.Take(&l[0])) << l;
  EXPECT_EQ(factor, 3.5);
  EXPECT_EQ(lambda, 0.25);   // a value that is no number leaves the setting alone
  EXPECT_EQ(iterations, 9);  // the integer part, as the C library reads it
  EXPECT_TRUE(flag);
  std::string unknown = "Unrelated 1";
  EXPECT_FALSE(table.Take(&unknown[0]));
}

TEST_F(KeywordTableTest, ChoicesAndYesNo) {
  int kind = -1;
  int strategy = 7;
  bool yes = true;
  KeywordTable table;
  table.Choice<int>("Kind", &kind, {{"wsse", 1}, {"user", 2}}, WordMatch::kContains)
      .Choice<int>("Strategy", &strategy, {{"convex-power", 5}, {"convex", 4}}, WordMatch::kEquals,
                   0)
      .YesNo("Flag", &yes);
  struct Case {
    std::string line;
    int kind, strategy;
    bool yes;
  } cases[] = {
      {"Kind myUSERobj", 2, 7, true},   // lower-cased, held anywhere in the value
      {"Kind other", 2, 7, true},       // no word: unchanged
      {"Strategy Convex", 2, 4, true},  // equal only
      {"Strategy convexish", 2, 0, true}, {"Flag Yesterday", 2, 0, true}, {"Flag no", 2, 0, false},
  };
  for (Case& c : cases) {
    table.Take(&c.line[0]);
    EXPECT_EQ(kind, c.kind) << c.line;
    EXPECT_EQ(strategy, c.strategy) << c.line;
    EXPECT_EQ(yes, c.yes) << c.line;
  }
}

TEST_F(KeywordTableTest, WholeFileKeywordsTakeTheirFirstLineInTableOrder) {
  Write("in.txt", "#Digits 1\nDigits 4\nMode b\nDigits 8\n");
  InitDataLine("in.txt");
  FILE* file = std::fopen("in.txt", "r");
  ASSERT_NE(file, nullptr);
  int digits = 0;
  std::string order;
  KeywordTable table;
  table.Call("Mode", [&order](char*) { order += "mode "; })
      .Call("Digits",
            [&](char* line) {
              order += "digits";
              digits = InputInt(TextAfterFirstWord(line), digits, "Digits");
            })
      .Call("Absent", [&order](char*) { order += " absent"; });
  table.TakeEach(file);
  std::fclose(file);
  EXPECT_EQ(digits, 4);
  EXPECT_EQ(order, "mode digits");
}

TEST(NumberTextTest, StatusOfEachKindOfText) {
  struct Case {
    const char* text;
    NumberStatus real;
    NumberStatus integer;
  } cases[] = {
      {"12abc", NumberStatus::kOk, NumberStatus::kOk},
      {" -3.5", NumberStatus::kOk, NumberStatus::kOk},
      {"abc", NumberStatus::kNone, NumberStatus::kNone},
      {"", NumberStatus::kNone, NumberStatus::kNone},
      {"nan", NumberStatus::kNotFinite, NumberStatus::kNone},
      {"-INF", NumberStatus::kNotFinite, NumberStatus::kNone},
      {"1e999", NumberStatus::kNotFinite, NumberStatus::kOk},  // the integer reads "1"
      {"1e-999", NumberStatus::kOk, NumberStatus::kOk},
      {"2147483647", NumberStatus::kOk, NumberStatus::kOk},
      {"2147483648", NumberStatus::kOk, NumberStatus::kOutOfRange},
      {"-2147483649", NumberStatus::kOk, NumberStatus::kOutOfRange},
      {"99999999999999999999999", NumberStatus::kOk, NumberStatus::kOutOfRange},
  };
  for (const Case& c : cases) {
    double d = 42.0;
    int i = 42;
    EXPECT_EQ(ParseReal(c.text, &d), c.real) << c.text;
    EXPECT_EQ(ParseInt(c.text, &i), c.integer) << c.text;
    if (c.real != NumberStatus::kOk) {
      EXPECT_EQ(d, 42.0) << c.text;
    }
    if (c.integer != NumberStatus::kOk) {
      EXPECT_EQ(i, 42) << c.text;
    }
  }
  int i = 0;
  ASSERT_EQ(ParseInt("-2147483648", &i), NumberStatus::kOk);
  EXPECT_EQ(i, INT_MIN);
}

}  // namespace
