// The pure pieces of the annealing programs: the discrete index step, the
// window of the melt and uniform moves, the Metropolis test and the
// temperature rules after a melt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "annealing/AnnealingSchedule.h"
#include "annealing/ComboSA.h"
#include "core/RandomNumbers.h"
#include "parameters/IntParam.h"
#include "parameters/RealParam.h"

namespace {

TEST(ComboIndexStepTest, StepsWrapAroundTheBounds) {
  struct Case {
    double est, lwr, upr;
    unsigned r;
    bool melt;
    double expected;
  };
  const Case cases[] = {
      {4, 0, 4, 2, false, 0},  // five values: +1 from the top wraps to the bottom
      {0, 0, 4, 0, false, 4},  // -1 from the bottom wraps to the top
      {2, 0, 4, 1, false, 2},  // a step of 0 keeps the index
      {0, 0, 0, 2, false, 0},  // a single value: every step stays on it
      {0, 0, 0, 0, true, 0},
      {7, 3, 7, 2, false, 3},  // integer in [3, 7]: +1 from 7 wraps to 3
      {3, 3, 7, 0, true, 7},
      // The melt truncates est - L, a level est alone: they differ below zero.
      {-0.5, -1.5, 3, 1, true, -1},
      {-0.5, -1.5, 3, 1, false, 0},
  };
  for (const Case& c : cases) {
    AnnealingCounters counters;
    EXPECT_EQ(ComboIndexStep(c.est, c.lwr, c.upr, c.r, c.melt, &counters), c.expected)
        << c.est << " in [" << c.lwr << ", " << c.upr << "] step " << c.r << " melt " << c.melt;
    EXPECT_EQ(counters.upperViolations + counters.lowerViolations, 0);
  }
}

// Smallest and largest of many window moves of p with the given range.
std::pair<double, double> WindowSpan(ParameterABC* p, double range) {
  AnnealingCounters counters;
  double lo = HUGE_VAL;
  double hi = -HUGE_VAL;
  for (int i = 0; i < 4000; i++) {
    const double v = WindowMove(p, range, &counters, false);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_EQ(counters.upperViolations + counters.lowerViolations, 0);
  return {lo, hi};
}

TEST(WindowMoveTest, WindowIsAFifthOfTheRangeInsideTheBounds) {
  ResetRandomSeed(77);
  struct Case {
    double est, lwr, upr, range, from, to;
    bool integer;
  };
  const Case cases[] = {
      {50, 0, 1000, 50, 45, 55, false},       // the range of an odd draw: est
      {50, 0, 1000, 1000, 0, 200, false},     // lower half, est - h below the bound
      {1.5, 0, 3, 3, 1.2, 1.8, false},        // real range 3: width 0.6, midpoint
      {1, 0, 3, 3, 0, 2, true},               // integer range 3 counts as 10: width 2
      {500, 0, 1000, 1000, 400, 600, false},  // midpoint takes the upper-half rule
      {990, 0, 1000, 1000, 800, 1000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.est);
    std::pair<double, double> span;
    if (c.integer) {
      IntParam p("i", static_cast<int>(c.est), static_cast<int>(c.lwr), static_cast<int>(c.upr));
      span = WindowSpan(&p, c.range);
    } else {
      RealParam p("x", c.est, c.lwr, c.upr, "none", "none", "none", "free");
      span = WindowSpan(&p, c.range);
    }
    const double width = c.to - c.from;
    EXPECT_GE(span.first, c.from);
    EXPECT_LE(span.second, c.to);
    EXPECT_LT(span.first, c.from + 0.01 * width);
    EXPECT_GT(span.second, c.to - 0.01 * width);
  }
}

TEST(MetropolisTest, EqualObjectiveIsDownhillAndRejectionsAreCounted) {
  AnnealingCounters c;
  EXPECT_TRUE(MetropolisAccept(2.0, 2.0, 1.0, &c));
  EXPECT_EQ(c.downhill, 1);
  EXPECT_EQ(c.uphillTests, 0);
  // exp(-1000) is 0 for every draw but one of exactly 0: a rejection.
  ResetRandomSeed(5);
  EXPECT_FALSE(MetropolisAccept(1002.0, 2.0, 1.0, &c));
  EXPECT_EQ(c.rejected, 1);
  EXPECT_EQ(c.uphillTests, 1);
  c.EndLevel();
  EXPECT_DOUBLE_EQ(c.finalProb, 0.0);
  EXPECT_DOUBLE_EQ(c.initialProb, 0.0);
  // A level without uphill tests keeps both probabilities.
  c.BeginLevel();
  c.EndLevel();
  EXPECT_DOUBLE_EQ(c.finalProb, 0.0);
}

TEST(ContinuousScheduleTest, ModesAndTheInvalidRateFallback) {
  const std::vector<double> melt = {1, 2, 4, 7, 11};
  struct Case {
    int mode;
    double finalTemp, scale, T0, rate;
  };
  const double ts = 50.0;
  const double dE = 2.0;
  const double fallback = std::pow(1.0 / ts, 1.0 / 10.0);
  const double T2 = dE / 0.01005033585350145;
  const Case cases[] = {
      {SA_FINAL_NONE, 10, 0.9, ts, 0.9},
      {SA_FINAL_NONE, 10, 1.0, ts, fallback},  // a scale factor of 1
      {SA_FINAL_GIVEN, 5, 0.9, ts, std::pow(5.0 / ts, 0.1)},
      {SA_FINAL_GIVEN, 0, 0.9, ts, fallback},    // rate 0
      {SA_FINAL_GIVEN, 100, 0.9, ts, fallback},  // above T0: rate above 1
      {SA_FINAL_COMPUTED, 10, 0.9, T2, std::pow((dE / 4.605170185988091) / T2, 0.1)},
  };
  for (const Case& c : cases) {
    AnnealingSettings s;
    s.outerIterations = 10;
    s.finalMode = c.mode;
    s.finalTemp = c.finalTemp;
    s.reductionRate = c.scale;
    double T0 = 0.0, rate = 0.0, tf = 0.0;
    ContinuousSchedule(s, dE, ts, melt, 5, &T0, &rate, &tf);
    EXPECT_NEAR(T0, c.T0, 1e-9 * c.T0) << c.mode << " " << c.finalTemp;
    EXPECT_NEAR(rate, c.rate, 1e-12) << c.mode << " " << c.finalTemp;
  }
}

double Ratio(const std::vector<double>& a, double T) {
  double num = 0.0, den = 0.0;
  for (size_t k = 0; k + 1 < a.size(); k++) {
    num += std::exp(-(a[k + 1] - a[0]) / T);
    den += std::exp(-(a[k] - a[0]) / T);
  }
  return num / den;
}

TEST(BenAmeurTest, TemperaturesMeetTheirAcceptanceTargetsEvenForLargeObjectives) {
  // Values near 1e6: without shifting, exp(-1e6 / T) underflows to 0 / 0.
  std::vector<double> melt;
  for (int i = 0; i < 20; i++) melt.push_back(1e6 + 3.0 * i + (i % 3));
  std::sort(melt.begin(), melt.end());
  for (double chi0 : {0.99, 0.01}) {
    double T = 0.0;
    ASSERT_TRUE(BenAmeurTemperature(melt, 20, chi0, 100.0, &T)) << chi0;
    EXPECT_NEAR(Ratio(melt, T), chi0, 0.001) << chi0;
  }

  AnnealingSettings s;
  s.finalMode = SA_FINAL_BEN_AMEUR;
  double T0 = 0.0, rate = 0.0, tf = 0.0;
  ContinuousSchedule(s, 3.0, 100.0, melt, 20, &T0, &rate, &tf);
  EXPECT_NEAR(Ratio(melt, T0), 0.99, 0.001);
  EXPECT_NEAR(Ratio(melt, tf), 0.01, 0.001);
}

TEST(BenAmeurTest, DegenerateMeltsFallBackToTheComputedTemperatures) {
  double T = 0.0;
  EXPECT_FALSE(BenAmeurTemperature({4.0}, 1, 0.99, 10.0, &T));
  // Equal values: the ratio is 1 whatever T, and the iteration drives T to 0.
  const std::vector<double> flat(6, 4.0);
  EXPECT_FALSE(BenAmeurTemperature(flat, 6, 0.99, 10.0, &T));

  AnnealingSettings s;
  s.finalMode = SA_FINAL_BEN_AMEUR;
  double T0 = 0.0, rate = 0.0, tf = 0.0;
  const std::vector<double> pair = {1.0, 1.0};
  ContinuousSchedule(s, 2.0, 10.0, pair, 2, &T0, &rate, &tf);
  EXPECT_NEAR(T0, 2.0 / 0.01005033585350145, 1e-9);
  // No energy change at all: T0 would be 0, and 1 is used.
  ContinuousSchedule(s, 0.0, 0.0, flat, 6, &T0, &rate, &tf);
  EXPECT_EQ(T0, 1.0);
  EXPECT_TRUE(std::isfinite(rate));
}

TEST(AnnealingConvergenceTest, NeverNotANumber) {
  struct Case {
    std::vector<double> values;
    double best;
    double expected;
  };
  const double inf = HUGE_VAL;
  const Case cases[] = {
      {{3.0, 1.0, 2.0}, 1.0, 0.5},  // median 2: |(2 - 1) / 2|
      {{0.0, 0.0, 0.0}, 0.0, 0.0},  // a level that stays at its best of 0
      {{0.0, 0.0, 5.0}, 0.0, 0.0},
      {{-2.0, 0.0, 4.0}, -2.0, 2.0},  // median 0 above the best: |best|
      {{4.0, 4.0, 4.0}, 4.0, 0.0},
      {{inf, inf, inf}, inf, 0.0},  // every result overflowed: no change
      {{inf, inf, 1.0}, 1.0, 1.0},  // an infinite median is as far as can be
  };
  for (const Case& c : cases) {
    std::vector<double> v = c.values;
    const double conv = AnnealingConvergence(v.data(), static_cast<int>(v.size()), c.best, 7.0);
    EXPECT_EQ(conv, c.expected) << c.values[0] << " " << c.values[1] << " " << c.values[2];
  }
  // No value: the previous measure stays.
  EXPECT_EQ(AnnealingConvergence(nullptr, 0, 0.0, 7.0), 7.0);
}

}  // namespace
