#include <gtest/gtest.h>

#include <cmath>

#include "core/MatrixRoutines.h"
#include "stats/StatUtility.h"

namespace {

double Cdf(double x) { return (2.0 - MyErfc(x / std::sqrt(2.0))) / 2.0; }

TEST(StatUtilityTest, StdNormInvCDFKnownValuesAndClamping) {
  EXPECT_EQ(StdNormInvCDF(0.5), 0.0);
  EXPECT_NEAR(StdNormInvCDF(0.975), 1.95996, 1e-4);
  EXPECT_NEAR(StdNormInvCDF(0.025), -1.95996, 1e-4);
  EXPECT_DOUBLE_EQ(StdNormInvCDF(1.0), 8.0);
  EXPECT_DOUBLE_EQ(StdNormInvCDF(0.0), -8.0);
  EXPECT_DOUBLE_EQ(StdNormInvCDF(1.3), 8.0);
  EXPECT_DOUBLE_EQ(StdNormInvCDF(-0.2), -8.0);
  EXPECT_DOUBLE_EQ(StdNormInvCDF(0.3), -StdNormInvCDF(0.7));
}

TEST(StatUtilityTest, StdNormInvCDFInvertsTheDistribution) {
  for (double p : {0.51, 0.6, 0.8413447, 0.9, 0.99, 0.999, 0.9999, 1 - 1e-8}) {
    double z = StdNormInvCDF(p);
    EXPECT_NEAR(Cdf(z), p, 1e-10) << p;
  }
}

// Where the error function changes formula its value jumps, so a probability inside the jump
// cannot be matched to 1e-10; the search must still end, next to the jump.
TEST(StatUtilityTest, StdNormInvCDFEndsInsideTheFormulaJump) {
  const double edge = 3.0 * std::sqrt(2.0);
  const double below = Cdf(edge);
  const double above = Cdf(std::nextafter(edge, 10.0));
  ASSERT_GT(std::fabs(above - below), 2e-10);
  const double p = 0.5 * (below + above);
  EXPECT_NEAR(StdNormInvCDF(p), edge, 1e-9);
  EXPECT_NEAR(StdNormInvCDF(1.0 - p), -edge, 1e-9);
}

}  // namespace

// The convergence value shared by the populations and the annealing levels.
TEST(StatUtilityTest, MedianConvergenceIsNeverNotANumber) {
  const struct {
    double median, best, expected;
  } cases[] = {
      {0.0, 0.0, 0.0},       // all at a best of 0 (was 0 / 0)
      {4.0, 4.0, 0.0},       // all at the best
      {0.0, -2.0, 2.0},      // a median of 0 (was infinite)
      {2.0, 1.0, 0.5},       // |(2 - 1) / 2|
      {INFINITY, 1.0, 1.0},  // an infinite median leaves no ratio
  };
  for (const auto& c : cases)
    EXPECT_EQ(MedianConvergence(c.median, c.best), c.expected) << c.median;
}
