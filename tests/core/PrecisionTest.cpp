/*
 * Checks that numbers are written in exponent form with the digits the registered model asks for,
 * or six without a usable request. The string and the file writer must give the same text and
 * return its length. The model pointer is process-wide, so a test that registers one must take it
 * back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "FakeRunObjects.h"
#include "core/ModelABC.h"
#include "core/Precision.h"
#include "core/Registry.h"

namespace {

// A model that only answers the digits of precision.
class DigitsModel : public vortest::StubModel {
 public:
  explicit DigitsModel(int digits) {
    m_Digits = digits;
    m_ObjFuncStr = "";
    m_ModelStr = "";
  }
};

std::string Precise(double v) {
  char text[320];
  int n = GetPreciseValAsStr(text, v);
  // The returned length leaves out the terminator.
  EXPECT_EQ(n, static_cast<int>(std::string(text).size()));
  return text;
}

std::string Written(double v, int* count) {
  return vortest::WrittenBy([&](FILE* f) { *count = WritePreciseNumber(f, v); });
}

TEST(PrecisionTest, DefaultIsSixDigitsWithoutModel) {
  ASSERT_EQ(GetRegisteredModelPtr(), nullptr);
  EXPECT_EQ(Precise(2.5), "2.500000E+00");
  EXPECT_EQ(Precise(-2.5), "-2.500000E+00");
}

TEST(PrecisionTest, DigitsFollowTheRegisteredModel) {
  DigitsModel model(16);
  RegisterModelPtr(&model);
  struct Case {
    int digits;
    const char* text;
  };
  // Requests from 1 to 32 are honoured; 0, 33 and -1 fall back to six digits.
  const Case cases[] = {{16, "2.5000000000000000E+00"},
                        {1, "2.5E+00"},
                        {32, "2.50000000000000000000000000000000E+00"},
                        {0, "2.500000E+00"},
                        {33, "2.500000E+00"},
                        {-1, "2.500000E+00"}};
  for (const Case& c : cases) {
    // Changed while the model stays registered, so the digits must be looked up anew on each call.
    model.m_Digits = c.digits;
    EXPECT_EQ(Precise(2.5), c.text) << c.digits;
    int count = 0;
    EXPECT_EQ(Written(2.5, &count), c.text) << c.digits;
    EXPECT_EQ(count, static_cast<int>(std::string(c.text).size()));
  }
  model.m_Digits = 3;
  int count = 0;
  EXPECT_EQ(Written(-2.5, &count), "-2.500E+00");
  // Sign, digit, point, three decimals and four exponent characters make 10.
  EXPECT_EQ(count, 10);
  // The model is a local object, so the global pointer must not outlive it.
  UnregisterModelPtr(&model);
}

}  // namespace
