// Shapes of the telescoping window and the correction of candidate values.
#include <gtest/gtest.h>

#include "parameters/TelescopeBounds.h"

namespace {

TEST(TelescopeShapesTest, KnownValues) {
  struct Case {
    const char* name;
    TelescopeShape f;
    double at02, at05, at08;
  } cases[] = {
      {"delayed-concave", fdcv, 1.0, 0.833155, 0.388857},
      {"concave", fcve, 0.951546, 0.710036, 0.315927},
      {"linear", flin, 0.802, 0.505, 0.208},
      {"convex", fvex, 0.694073, 0.299964, 0.058454},
      {"convex-power", fpvx, 0.398107, 0.1, 0.0251189},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.f(0.0), 1.0, 1e-12) << c.name;
    EXPECT_NEAR(c.f(1.0), 0.01, 1e-12) << c.name;
    EXPECT_NEAR(c.f(0.2), c.at02, 1e-6) << c.name;
    EXPECT_NEAR(c.f(0.5), c.at05, 1e-6) << c.name;
    EXPECT_NEAR(c.f(0.8), c.at08, 1e-6) << c.name;
  }
  EXPECT_DOUBLE_EQ(fdcv(0.1), 1.0);  // full range for the first fifth
}

TEST(TelescopeTest, ValueInsideTheWindowStaysAndOutsideIsMappedIn) {
  // Window [4.95, 10] around best 9 at half the budget.
  EXPECT_DOUBLE_EQ(telescope_parameter(flin, 0, 10, 9, 0.5, 7.0), 7.0);
  EXPECT_NEAR(telescope_parameter(flin, 0, 10, 9, 0.5, 3.0), 6.465, 1e-12);
  double lo = 0, hi = 0;
  revise_bounds(&lo, &hi, flin, 0, 10, 9, 0.5);
  EXPECT_NEAR(lo, 4.95, 1e-12);
  EXPECT_DOUBLE_EQ(hi, 10.0);
}

TEST(TelescopeTest, FractionIsClampedAndTheWindowSlidesInsideTheBounds) {
  // Fraction 0: the whole range; the edges map onto themselves.
  EXPECT_DOUBLE_EQ(telescope_parameter(flin, 0, 10, 5, 0.0, 4.0), 4.0);
  EXPECT_DOUBLE_EQ(telescope_parameter(flin, 0, 10, 5, 0.0, 0.0), 0.0);
  EXPECT_DOUBLE_EQ(telescope_parameter(flin, 0, 10, 5, 0.0, 10.0), 10.0);
  EXPECT_DOUBLE_EQ(telescope_parameter(flin, 0, 10, 5, -0.2, 10.0), 10.0);
  // Fraction above 1 counts as 1: window [0.95, 1.05] around best 1.
  EXPECT_NEAR(telescope_parameter(flin, 0, 10, 1, 1.5, 0.0), 0.95, 1e-12);

  double lo = 0, hi = 0;
  revise_bounds(&lo, &hi, flin, 0, 10, 0, 0.5);  // best at the lower bound
  EXPECT_DOUBLE_EQ(lo, 0.0);
  EXPECT_NEAR(hi, 5.05, 1e-12);
  revise_bounds(&lo, &hi, flin, 0, 10, 10, 0.5);  // best at the upper bound
  EXPECT_NEAR(lo, 4.95, 1e-12);
  EXPECT_DOUBLE_EQ(hi, 10.0);
}

TEST(TelescopeTest, ZeroRangeLeavesTheValueUnchanged) {
  EXPECT_DOUBLE_EQ(telescope_parameter(flin, 2, 2, 2, 0.5, 2.0), 2.0);
  EXPECT_DOUBLE_EQ(telescope_parameter(fcve, 2, 2, 2, 0.9, 3.0), 3.0);
}

}  // namespace
