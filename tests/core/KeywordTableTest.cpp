// The section walker, the keyword table and the number parser they share.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "IsolatedRun.h"
#include "core/Exception.h"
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
  KeywordTable table("BeginX");
  // "LambdaScaleFactor" holds "Lambda": the order decides.
  table.Real("LambdaScaleFactor", &factor)
      .AnyValue()
      .Real("Lambda", &lambda)
      .AnyValue()
      .Int("MaxIterations", &iterations)
      .AtLeast(1)
      .Set("UseFlag", &flag, true);
  std::vector<std::string> lines = {"LambdaScaleFactor 3.5", "Lambda 0.25", "MaxIterations 7",
                                    "MaxIterations 9e0", "xUseFlagx"};
  for (std::string& l : lines) EXPECT_TRUE(table.Take(&l[0])) << l;
  EXPECT_EQ(factor, 3.5);
  EXPECT_EQ(lambda, 0.25);
  EXPECT_EQ(iterations, 9);
  EXPECT_TRUE(flag);
  std::string unknown = "Unrelated 1";
  EXPECT_FALSE(table.Take(&unknown[0]));
}

TEST_F(KeywordTableTest, EveryValueANumberSettingCannotMeanIsRefusedOrDefaulted) {
  double rate = 0.5;
  int size = 20;
  int count = 10;
  long long budget = 100;
  double lambda = 1.0;
  KeywordTable table("BeginX");
  table.Real("Rate", &rate)
      .Between(0.0, 1.0)
      .Int("Size", &size)
      .AtLeast(1)
      .OrDefault("Size (%s) must be at least 1; using 20")
      .Int("Count", &count)
      .AtLeast(1)
      .OrDefault()
      .BigInt("Budget", &budget, 100)
      .AtLeast(1)
      .Real("Lambda", &lambda)
      .Above(0.0);
  const struct {
    const char* line;
    KeywordVerdict::Kind kind;
    const char* message;
  } cases[] = {
      {"Rate 0.25", KeywordVerdict::kTaken, ""},
      {"Rate 1", KeywordVerdict::kTaken, ""},
      {"Rate -5", KeywordVerdict::kRefused, "Rate: |-5| must lie between 0 and 1"},
      {"Rate nan", KeywordVerdict::kRefused, "Rate: |nan| is not a finite number"},
      {"Rate inf", KeywordVerdict::kRefused, "Rate: |inf| is not a finite number"},
      {"Rate 1e999", KeywordVerdict::kRefused, "Rate: |1e999| is not a finite number"},
      {"Rate abc", KeywordVerdict::kRefused, "Rate: |abc| is not a number"},
      {"Rate 0.5abc", KeywordVerdict::kRefused, "Rate: |0.5abc| is not a number"},
      {"Rate", KeywordVerdict::kRefused, "Rate: a number must follow the keyword"},
      {"Size 0", KeywordVerdict::kDefaulted, "Size (0) must be at least 1; using 20"},
      {"Size abc", KeywordVerdict::kRefused, "Size: |abc| is not a number"},
      {"Size 5.7", KeywordVerdict::kRefused, "Size: |5.7| is not a whole number"},
      {"Size 99999999999", KeywordVerdict::kRefused,
       "Size: |99999999999| lies outside the range of an integer"},
      {"Size 1e999", KeywordVerdict::kRefused, "Size: |1e999| is not a finite number"},
      {"Count -5", KeywordVerdict::kDefaulted, "Count: |-5| must be at least 1; using 10"},
      {"Budget 99999999999", KeywordVerdict::kTaken, ""},
      {"Budget inf", KeywordVerdict::kRefused, "Budget: |inf| is not a finite number"},
      {"Lambda 0", KeywordVerdict::kRefused, "Lambda: |0| must be greater than 0"},
      {"Other 1", KeywordVerdict::kUnknown, ""},
  };
  for (const auto& c : cases) {
    const KeywordVerdict v = table.Check(c.line);
    EXPECT_EQ(v.kind, c.kind) << c.line;
    EXPECT_EQ(v.message, c.message) << c.line;
  }
  // Check leaves the settings alone; a defaulted value is applied with its message.
  EXPECT_EQ(size, 20);
  std::string line = "Count -5";
  EXPECT_TRUE(table.Take(&line[0]));
  EXPECT_EQ(count, 10);
  line = "Budget 99999999999";
  EXPECT_TRUE(table.Take(&line[0]));
  EXPECT_EQ(budget, 99999999999LL);
}

