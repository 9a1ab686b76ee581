#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "IsolatedRun.h"
#include "core/Exception.h"
#include "stats/StatUtility.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The Student and F searches stop within 1e-6 in probability, and their integrals are good to
// about as much, so a quantile is good to a few 1e-6 divided by the density there; a relative
// 1e-4 covers every case below.
void ExpectQuantile(double got, double expected) {
  EXPECT_NEAR(got, expected, 1e-4 * std::fabs(expected));
}

TEST(DistributionsTest, MedianSortsTheCallersArray) {
  std::vector<double> v = {4, 1, 3, 2};
  EXPECT_DOUBLE_EQ(CalcMedian(v.data(), 4), 2.5);
  EXPECT_EQ(v, (std::vector<double>{1, 2, 3, 4}));
  std::vector<double> odd = {9, -1, 5};
  EXPECT_DOUBLE_EQ(CalcMedian(odd.data(), 3), 5);
}

TEST(DistributionsTest, StdDevTypesAndOverflowingValues) {
  const std::vector<double> v = {1, 2, 3, 4};
  EXPECT_DOUBLE_EQ(CalcMean(v.data(), 4), 2.5);
  EXPECT_DOUBLE_EQ(CalcStdDev(v.data(), 4, 0), std::sqrt(1.25));
  EXPECT_DOUBLE_EQ(CalcStdDev(v.data(), 4, 1), std::sqrt(1.25));
  EXPECT_DOUBLE_EQ(CalcStdDev(v.data(), 4, 2), 1.5);
  EXPECT_EQ(v, (std::vector<double>{1, 2, 3, 4}));

  // Centre at the median (2.5) rather than the mean (4).
  const std::vector<double> skewed = {1, 2, 3, 10};
  EXPECT_DOUBLE_EQ(CalcStdDev(skewed.data(), 4, 1), std::sqrt((2.25 + 0.25 + 0.25 + 56.25) / 4));
  EXPECT_DOUBLE_EQ(CalcStdDev(skewed.data(), 4, 0), std::sqrt((9.0 + 4 + 1 + 36) / 4));

  // The huge value's squared deviation overflows: it leaves the sum and the divisor.
  const std::vector<double> huge = {1, 2, 3, 1e200};
  EXPECT_DOUBLE_EQ(CalcStdDev(huge.data(), 4, 1), std::sqrt((2.25 + 0.25 + 0.25) / 3));
}

TEST(DistributionsTest, SkewnessAndKurtosis) {
  const std::vector<double> symmetric = {1, 2, 3, 4, 5};
  EXPECT_NEAR(CalcSkewness(symmetric.data(), 5), 0.0, 1e-12);
  const std::vector<double> v = {1, 2, 3, 4, 10};
  EXPECT_NEAR(CalcSkewness(v.data(), 5), 2.3717082451262845, 1e-12);
  EXPECT_NEAR(CalcKurtosis(v.data(), 5), 9.425, 1e-12);
}

TEST(DistributionsTest, GammaLnMatchesFactorials) {
  EXPECT_NEAR(GammaLn(1.0), 0.0, 1e-10);
  EXPECT_NEAR(GammaLn(0.5), std::log(std::sqrt(kPi)), 1e-10);
  EXPECT_NEAR(GammaLn(10.0), std::log(362880.0), 1e-9);
  EXPECT_NEAR(GammaLn(101.0), 363.73937555556347, 1e-8);  // ln 100!
}

TEST(DistributionsTest, NormPPCCCriticalValueFollowsTheTable) {
  // Published 5% critical values of the normal probability plot correlation.
  EXPECT_NEAR(GetCritValNormPPCC(10), 0.917, 1e-3);
  EXPECT_NEAR(GetCritValNormPPCC(50), 0.977, 1e-3);
  EXPECT_DOUBLE_EQ(GetCritValNormPPCC(-7), GetCritValNormPPCC(0));
  for (int n : {200, 1000, 100000, 2000000000}) EXPECT_LE(GetCritValNormPPCC(n), 1.0) << n;
  EXPECT_DOUBLE_EQ(GetCritValNormPPCC(2000000000), 1.0);
}

