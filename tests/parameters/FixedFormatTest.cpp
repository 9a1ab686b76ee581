#include <gtest/gtest.h>

#include <string>

#include "IsolatedRun.h"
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
  const Case cases[] = {
      {"E5.2", 1.0, "1.000000E+00"},     {"F6.4", 12.3456, "1.234560E+01"},
      {"I3", 12345.9, "1.234590E+04"},   {"f4.1", -99.25, "-9.925000E+01"},
      {"F20.2", 1e300, "1.000000E+300"}, {"I20", 1e300, "1.000000E+300"},
      {"F400.2", 5.0, "5.000000E+00"},   {"E400.3", 5.0, "5.000000E+00"},
  };
  for (const Case& c : cases) {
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