TEST_F(KeywordTableTest, DescribeGivesEachSettingItsDefaultAndRange) {
  double rate = 0.2;
  int size = 0;
  bool warm = false;
  int kind = 0;
  KeywordTable table("BeginX");
  table.Real("Rate", &rate)
      .Between(0.0, 1.0)
      .Int("Size", &size, 20)
      .AtLeast(1)
      .YesNo("Warm", &warm)
      .Choice<int>("Kind", &kind, {{"a", 1}, {"b", 2}}, WordMatch::kEquals)
      .Ignore("Elsewhere")
      .Call(
          "Mode", {"quit", "<value>"}, [](char*) {}, "quit");
  long long seed = -1;
  table.BigInt("Seed", &seed, -1).AnyValue().DefaultText("from the clock");
  const std::vector<KeywordInfo> info = table.Describe();
  ASSERT_EQ(info.size(), 6u);
  EXPECT_EQ(info[4].type, "choice");
  EXPECT_EQ(info[4].words, (std::vector<std::string>{"quit", "<value>"}));
  EXPECT_EQ(info[4].defaultText, "quit");
  EXPECT_EQ(info[5].defaultText, "from the clock");
  EXPECT_EQ(size, 20);
  EXPECT_EQ(info[0].keyword, "Rate");
  EXPECT_EQ(info[0].defaultText, "0.2");
  EXPECT_EQ(info[0].rangeText, "0 to 1");
  EXPECT_EQ(info[1].defaultText, "20");
  EXPECT_EQ(info[1].rangeText, "at least 1");
  EXPECT_EQ(info[2].type, "yes/no");
  EXPECT_EQ(info[2].defaultText, "no");
  EXPECT_EQ(info[3].words, (std::vector<std::string>{"a", "b"}));
}

TEST_F(KeywordTableTest, ASectionWarnsOfALineNoKeywordTakes) {
  Write("in.txt", "BeginX\nMaxIteratons 50\nRate 0.5\nEndX\n");
  InitDataLine("in.txt");
  FILE* file = std::fopen("in.txt", "r");
  ASSERT_NE(file, nullptr);
  double rate = 0.0;
  KeywordTable table("BeginX");
  table.Real("Rate", &rate).AnyValue();
  testing::internal::CaptureStdout();
  EXPECT_TRUE(table.ReadSection(file, "in.txt", "BeginX", "EndX"));
  std::fclose(file);
  ReportErrors();
  const std::string errors = testing::internal::GetCapturedStdout();
  EXPECT_EQ(rate, 0.5);
  EXPECT_NE(errors.find("Unknown token: MaxIteratons 50 (not a keyword of BeginX)"),
            std::string::npos)
      << errors;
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

// A section whose lines are told by their beginning: a value that holds an
// earlier keyword does not take the line away from its own.
TEST_F(KeywordTableTest, ALineToldByItsBeginningGoesToTheKeywordThatOpensIt) {
  std::string task = "task.txt";
  std::string script = "script.bat";
  KeywordTable table("BeginX");
  table.Call("TaskFile", [&task](char* line) { task = KeywordTable::KeywordValue(line); })
      .Call("ScriptFile", [&script](char* line) { script = KeywordTable::KeywordValue(line); });
  std::string line = "ScriptFile runtaskfile.bat";
  EXPECT_TRUE(table.TakeByBeginning(&line[0]));
  EXPECT_EQ(script, "runtaskfile.bat");
  EXPECT_EQ(task, "task.txt");
  line = " TaskFile x";  // the key has to open the line
  EXPECT_FALSE(table.TakeByBeginning(&line[0]));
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
      {"nan", NumberStatus::kNotFinite, NumberStatus::kNotFinite},
      {"-INF", NumberStatus::kNotFinite, NumberStatus::kNotFinite},
      {"1e999", NumberStatus::kNotFinite, NumberStatus::kNotFinite},  // not the "1" before "e"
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