TEST(DistributionsTest, NormalDensityDistributionAndQuantiles) {
  EXPECT_NEAR(StdNormPDF(0.0), 0.3989422804014327, 1e-15);
  EXPECT_NEAR(StdNormPDF(-1.5), 0.12951759566589174, 1e-15);
  // The complementary error function is good to about 1.5e-7.
  EXPECT_NEAR(StdNormCDF(1.959963985), 0.975, 2e-7);
  EXPECT_NEAR(StdNormCDF(-1.0), 0.15865525393145707, 2e-7);
  EXPECT_NEAR(StdNormCDF(4.5), 0.9999966023268753, 2e-7);
  EXPECT_NEAR(StdNormInvCDF(0.9), 1.2815515655446004, 1e-5);
  EXPECT_NEAR(StdNormInvCDF(0.95), 1.6448536269514722, 1e-5);
  EXPECT_NEAR(StdNormInvCDF(0.005), -2.5758293035489004, 1e-5);
}

TEST(DistributionsTest, StudentDensityAndDistributionAgainstClosedForms) {
  EXPECT_NEAR(StudentPDF(1, 0.0), 1.0 / kPi, 1e-12);
  EXPECT_NEAR(StudentPDF(2, 0.0), 1.0 / (2.0 * std::sqrt(2.0)), 1e-12);
  EXPECT_NEAR(StudentPDF(1, 3.0), 1.0 / (kPi * 10.0), 1e-12);

  EXPECT_EQ(StudentCDF(7, 0.0), 0.5);
  // One degree of freedom: 1/2 + atan(t)/pi, also far in the tails; two: 1/2 + t/(2 sqrt(t^2 + 2)).
  for (double t : {-3.0, 0.5, 1.0, 100.0, -1e4, 1e7, 1e12}) {
    EXPECT_NEAR(StudentCDF(1, t), 0.5 + std::atan(t) / kPi, 2e-6) << t;
  }
  for (double t : {-2.0, 0.25, 2.0, 30.0}) {
    EXPECT_NEAR(StudentCDF(2, t), 0.5 + t / (2.0 * std::sqrt(t * t + 2.0)), 2e-6) << t;
  }
  EXPECT_EQ(StudentCDF(3, HUGE_VAL), 1.0);
  EXPECT_EQ(StudentCDF(3, -HUGE_VAL), 0.0);
}

TEST(DistributionsTest, StudentQuantilesMatchTables) {
  struct Case {
    int df;
    double p, t;
  };
  const Case cases[] = {{10, 0.975, 2.228139},  {1, 0.975, 12.706205}, {5, 0.995, 4.032143},
                        {30, 0.95, 1.697261},   {2, 0.9, 1.885618},    {20, 0.99, 2.527977},
                        {100, 0.975, 1.983972}, {10, 0.025, -2.228139}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "df " << c.df << " p " << c.p);
    ExpectQuantile(StudentInvCDF(c.df, c.p), c.t);
  }
  EXPECT_EQ(StudentInvCDF(4, 0.5), 0.0);
  EXPECT_EQ(StudentInvCDF(4, 0.1), -StudentInvCDF(4, 0.9));
}

TEST(DistributionsTest, FDensityAndDistribution) {
  // F(2, n): density (1 + 2x/n)^(-n/2 - 1), distribution 1 - (1 + 2x/n)^(-n/2).
  EXPECT_NEAR(FdistPDF(2, 10, 0.0), 1.0, 1e-10);
  EXPECT_NEAR(FdistPDF(2, 10, 1.5), std::pow(1.3, -6.0), 1e-10);
  EXPECT_EQ(FdistPDF(3, 10, -1.0), 0.0);
  EXPECT_EQ(FdistPDF(3, 10, 0.0), 0.0);
  for (double b : {0.5, 1.0, 3.0, 50.0, 1e4, 1e9}) {
    EXPECT_NEAR(FdistCDF(2, 10, 0.0, b), 1.0 - std::pow(1.0 + 0.2 * b, -5.0), 3e-6) << b;
  }
  EXPECT_NEAR(FdistCDF(2, 10, 1.0, 3.0), std::pow(1.2, -5.0) - std::pow(1.6, -5.0), 3e-6);
  // Wide intervals of a density that vanishes at 0 must not come out as nearly nothing.
  EXPECT_NEAR(FdistCDF(3, 10, 0.0, 1e4), 1.0, 3e-6);
  EXPECT_NEAR(FdistCDF(3, 10, 0.0, HUGE_VAL), 1.0, 1e-12);
  EXPECT_NEAR(FdistCDF(3, 10, 0.0, 3.708265), 0.95, 2e-6);

  EXPECT_EQ(FdistCDF(4, 4, 0.0, 1.0), 0.5);
  EXPECT_EQ(FdistCDF(4, 4, -2.0, 1.0), 0.5);  // a negative lower end is raised to 0
  EXPECT_EQ(FdistCDF(3, 7, -1.0, 0.0), 0.0);
  EXPECT_EQ(FdistCDF(3, 7, 2.0, 2.0), 0.0);
  EXPECT_DOUBLE_EQ(FdistCDF(1, 6, 0.0, 2.5), 2.0 * StudentCDF(6, std::sqrt(2.5)) - 1.0);
}

