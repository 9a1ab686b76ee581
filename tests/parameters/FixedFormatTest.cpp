/*
 * Checks how a value is put into a Fortran-style descriptor such as F8.3, as text in a caller's
 * buffer and straight to a stream. The buffer version drops decimals to fit an E field, leaves the
 * buffer alone when the descriptor does not apply, and ends the run when the value cannot fit. The
 * stream version keeps the decimals asked for and still writes a default form when it cannot apply
 * the descriptor. Fatal cases and the extraction self-test go through an isolated run.
 */
#include <gtest/gtest.h>

#include <string>

#include "IsolatedRun.h"
#include "parameters/ExtractionSelfTest.h"
#include "parameters/FixedFormat.h"

namespace {

struct Applied {
  const char* format;
  double value;
  const char* text;
};

TEST(FixedFormatTest, DescriptorsThatApply) {
  const Applied cases[] = {
      {"E11.4", -1234.5678, " -1.235E+03"},  // d shrinks to 3 for the sign
      {"E12.4", 1234.5678, "  1.2346E+03"},
      {"E6.2", 5.0, " 5E+00"},  // d = -1 becomes 0
      {"D10.3", 0.5, " 5.000E-01"},
      {"e10.3", 1e100, "1.000E+100"},  // the reserved column takes a third exponent digit
      {"F8.3", 3.14159, "   3.142"},
      {"f8.3", -3.14159, "  -3.142"},
      {"F6.4", 2.3456, "2.3456"},
      {"I5", 12.9, "   12"},
      {"i5", -12.9, "  -12"},
      {"I3", 123.0, "123"},
      {"I12", 3e9, "  3000000000"},  // beyond 32 bits, still exact
  };
  for (const Applied& c : cases) {
    char text[320] = "unchanged";
    EXPECT_TRUE(GetFixedFormatValAsStr(text, c.format, c.value)) << c.format;
    EXPECT_STREQ(text, c.text) << c.format;
  }
}

TEST(FixedFormatTest, DescriptorsLeftToTheFreeFormat) {
  char text[320] = "unchanged";
  for (const char* f : {"free", "FREE", "I", "E11", "F8", "E1.", "X10.2", "Fab.c", "Ixy", ""}) {
    EXPECT_FALSE(GetFixedFormatValAsStr(text, f, 1.5)) << f;
  }
  EXPECT_FALSE(GetFixedFormatValAsStr(nullptr, "F8.3", 1.5));
  EXPECT_FALSE(GetFixedFormatValAsStr(text, nullptr, 1.5));
  // One buffer serves the calls above, so a single write by a rejected descriptor would show here.
  EXPECT_STREQ(text, "unchanged");
}

class FixedFormatFatalTest : public vortest::IsolatedRun {};

// A value too wide for its field ends the run with error 27 instead of losing digits.
TEST_F(FixedFormatFatalTest, ValueThatDoesNotFitEndsTheRun) {
  struct Case {
    const char* format;
    double value;
    const char* shown;
  };
  // 12.3456 needs seven columns and F6.4 has six. F400.2 would pad 5.0 to 400 characters, more
  // than the 320 the buffer holds.
  const Case cases[] = {
      {"E5.2", 1.0, "1.000000E+00"},     {"F6.4", 12.3456, "1.234560E+01"},
      {"I3", 12345.9, "1.234590E+04"},   {"f4.1", -99.25, "-9.925000E+01"},
      {"F20.2", 1e300, "1.000000E+300"}, {"I20", 1e300, "1.000000E+300"},
      {"F400.2", 5.0, "5.000000E+00"},   {"E400.3", 5.0, "5.000000E+00"},
  };
  for (const Case& c : cases) {
    // A report left by the previous case could satisfy the search for this one, so it is removed
    // before each run.
    std::remove((dir / "VorErrors0.txt").c_str());
    char text[320];
    int status = Run([&] { GetFixedFormatValAsStr(text, c.format, c.value); });
    EXPECT_NE(status, vortest::kBodyDone) << c.format;
    std::string report = Read("VorErrors0.txt");
    EXPECT_NE(report.find("FIXED FORMAT PARAMETERS"), std::string::npos) << c.format;
    std::string msg = std::string("Parameter value ") + c.shown +
                      " does not fit into fixed format of " + c.format;
    EXPECT_NE(report.find(msg), std::string::npos) << report;
  }
}

}  // namespace

namespace {

std::string Printed(const char* format, double value, bool* applied) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* mem = open_memstream(&buffer, &size);
  *applied = WriteFixedFormat(mem, format, value);
  // The stream sets buffer and size when it is flushed or closed, so they are read only after
  // fclose; the memory comes from malloc and is freed here.
  std::fclose(mem);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

TEST(WriteFixedFormatTest, DescriptorsStraightToAFile) {
  const struct {
    const char* format;
    double value;
    const char* text;
    bool applied;
  } cases[] = {
      // No shrinking and no cut to the width, unlike the value text.
      {"E11.4", -1234.5678, "-1.2346E+03", true},
      {"d8.1", 5.0, " 5.0E+00", true},
      {"E5.9", 1.5, "1.500000000E+00", true},
      {"I5", -12.9, "  -12", true},
      {"I", 7.9, "7", false},
      {"F8.3", 3.14159, "   3.142", true},
      {"F6", 2.5, "2.500000", false},
      {"E12", 2.5, "2.500000E+00", false},
      {"X9.2", 2.5, "2.500000E+00", false},
  };
  for (const auto& c : cases) {
    bool applied = !c.applied;
    EXPECT_EQ(Printed(c.format, c.value, &applied), c.text) << c.format;
    EXPECT_EQ(applied, c.applied) << c.format;
  }
  EXPECT_FALSE(WriteFixedFormat(nullptr, "F8.3", 1.0));
}

class ExtractionSelfTest : public vortest::IsolatedRun {};

TEST_F(ExtractionSelfTest, PrintsTheSixExtractedValues) {
  // One name per line: without a names list the extraction does not step
  // over other names of the same line.
  Write("input.tpl", "dur ____DUR____\nvel ____VEL____\nf ___F__\na __A_\np __P_\nh ___H__\n");
  Write("input.txt", "dur 12.5\nvel 0.00031\nf 0.25\na 7\np 0.5\nh 1.125\n");
  EXPECT_EQ(Run([] { EXPECT_EQ(TestSupportUtilities(), 0); }), vortest::kBodyDone);
  EXPECT_EQ(Read("child.out"),
            "____DUR____ =       12.50\n____VEL____ =  3.1000E-04\n___F__ = 0.2500\n"
            "__A_ =  7.0\n__P_ = 0.50\n___H__ = 1.1250\n");
}

}  // namespace
