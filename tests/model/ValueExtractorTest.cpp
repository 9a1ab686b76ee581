#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/Exception.h"
#include "model/ValueExtractor.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder for output files, and access to the errors logged.
class ValueExtractorTest : public ::testing::Test {
 protected:
  fs::path dir;

  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vorlane-vx-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    SetErrorFile((dir / "errors.txt").c_str());
    TakeErrors();
  }
  void TearDown() override {
    SetErrorFile("VorErrors0.txt");
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  std::string File(const std::string& name, const std::string& content) {
    fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }

  // The error report of everything logged since the last call.
  std::string TakeErrors() {
    testing::internal::CaptureStdout();
    ReportErrors();
    return testing::internal::GetCapturedStdout();
  }
  int NumErrors() { return gNumErrors; }
};

struct Case {
  const char* keyword;
  int line;
  int column;
  char token;
  double expected;
};

TEST_F(ValueExtractorTest, ExtractsByKeywordLineColumnAndToken) {
  std::string out = File("out.txt",
                         "Title line\n"
                         "Head 12.5 13.0\n"
                         "  alpha\tbeta  gamma\n"
                         "1.0,2.5,3.0\n"
                         "1.0,,3.0\n"
                         "x 1.5D+03 1.5d+03 1.5E+03\n"
                         "Head 99.0\n");
  ValueExtractor ve(out.c_str(), true, 0.0);
  ve.ReadOutputFiles();
  const Case cases[] = {
      {"Head", 0, 2, ' ', 12.5},      // columns count from the keyword itself
      {"Head", 0, 3, ' ', 13.0},      //
      {"ead", 0, 2, ' ', 12.5},       // matches inside Head; column 1 is "ead"
      {"VOR_NULL", 1, 3, ' ', 13.0},  // line offset from the start of the file
      {"VOR_NULL", 3, 2, ',', 2.5},   // comma-separated from the line start
      {"VOR_NULL", 3, 3, ',', 3.0},   //
      {"VOR_NULL", 4, 3, ',', 3.0},   // past an empty field
      {"x", 0, 2, ' ', 1500.0},       // D exponent
      {"x", 0, 3, ' ', 1500.0},       // d exponent
      {"x", 0, 4, ' ', 1500.0},       // E exponent
      {"Title", 1, 2, ' ', 12.5},     // positive offset: columns from line start
      {"beta", 2, 3, ',', 3.0},       // first occurrence, then two lines down
  };
  for (const Case& c : cases) {
    double value = -1.0;
    EXPECT_TRUE(ve.ExtractValue(out.c_str(), c.keyword, c.line, c.column, c.token, &value))
        << c.keyword << " " << c.line << " " << c.column;
    EXPECT_DOUBLE_EQ(value, c.expected) << c.keyword << " " << c.line << " " << c.column;
  }
  EXPECT_EQ(NumErrors(), 0) << TakeErrors();
}

TEST_F(ValueExtractorTest, RepeatedKeywordIsTakenAtFirstOccurrence) {
  std::string out = File("out.txt", "Q 1.0\nQ 2.0\nQ 3.0\n");
  ValueExtractor ve(out.c_str(), true, 0.0);
  ve.ReadOutputFiles();
  double value = 0.0;
  EXPECT_TRUE(ve.ExtractValue("Q", 0, 2, ' ', &value));
  EXPECT_DOUBLE_EQ(value, 1.0);
}