TEST(DistributionsTest, FQuantilesMatchTables) {
  struct Case {
    int m, n;
    double p, x;
  };
  const Case cases[] = {{3, 10, 0.95, 3.708265}, {1, 10, 0.95, 4.964603}, {2, 20, 0.95, 3.492828},
                        {5, 5, 0.99, 10.967021}, {1, 1, 0.95, 161.4476},  {4, 30, 0.95, 2.689628},
                        {10, 10, 0.9, 2.322604}, {3, 10, 0.05, 0.1138236}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "m " << c.m << " n " << c.n << " p " << c.p);
    ExpectQuantile(FdistInvCDF(c.m, c.n, c.p), c.x);
  }
  EXPECT_EQ(FdistInvCDF(3, 10, 0.0), 0.0);
  EXPECT_EQ(FdistInvCDF(3, 10, -0.5), 0.0);
}

// The density's power terms alone overflow here, which once made the density "not a number".
TEST(DistributionsTest, FWithManyDegreesOfFreedomStaysFinite) {
  const double pdf = FdistPDF(400, 400, 100.0);
  EXPECT_FALSE(std::isnan(pdf));
  EXPECT_GE(pdf, 0.0);
  EXPECT_LT(pdf, 1e-100);
  ExpectQuantile(FdistInvCDF(400, 400, 0.95), 1.1790170);
  ExpectQuantile(FdistInvCDF(1000, 5, 0.95), 4.3690403);
}

// Neither quantile is finite at p = 1 (Student's also at p = 0); the searches end at a cap or
// at a point whose distribution value is within the tolerance of 1.
TEST(DistributionsTest, QuantilesAtProbabilityOneEnd) {
  const double studentCap = 262144.0;
  EXPECT_EQ(StudentInvCDF(1, 1.0), studentCap);
  EXPECT_EQ(StudentInvCDF(1, 0.0), -studentCap);
  EXPECT_EQ(StudentInvCDF(1, 1.3), studentCap);
  for (int df : {3, 10, 1000}) {
    const double t = StudentInvCDF(df, 1.0);
    EXPECT_TRUE(std::isfinite(t)) << df;
    EXPECT_GT(StudentCDF(df, t), 1.0 - 2e-6) << df;
  }
  EXPECT_EQ(FdistInvCDF(1, 1, 1.0), 1073741824.0);
  EXPECT_EQ(FdistInvCDF(2, 1, 1.7), 1073741824.0);
  for (int n : {10, 50}) {
    const double x = FdistInvCDF(3, n, 1.0);
    EXPECT_TRUE(std::isfinite(x)) << n;
    EXPECT_GT(FdistCDF(3, n, 0.0, x), 1.0 - 3e-6) << n;
  }
}

class DegreesOfFreedomTest : public vortest::IsolatedRun {};

TEST_F(DegreesOfFreedomTest, QuantilesAndDistributionsRefuseTooFew) {
  EXPECT_EQ(Run([] {
              EXPECT_EQ(StudentInvCDF(0, 0.975), -1.0);
              EXPECT_EQ(StudentInvCDF(-3, 0.2), -1.0);
              EXPECT_EQ(StudentCDF(0, 1.0), -1.0);
              EXPECT_EQ(FdistCDF(3, 0, 0.0, 1.0), -1.0);
              EXPECT_EQ(FdistCDF(0, 5, 0.0, 1.0), -1.0);
              EXPECT_EQ(FdistInvCDF(3, 0, 0.95), -1.0);
              EXPECT_EQ(FdistInvCDF(-1, 10, 0.95), -1.0);
              EXPECT_EQ(gNumErrors, 7);
              EXPECT_EQ(GetErrorCode(), ERR_DOF);
              ReportErrors();
            }),
            vortest::kBodyDone);
  const std::string report = Read("VorErrors0.txt");
  auto count = [&report](const std::string& text) { return vortest::Count(report, text); };
  EXPECT_EQ(count("Not enough degrees of freedom for StudentInvCDF()"), 2);
  EXPECT_EQ(count("Not enough degrees of freedom for StudentCDF()"), 1);
  EXPECT_EQ(count("Not enough degrees of freedom for FdistCDF()"), 2);
  EXPECT_EQ(count("Not enough degrees of freedom for FdistInvCDF()"), 2);
}

