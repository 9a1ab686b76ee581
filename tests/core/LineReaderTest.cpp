#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "IsolatedRun.h"
#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/TextSize.h"

namespace {

using vortest::kBodyDone;
// A child process starts the reader's process-wide state afresh, and a fatal
// exit ends only the child.
using Isolated = vortest::ChildResult;
constexpr auto RunIsolated = vortest::RunInChild;

class LineReaderTest : public vortest::IsolatedInFolder {
 protected:
  void TearDown() override {
    InitDataLine(nullptr);
    IsolatedInFolder::TearDown();
  }

  // Opens the file, with a line buffer sized for it.
  static FILE* Open(const std::string& name) {
    InitDataLine(name.c_str());
    return std::fopen(name.c_str(), "r");
  }
};

TEST_F(LineReaderTest, InitDataLineSizesToTwiceTheLongestLineAndOnlyGrows) {
  Write("a.txt", "ab\nabcd\nx");  // longest line: abcd plus its line feed
  InitDataLine("a.txt");
  EXPECT_EQ(gLineSize, 10);
  Write("b.txt", "abc");  // three characters plus the end of the file
  InitDataLine("b.txt");
  EXPECT_EQ(gLineSize, 10);
  Write("c.txt", std::string(20, 'z') + "\n");
  InitDataLine("c.txt");
  EXPECT_EQ(gLineSize, 42);
  InitDataLine("missing.txt");
  EXPECT_EQ(gLineSize, 42);
  InitDataLine(nullptr);
  EXPECT_EQ(gLineSize, 0);
  EXPECT_EQ(gLine, nullptr);
}

TEST_F(LineReaderTest, TokenSearchSkipsOnlyFirstColumnComments) {
  Write("in.txt",
        "#ProgramType gridalgorithm\n"
        "  # ProgramType dds\n"
        "#BeginLevMar\n"
        " BeginLevMar\n"
        "MaxIterations 5\n"
        "EndLevMar");
  FILE* f = Open("in.txt");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(CheckToken(f, "ProgramType"));
  EXPECT_STREQ(GetCurDataLine(), "  # ProgramType dds\n");

  char* at = FindToken(f, "BeginLevMar", "in.txt");
  EXPECT_STREQ(at, "BeginLevMar\n");
  EXPECT_STREQ(GetCurDataLine(), " BeginLevMar\n");

  // A keyword inside a longer word is found.
  at = FindToken(f, "Iterations", "in.txt");
  EXPECT_STREQ(at, "Iterations 5\n");

  // The last line has no line feed and is still found.
  EXPECT_TRUE(CheckToken(f, "EndLevMar"));
  EXPECT_STREQ(GetCurDataLine(), "EndLevMar");

  // Not found: the file is rewound.
  EXPECT_FALSE(CheckToken(f, "BeginNothing"));
  EXPECT_EQ(std::ftell(f), 0);
  EXPECT_TRUE(CheckToken(f, "MaxIterations"));
  std::fclose(f);
}

TEST_F(LineReaderTest, SectionDataLinesAreTrimmedAndNeverShortened) {
  std::string longList;
  for (int i = 0; i < 60; i++) longList += "file" + std::to_string(i) + ".txt; ";
  longList += "last.txt";
  ASSERT_GT(longList.size(), 400u);
  Write("in.txt",
        "BeginFilePairs\n"
        "\n"
        " \t \n"
        "  # a comment after whitespace\n"
        "#comment\n"
        "\t  a.tpl ; a.in  \r\n"
        "\t" +
            longList +
            "\t\n"
            "EndFilePairs");
  FILE* f = Open("in.txt");
  ASSERT_NE(f, nullptr);
  FindToken(f, "BeginFilePairs", "in.txt");
  EXPECT_STREQ(GetNxtDataLine(f, "in.txt"), "a.tpl ; a.in");
  EXPECT_EQ(std::string(GetNxtDataLine(f, "in.txt")), longList);
  EXPECT_STREQ(GetNxtDataLine(f, "in.txt"), "EndFilePairs");
  EXPECT_EQ(GetCurDataLine(), gLine);
  std::fclose(f);
}

TEST_F(LineReaderTest, LineLongerThanTheBufferArrivesInPieces) {
  Write("small.txt", "abc\n");
  InitDataLine("small.txt");  // 8 characters
  Write("in.txt", "0123456789\n");
  FILE* f = std::fopen("in.txt", "r");
  EXPECT_STREQ(GetNxtDataLine(f, "in.txt"), "0123456");
  EXPECT_STREQ(GetNxtDataLine(f, "in.txt"), "789");
  std::fclose(f);
}

TEST_F(LineReaderTest, MissingEndMarkerIsFatal) {
  Write("vorIn.txt", "BeginLevMar\nMaxIterations 5\n");
  Isolated r = RunIsolated([] {
    InitErrors();
    FILE* f = Open("vorIn.txt");
    if (!CheckToken(f, "BeginLevMar")) return std::string("no begin");
    FindToken(f, "EndLevMar", "vorIn.txt");
    return std::string("returned");
  });
  EXPECT_NE(r.status, kBodyDone);
  EXPECT_EQ(r.result, "");
  std::string report = Read("VorErrors0.txt");
  EXPECT_NE(report.find("A total of 1 errors"), std::string::npos) << report;
  EXPECT_NE(report.find("FILE I/O ERROR             : Missing token EndLevMar in file vorIn.txt"),
            std::string::npos)
      << report;
}

TEST_F(LineReaderTest, EndOfFileInsideSectionIsFatal) {
  Write("vorIn.txt", "BeginLevMar\n\n# only a comment\n   ");
  Isolated r = RunIsolated([] {
    InitErrors();
    FILE* f = Open("vorIn.txt");
    FindToken(f, "BeginLevMar", "vorIn.txt");
    GetNxtDataLine(f, "vorIn.txt");
    return std::string("returned");
  });
  EXPECT_NE(r.status, kBodyDone);
  std::string report = Read("VorErrors0.txt");
  EXPECT_NE(report.find(": GetNxtDataLine(): vorIn.txt file input ended unexpectedly  \n"),
            std::string::npos)
      << report;
}

TEST(ExtractTest, ExtractString) {
  struct Case {
    const char* text;
    const char* word;
    int result;
  } cases[] = {
      {"  abc def", "abc", 5}, {"abc", "abc", -1}, {"abc\tdef", "abc", 3}, {"abc\n", "abc", -1},
      {"abc\r\n", "abc", -1},  {"   ", "", -1},    {"", "", -1},           {"\t x y", "x", 3},
  };
  for (const auto& c : cases) {
    char word[TEXT_SIZE] = "junk";
    EXPECT_EQ(ExtractString(c.text, word), c.result) << "|" << c.text << "|";
    EXPECT_STREQ(word, c.word) << "|" << c.text << "|";
  }
}

TEST(ExtractTest, ReadingItemsAlongALine) {
  const char* line = "x1  0.5\t-1.0E+2 10";
  const char* items[] = {"x1", "0.5", "-1.0E+2", "10"};
  char word[TEXT_SIZE];
  int pos = 0;
  for (int i = 0; i < 4; i++) {
    int j = ExtractString(line + pos, word);
    ASSERT_STREQ(word, items[i]);
    j = ValidateExtraction(j, i, 4, "ReadingItems()");
    pos += j;
    if (i == 3) {
      EXPECT_EQ(j, 0);
    }
  }
}

TEST(ExtractTest, LongWordsAreCutToTheBuffer) {
  std::string text = std::string(500, 'w') + " next";
  char word[TEXT_SIZE];
  EXPECT_EQ(ExtractString(text.c_str(), word), 500);
  EXPECT_EQ(std::strlen(word), 319u);

  char small[4];
  EXPECT_EQ(ExtractString("abcdef gh", small, sizeof(small)), 6);
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(ExtractColString("abcdef,gh", small, ',', sizeof(small)), 7);
  EXPECT_STREQ(small, "abc");

  // The sized forms take words longer than 319 characters whole.
  std::string big(600, '\0');
  EXPECT_EQ(ExtractString(text.c_str(), big.data(), big.size()), 500);
  EXPECT_EQ(std::strlen(big.c_str()), 500u);
}

TEST(ExtractTest, ExtractColString) {
  struct Case {
    const char* text;
    char separator;
    const char* field;
    int result;
  } cases[] = {
      {"a,b", ',', "a", 2},     {"ab", ',', "ab", -1},   {",b", ',', "", 1},
      {"a b,c", ',', "a b", 4}, {"a\n,b", ',', "a", -1}, {"1.5\t2", '\t', "1.5", 4},
  };
  for (const auto& c : cases) {
    char field[TEXT_SIZE] = "junk";
    EXPECT_EQ(ExtractColString(c.text, field, c.separator), c.result) << "|" << c.text << "|";
    EXPECT_STREQ(field, c.field) << "|" << c.text << "|";
  }
}

TEST(ExtractTest, ExtractFileNameKeepsInnerBlanks) {
  const char* text = " my file.txt ; next.txt";
  char name[TEXT_SIZE];
  int j = ExtractFileName(text, name);
  EXPECT_STREQ(name, "my file.txt");
  EXPECT_EQ(j, 14);  // just behind the semicolon
  int k = ExtractFileName(text + j, name);
  EXPECT_STREQ(name, "next.txt");
  EXPECT_EQ(k, 9);  // the end of the text

  EXPECT_EQ(ExtractFileName("a.tpl\tb.in\n", name), 5);
  EXPECT_STREQ(name, "a.tpl");
  EXPECT_EQ(ExtractFileName("\r\n;;", name), 4);
  EXPECT_STREQ(name, "");
}

class ExtractFatalTest : public LineReaderTest {};

TEST_F(ExtractFatalTest, OverlongFileNameIsRefused) {
  Isolated r = RunIsolated([] {
    InitErrors();
    std::string text = std::string(400, 'f') + ".txt;b.txt";
    char name[TEXT_SIZE];
    ExtractFileName(text.c_str(), name);
    return std::string("returned");
  });
  EXPECT_NE(r.status, kBodyDone);
  std::string report = Read("VorErrors0.txt");
  EXPECT_NE(report.find("file name longer than 319 characters"), std::string::npos) << report;

  // A name of exactly 319 characters fits.
  std::string fits(319, 'g');
  char name[TEXT_SIZE];
  EXPECT_EQ(ExtractFileName((fits + ";").c_str(), name), 320);
  EXPECT_EQ(std::string(name), fits);
}

TEST_F(ExtractFatalTest, ValidateAndCheckExtraction) {
  EXPECT_EQ(ValidateExtraction(7, 0, 3, "Reader"), 7);
  EXPECT_EQ(ValidateExtraction(-1, 2, 3, "Reader"), 0);
  EXPECT_EQ(CheckExtraction(-1, 2, 3, "Reader"), 0);

  Isolated checked = RunIsolated([] {
    InitErrors();
    int r = CheckExtraction(-1, 0, 3, "ReadThree()");
    ReportErrors();
    return std::to_string(r);
  });
  EXPECT_EQ(checked.status, kBodyDone);
  EXPECT_EQ(checked.result, "-1");
  EXPECT_NE(Read("VorErrors0.txt")
                .find("FILE I/O ERROR             : ReadThree() : Unexpected end of input"),
            std::string::npos);

  Isolated validated = RunIsolated([] {
    InitErrors();
    ValidateExtraction(-1, 0, 3, "ReadThree()");
    return std::string("returned");
  });
  EXPECT_NE(validated.status, kBodyDone);
  EXPECT_EQ(validated.result, "");
  EXPECT_NE(Read("VorErrors0.txt").find("ReadThree() : Unexpected end of input"),
            std::string::npos);
}

TEST(CharClassTest, WhitespaceAndNumberCharacters) {
  for (char c : std::string(" \t\r\n")) EXPECT_TRUE(IsWhitespace(c));
  for (char c : std::string("\v\fa_")) EXPECT_FALSE(IsWhitespace(c));
  for (char c : std::string("0123456789+-.Ee")) EXPECT_TRUE(IsNumeric(c));
  for (char c : std::string("dDxX ,")) EXPECT_FALSE(IsNumeric(c));
}

TEST_F(LineReaderTest, MaxLineSizes) {
  Write("a.txt", "ab\ncd");
  EXPECT_EQ(GetMaxLineSizeInFile("a.txt"), 4);
  Write("b.txt", "ab\n");
  EXPECT_EQ(GetMaxLineSizeInFile("b.txt"), 4);
  Write("c.txt", std::string("abcdef\xff") + "gh\n");  // byte 255 ends a line too
  EXPECT_EQ(GetMaxLineSizeInFile("c.txt"), 8);
  EXPECT_EQ(GetMaxLineSizeInFile("missing.txt"), 0);

  EXPECT_EQ(GetMaxLineSizeInString("ab\ncd"), 4);
  EXPECT_EQ(GetMaxLineSizeInString("ab\n"), 3);
  EXPECT_EQ(GetMaxLineSizeInString("a\nbcdef\ng"), 6);
  EXPECT_EQ(GetMaxLineSizeInString(""), 1);
}

}  // namespace