// A text that does not begin with a number fails like a missing value: one
// message with the recipe and the text, then the fill value or the quit flag.
TEST_F(ValueExtractorTest, TextThatIsNoNumberIsAFailedExtraction) {
  std::string out = File("out.txt", "Head 12.5 13.0 m3/s\n1.0,,3.0\nx y z \n12.5m D2\n");
  const struct {
    const char* keyword;
    int line;
    int column;
    char token;
    const char* text;
  } cases[] = {
      {"Head", 0, 1, ' ', "Head"},  // the keyword's own word
      {"ead", 0, 1, ' ', "ead"},    // a keyword inside a longer word
      {"Head", 0, 4, ' ', "m3/s"},  // a unit
      {"VOR_NULL", 1, 2, ',', ""},  // an empty field between two commas
      {"x", 0, 4, ' ', ""},         // the empty field after a trailing blank
      {"12.5m", 0, 2, ' ', "D2"},   // a D that reads as an exponent only after a number
  };
  for (bool quit : {false, true}) {
    ValueExtractor ve(out.c_str(), quit, -999.0);
    ve.ReadOutputFiles();
    for (const auto& c : cases) {
      double value = 0.0;
      EXPECT_EQ(ve.ExtractValue(c.keyword, c.line, c.column, c.token, &value), !quit) << c.text;
      EXPECT_DOUBLE_EQ(value, -999.0) << c.text;
      EXPECT_EQ(NumErrors(), 1) << c.text;
      const std::string report = TakeErrors();
      EXPECT_NE(report.find("extractValue(): |" + std::string(c.text) + "| in |" + out +
                            "| (keyword |" + c.keyword + "|, line " + std::to_string(c.line) +
                            ", column " + std::to_string(c.column) + ") is not a number"),
                std::string::npos)
          << report;
    }
  }
  // A number followed by a unit keeps its leading number.
  ValueExtractor ve(out.c_str(), true, -999.0);
  ve.ReadOutputFiles();
  double value = 0.0;
  EXPECT_TRUE(ve.ExtractValue("12.5m", 0, 1, ' ', &value));
  EXPECT_DOUBLE_EQ(value, 12.5);
  EXPECT_EQ(NumErrors(), 0) << TakeErrors();
}

TEST_F(ValueExtractorTest, FailuresLogOneMessageAndDeliverTheFillValue) {
  std::string out = File("out.txt", "a b c\nlast line\n");
  struct Failure {
    const char* keyword;
    int line;
    int column;
    const char* message;
  } failures[] = {
      {"Flow", 0, 2, "extractValue(): strstr() failed : couldn't find |Flow|"},
      {"a", 0, 4, "ExtractValue() : Unexpected end of input"},
      {"a", 5, 1, "extractValue(): could not locate line"},
      // The last line feed ends the file: there is no third line to read.
      {"VOR_NULL", 2, 1, "extractValue(): could not locate line"},
      {"a", 0, 0, "extractValue(): invalid column number (0)"},
      {"a", 0, -3, "extractValue(): invalid column number (-3)"},
  };
  for (bool quit : {false, true}) {
    ValueExtractor ve(out.c_str(), quit, -999.0);
    ve.ReadOutputFiles();
    for (const Failure& f : failures) {
      double value = 0.0;
      EXPECT_EQ(ve.ExtractValue(out.c_str(), f.keyword, f.line, f.column, ' ', &value), !quit)
          << f.message;
      EXPECT_DOUBLE_EQ(value, -999.0) << f.message;
      EXPECT_EQ(NumErrors(), 1) << f.message;
      std::string report = TakeErrors();
      EXPECT_NE(report.find("FILE I/O ERROR"), std::string::npos) << report;
      EXPECT_NE(report.find(f.message), std::string::npos) << report;
    }
  }
}

TEST_F(ValueExtractorTest, EmptyFileIsAFailedExtractionNamingTheFile) {
  std::string out = File("empty.txt", "");
  ValueExtractor ve(out.c_str(), false, 7.0);
  ve.ReadOutputFiles();
  double value = 0.0;
  EXPECT_TRUE(ve.ExtractValue("VOR_NULL", 0, 1, ' ', &value));
  EXPECT_DOUBLE_EQ(value, 7.0);
  std::string report = TakeErrors();
  EXPECT_NE(report.find("|" + out + "| is empty"), std::string::npos) << report;
}

TEST_F(ValueExtractorTest, ValueInALineLongerThan320CharactersIsFound) {
  std::string word(400, 'w');
  std::string out = File("wide.txt", "K " + word + " " + word + " 42.5\n");
  ValueExtractor ve(out.c_str(), true, 0.0);
  ve.ReadOutputFiles();
  double value = 0.0;
  EXPECT_TRUE(ve.ExtractValue("K", 0, 4, ' ', &value));
  EXPECT_DOUBLE_EQ(value, 42.5);
}

TEST_F(ValueExtractorTest, InsertKeepsOneNodePerNameAndCopiesTheHeadSettings) {
  std::string a = File("a.txt", "v 1\n");
  std::string b = File("b.txt", "v 2\n");
  ValueExtractor ve(a.c_str(), false, 5.0);
  ve.Insert(b.c_str());
  ve.Insert(a.c_str());
  ve.Insert(b.c_str());
  ASSERT_NE(ve.GetByName(b.c_str()), nullptr);
  EXPECT_EQ(ve.GetByName(a.c_str()), &ve);
  EXPECT_EQ(ve.GetByName("other.txt"), nullptr);
  ve.ReadOutputFiles();
  double value = 0.0;
  EXPECT_TRUE(ve.ExtractValue(b.c_str(), "v", 0, 2, ' ', &value));
  EXPECT_DOUBLE_EQ(value, 2.0);
  // The inserted node absorbs failures with the head's fill value.
  EXPECT_TRUE(ve.GetByName(b.c_str())->ExtractValue("missing", 0, 2, ' ', &value));
  EXPECT_DOUBLE_EQ(value, 5.0);
  TakeErrors();
}