TEST(DistributionsTest, Combinations) {
  EXPECT_EQ(nCr(5, 2), 10.0);
  EXPECT_EQ(nCr(3, 5), 1.0);
  EXPECT_EQ(nCr(7, 0), 1.0);
  EXPECT_EQ(nCr(7, 7), 1.0);
  EXPECT_EQ(nCr(52, 5), 2598960.0);
  EXPECT_EQ(nCr(40, 20), 137846528820.0);
}

// Number of runs of every arrangement of na positive and nb negative signs.
std::vector<int> RunsOfAllArrangements(int na, int nb) {
  std::vector<int> runs;
  const int total = na + nb;
  for (unsigned mask = 0; mask < (1u << total); mask++) {
    if (__builtin_popcount(mask) != na) continue;
    int r = 1;
    for (int i = 1; i < total; i++) r += (((mask >> i) & 1u) != ((mask >> (i - 1)) & 1u));
    runs.push_back(r);
  }
  return runs;
}

TEST(DistributionsTest, RunsDistributionMatchesEnumeration) {
  for (auto [na, nb] : {std::pair{5, 4}, std::pair{3, 8}, std::pair{6, 6}}) {
    const std::vector<int> runs = RunsOfAllArrangements(na, nb);
    const int maxRuns = 2 * std::min(na, nb) + (na != nb ? 1 : 0);
    for (int r = 0; r < maxRuns; r++) {
      int atMost = 0;
      for (int x : runs) atMost += (x <= r);
      EXPECT_NEAR(RunsTestCDF(r, na, nb), static_cast<double>(atMost) / runs.size(), 1e-12)
          << na << "/" << nb << " r " << r;
    }
    // From the largest possible number of runs on, combinations of more out of fewer count as
    // 1, not 0, so the sum reaches 1 and may pass it.
    EXPECT_GE(RunsTestCDF(maxRuns, na, nb), 1.0 - 1e-12) << na << "/" << nb;
  }
  EXPECT_NEAR(RunsTestCDF(4, 2, 2), 1.0, 1e-12);
  EXPECT_NEAR(RunsTestCDF(5, 2, 2), 8.0 / 6.0, 1e-12);
}

TEST(DistributionsTest, InverseRunsDistribution) {
  EXPECT_EQ(InvRunsTestCDF(0.05, 0, 0), -1);
  // 10 and 10: P(R <= 6) = 0.019, P(R <= 7) = 0.051, P(R <= 14) = 0.949, P(R <= 15) = 0.981.
  EXPECT_EQ(InvRunsTestCDF(0.05, 10, 10), 6);
  EXPECT_EQ(InvRunsTestCDF(0.95, 10, 10), 15);
  // The distribution over runs 0..3 of 2 and 2 never passes 0.9.
  EXPECT_EQ(InvRunsTestCDF(0.9, 2, 2), 3);
  EXPECT_EQ(InvRunsTestCDF(0.3, 2, 2), 1);
}

TEST(DistributionsTest, RunsTestCountsAndBounds) {
  int pos = -1, neg = -1, runs = -1, lower = -1, upper = -1;
  const double alternating[] = {1, -1, 1, -1};
  EXPECT_TRUE(RunsTest(alternating, 4, &pos, &neg, &runs, &lower, &upper));
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(neg, 2);
  EXPECT_EQ(runs, 4);
  EXPECT_EQ(lower, 1);
  EXPECT_EQ(upper, 3);  // runs 0..3 never pass 0.95: the last candidate

  const double zeros[] = {0, -1, 0, -1, 2, -3};  // zero counts as positive
  EXPECT_TRUE(RunsTest(zeros, 6, &pos, &neg, &runs, &lower, &upper));
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(neg, 3);
  EXPECT_EQ(runs, 6);

  std::vector<double> clustered(20);
  for (int i = 0; i < 20; i++) clustered[i] = (i < 10) ? 1.0 : -1.0;
  EXPECT_TRUE(RunsTest(clustered.data(), 20, &pos, &neg, &runs, &lower, &upper));
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(lower, 6);
  EXPECT_EQ(upper, 15);

  const double oneNegative[] = {1, 2, -1, 3};
  EXPECT_FALSE(RunsTest(oneNegative, 4, &pos, &neg, &runs, &lower, &upper));
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(neg, 1);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 0);
}

// Past about a thousand residuals the combinations overflow a double; the bounds must still
// follow the normal approximation of the number of runs.
TEST(DistributionsTest, RunsTestBoundsForManyResiduals) {
  for (auto [na, nb] : {std::pair{400, 400}, std::pair{800, 400}}) {
    std::vector<double> res;
    for (int i = 0; i < na; i++) res.push_back(1.0);
    for (int i = 0; i < nb; i++) res.push_back(-1.0);
    int pos, neg, runs, lower, upper;
    ASSERT_TRUE(RunsTest(res.data(), na + nb, &pos, &neg, &runs, &lower, &upper));
    const double N = na + nb;
    const double mean = 2.0 * na * nb / N + 1.0;
    const double sd = std::sqrt(2.0 * na * nb * (2.0 * na * nb - N) / (N * N * (N - 1.0)));
    EXPECT_NEAR(lower, mean - 1.6449 * sd, 2.0) << na << "/" << nb;
    EXPECT_NEAR(upper, mean + 1.6449 * sd, 2.0) << na << "/" << nb;
  }
}

// The critical numbers of runs are where RunsTestCDF, summed afresh for each count, first
// passes 0.05 and 0.95: on both sides of the switch to logarithms (near 1,030 values).
TEST(DistributionsTest, RunsTestBoundsAreThoseOfTheDistribution) {
  for (auto [na, nb] :
       {std::pair{37, 12}, std::pair{300, 200}, std::pair{520, 521}, std::pair{700, 650}}) {
    std::vector<double> res;
    for (int i = 0; i < na + nb; i++) res.push_back((i % 3 == 0) == (i < 2 * nb) ? -1.0 : 1.0);
    int pos, neg, runs, lower, upper;
    ASSERT_TRUE(RunsTest(res.data(), na + nb, &pos, &neg, &runs, &lower, &upper));
    auto first = [&](double p) {
      for (int j = 0; j < pos + neg; j++)
        if (p < RunsTestCDF(j, pos, neg)) return j;
      return pos + neg - 1;
    };
    EXPECT_EQ(lower, first(0.05) - 1) << pos << "/" << neg;
    EXPECT_EQ(upper, first(0.95)) << pos << "/" << neg;
    EXPECT_EQ(InvRunsTestCDF(0.95, pos, neg), first(0.95)) << pos << "/" << neg;
  }
}

TEST(DistributionsTest, AutorunFunctionTest) {
  const std::vector<double> res = {1, 2, -1, 3, 4, -2, -3, 5};
  double r1, var, approxVar, median, lower, upper;
  int surpluses, deficits, pairs;
  AutorunFunctionTest(res.data(), 8, &r1, &var, &approxVar, &median, &surpluses, &deficits, &pairs,
                      &lower, &upper);
  EXPECT_EQ(res, (std::vector<double>{1, 2, -1, 3, 4, -2, -3, 5}));
  EXPECT_DOUBLE_EQ(median, 1.5);
  EXPECT_EQ(surpluses, 4);
  EXPECT_EQ(deficits, 4);
  EXPECT_EQ(pairs, 1);  // 3 then 4
  EXPECT_DOUBLE_EQ(r1, 2.0 / 7.0);
  const double expectedVar = (-56.0 + 120.0 - 6.0 - 64.0 * 7.0 * 4.0 / 49.0) / 490.0;
  EXPECT_NEAR(var, expectedVar, 1e-15);
  EXPECT_DOUBLE_EQ(approxVar, 0.05);
  EXPECT_NEAR(lower, 6.0 / 14.0 - 1.645 * std::sqrt(expectedVar), 1e-14);
  EXPECT_NEAR(upper, 6.0 / 14.0 + 1.645 * std::sqrt(expectedVar), 1e-14);
}

}  // namespace