TEST_F(ValueExtractorTest, ValuesComeFromTheTextReadAtTheStartOfThePass) {
  std::string out = File("out.txt", "v 1\n");
  ValueExtractor ve(out.c_str(), true, 0.0);
  ve.ReadOutputFiles();
  File("out.txt", "v 2 and a much longer text than before\n");
  double value = 0.0;
  EXPECT_TRUE(ve.ExtractValue("v", 0, 2, ' ', &value));
  EXPECT_DOUBLE_EQ(value, 1.0);
  ve.ReadOutputFiles();
  EXPECT_TRUE(ve.ExtractValue("v", 0, 2, ' ', &value));
  EXPECT_DOUBLE_EQ(value, 2.0);
  // A shorter file after a longer one leaves nothing of the old text behind.
  File("out.txt", "v 3");
  ve.ReadOutputFiles();
  EXPECT_TRUE(ve.ExtractValue("v", 0, 2, ' ', &value));
  EXPECT_DOUBLE_EQ(value, 3.0);
  EXPECT_FALSE(ve.ExtractValue("longer", 0, 1, ' ', &value));
  EXPECT_FALSE(ve.ExtractValue("w", 0, 2, ' ', &value));
  // Keyword positions and lines are those of the new text.
  File("out.txt", "head\nx\nv 4\nw 5\n");
  ve.ReadOutputFiles();
  EXPECT_TRUE(ve.ExtractValue("v", 0, 2, ' ', &value));
  EXPECT_DOUBLE_EQ(value, 4.0);
  EXPECT_TRUE(ve.ExtractValue("v", 1, 2, ' ', &value));
  EXPECT_DOUBLE_EQ(value, 5.0);
  EXPECT_TRUE(ve.ExtractValue("w", 0, 2, ' ', &value));
  EXPECT_DOUBLE_EQ(value, 5.0);
  TakeErrors();
}

TEST_F(ValueExtractorTest, MissingOutputFileIsFatalAndNamesFileAndObservation) {
  std::string present = File("a.txt", "v 1\n");
  std::string missing = (dir / "nothere.txt").string();
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        ValueExtractor ve(present.c_str(), false, 0.0, "observation obs0");
        ve.Insert(missing.c_str(), "observation obs7");
        ve.ReadOutputFiles();
      },
      ::testing::ExitedWithCode(1),
      "nothere.txt\\| \\(needed for observation obs7\\)(.|\n)*"
      "ValueExtractor::CTOR\\(\\): couldn't open \\|.*nothere.txt\\|");
}

}  // namespace

TEST_F(ValueExtractorTest, ManyKeywordsFoundTogetherKeepFirstOccurrenceSemantics) {
  // Enough distinct keywords that later passes find them in one scan. The
  // texts place k05 inside a longer word first and k19 nowhere, and the
  // second text moves every keyword.
  auto text = [](bool reversed) {
    std::string t = "head xk05y 777\n";
    for (int n = 0; n < 19; n++) {
      const int i = reversed ? 18 - n : n;
      char line[32];
      std::snprintf(line, sizeof(line), "k%02d %d\n", i, (reversed ? 100 : 0) + i);
      t += line;
    }
    return t;
  };
  std::string out = File("out.txt", text(false));
  ValueExtractor ve(out.c_str(), false, -1.0);
  for (bool reversed : {false, true, true}) {
    File("out.txt", text(reversed));
    ve.ReadOutputFiles();
    for (int i = 0; i < 20; i++) {
      char keyword[8];
      std::snprintf(keyword, sizeof(keyword), "k%02d", i);
      double value = 0.0;
      EXPECT_TRUE(ve.ExtractValue(keyword, 0, 2, ' ', &value));
      const double expected = (i == 19) ? -1.0 : (i == 5) ? 777.0 : (reversed ? 100 : 0) + i;
      EXPECT_DOUBLE_EQ(value, expected) << keyword << (reversed ? " reversed" : "");
    }
    TakeErrors();
  }
}
